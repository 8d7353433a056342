"""A binary STL opened by the module and by what a Python user would use instead, and a
mesh moved into numpy arrays and back, side by side in one run.

Run with an interpreter that has numpy (Debian's python3-numpy, with python3-stl and
python3-meshio for the peers): ./scripts/run-python.sh --interpreter /usr/bin/python3
bench/bench_peers_stl.py [points ...] (default 100000 1000000 10000000). A peer that is missing is
skipped, its lines said so. At LARGE points or more (10^7: a 1 GB file) only the binary open
against numpy-stl and the peaks are run.

Each file is a grid of squares cut into triangles (about twice as many facets as points,
each corner written once a facet, a square's two facets after each other, as exporters write
them), its heights off the plane by a pattern. Every call is made once to warm it, then timed 5 times; the figure is the median.

Cases:
- open_stl_binary/numpy-stl: `Scene.from_file(path)` against `stl.mesh.Mesh.from_file(path)`,
  which reads the facets apart (the module merges equal corners into one point each; goal:
  at most 2);
- open_stl_binary/meshio: the same against `meshio.read(path)`, which merges them too;
- into_numpy/open: the opened mesh's points as float64 (n, 3) and triangles as int32 (m, 3),
  through `TriMesh.from_mesh` of a position-only declaration, `vertices_to_array` and
  `write_32b_indices_to` (the guide's recipe), against the module's open of the file (goal:
  at most 1);
- into_numpy_peak/arrays: the growth of the peak resident size over `into_numpy` (VmHWM, reset
  just before), in a child interpreter of its own that opened the file (and warmed the route on
  a small one) first, against the bytes of the two arrays it returns (goal: at most 1.5); its
  columns are MB, not ms;
- from_numpy/open: those arrays back into a `TriMesh` with `TriMesh.from_raw_data`, against
  the open (goal: at most 1);
- open_stl_text/numpy-stl: the same grid as STL text (the module's own text save of the
  scene it opened), `Scene.from_file(path)` against `stl.mesh.Mesh.from_file(path)` (goal: at
  most 1), at fewer than LARGE points;
- peak_open_stl_binary/numpy-stl, peak_open_stl_text/numpy-stl: the growth of the process's
  peak resident size over one open of the file (VmHWM, reset just before through
  /proc/self/clear_refs, less the resident size before the open), each library in a fresh
  interpreter of its own that has imported it and opened a small file of the same kind first
  (bench/peak_growth.py); in MB (goal for text: at most 1);
- open_stl_binary/open3d: the open against `open3d.io.read_triangle_mesh(path)`, which merges
  equal corners too;
- save_stl_binary/numpy-stl: the opened scene saved as binary STL through a path
  (`scene.save(path, FileFormat.STL_BINARY)`: a file beside the target, renamed over it) against
  `Mesh.save(path)` of the mesh numpy-stl read, which computes the facets' normals first, as
  the module does (goal: at most 1);
- save_stl_binary/meshio: the same against `meshio.write(path, mesh, binary=True)` of the mesh
  meshio read;
- save_stl_binary/open3d: the same against `open3d.io.write_triangle_mesh(path, mesh)` of the
  mesh Open3D read, its facets' normals computed first (its writer needs them).

Prints `<case>/<baseline> <points> <ms case> <ms baseline> <ratio>` (medians; the peak rows
`<MB case> <MB baseline>`), and checks the arrays against the file's own facets before
anything is timed.
"""
import gc
import inspect
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import zorvik.orbyte as orbyte
from peak_growth import CHILD, MB

e, u = orbyte.entities, orbyte.utilities
RUNS = 5
# from this many points on only the binary open against numpy-stl and the peaks are run
LARGE = 10 ** 7

# a fresh interpreter's open of argv[2] by the library argv[1], after one of the small file
# argv[3]: prints what measured() prints
PEAK = CHILD + """
import sys
if sys.argv[1] == "orbyte":
    import zorvik.orbyte as orbyte
    read = orbyte.Scene.from_file
else:
    import stl.mesh
    read = stl.mesh.Mesh.from_file
read(sys.argv[3])
result = measured(lambda: read(sys.argv[2]))
"""

try:
    import stl.mesh as numpy_stl
except ImportError:
    numpy_stl = None
try:
    import meshio
except ImportError:
    meshio = None
try:
    import open3d
except ImportError:
    open3d = None


