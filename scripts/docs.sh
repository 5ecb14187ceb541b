#!/usr/bin/env bash
# Renders the reference documentation of the exported headers into build/docs/html/ and fails
# on any Doxygen warning (an undocumented name, argument or result, a broken reference).
#   scripts/docs.sh                      every header under include/
#   scripts/docs.sh HEADER...            only these (paths from the repository root), e.g.
#                                        scripts/docs.sh include/pyxcfl/ini.h include/pyxcfl.h
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Debian's doxygen; another install holding the dpkg lock is waited for (a few minutes at most).
install_doxygen() {
  export DEBIAN_FRONTEND=noninteractive
  local try
  for try in 1 2 3 4 5 6; do
    if apt-get update -qq && apt-get install -y -qq --no-install-recommends doxygen > /dev/null
    then
      return 0
    fi
    echo "docs: apt-get failed (dpkg lock busy?), retrying in 20 s" >&2
    sleep 20
  done
  return 1
}
command -v doxygen > /dev/null || install_doxygen || { echo "docs: cannot install doxygen" >&2; exit 1; }

inputs=()
for header in "$@"; do
  [ -f "$header" ] || { echo "docs: no such header: $header" >&2; exit 2; }
  inputs+=("$header")
done

out=build/docs
rm -rf "$out/html"
mkdir -p "$out"
warnings=$out/warnings.log
{
  cat docs/Doxyfile
  # Warnings go to a file as well as to the terminal, so that the count below sees every one.
  echo "WARN_LOGFILE = $warnings"
  [ ${#inputs[@]} -eq 0 ] || echo "INPUT = ${inputs[*]}"
} | doxygen - > "$out/doxygen.log" 2>&1 || status=$?
count=$(grep -c . "$warnings" 2> /dev/null || true)
if [ "${status:-0}" -ne 0 ] || [ "${count:-0}" -ne 0 ]; then
  cat "$warnings" "$out/doxygen.log" >&2
  echo "docs: ${count:-0} warnings (doxygen exit ${status:-0})" >&2
  exit 1
fi
pages=$(find "$out/html" -name '*.html' | wc -l)
echo "docs: $pages pages in $out/html, 0 warnings"
