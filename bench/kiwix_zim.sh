#!/bin/sh
# A ZIM file of the statute corpus for the side-by-side measurements with
# kiwix-search: each statute's index.md rendered by cmark into one HTML page
# (title from its front matter), packed by zimwriterfs with its full-text
# index. The file is written beside the target and moved there at the end,
# so a reader never sees half a file.
#   bench/kiwix_zim.sh CORPUS_FOLDER TARGET.zim [SCRATCH_FOLDER]
# CORPUS_FOLDER holds gesetze/<letter>/<slug>/index.md. Needs cmark and
# zimwriterfs (zim-tools) and python3 (for the illustration).
set -e
if [ "$1" = "--page" ]; then
    # One statute: front matter off, its Title as the page title.
    source=$2; target=$3
    title=$(awk 'NR == 1 && $0 == "---" { inside = 1; next }
                 inside && /^Title: / { sub(/^Title: /, ""); print; exit }
                 inside && $0 == "---" { exit }' "$source")
    {
        printf '<!DOCTYPE html>\n<html lang="de"><head><meta charset="utf-8"><title>'
        printf '%s' "$title" | sed 's/&/\&amp;/g; s/</\&lt;/g; s/>/\&gt;/g'
        printf '</title></head><body>\n'
        awk 'NR == 1 && $0 == "---" { inside = 1; next }
             inside { if ($0 == "---") inside = 0; next }
             { print }' "$source" | cmark --safe
        printf '</body></html>\n'
    } > "$target"
    exit 0
fi
if [ $# -lt 2 ]; then
    echo "Aufruf: bench/kiwix_zim.sh KORPUSORDNER ZIEL.zim [ARBEITSORDNER]" >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
target=$2
scratch=${3:-$(mktemp -d)}
script=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
if [ ! -d "$corpus/gesetze" ]; then
    echo "Kein Korpus in $corpus (gesetze/ fehlt)" >&2
    exit 1
fi
html="$scratch/html"
rm -rf "$html"
mkdir -p "$html"
jobs=${JOBS:-4}
find "$corpus/gesetze" -mindepth 3 -maxdepth 3 -name index.md | sort |
    while read -r file; do
        slug=$(basename "$(dirname "$file")")
        printf '%s\n%s\n' "$file" "$html/$slug.html"
    done | xargs -d '\n' -n 2 -P "$jobs" sh "$script" --page
{
    printf '<!DOCTYPE html>\n<html lang="de"><head><meta charset="utf-8"><title>Gesetze</title></head><body><ul>\n'
    ls "$html" | grep -v '^index\.html$' | sed 's/\(.*\)\.html$/<li><a href="\1.html">\1<\/a><\/li>/'
    printf '</ul></body></html>\n'
} > "$html/index.html"
# A plain 48x48 PNG: the illustration zimwriterfs requires.
python3 -c '
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
rows = b"".join(b"\x00" + b"\x2a\x4d\x7a" * 48 for _ in range(48))
sys.stdout.buffer.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 48, 48, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))' > "$html/illustration.png"
partial="$(dirname "$target")/.$(basename "$target").partial"
rm -f "$partial"
zimwriterfs -J "$jobs" --welcome=index.html --illustration=illustration.png \
    --language=deu --title=Gesetze --description="Bundesgesetze" \
    --creator=Bund --publisher=Normaris --name=gesetze "$html" "$partial"
mv -f "$partial" "$target"
echo "$target: $(du -m "$target" | cut -f1) MB, $(ls "$html" | wc -l) Seiten"
