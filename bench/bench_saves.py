"""Saving a large mesh in each format the stand-in writes: the time and the peak growth of the
process against the size of the file written.

The scene is one node holding the mesh of a `Plane` of side x side segments, made with
`to_mesh()` before anything is measured ((side + 1)^2 points, side^2 quads; 1,002,001 points
at the default side of 1000). Cases, each saved once through a path in a fresh interpreter of
its own, after a scene of a small plane has been saved there the same way, so that the writer
is compiled and the runtime has started before anything is measured:
- save_obj: Wavefront OBJ (with no material, so no library beside it);
- save_ply_text, save_ply_binary: PLY as text and as little-endian binary;
- save_stl: STL text;
- save_scene_document: the stand-in's own scene document;
- save_pdf: the PDF container;
- save_obj_normals_uvs, save_ply_binary_normals_uvs: the same plane with a normal and a
  texture coordinate at each corner (as a scan opened from a PLY file holds them), as OBJ and
  as binary PLY;
- save_cloud_normals_ply_binary: a point cloud of 4 (side + 1)^2 points (4,008,004 at the
  default side), each with a normal (as a scan opened from a PLY file holds it), as binary PLY;
- save_ply_binary_colours, save_obj_colours: the plane with a uchar colour at each point,
  opened from a binary PLY file before anything is measured, as binary PLY and as OBJ;
- save_cloud_colours_ply_binary: the point cloud of save_cloud_normals_ply_binary with a uchar
  colour in place of each normal, opened the same way, as binary PLY;
- save_obj_primitive, save_ply_binary_primitive: the node holding the `Plane` itself, which
  the save tessellates as it begins and holds until it ends, as OBJ and as binary PLY; they
  have no goal, and show what the mesh a save makes costs.

Usage: bench_saves.py [side] [case ...]; all cases at side 1000 without arguments. A side of
4095 makes 16,777,216 points, the most a tessellation makes: the saves at that size need
several GB (the mesh alone takes about 1.4 GB), so run those one at a time, by hand.

Prints one line per case: <case> <ms> <MB peak growth> <MB file> <growth / file size>. The
peak growth is the highest resident size the process reaches during the save (VmHWM, reset
just before) less its resident size before it; goal: at most half the file's size, or 64 MB
where that is more (a writer that streams costs a constant).
"""
import subprocess
import sys

from peak_growth import CHILD, run_cases


SAVE = CHILD + """
import gc, sys, time
import zorvik.orbyte as orbyte

F = orbyte.FileFormat
HOW = {
    "save_obj": lambda: F.WAVEFRONT_OBJ,
    "save_ply_text": lambda: F.PLY,
    "save_ply_binary": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    "save_stl": lambda: F.STLASCII,
    "save_scene_document": lambda: None,
    "save_pdf": lambda: F.PDF,
    "save_obj_normals_uvs": lambda: F.WAVEFRONT_OBJ,
    "save_ply_binary_normals_uvs": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    "save_cloud_normals_ply_binary": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    "save_ply_binary_colours": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    "save_obj_colours": lambda: F.WAVEFRONT_OBJ,
    "save_cloud_colours_ply_binary": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
    "save_obj_primitive": lambda: F.WAVEFRONT_OBJ,
    "save_ply_binary_primitive": lambda: orbyte.formats.PlySaveOptions(orbyte.FileContentType.BINARY),
}

def opened_ply(side, faces, colours=False):
    # a scene opened from a binary PLY file of the plane's points, each with a normal and a
    # texture coordinate (or a colour), and its quads (faces); or of four times as many points,
    # each with a normal (or a colour), and no faces
    import struct, tempfile, os
    n = side + 1
    with tempfile.TemporaryDirectory() as folder:
        name = os.path.join(folder, "input.ply")
        with open(name, "wb") as out:
            rows = n * n if faces else 4 * n * n
            head = ["ply", "format binary_little_endian 1.0", "element vertex %d" % rows,
                    "property double x", "property double y", "property double z"]
            if colours:
                head += ["property uchar red", "property uchar green", "property uchar blue"]
            else:
                head += ["property float nx", "property float ny", "property float nz"]
            if faces and not colours:
                head += ["property float s", "property float t"]
            if faces:
                head += ["element face %d" % (side * side), "property list uchar int vertex_indices"]
            out.write((chr(10).join(head + ["end_header", ""])).encode())
            if faces and colours:
                row = struct.Struct("<dddBBB")
                out.write(b"".join(row.pack(i % n, 0.0, i // n, i % 256, i // n % 256, 128) for i in range(n * n)))
            elif faces:
                row = struct.Struct("<dddfffff")
                out.write(b"".join(row.pack(i % n, 0.0, i // n, 0.0, 1.0, 0.0, (i % n) / side, (i // n) / side)
                                   for i in range(n * n)))
            elif colours:
                row = struct.Struct("<dddBBB")
                out.write(b"".join(row.pack(i % n, i // n % n, i // (n * n), i % 256, i // n % 256, 128)
                                   for i in range(rows)))
            else:
                row = struct.Struct("<dddfff")
                out.write(b"".join(row.pack(i % n, i // n % n, i // (n * n), 0.6, 0.0, 0.8) for i in range(rows)))
            if faces:
                quad = struct.Struct("<Biiii")
                out.write(b"".join(quad.pack(4, r * n + c, r * n + c + 1, (r + 1) * n + c + 1, (r + 1) * n + c)
                                   for r in range(side) for c in range(side)))
        return orbyte.Scene.from_file(name)

def scene_of(side, case):
    if case.endswith("_normals_uvs"):
        return opened_ply(side, True)
    if case.startswith("save_cloud"):
        return opened_ply(side, False, "colours" in case)
    if case.endswith("_colours"):
        return opened_ply(side, True, True)
    plane = orbyte.entities.Plane("plane", float(side), float(side), side, side)
    scene = orbyte.Scene()
    scene.root_node.create_child_node("plane", plane if case.endswith("_primitive") else plane.to_mesh())
    return scene

def save(scene, path, case):
    how = HOW[case]()
    if how is None:
        scene.save(path)
    else:
        scene.save(path, how)

path, small, case, side = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
save(scene_of(10, case), small, case)
scene = scene_of(side, case)
measured(lambda: save(scene, path, case))
"""

CASES = [("save_obj", ".obj"), ("save_ply_text", ".ply"), ("save_ply_binary", ".ply"), ("save_stl", ".stl"),
         ("save_scene_document", ".oscene"), ("save_pdf", ".pdf"), ("save_obj_normals_uvs", ".obj"),
         ("save_ply_binary_normals_uvs", ".ply"), ("save_cloud_normals_ply_binary", ".ply"),
         ("save_ply_binary_colours", ".ply"), ("save_obj_colours", ".obj"), ("save_cloud_colours_ply_binary", ".ply"),
         ("save_obj_primitive", ".obj"), ("save_ply_binary_primitive", ".ply")]


def measure(case, path, small, side):
    return subprocess.check_output([sys.executable, "-c", SAVE, path, small, case, str(side)], universal_newlines=True)


def main():
    run_cases(CASES, sys.argv[1:], measure)


if __name__ == "__main__":
    main()
