#!/bin/sh
# Runs every benchmark of a build folder and prints their table and ratios.
#   bench/run.sh BUILD_DIR [benchmark options, e.g. --benchmark_filter=Topic]
# Uses BUILD_DIR/statutes/normaris.dat as the large library if it exists
# (or $NORMARIS_BENCH_LIBRARY), else a synthetic one built on first use.
set -e
if [ $# -lt 1 ]; then
    echo "Aufruf: bench/run.sh BUILD_DIR [Optionen]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
ninja -C "$build" normaris_bench >/dev/null
if [ -z "$NORMARIS_BENCH_LIBRARY" ] && [ -f "$build/statutes/normaris.dat" ]; then
    NORMARIS_BENCH_LIBRARY="$build/statutes/normaris.dat"
    export NORMARIS_BENCH_LIBRARY
fi
# Repeated and interleaved, so that the ratios compare medians taken under
# the same conditions.
"$build/bin/normaris_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
for script in "$here"/*_bench.sh; do
    [ -f "$script" ] || continue
    echo
    echo "== $(basename "$script")"
    sh "$script" "$build"
done
