#!/bin/sh
# Import of the statute corpus, all figures in one run:
#   - the import on every processor and on two (taskset -c 0,1): wall time
#     and peak memory, and the peak memory of importing a quarter of the
#     corpus (bounded memory: about the same as for the whole);
#   - two floors: every file's Markdown rendered by md4c alone (one thread),
#     and the full-text index built alone from the library's own words (one
#     thread, one INSERT ... SELECT into the same table, then its merge):
#     SQLite's own cost of the index, the import's longest thread;
#   - the library's size by table, beside the same library in the FTS3 form.
#   bench/import_bench.sh BUILD_DIR [CORPUS_FOLDER]
# The corpus folder defaults to BUILD_DIR/corpus, unpacked there from
# ../shared/corpus/gesetze-de.tar.xz if missing. Needs sqlite3 and taskset.
set -e
if [ $# -lt 1 ]; then
    echo "Aufruf: bench/import_bench.sh BUILD_DIR [KORPUSORDNER]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
corpus=${2:-$build/corpus}
. "$(dirname "$0")/corpus.sh"
unpack_corpus "$corpus_archives/gesetze-de.tar.xz" "$corpus"
ninja -C "$build" normaris-build >/dev/null
program="$build/bin/normaris-build"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# A quarter of the statutes: those of the letters a to d.
mkdir -p "$scratch/part/gesetze"
for letter in a b c d; do
    ln -s "$corpus/gesetze/$letter" "$scratch/part/gesetze/$letter"
done

echo "Last vorher: $(uptime)"
processors=$(nproc)
floor=$("$program" import --render-only "$corpus")
full=$("$program" import "$corpus" "$scratch/full/normaris.dat" 2>/dev/null)
timing=$(tail -n 1 "$scratch/full/normaris.log")
two=""
if [ "$processors" -ge 2 ]; then
    two=$(taskset -c 0,1 "$program" import "$corpus" "$scratch/two/normaris.dat" 2>/dev/null)
fi
fts3=$("$program" import --fts3 "$corpus" "$scratch/fts3/normaris.dat" 2>/dev/null)
part=$("$program" import "$scratch/part" "$scratch/part/normaris.dat" 2>/dev/null)

# The full-text floor: the FTS3 library's copy of the words, taken out
# first (not timed), indexed again into the table the import makes.
sqlite3 "$scratch/words.db" "ATTACH '$scratch/fts3/normaris.dat' AS f;
    CREATE TABLE words(id INTEGER PRIMARY KEY, content TEXT, rev TEXT);
    INSERT INTO words SELECT docid, c0content, c1rev FROM f.fulltext_content;"
create=$(sqlite3 "$scratch/full/normaris.dat" "SELECT sql FROM sqlite_master WHERE name = 'fulltext'")
started=$(date +%s.%N)
sqlite3 "$scratch/index.db" "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;
    ATTACH '$scratch/words.db' AS w; $create;
    BEGIN; INSERT INTO fulltext(docid, content, rev) SELECT id, content, rev FROM w.words; COMMIT;
    INSERT INTO fulltext(fulltext) VALUES('optimize');" >/dev/null
ended=$(date +%s.%N)
echo "Last nachher: $(uptime)"

# "..., 1.28 s" and "Markdown 152.5 MB, Datenbank 276.2 MB, 14.8 s, Spitzenspeicher 205.8 MB; ..."
seconds() { echo "$1" | sed -n 's/.*Datenbank [0-9.]* MB, \([0-9.]*\) s,.*/\1/p'; }
peak() { echo "$1" | sed -n 's/.*Spitzenspeicher \([0-9.]*\) MB.*/\1/p'; }
database() { echo "$1" | sed -n 's/.*Datenbank \([0-9.]*\) MB.*/\1/p'; }
render_s=$(echo "$floor" | sed -n 's/.*, \([0-9.]*\) s$/\1/p')
index_s=$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }')
markdown_mb=$(echo "$full" | sed -n 's/^Markdown \([0-9.]*\) MB.*/\1/p')

echo
echo "$full" | head -n 1
echo "$timing"
awk -v n="$processors" -v f="$(seconds "$full")" -v fp="$(peak "$full")" \
    -v t="$(seconds "$two")" -v tp="$(peak "$two")" -v pp="$(peak "$part")" \
    -v r="$render_s" -v x="$index_s" -v d="$(database "$full")" -v d3="$(database "$fts3")" \
    -v m="$markdown_mb" 'BEGIN {
    printf "%-44s %8s %8s %14s %8s\n", "", "s", "peak MB", "ratio to index", "target"
    printf "%-44s %8.1f %8.1f %14.2f %8s %s\n", "import, all " n " processors", f, fp, f / x, "30 s",
           (f <= 30 ? "ok" : "OVER")
    if (t != "")
        printf "%-44s %8.1f %8.1f %14.2f\n", "import, 2 processors (taskset -c 0,1)", t, tp, t / x
    printf "%-44s %8s %8.1f %14s %8s %s\n", "import of a quarter (letters a-d)", "", pp, "", "300 MB",
           (fp < 300 && pp < 300 ? "ok" : "OVER")
    printf "%-44s %8.2f\n", "floor: md4c rendering alone, 1 thread", r
    printf "%-44s %8.2f\n", "floor: full-text index alone, 1 thread", x
    printf "\n%-44s %8.1f MB (%.1fx the Markdown) target 300 MB %s\n", "library (contentless full-text table)", d,
           d / m, (d <= 300 ? "ok" : "OVER")
    printf "%-44s %8.1f MB\n", "the same with the FTS3 table", d3
}'
echo
echo "Größe nach Tabellen (MB): Bibliothek | FTS3-Form"
sizes() {
    sqlite3 "$1" "SELECT name, round(sum(pgsize) / 1048576.0, 1) FROM dbstat GROUP BY name
                  UNION ALL SELECT '(freie Seiten)', round((SELECT freelist_count FROM pragma_freelist_count)
                      * (SELECT page_size FROM pragma_page_size) / 1048576.0, 1)" | LC_ALL=C sort -t '|' -k1,1
}
sizes "$scratch/full/normaris.dat" >"$scratch/a.txt"
sizes "$scratch/fts3/normaris.dat" >"$scratch/b.txt"
LC_ALL=C join -t '|' -a 1 -a 2 -e '-' -o 0,1.2,2.2 "$scratch/a.txt" "$scratch/b.txt" |
    sort -t '|' -k3,3 -g -r | awk -F '|' '$2 >= 1 || $3 >= 1 || $1 ~ /frei/ { printf "  %-36s %8s %8s\n", $1, $2, $3 }'
