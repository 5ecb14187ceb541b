#!/usr/bin/env bash
# Runs a command inside private IPC, mount, PID, UTS and network namespaces, so that tests may
# create System V objects, use the fixed system paths and signal process 1 without touching the
# host. Inside:
#   - PYXCFL_SANDBOX names a private directory (a tmpfs) for the test's files;
#   - /usr (so /usr/sbin and /usr/lib/ext) and /opt are overlays whose changes stay in the sandbox;
#   - /sbin/shutdown is a stand-in that records its arguments in $PYXCFL_SANDBOX/shutdown.log;
#   - /dev is private: the usual device nodes, no /dev/log until a test makes one;
#   - process 1 is this script, which records the signals it receives in $PYXCFL_SANDBOX/pid1.log;
#   - the host name is pyxcfl-sandbox and the network holds only an up loopback.
# Without root the command runs as it is, and tests that need the sandbox skip.
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  shift
  sandbox=$1
  shift
  mount -t tmpfs -o mode=0755 pyxcfl-sandbox "$sandbox"
  mkdir -p "$sandbox"/{layers,hostdev,tmp}

  overlay() {  # overlay DIR: changes under DIR land in the sandbox
    local dir=$1 name
    name=$(echo "$dir" | tr / _)
    mkdir -p "$sandbox/layers/$name/upper" "$sandbox/layers/$name/work"
    mount -t overlay "overlay$name" \
      -o "lowerdir=$dir,upperdir=$sandbox/layers/$name/upper,workdir=$sandbox/layers/$name/work" "$dir"
  }
  overlay /usr
  overlay /opt
  [ -L /sbin ] || overlay /sbin

  cat > /sbin/shutdown <<STUB
#!/bin/sh
echo "\$*" >> "$sandbox/shutdown.log"
STUB
  chmod 0755 /sbin/shutdown

  mount --bind /dev "$sandbox/hostdev"
  mount -t tmpfs -o mode=0755 pyxcfl-dev /dev
  for node in null zero full random urandom tty; do
    if [ -e "$sandbox/hostdev/$node" ]; then
      touch "/dev/$node"
      mount --bind "$sandbox/hostdev/$node" "/dev/$node"
    fi
  done
  mkdir -p /dev/shm /dev/pts
  mount -t tmpfs -o mode=1777 pyxcfl-shm /dev/shm
  ln -s /proc/self/fd /dev/fd
  ln -s /proc/self/fd/0 /dev/stdin
  ln -s /proc/self/fd/1 /dev/stdout
  ln -s /proc/self/fd/2 /dev/stderr
  umount "$sandbox/hostdev"

  hostname pyxcfl-sandbox
  ip link set lo up 2>/dev/null || true
  touch "$sandbox/.pyxcfl-sandbox"
  export PYXCFL_SANDBOX=$sandbox
  export TMPDIR=$sandbox/tmp

  # As process 1 this shell receives only the signals it handles; record them for the tests.
  for sig in HUP INT QUIT USR1 USR2 TERM PWR; do
    trap "echo $sig >> '$sandbox/pid1.log'" "$sig"
  done
  "$@" &
  child=$!
  # A handled signal interrupts wait; go on waiting until the command itself has ended.
  while kill -0 "$child" 2>/dev/null; do
    wait "$child" || true
  done
  status=0
  wait "$child" || status=$?
  exit "$status"
fi

if [ "$(id -u)" != 0 ] || ! unshare --ipc --mount --pid --uts --net --fork true 2>/dev/null; then
  echo "run-in-sandbox: private namespaces need root; tests that need them will skip" >&2
  exec "$@"
fi

base=${PYXCFL_SANDBOX_BASE:-${TMPDIR:-/tmp}}
sandbox=$(mktemp -d "$base/pyxcfl-sandbox.XXXXXX")
trap 'rmdir "$sandbox" 2>/dev/null || true' EXIT
status=0
unshare --ipc --mount --pid --uts --net --fork --mount-proc --propagation private \
  "$0" --inside "$sandbox" "$@" || status=$?
exit "$status"
