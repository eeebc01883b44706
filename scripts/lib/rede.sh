# shellcheck shell=bash
# A restaurant's network in miniature, for the tests and benchmarks that need
# the database on another machine: a station and PostgreSQL servers, each in
# a network namespace of its own, joined by a bridge; links that can be cut
# both ways and delayed. Source it from bash, as root:
#
#   . scripts/lib/rede.sh
#   rede_inicia || exit 1           # also sets a trap that tears it all down
#   rede_servidor 1                 # a server namespace, PostgreSQL in it
#   rede_banco 1 "$build/apps/zeldb/zeldb"
#   rede_na_estacao ./programa      # a command in the station's namespace
#
# Every name starts with zr and a tag of this run (ZEL_REDE_TAG, default the
# shell's pid in hex), so that runs side by side never meet; addresses are
# only inside the namespaces: the bridge is 10.231.0.0/24 (the station .1,
# server N .(10+N)); a delayed link to server N is 10.232.N.0/24 (the station
# .1, the server .2). The connection strings the tests read:
#   rede_conexao N [ENDEREÇO] [MAIS]  "Provider=PostgreSQL;Host=...;...;MAIS"
#
# Functions (each returns non-zero, with the reason on stderr, on failure):
#   rede_inicia                   namespaces of the station and the bridge
#   rede_servidor N [OPÇÕES]      server N: its namespace on the bridge and a
#                                 PostgreSQL cluster in it (scram-sha-256);
#                                 OPÇÕES are lines for postgresql.conf
#   rede_banco N ZELDB            the schema and the demo restaurant, through zeldb
#   rede_sql N SQL                runs SQL as the cluster's superuser (its socket)
#   rede_pg_para N / rede_pg_liga N   stops / starts server N's PostgreSQL
#   rede_standby N DE             server N as a streaming standby of server DE
#                                 (pg_basebackup -R over the bridge)
#   rede_promove N                promotes the standby N
#   rede_corta N / rede_religa N  drops everything between the station and
#                                 server N both ways (nftables in server N's
#                                 namespace) / lets it through again
#   rede_atraso N MS[+JITTER]     a second link to server N through vde2:
#                                 wirefilter -d MS each way between two hub
#                                 switches (a tap in each namespace, never
#                                 dpipe); again with another MS changes it
#   rede_ip N / rede_ip_atraso N  server N's address on the bridge / on its
#                                 delayed link
#   rede_na_estacao CMD...        runs CMD in the station's namespace
#   rede_alcanca ENDEREÇO         whether the station reaches ADDRESS:5432
#   rede_tls N                    a CA, server N's certificate for db.zel.test
#                                 and a second CA of nobody; TLS on for server N
#   rede_para                     tears everything down (the trap's)
#
# Run as a program (see its end) it makes one of these changes from a test.
#
# After rede_tls the station resolves db.zel.test and outro.zel.test (a name
# the certificate does not carry) to server N. Files: $REDE_DIR (CA files
# in $REDE_DIR/tls: ca.crt, outra-ca.crt).

_rede_erro() { echo "rede.sh: $*" >&2; }

# The cluster helpers (initdb and postgres as an unprivileged user).
# shellcheck source=postgres.sh
. "$(dirname "${BASH_SOURCE[0]}")/postgres.sh"

_rede_ns() { echo "${REDE_TAG}$1"; } # e: station, p: bridge, sN: server N

rede_ip() { echo "10.231.0.$((10 + $1))"; } # server N on the bridge
rede_ip_atraso() { echo "10.232.$1.2"; }    # server N on its delayed link
REDE_IP_ESTACAO=10.231.0.1

_rede_bin() { _postgres_bin; }

# A command in a namespace.
_rede_em() { local ns=$1; shift; ip netns exec "$(_rede_ns "$ns")" "$@"; }

rede_na_estacao() { _rede_em e "$@"; }

# Whether the station opens a TCP session to ADDRESS:5432 within 2 s.
rede_alcanca() { rede_na_estacao timeout 2 bash -c "exec 3<>/dev/tcp/$1/5432" 2>/dev/null; }

