#!/usr/bin/env bash
# Build, then run every test: the native tests and the Python suite under every staged CPython.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBYTE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" "$@"
cd "$build"
ctest --output-on-failure -j "${ORBYTE_JOBS:-$(nproc)}"
