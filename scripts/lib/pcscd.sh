# shellcheck shell=bash
# pcscd with vpcd's virtual reader, for the card tests. Source it from bash:
#
#   . scripts/lib/pcscd.sh
#   pcscd_inicia "$tmp/pcscd" "$build/tests/support/card/pcsc_leitores" || exit 1
#   trap pcscd_para EXIT
#   ctest --test-dir "$build" ...          # ZEL_TEST_PCSCD=1 is exported
#
# Functions (each returns non-zero, with the reason on stderr, on failure):
#
#   pcscd_inicia DIR [LEITORES]
#       Starts `pcscd --foreground --config DIR/reader.conf.d` as a background
#       job of the calling shell, DIR/reader.conf.d holding a copy of
#       /etc/reader.conf.d/vpcd, its log in DIR/pcscd.log; waits until the
#       virtual reader is listed; then exports ZEL_TEST_PCSCD=1,
#       ZEL_PCSCD_PID, ZEL_PCSCD_LOG, ZEL_PCSCD_DIR, ZEL_PCSC_LEITORES and
#       ZEL_PCSCD_SCRIPT (this file, for the tests that stop and start the
#       daemon). LEITORES is the pcsc_leitores program of the build
#       (default: $ZEL_PCSC_LEITORES). The daemon's process id is also kept
#       in DIR/pcscd.pid, since a restart gives it a new one. Refuses to start
#       when another pcscd runs or answers: pcscd always serves the system
#       socket /run/pcscd/pcscd.comm, and the one already there is not ours
#       to stop. ZEL_PCSCD_DEBUG=1 adds --debug --apdu to the log.
#   pcscd_espera_leitor [SEGUNDOS]
#       Waits (10 s by default) until vpcd's reader ("Virtual PCD") is listed.
#   pcscd_outro_rodando
#       Succeeds, saying which, when a pcscd process exists or the system
#       socket answers.
#   pcscd_desliga
#       Stops the daemon of ZEL_PCSCD_DIR, keeping its directory: the fault
#       tests' reader gone while the keypad is open.
#   pcscd_liga
#       Starts the daemon of ZEL_PCSCD_DIR again as pcscd_inicia did, in a
#       session of its own (it outlives the program that asked for it), and
#       waits for the reader.
#   pcscd_para
#       Stops the pcscd that pcscd_inicia started, or the one that
#       pcscd_liga started in its place (by its process id: TERM, then KILL
#       after 5 s) and unsets ZEL_TEST_PCSCD. Safe to call twice.
#
# Run as a program it does one of these on the daemon of ZEL_PCSCD_DIR:
#   bash scripts/lib/pcscd.sh desliga|liga|reinicia
#
# vpcd listens on 127.0.0.1 for the virtual card: port 35963 (0x8C7B) is the
# first slot of Debian's configuration; see tests/support/card/VirtualCard.h.

ZEL_VPCD_CONF=${ZEL_VPCD_CONF:-/etc/reader.conf.d/vpcd}
ZEL_VPCD_LEITOR=${ZEL_VPCD_LEITOR:-Virtual PCD}
ZEL_PCSCD_SOCKET=/run/pcscd/pcscd.comm

_pcscd_erro() { echo "pcscd.sh: $*" >&2; }

# Alive, and not a zombie its parent has yet to reap.
_pcscd_vivo() {
    local pid=$1 estado
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 1
    estado=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)
    [ -n "$estado" ] && [ "$estado" != Z ]
}

# The process id of the daemon of this rig: the one pcscd_inicia started,
# or the one pcscd_liga started after it.
_pcscd_pid_atual() {
    if [ -n "${ZEL_PCSCD_DIR:-}" ] && [ -s "$ZEL_PCSCD_DIR/pcscd.pid" ]; then
        cat "$ZEL_PCSCD_DIR/pcscd.pid"
    else
        echo "${ZEL_PCSCD_PID:-}"
    fi
}

pcscd_outro_rodando() {
    local pids="" pid
    # a daemon just stopped may linger as a zombie until its parent reaps it
    for pid in $(pgrep -x pcscd 2>/dev/null); do
        _pcscd_vivo "$pid" && pids="$pids $pid"
    done
    pids="$pids "
    local nosso
    for nosso in "${ZEL_PCSCD_PID:-}" "$(_pcscd_pid_atual)"; do
        [ -n "$nosso" ] && pids=$(echo " $pids " | sed "s/ ${nosso} / /")
    done
    pids=$(echo "$pids" | xargs)
    if [ -n "$pids" ]; then
        echo "a pcscd is already running (process $pids)"
        return 0
    fi
    if [ -S "$ZEL_PCSCD_SOCKET" ] && [ -n "${_ZEL_PCSC_LEITORES:-}" ] &&
        "$_ZEL_PCSC_LEITORES" --servico 2>/dev/null; then
        echo "a pcscd answers on $ZEL_PCSCD_SOCKET"
        return 0
    fi
    return 1
}

