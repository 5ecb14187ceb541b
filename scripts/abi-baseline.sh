#!/usr/bin/env bash
# Records the ABI of the library as released: abi/libpyxcfl.so.7.{i386,x86_64}.abi, written by
# abidw from a Release build (with debug information, which abidw reads) of the current tree.
# Run it for a deliberate new version only: scripts/checks/abi.sh compares every build with it.
# Usage: scripts/abi-baseline.sh [i386|x86_64]...   (both by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
arches=("$@")
[ ${#arches[@]} -gt 0 ] || arches=(i386 x86_64)
# shellcheck source=scripts/abi-common.sh
. "$root/scripts/abi-common.sh"

mkdir -p "$root/abi"
for arch in "${arches[@]}"; do
  build=$root/build/abi-release/$arch
  args=(-S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
        "-DCMAKE_C_FLAGS_RELEASE=-O3 -DNDEBUG -g" "-DCMAKE_CXX_FLAGS_RELEASE=-O3 -DNDEBUG -g"
        -DPYXCFL_BUILD_TESTS=OFF -DPYXCFL_BUILD_BENCH=OFF)
  [ "$arch" = x86_64 ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-toolchain.cmake")
  cmake "${args[@]}" > /dev/null
  cmake --build "$build" --target pyxcfl -j "$jobs" > /dev/null
  abi_dump "$build/libpyxcfl.so.7.1.0" "$root/include" "$root/abi/libpyxcfl.so.7.$arch.abi"
  echo "abi: recorded abi/libpyxcfl.so.7.$arch.abi ($(abi_counts "$root/abi/libpyxcfl.so.7.$arch.abi"))"
done
