"""What a save costs as its geometry grows, by measures the machine cannot blur: the bytes the
managed side allocates on the saving thread, and the polygons the save reads the corners of
(the probe's counters). A save of a mesh with a normal and a texture coordinate at each
corner, and of a point cloud with a normal at each point, grows by a few bytes a corner and
reads each polygon a bounded number of times, in every format that writes them; one opened from
a PLY file, a few bytes a point, and nothing a point for its colours; a scan opened from PLY,
nothing a point for its normals, texture coordinates and colours."""
import ctypes
import gc
import io
import unittest

import support
from ply_stl_peers import ply_of
from scene_files import attributed, mesh_of

orbyte = None
probe = None


def setUpModule():
    global orbyte, probe, allocated, take_steps
    orbyte = support.joined()
    probe = support.Probe()
    allocated = probe.function("AllocatedBytes", ctypes.c_longlong)
    take_steps = probe.function("TakeSaveSteps", ctypes.c_longlong)


def grid_mesh(side):
    """A side x side grid of quads with a texture coordinate and a normal at each corner
    (mapped per polygon vertex, direct): 4 side^2 corners."""
    M, R = orbyte.entities.MappingMode, orbyte.entities.ReferenceMode
    n = side + 1
    points = [(i % n, i // n, 0.0) for i in range(n * n)]
    quads = [(r * n + c, r * n + c + 1, (r + 1) * n + c + 1, (r + 1) * n + c) for r in range(side) for c in range(side)]
    uvs = [(points[i][0] / side, points[i][1] / side) for quad in quads for i in quad]
    normals = [(0.0, 0.6, 0.8)] * len(uvs)
    return attributed(mesh_of("grid", points, quads), M.POLYGON_VERTEX, R.DIRECT, uvs=uvs, normals=normals), len(uvs)


def cloud(count):
    """A point cloud with a normal at each point (mapped per control point, direct)."""
    e, u = orbyte.entities, orbyte.utilities
    points = e.PointCloud("scan")
    points.control_points.extend([u.Vector4(float(i % 97), float(i // 97), 0.5, 1.0) for i in range(count)])
    normal = e.VertexElementNormal._cast_to(points.create_element(e.VertexElementType.NORMAL, e.MappingMode.CONTROL_POINT,
                                                                  e.ReferenceMode.DIRECT)).value
    normal.set_data([u.Vector4(0.0, 0.6, 0.8, 0.0)] * count)
    return points, count


def opened_ply(side, colours):
    """The mesh of a side x side grid of quads opened from a binary PLY whose points each have a
    normal and a texture coordinate (the reader indexes them per corner, one a point), or a
    uchar colour (which it maps by control point): (side + 1)^2 points."""
    n = side + 1
    extra = [("uchar", c) for c in ("red", "green", "blue")] if colours else \
        [("float", c) for c in ("nx", "ny", "nz", "s", "t")]
    rows = [[i % n, i // n, 0.0] + ([i % 256, 7, 9] if colours else [0.0, 0.6, 0.8, (i % n) / side, (i // n) / side])
            for i in range(n * n)]
    quads = [[[r * n + c, r * n + c + 1, (r + 1) * n + c + 1, (r + 1) * n + c]] for r in range(side) for c in range(side)]
    data = ply_of("binary_little_endian", [("vertex", [("double", a) for a in "xyz"] + extra, rows),
                                           ("face", [("list", "uchar", "int", "vertex_indices")], quads)])
    scene = orbyte.Scene()
    scene.open(io.BytesIO(data))
    mesh = scene.root_node.child_nodes[0].entity
    return mesh, n * n


def opened_scan(count):
    """A point cloud opened from a binary PLY whose points each have a normal, a texture
    coordinate and a uchar colour (which the reader gives one a point): count points."""
    properties = [("float", c) for c in ("x", "y", "z", "nx", "ny", "nz", "s", "t")] + [("uchar", c) for c in ("red", "green", "blue")]
    rows = [[i % 97 * 0.5, i // 97 * 0.25, 1.0, 0.0, 0.6, 0.8, (i % 89) / 89.0, 0.5, i % 256, 7, 9] for i in range(count)]
    scene = orbyte.Scene()
    scene.open(io.BytesIO(ply_of("binary_little_endian", [("vertex", properties, rows)])))
    return scene.root_node.child_nodes[0].entity, count


class SaveGrowth(support.HandleAccounting):
    """Between two sizes, what each further corner (or point) costs a save."""

    # (what, how it is saved)
    def formats(self):
        F, f = orbyte.FileFormat, orbyte.formats
        return [("obj", lambda: F.WAVEFRONT_OBJ), ("ply text", lambda: F.PLY),
                ("ply binary", lambda: f.PlySaveOptions(orbyte.FileContentType.BINARY))]

    def cost(self, entity, how):
        """(bytes allocated, polygons read) by a save of a scene of the entity."""
        scene = orbyte.Scene()
        scene.root_node.create_child_node("node", entity)
        options = how()
        scene.save(io.BytesIO(), options)   # compiled and warm before anything is counted
        take_steps()
        # the cyclic collector waits while the save is counted: from 3.12 on, a check for signals
        # inside the save runs a collection that came due, whose releases of managed objects
        # would count as the save's
        gc.collect()
        was_enabled = gc.isenabled()
        gc.disable()
        try:
            before = allocated()
            scene.save(io.BytesIO(), options)
            spent = allocated() - before
        finally:
            if was_enabled:
                gc.enable()
        steps = take_steps()
        del scene
        return spent, steps

    def growth(self, make, small, large, how):
        """Bytes allocated and polygons read per further corner between the two sizes."""
        (a, count_a), (b, count_b) = make(small), make(large)
        (bytes_a, steps_a), (bytes_b, steps_b) = self.cost(a, how), self.cost(b, how)
        del a, b
        return (bytes_b - bytes_a) / (count_b - count_a), (steps_b - steps_a) / (count_b - count_a)

    def test_a_mesh_with_normals_and_uvs_and_a_point_cloud_with_normals(self):
        rows = [
            # (what, made of a size, two sizes, most bytes a corner or point, most polygons read)
            # a mesh: two numbers an item of each element, and the copies a PLY point may need;
            # each polygon read for the check and the write, by each element, where a save that
            # walked the polygons again for each would read thousands
            ("mesh", grid_mesh, (20, 60), 32, 2),
            # a point cloud: each point's normal read where it lies as it is checked and written
            ("cloud", cloud, (5000, 40000), 1, 0),
            # a scan opened from PLY: the numbers of each point's first normal and texture
            # coordinate, read again as the point is written, where a copy of their values
            # would cost 24 bytes a point and more; about a polygon a point, each read six
            # times by a PLY save (checked by each element, walked with both, written)
            ("opened mesh", lambda side: opened_ply(side, False), (20, 60), 10, 7),
            # its colours by control point are read where they lie: nothing a point
            ("opened coloured mesh", lambda side: opened_ply(side, True), (20, 60), 1, 7),
            # a scan opened from PLY: its normals, texture coordinates and colours read where they lie
            ("opened scan", opened_scan, (2000, 16000), 1, 0),
        ]
        for what, make, (small, large), most_bytes, most_steps in rows:
            for name, how in self.formats():
                with self.subTest(what, format=name):
                    per_byte, per_step = self.growth(make, small, large, how)
                    self.assertLessEqual(per_byte, most_bytes, "bytes allocated a corner or point")
                    self.assertLessEqual(per_step, most_steps, "polygons read a corner or point")


if __name__ == "__main__":
    unittest.main()
