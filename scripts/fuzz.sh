#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz, clang-14) and runs each for SECONDS (default 60)
# on a fresh copy of its seed corpus in fuzz/corpus/<target>/, with its dictionary when there
# is one. Fails when any target finds something (a crash, a sanitizer report, a failed check,
# a leak, a timeout or running out of memory); the input that did it is kept under
# build/fuzz/runs/<target>/. A longer local run is this command with a larger figure.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET] [TARGET...]
#
# FUZZ_PARALLEL targets run at a time (default 1). Prints one line per target with its runs and
# coverage, and writes them to build/fuzz/runs/summary.tsv.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${1:-60}
[ $# -gt 0 ] && shift
parallel=${FUZZ_PARALLEL:-1}
build_jobs=${JOBS:-$(nproc)}
[ "$build_jobs" -gt 4 ] && build_jobs=4

need=()
command -v clang++-14 > /dev/null || need+=(clang-14)
ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a > /dev/null 2>&1 \
  || need+=(libclang-rt-14-dev)
command -v cmake > /dev/null || need+=(cmake make)
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "fuzz: missing packages (${need[*]}); run as root to install them" >&2
    exit 1
  fi
  echo "fuzz: installing ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  for attempt in 1 2 3 4 5 6; do  # another apt may hold the dpkg lock for a while
    apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" > /dev/null && break
    [ $attempt -eq 6 ] && { echo "fuzz: cannot install ${need[*]}" >&2; exit 1; }
    sleep 10
  done
fi

build=$root/build/fuzz
if ! { cmake --preset fuzz > "$build.configure.log" 2>&1 \
       && cmake --build --preset fuzz -j "$build_jobs" > "$build.build.log" 2>&1; }; then
  echo "fuzz: build failed"
  tail -n 40 "$build.configure.log" "$build.build.log"
  exit 1
fi
[ $# -gt 0 ] && targets=("$@") || mapfile -t targets < "$build/fuzz-targets.txt"

runs=$build/runs
mkdir -p "$runs"
run_target() {  # run_target NAME: leaves NAME/result as "STATUS RUNS COVERAGE"
  local name=$1 work=$runs/$1
  local binary=$build/fuzz/$name
  rm -rf "$work"
  mkdir -p "$work/corpus"
  if [ ! -x "$binary" ]; then
    echo "missing 0 0" > "$work/result"
    return
  fi
  [ -d "$root/fuzz/corpus/$name" ] && cp -R "$root/fuzz/corpus/$name/." "$work/corpus/"
  local dict=()
  [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
  (cd "$work" && "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
     -print_final_stats=1 -artifact_prefix="$work/" "${dict[@]}" corpus > log 2>&1)
  local status=$? executed coverage
  executed=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -n 1)
  coverage=$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1 | grep -o '[0-9]*')
  local verdict=passed
  if [ $status -ne 0 ] || ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* > /dev/null 2>&1; then
    verdict=failed
  fi
  echo "$verdict ${executed:-0} ${coverage:-0}" > "$work/result"
}

pids=()
for name in "${targets[@]}"; do
  run_target "$name" &
  pids+=($!)
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n; done
done
wait

failed=0
: > "$runs/summary.tsv"
for name in "${targets[@]}"; do
  read -r verdict executed coverage < "$runs/$name/result"
  printf '%-24s %-7s %10s runs  cov %s\n' "$name" "$verdict" "$executed" "$coverage"
  printf '%s\t%s\t%s\t%s\t%s\n' "$name" "$verdict" "$executed" "$coverage" "$seconds" >> "$runs/summary.tsv"
  if [ "$verdict" != passed ]; then
    failed=$((failed + 1))
    grep -m 1 -E 'ERROR|check failed|runtime error' "$runs/$name/log" | sed 's/^/    /'
    ls "$runs/$name"/crash-* "$runs/$name"/leak-* "$runs/$name"/timeout-* "$runs/$name"/oom-* 2>/dev/null \
      | sed 's/^/    input: /'
  fi
done
echo "fuzz: ${#targets[@]} targets, $seconds s each, $failed with findings"
[ $failed -eq 0 ]
