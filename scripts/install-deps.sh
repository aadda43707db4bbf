#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test ZEV: Debian's packages
# (only when one is missing, so a prepared machine skips apt entirely) and the web app's npm packages.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

debian_packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webchannel-dev libgl-dev
  libbrotli-dev libsodium-dev libsqlite3-dev libboost1.81-dev libssl-dev
  libgtest-dev libgmock-dev
  nodejs npm chromium xvfb xauth dbus dbus-x11 ffmpeg wrk curl
  python3 python3-dbus python3-gi x11-utils
)

# One query for the whole list: a query per package costs seconds on every run of the scripts.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${debian_packages[@]}" 2>/dev/null |
  awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)
missing=()
for pkg in "${debian_packages[@]}"; do
  [[ $'\n'$installed$'\n' == *$'\n'$pkg$'\n'* ]] || missing+=("$pkg")
done
# The machine image may bring its own node and npm outside Debian's packages.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for pkg in "${missing[@]}"; do [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg"); done
  missing=("${filtered[@]}")
fi
if ((${#missing[@]})); then
  echo "installing Debian packages: ${missing[*]}"
  sudo_cmd=(); [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cd "$root/web"
if [[ ! -d node_modules || package-lock.json -nt node_modules/.package-lock.json ]]; then
  npm ci --no-audit --no-fund
fi
