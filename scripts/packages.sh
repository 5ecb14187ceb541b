#!/usr/bin/env bash
# Builds the Debian packages (libpyxcfl7, libpyxcfl-dev, pyxcfl-tools) for amd64 natively and
# for i386 as a cross-build, each from a copy of the tree, so the worktree stays clean.
# Results: build/packages/{amd64,i386}/*.deb and *.changes, build logs beside them.
# Usage: scripts/packages.sh [amd64|i386]...   (both by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/packages
jobs=${JOBS:-$(nproc)}
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(amd64 i386)

copy_tree() {  # copy_tree DEST: the tracked and new files, as they are in the worktree
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard \
     | xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' \
     | tar --null -T - -cf -) | tar -C "$1" -xf -
}

build_arch() {  # build_arch ARCH
  local arch=$1 dir=$out/$1 args=(-b -us -uc "-j$jobs")
  rm -rf "$dir"
  mkdir -p "$dir"
  copy_tree "$dir/pyxcfl-7.1.0"
  [ "$arch" = amd64 ] || args+=(--host-arch "$arch" -Pcross,nocheck)
  echo "packages: building $arch"
  local options=${DEB_BUILD_OPTIONS:-}
  [ "$arch" = amd64 ] || options="$options nocheck"
  if ! (cd "$dir/pyxcfl-7.1.0" && DEB_BUILD_OPTIONS=$options dpkg-buildpackage "${args[@]}") \
       > "$dir/build.log" 2>&1; then
    echo "packages: the $arch build failed; log: $dir/build.log"
    tail -n 40 "$dir/build.log"
    return 1
  fi
  rm -rf "$dir/pyxcfl-7.1.0"
  ls "$dir"/*.deb
}

"$root/scripts/symbols.sh" --check
status=0
for arch in "${arches[@]}"; do
  build_arch "$arch" || status=1
done
exit $status
