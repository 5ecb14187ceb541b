#!/usr/bin/env bash
# The reference documentation of every exported header renders without a single Doxygen
# warning: each function, record, field, macro and data symbol is documented, each argument
# and result too (scripts/docs.sh). Budget: one minute, most of it installing doxygen when it
# is missing.
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"
headers=$(find include -name '*.h' | wc -l)
start=$(date +%s)
timeout 60 "$root/scripts/docs.sh"
status=$?
echo "docs: $headers headers, exit $status, $(( $(date +%s) - start )) s"
exit $status
