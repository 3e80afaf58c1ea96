#!/bin/sh
# Searches as whole processes, as a user starts them from a terminal:
# "normaris-build search" against its floor (the window's MATCH statement
# stepped to the end by a process that does nothing else) and against
# kiwix-search on a ZIM of the same corpus (bench/kiwix_zim.sh makes one).
#   bench/search_process_bench.sh BUILD_DIR
# The library: $NORMARIS_BENCH_LIBRARY, else BUILD_DIR/statutes/normaris.dat;
# the ZIM: $NORMARIS_BENCH_ZIM, else BUILD_DIR/kiwix/statutes.zim (without
# one, or without kiwix-search, only the floor is compared). Rounds:
# $ROUNDS, 21 by default.
set -e
if [ $# -lt 1 ]; then
    echo "Aufruf: bench/search_process_bench.sh BUILD_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
library=${NORMARIS_BENCH_LIBRARY:-$build/statutes/normaris.dat}
zim=${NORMARIS_BENCH_ZIM:-$build/kiwix/statutes.zim}
rounds=${ROUNDS:-21}
if [ ! -f "$library" ]; then
    echo "Keine Bibliothek ($library); Messung übersprungen"
    exit 0
fi
ninja -C "$build" normaris-build normaris_process_bench >/dev/null
program="$build/bin/normaris-build"
timer="$build/bin/normaris_process_bench"
kiwix=""
if [ -f "$zim" ] && command -v kiwix-search >/dev/null 2>&1; then
    kiwix=$(command -v kiwix-search)
fi
# The search never reads the user's folder; a scratch one keeps it so.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch" XDG_DATA_HOME="$scratch/.local/share"

# compare TITLE EXPRESSION KIWIX_PATTERN SEARCH_ARGUMENTS...
compare() {
    title=$1 expression=$2 pattern=$3
    shift 3
    echo
    echo "== $title: $("$program" search "$library" "$@" | tail -n 1)"
    if [ -n "$kiwix" ] && [ -n "$pattern" ]; then
        "$timer" time "$rounds" normaris-build "$program" search "$library" "$@" \; \
            floor "$timer" match "$library" "$expression" \; \
            kiwix-search "$kiwix" "$zim" "$pattern" \;
    else
        "$timer" time "$rounds" normaris-build "$program" search "$library" "$@" \; \
            floor "$timer" match "$library" "$expression" \;
    fi
}

echo "Last vorher: $(uptime)"
echo "Ziele: normaris-build / floor <= 1.2, normaris-build / kiwix-search <= 1.0"
compare "Prüfung" "content:Prüfung" "Prüfung" Prüfung
compare "Betrieb Sicherheit (beginnen)" "content:Betrieb* AND content:Sicherheit*" "Betrieb* AND Sicherheit*" \
    --mode prefix Betrieb Sicherheit
compare "Betrieb* AND Sicherheit* (Expertenmodus)" "Betrieb* AND Sicherheit*" "Betrieb* AND Sicherheit*" \
    --expert "Betrieb* AND Sicherheit*"
compare "rung (enden)" "rev:gnur*" "" --mode suffix rung
echo "Last nachher: $(uptime)"
