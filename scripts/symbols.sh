#!/usr/bin/env bash
# Writes debian/libpyxcfl7.symbols from the export lists: every exported name with the version
# that first shipped it. Names already in the file keep their version; new names get the
# project's current version. With --check, only reports whether the file is up to date.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
symbols=$root/debian/libpyxcfl7.symbols
version=$(sed -n 's/^project(pyxcfl VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "symbols: no project version in CMakeLists.txt" >&2; exit 1; }

generate() {
  echo "libpyxcfl.so.7 libpyxcfl7 #MINVER#"
  echo "* Build-Depends-Package: libpyxcfl-dev"
  # The version node itself is a symbol of the library too.
  { echo PYXCFL_7; cat "$root"/exports/*.sym | sed -E 's/#.*//; s/[[:space:]]//g' | grep -v '^$'; } \
    | LC_ALL=C sort -u \
    | awk -v version="$version" -v known="$symbols" '
        BEGIN {
          while ((getline line < known) > 0)
            if (split(line, field, " ") == 2 && line ~ /^ /) { sub(/@.*/, "", field[1]); shipped[field[1]] = field[2] }
        }
        { print " " $0 "@PYXCFL_7 " ($0 in shipped ? shipped[$0] : version) }'
}

if [ "${1:-}" = --check ]; then
  if ! diff -u "$symbols" <(generate) > /dev/null 2>&1; then
    echo "symbols: debian/libpyxcfl7.symbols does not match exports/*.sym; run scripts/symbols.sh"
    diff -u "$symbols" <(generate) | grep -E '^[-+] ' || true
    exit 1
  fi
  echo "symbols: debian/libpyxcfl7.symbols lists the $(grep -c '^ ' "$symbols") exported names"
  exit 0
fi
generate > "$symbols.new"
mv "$symbols.new" "$symbols"
echo "symbols: wrote $(grep -c '^ ' "$symbols") names to debian/libpyxcfl7.symbols"
