#!/usr/bin/env bash
# Sirpalo's two commands on a Debian 12 machine:
#   ./sirpalo.sh run    install what is missing, build, start the private database with demo
#                       data and start the program
#   ./sirpalo.sh test   install what is missing, build and run every test
# Settings (environment): SIRPALO_DATA (private database folder, default ~/.sirpalo),
# SIRPALO_DB_PORT (default 3407), SIRPALO_DB_PASSWORD (database user "sirpalo"; unset: a random one
# made at the first run and kept only in the data source file $SIRPALO_DATA/odbc.ini),
# SIRPALO_INIT_PASSWORD (initial section passwords of a new database, default "sirpalo").
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="$here/build"

packages=(cmake ninja-build g++ pkg-config
          qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql qt6-translations-l10n qt6-webengine-dev
          libgl-dev libsodium-dev libfontconfig-dev unixodbc unixodbc-dev odbc-mariadb
          mariadb-server mariadb-client xvfb xauth python3)
# What only the running program uses, and may do without: the small calculator xcalc (in
# x11-apps), one of those that "Calcolatrice" looks for.
run_optional=(--optional x11-apps '"Calcolatrice" will stay silent')

# Root installs what is missing, a normal account through sudo; without either, the exact
# command for root is shown and nothing is built.
install_missing() { "$here/scripts/packages.sh" "$@"; }

# Parallel jobs of the build and of the tests: SIRPALO_JOBS, every core by default.
build_jobs="${SIRPALO_JOBS:-$(nproc)}"
case "$build_jobs" in
    ''|*[!0-9]*|0) echo "SIRPALO_JOBS must be a positive number, not '$build_jobs'" >&2; exit 2 ;;
esac

# build_tree [TARGET]: the whole tree, or one target. The compiler's lines go to build/build.log;
# the terminal shows how far the build is, and the end of the log when it fails.
build_tree() {
    local log="$build/build.log"
    mkdir -p "$build"
    echo "Building the program (several minutes on a first run; details in $log)..."
    if ! { cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
           cmake --build "$build" -j"$build_jobs" ${1:+--target "$1"}; } 2>&1 | tee "$log" |
            awk '/^\[[0-9]+\/[0-9]+\]/ {
                     split(substr($1, 2), n, "/"); p = int(n[1] * 10 / n[2]) * 10
                     if (p > shown) { printf "  %d%%", p; shown = p; fflush() }
                 }
                 END { if (shown) print "" }'; then
        echo "The build failed; the end of $log:" >&2
        tail -n 40 "$log" >&2
        return 1
    fi
}

cmd_run() {
    install_missing "${run_optional[@]}" "${packages[@]}"
    build_tree sirpalo
    # The session shares the server with any other session of the same folder; the last to end
    # stops it.
    exec "$here/scripts/session.sh" "${SIRPALO_DATA:-$HOME/.sirpalo}" "${SIRPALO_DB_PORT:-3407}" "$build/sirpalo"
}

cmd_test() {
    install_missing "${packages[@]}"
    build_tree
    ctest --test-dir "$build" --output-on-failure -j"$build_jobs"
}

case "${1:-}" in
    run) cmd_run ;;
    test) cmd_test ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac
