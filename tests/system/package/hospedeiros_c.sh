#!/usr/bin/env bash
# hospedeiros_c.sh BUILD WORK CC CXX SANITIZED: the module installed from the build
# folder BUILD into a prefix under WORK, then used as an integrator would: its
# header compiled as C11 and as C++ (and refused where std::string is not the
# module's, unless the host asks for the C entry alone), a C++ host of the
# data queries built with CMake and with pkg-config and run on a demo
# station, a C host built with CMake's find_package and one with pkg-config,
# the README's Python host and one of the tests' own through ctypes, each
# calling the C entry on a real X server (Xvfb) where xdotool types the keys.
# The hosts are built with the build's compilers CC and CXX and, when the
# module was built with the sanitizers
# (SANITIZED 1), with them too; Python then gets their run-time library
# preloaded.
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
build=$1
trabalho=$2
compilador=$3
compilador_cxx=$4
sanitizado=$5
sanitizadores=
enlace=
python=(python3)
if [ "$sanitizado" = 1 ]; then
  sanitizadores=-fsanitize=address,undefined
  # The module's checks of C++ types need the sanitizers' C++ part.
  enlace="-fsanitize-link-c++-runtime -lstdc++"
  python=(env "LD_PRELOAD=$("$compilador" -print-file-name=libclang_rt.asan-x86_64.so)" python3)
  # The hosts' own leaks (Python's above all) are not the module's.
  export ASAN_OPTIONS=detect_leaks=0
fi
flags=(-std=c11 -Wall -Wextra -Wpedantic -Werror $sanitizadores)
rm -rf "$trabalho"
mkdir -p "$trabalho/estacao"
prefixo=$trabalho/prefixo
falhas=0
falha() { echo "FAIL: $*" >&2; falhas=$((falhas + 1)); }

cmake --install "$build" --prefix "$prefixo" >/dev/null
modulo=$(find "$prefixo" -name libPkg_Vmk00461.so | head -n 1)
[ -n "$modulo" ] || { echo "FAIL: no libPkg_Vmk00461.so under $prefixo" >&2; exit 1; }
libdir=$(dirname "$modulo")
incdir=$prefixo/include

# The header alone, as C11 and as C++20, with every warning an error.
echo '#include "Pkg_Vmk00461.h"' >"$trabalho/so_cabecalho.c"
cp "$trabalho/so_cabecalho.c" "$trabalho/so_cabecalho.cpp"
"$compilador" "${flags[@]}" -I"$incdir" -c "$trabalho/so_cabecalho.c" -o /dev/null ||
  falha "the header does not compile as C11"
c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror -I"$incdir" -c "$trabalho/so_cabecalho.cpp" -o /dev/null ||
  falha "the header does not compile as C++"
# The old libstdc++ string: refused with the reason, not left to crash.
if c++ -std=c++20 -D_GLIBCXX_USE_CXX11_ABI=0 -I"$incdir" -c "$trabalho/so_cabecalho.cpp" -o /dev/null \
  2>"$trabalho/abi.err"; then
  falha "the header compiles with _GLIBCXX_USE_CXX11_ABI=0"
elif ! grep -q 'PKG_VMK00461_SO_C and call TecladoNumericoC' "$trabalho/abi.err"; then
  falha "the old-string refusal does not point to TecladoNumericoC: $(cat "$trabalho/abi.err")"
fi
# ... unless the host takes the C entry alone.
cat >"$trabalho/so_c.cpp" <<'EOF_C'
#define PKG_VMK00461_SO_C
#include "Pkg_Vmk00461.h"
#include <string>
int chama(std::string& s) {
    char v[16];
    int r = TecladoNumericoC(v, sizeof v, "Mesa", "Informe a mesa", nullptr, 4, 0, 0, 0, nullptr, 0);
    s = v;
    return r;
}
EOF_C
c++ -std=c++20 -D_GLIBCXX_USE_CXX11_ABI=0 -Wall -Wextra -Wpedantic -Werror -I"$incdir" \
  -c "$trabalho/so_c.cpp" -o /dev/null 2>"$trabalho/so_c.err" ||
  falha "PKG_VMK00461_SO_C does not let the old string use TecladoNumericoC: $(cat "$trabalho/so_c.err")"
# The data queries' header needs Qt: in C it says so.
echo '#include "Pkg_Vmk00461Dados.h"' >"$trabalho/dados.c"
if "$compilador" -std=c11 -I"$incdir" -c "$trabalho/dados.c" -o /dev/null 2>"$trabalho/dados_c.err"; then
  falha "Pkg_Vmk00461Dados.h compiles as C"
elif ! grep -q 'TecladoNumericoC' "$trabalho/dados_c.err"; then
  falha "Pkg_Vmk00461Dados.h in C does not point to TecladoNumericoC: $(cat "$trabalho/dados_c.err")"
fi

# The C++ host of the data queries, with CMake and with pkg-config. No keypad
# has made the data module in it, so both queries answer with that error's
# text: the call crosses into the module and back.
cmake -S "$aqui/consumidor_dados" -B "$trabalho/cmake_dados" -G Ninja -DCMAKE_PREFIX_PATH="$prefixo" \
  -DCMAKE_CXX_COMPILER="$compilador_cxx" -DCMAKE_CXX_FLAGS="$sanitizadores" >/dev/null &&
  cmake --build "$trabalho/cmake_dados" >/dev/null || falha "the CMake host of the data queries does not build"
# shellcheck disable=SC2046
"$compilador_cxx" -std=c++20 -fPIC -Wall -Wextra -Werror $sanitizadores "$aqui/consumidor_dados/host_dados.cpp" \
  -o "$trabalho/host_dados_pc" \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs Pkg_Vmk00461 zelplataforma) \
  -Wl,-rpath,"$libdir" ||
  falha "the pkg-config host of the data queries does not build"
for h in "$trabalho/cmake_dados/host_dados" "$trabalho/host_dados_pc"; do
  [ -x "$h" ] || continue
  saida=$(env -u ZEL_STRING_CONEXAO ZEL_DIR_ESTACAO="$trabalho/estacao" "$h" 0001 04A1B2C3D4E5F69000 2>&1) ||
    falha "$(basename "$h") exits with $?: $saida"
  LC_ALL=C grep -aqE '^erro=.*dados das comandas n.o foi criado$' <<<"$saida" &&
    LC_ALL=C grep -aqE '^cartao=\[.*dados das comandas n.o foi criado\]$' <<<"$saida" ||
    falha "$(basename "$h"): not the data module's answers: $saida"
done

# The C host, found with CMake and with pkg-config.
cmake -S "$aqui/consumidor" -B "$trabalho/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefixo" \
  -DCMAKE_C_COMPILER="$compilador" -DCMAKE_C_FLAGS="$sanitizadores" \
  -DCMAKE_EXE_LINKER_FLAGS="$enlace" >/dev/null
cmake --build "$trabalho/cmake" >/dev/null || falha "the CMake host does not build"
PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --exists Pkg_Vmk00461 || falha "pkg-config does not find Pkg_Vmk00461"
# The folder installed to, as a plain path.
cflags=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags Pkg_Vmk00461 | sed "s/ *$//")
[ "$cflags" = "-I$incdir" ] || falha "pkg-config --cflags Pkg_Vmk00461: \"$cflags\", expected \"-I$incdir\""
# shellcheck disable=SC2046
"$compilador" "${flags[@]}" "$aqui/consumidor/host_c.c" -o "$trabalho/host_c_pc" \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs Pkg_Vmk00461) -Wl,-rpath,"$libdir" $enlace ||
  falha "the pkg-config host does not build"

# A real X server of this test's own.
# shellcheck source=../../../scripts/lib/xvfb.sh
source "$aqui/../../../scripts/lib/xvfb.sh"
trap xvfb_para EXIT
xvfb_inicia "$trabalho/x" || { echo "FAIL: no X server" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb ZEL_DIR_ESTACAO=$trabalho/estacao
unset ZEL_STRING_CONEXAO

# roda NAME EXPECTED KEYS COMMAND...: runs a host, types KEYS into the keypad
# once it shows (its window is named after the header "Mesa"), and compares
# the host's last line with EXPECTED.
roda() {
  local nome=$1 esperado=$2 teclas=$3
  shift 3
  "$@" >"$trabalho/$nome.out" 2>"$trabalho/$nome.err" &
  local host=$!
  local janela
  if janela=$(timeout 20 xdotool search --sync --onlyvisible --name '^Mesa$' | head -n 1); then
    xdotool windowactivate --sync "$janela" 2>/dev/null || xdotool windowfocus --sync "$janela"
    # shellcheck disable=SC2086
    xdotool key --delay 30 $teclas
  fi
  if ! timeout 20 tail --pid=$host -f /dev/null; then
    kill $host 2>/dev/null || true
    falha "$nome: the host did not return"
  fi
  wait $host || falha "$nome: the host exited with $?: $(cat "$trabalho/$nome.err")"
  local linha
  linha=$(tail -n 1 "$trabalho/$nome.out")
  [ "$linha" = "$esperado" ] || falha "$nome: \"$linha\", expected \"$esperado\" ($(cat "$trabalho/$nome.err"))"
}

roda cmake_confirma "resultado=1 valor=[123] guarda=1" "1 2 3 Return" \
  "$trabalho/cmake/host_c" 32 Mesa "Informe o numero da mesa"
grep -qx 'recusas=-1,-1 intacto=1' "$trabalho/cmake_confirma.out" ||
  falha "no buffer or a size of 0 is not refused with -1: $(head -n 1 "$trabalho/cmake_confirma.out")"
# Four bytes do not hold "1234" with its NUL: refused, the buffer left empty.
roda pkgconfig_nao_cabe "resultado=-1 valor=[] guarda=1" "1 2 3 4 Return" \
  "$trabalho/host_c_pc" 4 Mesa "Informe o numero da mesa"
# Exactly enough room.
roda pkgconfig_cabe "resultado=1 valor=[1234] guarda=1" "1 2 3 4 Return" \
  "$trabalho/host_c_pc" 5 Mesa "Informe o numero da mesa"
# The README's Python host, as written, with the module found by its SONAME.
awk '/^### A host in Python/ {sec=1} sec && /^```python/ {bloco=1; next} bloco && /^```/ {exit} bloco' \
  "$aqui/../../../README.md" >"$trabalho/readme_ctypes.py"
[ -s "$trabalho/readme_ctypes.py" ] || falha "no Python host in the README"
roda readme_ctypes "resultado=1 valor=[42]" "4 2 Return" \
  env LD_LIBRARY_PATH="$libdir" "${python[@]}" "$trabalho/readme_ctypes.py"
roda ctypes_confirma "resultado=1 valor=[42]" "4 2 Return" \
  "${python[@]}" "$aqui/consumidor/host_ctypes.py" "$modulo" 16 Mesa "Informe o n$(printf '\xc3\xba')mero da mesa"
# Cancel hands back "0", as the plain entry leaves it.
roda ctypes_cancela "resultado=0 valor=[0]" "Escape" \
  "${python[@]}" "$aqui/consumidor/host_ctypes.py" "$modulo" 16 Mesa "Informe o numero da mesa"

if [ $falhas -ne 0 ]; then
  echo "$falhas failure(s); the hosts' output is in $trabalho" >&2
  exit 1
fi
echo "hosts in C and Python: ok"