rede_inicia() {
    if [ "$(id -u)" -ne 0 ]; then
        _rede_erro "the network rig needs root (network namespaces, nftables, taps): run as root, as CI does"
        return 1
    fi
    local falta=
    for c in ip nft vde_switch wirefilter openssl runuser; do
        command -v "$c" >/dev/null || falta="$falta $c"
    done
    if [ -n "$falta" ]; then
        _rede_erro "missing:$falta (bash scripts/setup installs iproute2, nftables, vde2, openssl)"
        return 1
    fi
    _rede_varre
    REDE_TAG=${ZEL_REDE_TAG:-zr$(printf '%x' $$)}
    REDE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/zel-rede.XXXXXX") || return 1
    chmod 755 "$REDE_DIR"
    printf '%s %s\n' "$$" "$REDE_TAG" >"$REDE_DIR/dono"
    REDE_SERVIDORES=()
    trap rede_para EXIT
    trap 'exit 130' INT TERM
    ip netns add "$(_rede_ns e)" && ip netns add "$(_rede_ns p)" || {
        _rede_erro "cannot make the namespaces $(_rede_ns e) and $(_rede_ns p)"
        return 1
    }
    _rede_em e ip link set lo up
    _rede_em p ip link set lo up
    _rede_em p ip link add br0 type bridge &&
        _rede_em p ip link set br0 up &&
        _rede_em p ip link add pe type veth peer name eth0 netns "$(_rede_ns e)" &&
        _rede_em p ip link set pe master br0 up &&
        _rede_em e ip addr add "$REDE_IP_ESTACAO/24" dev eth0 &&
        _rede_em e ip link set eth0 up || { _rede_erro "cannot join the station to the bridge"; return 1; }
    export REDE_TAG REDE_DIR
}

_rede_pg() { # N: its directory
    echo "$REDE_DIR/s$1"
}

_rede_pg_sobe() {
    local n=$1 dir bin
    dir=$(_rede_pg "$n")
    bin=$(_rede_bin) || return 1
    if ! _rede_em "s$n" runuser -u "$(_postgres_usuario)" -- "$bin/pg_ctl" -D "$dir/data" \
            -l "$dir/postgres.log" -w -t 60 start >/dev/null; then
        _rede_erro "server $n's PostgreSQL did not start; its log ends with:"
        tail -n 20 "$dir/postgres.log" >&2
        return 1
    fi
}

rede_servidor() {
    local n=$1 opcoes=${2:-} ns dir bin usuario senha
    ns=$(_rede_ns "s$n")
    dir=$(_rede_pg "$n")
    bin=$(_rede_bin) || return 1
    usuario=$(_postgres_usuario)
    ip netns add "$ns" || { _rede_erro "cannot make the namespace $ns"; return 1; }
    REDE_SERVIDORES+=("$n")
    _rede_em "s$n" ip link set lo up
    _rede_em p ip link add "p$n" type veth peer name eth0 netns "$ns" &&
        _rede_em p ip link set "p$n" master br0 up &&
        _rede_em "s$n" ip addr add "$(rede_ip "$n")/24" dev eth0 &&
        _rede_em "s$n" ip link set eth0 up || { _rede_erro "cannot join server $n to the bridge"; return 1; }

    mkdir -p "$dir" && chown "$usuario" "$dir" && chmod 700 "$dir" || return 1
    senha=${REDE_SENHA:-$(head -c 16 /dev/urandom | od -An -tx1 | tr -d ' \n')}
    REDE_SENHA=$senha
    export REDE_SENHA
    runuser -u "$usuario" -- sh -c "umask 077; printf '%s\n' '$senha' > '$dir/senha'" || return 1
    if [ -z "$opcoes" ] || ! grep -q '^#standby' <<<"$opcoes"; then
        if ! runuser -u "$usuario" -- "$bin/initdb" -D "$dir/data" -U zel --pwfile="$dir/senha" \
                --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync \
                >"$dir/initdb.log" 2>&1; then
            _rede_erro "initdb failed for server $n:"
            tail -n 20 "$dir/initdb.log" >&2
            return 1
        fi
        _rede_conf "$n" "$opcoes"
        printf "host all all 10.0.0.0/8 scram-sha-256\nhost replication all 10.0.0.0/8 scram-sha-256\n" >>"$dir/data/pg_hba.conf"
        _rede_pg_sobe "$n" || return 1
        runuser -u "$usuario" -- "$bin/createdb" -h "$dir" -p 5432 -U zel zel 2>"$dir/createdb.log" || {
            _rede_erro "cannot create the database zel on server $n:"
            cat "$dir/createdb.log" >&2
            return 1
        }
    fi
}

_rede_conf() { # N OPÇÕES: the rig's settings, then the caller's
    local dir
    dir=$(_rede_pg "$1")
    {
        echo "port = 5432"
        echo "listen_addresses = '*'"
        echo "unix_socket_directories = '$dir'"
        echo "fsync = off"
        echo "synchronous_commit = off"
        echo "full_page_writes = off"
        echo "log_min_messages = warning"
        printf '%s\n' "$2"
    } >>"$dir/data/postgresql.conf"
}

