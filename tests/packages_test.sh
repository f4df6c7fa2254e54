#!/usr/bin/env bash
# The package step of the two commands, run against stand-ins for dpkg-query, apt-get, sudo and
# id on a PATH of their own, so that no package on this machine is touched: root installs
# directly, a normal account through sudo, and without sudo (or when sudo fails) the exact
# command for root is shown; a missing optional package never stops.
set -uo pipefail
script="$(cd "$(dirname "$0")/.." && pwd)/scripts/packages.sh"
work=$(mktemp -d "$PWD/packages-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

# make_stubs DIR WITH_SUDO
make_stubs() {
    local dir=$1 t
    mkdir -p "$dir"
    for t in env grep; do ln -s "$(command -v $t)" "$dir/$t"; done
    cat >"$dir/dpkg-query" <<'STUB'
#!/bin/bash
for p in $STUB_INSTALLED; do [ "$p" = "${!#}" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
STUB
    cat >"$dir/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get via=${STUB_VIA:-direct} $*" >>"$STUB_LOG"
STUB
    cat >"$dir/id" <<'STUB'
#!/bin/bash
echo "$STUB_UID"
STUB
    if [ "$2" = yes ]; then
        cat >"$dir/sudo" <<'STUB'
#!/bin/bash
if [ -n "${STUB_SUDO_FAILS:-}" ]; then echo "sudo: a password is required" >&2; exit 1; fi
STUB_VIA=sudo exec "$@"
STUB
    fi
    chmod +x "$dir"/*
}
make_stubs "$work/with-sudo" yes
make_stubs "$work/no-sudo" no

req="cmake qt6-base-dev"
note='"Calcolatrice" will stay silent'

# check NAME UID SUDO(yes|no|fails) INSTALLED EXPECTED_RC EXPECTED_APT_LINES STDERR_PATTERN
check() {
    local name=$1 uid=$2 sudo=$3 have=$4 want_rc=$5 want_apt=$6 pattern=$7 dir rc apt fails=
    dir="$work/with-sudo"
    [ "$sudo" = no ] && dir="$work/no-sudo"
    [ "$sudo" = fails ] && fails=1
    : >"$work/log"
    env -i PATH="$dir" STUB_LOG="$work/log" STUB_UID="$uid" STUB_INSTALLED="$have" \
        STUB_SUDO_FAILS="$fails" \
        "$BASH" "$script" --optional x11-apps "$note" $req >"$work/out" 2>"$work/err"
    rc=$?
    apt=$(cat "$work/log")
    if [ "$rc" != "$want_rc" ] || [ "$apt" != "$want_apt" ] ||
            { [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$work/err"; }; then
        echo "FAIL $name: exit $rc (want $want_rc)"
        echo "  apt-get calls:"; sed 's/^/    /' "$work/log"
        echo "  wanted:"; sed 's/^/    /' <<<"$want_apt"
        echo "  stderr:"; sed 's/^/    /' "$work/err"
        echo "  wanted on stderr: $pattern"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

upd="update -qq"
ins="install -y -qq --no-install-recommends"
check "nothing missing" 1000 no "cmake qt6-base-dev x11-apps" 0 "" ""
check "root installs directly" 0 no "cmake" 0 \
"apt-get via=direct $upd
apt-get via=direct $ins qt6-base-dev
apt-get via=direct $upd
apt-get via=direct $ins x11-apps" ""
check "normal account through sudo" 1000 yes "cmake x11-apps" 0 \
"apt-get via=sudo $upd
apt-get via=sudo $ins qt6-base-dev" ""
check "no sudo, required missing" 1000 no "cmake" 1 "" \
"apt-get install -y --no-install-recommends qt6-base-dev x11-apps"
check "no sudo, only the calculator missing" 1000 no "cmake qt6-base-dev" 0 "" \
"x11-apps is not installed: \"Calcolatrice\" will stay silent until root installs it"
check "sudo refused, required missing" 1000 fails "x11-apps" 1 "" \
"apt-get install -y --no-install-recommends cmake qt6-base-dev"
check "sudo refused, only the calculator missing" 1000 fails "cmake qt6-base-dev" 0 "" \
"\"Calcolatrice\" will stay silent"

# The run command passes the calculator as optional, with the same words.
grep -qF -- "--optional x11-apps '$note'" "$(dirname "$script")/../sirpalo.sh" ||
    { echo "FAIL sirpalo.sh does not pass x11-apps as optional"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
