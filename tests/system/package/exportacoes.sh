#!/usr/bin/env bash
# exportacoes.sh BUILD WORK: the installed libraries as the system's loader
# and packaging tools see them. Each has a versioned SONAME (libX.so.1) with
# the plain names of the public ones (the module, the platform library)
# beside it, and the module's private libraries in its own folder, found
# through its run path; the module exports exactly its
# entries, its globals and its two classes; no library exports a helper of
# its own files.
set -euo pipefail
build=$1
prefixo=$2/prefixo
rm -rf "$2"
cmake --install "$build" --prefix "$prefixo" >/dev/null
falhas=0
falha() { echo "FAIL: $*" >&2; falhas=$((falhas + 1)); }
libdir=$(dirname "$(find "$prefixo" -name libPkg_Vmk00461.so | head -n 1)")
maior=$(sed -nE 's/^project\([^)]*VERSION ([0-9]+).*/\1/p' "$(dirname "$0")/../../../CMakeLists.txt")

privado=$libdir/pkg-vmk00461
for lib in Pkg_Vmk00461 zelplataforma Pkg_Wbn00738 zeldll; do
  case $lib in
    Pkg_Vmk00461 | zelplataforma)
      pasta=$libdir
      [ "$(readlink "$libdir/lib$lib.so")" = "lib$lib.so.$maior" ] || falha "lib$lib.so is not a link to lib$lib.so.$maior"
      ;;
    *)
      pasta=$privado
      [ ! -e "$pasta/lib$lib.so" ] || falha "the private lib$lib has a plain name"
      ;;
  esac
  real=$(ls "$pasta"/lib$lib.so.$maior.* 2>/dev/null | head -n 1)
  [ -n "$real" ] || { falha "no lib$lib.so.$maior.* in $pasta"; continue; }
  soname=$(readelf -d "$real" | sed -nE 's/.*Library soname: \[(.*)\]/\1/p')
  [ "$soname" = "lib$lib.so.$maior" ] || falha "lib$lib: SONAME \"$soname\""
  [ "$(readlink "$pasta/lib$lib.so.$maior")" = "$(basename "$real")" ] || falha "lib$lib.so.$maior is not a link to $real"
  nm -D --defined-only -C "$real" | cut -d' ' -f3- >"$2/$lib.simbolos"
  if grep -E 'garanteAplicacao|formataTelefone|montaTeclado|criaTecla|janelaDoHost|\(anonymous namespace\)' "$2/$lib.simbolos"; then
    falha "lib$lib exports a helper of its own files (above)"
  fi
done
# The module reaches its private libraries from wherever the tree lies.
runpath=$(readelf -d "$libdir/libPkg_Vmk00461.so.$maior" | sed -nE 's/.*Library runpath: \[(.*)\]/\1/p')
[ "$runpath" = '$ORIGIN/pkg-vmk00461:$ORIGIN' ] || falha "the module's run path is \"$runpath\""
if env -u LD_LIBRARY_PATH ldd "$libdir/libPkg_Vmk00461.so.$maior" | grep -E 'not found'; then
  falha "the installed module does not find its libraries (above)"
fi

# The module: its C and C++ entries, the units' globals and functions, the
# two classes (with their members, type information and tables), and the
# linker's own markers; nothing else but what the compiler emits of the
# standard library's templates (unoptimised builds) and type information of
# function types and other libraries' classes (for the undefined-behaviour
# checks), told apart by their mangled names.
real=$(ls "$libdir"/libPkg_Vmk00461.so.$maior.* | head -n 1)
if nm -D --defined-only "$real" | awk '{print $3}' |
  grep -vE '^_Z[TZ]?[ISV]?N?K?St|^_ZNK?9__gnu_cxx|^_ZT[IS]F|^_ZT[IS][0-9]' | c++filt |
  grep -vE '^(TecladoNumerico|TecladoNumericoC|__bss_start|_edata|_end)$' |
  grep -vE '^(Cli_Vmk00461::(TecladoNumerico\(|frmTecladoGenerico$|stDsDirCad|boMifare$|cartaoMifare$|TfrmTecladoGenerico::)|Srv_Vmk00461::(getConsComan\(|getComandaMifare\(|rdmTecladoGenerico$|TrdmTecladoGenerico::))' |
  grep -vE '^(typeinfo|typeinfo name|vtable|non-virtual thunk to) (for )?(Cli_Vmk00461::TfrmTecladoGenerico|Srv_Vmk00461::TrdmTecladoGenerico)' \
    >"$2/demais"; then
  falha "the module exports more than its entries, globals and classes:"
  cat "$2/demais" >&2
fi
for nome in TecladoNumerico TecladoNumericoC 'Cli_Vmk00461::boMifare' 'Srv_Vmk00461::rdmTecladoGenerico'; do
  grep -qxF "$nome" "$2/Pkg_Vmk00461.simbolos" || falha "the module does not export $nome"
done

[ $falhas -eq 0 ] || exit 1
echo "libraries and exports: ok"
