#!/usr/bin/env bash
# Prints the figures of the fault-injection tests (label faults, run with each preset's suites):
# how many (function, N) allocation failures and (function, call site) I/O failures ran, per
# preset. Runs each preset's fault binary once more, whole, since ctest runs it test by test and
# keeps the output of passing tests to itself; fails when any run fails.
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
ran=0 failed=0

run_one() {  # run_one PRESET COMMAND...
  local preset=$1 output
  shift
  if output=$(timeout 300 "$@" --gtest_brief=1 2>&1); then
    echo "$output" | grep '^fault injection:' | sed "s/^/$preset: /"
  else
    failed=$((failed + 1))
    echo "$preset: fault injection FAILED ($*)"
    echo "$output" | tail -n 40
  fi
}
for preset in i386 x86_64 x86_64-asan; do
  binary=$root/build/$preset/tests/faults/pyxcfl_faults
  [ -x "$binary" ] || { echo "$preset: no fault binary (not built)"; continue; }
  ran=$((ran + 1))
  run_one "$preset" "$binary"
  # The System V objects' share needs the sandbox's private namespaces (root only).
  sys_binary=$root/build/$preset/tests/faults/pyxcfl_faults_sys
  if [ -x "$sys_binary" ] && [ "$(id -u)" -eq 0 ]; then
    run_one "$preset" "$root/tests/sandbox/run-in-sandbox.sh" "$sys_binary"
  fi
done
[ "$ran" -gt 0 ] || { echo "no preset built the fault binary"; exit 77; }
[ "$failed" -eq 0 ]
