#!/usr/bin/env bash
# The soak under kills (tests/soak) of the i386 and the x86_64 build, each for SOAK_SECONDS
# (default 40) inside the sandbox: worker processes on one private IPC host killed at random,
# then every file, key, System V object and lock checked. Prints each run's figure
# ("soak: N operations (...), N processes killed, N faults").
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${RESULTS:-$root/build/results}
jobs=${JOBS:-$(nproc)}
seconds=${SOAK_SECONDS:-40}
cd "$root"
mkdir -p "$results"

if [ "$(id -u)" != 0 ]; then
  echo "soak: the sandbox's private namespaces need root"
  exit 77
fi
for tool in xmllint iconv python3; do
  command -v "$tool" > /dev/null || { echo "soak: $tool is missing (scripts/setup.sh installs it)"; exit 1; }
done

failed_report() {  # failed_report FILE NAME: the run left no report of its own
  printf '<?xml version="1.0"?>\n<testsuite name="%s" tests="1" failures="1" skipped="0">\n</testsuite>\n' \
    "$2" > "$1"
}

status=0
for preset in i386 x86_64; do
  report=$results/check-soak-$preset.xml
  rm -f "$report"
  # The suites built everything before the checks; a check run on its own builds what it needs.
  if ! { [ -d "build/$preset" ] || cmake --preset "$preset" > "$results/soak-$preset-configure.log" 2>&1; } \
     || ! cmake --build --preset "$preset" --target pyxcfl_soak -j "$jobs" \
          > "$results/soak-$preset-build.log" 2>&1; then
    echo "soak ($preset): the build failed"
    tail -n 20 "$results/soak-$preset-build.log"
    failed_report "$report" "soak-$preset"
    status=1
    continue
  fi
  echo "== soak ($preset), $seconds s"
  tests/sandbox/run-in-sandbox.sh "build/$preset/tests/pyxcfl_soak" --seconds "$seconds" \
    --gtest_output="xml:$report" > "$results/soak-$preset.log" 2>&1 || status=1
  # The figures and every fault's message, without gtest's own lines.
  grep -v -E '^Failed$|: Failure$|^\[|^Running main|^Note: ' "$results/soak-$preset.log" | head -n 40
  [ -s "$report" ] || { failed_report "$report" "soak-$preset"; status=1; }
done
# The figure of all runs together.
cat "$results"/soak-i386.log "$results"/soak-x86_64.log 2>/dev/null | awk '
  /^soak: [0-9]+ operations/ { ops += $2; killed += $(NF-4); faults += $(NF-1) }
  END { printf "soak: in all %d operations, %d processes killed, %d faults\n", ops, killed, faults }'
exit "$status"
