#!/usr/bin/env bash
# The Debian packages: builds them for amd64 and (cross) for i386, runs lintian, installs both
# architectures side by side with dpkg -i, builds and runs the C client against the installed
# packages through pkg-config and through CMake for each architecture, runs the installed tool,
# and removes the packages again. One JUnit test case per step.
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${RESULTS:-$root/build/results}
export JOBS=${JOBS:-$(nproc)}
packages=$root/build/packages
work=$(mktemp -d)
mkdir -p "$results"
start=$SECONDS

if [ "$(id -u)" != 0 ] || ! command -v dpkg > /dev/null; then
  echo "packages: skipped: installing packages needs root on a Debian machine"
  exit 77
fi
"$root/scripts/apt-install-missing.sh" debhelper dpkg-dev lintian crossbuild-essential-i386 \
  cmake pkgconf g++-12-multilib libc6-dev:i386 || exit 1

# shellcheck source=scripts/junit-steps.sh
. "$root/scripts/junit-steps.sh"
junit_suite=packages junit_log=check-packages.log junit_work=$work

# --- installation into the machine, undone at the end -----------------------------------------
installed=(libpyxcfl7:amd64 libpyxcfl7:i386 libpyxcfl-dev:amd64 libpyxcfl-dev:i386 pyxcfl-tools:amd64)
remove_packages() {
  local present=()
  for pkg in "${installed[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' && present+=("$pkg")
  done
  [ ${#present[@]} -eq 0 ] || dpkg_locked --purge "${present[@]}"
}
dpkg_locked() {  # dpkg ARGS..., retried while another installation holds the dpkg lock
  local tries=0
  until dpkg "$@" 2> "$work/dpkg.err"; do
    if grep -q 'lock' "$work/dpkg.err" && [ $tries -lt 60 ]; then
      tries=$((tries + 1)); sleep 3; continue
    fi
    cat "$work/dpkg.err" >&2
    return 1
  done
  cat "$work/dpkg.err" >&2
}
cleanup() {
  remove_packages > /dev/null 2>&1 || echo "packages: could not remove ${installed[*]}" >&2
  rm -rf "$work"
}
trap cleanup EXIT

install_packages() {
  local debs=()
  for arch in amd64 i386; do
    debs+=("$packages/$arch/libpyxcfl7_7.1.0_$arch.deb" "$packages/$arch/libpyxcfl-dev_7.1.0_$arch.deb")
  done
  debs+=("$packages/amd64/pyxcfl-tools_7.1.0_amd64.deb")
  dpkg_locked -i "${debs[@]}"
  dpkg-query -W -f='${Package}:${Architecture} ${Version} ${Status}\n' "${installed[@]}"
}

# --- the client against the installed packages -------------------------------------------------
registry=$work/ztreg.cfg
printf 'basekit.vardatapath=/var/lib/suite\n' > "$registry"

run_client() {  # run_client BINARY TRIPLET: runs with the system's loader paths only
  local binary=$1 triplet=$2
  env -u LD_LIBRARY_PATH "$binary" "$registry" | tee "$binary.out"
  grep -qx 'basekit.vardatapath=/var/lib/suite' "$binary.out"
  # The loader found the packaged library, not some other copy (/lib may link to /usr/lib).
  local loaded
  loaded=$(ldd "$binary" | awk '$1 == "libpyxcfl.so.7" { print $3 }')
  [ -n "$loaded" ] && [ "$(realpath "$loaded")" = "/usr/lib/$triplet/libpyxcfl.so.7.1.0" ] \
    || { ldd "$binary"; echo "client: not linked against /usr/lib/$triplet/libpyxcfl.so.7"; return 1; }
}
client_pkg_config() {  # client_pkg_config TRIPLET CC PKG-CONFIG
  local triplet=$1 cc=$2 pkgconfig=$3 out=$work/client-pc-$1
  [ "$(env -u PKG_CONFIG_PATH "$pkgconfig" --variable=libdir pyxcfl | xargs realpath)" = "/usr/lib/$triplet" ] \
    || { echo "pkg-config: libdir is $("$pkgconfig" --variable=libdir pyxcfl), not /usr/lib/$triplet"; return 1; }
  # shellcheck disable=SC2046
  "$cc" -std=c99 -pedantic -Wall -Wextra -Werror -o "$out" "$root/tests/client/client.c" \
    $(env -u PKG_CONFIG_PATH "$pkgconfig" --cflags --libs pyxcfl)
  run_client "$out" "$triplet"
}
client_cmake() {  # client_cmake TRIPLET [CMAKE-ARGS...]: find_package with no prefix given
  local triplet=$1 out=$work/client-cmake-$1
  shift
  env -u CMAKE_PREFIX_PATH cmake -S "$root/tests/client/cmake-consumer" -B "$out" "$@"
  cmake --build "$out"
  grep -qx "pyxcfl_DIR:PATH=/usr/lib/$triplet/cmake/pyxcfl" "$out/CMakeCache.txt" \
    || { grep pyxcfl_DIR "$out/CMakeCache.txt"; echo "cmake: package not found under /usr/lib/$triplet"; return 1; }
  run_client "$out/consumer" "$triplet"
}
tool_runs() {  # tool_runs BINARY
  env -u LD_LIBRARY_PATH "$1" version | tee "$work/tool.out"
  grep -qx 'libpyxcfl 7.1.0' "$work/tool.out"
  env -u LD_LIBRARY_PATH "$1" md5key jobs
}
tool_i386() {  # the i386 tool does not co-install with the amd64 one: run it from its package
  dpkg-deb -x "$packages/i386/pyxcfl-tools_7.1.0_i386.deb" "$work/tools-i386"
  tool_runs "$work/tools-i386/usr/bin/pyxcfl"
}

# --- the steps ---------------------------------------------------------------------------------
built=yes
for arch in amd64 i386; do
  step "build.$arch" "$root/scripts/packages.sh" "$arch" || built=no
done
if [ $built = yes ]; then
  for arch in amd64 i386; do
    step "lintian.$arch" lintian --fail-on error "$packages/$arch/pyxcfl_7.1.0_$arch.changes"
    grep -E '^[EW]: ' "$work/lintian.$arch.log" | sed 's/^/      /'
  done
  if step install.amd64+i386 install_packages; then
    step client.pkg-config.amd64 client_pkg_config x86_64-linux-gnu cc x86_64-linux-gnu-pkg-config
    step client.pkg-config.i386 client_pkg_config i386-linux-gnu i686-linux-gnu-gcc i686-linux-gnu-pkg-config
    step client.cmake.amd64 client_cmake x86_64-linux-gnu
    step client.cmake.i386 client_cmake i386-linux-gnu -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-toolchain.cmake"
    step tool.amd64 tool_runs /usr/bin/pyxcfl
    step tool.i386 tool_i386
  fi
  step remove remove_packages
else
  skip_step lintian "a package build failed"
fi
junit_write "$results/check-packages.xml"

warnings=$(cat "$work"/lintian.*.log 2>/dev/null | grep -c '^W: ')
errors=$(cat "$work"/lintian.*.log 2>/dev/null | grep -c '^E: ')
echo "packages: $(junit_passed) of ${#junit_cases[@]} steps passed in $((SECONDS - start)) s" \
  "(lintian: $errors errors, $warnings warnings)"
[ $junit_failed -eq 0 ]
