#!/bin/sh
# Prints the BGB of the statute library to PDF and reports time, memory and
# painting (see bench/PrintBench.cpp).
#   sh bench/print_bench.sh BUILD_DIR [TOPIC [PDF-FOLDER]]
# Needs BUILD_DIR/statutes/normaris.dat (scripts/statutes.sh builds it).
set -e
build=$(cd "$1" && pwd)
topic=${2:-bgb}
library="$build/statutes"
if [ ! -f "$library/normaris.dat" ]; then
    echo "übersprungen: $library/normaris.dat fehlt (scripts/statutes.sh)"
    exit 0
fi
ninja -C "$build" normaris_print_bench >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/run" && chmod 700 "$scratch/run"
HOME=$scratch XDG_DATA_HOME=$scratch/share XDG_RUNTIME_DIR=$scratch/run \
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QTWEBENGINE_DISABLE_SANDBOX=1 \
    "$build/bin/normaris_print_bench" "$library" "$topic" ${3:+"$3"} 2>/dev/null
