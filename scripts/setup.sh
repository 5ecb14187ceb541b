#!/usr/bin/env bash
# Installs what a fresh Debian 12 x86_64 machine lacks to build and test libpyxcfl for i386 and
# x86_64. Safe to run again: it installs only missing packages.
set -euo pipefail

# g++-12-multilib rather than g++-multilib: the latter conflicts with the i386 cross compilers
# (crossbuild-essential-i386) that the package check needs, while the former coexists with them.
packages=(
  cmake g++ g++-12-multilib make pkg-config iproute2 util-linux binutils python3 locales libxml2-utils
  groff-base man-db mandoc
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev libglib2.0-dev
  libgtest-dev:i386 libgmock-dev:i386 libbenchmark-dev:i386 libssl-dev:i386 libglib2.0-dev:i386
)

missing=()
for pkg in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" != 0 ]; then
  echo "setup: missing packages (${missing[*]}); run as root to install them" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null
