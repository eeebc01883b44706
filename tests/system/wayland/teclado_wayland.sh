#!/usr/bin/env bash
# The installed demo host under a real compositor, on Qt's Wayland platform.
#   teclado_wayland.sh MODE PREFIX
# MODE:
#   weston   weston headless, no seat: the scripted keys of the demo host
#   cage     cage headless, no input device, as an unprivileged user: the same
#   teclas   weston's X11 backend in Xvfb: real keys typed with xdotool
#   sway     sway headless as an unprivileged user: real keys typed with wtype
# Every run is bounded (--tempo and timeout); the compositors are stopped on
# exit.
set -uo pipefail
modo=$1
prefixo=$2
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/lib/wayland.sh
. "$raiz/scripts/lib/wayland.sh"

dir=$(mktemp -d /tmp/zel-wayland.XXXXXX) || exit 1
chmod 755 "$dir"
fim() {
    wayland_para
    rm -rf "$dir"
}
trap fim EXIT

# cage and sway run their clients as an unprivileged user.
case $modo in
    cage|sway) prefixo=$(wayland_acessivel "$prefixo" "$dir/copia") || exit 1 ;;
esac

falhas=0
falha() {
    echo "FAILED: $*" >&2
    falhas=$((falhas + 1))
}

# The station: the demo restaurant, readable by whoever runs the clients.
estacao=$dir/estacao
mkdir -p "$estacao"
"$prefixo/bin/zelparam" write "$estacao/PARAMETROSZEL.CDS" CDFILIAL=0001 CDCAIXA=002 IDESQUEMA=001 >/dev/null || exit 1
ZEL_DIR_ESTACAO=$estacao "$prefixo/bin/zeldb" init --demo \
    --conexao "Provider=SQLite;Data Source=$estacao/zel.db" >/dev/null || exit 1
export ZEL_DIR_ESTACAO=$estacao QT_QPA_PLATFORM=wayland
unset QT_IM_MODULE DISPLAY
chmod -R a+rwX "$estacao"

argumentos=(--cabecalho Comanda --titulo "Informe a comanda" --msg-vazio "Informe o número da comanda." --tamanho 10)

# Checks one run's output: its exit status and the lines it must print.
confere() { # NAME STATUS EXPECTED_STATUS OUT ERR LINES...
    local nome=$1 rc=$2 esperado=$3 saida=$4 erros=$5 linha ok=1; shift 5
    [ "$rc" -eq "$esperado" ] || { falha "$nome: exit status $rc, not $esperado"; ok=0; }
    for linha in "$@"; do
        grep -qsxF -- "$linha" "$saida" "$erros" \
            || { falha "$nome: no line \"$linha\""; ok=0; }
    done
    if [ "$ok" -eq 1 ]; then
        echo "ok: $nome"
    else
        cat "$saida" "$erros" 2>/dev/null | sed 's/^/  | /' >&2
    fi
}

# The scripted sessions: name, expected status, keys, lines expected.
roteiros() { # RUNNER
    "$1" digitada 0 "12{ENTER}" "confirmado=1" "valor=12"
    # the list stands in natural order of the comanda: the second row is 2
    "$1" lista 0 "{ALT+C}{WAIT:300}{DOWN}{ENTER}{WAIT:200}{ENTER}" "confirmado=1" "valor=2"
    "$1" mensagem 0 "{ENTER}{WAIT:300}{ENTER}5{ENTER}" "mensagem: Informe o número da comanda." "valor=5"
    "$1" teclado_alfa 0 "{ALT+T}{WAIT:300}34{ENTER}{WAIT:200}{ENTER}" "confirmado=1" "valor=34"
    "$1" esc 1 "7{ESC}" "confirmado=0" "valor=0"
}

roda_weston() { # NAME STATUS KEYS LINES...
    local nome=$1 esperado=$2 teclas=$3 rc=0; shift 3
    timeout 60 "$prefixo/bin/teclado" "${argumentos[@]}" --teclas "$teclas" --tempo 30 \
        >"$dir/$nome.out" 2>"$dir/$nome.err" || rc=$?
    confere "weston $nome" "$rc" "$esperado" "$dir/$nome.out" "$dir/$nome.err" "$@"
}

roda_cage() { # NAME STATUS KEYS LINES...
    local nome=$1 esperado=$2 teclas=$3 rc=0 d=$dir/cage-$1; shift 3
    mkdir -p "$d" && chmod 777 "$d"
    # cage runs one client and ends with it: the client's status is written
    # by a shell of its own.
    timeout 90 bash -c '. "$1"; shift; wayland_cage "$@"' _ "$raiz/scripts/lib/wayland.sh" "$d" \
        sh -c '"$@" >"$0/out" 2>"$0/err"; echo $? >"$0/rc"' "$d" \
        env ZEL_DIR_ESTACAO="$estacao" QT_QPA_PLATFORM=wayland \
        "$prefixo/bin/teclado" "${argumentos[@]}" --teclas "$teclas" --tempo 30 || true
    [ -s "$d/rc" ] && rc=$(cat "$d/rc") || { rc=125; cat "$d/cage.log" >&2; }
    touch "$d/out" "$d/err"
    confere "cage $nome" "$rc" "$esperado" "$d/out" "$d/err" "$@"
}

