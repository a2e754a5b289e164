#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin
  libcurl4-openssl-dev zlib1g-dev libmimalloc-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libgumbo-dev
  libcpp-httplib-dev openssl
  tinyproxy microsocks nginx xvfb xauth libqt6svg6
  shared-mime-info
  qtkeychain-qt6-dev gnome-keyring dbus-daemon dbus-bin
  python3.11-doc
  groff-base man-db
)

# One query for all: a package that is not installed is missing from the answer
# or listed without "install ok installed".
installed="$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
             awk '$2 == "install" && $3 == "ok" && $4 == "installed" { print $1 }' || true)"
missing=()
for p in "${packages[@]}"; do
  if ! grep -qxF "$p" <<<"$installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
