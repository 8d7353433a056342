#!/usr/bin/env bash
# Build, then start the .NET runtime inside CPython through the module, with host tracing on.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --stages
COREHOST_TRACE=1 exec "$root/scripts/run-python.sh" "$root/examples/start_runtime.py"
