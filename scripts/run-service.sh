#!/usr/bin/env bash
# run-service.sh PROGRAM: runs the installed service in the foreground
# (Ctrl-C ends it), never as root: its saves in the settings folder, which
# the group may write, must not be root's. Called by root, it runs as the
# user who called sudo (SUDO_USER), or else as the install's own system user
# touchhub; in either case with the settings group morvane among its
# groups. Called by anyone else, as that user. Without a DISPLAY the service
# gets a private Xvfb of its own.
set -euo pipefail
program=$1
group=morvane          # the install's TH_GROUP
service_user=touchhub  # the install's TH_SERVICE_USER

as_user=()
if [ "$(id -u)" = 0 ]; then
  user=${SUDO_USER:-}
  [ "$user" != root ] || user=""
  user=${user:-$service_user}
  if ! uid=$(id -u "$user" 2>/dev/null) || [ "$uid" = 0 ]; then
    echo "no user $user to run touchhub as (the install makes $service_user): not started as root" >&2
    exit 1
  fi
  groups=$(id -G "$user" | tr ' ' ',')
  if gid=$(getent group "$group" | cut -d: -f3) && [ -n "$gid" ]; then
    groups="$groups,$gid"
  else
    echo "no group $group: touchhub runs, but cannot save its settings" >&2
  fi
  home=$(getent passwd "$user" | cut -d: -f6)
  echo "running touchhub as $user"
  as_user=(setpriv "--reuid=$uid" "--regid=$(id -g "$user")" "--groups=$groups" --
           env "HOME=${home:-/nonexistent}" "USER=$user" "LOGNAME=$user")
fi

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
"${as_user[@]}" "$program"
