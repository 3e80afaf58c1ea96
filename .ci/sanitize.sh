#!/usr/bin/env bash
# CI: the whole suite, windows included, built with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer; then every fuzz target
# for fuzz_seconds, side by side. Run from .ci/run after the packages are installed.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$top"
jobs=$(nproc)

echo "=== Whole suite, clang, AddressSanitizer and UndefinedBehaviorSanitizer"
rm -rf build-asan build-fuzz
cmake -S . -B build-asan -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNORMARIS_SANITIZE=ON -DNORMARIS_BENCH=OFF
cmake --build build-asan -j"$jobs"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_DATA_HOME=$scratch/.local/share XDG_CONFIG_HOME=$scratch/.config XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export NORMARIS_SKIP_CORPUS=1
# Leaks are reported except those named in the suppressions, memory that
# the browser engine and fontconfig allocate themselves: two frames per
# allocation tell who did. Chromium inside Qt WebEngine frees some objects
# with another size than it allocated them with (sized delete), so that one
# check is off; every other check stays on.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=2:new_delete_type_mismatch=0
export LSAN_OPTIONS=suppressions=$top/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600

# Seconds each fuzz target runs; they run side by side, so the step takes
# about this long.
fuzz_seconds=600
echo "=== Fuzz targets: $fuzz_seconds seconds each, side by side"
# chmlib from its Debian source, so that the sanitizers watch it too; without
# the source the help file target links the system's chmlib and says so.
chmlib=()
if bash fuzz/chmlib-source.sh build-fuzz/chmlib-source; then
  chmlib=(-DNORMARIS_CHMLIB_SOURCE="$top/build-fuzz/chmlib-source/chmlib")
else
  echo "--- chmlib's source could not be fetched: help_file runs on the system's chmlib"
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DNORMARIS_FUZZ=ON -DNORMARIS_WITH_QT=OFF -DNORMARIS_BENCH=OFF "${chmlib[@]}"
targets=$(cd fuzz/corpus && ls)
cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_%s ' $targets)
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
declare -A runs
for target in $targets; do
  NORMARIS_FUZZ_PREBUILT=1 fuzz/run.sh "$target" "$fuzz_seconds" >build-fuzz/"$target".log 2>&1 &
  runs[$target]=$!
done
failed=0
for target in $targets; do
  if ! wait "${runs[$target]}"; then
    failed=1
    echo "--- fuzz target $target found something:"
    tail -n 80 build-fuzz/"$target".log
  fi
done
exit "$failed"
