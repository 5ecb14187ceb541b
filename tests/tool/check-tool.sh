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

# INI files through the library's readers and writers, which lock them like the suite's programs.
ini=$host/etc/app.ini
expect ini-missing-file 1 "*SUPT_STATUS_FILE_NOT_FOUND*" --root "$host" ini get "$ini" main name
expect ini-set 0 "" --root "$host" ini set "$ini" main name demo
expect ini-get 0 "demo" --root "$host" ini get "$ini" main name
expect ini-set-u32 0 "" --root "$host" ini set "$ini" main count 42 --type u32
expect ini-get-u32 0 "42" --root "$host" ini get --type u32 "$ini" main count
expect ini-set-booln 0 "" --root "$host" ini set "$ini" main flag true --type booln
expect ini-set-binary 0 "" --root "$host" ini set "$ini" data blob 0aff --type binary
expect ini-get-binary 0 "0AFF" --root "$host" ini get "$ini" data blob --type binary
expect ini-set-ustring 0 "" --root "$host" ini set "$ini" data title 'Grüße' --type ustring
expect ini-get-ustring 0 "Grüße" --root "$host" ini get "$ini" data title --type ustring
expect ini-not-a-number 1 "*SUPT_STATUS_BAD_SIZE*" --root "$host" ini get "$ini" main name --type booln
want_ini=$(printf '[main]\nname=demo\ncount=42\nflag=TRUE\n\n[data]\nblob=0x0A,0xFF\ntitle=0x47,0x00,0x72,0x00,0xFC,0x00,0xDF,0x00,0x65,0x00,0x00,0x00')
if [ "$(cat "$ini")" != "$want_ini" ]; then
  echo "FAIL ini-file: '$(cat "$ini")'"
  failures=$((failures + 1))
fi
expect ini-sections 0 "main
data" --root "$host" ini sections "$ini"
expect ini-keys 0 "name
count
flag" --root "$host" ini keys "$ini" main
expect ini-delete-key 0 "" --root "$host" ini delete "$ini" main count
expect ini-deleted-key 1 "*SUPT_STATUS_KEY_NOT_FOUND*" --root "$host" ini get "$ini" main count
expect ini-delete-section 0 "" --root "$host" ini delete "$ini" data
expect ini-deleted-section 1 "*SUPT_STATUS_SECTION_NOT_FOUND*" --root "$host" ini keys "$ini" data
expect ini-injection 1 "*SUPT_STATUS_BAD_PARAMETER*" --root "$host" ini set "$ini" main name $'x\nadmin=1'
expect ini-usage 2 "*ini takes*" ini get "$ini" main
expect ini-usage-type 2 "*ini takes*" ini get "$ini" main name --type word
expect ini-usage-value 2 "*not a value of the type*" ini set "$ini" main count many --type u32
hold_ini_lock() {
  "$tool" --root "$host" filelock exclusive "$ini" --hold 1500 > "$work/ini-writer.out" 2>&1 &
  holder=$!
  for _ in $(seq 100); do
    [ -s "$work/ini-writer.out" ] && break
    sleep 0.05
  done
}
hold_ini_lock
expect ini-nowait 1 "*SUPT_STATUS_TIMEOUT*" --root "$host" ini get "$ini" main name --nowait
expect ini-waits 0 "" --root "$host" ini set "$ini" main name again
wait "$holder"
expect ini-after-wait 0 "again" --root "$host" ini get "$ini" main name --nowait

# Install paths: the registry's directories, one trailing '/' dropped, the suite's own found
# through ZTDataEngine's parent, a directory missing on disk named as such.
paths=$work/paths
mkdir -p "$paths/etc" "$paths/opt/suite/de" "$paths/opt/vand/log"
printf 'ZTDataEngine.installpath=%s/\nvand.installpath=%s/\nvand.logpath=%s\nvand.inipath=%s\n' \
  "$paths/opt/suite/de" "$paths/opt/vand" "$paths/opt/vand/log" "$paths/opt/vand/ini" \
  > "$paths/etc/ztreg.cfg"
