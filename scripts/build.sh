#!/usr/bin/env bash
# Configure and build everything; stage the run folder under build/stage/.
# Extra arguments go to CMake's configure step (for example -DORBYTE_PYTHON_VERSIONS="3.11;3.13").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBYTE_BUILD_DIR:-$root/build}
jobs=${ORBYTE_JOBS:-$(nproc)}
cmake -S "$root" -B "$build" "$@" >/dev/null
cmake --build "$build" -j "$jobs"