def open3d_save(mesh, path):
    mesh.compute_triangle_normals()
    if not open3d.io.write_triangle_mesh(path, mesh):
        raise SystemExit("open3d: the save failed")


def grid_facets(points):
    """The facets of a grid of about `points` points, a square's two after each other as
    exporters write them: float32 (m, 3, 3)."""
    side = max(1, int(round(points ** 0.5)) - 1)
    i, j = np.meshgrid(np.arange(side + 1), np.arange(side + 1), indexing="ij")
    corner = np.stack([i * 0.25, j * 0.25, 0.5 * ((7 * i + 3 * j) % 5)], axis=-1).astype(np.float32)
    a, b, c, d = corner[:-1, :-1], corner[1:, :-1], corner[1:, 1:], corner[:-1, 1:]
    return np.stack([np.stack([a, b, c], axis=-2), np.stack([a, c, d], axis=-2)], axis=-3).reshape(-1, 3, 3)


def write_stl(path, facets):
    rows = np.zeros(len(facets), dtype=[("normal", "<f4", 3), ("corners", "<f4", (3, 3)), ("attribute", "<u2")])
    rows["corners"] = facets
    with open(path, "wb") as file:
        file.write(b"grid".ljust(80, b"\0"))
        file.write(np.uint32(len(facets)).tobytes())
        file.write(rows.tobytes())


def peak_mb(library, path, small):
    out = subprocess.check_output([sys.executable, "-c", PEAK, library, path, small], universal_newlines=True)
    return int(out.split()[-1]) / MB


def peak_line(case, points, path, small):
    if numpy_stl is None:
        print("%s/numpy-stl %d skipped: not installed" % (case, points))
        return
    ours, theirs = peak_mb("orbyte", path, small), peak_mb("numpy-stl", path, small)
    print("%s/numpy-stl %d %.1f %.1f %.2f" % (case, points, ours, theirs, ours / theirs))
    sys.stdout.flush()


def median_ms(call):
    call()   # warmed once
    times = []
    for _ in range(RUNS):
        gc.collect()
        start = time.perf_counter()
        result = call()
        times.append(time.perf_counter() - start)
        del result
    return statistics.median(times) * 1e3


def position_only():
    declaration = u.VertexDeclaration()
    declaration.add_field(u.VertexFieldDataType.VECTOR3, u.VertexFieldSemantic.POSITION, 0, None)
    return declaration


def into_numpy(mesh, declaration):
    """The guide's recipe: points float64 (n, 3), triangles int32 (m, 3)."""
    triangulated = e.TriMesh.from_mesh(declaration, mesh)
    points = np.frombuffer(triangulated.vertices_to_array(), dtype=np.float64).reshape(-1, 3)
    indices = io.BytesIO()
    triangulated.write_32b_indices_to(indices)
    triangles = np.frombuffer(indices.getbuffer(), dtype=np.int32).reshape(-1, 3)
    return points, triangles


def from_numpy(points, triangles, declaration):
    return e.TriMesh.from_raw_data(declaration, np.ascontiguousarray(points, dtype=np.float64),
                                   memoryview(np.ascontiguousarray(triangles, dtype=np.int32).reshape(-1)), False)


# a child that warms the route on the small file argv[2], opens argv[1], and prints what
# measured() prints of the route, then the bytes of the arrays it returned; the route's own
# functions are put in its code, so that it imports no peer
INTO_NUMPY_PEAK = CHILD + """
import io, sys
import numpy as np
import zorvik.orbyte as orbyte
e, u = orbyte.entities, orbyte.utilities

def mesh_of(path):
    return orbyte.entities.Mesh._cast_to(orbyte.Scene.from_file(path).root_node.child_nodes[0].entity).value

""" + inspect.getsource(position_only) + inspect.getsource(into_numpy) + """
declaration = position_only()
into_numpy(mesh_of(sys.argv[2]), declaration)
mesh = mesh_of(sys.argv[1])
points, triangles = measured(lambda: into_numpy(mesh, declaration))
print(points.nbytes + triangles.nbytes)
"""


def into_numpy_peak(path, small):
    """The peak growth over into_numpy in a child of its own, and the bytes of its arrays."""
    child = subprocess.run([sys.executable, "-c", INTO_NUMPY_PEAK, path, small], capture_output=True, text=True)
    if child.returncode != 0:
        raise SystemExit("into_numpy_peak: the child failed: " + child.stderr[-2000:])
    _, growth, arrays = child.stdout.split()
    return int(growth), int(arrays)


