#!/usr/bin/env bash
# Starts an installed viewer offscreen through a link to it and checks that
# it opened the library of its program folder (found through the program's
# real location), created the user's prefs.dat and answers a second start
# with a topic.
#   check-installed.sh [--home DIR] [--xdg-open] LINK
# --home: the home folder to use (kept); default a temporary one.
# --xdg-open: also open a normaris: link through the desktop's handler.
set -euo pipefail
home=""
xdg=0
while [ $# -gt 1 ]; do
    case "$1" in
        --home) home=$2; shift 2 ;;
        --xdg-open) xdg=1; shift ;;
        *) break ;;
    esac
done
link=$1
fail() { echo "FEHLER: $*" >&2; exit 1; }

[ -L "$link" ] || fail "$link ist kein Verweis"
program=$(readlink -f "$link")
[ -x "$program" ] || fail "$link zeigt auf kein Programm ($program)"
library=$(readlink -f "$(dirname "$program")/normaris.dat")
[ -f "$library" ] || fail "keine Bibliothek neben $program"

scratch=$(mktemp -d)
first=""
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
if [ -z "$home" ]; then
    home=$scratch/home
fi
mkdir -p "$home" "$scratch/run"
chmod 700 "$scratch/run"
export HOME=$home XDG_DATA_HOME=$home/.local/share XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$scratch/run
export QT_QPA_PLATFORM=offscreen
cd "$scratch"

"$link" > "$scratch/first.log" 2>&1 &
first=$!

# A second start ends at once, without a box, once the first one's window
# is up; before that it would warn (no answering window).
handed_over=0
for _ in $(seq 1 120); do
    kill -0 "$first" 2>/dev/null || { cat "$scratch/first.log" >&2; fail "der Betrachter hat sich beendet"; }
    if [ -d "/proc/$first/fd" ] && ls -l "/proc/$first/fd" 2>/dev/null | grep -qF -- "-> $library"; then
        if timeout 10 "$link" start > "$scratch/second.log" 2>&1; then
            handed_over=1
            break
        fi
    fi
    sleep 0.5
done
[ "$handed_over" -eq 1 ] || { cat "$scratch/first.log" "$scratch/second.log" >&2; fail "kein Fenster übernahm den zweiten Start"; }
[ -f "$XDG_DATA_HOME/Normaris/prefs.dat" ] || fail "prefs.dat fehlt in $XDG_DATA_HOME/Normaris"
echo "Betrachter $link ($program) hat $library geöffnet und einen zweiten Start übernommen"
if [ "$xdg" -eq 1 ]; then
    handler=$(xdg-mime query default x-scheme-handler/normaris)
    [ "$handler" = normaris.desktop ] || fail "normaris: öffnet ${handler:-nichts}, nicht normaris.desktop"
    # xdg-open asks the desktop's handlers only when there is a display; the
    # viewer it starts runs offscreen all the same and hands over.
    DISPLAY=${DISPLAY:-:99} timeout 30 xdg-open "normaris://start" || fail "xdg-open normaris://start ging nicht an den Betrachter"
    echo "xdg-open normaris://start: vom laufenden Betrachter übernommen"
fi
