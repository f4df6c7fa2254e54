#!/usr/bin/env bash
# Private servers that start at the same moment, as the test fixture, another test and a running
# program's server do: every one initialises and starts, each in a temporary folder of its own
# (mode 0700), and a query of a running server that needs an on-disk temporary table survives the
# start of others.
#   server_concurrency_test.sh
set -uo pipefail
server="$(cd "$(dirname "$0")/.." && pwd)/db/server.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/spc.XXXXXX")
servers=4
rounds=3
dirs=()
cleanup() {
    local d
    for d in "$work"/*/; do
        [ -d "$d" ] && "$server" stop "$d" >/dev/null 2>&1
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# N ports that are free now, chosen by the system.
free_ports() {
    python3 - "$1" <<'PY'
import socket, sys
socks = [socket.socket() for _ in range(int(sys.argv[1]))]
for s in socks:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in socks))
PY
}

sql() { mariadb --no-defaults --socket="$1/mysqld.sock" -uroot -N -B -e "$2" mysql; }

for ((r = 1; r <= rounds; r++)); do
    read -r -a ports <<<"$(free_ports "$servers")"
    dirs=()
    pids=()
    for ((i = 0; i < servers; i++)); do
        d="$work/r$r-$i"
        dirs+=("$d")
        "$server" start "$d" "${ports[$i]}" >"$work/r$r-$i.log" 2>&1 &
        pids+=($!)
    done
    for ((i = 0; i < servers; i++)); do
        wait "${pids[$i]}" || { cat "$work/r$r-$i.log"; fail "round $r: server $i did not start"; }
    done
    for d in "${dirs[@]}"; do
        [ "$(sql "$d" 'SELECT @@tmpdir')" = "$d/tmp" ] || fail "$d: the server's temporary folder is not its own"
        [ "$(stat -c %a "$d/tmp")" = 700 ] || fail "$d/tmp is open to other accounts"
        "$server" stop "$d" >/dev/null || fail "$d: stop"
        rm -rf "$d"
    done
done

# A query that spills its temporary table to disk, running while other servers start.
read -r -a ports <<<"$(free_ports 4)"
main="$work/main"
"$server" start "$main" "${ports[0]}" >/dev/null || fail "start of the querying server"
query="SET SESSION tmp_table_size = 16384, max_heap_table_size = 16384;
SELECT COUNT(*) FROM (SELECT seq % 400000 AS g, COUNT(*) AS n, MAX(SHA2(seq, 256)) AS h
                      FROM seq_1_to_1600000 GROUP BY g) AS t;
SELECT VARIABLE_VALUE > 0 FROM information_schema.SESSION_STATUS WHERE VARIABLE_NAME = 'CREATED_TMP_DISK_TABLES';"
sql "$main" "$query" >"$work/query.out" 2>&1 &
query_pid=$!
sleep 0.3
pids=()
for i in 1 2 3; do
    "$server" start "$work/other$i" "${ports[$i]}" >"$work/other$i.log" 2>&1 &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || fail "another server did not start"; done
wait "$query_pid" || { cat "$work/query.out"; fail "the query failed while other servers started"; }
[ "$(head -n 1 "$work/query.out")" = 400000 ] || { cat "$work/query.out"; fail "wrong result"; }
[ "$(tail -n 1 "$work/query.out")" = 1 ] || fail "the query made no temporary table on disk"
echo "ok"
