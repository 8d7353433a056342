"""Binary PLY files of the vertex layouts scanners and mesh tools write, opened and saved beside
what a Python user would reach for instead.

Layouts, each at about 10^5 and 10^6 points (a side x side grid off its plane by a ripple; the
meshes cut into 2 (side - 1)^2 triangles, `list uchar int vertex_indices`):
- cloud_xyz: a point cloud of float x, y, z;
- cloud_normals_colours: a cloud of float x, y, z, nx, ny, nz and uchar red, green, blue;
- mesh_normals_uvs: a mesh of float x, y, z, nx, ny, nz, s, t;
- mesh_big_endian: a mesh of float x, y, z, big-endian;
- mesh_text: a mesh of float x, y, z as text ("%.7g"), its faces too;
- mesh_xyz: a mesh of float x, y, z, little-endian (what most tools write);
- mesh_extras: a mesh of float x, y, z, double quality, uint8 flags, float nx, ny, nz, uint16
  label (properties the module passes over between those it keeps);
- mesh_doubles: a mesh of double x, y, z, nx, ny, nz;
- cloud_ints: a cloud of int x, y, z (the grid's coordinates in hundredths, its ripple in
  thousandths) and uchar red, green, blue, alpha;
- cloud_normals_big_endian: a cloud of float x, y, z, nx, ny, nz, big-endian.
Cases: `open/<layout>`, `Scene.from_file(path)`, against `/numpy` (binary layouts: a reader written by hand for
the layout: `np.frombuffer` of the row layout, the coordinates and attributes kept made float64
arrays with `astype`, the faces' corners an int32 array: the array limit), `/meshio`
(`meshio.read`) and `/open3d` (`read_point_cloud` or `read_triangle_mesh`); `save/<layout>`, the
opened scene saved as binary PLY through a path, against `/meshio` (`meshio.write(path, mesh,
binary=True)` of the mesh it read). A peer that is not installed is left out. Each call warmed
once, then round after round, each case right before its baselines (9 rounds at 10^5 points, 5
at 10^6). Run it under an interpreter that has numpy (`./scripts/run-python.sh --interpreter
/usr/bin/python3 bench/bench_peers_ply_layouts.py [side ...] [layout ...]`). Prints
`<case>/<baseline> <points> <ms> <ms baseline> <ratio> <ratio q1> <ratio q3>` (the medians of
the rounds; the ratio is the median of the rounds' own ratios, with their quartiles; goal: at
most 1.5 against /numpy, at most 1.0 against the others).
"""
import os
import statistics
import sys
import tempfile
import time

import numpy as np

import zorvik.orbyte as orbyte

try:
    import meshio
except ImportError:
    meshio = None
try:
    import open3d
except ImportError:
    open3d = None

