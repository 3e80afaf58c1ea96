#!/usr/bin/env bash
# CI: the Debian package of the built tree. Its contents, AppStream data,
# manual pages, lintian and computed dependencies (unpacked with dpkg -x), then as root a real install: the
# installed viewer started offscreen from its link opens the demo library,
# takes over a second start and a normaris: link through xdg-open; removal
# leaves the user's prefs.dat alone and nothing of the package behind.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NORMARIS_BUILD_DIR:-$top/build}
check=$top/tests/install/check-installed.sh
fail() { echo "FEHLER: $*" >&2; exit 1; }

echo "=== Debian package"
cd "$build"
rm -f normaris_*.deb
cpack -G DEB > cpack.log || { cat cpack.log; fail "cpack"; }
deb=$(echo "$build"/normaris_*.deb)
[ -f "$deb" ] || fail "kein Paket in $build"
dpkg-deb -I "$deb"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
dpkg -x "$deb" "$root"
program=$root/opt/normaris
for file in normaris normrate normaris-build demo/normaris.dat demo/pdf; do
    [ -e "$program/$file" ] || fail "/opt/normaris/$file fehlt im Paket"
done
for name in normaris normrate normaris-build; do
    target=$(readlink "$root/usr/bin/$name") || fail "/usr/bin/$name fehlt"
    [[ "$target" != /* ]] || fail "/usr/bin/$name zeigt absolut auf $target"
    [ "$(readlink -f "$root/usr/bin/$name")" = "$program/$name" ] || fail "/usr/bin/$name führt nicht zu /opt/normaris/$name"
done
for size in 16 22 24 32 48 64 128 256; do
    for name in normaris normrate; do
        [ -f "$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png" ] || fail "Symbol $name $size fehlt"
    done
done
out=$(desktop-file-validate "$root"/usr/share/applications/normaris.desktop "$root"/usr/share/applications/normrate.desktop 2>&1) \
    && [ -z "$out" ] || fail "desktop-file-validate: $out"

# What Debian expects: AppStream data of the viewer, a manual page for each
# program (German, English fallback) that man renders without a warning,
# and lintian without errors or warnings.
metainfo=$root/usr/share/metainfo/example.klarwerk.normaris.metainfo.xml
[ -f "$metainfo" ] || fail "AppStream-Datei fehlt im Paket"
grep -q '<launchable type="desktop-id">normaris.desktop</launchable>' "$metainfo" || fail "AppStream: normaris.desktop fehlt"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
for name in normaris normrate normaris-build; do
    for page in "$root/usr/share/man/de/man1/$name.1.gz" "$root/usr/share/man/man1/$name.1.gz"; do
        [ -f "$page" ] || fail "Handbuchseite ${page#"$root"} fehlt"
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null) || fail "man ${page#"$root"}"
        [ -z "$warnings" ] || fail "man ${page#"$root"}: $warnings"
    done
done
lintian --fail-on error,warning "$deb" || fail "lintian"

# Every library a program needs directly comes from a package it depends on.
depends=$(dpkg-deb -f "$deb" Depends)
depended=$(tr ',|' '\n\n' <<< "$depends" | sed 's/^ *//; s/[ (].*//')
for binary in "$program"/normaris "$program"/normrate "$program"/normaris-build; do
    while read -r soname; do
        # The dynamic loader stands in ldd's list by its path alone.
        path=$(ldd "$binary" | awk -v so="$soname" '$1 == so { print $3 } $2 ~ /^\(/ && $1 ~ ("/" so "$") { print $1 }')
        [ -n "$path" ] || fail "$soname von $(basename "$binary") nicht gefunden"
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null) \
            || fail "kein Paket liefert $path"
        pkg=${owner%%:*}
        grep -qxF "$pkg" <<< "$depended" || fail "$(basename "$binary") braucht $soname aus $pkg, das fehlt in Depends: $depends"
    done < <(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done
echo "Abhängigkeiten: $depends"

if [ "$(id -u)" -ne 0 ]; then
    # Without root: the unpacked tree with the links the package scripts make.
    ln -s demo/normaris.dat "$program/normaris.dat"
    ln -s demo/pdf "$program/pdf"
    bash "$check" "$root/usr/bin/normaris"
    exit 0
fi

echo "=== Installing $deb"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y --no-install-recommends "$deb"
update-alternatives --query normaris-bibliothek | grep -qx "Value: /opt/normaris/demo/normaris.dat" \
    || fail "normaris.dat zeigt nicht auf die Demobibliothek"
user_home=$scratch/home
bash "$check" --home "$user_home" --xdg-open /usr/bin/normaris

echo "=== Removing normaris"
apt-get remove -y normaris
for path in /opt/normaris /usr/bin/normaris /usr/bin/normrate /usr/bin/normaris-build \
            /usr/share/applications/normaris.desktop /usr/share/icons/hicolor/48x48/apps/normaris.png \
            /etc/alternatives/normaris-bibliothek; do
    [ ! -e "$path" ] && [ ! -L "$path" ] || fail "$path blieb nach dem Entfernen"
done
[ -f "$user_home/.local/share/Normaris/prefs.dat" ] || fail "prefs.dat des Benutzers ging verloren"
echo "Paket entfernt; prefs.dat des Benutzers blieb"
