# Compositors for the Wayland tests, each in a folder of its own: sourced,
# not run. Every start waits (bounded) until the compositor's socket
# answers, and fails loudly, with the compositor's log, when it does not.
#
#   wayland_weston_headless DIR   weston, headless, with no seat (pixman)
#   wayland_weston_x11 DIR        weston's X11 backend inside an Xvfb of its
#                                 own: its seat takes xdotool's key events
#   wayland_cage DIR CMD...       cage, headless, with no input device,
#                                 running CMD as an unprivileged user
#   wayland_sway DIR              sway, headless, as an unprivileged user;
#                                 it offers xdg-activation and takes wtype's
#                                 virtual keyboard
#   wayland_para                  stops whatever was started
#
#   wayland_acessivel PATH DIR    PATH itself when the clients' user can
#                                 read it, else a copy of it in DIR
#
# After a start, WAYLAND_DISPLAY and XDG_RUNTIME_DIR name the compositor
# (DISPLAY too for the X11 backend), WAYLAND_USUARIO the user that clients
# must run as ("" for the caller), and wayland_cliente CMD... runs a client.

_wayland_pids=()

# shellcheck source=xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

_wayland_erro() { echo "wayland.sh: $*" >&2; }

# An unprivileged user for the compositors that refuse root.
_wayland_usuario() {
    if [ "$(id -u)" -ne 0 ]; then echo ""; return; fi
    echo "${ZEL_WAYLAND_USUARIO:-nobody}"
}

# The sanitizers' suppressions that LSAN_OPTIONS names lie in the tree: under
# a folder only root may enter (a clone in /root) the unprivileged user reads
# a copy of them instead, made here once and removed by wayland_para.
_wayland_lsan_copia=
_wayland_lsan() {
    local u f
    u=$(_wayland_usuario)
    f=$(sed -n 's/^\(.*:\)\{0,1\}suppressions=\([^:]*\).*/\2/p' <<<"${LSAN_OPTIONS:-}")
    if [ -z "$u" ] || [ -z "$f" ] || runuser -u "$u" -- test -r "$f"; then return 0; fi
    _wayland_lsan_copia=$(mktemp /tmp/zel-lsan.XXXXXX) || return 1
    if ! cp "$f" "$_wayland_lsan_copia" || ! chmod 644 "$_wayland_lsan_copia"; then
        _wayland_erro "cannot copy the sanitizers' suppressions $f for $u"
        rm -f "$_wayland_lsan_copia"
        _wayland_lsan_copia=
        return 1
    fi
    export LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=$f/suppressions=$_wayland_lsan_copia}
}
_wayland_lsan

_wayland_como() { # USER CMD...
    local u=$1; shift
    if [ -n "$u" ]; then runuser -u "$u" -- "$@"; else "$@"; fi
}

# The runtime folder the compositor and its clients share, owned by USER.
_wayland_runtime() { # DIR USER
    mkdir -p "$1/run" || return 1
    chmod 700 "$1/run"
    [ -z "$2" ] || chown "$2" "$1/run"
    export XDG_RUNTIME_DIR=$1/run
}

_wayland_espera_socket() { # PID LOG
    local s=$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY
    for _ in $(seq 200); do
        [ -S "$s" ] && return 0
        kill -0 "$1" 2>/dev/null || break
        sleep 0.05
    done
    _wayland_erro "the compositor did not open $s:"
    cat "$2" >&2
    return 1
}

wayland_weston_headless() { # DIR
    local dir=$1
    command -v weston >/dev/null || { _wayland_erro "weston is not installed (scripts/setup installs it)"; return 1; }
    WAYLAND_USUARIO=
    _wayland_runtime "$dir" "" || return 1
    export WAYLAND_DISPLAY=zel-weston
    weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
        --width=1024 --height=768 --debug --no-config >"$dir/weston.log" 2>&1 &
    _wayland_pids+=($!)
    _wayland_espera_socket "$!" "$dir/weston.log"
}