expect paths-vand 0 "PRODUCT*
vand*33*install*$paths/opt/vand
vand*33*ini*- (not on disk)
vand*33*vardata*$paths/opt/vand
vand*33*log*$paths/opt/vand/log
vand*33*configtool*$paths/opt/vand" --root "$paths" paths VAND
expect paths-suite 0 "PRODUCT*
yuta*-1*install*$paths/opt/suite
*" --root "$paths" paths -1
expect paths-unknown 2 "*unknown product*" --root "$paths" paths nosuch
expect paths-no-registry 1 "*no product registry file*" --root "$work/none" paths
expect expand 0 "$paths/opt/suite/bin" --root "$paths" expand '@ZTInstallPath@/bin'
expect expand-plain 0 "/usr/bin" --root "$paths" expand /usr/bin
expect expand-no-suite 1 "*SUPT_STATUS_NOT_FOUND*" --root "$host" expand '@ztinstallpath@/bin'
# Event logs: both files in the "log" subdirectory of Probeworks' log directory (one trailing '/'
# dropped), each with the maximum of a file nobody configured.
logs=$work/logs
mkdir -p "$logs/etc" "$logs/var/probe" "$work/gonelog/etc"
printf 'Probeworks.logpath=%s/\n' "$logs/var/probe" > "$logs/etc/ztreg.cfg"
printf 'Probeworks.logpath=%s\n' "$work/gonelog/var" > "$work/gonelog/etc/ztreg.cfg"
expect logpath 0 "LOG   MAXSIZE    PATH
text  1048576    $logs/var/probe/log/pksys32.log
xml   1048576    $logs/var/probe/log/pksys32.xml" --root "$logs" logpath
if [ -e "$logs/var/probe/log" ]; then
  echo "FAIL logpath-creates: $(ls -R "$logs/var/probe")"
  failures=$((failures + 1))
fi
expect logpath-no-dir 1 "*no log directory of Probeworks*SUPT_STATUS_NOT_FOUND*" --root "$work/nokey" logpath
expect logpath-not-on-disk 1 "*not on disk*SUPT_STATUS_INVALID_DATA*" --root "$work/gonelog" logpath
expect logpath-no-registry 1 "*no product registry file*SUPT_STATUS_NOT_FOUND*" --root "$work/none" logpath
expect logpath-usage 2 "*logpath takes no arguments*" logpath extra
# Addresses: in private network, UTS and mount namespaces (root only) with a veth pair carrying
# documentation addresses and a resolver that reads only a private hosts file, so no query leaves.
if [ "$(id -u)" = 0 ] && unshare --net --uts --mount --fork true 2>/dev/null; then
  printf '198.51.100.7 box.example.test box\n' > "$work/hosts"
  printf 'hosts: files\n' > "$work/nsswitch.conf"
  cat > "$work/isolated-tool" <<'WRAPPER'
#!/bin/sh
# isolated-tool DIR [--as-nobody] TOOL ARGS...: TOOL in namespaces of its own
dir=$1
shift
exec unshare --net --uts --mount --fork --propagation private sh -ec '
  PATH=/usr/sbin:/sbin:$PATH
  dir=$1; shift
  mount --bind "$dir/hosts" /etc/hosts
  mount --bind "$dir/nsswitch.conf" /etc/nsswitch.conf
  hostname box
  ip link set lo up
  ip link add v0 type veth peer name v1
  for dev in v0 v1; do ip link set $dev addrgenmode none; ip link set $dev up; done
  ip addr add 198.51.100.1/24 dev v0
  ip -6 addr add fe80::1/64 dev v0 nodad
  ip -6 addr add 2001:db8::1/64 dev v0 nodad
  for _ in $(seq 200); do ip link show v0 | grep -q "state UP" && break; sleep 0.05; done
  if [ "$1" = --as-nobody ]; then
    shift
    exec setpriv --reuid=65534 --regid=65534 --clear-groups "$@"
  fi
  exec "$@"' sh "$dir" "$@"
WRAPPER
  chmod +x "$work/isolated-tool"
  real_tool=$tool
  tool=$work/isolated-tool
  expect addr 0 "host name:  box
DNS suffix: example.test
IPv4       198.51.100.1
IPv6       2001:db8::1
IPv6       fe80::1" "$work" "$real_tool" addr
  expect addr-ipv4 0 "host name:  box
DNS suffix: example.test
IPv4       198.51.100.1" "$work" "$real_tool" addr --ipv4
  expect addr-ipv6 0 "*
IPv6       2001:db8::1
IPv6       fe80::1" "$work" "$real_tool" addr --ipv6
  expect addr-not-root 1 "host name:  box
DNS suffix: example.test
*address list*SUPT_STATUS_FAILURE*" "$work" --as-nobody "$real_tool" addr
  tool=$real_tool
