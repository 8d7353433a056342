#!/usr/bin/env bash
# Build, then run the call benchmarks: ./scripts/bench.sh [--python X.Y] [COUNT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" >/dev/null
python_args=()
if [ "${1:-}" = "--python" ]; then
  python_args=(--python "$2")
  shift 2
fi
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_calls.py" "$@"
# against pythonnet, restored from the package registry into the build's cache folder (or skipped)
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_pythonnet.py" "$@"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_generic.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_values.py" "$@"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_scene.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_generic_lists.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_generic_arrays.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_entities.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_render.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_textures.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_import.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_installed.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_formats.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_mesh.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_growth.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_ply.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_saves.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_opens.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_instances.py"
"$root/scripts/run-python.sh" "${python_args[@]}" "$root/bench/bench_reads.py"
# against the peers a user would reach for instead, under the system's interpreter where it has
# them and its version is built (each says what it skips without them)
peers=("${python_args[@]}")
if "$root/scripts/run-python.sh" --interpreter /usr/bin/python3 -c pass >/dev/null 2>&1; then
  peers=(--interpreter /usr/bin/python3)
fi
"$root/scripts/run-python.sh" "${peers[@]}" "$root/bench/bench_peers_png.py"
"$root/scripts/run-python.sh" "${peers[@]}" "$root/bench/bench_first_open.py"
"$root/scripts/run-python.sh" "${peers[@]}" "$root/bench/bench_peers_ply.py"
# the STL rows take numpy arrays: only under the system's interpreter
if [ "${peers[0]:-}" = --interpreter ]; then
  "$root/scripts/run-python.sh" "${peers[@]}" "$root/bench/bench_peers_stl.py"
fi
