#!/usr/bin/env bash
# Runs the stations benchmark (bench_estacoes) against servers of its own on
# 127.0.0.1: a PostgreSQL server of max_connections 300 and a PgBouncer in
# transaction pooling on a port of its own (max_client_conn 1200), both
# stopped again at the end, whatever happens.
#
#   bash bench/db/estacoes.sh PROGRAM [ARGS...]
set -euo pipefail
programa=$1
shift
raiz=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../../scripts/lib/postgres.sh
. "$raiz/scripts/lib/postgres.sh"

# The stations want every CPU, whatever the caller pinned this to.
todas=$(getconf _NPROCESSORS_ONLN)
taskset -a -p -c "0-$((todas - 1))" $$ >/dev/null 2>&1 || true

pasta=$(mktemp -d "${TMPDIR:-/tmp}/zel-estacoes.XXXXXX")
chmod 755 "$pasta"
bouncer_pid=
para() {
  if [ -s "$pasta/pgbouncer/pgbouncer.pid" ]; then kill "$(cat "$pasta/pgbouncer/pgbouncer.pid")" 2>/dev/null || true; fi
  if [ -n "$bouncer_pid" ]; then wait "$bouncer_pid" 2>/dev/null || true; fi
  postgres_para || true
  rm -rf "$pasta"
}
trap para EXIT

ZEL_PG_OPCOES="-c max_connections=300 -c shared_buffers=128MB" postgres_inicia "$pasta/pg"
porta=$(cat "$ZEL_TEST_PG_DIR/porta")
senha=$(cat "$ZEL_TEST_PG_DIR/senha")

if ! command -v pgbouncer >/dev/null && [ ! -x /usr/sbin/pgbouncer ]; then
  echo "estacoes.sh: pgbouncer is not installed (bash scripts/setup installs it)" >&2
  exit 1
fi
pgb="$pasta/pgbouncer"
mkdir -p "$pgb"
porta_pgb=$(_postgres_porta_livre)
printf '"zel" "%s"\n' "$senha" >"$pgb/usuarios.txt"
cat >"$pgb/pgbouncer.ini" <<INI
[databases]
zel = host=127.0.0.1 port=$porta dbname=zel

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $porta_pgb
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $pgb/usuarios.txt
pool_mode = transaction
max_client_conn = 1200
default_pool_size = 40
max_db_connections = 60
server_reset_query =
logfile = $pgb/pgbouncer.log
pidfile = $pgb/pgbouncer.pid
INI
chmod 600 "$pgb/usuarios.txt"
if [ "$(id -u)" -eq 0 ]; then chown -R "$(_postgres_usuario)" "$pgb"; fi
ulimit -n 8192 2>/dev/null || ulimit -n "$(ulimit -Hn)"
_postgres_como_dono bash -c "ulimit -n 4096 2>/dev/null; exec /usr/sbin/pgbouncer '$pgb/pgbouncer.ini'" &
bouncer_pid=$!
for _ in $(seq 1 100); do
  if (exec 3<>"/dev/tcp/127.0.0.1/$porta_pgb") 2>/dev/null; then break; fi
  if ! kill -0 "$bouncer_pid" 2>/dev/null; then
    echo "estacoes.sh: pgbouncer did not start; its log:" >&2
    cat "$pgb/pgbouncer.log" >&2 || true
    exit 1
  fi
  sleep 0.1
done

ZEL_BENCH_PG_PORTA=$porta ZEL_BENCH_PGB_PORTA=$porta_pgb ZEL_BENCH_PG_SENHA=$senha \
  ZEL_BENCH_PG_SCRIPT=$ZEL_TEST_PG_SCRIPT ZEL_TEST_PG_DIR=$ZEL_TEST_PG_DIR "$programa" "$@"
