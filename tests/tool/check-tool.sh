#!/usr/bin/env bash
# The pyxcfl tool against a sandbox root: values, defaults, and failures named by status.
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/etc"
printf 'basekit.vardatapath=/var/x \nspace = y\n' > "$work/etc/ztreg.cfg"
failures=0

expect() {  # expect NAME EXPECTED-STATUS EXPECTED-OUTPUT COMMAND...
  local name=$1 want_status=$2 want=$3
  shift 3
  local got status
  got=$("$tool" "$@" 2>&1)
  status=$?
  if [ "$status" != "$want_status" ] || [[ "$got" != $want ]]; then
    echo "FAIL $name: status $status, output '$got' (wanted $want_status, '$want')"
    failures=$((failures + 1))
  fi
}

expect value 0 "/var/x" --root "$work" registry get basekit.vardatapath
expect blank-key 1 "*registry key 'space'*SUPT_STATUS_NOT_FOUND*" --root "$work" registry get space
expect default 0 "fallback" --root "$work" registry get missing --default fallback
expect missing 1 "*SUPT_STATUS_NOT_FOUND*" --root "$work" registry get missing
expect no-registry 1 "*no product registry file*SUPT_STATUS_NOT_FOUND*" --root "$work/none" registry get k
expect no-registry-default 0 "d" --root "$work/none" registry get k --default d
expect version 0 "libpyxcfl 7.1.0" version
expect md5key 0 "6241EE6331A54BBEA95D2C52D61D6B83" md5key jobs
expect md5key-usage 2 "*" md5key
expect usage 2 "*registry needs*" registry
expect unknown 2 "*unknown command*" frobnicate
[ "$failures" = 0 ] && echo "tool checks passed"
exit "$failures"
