#!/usr/bin/env bash
# start|stop STATEDIR: one private Xvfb (1920x1080x24) for the tests of a build
# tree. It takes the first free display number and writes it to
# STATEDIR/display; th_isolate shows it to each test under the number
# the tree was configured with.
set -u
cmd=$1 state=$2
pidfile=$state/xvfb.pid
stop() {
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$(cat "$pidfile")" 2>/dev/null || break; sleep 0.1; done
    rm -f "$pidfile" "$state/display"
  fi
}
case $cmd in
  start)
    mkdir -p "$state"
    stop
    rm -f "$state/display.new"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$state/display.new" >"$state/xvfb.log" 2>&1 &
    echo $! > "$pidfile"
    for _ in $(seq 300); do
      if [ -s "$state/display.new" ] && grep -q '^[0-9]\+$' "$state/display.new"; then
        mv "$state/display.new" "$state/display"
        echo "Xvfb :$(cat "$state/display") ready"; exit 0
      fi
      kill -0 "$(cat "$pidfile")" 2>/dev/null || break
      sleep 0.1
    done
    echo "Xvfb did not start:"; cat "$state/xvfb.log"; exit 1 ;;
  stop) stop; exit 0 ;;
esac
