#!/usr/bin/env bash
# Runs the network benchmark (bench_rede) on a network of its own: the
# station and a PostgreSQL server (scram-sha-256, TLS) in namespaces of
# their own, joined by a link through vde2 whose wirefilter delays each way
# by half the round trip; the program runs in the station's namespace once
# per round trip of ZEL_BENCH_REDE_VOLTAS (default "0 20 100", in ms).
# Everything is torn down at the end, whatever happens. Needs root.
#
#   bash bench/rede/rede.sh PROGRAM [ARGS...]
set -euo pipefail
programa=$(readlink -f "$1")
shift
raiz=$(cd "$(dirname "$0")/../.." && pwd)
zeldb=$(dirname "$programa")/../../apps/zeldb/zeldb
# shellcheck source=../../scripts/lib/rede.sh
. "$raiz/scripts/lib/rede.sh"

# The servers and the link want every CPU; the program alone keeps the pin
# it was given.
fixa=(taskset -c "$(taskset -p -c $$ | sed 's/.*: //')")
taskset -a -p -c "0-$(($(getconf _NPROCESSORS_ONLN) - 1))" $$ >/dev/null 2>&1 || true

rede_inicia
rede_servidor 1
rede_tls 1
rede_banco 1 "$zeldb"

endereco=$(rede_ip_atraso 1)
# The same settings on both sides: the module's keys and libpq's.
conexao=$(rede_conexao 1 "$endereco" "Command Timeout=5;SSL Mode=require") # Connect Timeout: the program's
conninfo="host=$endereco port=5432 dbname=zel user=zel password=$REDE_SENHA connect_timeout=5 sslmode=require options='-c statement_timeout=5000' keepalives=1 keepalives_idle=5 keepalives_interval=1 keepalives_count=5 tcp_user_timeout=5000"
rc=0
for volta in ${ZEL_BENCH_REDE_VOLTAS:-0 20 100}; do
  rede_atraso 1 $((volta / 2))
  echo "rede.sh: round trip $volta ms (wirefilter -d $((volta / 2)) each way)" >&2
  ZEL_BENCH_REDE_MS=$volta ZEL_BENCH_REDE_CONEXAO=$conexao ZEL_BENCH_REDE_CONNINFO=$conninfo \
    ZEL_BENCH_REDE_IF=v1 ZEL_BENCH_REDE_SERVIDOR=$endereco \
    rede_na_estacao "${fixa[@]}" "$programa" "$@" || rc=1
done
exit "$rc"
