#!/usr/bin/env bash
# Builds the statute library from the corpus and opens it in the viewer.
#   scripts/statutes.sh [KORPUS] [--import-only] [THEMA]
# KORPUS: the corpus archive (gesetze-de.tar.xz) or an unpacked folder in the
# same format (gesetze/<Buchstabe>/<Name>/index.md); default
# ../shared/corpus/gesetze-de.tar.xz beside the repository.
# The library lands in build/statutes/ (normaris.dat, pdf/, normaris.log)
# together with the viewer and normrate, because the viewer reads the
# normaris.dat of its own program folder. THEMA: a topic to show first.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NORMARIS_BUILD_DIR:-$top/build}
corpus=""
import_only=0
topic=()
for arg in "$@"; do
    case "$arg" in
        --import-only) import_only=1 ;;
        -h|--help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *)
            if [ -z "$corpus" ] && { [ -e "$arg" ] || [[ "$arg" == *.tar.xz ]]; }; then
                corpus=$arg
            else
                topic+=("$arg")
            fi
            ;;
    esac
done
if [ -z "$corpus" ]; then
    corpus="$top/../shared/corpus/gesetze-de.tar.xz"
fi
if [ ! -e "$corpus" ]; then
    echo "Korpus nicht gefunden: $corpus" >&2
    exit 1
fi

# Packages and the build come from the project's setup script.
if [ -x "$top/scripts/setup.sh" ]; then
    "$top/scripts/setup.sh"
fi
program="$build/bin/normaris-build"
if [ ! -x "$program" ]; then
    echo "$program fehlt; bitte zuerst bauen (scripts/setup.sh)" >&2
    exit 1
fi

# An archive is unpacked once into the build folder, never into the sources.
if [ -f "$corpus" ]; then
    unpacked="$build/corpus"
    if [ ! -d "$unpacked/gesetze" ] || [ "$corpus" -nt "$unpacked/.unpacked" ]; then
        echo "Entpacke $corpus nach $unpacked ..."
        rm -rf "$unpacked"
        mkdir -p "$unpacked"
        tar -xJf "$corpus" -C "$unpacked"
        touch "$unpacked/.unpacked"
    fi
    corpus=$unpacked
fi

library="$build/statutes"
mkdir -p "$library"
"$program" import "$corpus" "$library/normaris.dat"

# The program folder: the viewer and its companions beside the library.
# Hard links or copies, not symbolic links: the viewer finds its folder
# through its own resolved path.
for file in normaris normaris-help-reader normrate normaris.chm; do
    if [ -e "$build/bin/$file" ]; then
        rm -f "$library/$file"
        ln "$build/bin/$file" "$library/$file" 2>/dev/null || cp -p "$build/bin/$file" "$library/$file"
    fi
done

if [ "$import_only" -eq 1 ]; then
    echo "Bibliothek: $library/normaris.dat"
    exit 0
fi
if [ ! -x "$library/normaris" ]; then
    echo "Der Betrachter ($build/bin/normaris) fehlt; die Bibliothek liegt in $library/normaris.dat" >&2
    exit 1
fi
exec "$library/normaris" "${topic[@]}"
