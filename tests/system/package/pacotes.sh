#!/usr/bin/env bash
# pacotes.sh DEBS WORK: checks the Debian packages that scripts/package left
# in DEBS: lintian (any error fails), their fields (dependencies from
# dpkg-shlibdeps and the ones it cannot see, recommendations, suggestions),
# what each holds and where, and, unpacked under WORK with dpkg-deb -x, that
# the programs run from there and hosts build against the development files
# with CMake and with pkg-config.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
debs=$1
trabalho=$2
rm -rf "$trabalho"
mkdir -p "$trabalho"
falhas=0
falha() { echo "FAIL: $*" >&2; falhas=$((falhas + 1)); }
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
modulo=$(ls "$debs"/libpkg-vmk00461-1_*.deb)
plataforma=$(ls "$debs"/libzelplataforma1_*.deb)
dev=$(ls "$debs"/pkg-vmk00461-dev_*.deb)
estacao=$(ls "$debs"/pkg-vmk00461-estacao_*.deb)
dbg=$(ls "$debs"/pkg-vmk00461-dbg_*.deb)
todos=("$modulo" "$plataforma" "$dev" "$estacao" "$dbg")

campo() { dpkg-deb -f "$1" "$2"; }
tem() { # DEB PATH...: the package holds each path
  local deb=$1 p
  shift
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./||' >"$trabalho/lista"
  for p in "$@"; do grep -qxF "$p" "$trabalho/lista" || falha "$(basename "$deb") does not hold $p"; done
}
depende_de() { # DEB FIELD RELATION...: the field lists each relation (a name, or a name with its version)
  local deb=$1 nome=$2 valor d
  shift 2
  valor=$(campo "$deb" "$nome")
  for d in "$@"; do
    grep -qE "(^|, )${d//[()]/.}( |,|$)" <<<"$valor" || falha "$(basename "$deb"): $nome lacks $d: $valor"
  done
}

# Debian's own judgement, pedantic and informational tags shown: any error
# fails, and so does any tag of what a maintainer would refuse.
lintian -I --pedantic "${todos[@]}" >"$trabalho/lintian.out" 2>&1 || true
sed -i '/running with root privileges/d' "$trabalho/lintian.out"
if grep -E '^E: ' "$trabalho/lintian.out"; then falha "lintian reports errors (above)"; fi
if grep -E 'no-copyright-file|no-changelog|maintainer-address|bogus-mail-host|ldconfig|description-synopsis|package-name-doesnt-match-sonames|no-manual-page|hardening-no|no-symbols-control-file|custom-library-search-path|shlib' \
  "$trabalho/lintian.out"; then
  falha "lintian reports what a maintainer refuses (above)"
fi

versao=$(campo "$modulo" Version)
for deb in "${todos[@]}"; do
  [ "$(campo "$deb" Source)" = pkg-vmk00461 ] || falha "$(basename "$deb"): Source: $(campo "$deb" Source)"
  [ "$(campo "$deb" Version)" = "$versao" ] || falha "$(basename "$deb"): Version: $(campo "$deb" Version)"
  if dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm|preinst|prerm'; then
    falha "$(basename "$deb") has maintainer scripts (above)"
  fi
done
depende_de "$modulo" Depends libqt6widgets6 libqt6core6 libpcsclite1 libqt6sql6-sqlite "libzelplataforma1 (>= $versao)"
depende_de "$modulo" Recommends libqt6sql6-psql pcscd fonts-liberation
depende_de "$modulo" Suggests libqt6sql6-odbc odbc-postgresql
depende_de "$plataforma" Depends libqt6sql6 libqt6core6
depende_de "$dev" Depends "libpkg-vmk00461-1 (= $versao)" "libzelplataforma1 (= $versao)" qt6-base-dev
depende_de "$estacao" Depends "libpkg-vmk00461-1 (= $versao)" libqt6widgets6
[ "$(campo "$estacao" Depends | grep -o 'libpkg-vmk00461-1 ' | wc -l)" = 1 ] ||
  falha "the station package names the module's package more than once: $(campo "$estacao" Depends)"
# The public SONAMEs at least at this version, so that a host built now
# installs beside any later 1.x; the private libraries in no shlibs at all.
dpkg-deb --ctrl-tarfile "$modulo" | tar -xO ./shlibs >"$trabalho/shlibs"
[ "$(cat "$trabalho/shlibs")" = "libPkg_Vmk00461 1 libpkg-vmk00461-1 (>= $versao)" ] ||
  falha "the module's shlibs: $(cat "$trabalho/shlibs")"
