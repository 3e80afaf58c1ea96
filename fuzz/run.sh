#!/usr/bin/env bash
# Builds one fuzz target with clang, ASan and UBSan and runs it for a time.
#   fuzz/run.sh TARGET [SECONDS]      TARGET: content_url, page_assembly,
#                                     normrate_number, statute_import,
#                                     fulltext_query, help_file
# The seeds of fuzz/corpus/TARGET start a working corpus in
# build-fuzz/corpus/TARGET, which grows from run to run; a finding is written
# to build-fuzz/findings/TARGET/ and ends the run with a non-zero status.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
target=${1:?"usage: fuzz/run.sh TARGET [SECONDS]"}
seconds=${2:-600}
build=${NORMARIS_FUZZ_BUILD_DIR:-$top/build-fuzz}
[ -d "$top/fuzz/corpus/$target" ] || { echo "unknown target $target" >&2; exit 2; }

# NORMARIS_FUZZ_PREBUILT=1: the target is built already (several run at once).
if [ -z "${NORMARIS_FUZZ_PREBUILT:-}" ]; then
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNORMARIS_FUZZ=ON -DNORMARIS_WITH_QT=OFF -DNORMARIS_BENCH=OFF
  fi
  cmake --build "$build" --target "fuzz_$target" -j"${NORMARIS_FUZZ_JOBS:-4}"
fi

corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
cp -n "$top/fuzz/corpus/$target"/* "$corpus"/ 2>/dev/null || true
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=20 \
  -print_final_stats=1 -artifact_prefix="$findings/" "$corpus"
