#!/usr/bin/env bash
# Private MariaDB server for Sirpalo: the run command, the test fixture and the
# benchmarks use it. It runs from a data folder of the caller's, never as a
# system service.
#
#   server.sh start DIR [PORT]           initialise DIR on first use, start, create the app user
#   server.sh stop DIR                   clean shutdown (TERM, then KILL, as a last resort)
#   server.sh status DIR                 "running" (exit 0) or "stopped" (exit 3)
#   server.sh createdb DIR DBNAME [demo] create DBNAME and load the schema if it has none; an
#                                        existing one (also one loaded from a dump) gets the
#                                        tables it lacks, the current procedure, triggers and grants
#   server.sh freshdb DIR DBNAME         drop and re-create DBNAME with schema and lookups
#   server.sh genregister DIR DBNAME N   replace the register of DBNAME with N generated services
#   server.sh genstaff DIR DBNAME N      replace the staff of DBNAME with N generated people
#   server.sh password DIR               print the password of the app user
#
# DIR must be short: the server's socket DIR/mysqld.sock must fit in 107 bytes. Each server keeps
# its temporary files in DIR/tmp (mode 0700): a starting server deletes every "#sql*" file of its
# temporary folder, so two servers must never share one. Starts and stops of one DIR wait for each
# other (a lock on DIR/server.lock).
# The app user 'sirpalo' (on localhost and 127.0.0.1) has rights only on the databases made by
# createdb/freshdb, and only those the program needs; the server reads and writes files only in
# the empty folder DIR/files. Root has no password and is reachable only through the socket in
# DIR (mode 0700).
# Environment:
#   SIRPALO_DB_PASSWORD    password of the app user; unset: a random one made at the first start
#                          and kept only in the data source file DIR/odbc.ini (mode 0600)
#   SIRPALO_INIT_PASSWORD  initial password of the four sections in a new database
#                          (default "sirpalo", for demonstration only)
set -euo pipefail

# Debian installs the server in /usr/sbin, which is not on a normal account's PATH: look there
# too, after whatever the caller's PATH names.
export PATH="${PATH:+$PATH:}/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin"

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
DEFAULT_PORT=3407
APP_USER=sirpalo
WAIT_SECONDS=60
COLLATION=utf8mb4_unicode_ci

die() { echo "server.sh: $*" >&2; exit 1; }

usage() {
    echo "usage:" >&2
    grep '^#   server.sh ' "${BASH_SOURCE[0]}" | sed 's/^#//' >&2
    exit 2
}

