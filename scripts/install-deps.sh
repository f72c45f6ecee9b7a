#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail

PKGS=(
  cmake g++ clang
  libwxgtk3.2-dev libtinyxml-dev libudev-dev libxtst-dev libxfixes-dev libx11-dev libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils umockdev libumockdev-dev iproute2 libxrandr-dev
  libclang-rt-14-dev
  gettext
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "dependencies: all present"
  exit 0
fi

echo "dependencies: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
