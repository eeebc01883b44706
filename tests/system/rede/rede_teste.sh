#!/usr/bin/env bash
# Builds the network a group of the network tests needs, runs the group's
# program in the station's namespace, and tears the network down, whatever
# happens (root; without it the group fails and says so).
#
#   bash tests/system/rede/rede_teste.sh corte|tls|failover ZELDB PROGRAM [ARGS...]
#
# corte     server 1 with the demo restaurant
# tls       server 1 with TLS (certificate for db.zel.test from a CA of the
#           test; a second CA), server 2 plain
# failover  server 1 read-only, server 2 writable (its card 04A1B2C3D4E5F69000
#           holds comanda 72), server 3 a standby of server 2
#
# The program reads ZEL_REDE_CONEXAO_N (server N's connection string, demo
# database, password included), ZEL_REDE_PG_N (libpq's for the same),
# ZEL_REDE_IP_N, ZEL_REDE_TLS (the CA files'
# folder) and ZEL_REDE_SCRIPT (scripts/lib/rede.sh, to cut links and stop,
# start or promote servers).
set -euo pipefail
grupo=$1
zeldb=$2
shift 2
raiz=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/lib/rede.sh
. "$raiz/scripts/lib/rede.sh"

rede_inicia
servidores=()
case "$grupo" in
  corte)
    rede_servidor 1 && rede_banco 1 "$zeldb"
    servidores=(1)
    ;;
  tls)
    rede_servidor 1 && rede_tls 1 && rede_banco 1 "$zeldb"
    rede_servidor 2 && rede_banco 2 "$zeldb"
    servidores=(1 2)
    ;;
  failover)
    rede_servidor 1 && rede_banco 1 "$zeldb"
    rede_sql 1 "ALTER SYSTEM SET default_transaction_read_only = on" >/dev/null
    rede_sql 1 "SELECT pg_reload_conf()" >/dev/null
    rede_servidor 2 && rede_banco 2 "$zeldb"
    rede_sql 2 "UPDATE COMANDAZEL SET DSCOMANDAZEL = '72' WHERE CDCARTAOMIFARE = '04A1B2C3D4E5F69000'" >/dev/null
    rede_standby 3 2
    servidores=(1 2 3)
    ;;
  *)
    echo "rede_teste.sh: unknown group '$grupo' (corte, tls or failover)" >&2
    exit 2
    ;;
esac
for n in "${servidores[@]}"; do
  export "ZEL_REDE_CONEXAO_$n=$(rede_conexao "$n")" "ZEL_REDE_IP_$n=$(rede_ip "$n")" \
    "ZEL_REDE_PG_$n=host=$(rede_ip "$n") port=5432 dbname=zel user=zel password=$REDE_SENHA connect_timeout=5"
done
export ZEL_REDE_TLS=$REDE_DIR/tls ZEL_REDE_SCRIPT=$raiz/scripts/lib/rede.sh
# Within CTest's own time-out, so that the network is always torn down here.
rede_na_estacao timeout -k 10 "${ZEL_REDE_LIMITE:-420}" "$@"
