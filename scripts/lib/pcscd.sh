# shellcheck shell=bash
# pcscd with vpcd's virtual reader, for the card tests. Source it from bash:
#
#   . scripts/lib/pcscd.sh
#   pcscd_inicia "$tmp/pcscd" "$build/tests/cartao/pcsc_leitores" || exit 1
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
#       ZEL_PCSCD_PID and ZEL_PCSCD_LOG. LEITORES is the pcsc_leitores
#       program of the build (default: $ZEL_PCSC_LEITORES). Refuses to start
#       when another pcscd runs or answers: pcscd always serves the system
#       socket /run/pcscd/pcscd.comm, and the one already there is not ours
#       to stop. ZEL_PCSCD_DEBUG=1 adds --debug --apdu to the log.
#   pcscd_espera_leitor [SEGUNDOS]
#       Waits (10 s by default) until vpcd's reader ("Virtual PCD") is listed.
#   pcscd_outro_rodando
#       Succeeds, saying which, when a pcscd process exists or the system
#       socket answers.
#   pcscd_para
#       Stops the pcscd that pcscd_inicia started (by its process id: TERM,
#       then KILL after 5 s) and unsets ZEL_TEST_PCSCD. Safe to call twice.
#
# vpcd listens on 127.0.0.1 for the virtual card: port 35963 (0x8C7B) is the
# first slot of Debian's configuration; see tests/cartao/CartaoVirtual.h.

ZEL_VPCD_CONF=${ZEL_VPCD_CONF:-/etc/reader.conf.d/vpcd}
ZEL_VPCD_LEITOR=${ZEL_VPCD_LEITOR:-Virtual PCD}
ZEL_PCSCD_SOCKET=/run/pcscd/pcscd.comm

_pcscd_erro() { echo "pcscd.sh: $*" >&2; }

pcscd_outro_rodando() {
    local pids
    pids=$(pgrep -x pcscd 2>/dev/null | tr '\n' ' ')
    if [ -n "${ZEL_PCSCD_PID:-}" ]; then
        pids=$(echo " $pids " | sed "s/ ${ZEL_PCSCD_PID} / /")
    fi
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
    if [ -n "${ZEL_PCSCD_PID:-}" ] && kill -0 "$ZEL_PCSCD_PID" 2>/dev/null; then
        _pcscd_erro "pcscd_inicia: the pcscd of this script already runs (process $ZEL_PCSCD_PID)"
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
    ZEL_PCSCD_LOG=$dir/pcscd.log
    local extra=()
    [ "${ZEL_PCSCD_DEBUG:-0}" = 1 ] && extra=(--debug --apdu)

    "$pcscd" --foreground --config "$dir/reader.conf.d" "${extra[@]}" >"$ZEL_PCSCD_LOG" 2>&1 &
    ZEL_PCSCD_PID=$!
    export ZEL_PCSCD_PID ZEL_PCSCD_LOG

    # pcscd refuses to start when another holds the pid file: it exits at
    # once, which the wait sees.
    local segundo pronto=0
    for ((segundo = 0; segundo < 15; segundo++)); do
        kill -0 "$ZEL_PCSCD_PID" 2>/dev/null || break
        if pcscd_espera_leitor 1 2>/dev/null; then
            pronto=1
            break
        fi
    done
    if [ "$pronto" != 1 ]; then
        if ! kill -0 "$ZEL_PCSCD_PID" 2>/dev/null; then
            _pcscd_erro "pcscd_inicia: pcscd ended at start; its log ($ZEL_PCSCD_LOG):"
        else
            _pcscd_erro "pcscd_inicia: vpcd's reader did not show within 15 s; pcscd's log ($ZEL_PCSCD_LOG):"
        fi
        sed 's/^/    /' "$ZEL_PCSCD_LOG" >&2
        pcscd_para
        return 1
    fi
    export ZEL_TEST_PCSCD=1
}

pcscd_para() {
    unset ZEL_TEST_PCSCD
    local pid=${ZEL_PCSCD_PID:-}
    [ -n "$pid" ] || return 0
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid" 2>/dev/null
        local i
        for ((i = 0; i < 50; i++)); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$pid" 2>/dev/null; then
            _pcscd_erro "pcscd_para: pcscd (process $pid) did not end on TERM; killing it"
            kill -KILL "$pid" 2>/dev/null
        fi
    fi
    wait "$pid" 2>/dev/null
    unset ZEL_PCSCD_PID
    return 0
}
