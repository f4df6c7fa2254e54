#!/usr/bin/env bash
# The run command's sessions (scripts/session.sh) sharing one private server: two first sessions
# at once, a second session while the first program is open, the first program's work after the
# second ended, and the server stopped by the last session's end, also by Ctrl+C, TERM and a
# closed terminal. Stand-ins play the program; the real program, under a virtual X server, shows
# that a second start leaves the first one and its server running.
#   session_test.sh [PROGRAM]
set -uo pipefail
set -m # sessions in process groups of their own, as a terminal starts them (Ctrl+C reaches them)
program=${1:-}
root="$(cd "$(dirname "$0")/.." && pwd)"
session="$root/scripts/session.sh"
server="$root/db/server.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/sps.XXXXXX")
data="$work/d"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    jobs -p | xargs -r kill -TERM 2>/dev/null
    "$server" stop "$data" >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    for f in "$work"/*.log; do [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
    exit 1
}

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

# The stand-in: says when it starts, then waits for its quit file and, before it ends, proves
# that the server still serves it (as the program's account, through its data source).
standin="$work/bin/standin"
mkdir -p "$work/bin"
cat >"$standin" <<'SH'
#!/usr/bin/env bash
name=$1 work=$2
trap 'echo "$name terminated" >>"$work/events"; exit 143' TERM
echo "$name started" >>"$work/events"
[ "${3:-}" = once ] && exit 0
while [ ! -e "$work/quit-$name" ]; do sleep 0.1; done
pw=$(sed -n 's/^PASSWORD=//p' "$ODBCINI")
port=$(sed -n 's/^PORT=//p' "$ODBCINI")
if mariadb --no-defaults -h127.0.0.1 -P"$port" -usirpalo -p"$pw" -N -B db_kpw_4 \
        -e 'SELECT COUNT(*) > 0 FROM servizi' >/dev/null 2>&1; then
    echo "$name served" >>"$work/events"
else
    echo "$name refused" >>"$work/events"
fi
SH
chmod +x "$standin"

start_session() { # NAME [once]: a session of the stand-in, output in NAME.log
    "$session" "$data" "$port" "$standin" "$1" "$work" ${2:-} >"$work/$1.log" 2>&1 &
}
has_event() { grep -qx "$1" "$work/events" 2>/dev/null; }
wait_event() {
    local i
    for ((i = 0; i < 1500; i++)); do has_event "$1" && return 0; sleep 0.2; done
    fail "no '$1' within 300 s"
}
running() { "$server" status "$data" >/dev/null 2>&1; }
# The session's exit status once it has ended.
session_status() {
    local i
    for ((i = 0; i < 300; i++)); do kill -0 "$1" 2>/dev/null || break; sleep 0.2; done
    wait "$1"
}

# A data folder that cannot be made is named with the setting that changes it.
touch "$work/file"
if "$session" "$work/file/sub" "$port" "$standin" x "$work" >"$work/bad.log" 2>&1; then fail "a session in an impossible folder"; fi
grep -q "$work/file/sub.*SIRPALO_DATA" "$work/bad.log" || fail "the impossible folder is not named with SIRPALO_DATA"
has_event "x started" && fail "the program started without its database"

# Two first sessions at once on a new folder: the second waits for the first's initialisation.
start_session a; pid_a=$!
start_session b; pid_b=$!
wait_event "a started"
wait_event "b started"
[ "$(cat "$work/a.log" "$work/b.log" | grep -c '^Initialising')" = 1 ] || fail "the folder was initialised twice"
running || fail "no server"

# The first session ends: the second keeps its server.
touch "$work/quit-a"
session_status "$pid_a" || fail "session a failed"
has_event "a served" || fail "the first program lost its server"
running || fail "the server stopped under the second session"
grep -q 'keeps running' "$work/a.log" || fail "the first session did not say why the server stays"

# A session whose program ends at once (as a second program does when one is open) leaves it too.
start_session c once; pid_c=$!
session_status "$pid_c" || fail "session c failed"
running || fail "a second session's end stopped the server under the open program"
touch "$work/quit-b"
session_status "$pid_b" || fail "session b failed"
has_event "b served" || fail "the open program lost its server after another session"
running && fail "the last session's end left the server running"

# Ctrl+C, TERM and a closed terminal end the program and the session, and stop the server.
for sig in INT:130 TERM:143 HUP:129; do
    name=${sig%%:*} code=${sig##*:}
    start_session "sig$name"; pid=$!
    wait_event "sig$name started"
    kill -"$name" -- "-$pid"
    session_status "$pid"; rc=$?
    [ "$rc" = "$code" ] || fail "SIG$name: exit status $rc, expected $code"
    has_event "sig$name terminated" || fail "SIG$name left the program running"
    running && fail "SIG$name left the server running"
done

# The real program: a second start brings the first to the front and leaves both running.
if [ -n "$program" ]; then
    cp "$program" "$work/bin/sirpalo"
    export SIRPALO_READY_MARKER=1
    "$session" "$data" "$port" "$work/bin/sirpalo" >"$work/first.log" 2>&1 &
    pid_first=$!
    for ((i = 0; i < 600; i++)); do grep -q 'SIRPALO READY' "$work/first.log" && break; sleep 0.2; done
    grep -q 'SIRPALO READY' "$work/first.log" || fail "the program did not start"
    "$session" "$data" "$port" "$work/bin/sirpalo" >"$work/second.log" 2>&1 || fail "the second start failed"
    grep -q 'already open' "$work/second.log" || fail "the second start did not say the program is open"
    kill -0 "$pid_first" 2>/dev/null || fail "the first program ended"
    running || fail "the second start stopped the server of the open program"
    kill -TERM -- "-$pid_first"
    session_status "$pid_first"
    running && fail "the server outlived the last program"
fi
echo "ok"