else
  echo "tool checks: addr skipped (private namespaces need root)"
fi
expect addr-usage 2 "*addr takes*" addr --both
# System type through the stand-in hardware-access library under PYXBAS_STANDIN_ROOT, which
# answers as each check writes into its answers file.
systype() {  # systype NAME STATUS PATTERN VARIANT [ANSWER...]
  local name=$1 want_status=$2 want=$3 variant=$4
  shift 4
  printf '%s\n' "$@" > "$work/pyxbas.answers"
  LD_LIBRARY_PATH=$PYXBAS_STANDIN_ROOT/$variant PYXBAS_STANDIN_ANSWERS=$work/pyxbas.answers \
    expect "$name" "$want_status" "$want" systype
}
if [ -z "${PYXBAS_STANDIN_ROOT:-}" ]; then
  echo "FAIL systype: PYXBAS_STANDIN_ROOT names no stand-in libpyxbas.so.7 (ctest sets it)"
  failures=$((failures + 1))
else
  host_answers=(machineid=100 sysidext=7 sysprdcls=9 controller.anyvendor=1)
  systype systype-ipmi 0 "machine ID: 100
extended system ID: 7
system product class: 9
management controller: present
system type: 4
supported system type: 4" full "${host_answers[@]}" ipmi=1
  systype systype-plain 0 "*management controller: absent
system type: 0
supported system type: 0" full machineid=100
  systype systype-no-smbios 1 "machine ID: 100
*management controller: present
pyxcfl: no system type from*.so.7 (the firmware has no SMBIOS table): SUPT_STATUS_NOT_FOUND (256)
pyxcfl: no supported system type*SUPT_STATUS_NOT_FOUND (256)" \
    full "${host_answers[@]}" table.present=0
  systype systype-no-hostinfo 1 "pyxcfl: no system identification*: SUPT_STATUS_FAILURE (-1)" full \
    hostinfo.result=0
  systype systype-no-library 1 "pyxcfl: no system identification*: SUPT_STATUS_FAILURE (-1)" "" \
    "${host_answers[@]}"
  systype systype-no-function 1 "*SUPT_STATUS_FAILURE (-1)" no-command "${host_answers[@]}"
  expect systype-usage 2 "*systype takes no arguments*" systype now
fi
# System-log records: usage errors anywhere; records only into a private /dev/log, a fresh /dev
# in a mount namespace of the check's own (where none can be made, as without root, only the
# usage errors are checked). The socket is bound before the tool runs, so a /dev/log of the
# host's is never written to.
expect syslog-usage 2 "*syslog takes*" syslog
expect syslog-usage-type 2 "*syslog takes*" syslog --type fatal --category 1 --id 1 --ident t m
expect syslog-usage-category 2 "*syslog takes*" syslog --type error --category 65536 --id 1 --ident t m
expect syslog-usage-id 2 "*syslog takes*" syslog --type error --category 1 --id 4294967296 --ident t m
expect syslog-usage-sign 2 "*syslog takes*" syslog --type error --category 1 --id -1 --ident t m
expect syslog-usage-ident 2 "*syslog takes*" syslog --type error --category 1 --id 1 m
expect syslog-usage-two 2 "*syslog takes*" syslog --type error --category 1 --id 1 --ident t m n
cat > "$work/devlog.py" <<'PY'
import socket, subprocess, sys
sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
try:
    sock.bind("/dev/log")
except OSError:
    sys.exit(91)
status = subprocess.run(sys.argv[2:]).returncode
sock.setblocking(False)
with open(sys.argv[1], "w") as out:
    try:
        while True:
            out.write(sock.recv(65536).decode("utf-8", "replace") + "\n")
    except BlockingIOError:
        pass
