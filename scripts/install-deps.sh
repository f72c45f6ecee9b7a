#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need. Idempotent:
# when everything is present it only checks and returns.
set -euo pipefail

PKGS=(
  cmake ninja-build g++ clang lld
  libwxgtk3.2-dev libtinyxml-dev libudev-dev libxtst-dev libxfixes-dev libx11-dev libhidapi-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils umockdev libumockdev-dev iproute2 libxrandr-dev
  openbox
  libclang-rt-14-dev
  gettext
  # The tools' tests on a Chinese desktop: the locale sources (the tests make
  # their zh_CN and en_US locales from them) and a font for the Chinese texts.
  locales fonts-noto-cjk
  desktop-file-utils python3-xdg
)

bash "$(dirname "$0")/apt-install.sh" dependencies "${PKGS[@]}"
