#!/usr/bin/env bash
# Configure and build everything; stage the run folder under build/stage/.
#   build.sh [--stages] [CMAKE-CONFIGURE-ARGS...]
# Arguments go to CMake's configure step, for example -DORBYTE_PYTHON_VERSIONS="3.11;3.13".
# The interpreter list is given anew at every run: without -DORBYTE_PYTHON_VERSIONS here
# or ORBYTE_PYTHON_VERSIONS in the environment, every interpreter found is built.
# --stages prints one line per build stage instead of the compilers' output, which then
# goes to build/build.log (its end is shown when a stage fails).
# Environment: ORBYTE_JOBS (parallel jobs), ORBYTE_BUILD_DIR (build folder),
# ORBYTE_PYTHON_VERSIONS ("3.11;3.13": restrict the interpreters).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORBYTE_BUILD_DIR:-$root/build}
jobs=${ORBYTE_JOBS:-$(nproc)}

stages=0
if [ "${1:-}" = "--stages" ]; then
  stages=1
  shift
fi

configure_args=("$@")
versions_given=0
for arg in "$@"; do
  case $arg in
    -DORBYTE_PYTHON_VERSIONS=*|-DORBYTE_PYTHON_VERSIONS:*) versions_given=1 ;;
  esac
done
if [ $versions_given = 0 ]; then
  # never the list a previous run left in the CMake cache
  # blanks or commas separate versions as well as CMake's semicolons
  versions="${ORBYTE_PYTHON_VERSIONS:-}"
  versions="${versions//[ ,]/;}"
  configure_args+=("-DORBYTE_PYTHON_VERSIONS=${versions}")
fi

if [ $stages = 0 ]; then
  cmake -S "$root" -B "$build" "${configure_args[@]}" >/dev/null
  cmake --build "$build" -j "$jobs"
  exit 0
fi

mkdir -p "$build"
log=$build/build.log
: >"$log"

# stage TEXT COMMAND...: one line, the command's output into the log
stage() {
  local text=$1
  shift
  echo "build: $text"
  if ! "$@" >>"$log" 2>&1; then
    echo "build: FAILED while building $text; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

stage "configuring (CMake: interpreters, the .NET SDK, generated sources)" \
  cmake -S "$root" -B "$build" "${configure_args[@]}"
# the generator's checks that cannot run here (cmake/Generated.cmake)
if [ -s "$build/generator-checks.txt" ]; then
  echo "build: $(cat "$build/generator-checks.txt")"
fi
target() { cmake --build "$build" -j "$jobs" --target "$@"; }
stage "the wrapper sources generated from api/" target orbyte_generate
# what the signature check could not compare, when the generator ran
grep -h '^generate.py: member signatures:' "$log" | sed 's/^generate.py: /build: /' || true
stage "the stand-in runtime-wrapper library" target orbyte_standin_runtime
stage "the stand-in managed assembly (dotnet build)" target orbyte_standin_managed
stage "the runtime host" target orbyte_host
while read -r version; do
  [ -n "$version" ] || continue
  stage "CPython $version: companion packages, interop runtime, extension module, test hooks" \
    target "orbyte_py${version/./}"
done <"$build/python-versions.txt"
stage "the native tests" target orbyte_native_tests
stage "everything else" cmake --build "$build" -j "$jobs"
echo "build: done"