rede_sql() { # N SQL
    local bin
    bin=$(_rede_bin) || return 1
    runuser -u "$(_postgres_usuario)" -- "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$(_rede_pg "$1")" -p 5432 \
        -U zel -d zel -At -c "$2"
}

rede_conexao() { # N [ENDEREÇO] [MAIS]
    local s="Provider=PostgreSQL;Host=${2:-$(rede_ip "$1")};Port=5432;Database=zel;User ID=zel;Password=$REDE_SENHA"
    [ -z "${3:-}" ] || s="$s;$3"
    echo "$s"
}

rede_banco() { # N ZELDB
    local saida
    if ! saida=$(rede_na_estacao "$2" init --demo --conexao "$(rede_conexao "$1")" 2>&1); then
        _rede_erro "zeldb could not fill server $1:"
        echo "$saida" >&2
        return 1
    fi
}

rede_pg_para() {
    local bin
    bin=$(_rede_bin) || return 1
    runuser -u "$(_postgres_usuario)" -- "$bin/pg_ctl" -D "$(_rede_pg "$1")/data" -m fast -w -t 60 stop >/dev/null
}

rede_pg_liga() { _rede_pg_sobe "$1"; }

rede_standby() { # N DE
    local n=$1 de=$2 dir bin usuario
    dir=$(_rede_pg "$n")
    bin=$(_rede_bin) || return 1
    usuario=$(_postgres_usuario)
    rede_servidor "$n" "#standby" || return 1
    runuser -u "$usuario" -- sh -c "umask 077; printf '%s:5432:*:zel:%s\n' '$(rede_ip "$de")' '$REDE_SENHA' > '$dir/pgpass'"
    if ! _rede_em "s$n" runuser -u "$usuario" -- env PGPASSFILE="$dir/pgpass" "$bin/pg_basebackup" \
            -h "$(rede_ip "$de")" -p 5432 -U zel -D "$dir/data" -R -X stream -c fast --no-sync >"$dir/basebackup.log" 2>&1; then
        _rede_erro "pg_basebackup of server $de for server $n failed:"
        tail -n 20 "$dir/basebackup.log" >&2
        return 1
    fi
    # The copy carries the primary's socket directory; the standby keeps its
    # own, and reaches the primary with the password in its own settings.
    _rede_conf "$n" "primary_conninfo = 'host=$(rede_ip "$de") port=5432 user=zel password=$REDE_SENHA'"
    _rede_pg_sobe "$n"
}

rede_promove() {
    local bin
    bin=$(_rede_bin) || return 1
    runuser -u "$(_postgres_usuario)" -- "$bin/pg_ctl" -D "$(_rede_pg "$1")/data" -w -t 60 promote >/dev/null
}

rede_corta() {
    _rede_em "s$1" nft -f - <<NFT
table inet zrcorte {
  chain entra { type filter hook input priority -10; policy accept; ip saddr { $REDE_IP_ESTACAO, 10.232.$1.1 } drop; }
  chain sai { type filter hook output priority -10; policy accept; ip daddr { $REDE_IP_ESTACAO, 10.232.$1.1 } drop; }
}
NFT
}

rede_religa() { _rede_em "s$1" nft delete table inet zrcorte; }

rede_atraso() { # N MS
    local n=$1 ms=$2 d=$REDE_DIR/vde$1
    if [ ! -d "$d" ]; then
        mkdir -p "$d"
        # One hub switch with a tap in each namespace; wirefilter joins them.
        _rede_em e vde_switch --hub --tap "v$n" -s "$d/e.sock" -p "$d/e.pid" --daemon >/dev/null 2>&1 &&
            _rede_em "s$n" vde_switch --hub --tap v0 -s "$d/s.sock" -p "$d/s.pid" --daemon >/dev/null 2>&1 || {
            _rede_erro "vde_switch could not make the taps for server $n"
            return 1
        }
        _rede_em e ip addr add "10.232.$n.1/24" dev "v$n" && _rede_em e ip link set "v$n" up &&
            _rede_em "s$n" ip addr add "$(rede_ip_atraso "$n")/24" dev v0 && _rede_em "s$n" ip link set v0 up ||
            return 1
    fi
    if [ -s "$d/w.pid" ]; then
        kill "$(cat "$d/w.pid")" 2>/dev/null
        for _ in $(seq 1 50); do kill -0 "$(cat "$d/w.pid")" 2>/dev/null || break; sleep 0.1; done
        rm -f "$d/w.pid"
    fi
    wirefilter -v "$d/e.sock:$d/s.sock" -d "$ms" --daemon --pidfile "$d/w.pid" >/dev/null 2>&1 || {
        _rede_erro "wirefilter did not start for server $n"
        return 1
    }
    # Until the link carries a packet both ways.
    for _ in $(seq 1 50); do
        rede_alcanca "$(rede_ip_atraso "$n")" && return 0
        sleep 0.1
    done
    _rede_erro "the delayed link to server $n does not answer"
    return 1
}

