# A real X server of a test's own: sourced, not run.
#
#   xvfb_inicia DIR [SCREEN]   Xvfb on a free display number (Xvfb picks it
#                              and says which), SCREEN as Xvfb's -screen 0
#                              (1024x768x24 unless given), its log in
#                              DIR/xvfb.log; exports DISPLAY, and XVFB_PID
#                              is the server's pid
#   xvfb_para                  stops it
#
# The display is taken once a client gets an answer from it: on a busy
# machine one was seen to name its display and then refuse clients. Such a
# server is stopped and another started, three times at most; after the
# third the start fails with the server's log.

XVFB_PID=

_xvfb_uma() { # DIR SCREEN
    local dir=$1 tela=$2
    rm -f "$dir/display"
    Xvfb -displayfd 3 -screen 0 "$tela" -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    XVFB_PID=$!
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    [ -s "$dir/display" ] || return 1
    export DISPLAY=":$(tr -d '\n' <"$dir/display")"
    for _ in $(seq 100); do
        xprop -root -display "$DISPLAY" >/dev/null 2>&1 && return 0
        kill -0 "$XVFB_PID" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}

xvfb_inicia() { # DIR [SCREEN]
    local dir=$1 tela=${2:-1024x768x24} p tentativa
    for p in Xvfb xprop; do
        command -v "$p" >/dev/null || { echo "xvfb.sh: $p is not installed (scripts/setup installs it)" >&2; return 1; }
    done
    mkdir -p "$dir" || return 1
    for tentativa in 1 2 3; do
        _xvfb_uma "$dir" "$tela" && return 0
        xvfb_para
        echo "xvfb.sh: try $tentativa: Xvfb did not start or does not answer on ${DISPLAY:-its display}" >&2
    done
    echo "xvfb.sh: Xvfb's log:" >&2
    cat "$dir/xvfb.log" >&2
    return 1
}

xvfb_para() {
    [ -n "$XVFB_PID" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
}
