#!/usr/bin/env bash
# start|stop DISPLAYNUM STATEDIR: one private Xvfb (1920x1080x24) for the tests.
set -u
cmd=$1 num=$2 state=$3
pidfile=$state/xvfb.pid
stop() {
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$(cat "$pidfile")" 2>/dev/null || break; sleep 0.1; done
    rm -f "$pidfile"
  fi
}
case $cmd in
  start)
    mkdir -p "$state"
    stop
    # A server left behind on our number by a killed run is ours: end it.
    if [ -f "/tmp/.X$num-lock" ]; then
      old=$(tr -d ' ' < "/tmp/.X$num-lock")
      [ -n "$old" ] && kill "$old" 2>/dev/null && sleep 0.5
      rm -f "/tmp/.X$num-lock" "/tmp/.X11-unix/X$num"
    fi
    Xvfb ":$num" -screen 0 1920x1080x24 -nolisten tcp -noreset >"$state/xvfb.log" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 100); do
      if [ -S "/tmp/.X11-unix/X$num" ]; then echo "Xvfb :$num ready"; exit 0; fi
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb :$num did not start:"; cat "$state/xvfb.log"; exit 1 ;;
  stop) stop; exit 0 ;;
esac
