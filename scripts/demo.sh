#!/usr/bin/env bash
# Build, then run the examples under examples/, each after a title line: start the .NET
# runtime inside CPython and use the object model, build and walk a scene graph, build and
# triangulate a mesh, turn parametric entities into meshes, save and open scenes in the
# formats the stand-in writes, give nodes materials and write a texture image, render a
# scene to a PNG file, and list what each submodule holds.
#   demo.sh [--keep]
# The examples write their files into one temporary folder, which is removed at the end
# unless --keep is given or ORBYTE_DEMO_KEEP=1 is set; either way the last lines say what
# was written there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
keep=${ORBYTE_DEMO_KEEP:-0}
case "${1:-}" in
  --keep) keep=1 ;;
  "") ;;
  *) echo "usage: demo.sh [--keep]" >&2; exit 2 ;;
esac

"$root/scripts/build.sh" --stages

out=$(mktemp -d "${TMPDIR:-/tmp}/orbyte-demo.XXXXXX")
finish() {
  local status=$?
  echo
  if [ -n "$(ls -A "$out")" ]; then
    if [ "$keep" = 1 ]; then
      echo "== The pictures and files the demo wrote are in $out:"
    else
      echo "== The demo wrote these files into $out, now removed (keep them: demo.sh --keep):"
    fi
    (cd "$out" && find . -type f | sed 's|^\./||' | sort | while read -r name; do
      printf '   %-24s %8d bytes\n' "$name" "$(stat -c %s "$name")"
    done)
  fi
  [ "$keep" = 1 ] || rm -rf "$out"
  exit $status
}
trap finish EXIT

# example TITLE SCRIPT [ARGS...]: one example, after its title, writing into the demo folder
example() {
  local title=$1
  shift
  echo
  echo "== $title"
  (cd "$out" && TMPDIR=$out "$root/scripts/run-python.sh" "$@")
}

echo
echo "The first example runs with COREHOST_TRACE=1: its first lines are the host's trace of how it found and started .NET."
COREHOST_TRACE=1 example "Import (starts the .NET runtime in this process) and the object model" \
  "$root/examples/start_runtime.py"
example "A scene graph: nodes, transforms, an animation clip" "$root/examples/scene_graph.py"
example "A mesh from Python lists: triangulated, placed, saved as OBJ" "$root/examples/mesh.py"
example "Parametric entities turned into meshes; a NURBS curve evaluated" "$root/examples/entities.py"
example "Saving and opening: OBJ, PLY text and binary, STL, a stream; glTF metadata" "$root/examples/formats.py" "$out"
example "Materials and a texture image saved as PNG" "$root/examples/materials.py" "$out"
example "Rendering the demo scene to a PNG file" "$root/examples/render_scene.py" "$out"
example "What each submodule holds" "$root/examples/type_catalogue.py"
