#!/usr/bin/env bash
# ThreadSanitizer: builds the x86_64-tsan preset and runs under it the whole unit suite (every
# multi-threaded test among them), the thread stress tests (label threads) and the system tests
# inside the sandbox. Passes when every test passes and no process reported anything; each
# report is kept under $RESULTS/tsan-reports. Prints "tsan: N tests run, N reports".
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${RESULTS:-$root/build/results}
jobs=${JOBS:-$(nproc)}
cd "$root"
mkdir -p "$results"

if [ "$(uname -m)" != x86_64 ]; then
  echo "tsan: ThreadSanitizer runs on x86_64 hosts only"
  exit 77
fi
# The runtime comes with g++ on Debian; install it where it is missing.
if ! dpkg-query -W -f='${Status}' libtsan2 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" != 0 ]; then
    echo "tsan: libtsan2 is missing and installing it needs root"
    exit 77
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends libtsan2 > /dev/null \
    || { echo "tsan: cannot install libtsan2"; exit 1; }
fi

if ! { cmake --preset x86_64-tsan > "$results/tsan-configure.log" 2>&1 \
       && cmake --build --preset x86_64-tsan -j "$jobs" > "$results/tsan-build.log" 2>&1; }; then
  echo "tsan: the build failed:"
  tail -n 40 "$results/tsan-configure.log" "$results/tsan-build.log"
  exit 1
fi

reports=$results/tsan-reports
rm -rf "$reports"
mkdir -p "$reports"
# Every process writes its reports to a file of its own there; the suppressions file gives the
# reason for each of its lines. Tests that run out of memory on purpose need a null from malloc.
export TSAN_OPTIONS="log_path=$reports/report suppressions=$root/tests/tsan/suppressions.txt allocator_may_return_null=1 second_deadlock_stack=1 history_size=4"

status=0
ctest --preset x86_64-tsan -j "$jobs" -LE sandbox --output-junit "$results/check-tsan-main.xml" \
  > "$results/tsan-main.log" 2>&1 || status=1
tail -n 12 "$results/tsan-main.log"
tests/sandbox/run-in-sandbox.sh ctest --preset x86_64-tsan -j "$jobs" -L sandbox \
  --output-junit "$results/check-tsan-sandbox.xml" > "$results/tsan-sandbox.log" 2>&1 || status=1
tail -n 5 "$results/tsan-sandbox.log"

attr() { head -n 12 "$2" 2>/dev/null | grep -o -m 1 "\b$1=\"[0-9]*\"" | grep -o '[0-9]*'; }
run=0
for report in "$results"/check-tsan-*.xml; do
  [ -e "$report" ] && run=$((run + $(attr tests "$report") - $(attr skipped "$report")))
done
found=$(cat "$reports"/report* 2>/dev/null | grep -c '^\(WARNING\|ERROR\): ThreadSanitizer' || true)
echo "tsan: $run tests run, $found reports"
# One more test for the reports themselves, so that one from a process whose test still passed
# (a forked child, say) counts as a failure too.
printf '<?xml version="1.0"?>\n<testsuite name="tsan-reports" tests="1" failures="%d" skipped="0">\n</testsuite>\n' \
  "$([ "$found" -eq 0 ] && echo 0 || echo 1)" > "$results/check-tsan-reports.xml"
if [ "$found" -ne 0 ]; then
  echo "tsan: reports in $reports:"
  grep -h '^SUMMARY: ThreadSanitizer' "$reports"/report* | sort | uniq -c
  status=1
fi
exit "$status"
