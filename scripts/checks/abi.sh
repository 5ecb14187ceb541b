#!/usr/bin/env bash
# The ABI of libpyxcfl.so.7 against the recorded 7.1.0 baseline (abi/*.abi), for i386 and x86_64:
# an exported function or variable removed or changed, or a record they reach laid out anew,
# fails; additions pass. The self-test builds modified copies of the tree and expects an added
# function to pass and a field added to an exported record to fail.
# Usage: scripts/checks/abi.sh [--compare-only|--self-test]   (both by default)
set -uo pipefail
root=${ROOT:-$(cd "$(dirname "$0")/../.." && pwd)}
results=${RESULTS:-$root/build/results}
jobs=${JOBS:-$(nproc)}
mode=${1:-all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$results"
start=$SECONDS

"$root/scripts/apt-install-missing.sh" abigail-tools cmake g++-12-multilib || exit 1
# shellcheck source=scripts/abi-common.sh
. "$root/scripts/abi-common.sh"
# shellcheck source=scripts/junit-steps.sh
. "$root/scripts/junit-steps.sh"
junit_suite=abi junit_log=check-abi.log junit_work=$work

# abi_compare BASELINE CURRENT: prints abidiff's report; fails on removed or changed functions,
# variables or symbols (a changed record shows as a changed function or variable), passes
# additions.
abi_compare() {
  local status=0
  abidiff "$1" "$2" > "$work/abidiff.out" 2>&1 || status=$?
  cat "$work/abidiff.out"
  if [ $((status & 3)) -ne 0 ]; then
    echo "abi: abidiff could not compare (exit $status)"
    return 1
  fi
  if [ $((status & 8)) -ne 0 ]; then
    echo "abi: incompatible change (exit $status)"
    return 1
  fi
  if grep -E 'changes summary:' "$work/abidiff.out" | grep -qE '(^|[^0-9])[1-9][0-9]* (Removed|Changed)'; then
    echo "abi: an exported function, variable or symbol was removed or changed"
    return 1
  fi
  echo "abi: compatible with the baseline (abidiff exit $status)"
}

library_of() {  # library_of PRESET: the preset's library, built if the test command has not yet
  local lib=$root/build/$1/libpyxcfl.so.7.1.0
  if [ ! -e "$lib" ]; then
    cmake --preset "$1" > "$work/configure-$1.log" 2>&1 \
      && cmake --build --preset "$1" --target pyxcfl -j "$jobs" > "$work/build-$1.log" 2>&1 \
      || { tail -n 30 "$work/configure-$1.log" "$work/build-$1.log" >&2; return 1; }
  fi
  readelf -S "$lib" | grep -q '\.debug_info' \
    || { echo "abi: $lib has no debug information, which abidiff needs" >&2; return 1; }
  echo "$lib"
}

compare_preset() {  # compare_preset PRESET
  local lib
  lib=$(library_of "$1") || return 1
  abi_dump "$lib" "$root/include" "$work/$1.abi" || return 1
  echo "abi: build/$1: $(abi_counts "$work/$1.abi")"
  abi_compare "$root/abi/libpyxcfl.so.7.$1.abi" "$work/$1.abi"
}

# --- self-test on a copy of the tree (x86_64) ---------------------------------------------------
copy=$work/tree
self_copy() {
  mkdir -p "$copy"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard \
     | xargs -0 -I{} sh -c 'test -e "{}" && printf "%s\0" "{}"' \
     | tar --null -T - -cf -) | tar -C "$copy" -xf -
}
self_build() {  # self_build: the copy's library, dumped to $work/self.abi
  cmake -S "$copy" -B "$copy/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPYXCFL_BUILD_TESTS=OFF -DPYXCFL_BUILD_BENCH=OFF -DPYXCFL_WERROR=OFF > /dev/null \
    && cmake --build "$copy/build" --target pyxcfl -j "$jobs" > "$work/self-build.log" 2>&1 \
    || { tail -n 30 "$work/self-build.log"; return 1; }
  abi_dump "$copy/build/libpyxcfl.so.7.1.0" "$copy/include" "$work/self.abi"
}
self_addition_passes() {  # a new exported function is an addition: the check must pass
  cat >> "$copy/include/pyxcfl/sstr.h" <<'EOT'
PYXCFL_BEGIN_DECLS
/* Self-test of the ABI check: an added function. */
PYXCFL_API u32 SSUTF8StrSelfTestLength(const SSUTF8Str *pSS);
PYXCFL_END_DECLS
EOT
  echo SSUTF8StrSelfTestLength >> "$copy/exports/sstr.sym"
  cat > "$copy/src/text/sstr/self_test_addition.cpp" <<'EOT'
#include "pyxcfl/sstr.h"
extern "C" u32 SSUTF8StrSelfTestLength(const SSUTF8Str* pSS) { return pSS == nullptr ? 0 : pSS->strLen; }
EOT
  self_build || return 1
  abi_compare "$root/abi/libpyxcfl.so.7.x86_64.abi" "$work/self.abi"
}
self_layout_change_caught() {  # a field added to SSUTF8Str changes its layout: the check must fail
  sed -i '/^} SSUTF8Str;/i\  u32 selfTestField;' "$copy/include/pyxcfl/sstr.h"
  grep -q selfTestField "$copy/include/pyxcfl/sstr.h" || { echo "self-test: SSUTF8Str not found"; return 1; }
  self_build || return 1
  if abi_compare "$root/abi/libpyxcfl.so.7.x86_64.abi" "$work/self.abi"; then
    echo "self-test: the layout change was not caught"
    return 1
  fi
  echo "self-test: the layout change was caught"
}

# --- the steps ------------------------------------------------------------------------------------
if [ "$mode" != --self-test ]; then
  for preset in i386 x86_64; do
    step "compare.$preset" compare_preset "$preset"
  done
fi
if [ "$mode" != --compare-only ]; then
  self_copy
  if step self-test.addition-passes self_addition_passes; then
    step self-test.layout-change-caught self_layout_change_caught
  else
    skip_step self-test.layout-change-caught "the copy with an addition did not pass"
  fi
fi
name=check-abi
[ "$mode" = all ] || name=check-abi-${mode#--}
junit_write "$results/$name.xml"
for log in "$work"/compare.*.log "$work"/self-test.*.log; do
  [ -e "$log" ] || continue
  echo "== $(basename "$log" .log)"
  grep -v '^\[' "$log"
done

described=$(abi_counts "$root/abi/libpyxcfl.so.7.x86_64.abi")
echo "abi: $(junit_passed) of ${#junit_cases[@]} steps passed in $((SECONDS - start)) s" \
  "(baseline 7.1.0: $described)"
[ $junit_failed -eq 0 ]
