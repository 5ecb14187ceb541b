#!/usr/bin/env bash
# The pyxcfl tool against sandbox roots: registry values, IPC paths, named mutexes and file
# locks, and failures named by status. The tool attaches through OSSuptAttach, which chooses the
# registry file among the candidates that --root points into the sandbox.
set -uo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/etc"
printf 'basekit.vardatapath=/var/x \nspace = y\n' > "$work/etc/ztreg.cfg"
# A host whose IPC directory exists, one with the older product's key only, one with neither.
host=$work/host
mkdir -p "$host/etc" "$host/var/.ipc" "$work/tavi/etc" "$work/nokey/etc" "$work/noipc/etc"
printf 'basekit.vardatapath=%s\n' "$host/var" > "$host/etc/ztreg.cfg"
printf 'tavi.vardatapath=/var/tavi\n' > "$work/tavi/etc/ztreg.cfg"
printf 'vand.logpath=/var/log\n' > "$work/nokey/etc/ztreg.cfg"
printf 'basekit.vardatapath=%s\n' "$work/noipc/var" > "$work/noipc/etc/ztreg.cfg"
jobs_lock=$host/var/.ipc/.pksupmtx6241EE6331A54BBEA95D2C52D61D6B83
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
expect ipc-no-registry 1 "*no product registry file*SUPT_STATUS_NOT_FOUND*" --root "$work/none" ipc paths
expect filelock-no-registry 1 "*no product registry file*SUPT_STATUS_NOT_FOUND*" \
  --root "$work/none" filelock shared "$work/x"
expect version 0 "libpyxcfl 7.1.0" version
expect md5key 0 "6241EE6331A54BBEA95D2C52D61D6B83
mutex      (no IPC directory: no product registry)
semaphore  pksupsmp6241EE6331A54BBEA95D2C52D61D6B83
sharedmem  pksupshm6241EE6331A54BBEA95D2C52D61D6B83
event      pksupevt6241EE6331A54BBEA95D2C52D61D6B83
rwlock     pksuprwl6241EE6331A54BBEA95D2C52D61D6B83
filelock   (no IPC directory: no product registry)" --root "$work/none" md5key jobs
expect md5key-objects 0 "6241EE6331A54BBEA95D2C52D61D6B83
mutex      $host/var/.ipc/.pksupmtx6241EE6331A54BBEA95D2C52D61D6B83
*
filelock   $host/var/.ipc/.pksupflk6241EE6331A54BBEA95D2C52D61D6B83" --root "$host" md5key jobs
expect md5key-usage 2 "*" md5key
expect usage 2 "*registry needs*" registry
expect ipc-paths 0 "IPC directory: /var/x/.ipc
key registry: /var/x/.ipc/.lxsuptIPCini
key registry lock name: /var/x/.ipc/.lxsuptIPCiniSem" --root "$work" ipc paths
expect ipc-paths-tavi 0 "IPC directory: /var/tavi/.ipc*" --root "$work/tavi" ipc paths
expect ipc-paths-nokey 1 "*no basekit.vardatapath or tavi.vardatapath*SUPT_STATUS_NOT_FOUND*" \
  --root "$work/nokey" ipc paths
expect ipc-usage 2 "*ipc needs: paths*" ipc
expect mutex-no-ipc-dir 1 "*cannot open the lock file of mutex 'jobs'*" --root "$work/noipc" mutex lock jobs
expect mutex-usage 2 "*mutex lock takes*" mutex lock jobs --hold soon
expect mutex-usage-forever 2 "*mutex lock takes*" mutex lock jobs --timeout 4294967295

# The lock file gets mode 0664 whatever the umask; a second locker times out while one holds.
got=$(umask 077; "$tool" --root "$host" mutex lock jobs 2>&1)
if [ "$got" != "$jobs_lock" ] || [ "$(stat -c %a "$jobs_lock")" != 664 ]; then
  echo "FAIL mutex-lock: output '$got', mode $(stat -c %a "$jobs_lock" 2>&1)"
  failures=$((failures + 1))
fi
"$tool" --root "$host" mutex lock jobs --hold 1500 > "$work/holder.out" 2>&1 &
holder=$!
for _ in $(seq 100); do
  [ -s "$work/holder.out" ] && break
  sleep 0.05
done
expect mutex-held 1 "*lock of mutex 'jobs'*SUPT_STATUS_TIMEOUT*" --root "$host" mutex lock jobs --timeout 20
wait "$holder"
holder_status=$?
if [ "$holder_status" != 0 ] || [ "$(cat "$work/holder.out")" != "$jobs_lock" ]; then
  echo "FAIL mutex-holder: status $holder_status, output '$(cat "$work/holder.out")'"
  failures=$((failures + 1))
fi
expect mutex-free-again 0 "$jobs_lock" --root "$host" mutex lock jobs --timeout 0

# File locks: the lock file is the IPC directory, "/.pksupflk" and the MD5 key of the path, with
# the guarded file's read and write bits.
guarded=$host/data.ini
: > "$guarded"
chmod 0640 "$guarded"
data_lock=$host/var/.ipc/.pksupflk$("$tool" --root "$work/none" md5key "$guarded" | head -n 1)
expect filelock-usage 2 "*filelock takes*" filelock
expect filelock-usage-mode 2 "*filelock takes*" filelock both "$guarded"
expect filelock-usage-hold 2 "*filelock takes*" filelock shared "$guarded" --hold soon
expect filelock-no-ipc-dir 1 "*file lock of*SUPT_STATUS_FAILURE*" \
  --root "$work/noipc" filelock exclusive "$guarded" --nowait
expect filelock-exclusive 0 "$data_lock" --root "$host" filelock exclusive "$guarded"
if [ "$(stat -c %a "$data_lock")" != 640 ]; then
  echo "FAIL filelock-mode: lock file mode $(stat -c %a "$data_lock" 2>&1)"
  failures=$((failures + 1))
fi

hold_in_background() {  # hold_in_background MODE OUTPUT: holds the lock 1500 ms
  "$tool" --root "$host" filelock "$1" "$guarded" --hold 1500 > "$2" 2>&1 &
  holder=$!
  for _ in $(seq 100); do
    [ -s "$2" ] && break
    sleep 0.05
  done
}
hold_in_background exclusive "$work/writer.out"
expect filelock-writer-blocks-reader 1 "*file lock of*SUPT_STATUS_TIMEOUT*" \
  --root "$host" filelock shared "$guarded" --nowait
expect filelock-writer-blocks-writer 1 "*SUPT_STATUS_TIMEOUT*" \
  --root "$host" filelock exclusive "$guarded" --nowait
# Waiting without --nowait ends when the writer lets go.
expect filelock-wait 0 "$data_lock" --root "$host" filelock shared "$guarded"
wait "$holder"
[ "$?" = 0 ] || { echo "FAIL filelock-writer: $(cat "$work/writer.out")"; failures=$((failures + 1)); }
hold_in_background shared "$work/reader.out"
expect filelock-readers-share 0 "$data_lock" --root "$host" filelock shared "$guarded" --nowait
expect filelock-reader-blocks-writer 1 "*SUPT_STATUS_TIMEOUT*" \
  --root "$host" filelock exclusive "$guarded" --nowait
wait "$holder"
[ "$?" = 0 ] || { echo "FAIL filelock-reader: $(cat "$work/reader.out")"; failures=$((failures + 1)); }
expect filelock-free-again 0 "$data_lock" --root "$host" filelock exclusive "$guarded" --nowait
expect unknown 2 "*unknown command*" frobnicate
[ "$failures" = 0 ] && echo "tool checks passed"
exit "$failures"
