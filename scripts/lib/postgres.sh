# shellcheck shell=bash
# A throw-away PostgreSQL server for the database tests. Source it from bash:
#
#   . scripts/lib/postgres.sh
#   postgres_inicia || exit 1
#   trap postgres_para EXIT
#   ctest --test-dir "$build" ...          # ZEL_TEST_PG is exported
#
# Functions (each returns non-zero, with the reason on stderr, on failure):
#
#   postgres_inicia [DIR]
#       Makes a cluster in DIR (default: a new temporary directory) with
#       initdb from /usr/lib/postgresql/*/bin and starts it on 127.0.0.1 on a
#       free port, its socket inside DIR, password authentication over TCP.
#       initdb and postgres refuse to run as root: as root they run through
#       runuser as an unprivileged user (ZEL_PG_USUARIO, default postgres,
#       else nobody) that owns DIR. ZEL_PG_OPCOES adds server options
#       ("-c max_connections=300"), kept for the restarts. Creates the role
#       zel and the database zel, then exports
#         ZEL_TEST_PG       "Provider=PostgreSQL;Host=127.0.0.1;Port=N;Database=zel;User ID=zel;Password=..."
#         ZEL_TEST_PG_DIR   the directory (cluster in data/, log in postgres.log)
#         ZEL_TEST_PG_SCRIPT this file, for the tests that restart the server
#   postgres_reinicia
#       Stops the server and starts it again on the same port (the
#       reconnection test: every session of the old server is gone).
#   postgres_desliga / postgres_liga
#       The two halves of postgres_reinicia, for the fault tests: the
#       server stays down, its cluster and port kept, until started again.
#   postgres_para
#       Stops the server and removes its directory; unsets ZEL_TEST_PG.
#       Safe to call twice.
#
# Run as a program it does one of these on the server of ZEL_TEST_PG_DIR:
#   bash scripts/lib/postgres.sh reinicia|desliga|liga|para

_postgres_erro() { echo "postgres.sh: $*" >&2; }

_postgres_bin() {
    local d
    for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then
            echo "$d"
            return 0
        fi
    done
    _postgres_erro "no PostgreSQL server found under /usr/lib/postgresql/*/bin (install the Debian package postgresql: bash scripts/setup)"
    return 1
}

_postgres_usuario() {
    if [ -n "${ZEL_PG_USUARIO:-}" ]; then echo "$ZEL_PG_USUARIO"
    elif id postgres >/dev/null 2>&1; then echo postgres
    else echo nobody
    fi
}

# Runs a command as the cluster's owner (as ourselves when not root).
_postgres_como_dono() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u "$(_postgres_usuario)" -- "$@"
    else
        "$@"
    fi
}

_postgres_porta_livre() {
    local p tentativa
    for tentativa in $(seq 1 50); do
        p=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
        # nobody answers there: free, as far as we can tell
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then
            echo "$p"
            return 0
        fi
    done
    _postgres_erro "found no free TCP port on 127.0.0.1"
    return 1
}

_postgres_sobe() {
    local bin=$1 dir=$2 porta=$3 mais=
    if [ -f "$dir/opcoes" ]; then mais=" $(cat "$dir/opcoes")"; fi
    _postgres_como_dono "$bin/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -w -t 60 \
        -o "-c port=$porta -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c fsync=off -c full_page_writes=off -c synchronous_commit=off$mais" \
        start >/dev/null
}