pcscd_espera_leitor() {
    local segundos=${1:-10}
    if [ -z "${_ZEL_PCSC_LEITORES:-}" ]; then
        _pcscd_erro "pcscd_espera_leitor: run pcscd_inicia first"
        return 1
    fi
    "$_ZEL_PCSC_LEITORES" --espera "$ZEL_VPCD_LEITOR" --segundos "$segundos" >/dev/null
}

pcscd_inicia() {
    local dir=${1:-} leitores=${2:-${ZEL_PCSC_LEITORES:-}}
    if [ -z "$dir" ]; then
        _pcscd_erro "usage: pcscd_inicia DIR [PCSC_LEITORES]"
        return 2
    fi
    local atual
    atual=$(_pcscd_pid_atual)
    if _pcscd_vivo "$atual"; then
        _pcscd_erro "pcscd_inicia: the pcscd of this script already runs (process $atual)"
        return 1
    fi
    if [ -z "$leitores" ] || [ ! -x "$leitores" ]; then
        _pcscd_erro "pcscd_inicia: the program pcsc_leitores was not found at '${leitores}' (build the target pcsc_leitores)"
        return 1
    fi
    local pcscd
    pcscd=$(command -v pcscd || echo /usr/sbin/pcscd)
    if [ ! -x "$pcscd" ]; then
        _pcscd_erro "pcscd_inicia: pcscd is not installed (scripts/setup installs it)"
        return 1
    fi
    if [ ! -r "$ZEL_VPCD_CONF" ]; then
        _pcscd_erro "pcscd_inicia: no vpcd reader configuration at $ZEL_VPCD_CONF (scripts/setup installs vsmartcard-vpcd)"
        return 1
    fi
    _ZEL_PCSC_LEITORES=$leitores
    local outro
    if outro=$(pcscd_outro_rodando); then
        _pcscd_erro "pcscd_inicia: $outro; the card tests need a pcscd of their own on $ZEL_PCSCD_SOCKET. Stop that one first: it is not touched here."
        return 1
    fi

    mkdir -p "$dir/reader.conf.d" || return 1
    cp "$ZEL_VPCD_CONF" "$dir/reader.conf.d/vpcd" || return 1
    ZEL_PCSCD_DIR=$(readlink -f "$dir")
    ZEL_PCSCD_LOG=$ZEL_PCSCD_DIR/pcscd.log
    ZEL_PCSC_LEITORES=$leitores
    ZEL_PCSCD_SCRIPT=$(readlink -f "${BASH_SOURCE[0]}")
    export ZEL_PCSCD_DIR ZEL_PCSCD_LOG ZEL_PCSC_LEITORES ZEL_PCSCD_SCRIPT
    : >"$ZEL_PCSCD_LOG"
    _pcscd_sobe "$pcscd" || return 1
    export ZEL_TEST_PCSCD=1
}

# Starts the daemon of ZEL_PCSCD_DIR and waits for vpcd's reader. With
# "sessao", in a session of its own with no terminal and no inherited
# output, so that it outlives the program that started it.
_pcscd_sobe() {
    local pcscd=$1 modo=${2:-}
    local extra=()
    [ "${ZEL_PCSCD_DEBUG:-0}" = 1 ] && extra=(--debug --apdu)
    if [ "$modo" = sessao ]; then
        setsid "$pcscd" --foreground --config "$ZEL_PCSCD_DIR/reader.conf.d" "${extra[@]}" \
            </dev/null >>"$ZEL_PCSCD_LOG" 2>&1 &
    else
        "$pcscd" --foreground --config "$ZEL_PCSCD_DIR/reader.conf.d" "${extra[@]}" \
            >>"$ZEL_PCSCD_LOG" 2>&1 &
    fi
    ZEL_PCSCD_PID=$!
    export ZEL_PCSCD_PID
    echo "$ZEL_PCSCD_PID" >"$ZEL_PCSCD_DIR/pcscd.pid"

    # pcscd refuses to start when another holds the pid file: it exits at
    # once, which the wait sees.
    local segundo pronto=0
    for ((segundo = 0; segundo < 15; segundo++)); do
        _pcscd_vivo "$ZEL_PCSCD_PID" || break
        if pcscd_espera_leitor 1 2>/dev/null; then
            pronto=1
            break
        fi
    done
    if [ "$pronto" != 1 ]; then
        if ! _pcscd_vivo "$ZEL_PCSCD_PID"; then
            _pcscd_erro "pcscd ended at start; its log ($ZEL_PCSCD_LOG):"
        else
            _pcscd_erro "vpcd's reader did not show within 15 s; pcscd's log ($ZEL_PCSCD_LOG):"
        fi
        sed 's/^/    /' "$ZEL_PCSCD_LOG" >&2
        pcscd_para
        return 1
    fi
}

