#!/usr/bin/env bash
# Checks that the library's dynamic symbols, the export lists and the names the headers declare
# with PYXCFL_API are one and the same set.
set -euo pipefail
lib=$1 include_dir=$2 exports_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

nm -D --defined-only "$lib" | awk '$2 != "A" { sub(/@.*/, "", $3); print $3 }' | sort -u > "$work/library"

# Declarations start with PYXCFL_API (or "extern PYXCFL_API"); the name is the last identifier
# before the parameter list, the array bounds or the semicolon.
grep -rh --include='*.h' -E '^[[:space:]]*(extern[[:space:]]+)?PYXCFL_API[[:space:]]' "$include_dir" \
  | sed -E 's/[[(;=].*//; s/.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[[:space:]]*$/\1/' \
  | sort -u > "$work/headers"

cat "$exports_dir"/*.sym | sed -E 's/#.*//; s/[[:space:]]//g' | grep -v '^$' | sort -u > "$work/lists"

status=0
compare() {
  if ! diff -u "$work/$1" "$work/$2" > "$work/diff"; then
    echo "export check: $1 and $2 differ (- only in $1, + only in $2):"
    grep -E '^[-+][^-+]' "$work/diff" || true
    status=1
  fi
}
compare headers library
compare headers lists

# The library's calls to its own functions bind inside it: none goes through the PLT, where a
# same-named function of libc or of a client could take its place.
readelf -rW "$lib" | awk '/JUMP_SLOT/ { sub(/@.*/, "", $5); print $5 }' | sort -u > "$work/plt"
comm -12 "$work/plt" "$work/library" > "$work/self-calls"
if [ -s "$work/self-calls" ]; then
  echo "export check: the library calls its own functions through the PLT:"
  cat "$work/self-calls"
  status=1
fi

# Every export is one of the names the suite's programs know.
shared=${PYXCFL_EXPORTS_TSV:-$(dirname "$0")/../../shared/exports.tsv}
if [ -f "$shared" ]; then
  awk -F'\t' 'NR > 1 && $4 != "internal" { print $2 }' "$shared" | sort -u > "$work/known"
  comm -23 "$work/library" "$work/known" > "$work/unknown"
  if [ -s "$work/unknown" ]; then
    echo "export check: names the suite does not export:"
    cat "$work/unknown"
    status=1
  fi
fi

[ "$status" = 0 ] && echo "export check: $(wc -l < "$work/library") names, headers, lists and library agree"
exit "$status"
