#!/usr/bin/env bash
# The library at work: builds the i386 library and the pyxcfl tool, makes a sandbox host under
# build/demo with a product registry naming directories inside it, and walks through a short
# scenario with the tool. Touches nothing outside the build directory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
"$root/scripts/setup.sh"

preset=i386
echo "== building the $preset library and the pyxcfl tool"
cmake --preset "$preset" > /dev/null
cmake --build --preset "$preset" -j "$(nproc)" --target pyxcfl-tool > /dev/null
tool=$root/build/$preset/tools/pyxcfl/pyxcfl

host=$root/build/demo/host
rm -rf "$host"
mkdir -p "$host/etc" "$host/var/quorvane/.ipc" "$host/opt/vand/log" "$host/opt/suite/dataengine" "$host/var/probeworks"
cat > "$host/etc/ztreg.cfg" <<REG
; product registry of the demo host
basekit.vardatapath=$host/var/quorvane
  vand.installpath=$host/opt/vand/
vand.logpath=$host/opt/vand/log
vand.inipath=$host/opt/vand
ZTDataEngine.installpath=$host/opt/suite/dataengine/
Probeworks.logpath=$host/var/probeworks
# a line with a blank before '=' defines the key "vand.configpath ", not "vand.configpath"
vand.configpath = $host/etc
REG

step() {
  echo
  # Quoted as a shell would need it, so that the line can be run again as it stands.
  echo "\$ pyxcfl$(printf ' %q' "$@")"
  "$tool" "$@" 2>&1 || echo "(exit status $?)"
}

echo "== demo host: $host"
step version
step --root "$host" md5key jobs
step --root "$host" registry get basekit.vardatapath
step --root "$host" registry get vand.installpath
step --root "$host" registry get vand.logpath
step --root "$host" registry get vand.configpath
step --root "$host" registry get vand.configpath --default /etc/volmar
step --root "$host" registry get tavi.vardatapath
step --root "$host" ipc paths
step --root "$host" mutex lock jobs --hold 100
echo
echo "== another process holds the named mutex 'jobs': a lock with a 200 ms timeout gives up"
"$tool" --root "$host" mutex lock jobs --hold 1500 > /dev/null &
holder=$!
sleep 0.4
step --root "$host" mutex lock jobs --timeout 200
wait "$holder"
step --root "$host" filelock exclusive "$host/etc/ztreg.cfg" --hold 100
step --root "$host" filelock shared "$host/etc/ztreg.cfg" --nowait
echo
echo "== modes: the file lock's lock file follows the guarded file"
(cd "$host" && stat -c '%a %n' etc/ztreg.cfg var/quorvane/.ipc/.pksupflk*)

echo
echo "== the named semaphore 'jobs' with count 1, as the suite's programs share it: its object name"
echo "   gets the first key of the key registry, 300001, and a System V set of one semaphore is"
echo "   made under that key with mode 0664; every later program reaches the same key and set."
echo "   All of it happens in a private IPC namespace that the demo makes and drops again."
if [ "$(id -u)" = 0 ] && unshare --ipc true 2>/dev/null && command -v nsenter > /dev/null; then
  unshare --ipc sleep 600 &
  ipc_holder=$!
  trap 'kill "$ipc_holder" 2>/dev/null || true' EXIT
  for _ in $(seq 100); do
    [ "$(readlink /proc/$ipc_holder/ns/ipc)" != "$(readlink /proc/$$/ns/ipc)" ] && break
    sleep 0.02
  done
  in_ipc() { nsenter --ipc=/proc/$ipc_holder/ns/ipc "$@"; }
  step_ipc() {  # as step, inside the demo's IPC namespace
    echo
    echo "\$ pyxcfl$(printf ' %q' "$@")"
    in_ipc "$tool" "$@" 2>&1 || echo "(exit status $?)"
  }
  step_ipc --root "$host" ipc key jobs
  step_ipc --root "$host" semaphore create jobs --count 1
  echo
  echo "\$ cat $host/var/quorvane/.ipc/.lxsuptIPCini"
  cat "$host/var/quorvane/.ipc/.lxsuptIPCini"
  echo
  echo "\$ ipcs -s"
  in_ipc ipcs -s
  echo
  echo "== another program creates 'jobs' again: the same key and set, its count kept"
  step_ipc --root "$host" semaphore create jobs --count 5
  step_ipc --root "$host" ipc key jobs
  step_ipc --root "$host" semaphore wait jobs --timeout 0
  step_ipc --root "$host" semaphore wait jobs --timeout 200
  step_ipc --root "$host" semaphore release jobs
  step_ipc --root "$host" semaphore create spool
  step_ipc --root "$host" ipc list
  step_ipc --root "$host" semaphore destroy jobs
  step_ipc --root "$host" semaphore destroy spool
  step_ipc --root "$host" ipc list
  kill "$ipc_holder"
  wait "$ipc_holder" 2>/dev/null || true
  trap - EXIT
else
  echo "(skipped: a private IPC namespace needs root)"
fi

echo
echo "== install paths: the registry's directories, the suite's own found through its data engine"
step --root "$host" paths vand
step --root "$host" paths yuta
step --root "$host" expand '@ZTInstallPath@/bin/agent'
step --root "$host" logpath

ini=$host/opt/vand/ini/agent.ini
echo
echo "== INI files: each change rewrites the file through a temporary file, under its file lock"
step --root "$host" ini set "$ini" agent name 'rack 7 agent'
step --root "$host" ini set "$ini" agent interval 30 --type u32
step --root "$host" ini set "$ini" agent verbose false --type booln
step --root "$host" ini set "$ini" trap community public
step --root "$host" ini set "$ini" agent interval 60 --type u32
echo
echo "\$ cat $ini"
cat "$ini"
step --root "$host" ini get "$ini" agent interval --type u32
step --root "$host" ini sections "$ini"
step --root "$host" ini keys "$ini" agent
step --root "$host" ini delete "$ini" trap
echo
echo "== a value with a line feed would add a key of its own: the writer refuses it"
step --root "$host" ini set "$ini" agent name $'x\nadmin=1'
echo
echo "== another process holds the file's exclusive lock: --nowait gives up, a waiting read follows it"
"$tool" --root "$host" filelock exclusive "$ini" --hold 1000 > /dev/null &
holder=$!
sleep 0.3
step --root "$host" ini get "$ini" agent name --nowait
step --root "$host" ini get "$ini" agent name
wait "$holder"
echo
echo "\$ cat $ini"
cat "$ini"
echo
echo "== the suite's event logs: a service reports events with AppendToSMLog, to the UTF-16 text"
echo "   log and the XML log at once (and, with --to syslog, the system log), each file under its"
echo "   exclusive file lock"
step --root "$host" log append --type warning --category 2 --id 7 --source probe 'fan 2 slow'
step --root "$host" log append --type error --category 3 --id 12 --source vol --data 0001feff \
  'disk 3 offline'
step --root "$host" log show
step --root "$host" log show --xml --last 1
logs=$host/var/probeworks/log
echo
echo "\$ head -c 300 $logs/pksys32.xml"
head -c 300 "$logs/pksys32.xml"
echo
echo
echo "\$ iconv -f UTF-16 -t UTF-8 $logs/pksys32.log | tail -n 13"
iconv -f UTF-16 -t UTF-8 "$logs/pksys32.log" | tr -d '\r' | tail -n 13
echo
echo "== a category without text is refused, and nothing is written"
step --root "$host" log append --type information --category 9 --id 1 --source probe 'nothing'
step --root "$host" log clear
step --root "$host" log show --xml
echo
echo "== demo done"
