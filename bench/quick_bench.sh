#!/bin/sh
# The quick search as a whole process against kiwix-search (Debian's
# kiwix-tools) on the same corpus: the first result page of
# "normaris-build search --quick" and kiwix-search's answer, median of 15
# runs each, and their ratio.
#   bench/quick_bench.sh BUILD_DIR
# Library: $NORMARIS_BENCH_LIBRARY or BUILD_DIR/statutes/normaris.dat; ZIM:
# $NORMARIS_KIWIX_ZIM or /work/kiwix/statutes.zim. Skipped without either.
set -e
build=$(cd "$1" && pwd)
library=${NORMARIS_BENCH_LIBRARY:-$build/statutes/normaris.dat}
zim=${NORMARIS_KIWIX_ZIM:-/work/kiwix/statutes.zim}
if [ ! -f "$library" ] || [ ! -f "$zim" ] || ! command -v kiwix-search >/dev/null 2>&1; then
    echo "quick_bench: Bibliothek, ZIM-Datei oder kiwix-search fehlt; übersprungen"
    exit 0
fi
median() {
    # median of 15 wall-clock runs of "$@", in milliseconds
    for i in $(seq 15); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        echo $(( (end - start) / 1000 ))
    done | sort -n | sed -n 8p
}
printf "%-40s %12s %12s %7s\n" "query" "normaris us" "kiwix us" "ratio"
for query in "Gesetz" "Prüfung wiederkehrende Druckbehälter" "Schadensersatz unerlaubte Handlung" \
             "Kündigung Arbeitsverhältnis Frist" "§ 823 BGB"; do
    ours=$(median "$build/bin/normaris-build" search --quick "$library" --page 1 -- "$query")
    theirs=$(median kiwix-search "$zim" "$query")
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    printf "%-40s %12s %12s %7s\n" "$query" "$ours" "$theirs" "$ratio"
done