sys.exit(status)
PY
syslog_private() {  # syslog_private NAME STATUS OUTPUT-PATTERN DATAGRAMS-PATTERN TOOL-ARGS...
  local name=$1 want_status=$2 want=$3 want_log=$4
  shift 4
  local got status
  got=$(unshare --mount --propagation private sh -c \
    'mount -t tmpfs pyxcfl-syslog-check /dev && exec python3 "$0" "$@"' \
    "$work/devlog.py" "$work/datagrams" "$tool" "$@" 2>&1)
  status=$?
  local log
  log=$(cat "$work/datagrams" 2>/dev/null)
  if [ "$status" != "$want_status" ] || [[ "$got" != $want ]] || [[ "$log" != $want_log ]]; then
    echo "FAIL $name: status $status, output '$got', datagrams '$log'"
    failures=$((failures + 1))
  fi
  rm -f "$work/datagrams"
}
if unshare --mount --propagation private true 2>/dev/null && command -v python3 > /dev/null; then
  syslog_private syslog-error 0 "" "<27>* checker: Data Broker EventID: 42  Disk full" \
    syslog --type error --category 1 --id 42 --ident checker 'Disk full'
  syslog_private syslog-warning 0 "" "<28>* w: Revision Ledger EventID: 4294967295  a b" \
    syslog --ident w --id 4294967295 --category 6 --type warning $'a\rb'
  syslog_private syslog-information 0 "" "<30>* i: Volume Service EventID: 0  x" \
    syslog --type information --category 3 --id 0 --ident i x
  syslog_private syslog-no-text 1 "*category 7 has no text*SUPT_STATUS_FAILURE*" "" \
    syslog --type error --category 7 --id 1 --ident t m
else
  echo "note: no private mount namespace (needs root): system-log records not checked"
fi
# Object names and keys: looking a name up never registers it. System V objects are made only
# inside an IPC namespace the check makes itself (root only): a process holds it open, and every
# tool run that makes, waits on or lists sets enters it through nsenter.
expect ipc-key-usage 2 "*ipc key takes*" ipc key jobs --kind rwlock
expect ipc-key-usage-kind 2 "*ipc key takes*" ipc key jobs --sort semaphore
expect semaphore-usage 2 "*semaphore needs: create, wait, release or destroy*" semaphore grab jobs
expect semaphore-usage-count 2 "*semaphore takes*" semaphore release jobs --count many
expect semaphore-usage-timeout 2 "*semaphore takes*" semaphore wait jobs --timeout 4294967295
expect ipc-key-mutex 0 "name:      jobs
kind:      mutex
lock file: $jobs_lock (mode 0664)" --root "$host" ipc key jobs --kind mutex
expect ipc-key-filelock 0 "*lock file: $data_lock (mode 0640)" --root "$host" ipc key "$guarded" --kind filelock
expect ipc-key-unregistered 0 "name:      jobs
kind:      semaphore
object:    pksupsmp6241EE6331A54BBEA95D2C52D61D6B83
key:       not registered*" --root "$host" ipc key jobs
if [ -e "$host/var/.ipc/.lxsuptIPCini" ]; then
  echo "FAIL ipc-key-registers: $(cat "$host/var/.ipc/.lxsuptIPCini")"
  failures=$((failures + 1))
fi
expect ipc-list-empty 0 "KEY*OBJECT" --root "$host" ipc list
if [ "$(id -u)" = 0 ] && unshare --ipc true 2>/dev/null && command -v nsenter > /dev/null; then
  unshare --ipc sleep 600 &
  ipc_holder=$!
  for _ in $(seq 100); do
    [ "$(readlink /proc/$ipc_holder/ns/ipc)" != "$(readlink /proc/$$/ns/ipc)" ] && break
    sleep 0.02
  done
  cat > "$work/in-ipc" <<WRAPPER
#!/bin/sh
exec nsenter --ipc=/proc/$ipc_holder/ns/ipc "\$@"
WRAPPER
  chmod +x "$work/in-ipc"
  real_tool=$tool
  tool=$work/in-ipc
  sem_host=$work/semhost
  mkdir -p "$sem_host/etc" "$sem_host/var/.ipc"
  printf 'basekit.vardatapath=%s\n' "$sem_host/var" > "$sem_host/etc/ztreg.cfg"
  expect semaphore-open-missing 1 "*no semaphore 'jobs'*SUPT_STATUS_NOT_FOUND*" \
    "$real_tool" --root "$sem_host" semaphore wait jobs
  expect semaphore-create 0 "semaphore 'jobs': key 300001, set *, count 1" \
    "$real_tool" --root "$sem_host" semaphore create jobs --count 1
  expect semaphore-create-again 0 "semaphore 'jobs': key 300001, set *, count 1" \
    "$real_tool" --root "$sem_host" semaphore create jobs --count 5
  expect ipc-key-set 0 "name:      jobs
