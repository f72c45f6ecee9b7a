#!/usr/bin/env bash
# Installs what is missing, builds, installs into /usr/share/Morvane and runs
# the service in the foreground (Ctrl-C ends it), not as root: as the user
# who called sudo, or else as the install's user touchhub (see
# run-service.sh). Without a DISPLAY the service gets a private Xvfb of its
# own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_TESTS=OFF >/dev/null
cmake --build build/run -j"$(nproc)"
cmake --install build/run >/dev/null
prefix=$(sed -n 's/^TH_INSTALL_ROOT:PATH=//p' build/run/CMakeCache.txt)
echo "installed into $prefix/NUK and $prefix/NUC"

bash scripts/run-service.sh "$prefix/NUK/touchhub"
