#!/usr/bin/env bash
# Build, then run every test: the native tests and the Python suite under every staged CPython.
#   test.sh [CTEST-ARGS...]    for example: test.sh -R python-3.13
# The arguments go to CTest. The build is set through the environment of build.sh
# (ORBYTE_PYTHON_VERSIONS, ORBYTE_JOBS, ORBYTE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBYTE_BUILD_DIR:-$root/build}
"$root/scripts/build.sh" --stages
cd "$build"
exec ctest --output-on-failure -j "${ORBYTE_JOBS:-$(nproc)}" "$@"
