#!/usr/bin/env bash
# dentro_chroot.sh DIR: run by chroot.sh inside the fresh chroot, as root;
# DIR holds the packages, the hosts' sources, the README and, in DIR/pg, the
# test PostgreSQL server's connection string (empty when there is none).
# Prints "FAIL: ..." for each failure and leaves DIR/ok when all passed.
set -uo pipefail
dir=$1
cd "$dir" || exit 1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
falhas=0
falha() { echo "FAIL: $*"; falhas=$((falhas + 1)); }
passo() { echo "chroot: $*"; }
nossos=(libpkg-vmk00461-1 libzelplataforma1 pkg-vmk00461-dev pkg-vmk00461-estacao pkg-vmk00461-dbg)

passo "apt-get install ./*.deb"
apt-get update -qq || { falha "apt-get update"; exit 0; }
if ! apt-get install -y -q ./*.deb >apt.log 2>&1; then
  tail -n 20 apt.log
  falha "the packages do not install"
  exit 0
fi
# Without Qt's ODBC driver (suggested, not installed) an ODBC connection
# names the package to install.
saida=$(zeldb check --conexao "Provider=MSDASQL;DSN=zel" 2>&1) && falha "ODBC without Qt's driver connects"
grep -q 'libqt6sql6-odbc' <<<"$saida" || falha "a missing ODBC driver does not name libqt6sql6-odbc: $saida"
# What the checks need beside them: compilers, build tools, an X server for
# the Python host, and ODBC with its PostgreSQL driver (which the module's
# package suggests).
if ! apt-get install -y -q --no-install-recommends gcc g++ libc6-dev cmake ninja-build pkg-config \
  python3 xvfb xauth xdotool libqt6sql6-odbc odbc-postgresql unixodbc >>apt.log 2>&1; then
  tail -n 20 apt.log
  falha "the tools of the checks do not install"
  exit 0
fi
for p in libqt6sql6-psql pcscd fonts-liberation; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    falha "$p, recommended, was not installed"
done
for p in "${nossos[@]}"; do dpkg -L "$p"; done | sort -u >arquivos
ldconfig -p | grep -q 'libPkg_Vmk00461.so.1 ' || falha "the loader's cache does not know libPkg_Vmk00461.so.1"

passo "the README's station commands, as a plain user"
useradd -m operador
awk '/^## The station.s commands/ {sec=1} sec && /^```sh/ {bloco=1; next} bloco && /^```/ {exit} bloco' \
  README.md >comandos.sh
chmod 644 comandos.sh
if ! runuser -u operador -- env -u DISPLAY HOME=/home/operador bash -e "$dir/comandos.sh" >comandos.out 2>&1; then
  falha "the README's station commands fail: $(tail -n 5 comandos.out)"
fi
grep -q '^valor=12$' comandos.out || falha "teclado did not hand back 12: $(tail -n 5 comandos.out)"
grep -q 'the four tables and their columns are there' comandos.out || falha "zeldb check did not pass"
for p in teclado zelparam zeldb; do
  man -w "$p" >/dev/null 2>&1 || [ -f "/usr/share/man/man1/$p.1.gz" ] || falha "no manual page for $p"
done

passo "hosts built against the installed packages"
cmake -S consumidor -B cmake_c -G Ninja >cmake_c.log 2>&1 && cmake --build cmake_c >>cmake_c.log 2>&1 ||
  falha "the C host does not build with CMake: $(tail -n 5 cmake_c.log)"
[ "$(pkg-config --cflags Pkg_Vmk00461)" = "" ] ||
  falha "pkg-config --cflags Pkg_Vmk00461 gives more than the system folder: $(pkg-config --cflags Pkg_Vmk00461)"
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror consumidor/host_c.c -o host_c_pc $(pkg-config --cflags --libs Pkg_Vmk00461) ||
  falha "the C host does not build with pkg-config"
cmake -S consumidor_dados -B cmake_dados -G Ninja >cmake_dados.log 2>&1 &&
  cmake --build cmake_dados >>cmake_dados.log 2>&1 ||
  falha "the C++ host of the data queries does not build with CMake: $(tail -n 5 cmake_dados.log)"
# shellcheck disable=SC2046
c++ -std=c++20 -fPIC -Wall -Wextra -Werror consumidor_dados/host_dados.cpp -o host_dados_pc \
  $(pkg-config --cflags --libs Pkg_Vmk00461 zelplataforma) ||
  falha "the C++ host of the data queries does not build with pkg-config"
for h in host_c_pc cmake_c/host_c host_dados_pc cmake_dados/host_dados; do
  [ ! -x "$h" ] || ! ldd "$h" | grep 'not found' || falha "$h does not find its libraries"
done
if [ -x host_dados_pc ]; then
  LC_ALL=C ./host_dados_pc 0001 X 2>&1 | LC_ALL=C grep -aq '^erro=.*dados das comandas' ||
    falha "the data queries do not answer in the C++ host"
fi

passo "the README's Python host on an X server"
awk '/^### A host in Python/ {sec=1} sec && /^```python/ {bloco=1; next} bloco && /^```/ {exit} bloco' \
  README.md >readme_ctypes.py
Xvfb :57 -nolisten tcp -screen 0 1024x768x24 >xvfb.log 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e /tmp/.X11-unix/X57 ] && break; sleep 0.1; done
export DISPLAY=:57 QT_QPA_PLATFORM=xcb
mkdir -p estacao_py
ZEL_DIR_ESTACAO=$dir/estacao_py python3 readme_ctypes.py >python.out 2>python.err &
host=$!
if janela=$(timeout 30 xdotool search --sync --onlyvisible --name '^Mesa$' | head -n 1); then
  xdotool windowactivate --sync "$janela" 2>/dev/null || xdotool windowfocus --sync "$janela"
  xdotool key --delay 30 4 2 Return
fi
timeout 30 tail --pid=$host -f /dev/null || { kill $host 2>/dev/null; falha "the Python host did not return"; }
wait $host || falha "the Python host exited with $?: $(cat python.err)"
[ "$(tail -n 1 python.out)" = "resultado=1 valor=[42]" ] ||
  falha "the README's Python host: \"$(tail -n 1 python.out)\" ($(tail -n 3 python.err))"
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
unset DISPLAY QT_QPA_PLATFORM

if [ -s pg ]; then
  passo "ODBC to the test server, by driver and by data source name"
  conexao=$(cat pg)
  valor() { sed -nE "s/.*(^|;)$1=([^;]*).*/\\2/p" <<<"$conexao"; }
  cat >/etc/odbc.ini <<EOF
