#!/usr/bin/env bash
# Runs a test program inside cage, headless and with no input device, as an
# unprivileged user (cage refuses root); the program's own status is the
# test's.
#   quiosque.sh PROGRAM [ARGS...]
# ZEL_PREFIXO and ZEL_MODULO_INSTALADO name the installed module's prefix.
set -uo pipefail
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/lib/wayland.sh
. "$raiz/scripts/lib/wayland.sh"
dir=$(mktemp -d /tmp/zel-quiosque.XXXXXX) || exit 1
chmod 755 "$dir"
trap 'wayland_para; rm -rf "$dir"' EXIT
mkdir -p "$dir/saida" && chmod 777 "$dir/saida"
# The program and the installed module, where the unprivileged user reaches.
programa=$(wayland_acessivel "$1" "$dir/copia") || exit 1
shift
if [ -n "${ZEL_PREFIXO:-}" ]; then
    prefixo=$(wayland_acessivel "$ZEL_PREFIXO" "$dir/copia") || exit 1
    [ -z "${ZEL_MODULO_INSTALADO:-}" ] || ZEL_MODULO_INSTALADO=$prefixo${ZEL_MODULO_INSTALADO#"$ZEL_PREFIXO"}
    ZEL_PREFIXO=$prefixo
fi
# A host on a compositor with no seat sets the input method itself.
timeout 240 bash -c '. "$1"; shift; wayland_cage "$@"' _ "$raiz/scripts/lib/wayland.sh" "$dir" \
    sh -c 'cd "$0" && "$@" >"$0/out" 2>&1; echo $? >"$0/rc"' "$dir/saida" \
    env QT_QPA_PLATFORM=wayland QT_IM_MODULE=compose HOME="$dir/saida" ZEL_PREFIXO="${ZEL_PREFIXO:-}" \
    ZEL_MODULO_INSTALADO="${ZEL_MODULO_INSTALADO:-}" "$programa" "$@"
cat "$dir/saida/out" 2>/dev/null
if [ ! -s "$dir/saida/rc" ]; then
    echo "quiosque.sh: the program did not run inside cage:" >&2
    cat "$dir/cage.log" >&2
    exit 1
fi
exit "$(cat "$dir/saida/rc")"
