#!/usr/bin/env bash
# Builds libpyxcfl for i386 and x86_64 (and x86_64 once more under ASan and UBSan) and runs every
# test: unit tests, the export check, the C client, and the system tests inside private
# namespaces. Ends with the line "N passed, N failed, N skipped".
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh" || exit 1

jobs=$(nproc)
results=$root/build/results
rm -rf "$results"
mkdir -p "$results"
build_failures=0

run_suite() {  # run_suite PRESET NAME [WRAPPER...] -- CTEST-ARGS...
  local preset=$1 name=$2
  shift 2
  local wrapper=()
  while [ "$1" != "--" ]; do wrapper+=("$1"); shift; done
  shift
  echo "== $preset: $name"
  "${wrapper[@]}" ctest --preset "$preset" -j "$jobs" --output-junit "$results/$preset-$name.xml" "$@" \
    | tail -n 12
}

for preset in i386 x86_64 x86_64-asan; do
  echo "== $preset: build"
  if ! { cmake --preset "$preset" > "$results/$preset-configure.log" 2>&1 \
         && cmake --build --preset "$preset" -j "$jobs" > "$results/$preset-build.log" 2>&1; }; then
    echo "build of $preset failed:"
    tail -n 40 "$results/$preset-configure.log" "$results/$preset-build.log"
    build_failures=$((build_failures + 1))
    continue
  fi
  run_suite "$preset" main -- -LE sandbox
  run_suite "$preset" sandbox "$root/tests/sandbox/run-in-sandbox.sh" -- -L sandbox
done

# Further checks, one script each under scripts/checks/ (fault injection, fuzzing, packaging...),
# run in name order with ROOT, RESULTS and JOBS set. Exit status 0 passes, 77 skips, anything
# else fails. A check may write its own JUnit report as $RESULTS/check-NAME*.xml; otherwise its
# exit status counts as one test.
junit_one() {  # junit_one FILE NAME STATUS
  local failures=0 skipped=0
  case $3 in 0) ;; 77) skipped=1 ;; *) failures=1 ;; esac
  printf '<?xml version="1.0"?>\n<testsuite name="%s" tests="1" failures="%d" skipped="%d">\n</testsuite>\n' \
    "$2" "$failures" "$skipped" > "$1"
}
for check in "$root"/scripts/checks/*.sh; do
  [ -e "$check" ] || continue
  name=$(basename "$check" .sh)
  echo "== check: $name"
  ROOT=$root RESULTS=$results JOBS=$jobs bash "$check" > "$results/check-$name.log" 2>&1
  status=$?
  tail -n 15 "$results/check-$name.log"
  [ $status -eq 0 ] || [ $status -eq 77 ] || echo "check $name failed (exit $status); log: $results/check-$name.log"
  ls "$results"/check-"$name"*.xml > /dev/null 2>&1 || junit_one "$results/check-$name.xml" "$name" $status
done

# Sum the ctest reports, whose <testsuite> element opens with tests="T" failures="F" skipped="S".
attr() { head -n 12 "$2" | grep -o -m 1 "\b$1=\"[0-9]*\"" | grep -o '[0-9]*'; }
total=0 failed=$build_failures skipped=0
for report in "$results"/*.xml; do
  [ -e "$report" ] || continue
  total=$((total + $(attr tests "$report")))
  failed=$((failed + $(attr failures "$report")))
  skipped=$((skipped + $(attr skipped "$report")))
done
passed=$((total - (failed - build_failures) - skipped))
echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ] && [ "$total" -gt 0 ]
