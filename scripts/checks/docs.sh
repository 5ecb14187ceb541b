#!/usr/bin/env bash
# The reference documentation of every exported header renders without a single Doxygen
# warning: each function, record, field, macro and data symbol is documented, each argument
# and result too (scripts/docs.sh). Budget: one minute; the render itself takes about a second,
# the rest is for installing doxygen on a machine that lacks it (cut off at three minutes).
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
headers=$(find include -name '*.h' | wc -l)
start=$(date +%s)
timeout 180 "$root/scripts/docs.sh"
status=$?
echo "docs: $headers headers, exit $status, $(( $(date +%s) - start )) s"
exit $status
