#!/usr/bin/env bash
# Fetches chmlib's Debian source and unpacks it into DIR (for the fuzz build,
# which compiles it with the sanitizers: -DNORMARIS_CHMLIB_SOURCE=DIR/chmlib).
# The source lists are a private copy of the system's package sources; the
# system's own apt state is left alone.
#   fuzz/chmlib-source.sh DIR
set -euo pipefail
dir=${1:?"usage: fuzz/chmlib-source.sh DIR"}
[ -f "$dir/chmlib/src/chm_lib.c" ] && exit 0
mkdir -p "$dir"
# apt takes relative paths as relative to its own folder.
dir=$(cd "$dir" && pwd)
state=$dir/apt
mkdir -p "$state/lists/partial"

sources=$state/sources.list
: >"$sources"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$file" ] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$file" >>"$sources"
done
parts=$state/parts
mkdir -p "$parts"
for file in /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] && sed 's/^Types:.*/Types: deb-src/' "$file" >"$parts/$(basename "$file")"
done

apt=(-o Dir::Etc::SourceList="$sources" -o Dir::Etc::SourceParts="$parts" -o Dir::State::Lists="$state/lists"
     -o Debug::NoLocking=1)
apt-get "${apt[@]}" -qq update
(cd "$dir" && apt-get "${apt[@]}" -qq source --download-only chmlib)
dsc=$(ls "$dir"/chmlib_*.dsc | head -n 1)
rm -rf "$dir/chmlib"
# apt checked the files against the signed index; the .dsc signature itself
# would need keyrings that are not installed.
dpkg-source --no-check -x "$dsc" "$dir/chmlib" >/dev/null
[ -f "$dir/chmlib/src/chm_lib.c" ]
