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
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
[ -s "$dir/display" ] || { echo "com_x.sh: Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(tr -d '\n' <"$dir/display")"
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