for deb in "$modulo" "$plataforma"; do
  [ "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers)" = "activate-noawait ldconfig" ] ||
    falha "$(basename "$deb") has no ldconfig trigger"
done

lib=usr/lib/$multiarch
tem "$modulo" "$lib/libPkg_Vmk00461.so.1" "$lib/pkg-vmk00461/libPkg_Wbn00738.so.1" \
  "$lib/pkg-vmk00461/libzeldll.so.1" usr/share/doc/libpkg-vmk00461-1/copyright \
  usr/share/doc/libpkg-vmk00461-1/changelog.gz
tem "$plataforma" "$lib/libzelplataforma.so.1"
tem "$estacao" usr/bin/teclado usr/bin/zelparam usr/bin/zeldb usr/share/man/man1/teclado.1.gz \
  usr/share/man/man1/zelparam.1.gz usr/share/man/man1/zeldb.1.gz
tem "$dev" usr/include/Pkg_Vmk00461.h usr/include/Pkg_Vmk00461Dados.h usr/include/pkg_vmk00461_export.h \
  usr/include/zelplataforma/platform/cds/OleVariant.h usr/include/zelplataforma/zelplataforma_export.h \
  "$lib/libPkg_Vmk00461.so" "$lib/libzelplataforma.so" \
  "$lib/cmake/Pkg_Vmk00461/Pkg_Vmk00461Config.cmake" "$lib/pkgconfig/Pkg_Vmk00461.pc" "$lib/pkgconfig/zelplataforma.pc"
for deb in "$modulo" "$plataforma" "$estacao"; do
  dpkg-deb -c "$deb" | awk '{print $6}' | grep -qE 'usr/include|\.so$' && falha "$(basename "$deb") holds development files"
done
dpkg-deb -c "$dev" | awk '{print $6}' | grep -qE '\.so\.[0-9]' && falha "the development package holds libraries"
# Every ELF file of the other packages has its debug file, by build ID.
dpkg-deb -c "$dbg" | awk '{print $6}' | grep -oE '[0-9a-f]{2}/[0-9a-f]+\.debug$' | tr -d / | sed 's/\.debug$//' |
  sort >"$trabalho/ids_dbg"

# Unpacked anywhere, the programs find their libraries beside them.
raiz=$trabalho/raiz
for deb in "$modulo" "$plataforma" "$dev" "$estacao"; do dpkg-deb -x "$deb" "$raiz"; done
find "$raiz" -type f \( -name '*.so.*' -o -path '*/bin/*' \) -exec readelf -n {} + 2>/dev/null |
  sed -nE 's/^\s*Build ID: ([0-9a-f]+)$/\1/p' | sort >"$trabalho/ids"
[ -s "$trabalho/ids" ] && comm -23 "$trabalho/ids" "$trabalho/ids_dbg" | grep . &&
  falha "the debug package lacks the build IDs above"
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
  "$aqui/../../../README.md" >"$trabalho/comandos.sh"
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

# Hosts built against the unpacked development files (pkg-config told where
# the tree now lies).
cmake -S "$aqui/consumidor" -B "$trabalho/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$raiz/usr" >/dev/null &&
  cmake --build "$trabalho/cmake" >/dev/null || falha "the CMake host does not build against the packages"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror "$aqui/consumidor/host_c.c" -o "$trabalho/host_c_pc" \
  $(PKG_CONFIG_PATH=$raiz/$lib/pkgconfig pkg-config --define-variable=prefix="$raiz/usr" --cflags --libs Pkg_Vmk00461) ||
  falha "the pkg-config host does not build against the packages"
if LD_LIBRARY_PATH=$raiz/$lib ldd "$trabalho/host_c_pc" | grep 'not found'; then
  falha "the pkg-config host does not find the module's libraries"
fi

cmake -S "$aqui/consumidor_dados" -B "$trabalho/cmake_dados" -G Ninja -DCMAKE_PREFIX_PATH="$raiz/usr" >/dev/null &&
  cmake --build "$trabalho/cmake_dados" >/dev/null || falha "the C++ host of the data queries does not build against the packages"

[ $falhas -eq 0 ] || exit 1
echo "packages: ok ($(cd "$debs" && echo *.deb))"