kind:      semaphore
object:    pksupsmp6241EE6331A54BBEA95D2C52D61D6B83
key:       300001 (0x000493e1)
set:       id *, 1 semaphore, mode 0664, owner 0:0, values 1" "$real_tool" --root "$sem_host" ipc key jobs
  expect semaphore-wait 0 "took a unit of 'jobs': count now 0" \
    "$real_tool" --root "$sem_host" semaphore wait jobs --timeout 0
  expect semaphore-wait-empty 1 "*SUPT_STATUS_TIMEOUT*" \
    "$real_tool" --root "$sem_host" semaphore wait jobs --timeout 50
  expect semaphore-release 0 "released 2 of 'jobs': count was 0, is 2" \
    "$real_tool" --root "$sem_host" semaphore release jobs --count 2
  expect semaphore-release-past 1 "*SUPT_STATUS_BUFFER_TOO_SMALL*" \
    "$real_tool" --root "$sem_host" semaphore release jobs --count 32767
  expect semaphore-spool 0 "semaphore 'spool': key 300002, set *, count 0" \
    "$real_tool" --root "$sem_host" semaphore create spool
  expect ipc-key-other-kind 0 "*object:    pksupshm6241EE6331A54BBEA95D2C52D61D6B83
key:       not registered*" "$real_tool" --root "$sem_host" ipc key jobs --kind sharedmem
  expect ipc-list 0 "KEY        HEX        KIND       SEMID      SHMID      OBJECT
300001     0x000493e1 semaphore  *          -          pksupsmp6241EE6331A54BBEA95D2C52D61D6B83
300002     0x000493e2 semaphore  *          -          pksupsmp0F9F3C652C6A72A727FE710758AF62B0" \
    "$real_tool" --root "$sem_host" ipc list
  expect ipcs 0 "*0x000493e1 *root       664        1*" ipcs -s
  expect semaphore-destroy 0 "removed set * of 'jobs' (key 300001 stays registered)" \
    "$real_tool" --root "$sem_host" semaphore destroy jobs
  expect ipc-key-gone 0 "*key:       300001 (0x000493e1)
set:       none under the key" "$real_tool" --root "$sem_host" ipc key jobs
  expect semaphore-destroy-spool 0 "removed set *" "$real_tool" --root "$sem_host" semaphore destroy spool
  expect ipcs-empty 0 "*nsems*" ipcs -s
  if [ "$(nsenter --ipc=/proc/$ipc_holder/ns/ipc ipcs -s | grep -c 0x)" != 0 ]; then
    echo "FAIL semaphore-leftovers: $(nsenter --ipc=/proc/$ipc_holder/ns/ipc ipcs -s)"
    failures=$((failures + 1))
  fi
  tool=$real_tool
  kill "$ipc_holder"
  wait "$ipc_holder" 2>/dev/null
else
  echo "tool checks: semaphores skipped (a private IPC namespace needs root)"
fi
# Event logs through the suite's own calls: records appended to both file logs of a sandbox
# registry and read back as a table, clears that start each log again, and refusals named by
# status; the system-log leg only into a private /dev/log.
evlog=$work/evlog
mkdir -p "$evlog/etc" "$evlog/var/.ipc" "$evlog/probe" "$work/evnolog/etc" "$work/evnolog/var/.ipc"
printf 'basekit.vardatapath=%s\nProbeworks.logpath=%s\n' "$evlog/var" "$evlog/probe" > "$evlog/etc/ztreg.cfg"
printf 'basekit.vardatapath=%s\n' "$work/evnolog/var" > "$work/evnolog/etc/ztreg.cfg"
evtext=$evlog/probe/log/pksys32.log
evxml=$evlog/probe/log/pksys32.xml
expect log-usage 2 "*log needs: append, clear or show*" log
expect log-usage-verb 2 "*log needs*" log rotate
expect log-append-usage 2 "*log append takes*" log append --type error --category 1 --id 1 m
expect log-append-usage-type 2 "*log append takes*" log append --type fatal --category 1 --id 1 --source s m
expect log-append-usage-to 2 "*log append takes*" log append --to disk --type error --category 1 --id 1 --source s m
expect log-append-usage-data 2 "*log append takes*" log append --data 0 --type error --category 1 --id 1 --source s m
expect log-append-usage-twice 2 "*log append takes*" log append --id 2 --type error --category 1 --id 1 --source s m
expect log-append-control 2 "*no control characters*" log append --type error --category 1 --id 1 --source s $'a\033[2Jb'
expect log-show-usage 2 "*log show takes*" log show --last 0
expect log-clear-usage 2 "*log clear takes*" log clear now
expect log-no-registry 1 "*no product registry file*SUPT_STATUS_NOT_FOUND*" --root "$work/none" log show
expect log-no-dir 1 "*no log directory of Probeworks*SUPT_STATUS_NOT_FOUND*" \
  --root "$work/evnolog" log append --type error --category 1 --id 1 --source s m
