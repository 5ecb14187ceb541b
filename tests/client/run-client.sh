#!/usr/bin/env bash
# Installs the library into a staging prefix, then builds and runs the C client against it:
# once through pkg-config and once through find_package(pyxcfl).
set -euo pipefail
build_dir=$1 cc=$2 cflags=$3 stage=$4 toolchain=${5:-}
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr/local > "$stage.install.log"
prefix=$stage/usr/local
pcdir=$(dirname "$(find "$prefix" -name pyxcfl.pc | head -n 1)")
libdir=$(dirname "$pcdir")

for link in libpyxcfl.so libpyxcfl.so.7 libpyxcfl.so.7.1.0; do
  [ -e "$libdir/$link" ] || { echo "client: $link not installed"; exit 1; }
done
[ "$(readelf -d "$libdir/libpyxcfl.so.7.1.0" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')" = libpyxcfl.so.7 ] \
  || { echo "client: wrong SONAME"; exit 1; }

registry=$stage/ztreg.cfg
printf 'basekit.vardatapath=/var/lib/suite\n' > "$registry"

# pkg-config
# shellcheck disable=SC2046,SC2086
"$cc" $cflags -std=c99 -pedantic -Wall -Wextra -Werror -o "$stage/client" "$here/client.c" \
  $(PKG_CONFIG_PATH="$pcdir" PKG_CONFIG_LIBDIR="$pcdir" pkg-config --cflags --libs pyxcfl)
LD_LIBRARY_PATH="$libdir" "$stage/client" "$registry" | tee "$stage/client.out"
grep -qx 'basekit.vardatapath=/var/lib/suite' "$stage/client.out"

# CMake package
args=(-S "$here/cmake-consumer" -B "$stage/consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_COMPILER="$cc")
[ -n "$toolchain" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake "${args[@]}" > "$stage/consumer.log"
cmake --build "$stage/consumer" >> "$stage/consumer.log"
LD_LIBRARY_PATH="$libdir" "$stage/consumer/consumer" "$registry"
