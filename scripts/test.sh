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