rede_tls() { # N
    local n=$1 t=$REDE_DIR/tls dir usuario
    dir=$(_rede_pg "$n")
    usuario=$(_postgres_usuario)
    mkdir -p "$t"
    (
        cd "$t" || exit 1
        for ca in ca outra-ca; do
            openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=zel $ca" \
                -keyout "$ca.key" -out "$ca.crt" 2>/dev/null || exit 1
        done
        openssl req -newkey rsa:2048 -nodes -subj "/CN=db.zel.test" -keyout servidor.key -out servidor.csr 2>/dev/null &&
            printf 'subjectAltName=DNS:db.zel.test\n' >servidor.ext &&
            openssl x509 -req -in servidor.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
                -extfile servidor.ext -out servidor.crt 2>/dev/null
    ) || { _rede_erro "openssl could not make the certificates"; return 1; }
    chmod 644 "$t"/*.crt
    install -o "$usuario" -m 600 "$t/servidor.key" "$dir/servidor.key"
    install -o "$usuario" -m 644 "$t/servidor.crt" "$dir/servidor.crt"
    {
        echo "ssl = on"
        echo "ssl_cert_file = '$dir/servidor.crt'"
        echo "ssl_key_file = '$dir/servidor.key'"
    } >>"$dir/data/postgresql.conf"
    rede_pg_para "$n" && rede_pg_liga "$n" || return 1
    mkdir -p "/etc/netns/$(_rede_ns e)"
    printf '127.0.0.1 localhost\n%s db.zel.test outro.zel.test\n' "$(rede_ip "$n")" \
        >"/etc/netns/$(_rede_ns e)/hosts"
}

# What a rig killed outright left (a test run past its time-out is killed
# without its trap): the rigs whose shell is gone.
_rede_varre() {
    local d pid tag
    for d in "${TMPDIR:-/tmp}"/zel-rede.*; do
        [ -f "$d/dono" ] || continue
        read -r pid tag <"$d/dono" || continue
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null || continue
        echo "rede.sh: tearing down the rig $tag that the gone process $pid left" >&2
        (
            REDE_TAG=$tag REDE_DIR=$d
            REDE_SERVIDORES=()
            for s in "$d"/s*; do [ -d "$s" ] && REDE_SERVIDORES+=("${s##*/s}"); done
            rede_para
        )
    done
}

rede_para() {
    [ -n "${REDE_TAG:-}" ] || return 0
    local n bin d
    bin=$(_postgres_bin 2>/dev/null) || bin=
    for n in "${REDE_SERVIDORES[@]}"; do
        if [ -n "$bin" ] && [ -f "$(_rede_pg "$n")/data/postmaster.pid" ]; then
            runuser -u "$(_postgres_usuario)" -- "$bin/pg_ctl" -D "$(_rede_pg "$n")/data" -m immediate -w -t 30 \
                stop >/dev/null 2>&1 || true
        fi
    done
    for d in "$REDE_DIR"/vde*; do
        [ -d "$d" ] || continue
        for p in w e s; do
            if [ -s "$d/$p.pid" ]; then kill "$(cat "$d/$p.pid")" 2>/dev/null || true; fi
        done
    done
    for n in "${REDE_SERVIDORES[@]}"; do ip netns del "$(_rede_ns "s$n")" 2>/dev/null || true; done
    ip netns del "$(_rede_ns p)" 2>/dev/null || true
    ip netns del "$(_rede_ns e)" 2>/dev/null || true
    rm -rf "/etc/netns/$(_rede_ns e)"
    rm -rf "$REDE_DIR"
    REDE_TAG=
}

# Run as a program, from a test inside the rig (REDE_TAG, REDE_DIR and
# REDE_SENHA in its environment): one of the changes above to server N.
#   bash scripts/lib/rede.sh corta|religa|pg_para|pg_liga|promove N
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -u
    if [ -z "${REDE_TAG:-}" ] || [ -z "${REDE_DIR:-}" ]; then
        _rede_erro "REDE_TAG and REDE_DIR are not set: run this from inside a rig of rede_inicia"
        exit 2
    fi
    case "${1:-}" in
        corta | religa | pg_para | pg_liga | promove) "rede_$1" "${2:?server number}" ;;
        *) _rede_erro "usage: bash $0 corta|religa|pg_para|pg_liga|promove N"; exit 2 ;;
    esac
fi
