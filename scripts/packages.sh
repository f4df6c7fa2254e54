#!/usr/bin/env bash
# Installs the Debian packages that are missing, as the account allows:
#   packages.sh [--optional PACKAGE WHAT_IS_LOST]... PACKAGE...
# Root installs with apt-get, a normal account through sudo. When that is not possible (no sudo,
# or sudo or apt-get fails), a missing required package stops with the exact command root must
# run (exit 1); a missing optional package only says what stays missing until it is installed
# (exit 0).
set -uo pipefail

required=() optional=() lost=()
while [ $# -gt 0 ]; do
    if [ "$1" = --optional ]; then
        [ $# -ge 3 ] || { echo "usage: packages.sh [--optional PACKAGE WHAT_IS_LOST]... PACKAGE..." >&2; exit 2; }
        optional+=("$2") lost+=("$3")
        shift 3
    else
        required+=("$1")
        shift
    fi
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing=() missing_optional=() missing_lost=()
for p in "${required[@]}"; do installed "$p" || missing+=("$p"); done
for i in "${!optional[@]}"; do
    installed "${optional[$i]}" || { missing_optional+=("${optional[$i]}"); missing_lost+=("${lost[$i]}"); }
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_optional[@]} -eq 0 ] && exit 0

# How this account installs: directly as root, through sudo, or not at all.
runner=()
can_install=yes
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        runner=(sudo)
    else
        can_install=no
    fi
fi

# apt_install PACKAGE...: true when they were installed. The private server is started by the
# program's own script: the package must not start a system one (no recommends, no prompts).
apt_install() {
    [ "$can_install" = yes ] || return 1
    "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
        "${runner[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

how="apt-get"
[ ${#runner[@]} -gt 0 ] && how="sudo apt-get"

if [ ${#missing[@]} -gt 0 ]; then
    if [ "$can_install" = yes ]; then
        echo "Installing the Debian packages that are missing with $how (a few minutes): ${missing[*]}"
    fi
    if ! apt_install "${missing[@]}"; then
        echo >&2
        if [ "$can_install" = yes ]; then
            echo "The Debian packages that are missing could not be installed with $how: ${missing[*]}" >&2
        else
            echo "These Debian packages are missing and this account cannot install them (it is not root and has no sudo): ${missing[*]}" >&2
        fi
        echo "Ask root to install them once, then run this command again:" >&2
        echo "    apt-get install -y --no-install-recommends ${missing[*]} ${missing_optional[*]}" >&2
        echo "Nothing was built or started." >&2
        exit 1
    fi
fi

for i in "${!missing_optional[@]}"; do
    p=${missing_optional[$i]}
    if [ "$can_install" = yes ]; then
        echo "Installing the Debian package that is missing with $how: $p"
    fi
    if ! apt_install "$p"; then
        echo "The Debian package $p is not installed: ${missing_lost[$i]} until root installs it with:" >&2
        echo "    apt-get install -y --no-install-recommends $p" >&2
    fi
done
exit 0