postgres_inicia() {
    local bin dir usuario senha porta ok tentativa
    bin=$(_postgres_bin) || return 1
    usuario=$(_postgres_usuario)
    if [ -n "${1:-}" ]; then
        dir=$1
        mkdir -p "$dir" || { _postgres_erro "cannot create $dir"; return 1; }
    else
        dir=$(mktemp -d "${TMPDIR:-/tmp}/zel-pg.XXXXXX") || { _postgres_erro "cannot create a temporary directory"; return 1; }
    fi
    if [ "$(id -u)" -eq 0 ]; then
        chown "$usuario" "$dir" || { _postgres_erro "cannot give $dir to the user $usuario"; return 1; }
    fi
    chmod 700 "$dir"
    senha=$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')
    _postgres_como_dono sh -c "umask 077; printf '%s\n' '$senha' > '$dir/senha'" ||
        { _postgres_erro "cannot write the password file in $dir"; return 1; }
    if ! _postgres_como_dono "$bin/initdb" -D "$dir/data" -U zel --pwfile="$dir/senha" \
            --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync \
            >"$dir/initdb.log" 2>&1; then
        _postgres_erro "initdb failed in $dir/data:"
        tail -n 20 "$dir/initdb.log" >&2
        return 1
    fi
    if [ -n "${ZEL_PG_OPCOES:-}" ]; then
        printf '%s\n' "$ZEL_PG_OPCOES" > "$dir/opcoes"
    fi
    ok=
    for tentativa in 1 2 3 4 5; do
        porta=$(_postgres_porta_livre) || return 1
        if _postgres_sobe "$bin" "$dir" "$porta"; then ok=1; break; fi
        # most likely the port was taken between the look and the start
    done
    if [ -z "$ok" ]; then
        _postgres_erro "the PostgreSQL server did not start; its log ($dir/postgres.log) ends with:"
        tail -n 20 "$dir/postgres.log" >&2
        return 1
    fi
    if ! _postgres_como_dono "$bin/createdb" -h "$dir" -p "$porta" -U zel zel 2>"$dir/createdb.log"; then
        _postgres_erro "cannot create the database zel:"
        cat "$dir/createdb.log" >&2
        _postgres_como_dono "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
        return 1
    fi
    echo "$porta" > "$dir/porta"
    export ZEL_TEST_PG="Provider=PostgreSQL;Host=127.0.0.1;Port=$porta;Database=zel;User ID=zel;Password=$senha"
    export ZEL_TEST_PG_DIR="$dir"
    export ZEL_TEST_PG_SCRIPT
    ZEL_TEST_PG_SCRIPT=$(readlink -f "${BASH_SOURCE[0]}")
    return 0
}

postgres_desliga() {
    local bin dir=${ZEL_TEST_PG_DIR:-}
    if [ -z "$dir" ] || [ ! -f "$dir/porta" ]; then
        _postgres_erro "no server of postgres_inicia to stop (ZEL_TEST_PG_DIR is not set)"
        return 1
    fi
    bin=$(_postgres_bin) || return 1
    if ! _postgres_como_dono "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null; then
        _postgres_erro "cannot stop the server in $dir/data"
        return 1
    fi
}

postgres_liga() {
    local bin dir=${ZEL_TEST_PG_DIR:-}
    if [ -z "$dir" ] || [ ! -f "$dir/porta" ]; then
        _postgres_erro "no server of postgres_inicia to start again (ZEL_TEST_PG_DIR is not set)"
        return 1
    fi
    bin=$(_postgres_bin) || return 1
    if ! _postgres_sobe "$bin" "$dir" "$(cat "$dir/porta")"; then
        _postgres_erro "the server did not start again; its log ($dir/postgres.log) ends with:"
        tail -n 20 "$dir/postgres.log" >&2
        return 1
    fi
}

postgres_reinicia() {
    postgres_desliga && postgres_liga
}

postgres_para() {
    local bin dir=${ZEL_TEST_PG_DIR:-}
    [ -n "$dir" ] || return 0
    if [ -d "$dir/data" ] && bin=$(_postgres_bin); then
        _postgres_como_dono "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 ||
            _postgres_como_dono "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1
    fi
    rm -rf "$dir"
    unset ZEL_TEST_PG ZEL_TEST_PG_DIR ZEL_TEST_PG_SCRIPT
    return 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    case "${1:-}" in
        reinicia) postgres_reinicia ;;
        desliga) postgres_desliga ;;
        liga) postgres_liga ;;
        para) postgres_para ;;
        *) _postgres_erro "usage: bash $0 reinicia|desliga|liga|para   (the server of ZEL_TEST_PG_DIR)"; exit 2 ;;
    esac
fi
