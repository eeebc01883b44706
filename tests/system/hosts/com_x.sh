#!/usr/bin/env bash
# Runs a command on a real X server of its own: Xvfb on a free display
# number (Xvfb picks it and says which), with openbox as the window manager
# unless ZEL_SEM_WM=1. Fails loudly when either cannot be started.
#   com_x.sh COMMAND [ARGS...]
set -euo pipefail
for prog in Xvfb openbox xdotool; do
  command -v "$prog" >/dev/null || { echo "com_x.sh: $prog is not installed (scripts/setup installs it)" >&2; exit 1; }
done
dir=$(mktemp -d /tmp/zel-x.XXXXXX)
xvfb_pid=; wm_pid=
fim() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap fim EXIT
# Xvfb's display is taken once a client gets an answer from it: on a busy
# machine one was seen to name its display and then refuse clients. Such a
# server is stopped and another started, three times at most.
inicia_xvfb() {
  rm -f "$dir/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$dir/display" ] || return 1
  export DISPLAY=":$(tr -d '\n' <"$dir/display")"
  for _ in $(seq 100); do
    xprop -root -display "$DISPLAY" >/dev/null 2>&1 && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
for tentativa in 1 2 3; do
  inicia_xvfb && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  if [ "$tentativa" -eq 3 ]; then
    echo "com_x.sh: Xvfb did not start or does not answer on ${DISPLAY:-its display}:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
done
export QT_QPA_PLATFORM=xcb
if [ "${ZEL_SEM_WM:-0}" != 1 ]; then
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  wm_pid=$!
  # openbox owns the WM selection once it manages the screen.
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' \
    || { echo "com_x.sh: openbox did not start:" >&2; cat "$dir/openbox.log" >&2; exit 1; }
fi
"$@"
