#!/usr/bin/env bash
# Installs what is missing, builds, installs into /usr/share/Morvane and runs
# the service in the foreground (Ctrl-C ends it). Without a DISPLAY the
# service gets a private Xvfb of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTH_TESTS=OFF >/dev/null
cmake --build build/run -j"$(nproc)"
cmake --install build/run >/dev/null
prefix=$(sed -n 's/^TH_INSTALL_ROOT:PATH=//p' build/run/CMakeCache.txt)
echo "installed into $prefix/NUK and $prefix/NUC"

xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  num=99
  while [ -e "/tmp/.X$num-lock" ] || [ -e "/tmp/.X11-unix/X$num" ]; do num=$((num + 1)); done
  echo "No DISPLAY is set: starting touchhub on a private Xvfb at :$num (1920x1080)"
  Xvfb ":$num" -screen 0 1920x1080x24 -nolisten tcp >/tmp/touchhub-xvfb.log 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$num" ] && break; sleep 0.1; done
  export DISPLAY=":$num"
  trap 'kill $xvfb_pid 2>/dev/null' EXIT
fi
export NO_AT_BRIDGE=1
"$prefix/NUK/touchhub"