def line(case, points, ms, baseline_ms):
    print("%s %d %.1f %.1f %.2f" % (case, points, ms, baseline_ms, ms / baseline_ms))
    sys.stdout.flush()


def main():
    sizes = [int(a) for a in sys.argv[1:]] or [100000, 1000000, LARGE]
    declaration = position_only()
    with tempfile.TemporaryDirectory() as folder:
        path, text_path = os.path.join(folder, "grid.stl"), os.path.join(folder, "grid-text.stl")
        small, small_text = os.path.join(folder, "small.stl"), os.path.join(folder, "small-text.stl")
        write_stl(small, grid_facets(1000))
        orbyte.Scene.from_file(small).save(small_text, orbyte.FileFormat.STLASCII)
        for size in sizes:
            facets = grid_facets(size)
            write_stl(path, facets)
            if size >= LARGE:
                # the grid's points, as the smaller sizes count them from the open
                count = (max(1, int(round(size ** 0.5)) - 1) + 1) ** 2
                del facets
                module = median_ms(lambda: orbyte.Scene.from_file(path))
                if numpy_stl is None:
                    print("open_stl_binary/numpy-stl %d skipped: not installed" % count)
                else:
                    line("open_stl_binary/numpy-stl", count, module, median_ms(lambda: numpy_stl.Mesh.from_file(path)))
                peak_line("peak_open_stl_binary", count, path, small)
                os.remove(path)
                continue
            scene = orbyte.Scene.from_file(path)
            mesh = e.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
            points, triangles = into_numpy(mesh, declaration)
            count = len(points)
            # the arrays hold the file: each triangle's corners are its facet's, in order
            if not np.array_equal(points[triangles], facets.astype(np.float64)) or triangles.dtype != np.int32:
                raise SystemExit("into_numpy: the arrays are not the file's facets")
            back = from_numpy(points, triangles, declaration)
            if back.vertices_count != count or back.indices_count != triangles.size:
                raise SystemExit("from_numpy: the triangle mesh is not the arrays'")
            del back, facets

            module = median_ms(lambda: orbyte.Scene.from_file(path))
            for name, peer, read in (("numpy-stl", numpy_stl, lambda: numpy_stl.Mesh.from_file(path)),
                                     ("meshio", meshio, lambda: meshio.read(path)),
                                     ("open3d", open3d, lambda: open3d.io.read_triangle_mesh(path))):
                if peer is None:
                    print("open_stl_binary/%s %d skipped: not installed" % (name, count))
                    continue
                line("open_stl_binary/" + name, count, module, median_ms(read))
            saved_path = os.path.join(folder, "saved.stl")
            peers = [("numpy-stl", numpy_stl, lambda: numpy_stl.Mesh.from_file(path), lambda m: m.save(saved_path)),
                     ("meshio", meshio, lambda: meshio.read(path), lambda m: meshio.write(saved_path, m, binary=True)),
                     ("open3d", open3d, lambda: open3d.io.read_triangle_mesh(path), lambda m: open3d_save(m, saved_path))]
            for name, peer, read, save in peers:
                if peer is None:
                    print("save_stl_binary/%s %d skipped: not installed" % (name, count))
                    continue
                read_mesh = read()
                # side by side: the module's save right before the peer's, round after round
                ours = median_ms(lambda: scene.save(saved_path, orbyte.FileFormat.STL_BINARY))
                line("save_stl_binary/" + name, count, ours, median_ms(lambda: save(read_mesh)))
                del read_mesh
            line("into_numpy/open", count, median_ms(lambda: into_numpy(mesh, declaration)), module)
            growth, arrays = into_numpy_peak(path, small)
            line("into_numpy_peak/arrays", count, growth / 1e6, arrays / 1e6)
            line("from_numpy/open", count, median_ms(lambda: from_numpy(points, triangles, declaration)), module)
            scene.save(text_path, orbyte.FileFormat.STLASCII)
            del scene, mesh, points, triangles
            gc.collect()
            if numpy_stl is None:
                print("open_stl_text/numpy-stl %d skipped: not installed" % count)
            else:
                line("open_stl_text/numpy-stl", count, median_ms(lambda: orbyte.Scene.from_file(text_path)),
                     median_ms(lambda: numpy_stl.Mesh.from_file(text_path)))
            peak_line("peak_open_stl_binary", count, path, small)
            peak_line("peak_open_stl_text", count, text_path, small_text)
            os.remove(text_path)


if __name__ == "__main__":
    main()