# Real keys: once the keypad has the keyboard, an Enter on its empty display
# brings the message box, and the rest is typed at once, each key a few
# milliseconds after the one before: well inside the close animation of a
# window that would have been closed under it.
roda_real() { # NAME MODE KEYS... -- LINES...
    local nome=$1 modo=$2 rc=0 pid teclas=(); shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do teclas+=("$1"); shift; done
    shift
    local out=$dir/$nome.out err=$dir/$nome.err
    : >"$err"; chmod 666 "$err"
    wayland_cliente env ZEL_DIR_ESTACAO="$estacao" QT_QPA_PLATFORM=wayland \
        timeout 90 "$prefixo/bin/teclado" "${argumentos[@]}" --tempo 60 --avisa-foco >"$out" 2>>"$err" &
    pid=$!
    if ! "pronto_$modo" "$pid" "$err"; then
        falha "$nome: the keypad never took the keyboard"
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        sed 's/^/  | /' "$out" "$err" >&2
        return
    fi
    "digita_$modo" "${teclas[@]}"
    wait "$pid" || rc=$?
    confere "$nome" "$rc" 0 "$out" "$err" "$@"
}

# xdotool: once the keypad says it has the keyboard (--avisa-foco), one
# Enter, which brings the message box; then the Enter that closes the box
# comes first. Only an Enter that brought no box in 20 s is typed again: one
# typed after an answer merely slow (a busy machine) would close the box
# and leave the keys that follow one box short.
pronto_xdotool() { # PID ERR
    local _
    for _ in $(seq 1200); do
        grep -q '^teclado: keyboard focus$' "$2" && break
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    grep -q '^teclado: keyboard focus$' "$2" || return 1
    for _ in 1 2 3; do
        xdotool key Return
        for _ in $(seq 400); do
            grep -q '^mensagem: ' "$2" && return 0
            kill -0 "$1" 2>/dev/null || return 1
            sleep 0.05
        done
    done
    return 1
}
# "pausa" gives a window that a key opens the time to open under load, so
# that the key meant for it is not typed into the keypad below; the key
# right after a window closes still follows at once.
digita_xdotool() {
    local teclas=(Return) t
    for t in "$@"; do
        if [ "$t" = pausa ]; then
            xdotool key --delay 15 "${teclas[@]}"
            teclas=()
            sleep 1
        else
            teclas+=("$t")
        fi
    done
    ((${#teclas[@]} == 0)) || xdotool key --delay 15 "${teclas[@]}"
}

# wtype: each run is a virtual keyboard of its own, with a keymap of only
# the keys it types, and sway sends the client that keymap with the run's
# first key: a key that does nothing (F24) goes first, with a pause after it
# for the client to take the keymap, and the whole sequence is one run, once
# sway says the keypad (titled with the header) has the focus. A second run
# would bring a keymap of its own, and keys typed before a busy client has
# taken it are read with the first run's (seen: Escape and a digit lost).
pronto_wtype() { # PID ERR
    for _ in $(seq 200); do
        wayland_cliente swaymsg -r -t get_tree 2>/dev/null | python3 -c '
import json, sys
def focado(n):
    return (n.get("focused") and n.get("name") == "Comanda") or any(focado(f) for f in n.get("nodes", []) + n.get("floating_nodes", []))
sys.exit(0 if focado(json.load(sys.stdin)) else 1)' && return 0
        kill -0 "$1" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
digita_wtype() {
    local a=(-k F24 -s 500) t
    for t in Return Return "$@"; do
        case $t in
            pausa) a+=(-s 1000) ;;
            Return|Escape|Down|BackSpace) a+=(-k "$t") ;;
            alt+*) a+=(-M alt -k "${t#alt+}" -m alt) ;;
            *) a+=("$t") ;;
        esac
    done
    wayland_cliente wtype -d 15 "${a[@]}"
}

casos_reais() { # MODE
    roda_real "$1 after the message box" "$1" 5 Return -- "confirmado=1" "valor=5"
    roda_real "$1 after the list" "$1" alt+c pausa Escape 6 Return -- "confirmado=1" "valor=6"
    roda_real "$1 after the keyboard" "$1" alt+t pausa Return 7 Return -- "confirmado=1" "valor=7"
}

case $modo in
    weston)
        wayland_weston_headless "$dir/weston" || exit 1
        roteiros roda_weston
        # What the screen shows with the list drawn inside the keypad's window.
        timeout 60 "$prefixo/bin/teclado" "${argumentos[@]}" --tempo 30 \
            --teclas "{ALT+C}{WAIT:3000}{ESC}{WAIT:200}{ESC}" >/dev/null 2>"$dir/foto.err" &
        pid=$!
        for _ in $(seq 40); do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        sleep 1
        (cd "$dir" && timeout 10 weston-screenshooter >/dev/null 2>&1)
        wait "$pid"
        foto=$(ls "$dir"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
        if [ -n "$foto" ] && file "$foto" | grep -q 'PNG image data, 1024 x 768'; then
            echo "ok: weston screenshot"
            [ -z "${ZEL_WAYLAND_FOTOS:-}" ] || cp "$foto" "$ZEL_WAYLAND_FOTOS/"
        else
            falha "weston-screenshooter saved no 1024x768 PNG"
        fi
        ;;
    cage)
        roteiros roda_cage
        ;;
    teclas)
        wayland_weston_x11 "$dir/weston" || exit 1
        casos_reais xdotool
        ;;
    sway)
        wayland_sway "$dir/sway" || exit 1
        casos_reais wtype
        ;;
    *)
        echo "teclado_wayland.sh: unknown mode $modo" >&2
        exit 2
        ;;
esac
echo "$falhas failure(s)"
[ "$falhas" -eq 0 ]
