#!/usr/bin/env bash
# chroot.sh DEBS WORK: the packages in DEBS installed as an integrator
# installs them, as root, in a clean minbase Debian 12 made by mmdebstrap
# from Debian's mirror (thrown away at the end): apt-get install ./...deb,
# the README's station commands as a plain user, a C host built with CMake
# and with pkg-config, a C++ host of the data queries, the README's Python
# host typing into a real X server, ODBC through unixODBC's PostgreSQL driver
# and by data source name to the test PostgreSQL server (ZEL_TEST_PG, when
# it is up), then the
# packages removed and purged with nothing of theirs left.
#
# The packages mmdebstrap and apt download are kept between runs in
# ZEL_CACHE_MMDEBSTRAP (default /var/cache/zel-mmdebstrap); the indexes are
# fetched again every run. ZEL_ESPELHO names another mirror. The whole run
# is bounded by ZEL_CHROOT_SEGUNDOS (default 1800).
set -euo pipefail
aqui=$(cd "$(dirname "$0")" && pwd)
debs=$(cd "$1" && pwd)
trabalho=$2
cache=${ZEL_CACHE_MMDEBSTRAP:-/var/cache/zel-mmdebstrap}
espelho=${ZEL_ESPELHO:-http://deb.debian.org/debian}
if [ "$(id -u)" -ne 0 ]; then
  echo "chroot.sh: making the chroot needs root" >&2
  exit 1
fi
rm -rf "$trabalho"
mkdir -p "$trabalho/entrada" "$trabalho/saida" "$cache"

# The checks inside print their failures and leave a mark when all passed,
# so that the downloaded packages reach the cache either way.
# What goes in: the packages, the hosts' sources, the README and the script
# that runs inside.
cp "$debs"/*.deb "$trabalho/entrada/"
cp -r "$aqui/consumidor" "$aqui/consumidor_dados" "$trabalho/entrada/"
cp "$aqui/../../../README.md" "$aqui/dentro_chroot.sh" "$trabalho/entrada/"
: >"$trabalho/entrada/pg"
if [ -n "${ZEL_TEST_PG:-}" ]; then
  printf '%s\n' "$ZEL_TEST_PG" >"$trabalho/entrada/pg"
else
  echo "chroot.sh: no test PostgreSQL server (ZEL_TEST_PG): ODBC is not checked" >&2
fi
chmod -R a+rX "$trabalho/entrada"

timeout --kill-after=30 "${ZEL_CHROOT_SEGUNDOS:-1800}" \
  mmdebstrap --mode=root --variant=minbase --skip=download/empty --skip=essential/unlink \
  --aptopt='Apt::Install-Recommends "true"' \
  --setup-hook='mkdir -p "$1"/var/cache/apt/archives' \
  --setup-hook="sync-in '$cache' /var/cache/apt/archives/" \
  --customize-hook="copy-in '$trabalho/entrada' /tmp" \
  --customize-hook='chroot "$1" bash /tmp/entrada/dentro_chroot.sh /tmp/entrada' \
  --customize-hook="sync-out /var/cache/apt/archives '$cache'" \
  --customize-hook="sync-out /tmp/entrada '$trabalho/saida'" \
  --customize-hook='test -e "$1"/tmp/entrada/ok' \
  bookworm /dev/null "$espelho" >"$trabalho/mmdebstrap.log" 2>&1 || {
  rc=$?
  grep -E '^(FAIL|chroot:)' "$trabalho/mmdebstrap.log" >&2 || tail -n 30 "$trabalho/mmdebstrap.log" >&2
  echo "chroot.sh: the run in the chroot failed (exit $rc); its log: $trabalho/mmdebstrap.log" >&2
  exit 1
}
grep -E '^chroot:' "$trabalho/mmdebstrap.log" || true
echo "installed packages: ok"
