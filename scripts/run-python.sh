#!/usr/bin/env bash
# Run a staged CPython with the module importable and the runtime variables set.
#   run-python.sh [--python X.Y] [--interpreter PATH] ARGS...
# --python: the staged version (default: the newest, or the version of --interpreter);
# --interpreter: run PATH, another build of that same CPython version (the system's
# python3 with its own packages, numpy for one), instead of the interpreter the version
# was staged for.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBYTE_BUILD_DIR:-$root/build}
stage=$build/stage

version=""
interpreter=""
while [ $# -gt 0 ]; do
  case $1 in
    --python) version=$2; shift 2 ;;
    --interpreter) interpreter=$2; shift 2 ;;
    *) break ;;
  esac
done
found=""
if [ -n "$interpreter" ]; then
  found=$("$interpreter" -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null || true)
  version=${version:-$found}
fi
if [ -z "$version" ]; then
  tag=$(ls "$stage" | sed -n 's/^py\([0-9]*\)$/\1/p' | awk '{ print substr($0, 1, 1) "." substr($0, 2) }' | sort -t. -k2 -n | tail -n 1)
  version=$tag
fi
folder=$stage/py${version/./}
if [ ! -f "$folder/interpreter" ]; then
  echo "run-python.sh: CPython $version is not staged in $stage (run scripts/build.sh)" >&2
  exit 2
fi
python=$(cat "$folder/interpreter")
if [ -n "$interpreter" ]; then
  # the staged module is built for one CPython version's ABI: refuse any other
  if [ "$found" != "$version" ]; then
    echo "run-python.sh: $interpreter is CPython ${found:-(not runnable)}, not $version as the staged module needs" >&2
    exit 2
  fi
  python=$interpreter
fi

# A sanitized build (ORBYTE_SANITIZE) names the runtimes to preload and their settings;
# a variable the environment already sets is kept (the tests add a report folder).
if [ -f "$build/sanitize.env" ]; then
  while IFS= read -r setting; do
    name=${setting%%=*}
    [ -n "$setting" ] && [ -z "${!name+set}" ] || continue
    export "$setting"
  done <"$build/sanitize.env"
fi

export PYTHONPATH=$folder${PYTHONPATH:+:$PYTHONPATH}
export NETCORE_WRAPPER_NETCORE_DIR_zorvik=$stage/runtime
export NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik=$stage/assemblies
export ORBYTE_STAGE_DIR=$stage
exec "$python" "$@"
