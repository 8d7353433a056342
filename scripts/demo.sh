#!/usr/bin/env bash
# Build, then start the .NET runtime inside CPython through the module, with host tracing on,
# build and walk a small scene, build and triangulate a mesh, give nodes materials and write
# a texture image, save and open the scene in the formats the stand-in writes, turn
# parametric entities into meshes, render a scene to a PNG file, and list what each
# submodule holds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" --stages
COREHOST_TRACE=1 "$root/scripts/run-python.sh" "$root/examples/start_runtime.py"
"$root/scripts/run-python.sh" "$root/examples/scene_graph.py"
"$root/scripts/run-python.sh" "$root/examples/mesh.py"
"$root/scripts/run-python.sh" "$root/examples/entities.py"
"$root/scripts/run-python.sh" "$root/examples/formats.py"
"$root/scripts/run-python.sh" "$root/examples/materials.py"
"$root/scripts/run-python.sh" "$root/examples/render_scene.py"
exec "$root/scripts/run-python.sh" "$root/examples/type_catalogue.py"