# Stops the daemon by its process id: TERM, then KILL after 5 s. It is the
# calling shell's child when pcscd_inicia started it there.
_pcscd_derruba() {
    local pid=$1
    [ -n "$pid" ] || return 0
    if _pcscd_vivo "$pid"; then
        kill -TERM "$pid" 2>/dev/null || true
        local i
        for ((i = 0; i < 50; i++)); do
            _pcscd_vivo "$pid" || break
            sleep 0.1
        done
        if _pcscd_vivo "$pid"; then
            _pcscd_erro "pcscd (process $pid) did not end on TERM; killing it"
            kill -KILL "$pid" 2>/dev/null || true
            for ((i = 0; i < 50; i++)); do
                _pcscd_vivo "$pid" || break
                sleep 0.1
            done
        fi
    fi
    # only a child of this shell can be waited for (and reaped)
    wait "$pid" 2>/dev/null || true
    return 0
}

pcscd_desliga() {
    if [ -z "${ZEL_PCSCD_DIR:-}" ] || [ ! -d "$ZEL_PCSCD_DIR/reader.conf.d" ]; then
        _pcscd_erro "pcscd_desliga: no daemon of pcscd_inicia to stop (ZEL_PCSCD_DIR is not set)"
        return 1
    fi
    local pid
    pid=$(_pcscd_pid_atual)
    if ! _pcscd_vivo "$pid"; then
        _pcscd_erro "pcscd_desliga: the daemon of $ZEL_PCSCD_DIR (process ${pid:-none}) is not running"
        return 1
    fi
    _pcscd_derruba "$pid"
    : >"$ZEL_PCSCD_DIR/pcscd.pid"
}

pcscd_liga() {
    if [ -z "${ZEL_PCSCD_DIR:-}" ] || [ ! -d "$ZEL_PCSCD_DIR/reader.conf.d" ]; then
        _pcscd_erro "pcscd_liga: no daemon of pcscd_inicia to start again (ZEL_PCSCD_DIR is not set)"
        return 1
    fi
    _ZEL_PCSC_LEITORES=${ZEL_PCSC_LEITORES:-}
    if [ -z "$_ZEL_PCSC_LEITORES" ] || [ ! -x "$_ZEL_PCSC_LEITORES" ]; then
        _pcscd_erro "pcscd_liga: the program pcsc_leitores was not found at '${_ZEL_PCSC_LEITORES}' (ZEL_PCSC_LEITORES)"
        return 1
    fi
    local atual outro
    atual=$(_pcscd_pid_atual)
    if _pcscd_vivo "$atual"; then
        _pcscd_erro "pcscd_liga: the daemon of $ZEL_PCSCD_DIR already runs (process $atual)"
        return 1
    fi
    if outro=$(pcscd_outro_rodando); then
        _pcscd_erro "pcscd_liga: $outro; it is not touched here"
        return 1
    fi
    ZEL_PCSCD_LOG=${ZEL_PCSCD_LOG:-$ZEL_PCSCD_DIR/pcscd.log}
    _pcscd_sobe "$(command -v pcscd || echo /usr/sbin/pcscd)" sessao
}

pcscd_para() {
    unset ZEL_TEST_PCSCD
    local pid
    pid=$(_pcscd_pid_atual)
    _pcscd_derruba "$pid"
    # the first daemon, when a restart left another in its place
    [ -n "${ZEL_PCSCD_PID:-}" ] && [ "$ZEL_PCSCD_PID" != "$pid" ] && _pcscd_derruba "$ZEL_PCSCD_PID"
    [ -n "${ZEL_PCSCD_DIR:-}" ] && [ -d "$ZEL_PCSCD_DIR" ] && : >"$ZEL_PCSCD_DIR/pcscd.pid"
    unset ZEL_PCSCD_PID
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        desliga) pcscd_desliga ;;
        liga) pcscd_liga ;;
        reinicia) pcscd_desliga && pcscd_liga ;;
        *) _pcscd_erro "usage: bash $0 desliga|liga|reinicia   (the daemon of ZEL_PCSCD_DIR)"; exit 2 ;;
    esac
fi
