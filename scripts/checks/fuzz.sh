#!/usr/bin/env bash
# Runs every libFuzzer target for about 40 s, up to three at a time (scripts/fuzz.sh), and
# writes one JUnit test case per target. Budget: the build and 11 targets in four rounds,
# under 10 minutes on 2 cores.
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${RESULTS:-$root/build/results}
jobs=${JOBS:-$(nproc)}
parallel=$((jobs > 3 ? 3 : jobs))
[ "$parallel" -lt 1 ] && parallel=1
seconds=${FUZZ_SECONDS:-40}
mkdir -p "$results"

started=$(date +%s)
FUZZ_PARALLEL=$parallel JOBS=$jobs "$root/scripts/fuzz.sh" "$seconds"
status=$?
elapsed=$(($(date +%s) - started))

summary=$root/build/fuzz/runs/summary.tsv
report=$results/check-fuzz.xml
if [ ! -s "$summary" ]; then
  printf '<?xml version="1.0"?>\n<testsuite name="fuzz" tests="1" failures="1" skipped="0">\n  <testcase classname="fuzz" name="build"><failure message="the fuzz targets did not build"/></testcase>\n</testsuite>\n' > "$report"
  exit 1
fi
tests=0 failures=0 cases=""
while IFS=$'\t' read -r name verdict executed coverage secs; do
  tests=$((tests + 1))
  case_xml="  <testcase classname=\"fuzz\" name=\"$name\" time=\"$secs\">"
  if [ "$verdict" != passed ]; then
    failures=$((failures + 1))
    case_xml+="<failure message=\"finding after $executed runs; see build/fuzz/runs/$name\"/>"
  fi
  cases+="$case_xml<system-out>runs $executed, coverage $coverage</system-out></testcase>"$'\n'
done < "$summary"
{
  printf '<?xml version="1.0"?>\n<testsuite name="fuzz" tests="%d" failures="%d" skipped="0" time="%d">\n' \
    "$tests" "$failures" "$elapsed"
  printf '%s' "$cases"
  printf '</testsuite>\n'
} > "$report"
echo "fuzz check: $tests targets, $failures with findings, ${elapsed}s"
[ $status -eq 0 ] && [ $failures -eq 0 ]