[zel]
Driver = PostgreSQL Unicode
Servername = $(valor Host)
Port = $(valor Port)
Database = $(valor Database)
Username = $(valor 'User ID')
Password = $(valor Password)
ConnSettings = SET search_path TO zel_pacotes
EOF
  chmod 600 /etc/odbc.ini
  # unixODBC's own client reaches the data source (what follows is the
  # module's) and makes a schema of this run's own for the demo tables.
  echo 'DROP SCHEMA IF EXISTS zel_pacotes CASCADE; CREATE SCHEMA zel_pacotes' | isql -b zel >isql.out 2>&1 ||
    falha "isql does not reach the data source zel: $(cat isql.out)"
  zeldb init --demo --conexao "Provider=MSDASQL;DSN=zel" >>odbc.out 2>&1 ||
    falha "zeldb init through the data source zel: $(tail -n 3 odbc.out)"
  # The demo tables read back by the data source's name (with the
  # credentials of odbc.ini, or given), and through unixODBC's PostgreSQL
  # driver named by the connection string.
  credenciais="User ID=$(valor 'User ID');Password=$(valor Password)"
  for c in "Provider=MSDASQL;DSN=zel" "Provider=MSDASQL;Data Source=zel" \
    "Provider=MSDASQL;DSN=zel;$credenciais" "Provider=MSDASQL;Data Source=zel;$credenciais" \
    "Provider=MSDASQL;Driver={PostgreSQL Unicode};Server=$(valor Host);Port=$(valor Port);Database=$(valor Database);ConnSettings=SET search_path TO zel_pacotes;$credenciais"; do
    saida=$(zeldb check --conexao "$c" 2>&1)
    rc=$?
    printf '%s: exit %s\n%s\n' "${c%%;User ID*}" $rc "$saida" >>odbc.out
    [ $rc -eq 0 ] && grep -q 'the four tables and their columns are there' <<<"$saida" ||
      falha "${c%%;User ID*}: exit $rc: $saida"
  done
  saida=$(zeldb check --conexao "Provider=MSDASQL;DSN=zel_sem_fonte" 2>&1) &&
    falha "a data source name that does not exist connects"
  grep -q 'zel_sem_fonte' <<<"$saida" || falha "a missing data source is not named: $saida"
  echo 'DROP SCHEMA zel_pacotes CASCADE' | isql -b zel >>isql.out 2>&1 || falha "the run's schema is not dropped"
fi

passo "remove and purge"
apt-get remove -y -q "${nossos[@]}" >>apt.log 2>&1 || falha "the packages do not remove"
# Nothing of theirs is a conffile, so removing leaves nothing for apt to
# purge; dpkg purges what may be left all the same.
dpkg --purge "${nossos[@]}" >>apt.log 2>&1 || falha "the packages do not purge"
for p in "${nossos[@]}"; do
  if dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -qv 'not-installed'; then
    falha "$p is still known to dpkg: $(dpkg-query -W -f='${Status}' "$p")"
  fi
done
while read -r f; do
  [ -d "$f" ] && continue
  [ ! -e "$f" ] && [ ! -L "$f" ] || falha "$f is left after the purge"
done <arquivos
[ ! -e "/usr/lib/$(gcc -print-multiarch)/pkg-vmk00461" ] || falha "the module's private folder is left"
ldconfig -p | grep -qE 'libPkg_Vmk00461|libzelplataforma' && falha "the loader's cache still knows the libraries"

[ $falhas -eq 0 ] && touch "$dir/ok"
exit 0
