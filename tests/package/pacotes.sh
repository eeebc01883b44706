#!/usr/bin/env bash
# pacotes.sh DEBS WORK: checks the Debian packages that scripts/package left
# in DEBS: their fields (dependencies from dpkg-shlibdeps and the ones it
# cannot see, recommendations), what each holds and where, and, unpacked
# under WORK with dpkg-deb -x, that the programs run from there and a C host
# builds against the development files with CMake and with pkg-config.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
debs=$1
trabalho=$2
rm -rf "$trabalho"
mkdir -p "$trabalho"
falhas=0
falha() { echo "FAIL: $*" >&2; falhas=$((falhas + 1)); }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
runtime=$(ls "$debs"/pkg-vmk00461_*.deb)
dev=$(ls "$debs"/pkg-vmk00461-dev_*.deb)

campo() { dpkg-deb -f "$1" "$2"; }
tem() { # DEB PATH...: the package holds each path
  local deb=$1 p
  shift
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$trabalho/lista"
  for p in "$@"; do grep -qxF "$p" "$trabalho/lista" || falha "$(basename "$deb") does not hold $p"; done
}

depende=$(campo "$runtime" Depends)
for d in libqt6widgets6 libqt6sql6 libpcsclite1 libqt6sql6-sqlite; do
  grep -qE "(^|, )$d( |,|$)" <<<"$depende" || falha "the runtime package does not depend on $d: $depende"
done
[ "$(campo "$runtime" Recommends)" = "pcscd, fonts-liberation" ] ||
  falha "Recommends: $(campo "$runtime" Recommends)"
versao=$(campo "$runtime" Version)
[ "$(campo "$dev" Depends)" = "pkg-vmk00461 (= $versao)" ] || falha "the development package depends on: $(campo "$dev" Depends)"

lib=usr/lib/$multiarch
tem "$runtime" usr/bin/teclado usr/bin/zelparam usr/bin/zeldb \
  "$lib/libPkg_Vmk00461.so" "$lib/libPkg_Vmk00461.so.1" "$lib/libPkg_Wbn00738.so.1" \
  "$lib/libzeldll.so.1" "$lib/libzelplataforma.so.1"
tem "$dev" usr/include/Pkg_Vmk00461.h usr/include/pkg_vmk00461_export.h \
  "$lib/cmake/Pkg_Vmk00461/Pkg_Vmk00461Config.cmake" "$lib/pkgconfig/Pkg_Vmk00461.pc"
dpkg-deb -c "$runtime" | grep -q 'usr/include' && falha "the runtime package holds headers"
dpkg-deb -c "$dev" | grep -qE '\.so' && falha "the development package holds libraries"

# Unpacked anywhere, the programs find their libraries beside them.
raiz=$trabalho/raiz
dpkg-deb -x "$runtime" "$raiz"
dpkg-deb -x "$dev" "$raiz"
for p in teclado zelparam zeldb; do
  if ldd "$raiz/usr/bin/$p" | grep -E 'not found|libzel|libPkg_' | grep -v "$raiz" | grep .; then
    falha "$p does not take its libraries from the unpacked tree (above)"
  fi
done
"$raiz/usr/bin/zelparam" -h >"$trabalho/zelparam.out" || falha "zelparam -h exits with $?"
grep -q 'write' "$trabalho/zelparam.out" || falha "zelparam -h says nothing of write"
for p in teclado zelparam zeldb; do
  "$raiz/usr/bin/$p" --version >"$trabalho/$p.versao" || falha "$p --version exits with $?"
  grep -qF "$versao" "$trabalho/$p.versao" || falha "$p --version does not say $versao: $(cat "$trabalho/$p.versao")"
done
"$raiz/usr/bin/zeldb" --help >"$trabalho/zeldb.out" || falha "zeldb --help exits with $?"

# The README's station commands, as written, on the unpacked programs: in a
# home of their own, without a display; nothing may appear beside the
# programs.
find "$raiz" | sort >"$trabalho/antes"
awk '/^## The station.s commands/ {sec=1} sec && /^```sh/ {bloco=1; next} bloco && /^```/ {exit} bloco' \
  "$aqui/../../README.md" >"$trabalho/comandos.sh"
[ -s "$trabalho/comandos.sh" ] || falha "no station commands in the README"
mkdir -p "$trabalho/casa"
if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u ZEL_STRING_CONEXAO -u ZEL_DIR_ESTACAO \
  HOME="$trabalho/casa" PATH="$raiz/usr/bin:$PATH" bash -e "$trabalho/comandos.sh" >"$trabalho/comandos.out" 2>&1; then
  falha "the README's station commands fail: $(tail -n 5 "$trabalho/comandos.out")"
fi
grep -q '^valor=12$' "$trabalho/comandos.out" || falha "teclado did not hand back 12: $(tail -n 5 "$trabalho/comandos.out")"
grep -q 'the four tables and their columns are there' "$trabalho/comandos.out" || falha "zeldb check did not pass"
find "$raiz" | sort >"$trabalho/depois"
diff "$trabalho/antes" "$trabalho/depois" >&2 || falha "the station commands wrote beside the programs (above)"
[ -f "$trabalho/casa/estacao/zel.db" ] || falha "zeldb init did not make the station's database"

# A host built against the unpacked development files.
cmake -S "$aqui/consumidor" -B "$trabalho/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$raiz/usr" >/dev/null &&
  cmake --build "$trabalho/cmake" >/dev/null || falha "the CMake host does not build against the packages"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror "$aqui/consumidor/host_c.c" -o "$trabalho/host_c_pc" \
  $(PKG_CONFIG_PATH=$raiz/$lib/pkgconfig pkg-config --cflags --libs Pkg_Vmk00461) ||
  falha "the pkg-config host does not build against the packages"
if LD_LIBRARY_PATH=$raiz/$lib ldd "$trabalho/host_c_pc" | grep 'not found'; then
  falha "the pkg-config host does not find the module's libraries"
fi

[ $falhas -eq 0 ] || exit 1
echo "packages: ok ($(basename "$runtime"), $(basename "$dev"))"
