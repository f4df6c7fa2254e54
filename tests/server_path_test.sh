#!/usr/bin/env bash
# db/server.sh as a normal account calls it: with the PATH a normal account has on Debian, which
# lacks /usr/sbin where the server lives. Starts a server of its own, creates a database, checks
# that a server that cannot start shows its own error lines, and stops.
#   server_path_test.sh PORT
set -uo pipefail
port=${1:?usage: server_path_test.sh PORT}
server="$(cd "$(dirname "$0")/.." && pwd)/db/server.sh"
# The socket path must stay under 107 bytes: a short folder of our own.
work=$(mktemp -d "${TMPDIR:-/tmp}/spp.XXXXXX")
normal_path=/usr/local/bin:/usr/bin:/bin
as_user() { env -i HOME="$work" PATH="$normal_path" "$@"; }
cleanup() {
    as_user "$server" stop "$work/b" >/dev/null 2>&1
    as_user "$server" stop "$work/a" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

as_user "$server" start "$work/a" "$port" || fail "start with PATH=$normal_path"
as_user "$server" createdb "$work/a" db_path_test || fail "createdb with PATH=$normal_path"
n=$(mariadb --no-defaults --socket="$work/a/mysqld.sock" -uroot -N -B \
      -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = 'db_path_test' AND TABLE_NAME = 'servizi'")
[ "$n" = 1 ] || fail "createdb made no schema"

# A second server on the same port cannot start: the terminal shows why, in the server's words.
if as_user "$server" start "$work/b" "$port" 2>"$work/err"; then
    fail "a second server on port $port started"
fi
grep -q 'Address already in use' "$work/err" || { cat "$work/err"; fail "the server's own error is not shown"; }
grep -q "port $port .*taken.*SIRPALO_DB_PORT" "$work/err" || { cat "$work/err"; fail "the taken port is not named with its setting"; }

# A folder of another account, and one that cannot be made, are named as such.
if [ "$(id -u)" -eq 0 ]; then
    mkdir "$work/theirs" && chown 65534 "$work/theirs"
    if as_user "$server" start "$work/theirs" "$port" 2>"$work/err"; then fail "started in another account's folder"; fi
    grep -q "$work/theirs belongs to another account" "$work/err" || { cat "$work/err"; fail "another account's folder not named"; }
fi
touch "$work/file"
if as_user "$server" start "$work/file/sub" "$port" 2>"$work/err"; then fail "started in a folder that cannot be made"; fi
grep -q "cannot create the folder $work/file/sub" "$work/err" || { cat "$work/err"; fail "an impossible folder not named"; }

as_user "$server" stop "$work/a" || fail "stop with PATH=$normal_path"
as_user "$server" status "$work/a" >/dev/null && fail "still running after stop"
echo "ok"
