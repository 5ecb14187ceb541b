#!/usr/bin/env bash
# Installs those of the given Debian packages that are not installed yet (as root), waiting for
# the dpkg lock when another installation holds it. Usage: scripts/apt-install-missing.sh PKG...
set -euo pipefail
missing=()
for pkg in "$@"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi
echo "installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# --no-remove: never take away what is installed (some compiler packages conflict).
apt=(apt-get -o DPkg::Lock::Timeout=300 -y -qq --no-install-recommends --no-remove)
"${apt[@]}" install "${missing[@]}" > /dev/null 2>&1 \
  || { "${apt[@]}" update > /dev/null && "${apt[@]}" install "${missing[@]}" > /dev/null; }
