#!/usr/bin/env bash
# Installs what the benchmarks need beyond scripts/install-deps.sh: OpenCV,
# for the blob-search comparison only. No program, test or CI step uses it.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PKGS=(libopencv-dev)

bash "$(dirname "$0")/apt-install.sh" "benchmark dependencies" "${PKGS[@]}"
