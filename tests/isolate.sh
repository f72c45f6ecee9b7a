#!/usr/bin/env bash
# isolate.sh PROGRAM ARGS...: runs one test program in mount and network
# namespaces of its own, so that nothing on the machine or in another build
# tree changes its result:
#   - a fresh network namespace with only its loopback up (ports 9999, 10000
#     and 4869 are the test's own), which also carries 198.51.100.7 as the
#     machine's "outside" address;
#   - a private, empty /tmp (the service's single-instance lock), in which
#     the suite's Xvfb stays reachable as DISPLAY;
#   - a private, empty /usr/share/Morvane, whether or not the service is
#     installed there;
#   - a private /var/lib/xkb for an X server the test starts itself.
# Needs root, or user namespaces for an ordinary user.
set -euo pipefail

# Listing the cases touches nothing.
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done

# The test's preload (umockdev) is for the test, not for the tools below.
if [ -z "${TH_ISOLATED:-}" ]; then
  export TH_ISOLATED=1 TH_ISOLATE_PRELOAD=${LD_PRELOAD-}
  unset LD_PRELOAD
  userns=()
  [ "$(id -u)" -eq 0 ] || userns=(--user --map-root-user)
  exec unshare "${userns[@]}" --mount --net --propagation private -- "$0" "$@" || exit 1
fi

fail() { echo "isolate.sh: $*" >&2; exit 1; }

ip link set lo up || fail "cannot bring up the loopback"
# An address outside 127.0.0.0/8 as well (a documentation range), so that the
# checks of what the loopback-only links refuse run on every machine.
ip addr add 198.51.100.7/32 dev lo || fail "cannot add an address to the loopback"

# The suite's Xvfb socket, kept at a mount point in the build tree while /tmp
# is replaced. Xvfb may have taken any free number; the test sees it under
# the number it was configured with.
x11=""
if [ -n "${DISPLAY:-}" ] && [ -n "${TH_BINARY_DIR:-}" ] && [ -f "$TH_BINARY_DIR/xvfb/display" ]; then
  real=$(cat "$TH_BINARY_DIR/xvfb/display")
  x11=$TH_BINARY_DIR/xvfb/socket
  mkdir -p "$x11"
  mount --bind /tmp/.X11-unix "$x11" || fail "cannot reach /tmp/.X11-unix"
fi

# A source or build tree that lives under /tmp stays where it is: the old
# /tmp is kept open to bind those folders back into the private one.
exec 9</tmp
mount -t tmpfs -o mode=1777 th-tmp /tmp || fail "cannot mount a private /tmp"
for d in "${TH_SOURCE_DIR:-}" "${TH_BINARY_DIR:-}" "$PWD" "$1"; do
  case "$d" in
    /tmp/?*)
      top=${d#/tmp/}
      top=${top%%/*}
      if [ ! -e "/tmp/$top" ]; then
        mkdir -p "/tmp/$top"
        mount --no-canonicalize --rbind "/proc/self/fd/9/$top" "/tmp/$top" || fail "cannot keep /tmp/$top"
      fi
      ;;
  esac
done
exec 9<&-
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
if [ -n "$x11" ]; then
  shown=${DISPLAY#*:}
  shown=${shown%%.*}
  ln -s "$x11/X$real" "/tmp/.X11-unix/X$shown"
fi

# /usr/share through an overlay whose upper layer lives in the private /tmp:
# the Morvane folder can then be made private even where it does not exist,
# without touching the real /usr/share.
mkdir -p /tmp/.th-ns/upper /tmp/.th-ns/work
mount -t overlay th-share -o lowerdir=/usr/share,upperdir=/tmp/.th-ns/upper,workdir=/tmp/.th-ns/work /usr/share \
  || fail "cannot mount an overlay on /usr/share"
mkdir -p /usr/share/Morvane
mount -t tmpfs -o mode=755 th-morvane /usr/share/Morvane || fail "cannot mount a private /usr/share/Morvane"

# An X server started inside compiles its keymap to a file named after its
# display number, which is the same in every namespace.
if [ -d /var/lib/xkb ]; then
  mount -t tmpfs -o mode=755 th-xkb /var/lib/xkb || fail "cannot mount a private /var/lib/xkb"
fi

if [ -n "$TH_ISOLATE_PRELOAD" ]; then export LD_PRELOAD=$TH_ISOLATE_PRELOAD; fi
unset TH_ISOLATE_PRELOAD
exec "$@"
