#!/usr/bin/env bash
# Sets everything up and opens the viewer on the demo library.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${NORMARIS_BUILD_DIR:-$top/build}
"$top/scripts/setup.sh"
exec "$build/bin/normaris" "$@"
