#!/bin/bash
# Builds the benchmarks and runs them one after the other, each under its own X server (xvfb-run,
# a 1024x768 screen as the operators' ones), on the real-size registers they generate on first use
# (1,000,000 services, 20,000 staff, 100,000 members: a few minutes the first time).
# Prints a summary and exits non-zero when any benchmark does (a target or a growth limit missed).
#
#   bench/run.sh                      every benchmark
#   bench/run.sh bench_soci bench_staff   only these
#
# SIRPALO_BUILD: the build folder (default build/ of the source tree); SIRPALO_JOBS: parallel
# jobs of the build (default every core); SIRPALO_BENCH_SERVICES: services of the large register
# (default 1000000; another size is a database of its own, generated on its first use).
# Without xvfb-run the benchmarks run offscreen and say so.
set -u
src=$(cd "$(dirname "$0")/.." && pwd)
build=${SIRPALO_BUILD:-$src/build}
jobs=${SIRPALO_JOBS:-$(nproc)}

if [ $# -gt 0 ]; then
    benches=("$@")
else
    benches=()
    for f in "$src"/bench/bench_*.cpp; do
        benches+=("$(basename "$f" .cpp)")
    done
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo || exit 1
fi
cmake --build "$build" -j "$jobs" --target "${benches[@]}" || exit 1

# xvfb-run keeps its files under TMPDIR: a folder of the benchmark server's, not the shared /tmp.
export TMPDIR=$build/bench/server/scratch
mkdir -p "$TMPDIR"

echo "== large register: ${SIRPALO_BENCH_SERVICES:-1000000} services"
failed=()
for b in "${benches[@]}"; do
    echo "== $b ($(date -u +%H:%M:%S), load $(cut -d' ' -f1-3 /proc/loadavg))"
    if command -v xvfb-run >/dev/null; then
        xvfb-run -a -s "-screen 0 1024x768x24" "$build/bench/$b"
    else
        "$build/bench/$b"
    fi
    rc=$?
    [ $rc -eq 0 ] || failed+=("$b (exit $rc)")
done

echo "== $((${#benches[@]} - ${#failed[@]})) of ${#benches[@]} benchmarks within their targets"
if [ ${#failed[@]} -gt 0 ]; then
    printf 'missed: %s\n' "${failed[@]}"
    exit 1
fi
