#!/usr/bin/env bash
# Builds the benchmarks of both architectures in Release, runs them with repetitions and prints
# one table of every figure of bench/figures.tsv (library against its peer, medians), written
# also as build/bench/report.json and drawn as build/bench/ratios.svg.
#
# Usage: scripts/bench.sh [--quick] [--filter REGEX] [--repetitions N]
#   --quick      3 repetitions of 0.05 s each: a rough table in a few minutes
#   --filter     only the benchmarks (and figures) matching REGEX
# Exits non-zero only when a build or a run fails; a missed target is reported, not an error.
# Run as root for the system-log, semaphore, event and shared-memory figures: they need
# namespaces of their own and skip otherwise; the event and shared-memory benchmarks run in a
# second pass inside tests/sandbox/run-in-sandbox.sh, the only place they make System V objects.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$ROOT/build/bench
JOBS=${JOBS:-4}
repetitions=10
min_time=
filter=.
while [ $# -gt 0 ]; do
  case $1 in
    --quick) repetitions=3; min_time=0.05 ;;
    --filter) filter=${2:?--filter needs a regex}; shift ;;
    --repetitions) repetitions=${2:?--repetitions needs a count}; shift ;;
    -h|--help) sed -n '2,11p' "$0"; exit 0 ;;
    *) echo "bench: unknown argument $1" >&2; exit 2 ;;
  esac
  shift
done

install_gnuplot() {
  command -v gnuplot > /dev/null && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "bench: gnuplot is missing and only root may install it; no chart" >&2
    return 1
  fi
  local attempt
  for attempt in 1 2 3 4 5 6; do
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends gnuplot-nox \
      > /dev/null && return 0
    # Most often the dpkg lock is busy with another installation: wait and retry.
    sleep 10
  done
  echo "bench: gnuplot-nox could not be installed; no chart" >&2
  return 1
}

build() {
  local arch=$1 dir=$ROOT/build/bench-$1
  local toolchain=()
  [ "$arch" = i386 ] && toolchain=(-DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i386-toolchain.cmake")
  echo "bench: building $arch (Release) in ${dir#"$ROOT"/}"
  cmake -S "$ROOT" -B "$dir" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DPYXCFL_BUILD_TESTS=OFF -DPYXCFL_BUILD_BENCH=ON > "$OUT/build-$arch.log"
  cmake --build "$dir" --target pyxcfl_bench -j"$JOBS" >> "$OUT/build-$arch.log" 2>&1 || {
    tail -n 30 "$OUT/build-$arch.log" >&2
    echo "bench: the $arch build failed (log: ${OUT#"$ROOT"/}/build-$arch.log)" >&2
    return 1
  }
}

run() {
  local arch=$1 args=()
  [ -n "$min_time" ] && args+=(--benchmark_min_time="$min_time")
  echo "bench: running $arch ($repetitions repetitions)"
  "$ROOT/build/bench-$arch/bench/pyxcfl_bench" --benchmark_filter="$filter" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_format=json "${args[@]}" \
    > "$OUT/results-$arch.json" 2> "$OUT/run-$arch.log" || {
    tail -n 30 "$OUT/run-$arch.log" >&2
    echo "bench: the $arch run failed (log: ${OUT#"$ROOT"/}/run-$arch.log)" >&2
    return 1
  }
}

# The benchmarks that make System V objects only inside the test sandbox.
SANDBOXED='AutoResetEvent|ManualResetEvent|SharedMem'
sandboxed_wanted() {
  [ "$(id -u)" = 0 ] || return 1
  printf '%s\n' BM_AutoResetEventSetWait_Library BM_AutoResetEventSetWait_Posix \
    BM_ManualResetEventSetWaitReset_Library BM_SharedMemCreateFree_Library \
    BM_SharedMemCreateFree_Posix | grep -Eq -- "$filter"
}

run_sandboxed() {
  local arch=$1 args=()
  [ -n "$min_time" ] && args+=(--benchmark_min_time="$min_time")
  echo "bench: running $arch System V benchmarks in the sandbox"
  "$ROOT/tests/sandbox/run-in-sandbox.sh" "$ROOT/build/bench-$arch/bench/pyxcfl_bench" \
    --benchmark_filter="$SANDBOXED" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_format=json "${args[@]}" \
    > "$OUT/results-$arch-sandbox.json" 2> "$OUT/run-$arch-sandbox.log" || {
    tail -n 30 "$OUT/run-$arch-sandbox.log" >&2
    echo "bench: the $arch sandbox run failed (log: ${OUT#"$ROOT"/}/run-$arch-sandbox.log)" >&2
    return 1
  }
}

mkdir -p "$OUT"
rm -f "$OUT"/results-*.json
[ "$(id -u)" = 0 ] || echo "bench: not root: the system-log and System V figures will skip" >&2
for arch in i386 x86_64; do build "$arch"; done
results=()
for arch in i386 x86_64; do
  run "$arch"
  files=$OUT/results-$arch.json
  if sandboxed_wanted; then
    run_sandboxed "$arch"
    files+=,$OUT/results-$arch-sandbox.json
  fi
  results+=("$arch=$files")
done

echo
python3 "$ROOT/scripts/bench_report.py" "$ROOT/bench/figures.tsv" "$OUT" --filter "$filter" \
  "${results[@]}"
if install_gnuplot; then
  if (cd "$OUT" && gnuplot ratios.gp); then
    echo "bench: chart in ${OUT#"$ROOT"/}/ratios.svg"
  else
    echo "bench: gnuplot failed; no chart" >&2
  fi
fi
echo "bench: table in ${OUT#"$ROOT"/}/report.json"
