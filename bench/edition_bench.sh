#!/bin/sh
# What --previous adds to the import of the statute corpus: the current
# edition imported with and without the earlier one (January 2022) beside
# it, three times each, alternating; the medians and their ratio. Then the
# synopsis benchmarks on the library made with --previous.
#   bench/edition_bench.sh BUILD_DIR
# The two corpora are unpacked into BUILD_DIR/corpus-editions if missing.
set -e
if [ $# -lt 1 ]; then
    echo "Aufruf: bench/edition_bench.sh BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
. "$(dirname "$0")/corpus.sh"
unpack_corpus "$corpus_archives/gesetze-de.tar.xz" "$build/corpus-editions/current"
unpack_corpus "$corpus_archives/gesetze-de-2022-01.tar.xz" "$build/corpus-editions/2022-01"
ninja -C "$build" normaris-build normaris_bench >/dev/null
program="$build/bin/normaris-build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$program" import "$build/corpus-editions/2022-01" "$scratch/alt.dat" >/dev/null 2>&1
seconds() {
    start=$(date +%s.%N)
    "$program" import "$build/corpus-editions/current" "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk "BEGIN { printf \"%.2f\", $end - $start }"
}
plain=""
previous=""
for run in 1 2 3; do
    plain="$plain $(seconds "$scratch/ohne.dat")"
    previous="$previous $(seconds "$scratch/mit.dat" --previous "$scratch/alt.dat")"
done
median() { echo "$@" | tr ' ' '\n' | sed '/^$/d' | sort -n | sed -n 2p; }
p=$(median $plain)
q=$(median $previous)
echo "Import ohne --previous: $p s (Läufe:$plain)"
echo "Import mit  --previous: $q s (Läufe:$previous)"
echo "Verhältnis: $(awk "BEGIN { printf \"%.3f\", $q / $p }") (erlaubt: 1.30)"
"$program" changes "$scratch/mit.dat" 2>&1 >/dev/null
NORMARIS_EDITION_LIBRARY="$scratch/mit.dat" "$build/bin/normaris_bench" --benchmark_filter=Synopsis \
    --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
