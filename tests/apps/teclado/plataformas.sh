#!/usr/bin/env bash
# The installed demo host asked for a display platform that cannot start:
# the module's message on standard error and the not-confirmed status (1),
# never an abort; with nothing set, Qt's offscreen platform.
#   plataformas.sh PREFIX
set -uo pipefail
teclado=$1/bin/teclado
dir=$(mktemp -d /tmp/zel-plataformas.XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/run" && chmod 700 "$dir/run"
falhas=0

# NAME EXPECTED_STATUS EXPECTED_LINE VAR=VALUE...
caso() {
    local nome=$1 esperado=$2 linha=$3 rc=0; shift 3
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_SOCKET XDG_RUNTIME_DIR="$dir/run" \
        ZEL_DIR_ESTACAO="$dir" "$@" timeout 60 "$teclado" --titulo "Mesa" --teclas "12{ENTER}" \
        --tempo 30 >"$dir/out" 2>"$dir/err" || rc=$?
    if [ "$rc" -ne "$esperado" ] || ! grep -qF -- "$linha" "$dir/out" "$dir/err"; then
        echo "FAILED: $nome: exit status $rc (expected $esperado), looking for \"$linha\":" >&2
        sed 's/^/  | /' "$dir/out" "$dir/err" >&2
        falhas=$((falhas + 1))
    else
        echo "ok: $nome"
    fi
}

caso "xcb with no X server" 1 "mensagem: Não foi possível mostrar o teclado: não há tela" QT_QPA_PLATFORM=xcb
caso "wayland with no compositor" 1 "nenhum compositor Wayland responde em $dir/run/wayland-0" QT_QPA_PLATFORM=wayland
caso "WAYLAND_DISPLAY with no compositor" 1 "nenhum compositor Wayland responde em $dir/run/zel-nenhum" WAYLAND_DISPLAY=zel-nenhum
caso "linuxfb with no framebuffer" 1 "não abre o framebuffer /nao/existe/fb9" QT_QPA_PLATFORM=linuxfb:fb=/nao/existe/fb9
printf '{"device": "/nao/existe/card9"}\n' >"$dir/kms.json"
caso "eglfs with no DRM device" 1 "não encontra dispositivo DRM (/nao/existe/card9)" QT_QPA_PLATFORM=eglfs \
    QT_QPA_EGLFS_KMS_CONFIG="$dir/kms.json"
caso "a plugin not installed" 1 "\"nenhuma\" não está instalada" QT_QPA_PLATFORM=nenhuma
caso "nothing set: offscreen" 0 "valor=12"
echo "$falhas failure(s)"
[ "$falhas" -eq 0 ]
