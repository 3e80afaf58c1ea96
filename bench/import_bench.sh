#!/bin/sh
# Import of the statute corpus: time and peak memory of the whole import
# beside the floor (every file's Markdown rendered by md4c alone, one
# thread), their ratio, the database size beside the Markdown size, and the
# peak memory of importing a quarter of the corpus (bounded memory: about
# the same as for the whole).
#   bench/import_bench.sh BUILD_DIR [CORPUS_FOLDER]
# The corpus folder defaults to BUILD_DIR/corpus, unpacked there from
# ../shared/corpus/gesetze-de.tar.xz if missing.
set -e
if [ $# -lt 1 ]; then
    echo "Aufruf: bench/import_bench.sh BUILD_DIR [KORPUSORDNER]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$build/corpus}
archive="$here/../../shared/corpus/gesetze-de.tar.xz"
if [ ! -d "$corpus/gesetze" ]; then
    if [ ! -f "$archive" ]; then
        echo "Korpus nicht gefunden ($archive); Messung übersprungen"
        exit 0
    fi
    mkdir -p "$corpus"
    tar -xJf "$archive" -C "$corpus"
fi
ninja -C "$build" normaris-build >/dev/null
program="$build/bin/normaris-build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A quarter of the statutes: those of the letters a to d.
mkdir -p "$scratch/part/gesetze"
for letter in a b c d; do
    ln -s "$corpus/gesetze/$letter" "$scratch/part/gesetze/$letter"
done

floor=$("$program" import --render-only "$corpus")
full=$("$program" import "$corpus" "$scratch/full/normaris.dat" 2>/dev/null)
part=$("$program" import "$scratch/part" "$scratch/part/normaris.dat" 2>/dev/null)

# "..., 1.28 s" and "Markdown 152.5 MB, Datenbank 735.4 MB, 79.5 s, Spitzenspeicher 124.0 MB; ..."
floor_s=$(echo "$floor" | sed -n 's/.*, \([0-9.]*\) s$/\1/p')
import_s=$(echo "$full" | sed -n 's/.*Datenbank [0-9.]* MB, \([0-9.]*\) s,.*/\1/p')
markdown_mb=$(echo "$full" | sed -n 's/^Markdown \([0-9.]*\) MB.*/\1/p')
database_mb=$(echo "$full" | sed -n 's/.*Datenbank \([0-9.]*\) MB.*/\1/p')
peak_mb=$(echo "$full" | sed -n 's/.*Spitzenspeicher \([0-9.]*\) MB.*/\1/p')
part_peak_mb=$(echo "$part" | sed -n 's/.*Spitzenspeicher \([0-9.]*\) MB.*/\1/p')
part_markdown_mb=$(echo "$part" | sed -n 's/^Markdown \([0-9.]*\) MB.*/\1/p')
timing=$(tail -n 1 "$scratch/full/normaris.log")

echo "$full" | head -n 1
echo "$timing"
awk -v f="$floor_s" -v i="$import_s" -v m="$markdown_mb" -v d="$database_mb" -v p="$peak_mb" \
    -v pp="$part_peak_mb" -v pm="$part_markdown_mb" 'BEGIN {
    printf "%-34s %10s %10s %7s %7s\n", "", "s", "floor s", "ratio", "target"
    r = i / f
    printf "%-34s %10.1f %10.2f %7.1f %7.1f %s\n", "import (whole corpus)", i, f, r, 3.0, (r <= 3.0 ? "ok" : "OVER")
    printf "%-34s %10.1f MB\n", "Markdown", m
    printf "%-34s %10.1f MB (%.1fx the Markdown)\n", "database", d, d / m
    printf "%-34s %10.1f MB\n", "peak memory, whole corpus", p
    printf "%-34s %10.1f MB (%.1f MB of Markdown)\n", "peak memory, letters a-d", pp, pm
}'
