#!/usr/bin/env bash
# One operator's session of the program on the private database kept in DATA:
#   session.sh DATA PORT PROGRAM [ARGS...]
# Starts the server of DATA (initialising it and the demo database on first use), writes the data
# source file DATA/odbc.ini and a servizi.ini beside PROGRAM (only when there is none), runs
# PROGRAM (under a virtual X server when there is no display), and stops the server when the last
# session of DATA ends: also when this script is ended by Ctrl+C, TERM or a closed terminal, which
# end its program too.
#
# Sessions of one DATA share the server: each holds DATA/users.lock shared while its program runs,
# and starts and ends take turns on DATA/session.lock, so a session that starts while another ends
# never loses its server, and the second of two first starts waits for the first's initialisation.
# Settings (environment) as for ./sirpalo.sh run.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
server="$here/db/server.sh"

die() { echo "$*" >&2; exit 1; }

[ $# -ge 3 ] || die "usage: $0 DATA PORT PROGRAM [ARGS...]"
data=$1 port=$2 program=$3
shift 3
[[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] ||
    die "SIRPALO_DB_PORT must be a port number (1-65535), not '$port'"

# The data folder: made when missing, and it must be this account's.
if [ ! -d "$data" ] && ! mkdir -p "$data" 2>/dev/null; then
    die "Cannot create the data folder $data: set SIRPALO_DATA to a folder of yours (e.g. SIRPALO_DATA=\$HOME/sirpalo-db)."
fi
if [ ! -O "$data" ] || [ ! -w "$data" ]; then
    die "The data folder $data belongs to another account or cannot be written: set SIRPALO_DATA to a folder of yours."
fi
data="$(cd "$data" && pwd)"
chmod 700 "$data"

program_pid=""
status=0

# Every way out (the program's end, a failure, a signal) comes here: the program is ended, this
# session stops being a user, and the last one stops the server.
finish() {
    local rc=$?
    trap - EXIT INT TERM HUP
    [ "$status" -ne 0 ] || status=$rc
    end_program
    exec 9>&- # no longer a user
    # Someone starting or stopping now decides for the server: a start becomes its user, a stop
    # finds this session gone.
    exec 8>>"$data/session.lock"
    if flock -n 8; then
        exec 6>>"$data/users.lock"
        if flock -x -n 6; then
            "$server" stop "$data" 6>&- 8>&- || status=1
        else
            echo "The database server keeps running: another Sirpalo session of $data uses it."
        fi
    fi
    exit "$status"
}

# The program runs in a process group of its own (with the virtual X server, when there is one):
# ending it ends them all. TERM first; what is still there after 10 s is killed.
end_program() {
    [ -n "$program_pid" ] || return 0
    local i
    # The group lives while any of its processes does, the leader or not.
    if kill -0 -- "-$program_pid" 2>/dev/null; then
        kill -TERM -- "-$program_pid" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            kill -0 -- "-$program_pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL -- "-$program_pid" 2>/dev/null || true
    fi
    wait "$program_pid" 2>/dev/null || true
    program_pid=""
}

on_signal() {
    status=$1
    exit "$status"
}

trap finish EXIT
trap 'on_signal 130' INT
trap 'on_signal 143' TERM
trap 'on_signal 129' HUP

exec 8>>"$data/session.lock"
if ! flock -n 8; then
    echo "Another Sirpalo session of $data is starting or ending: waiting for it..."
    flock 8
fi
"$server" start "$data" "$port" 8>&- 9>&-
"$server" createdb "$data" db_kpw_4 demo 8>&- 9>&-
# The server keeps the password in the data source file written below.
dbpass=$("$server" password "$data" 8>&- 9>&-)
# The SQL search's own account, which the server's start keeps in the same file.
searchpass=$(sed -n 's/^[[:space:]]*SEARCH_PASSWORD[[:space:]]*=[[:space:]]*//p' "$data/odbc.ini" | head -n 1)
# The ODBC data source that the program's default alias names.
(umask 077 && cat >"$data/odbc.ini" <<INI
[tarvena_servizi]
Driver=MariaDB Unicode
SERVER=127.0.0.1
PORT=$port
DATABASE=db_kpw_4
USER=sirpalo
PASSWORD=$dbpass
SEARCH_USER=sirpalo_ricerca
SEARCH_PASSWORD=$searchpass
INI
)
settings="$(dirname "$program")/servizi.ini"
if [ ! -f "$settings" ]; then
    cat >"$settings" <<INI
[ALIAS]
ALIASNAME=tarvena_servizi

[DATABASE]
ODBC DSN=tarvena_servizi
DATABASE NAME=db_kpw_4

[OPTIONS]
SIGLA ASSOCIAZIONE=PA
NOME ASSOCIAZIONE=Pubblica Assistenza Lormezzo
AUTOCOMPLETE=True
MOTIVI=MOTIVI.TXT

[FEED]
FEEDRSS=False

[MAPPE]
BASE_COMUNE=LORMEZZO
BASE_INDIRIZZO=PIAZZA DEL MUNICIPIO 1
INI
fi
exec 9>>"$data/users.lock"
flock -s 9
flock -u 8

# Qt wants a private runtime folder; a console session has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    if [ -d "/run/user/$(id -u)" ] && [ -O "/run/user/$(id -u)" ]; then
        export XDG_RUNTIME_DIR="/run/user/$(id -u)"
    else
        export XDG_RUNTIME_DIR="$data/run"
        mkdir -p "$XDG_RUNTIME_DIR"
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
fi

export ODBCINI="$data/odbc.ini"
echo "Starting Sirpalo; the database server stops when the last Sirpalo session of $data ends."
launch=("$program" "$@")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: running under a virtual X server."
    launch=(xvfb-run -a -s "-screen 0 1024x768x24" "${launch[@]}")
fi
# A process group of its own (job control), so that one signal ends the program and its X server;
# the locks stay with this script.
set -m
"${launch[@]}" 6>&- 8>&- 9>&- &
program_pid=$!
set +m
while kill -0 "$program_pid" 2>/dev/null; do
    wait "$program_pid" && status=0 || status=$?
done
program_pid=""