# SQL string literal with quotes and backslashes escaped.
sql_quote() {
    local s=$1
    s=${s//\\/\\\\}
    s=${s//\'/\'\'}
    printf "'%s'" "$s"
}

# set_dir DIR [create]: the paths of the server of DIR.
set_dir() {
    [ -n "${1:-}" ] || usage
    if [ "${2:-}" = create ] && [ ! -d "$1" ]; then
        mkdir -p "$1" 2>/dev/null || die "cannot create the folder $1 for the database server" \
            "(is its parent folder yours and writable?)"
    fi
    if [ -d "$1" ]; then
        DIR="$(cd "$1" && pwd)"
    else
        DIR="$1"
    fi
    DATA="$DIR/data"
    SOCK="$DIR/mysqld.sock"
    PIDFILE="$DIR/mysqld.pid"
    ERRLOG="$DIR/error.log"
    FILES="$DIR/files"
    TMPD="$DIR/tmp"
    if [ "${#SOCK}" -gt 107 ]; then
        die "the socket path $SOCK is longer than 107 bytes: use a shorter folder"
    fi
}

# DIR must be this account's: the server runs as it and keeps the folder closed to others.
check_owner() {
    [ -O "$DIR" ] || die "the folder $DIR belongs to another account: use a folder of yours"
    [ -w "$DIR" ] || die "the folder $DIR cannot be written: use a folder of yours"
}

# The server's own temporary folder, closed to every other account.
private_tmp() {
    mkdir -p "$TMPD"
    chmod 700 "$TMPD"
    export TMPDIR="$TMPD"
}

# Held (on descriptor 7) until this script ends: starts and stops of one DIR take turns.
lock_dir() {
    exec 7>>"$DIR/server.lock"
    flock -w 600 7 || die "another start or stop of the server of $DIR has not ended within 600 s"
}

check_dbname() {
    [[ "${1:-}" =~ ^[A-Za-z0-9_]+$ ]] || die "invalid database name '${1:-}'"
}

# A zombie has finished: only a live, non-zombie process counts.
pid_alive() {
    local pid=$1 state
    [ -n "$pid" ] && [ -r "/proc/$pid/stat" ] || return 1
    state=$(sed 's/^.*) \(.\).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}

# The pid of the server of DIR, when the pid file names a live mariadbd.
server_pid() {
    local pid
    [ -f "$PIDFILE" ] || return 1
    pid=$(tr -dc '0-9' <"$PIDFILE")
    pid_alive "$pid" || return 1
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "--datadir=$DATA" || return 1
    echo "$pid"
}

# Time-limited: a server that accepts connections but hangs must not hang us.
admin() { timeout "${ADMIN_TIMEOUT:-10}" mariadb-admin --no-defaults --socket="$SOCK" -uroot --connect-timeout=2 "$@"; }
client() { mariadb --no-defaults --socket="$SOCK" -uroot --default-character-set=utf8mb4 "$@"; }

ping_ok() { admin ping >/dev/null 2>&1; }

# Sizes of the server's two logs before a start, so that a failure shows what this start wrote.
ERRLOG_FROM=0
STDOUT_FROM=0
mark_logs() {
    ERRLOG_FROM=$(stat -c %s "$ERRLOG" 2>/dev/null || echo 0)
    STDOUT_FROM=$(stat -c %s "$DIR/stdout.log" 2>/dev/null || echo 0)
}

# The server's own words since mark_logs: its error log and what it (or the command that
# starts it) printed, last lines of each.
show_log() {
    local f from
    for f in "$DIR/stdout.log" "$ERRLOG"; do
        [ -f "$f" ] || continue
        from=$STDOUT_FROM
        [ "$f" = "$ERRLOG" ] && from=$ERRLOG_FROM
        if [ "$(stat -c %s "$f")" -gt "$from" ]; then
            echo "--- $f (last lines) ---" >&2
            tail -c +"$((from + 1))" "$f" | tail -n 30 >&2
        fi
    done
}

# Whether this start failed because its port is taken (the error log since mark_logs).
port_taken() {
    [ -f "$ERRLOG" ] && tail -c +"$((ERRLOG_FROM + 1))" "$ERRLOG" | grep -q -e 'Address already in use' -e 'Bind on TCP/IP port'
}

# Wait for the process to end; true when it did within $2 seconds.
wait_gone() {
    local pid=$1 limit=$2 i
    for ((i = 0; i < limit * 5; i++)); do
        pid_alive "$pid" || return 0
        sleep 0.2
    done
    ! pid_alive "$pid"
}

root_opt() { [ "$(id -u)" -eq 0 ] && echo "--user=root" || true; }

init_datadir() {
    local log="$DIR/install.log" user_opt
    user_opt=$(root_opt)
    echo "Initialising $DATA"
    # shellcheck disable=SC2086
    if ! mariadb-install-db --no-defaults --datadir="$DATA" $user_opt \
            --auth-root-authentication-method=normal --skip-test-db \
            --innodb-log-file-size=16M --character-set-server=utf8mb4 \
            --collation-server="$COLLATION" --tmpdir="$TMPD" >"$log" 2>&1 7>&-; then
        cat "$log" >&2
        rm -rf "$DATA"
        die "mariadb-install-db failed"
    fi
}

# The value of KEY in the data source file DIR/odbc.ini; nothing when it has none.
ini_value() {
    [ -f "$DIR/odbc.ini" ] || return 0
    sed -n "s/^[[:space:]]*$1[[:space:]]*=[[:space:]]*//p" "$DIR/odbc.ini" | head -n 1 | tr -d '\r'
}

# keep_account USER_KEY USER PASSWORD_KEY: a new random password for USER, kept with its name
# under those keys in DIR/odbc.ini (mode 0600; a data source of its own when there is no file),
# in place of what the file held under them. Prints the password.
keep_account() {
    local ukey=$1 user=$2 pkey=$3 ini="$DIR/odbc.ini" pw
    pw=$(head -c 18 /dev/urandom | base64 | tr '+/' '-_')
    if [ -f "$ini" ]; then
        sed -i -e "/^[[:space:]]*$ukey[[:space:]]*=/d" -e "/^[[:space:]]*$pkey[[:space:]]*=/d" "$ini"
        # Into the data source the file ends with.
        [ -z "$(tail -c 1 "$ini")" ] || echo >>"$ini"
        printf '%s=%s\n%s=%s\n' "$ukey" "$user" "$pkey" "$pw" >>"$ini"
    else
        (umask 077 && printf '[sirpalo]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=%s\n%s=%s\n%s=%s\n' \
            "$PORT" "$ukey" "$user" "$pkey" "$pw" >>"$ini")
    fi
    chmod 600 "$ini"
    printf '%s' "$pw"
}

# The statements that make USER@host (both hosts) with PASSWORD and no right on the server.
account_sql() {
    local user=$1 q host
    q=$(sql_quote "$2")
    for host in localhost 127.0.0.1; do
        printf '%s' "CREATE USER IF NOT EXISTS '$user'@'$host' IDENTIFIED BY $q;" \
                    "ALTER USER '$user'@'$host' IDENTIFIED BY $q;" \
                    "REVOKE ALL PRIVILEGES ON *.* FROM '$user'@'$host';" \
                    "REVOKE GRANT OPTION ON *.* FROM '$user'@'$host';"
    done
}

# The password of the app user: SIRPALO_DB_PASSWORD when set, else the one kept in DIR/odbc.ini.
# With neither (or the fixed "sirpalo" of earlier versions there), `make` makes a random one and
# keeps it in that file.
app_password() {
    local pw
    if [ -n "${SIRPALO_DB_PASSWORD:-}" ]; then
        printf '%s' "$SIRPALO_DB_PASSWORD"
        return 0
    fi
    pw=$(ini_value PASSWORD)
    if [ -z "$pw" ] || [ "$pw" = sirpalo ]; then
        [ "${1:-}" = make ] || die "no password for the app user in $DIR/odbc.ini (server.sh start $DIR)"
        pw=$(keep_account USER "$APP_USER" PASSWORD)
    fi
    printf '%s' "$pw"
}

# The SQL search's own account: it reads the tables of the program's databases except the section
# passwords (grant_search_user) and has no right on the server's accounts. Its password is random,
# made at the first start and kept in the data source file DIR/odbc.ini (key SEARCH_PASSWORD,
# beside SEARCH_USER) as the app user's is.
SEARCH_USER=sirpalo_ricerca

search_password() {
    local pw
    pw=$(ini_value SEARCH_PASSWORD)
    [ -n "$pw" ] || pw=$(keep_account SEARCH_USER "$SEARCH_USER" SEARCH_PASSWORD)
    printf '%s' "$pw"
}

ensure_search_user() {
    local pw
    pw=$(search_password)
    # On stdin, so that the password never shows in a process list.
    account_sql "$SEARCH_USER" "$pw" | client
}

# SELECT on each table of database $1 but `password`, table by table (a right on the whole
# database would include it); run again by createdb and freshdb, so tables added later are read.
grant_search_user() {
    local db=$1 host table tables sql=""
    tables=$(client -N -B -e "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$db'
                              AND LOWER(TABLE_NAME) <> 'password'")
    for host in localhost 127.0.0.1; do
        for table in $tables; do
            sql+="GRANT SELECT ON \`$db\`.\`$table\` TO '$SEARCH_USER'@'$host';"
        done
    done
    client <<<"$sql"
}

ensure_app_user() {
    local pw me sql
    pw=$(app_password make)
    # Earlier versions granted everything on every database: no global rights at all.
    sql=$(account_sql "$APP_USER" "$pw")
    # root without a password is reachable only through the socket in DIR.
    me=$(uname -n)
    sql+="DROP USER IF EXISTS ''@'localhost', ''@'$me', 'root'@'127.0.0.1', 'root'@'::1', 'root'@'$me';"
    # Feed the statements on stdin so that the password never shows in a process list.
    client <<<"$sql"
    ensure_search_user
}

# The rights of the app user on database $1, and no more: reading and writing rows, the
# numbering procedure, TRUNCATE of the register for the maintenance reset (DROP on those three
# tables only), and what the dump tool needs (LOCK TABLES, SHOW VIEW; the program's dumps leave
# the triggers out, so no TRIGGER, which earlier versions granted).
grant_app_user() {
    local db=$1 host table sql=""
    for host in localhost 127.0.0.1; do
        sql+="GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE, LOCK TABLES, SHOW VIEW"
        sql+=" ON \`$db\`.* TO '$APP_USER'@'$host';"
        sql+="REVOKE TRIGGER ON \`$db\`.* FROM '$APP_USER'@'$host';"
        for table in servizi trasport sequence; do
            sql+="GRANT DROP ON \`$db\`.\`$table\` TO '$APP_USER'@'$host';"
        done
    done
    client <<<"$sql"
    grant_search_user "$db"
}

cmd_start() {
    set_dir "${1:-}" create
    local port=${2:-$DEFAULT_PORT} pid user_opt i
    [[ "$port" =~ ^[0-9]+$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || die "invalid port '$port'"
    PORT=$port
    check_owner
    lock_dir

    if pid=$(server_pid); then
        for ((i = 0; i < WAIT_SECONDS * 5; i++)); do
            ping_ok && break
            sleep 0.2
        done
        if ping_ok; then
            ensure_app_user
            if [ "$(client -N -B -e 'SELECT CONCAT(@@secure_file_priv, "|", @@tmpdir)')" != "$FILES/|$TMPD" ]; then
                echo "server.sh: the server of $DIR was started by an earlier version and may read and" \
                     "write any file or shares its temporary folder with other servers: stop it" \
                     "(server.sh stop $DIR) and start it again" >&2
            fi
            echo "Server already running for $DIR (pid $pid)"
            return 0
        fi
        echo "Server of $DIR (pid $pid) does not answer: stopping it" >&2
        stop_pid "$pid"
    fi
    rm -f "$PIDFILE" "$SOCK" "$SOCK.lock"

    chmod 700 "$DIR"
    private_tmp
    [ -d "$DATA/mysql" ] || init_datadir
    # The only folder where the server may read or write files (LOAD DATA, INTO OUTFILE).
    mkdir -p "$FILES"
    chmod 700 "$FILES"

    user_opt=$(root_opt)
    mark_logs
    # setsid: the server must outlive this script and its terminal.
    # shellcheck disable=SC2086
    setsid mariadbd --no-defaults \
        --datadir="$DATA" --socket="$SOCK" --port="$port" --bind-address=127.0.0.1 \
        --pid-file="$PIDFILE" --log-error="$ERRLOG" \
        --innodb-log-file-size=16M --innodb-buffer-pool-size=256M \
        --skip-name-resolve --character-set-server=utf8mb4 --collation-server="$COLLATION" \
        --secure-file-priv="$FILES" --tmpdir="$TMPD" \
        $user_opt </dev/null >>"$DIR/stdout.log" 2>&1 7>&- &
    pid=$!

    for ((i = 0; i < WAIT_SECONDS * 5; i++)); do
        if ping_ok; then
            pid=$(server_pid) || pid=$!
            ensure_app_user
            echo "Server running for $DIR (pid $pid, port $port, socket $SOCK)"
            return 0
        fi
        if ! pid_alive "$pid" && ! server_pid >/dev/null; then
            show_log
            port_taken && die "port $port on 127.0.0.1 is taken by another program: choose a free one" \
                "(./sirpalo.sh reads it from SIRPALO_DB_PORT, e.g. SIRPALO_DB_PORT=3417 ./sirpalo.sh run)"
            die "mariadbd exited during start-up"
        fi
        sleep 0.2
    done
    show_log
    stop_pid "$pid" || true
    die "mariadbd did not answer within $WAIT_SECONDS s"
}

# Ask politely, then TERM, then KILL.
stop_pid() {
    local pid=$1
    ADMIN_TIMEOUT=$WAIT_SECONDS admin shutdown >/dev/null 2>&1 || true
    wait_gone "$pid" 20 && return 0
    echo "Server (pid $pid) still running: sending SIGTERM" >&2
    kill -TERM "$pid" 2>/dev/null || true
    wait_gone "$pid" 20 && return 0
    echo "Server (pid $pid) still running: sending SIGKILL" >&2
    kill -KILL "$pid" 2>/dev/null || true
    wait_gone "$pid" 10 || die "cannot stop pid $pid"
}

cmd_stop() {
    set_dir "${1:-}"
    local pid
    [ -d "$DIR" ] && [ -O "$DIR" ] && lock_dir
    if ! pid=$(server_pid); then
        rm -f "$PIDFILE"
        echo "Server for $DIR is not running"
        return 0
    fi
    stop_pid "$pid"
    rm -f "$PIDFILE"
    echo "Server for $DIR stopped"
}

cmd_status() {
    set_dir "${1:-}"
    local pid
    if pid=$(server_pid); then
        echo "running (pid $pid)"
        return 0
    fi
    echo "stopped"
    return 3
}

require_running() {
    server_pid >/dev/null && ping_ok || die "the server for $DIR is not running (server.sh start $DIR)"
}

has_schema() {
    local n
    n=$(client -N -B -e "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$1' AND TABLE_NAME = 'servizi'")
    [ "$n" != 0 ]
}

create_database() {
    client -e "CREATE DATABASE IF NOT EXISTS \`$1\` CHARACTER SET utf8mb4 COLLATE $COLLATION"
}

# Schema, numbering procedure and lookup rows; the initial section password travels on stdin.
load_tables() {
    local db=$1 init=${SIRPALO_INIT_PASSWORD:-sirpalo}
    client "$db" <"$HERE/schema.sql"
    client "$db" <"$HERE/servizi_blocchi.sql"
    client "$db" <"$HERE/gestvol_versione.sql"
    client "$db" <"$HERE/soci_versione.sql"
    client "$db" <"$HERE/sequence.sql"
    { printf 'SET @init_password = %s;\n' "$(sql_quote "$init")"; cat "$HERE/lookups.sql"; } | client "$db"
}

load_schema() {
    load_tables "$1"
    grant_app_user "$1"
}

# The tables of a new database, one per line.
schema_tables() { sed -n 's/^CREATE TABLE \([A-Za-z0-9_]*\).*/\1/p' "$HERE/schema.sql"; }

# The tables of a new database that $1 lacks, one per line.
missing_tables() {
    local db=$1 t have
    have=$(client -N -B -e "SELECT LOWER(TABLE_NAME) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$db'")
    for t in $(schema_tables); do
        grep -qx "${t,,}" <<<"$have" || echo "$t"
    done
}

# A dump of some tables loaded into an empty database: the tables it lacks are made as a new
# database has them, with their lookup rows, copied from a scratch database; those it has stay
# as they are.
add_missing_tables() {
    local db=$1 missing=$2 scratch="${1}__new" t sql=""
    [ -n "$missing" ] || return 0
    client -e "DROP DATABASE IF EXISTS \`$scratch\`"
    create_database "$scratch"
    load_tables "$scratch"
    for t in $missing; do
        sql+="CREATE TABLE \`$db\`.\`$t\` LIKE \`$scratch\`.\`$t\`;"
        sql+="INSERT INTO \`$db\`.\`$t\` SELECT * FROM \`$scratch\`.\`$t\`;"
    done
    client <<<"$sql" || { client -e "DROP DATABASE IF EXISTS \`$scratch\`"; die "cannot add the tables of $db"; }
    client -e "DROP DATABASE \`$scratch\`"
    echo "Database $db lacked tables, now made as in a new database:" $missing
}

cmd_createdb() {
    set_dir "${1:-}"
    local db=${2:-} extra=${3:-} missing
    check_dbname "$db"
    [ -z "$extra" ] || [ "$extra" = demo ] || die "unknown option '$extra' (expected: demo)"
    require_running
    create_database "$db"
    missing=$(missing_tables "$db")
    # Any table of ours is data to keep: the schema's own load would drop it.
    if [ "$missing" != "$(schema_tables)" ]; then
        # Made by this or an earlier version, or loaded from a dump (which holds neither the
        # procedure, nor the triggers, nor the block counts, and maybe only some tables): its
        # data stays; its tables, the procedure, the triggers and the rights of the app user
        # become the current ones.
        add_missing_tables "$db" "$missing"
        client "$db" <"$HERE/upgrade.sql"
        client "$db" <"$HERE/servizi_blocchi.sql"
        client "$db" <"$HERE/gestvol_versione.sql"
        client "$db" <"$HERE/soci_versione.sql"
        client "$db" <"$HERE/sequence.sql"
        grant_app_user "$db"
        echo "Database $db kept its data: tables, procedure, triggers and rights brought up to date"
        return 0
    fi
    echo "Creating database $db${extra:+ with demo data (a minute or two)}..."
    load_schema "$db"
    if [ "$extra" = demo ]; then
        # demo.sql sets the size of the register that gen_register.sql then generates.
        # Its output is the statistics' table of ANALYZE; failures still show on stderr.
        cat "$HERE/demo.sql" "$HERE/gen_register.sql" "$HERE/gen_persons.sql" "$HERE/servizi_blocchi.sql" |
            client "$db" >/dev/null
        echo "Database $db created with schema, lookups and demo data"
    else
        echo "Database $db created with schema and lookups"
    fi
}

cmd_freshdb() {
    set_dir "${1:-}"
    local db=${2:-}
    check_dbname "$db"
    require_running
    if ! client -e "DROP DATABASE IF EXISTS \`$db\`" 2>"$DIR/drop.err"; then
        # ERROR 1010: the server dropped every table it knows, but its folder still holds a file
        # it did not make (seen: a trigger file's backup that an interrupted statement left).
        # The database is being thrown away: those files go too, and the drop is tried again.
        grep -q '^ERROR 1010 ' "$DIR/drop.err" || { cat "$DIR/drop.err" >&2; die "cannot drop database $db"; }
        echo "server.sh: files left in the folder of $db removed:" $(ls "$DATA/$db") >&2
        find "$DATA/$db" -mindepth 1 -maxdepth 1 -type f -delete
        client -e "DROP DATABASE IF EXISTS \`$db\`"
    fi
    create_database "$db"
    load_schema "$db"
    echo "Database $db re-created with schema and lookups"
}

cmd_genregister() {
    set_dir "${1:-}"
    local db=${2:-} n=${3:-} t0 t1
    check_dbname "$db"
    [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] || die "invalid number of services '$n'"
    require_running
    has_schema "$db" || die "database $db has no schema (server.sh createdb $DIR $db)"
    t0=${EPOCHREALTIME/,/.}
    # The counts per block are rebuilt once at the end rather than by a trigger at every row.
    { printf 'SET @gen_count = %d;\n' "$n"; echo 'DROP TRIGGER IF EXISTS servizi_blocchi_ins;'
      cat "$HERE/gen_register.sql" "$HERE/gen_persons.sql" "$HERE/servizi_blocchi.sql"; } | client "$db"
    t1=${EPOCHREALTIME/,/.}
    awk -v n="$n" -v db="$db" -v a="$t0" -v b="$t1" \
        'BEGIN { printf "Generated %d services in %s in %.1f s\n", n, db, b - a }'
}

cmd_genstaff() {
    set_dir "${1:-}"
    local db=${2:-} n=${3:-}
    check_dbname "$db"
    [[ "$n" =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] || die "invalid number of people '$n'"
    require_running
    has_schema "$db" || die "database $db has no schema (server.sh createdb $DIR $db)"
    { printf 'SET @gen_staff = %d;\n' "$n"; cat "$HERE/gen_staff.sql"; } | client "$db"
}

cmd_password() {
    set_dir "${1:-}"
    app_password
    echo
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
    start) cmd_start "$@" ;;
    stop) cmd_stop "$@" ;;
    status) cmd_status "$@" ;;
    createdb) cmd_createdb "$@" ;;
    freshdb) cmd_freshdb "$@" ;;
    genregister) cmd_genregister "$@" ;;
    genstaff) cmd_genstaff "$@" ;;
    password) cmd_password "$@" ;;
    *) usage ;;
esac
