#!/usr/bin/env bash
# Runs a command on a weston of its own, headless and with no seat; the
# command's status is the test's.
#   com_weston.sh COMMAND [ARGS...]
set -uo pipefail
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/lib/wayland.sh
. "$raiz/scripts/lib/wayland.sh"
dir=$(mktemp -d /tmp/zel-weston.XXXXXX) || exit 1
trap 'wayland_para; rm -rf "$dir"' EXIT
wayland_weston_headless "$dir" || exit 1
# A host that has chosen no input method, as the test needs.
unset QT_IM_MODULE
QT_QPA_PLATFORM=wayland timeout 240 "$@"
