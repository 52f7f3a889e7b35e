#!/usr/bin/env bash
# A virtual display for the window and screenshot tests, with software OpenGL (llvmpipe).
#   xvfb.sh start DIR   starts Xvfb on a free display; prints the export lines the tests read
#   xvfb.sh stop DIR    stops the Xvfb started for DIR
set -euo pipefail
cmd=${1:-}
dir=${2:-}
if [ -z "$cmd" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
pidfile=$dir/xvfb.pid

case $cmd in
  start)
    if ! command -v Xvfb >/dev/null 2>&1; then
      echo "xvfb.sh: Xvfb is not installed; display tests will be skipped" >&2
      exit 0
    fi
    mkdir -p "$dir"
    # -displayfd: Xvfb picks a free display number itself and writes it once it is ready.
    fifo=$dir/xvfb.display
    rm -f "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp -noreset 3>"$fifo" \
      >"$dir/xvfb.log" 2>&1 &
    echo $! >"$pidfile"
    for _ in $(seq 1 100); do
      [ -s "$fifo" ] && break
      sleep 0.1
    done
    if [ ! -s "$fifo" ]; then
      echo "xvfb.sh: Xvfb did not start (see $dir/xvfb.log)" >&2
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
      exit 0
    fi
    echo "export DISPLAY=:$(tr -d '[:space:]' <"$fifo")"
    echo "export LIBGL_ALWAYS_SOFTWARE=1"
    ;;
  stop)
    if [ -f "$pidfile" ]; then
      kill "$(cat "$pidfile")" 2>/dev/null || true
      rm -f "$pidfile"
    fi
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
