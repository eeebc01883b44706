#!/usr/bin/env bash
# Runs a command on a real X server of its own (scripts/lib/xvfb.sh), with
# openbox as the window manager unless ZEL_SEM_WM=1. Fails loudly when
# either cannot be started.
#   com_x.sh COMMAND [ARGS...]
set -euo pipefail
for prog in Xvfb openbox xdotool; do
  command -v "$prog" >/dev/null || { echo "com_x.sh: $prog is not installed (scripts/setup installs it)" >&2; exit 1; }
done
dir=$(mktemp -d /tmp/zel-x.XXXXXX)
# shellcheck source=../../../scripts/lib/xvfb.sh
source "$(dirname "$0")/../../../scripts/lib/xvfb.sh"
wm_pid=
fim() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
  xvfb_para
  wait 2>/dev/null || true
  rm -rf "$dir"
}
trap fim EXIT
xvfb_inicia "$dir" 1280x1024x24 || { echo "com_x.sh: no X server" >&2; exit 1; }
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