wayland_weston_x11() { # DIR
    local dir=$1 p
    for p in weston Xvfb xdotool; do
        command -v "$p" >/dev/null || { _wayland_erro "$p is not installed (scripts/setup installs it)"; return 1; }
    done
    WAYLAND_USUARIO=
    _wayland_runtime "$dir" "" || return 1
    xvfb_inicia "$dir" || return 1
    _wayland_pids+=("$XVFB_PID")
    export WAYLAND_DISPLAY=zel-weston-x11
    # The default shell, its close animation included: the keyboard comes
    # back to a window only when the one closed above it has faded out.
    weston --backend=x11-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
        --width=1000 --height=740 --debug --no-config >"$dir/weston.log" 2>&1 &
    _wayland_pids+=($!)
    _wayland_espera_socket "$!" "$dir/weston.log" || return 1
    # xdotool's keys go to the X window that has the focus: weston's.
    local janela=
    for _ in $(seq 100); do
        janela=$(xdotool search --class weston 2>/dev/null | head -n 1)
        [ -n "$janela" ] && break
        sleep 0.05
    done
    [ -n "$janela" ] || { _wayland_erro "weston's X11 window did not appear"; return 1; }
    xdotool mousemove --sync 500 370 windowfocus --sync "$janela"
}

wayland_cage() { # DIR CMD...
    local dir=$1; shift
    command -v cage >/dev/null || { _wayland_erro "cage is not installed (scripts/setup installs it)"; return 1; }
    WAYLAND_USUARIO=$(_wayland_usuario)
    _wayland_runtime "$dir" "$WAYLAND_USUARIO" || return 1
    # cage names its socket itself and refuses root; headless with no input
    # device at all.
    _wayland_como "$WAYLAND_USUARIO" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 \
        cage -- "$@" >"$dir/cage.log" 2>&1
}

wayland_sway() { # DIR
    local dir=$1
    for p in sway wtype swaymsg; do
        command -v "$p" >/dev/null || { _wayland_erro "$p is not installed (scripts/setup installs it)"; return 1; }
    done
    WAYLAND_USUARIO=$(_wayland_usuario)
    _wayland_runtime "$dir" "$WAYLAND_USUARIO" || return 1
    # A request for activation moves the focus (the default only marks the
    # window urgent).
    printf 'output HEADLESS-1 resolution 1024x768\nfocus_on_window_activation focus\n' >"$dir/sway.conf"
    chmod 644 "$dir/sway.conf"
    # exec: the process started is sway itself, whoever it runs as, so that
    # wayland_para stops it and not only the runuser around it.
    if [ -n "$WAYLAND_USUARIO" ]; then
        setpriv --reuid="$WAYLAND_USUARIO" --regid="$(id -g "$WAYLAND_USUARIO")" --clear-groups \
            env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
            WLR_RENDERER=pixman sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    else
        env WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
            sway -c "$dir/sway.conf" >"$dir/sway.log" 2>&1 &
    fi
    _wayland_pids+=($!)
    local s=
    for _ in $(seq 200); do
        s=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n 1)
        [ -n "$s" ] && break
        kill -0 "$!" 2>/dev/null || break
        sleep 0.05
    done
    [ -n "$s" ] || { _wayland_erro "sway did not open a socket:"; cat "$dir/sway.log" >&2; return 1; }
    export WAYLAND_DISPLAY=${s##*/}
    SWAYSOCK=$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'sway-ipc.*.sock' | head -n 1)
    export SWAYSOCK
}

# A build tree under a folder only root may enter (a clone in /root) is out
# of the unprivileged user's reach: its programs are copied for the run.
wayland_acessivel() { # PATH DIR
    local u
    u=$(_wayland_usuario)
    if [ -z "$u" ] || runuser -u "$u" -- test -r "$1"; then
        echo "$1"
        return
    fi
    mkdir -p "$2" && cp -a "$1" "$2/" && chmod -R a+rX "$2" || return 1
    echo "$2/${1##*/}"
}

wayland_cliente() { # CMD...
    _wayland_como "${WAYLAND_USUARIO:-}" env XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        WAYLAND_DISPLAY="$WAYLAND_DISPLAY" ${SWAYSOCK:+SWAYSOCK="$SWAYSOCK"} "$@"
}

wayland_para() {
    local p
    for p in "${_wayland_pids[@]}"; do
        kill "$p" 2>/dev/null || true
    done
    for p in "${_wayland_pids[@]}"; do
        wait "$p" 2>/dev/null || true
    done
    _wayland_pids=()
    XVFB_PID=
    [ -z "$_wayland_lsan_copia" ] || rm -f "$_wayland_lsan_copia"
    _wayland_lsan_copia=
}