ARGS = sys.argv[1:]
SIDES = [int(a) for a in ARGS if a.isdigit()] or [317, 1000]
LAYOUTS = {
    # name: (cloud, big-endian, [(name, numpy type, PLY type)])
    "cloud_xyz": (True, False, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float")]),
    "cloud_normals_colours": (True, False, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float"),
                                            ("nx", "f4", "float"), ("ny", "f4", "float"), ("nz", "f4", "float"),
                                            ("red", "u1", "uchar"), ("green", "u1", "uchar"), ("blue", "u1", "uchar")]),
    "mesh_normals_uvs": (False, False, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float"),
                                        ("nx", "f4", "float"), ("ny", "f4", "float"), ("nz", "f4", "float"),
                                        ("s", "f4", "float"), ("t", "f4", "float")]),
    "mesh_xyz": (False, False, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float")]),
    "mesh_big_endian": (False, True, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float")]),
    # text: the same as "%g" writes it, each row a line
    "mesh_text": (False, None, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float")]),
    "mesh_extras": (False, False, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float"),
                                   ("quality", "f8", "double"), ("flags", "u1", "uint8"),
                                   ("nx", "f4", "float"), ("ny", "f4", "float"), ("nz", "f4", "float"),
                                   ("label", "u2", "uint16")]),
    "mesh_doubles": (False, False, [("x", "f8", "double"), ("y", "f8", "double"), ("z", "f8", "double"),
                                    ("nx", "f8", "double"), ("ny", "f8", "double"), ("nz", "f8", "double")]),
    "cloud_ints": (True, False, [("x", "i4", "int"), ("y", "i4", "int"), ("z", "i4", "int"),
                                 ("red", "u1", "uchar"), ("green", "u1", "uchar"), ("blue", "u1", "uchar"),
                                 ("alpha", "u1", "uchar")]),
    "cloud_normals_big_endian": (True, True, [("x", "f4", "float"), ("y", "f4", "float"), ("z", "f4", "float"),
                                              ("nx", "f4", "float"), ("ny", "f4", "float"), ("nz", "f4", "float")]),
}
CHOSEN = [a for a in ARGS if a in LAYOUTS] or list(LAYOUTS)


def grid_file(path, side, layout):
    """The layout's file of a side x side grid; returns the vertex dtype and the face count."""
    cloud, big, properties = LAYOUTS[layout]
    text = big is None
    order = ">" if big else "<"
    vertex = np.dtype([(name, order + code) for name, code, _ in properties])
    n = side * side
    j, i = np.divmod(np.arange(n), side)
    rows = np.zeros(n, dtype=vertex)
    values = {"x": i * 0.01, "y": j * 0.01, "z": 0.05 * np.sin(0.3 * i) * np.cos(0.2 * j)}
    length = np.sqrt(1.0 + values["z"] ** 2)
    values.update(nx=-values["z"] / length, ny=np.zeros(n), nz=1.0 / length, s=i / side, t=j / side,
                  red=i % 256, green=j % 256, blue=(i + j) % 256, alpha=(i * j) % 256, quality=np.sqrt(i + j),
                  flags=i % 3, label=j % 7)
    # integer coordinates: the grid's in hundredths, its ripple in thousandths
    scales = {"x": 100.0, "y": 100.0, "z": 1000.0}
    for name, code, _ in properties:
        rows[name] = np.rint(values[name] * scales[name]) if code[0] == "i" and name in scales else values[name]
    faces = np.zeros(0, dtype=np.dtype([("n", "u1"), ("v", order + "i4", 3)]))
    if not cloud:
        a = (np.arange(side - 1)[:, None] * side + np.arange(side - 1)[None, :]).ravel()
        corners = np.empty((2 * len(a), 3), dtype=np.int64)
        corners[0::2] = np.stack([a, a + 1, a + side + 1], axis=1)
        corners[1::2] = np.stack([a, a + side + 1, a + side], axis=1)
        faces = np.zeros(len(corners), dtype=faces.dtype)
        faces["n"] = 3
        faces["v"] = corners
    header = ["ply", "format %s 1.0" % ("ascii" if text else "binary_big_endian" if big else "binary_little_endian"),
              "element vertex %d" % n]
    header += ["property %s %s" % (ply, name) for name, _, ply in properties]
    if not cloud:
        header += ["element face %d" % len(faces), "property list uchar int vertex_indices"]
    with open(path, "wb") as out:
        out.write(("\n".join(header + ["end_header"]) + "\n").encode())
        if text:
            columns = np.stack([rows[name] for name, _, _ in properties], axis=1)
            np.savetxt(out, columns, fmt="%.7g")
            if len(faces):
                np.savetxt(out, np.column_stack([faces["n"], faces["v"]]), fmt="%d")
        else:
            out.write(rows.tobytes())
            out.write(faces.tobytes())
    return vertex, len(faces)


def numpy_reader(path, vertex, points, faces, big):
    """The hand-written reader of the layout: its rows as numpy lays them over the bytes, what the
    module keeps made float64 arrays, the corners an int32 array."""
    def read():
        with open(path, "rb") as stream:
            data = stream.read()
        body = data.index(b"end_header\n") + len(b"end_header\n")
        rows = np.frombuffer(data, dtype=vertex, count=points, offset=body)
        names = vertex.names
        kept = [np.stack([rows[a] for a in group if a in names], axis=1).astype(np.float64)
                for group in (("x", "y", "z"), ("nx", "ny", "nz"), ("s", "t"), ("red", "green", "blue", "alpha"))
                if group[0] in names]
        if faces:
            face = np.dtype([("n", "u1"), ("v", (">" if big else "<") + "i4", 3)])
            corners = np.frombuffer(data, dtype=face, count=faces, offset=body + points * vertex.itemsize)
            kept.append(corners["v"].astype(np.int32))
        return kept
    return read


def timed_ms(call):
    start = time.perf_counter()
    call()
    return (time.perf_counter() - start) * 1000.0


def quartiles(values):
    ordered = sorted(values)
    half = len(ordered) // 2
    return [statistics.median(part) for part in (ordered[:half] or ordered, ordered, ordered[-half:] or ordered)]


def compare(case, points, ours, baselines, rounds):
    ours()
    for _, theirs in baselines:
        theirs()
    mine, peers = [], [[] for _ in baselines]
    for _ in range(rounds):
        mine.append(timed_ms(ours))
        for (_, theirs), taken in zip(baselines, peers):
            taken.append(timed_ms(theirs))
    for (name, _), taken in zip(baselines, peers):
        first, ratio, third = quartiles([a / b for a, b in zip(mine, taken)])
        print("%s/%s %d %.1f %.1f %.2f %.2f %.2f" % (case, name, points, statistics.median(mine), statistics.median(taken),
                                                   ratio, first, third))
    if not baselines:
        print("%s/- %d %.1f - - - -" % (case, points, statistics.median(mine)))
    sys.stdout.flush()


def main():
    binary = orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY)
    with tempfile.TemporaryDirectory() as folder:
        for side in SIDES:
            points = side * side
            rounds = 9 if points <= 200000 else 5
            for layout in CHOSEN:
                cloud, big, _ = LAYOUTS[layout]
                path = os.path.join(folder, layout + ".ply")
                ours, theirs = os.path.join(folder, "ours.ply"), os.path.join(folder, "theirs.ply")
                vertex, faces = grid_file(path, side, layout)
                # a text body has no row layout for numpy to lay over it
                opens = [] if big is None else [("numpy", numpy_reader(path, vertex, points, faces, big))]
                if meshio is not None:
                    opens.append(("meshio", lambda: meshio.read(path)))
                if open3d is not None:
                    opens.append(("open3d", (lambda: open3d.io.read_point_cloud(path)) if cloud
                                  else (lambda: open3d.io.read_triangle_mesh(path))))
                compare("open/" + layout, points, lambda: orbyte.Scene.from_file(path), opens, rounds)
                opened = orbyte.Scene.from_file(path)
                saves = []
                if meshio is not None:
                    mesh = meshio.read(path)
                    # meshio writes the types of its own machine's order only
                    mesh.cells = [meshio.CellBlock(block.type, block.data.astype(np.int32)) for block in mesh.cells]
                    mesh.point_data = {name: data.astype(data.dtype.newbyteorder("=")) for name, data in mesh.point_data.items()}
                    mesh.points = mesh.points.astype(mesh.points.dtype.newbyteorder("="))
                    saves.append(("meshio", lambda: meshio.write(theirs, mesh, file_format="ply", binary=True)))
                compare("save/" + layout, points, lambda: opened.save(ours, binary), saves, rounds)
                del opened


if __name__ == "__main__":
    main()