expect log-no-text 1 "*category 7 has no text*SUPT_STATUS_FAILURE*" \
  --root "$evlog" log append --type error --category 7 --id 1 --source s m
expect log-show-none 1 "*no log at $evtext*SUPT_STATUS_NOT_FOUND*" --root "$evlog" log show
expect log-clear-none 1 "*a log to clear is missing*SUPT_STATUS_FAILURE*" --root "$evlog" log clear
if [ -e "$evtext" ] || [ -e "$evxml" ]; then
  echo "FAIL log-clear-none-creates: $(ls "$evlog/probe/log")"
  failures=$((failures + 1))
fi
expect log-append 0 "" --root "$evlog" log append --type warning --category 1 --id 7 --source app 'disk full'
expect log-append-data 0 "" --root "$evlog" log append --to text,xml --type audit-failure \
  --category 6 --id 4294967295 --source 'a&b' --data 01ab 'x < y'
expect log-append-text 0 "" --root "$evlog" log append --to text --type none --category 2 --id 0 \
  --source t 'text only'
row='[A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9][0-9][0-9][0-9]'
expect log-show-text 0 "TIME*TYPE*CATEGORY*ID*SOURCE*DESCRIPTION
$row  Warning        Data Broker                    7  app           disk full
$row  Audit Failure  Revision Ledger       4294967295  a&b           x < y
$row  None           Probeworks Service             0  t             text only" --root "$evlog" log show
expect log-show-xml 0 "TIME*DESCRIPTION
$row  Warning        Data Broker                    7  app           disk full
$row  Audit Failure  Revision Ledger       4294967295  a&b           x < y" --root "$evlog" log show --xml
expect log-show-last 0 "TIME*DESCRIPTION
$row  None*text only" --root "$evlog" log show --text --last 1
if ! grep -q '<Source>a&amp;b</Source><Category>Revision Ledger</Category><Description>x &lt; y</Description><Data>0x01,0xAB</Data></LogEntry></EventLog>$' "$evxml" \
  || { command -v xmllint > /dev/null && ! xmllint --noout "$evxml"; }; then
  echo "FAIL log-xml-document: $(cat "$evxml")"
  failures=$((failures + 1))
fi
if ! iconv -f UTF-16 -t UTF-8 "$evtext" | grep -q $'^Source: a&b\r$'; then
  echo "FAIL log-text-file: $(iconv -f UTF-16 -t UTF-8 "$evtext" 2>&1 | head -20)"
  failures=$((failures + 1))
fi
expect log-clear-syslog 1 "*system log cannot be cleared*SUPT_STATUS_NOT_SUPPORTED*" \
  --root "$evlog" log clear --to syslog,text
expect log-clear 0 "" --root "$evlog" log clear --category 2 --source admin
expect log-show-cleared 0 "TIME*DESCRIPTION
$row  Information    Probeworks Service             0  admin         Log was cleared" --root "$evlog" log show
expect log-show-cleared-xml 0 "TIME*DESCRIPTION
$row  Information    Probeworks Service             0  admin         Log was cleared" --root "$evlog" log show --xml
if unshare --mount --propagation private true 2>/dev/null && command -v python3 > /dev/null; then
  syslog_private log-syslog 0 "" "<27>* checker: Data Broker EventID: 42  Disk full" \
    --root "$evlog" log append --to syslog --type error --category 1 --id 42 --source checker 'Disk full'
  syslog_private log-syslog-all 0 "" "<28>* agent: Node Agent Framework EventID: 5  fan slow" \
    --root "$evlog" log append --to syslog,text,xml --type warning --category 5 --id 5 --source agent 'fan slow'
  expect log-show-after-syslog 0 "*Log was cleared
$row  Warning*Node Agent Framework*5  agent         fan slow" --root "$evlog" log show
else
  echo "note: no private mount namespace (needs root): the event log's system-log leg not checked"
fi
expect unknown 2 "*unknown command*" frobnicate
[ "$failures" = 0 ] && echo "tool checks passed"
exit "$failures"
