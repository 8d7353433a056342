"""What opening the stand-in's own document costs as it grows, by a measure the machine cannot
blur: the bytes the managed side allocates on the opening thread for each further byte read,
through the document and through the PDF container around it, by path and through a stream, of
a mesh and of one node holding many properties, of a binary PLY point cloud, of a PLY's
triangles as faces, as strips and as text, of an OBJ, a binary STL and STL text. The reader
builds the model as it reads, through a bounded window over the file: a reader that held the
file's bytes whole would allocate one more byte a byte read, one that made a string of the text
or kept what it read before building several more. A document saved at the tessellation cap opens again, in a child
interpreter (opt-in: ORBYTE_HEAVY_TESTS=1, which the CTest test cap-documents-X.Y sets, and
skipped where the machine lacks the memory)."""
import ctypes
import io
import os
import struct
import subprocess
import sys
import tempfile
import time
import unittest

import support

sys.path.insert(0, os.path.join(support.REPOSITORY, "bench"))
import bench_opens  # noqa: E402
from stream_support import open_by_route

orbyte = None
probe = None

# the cap's plane: 4095 x 4095 quads, 16,777,216 points; its document is about 1.49 GB
CAP_SIDE = 4095
# what the two children need: each its plane, its save and its open, about 2.1 GB at its peak
# (measured), with room
CAP_MEMORY = 6 << 30


def setUpModule():
    global orbyte, allocated, document
    orbyte = support.joined()
    allocated = support.Probe().function("AllocatedBytes", ctypes.c_longlong)
    document = orbyte.FileFormat.detect(io.BytesIO(b"orbyte-standin-scene 4\n"), None)


def plane(side):
    scene = orbyte.Scene()
    scene.root_node.create_child_node("plane", orbyte.entities.Plane("plane", 1.0, 1.0, side, side).to_mesh())
    return scene


def properties(count):
    scene = orbyte.Scene()
    node = scene.root_node.create_child_node("valued")
    for i in range(count):
        node.set_property("property %d" % i, "value %d" % i)
    return scene


def grid_stl(side):
    """A binary STL of a side x side grid of squares cut into triangles, off its plane by a pattern."""
    from scene_files import binary_stl

    def point(i, j):
        return (float(i), float(j), 0.5 * ((7 * i + 3 * j) % 5))
    facets = []
    for i in range(side):
        for j in range(side):
            a, b, c, d = point(i, j), point(i + 1, j), point(i + 1, j + 1), point(i, j + 1)
            facets += [[a, b, c], [a, c, d]]
    return binary_stl(b"grid", facets)


def text_stl(side):
    """The grid of grid_stl as STL text, as the module writes it."""
    scene = orbyte.Scene()
    scene.open(io.BytesIO(grid_stl(side)))
    stream = io.BytesIO()
    scene.save(stream, orbyte.FileFormat.STLASCII)
    return stream.getvalue()


def obj_of(objects):
    """An OBJ of a plane of side x side quads, or, for several objects, of that many planes each
    written as exporters write them: its v, vt and vn lines, then its v/vt/vn faces."""
    def make(side):
        if objects == 1:
            stream = io.BytesIO()
            plane(side).save(stream, orbyte.FileFormat.WAVEFRONT_OBJ)
            return stream.getvalue()
        lines, base = [], 0
        for o in range(objects):
            lines.append("o part%d\n" % o)
            row = side + 1
            for i in range(row * row):
                lines.append("v %.6f %.6f %.6f\n" % (i // row * 0.1 + o, i % row * 0.1, (i % 7) * 0.01))
            lines += ["vt %.6f %.6f\n" % (i // row / side, i % row / side) for i in range(row * row)]
            lines += ["vn 0.000000 0.000000 1.000000\n"] * (row * row)
            for i in range(side):
                for j in range(side):
                    a = base + i * row + j + 1
                    lines.append("f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n" % ((a,) * 3 + (a + row,) * 3 + (a + row + 1,) * 3
                                                                             + (a + 1,) * 3))
            base += row * row
        return "".join(lines).encode()
    return make


def available_memory():
    """The bytes /proc/meminfo says are available; None where it does not tell."""
    try:
        with open("/proc/meminfo") as lines:
            for line in lines:
                if line.startswith("MemAvailable:"):
                    return int(line.split()[1]) * 1024
    except OSError:
        pass
    return None


class Unseekable(io.RawIOBase):
    """A stream that cannot seek, as a pipe is, over bytes in memory."""

    def __init__(self, data):
        super(Unseekable, self).__init__()
        self._inner = io.BytesIO(data)

    def readable(self):
        return True

    def readinto(self, b):
        return self._inner.readinto(b)


class OpenGrowth(support.HandleAccounting):
    """Between two sizes, what each further byte of the file costs its open."""

    def cost(self, data, how, folder):
        """Bytes allocated by opening the bytes through a stream, a stream that cannot seek
        ("pipe") or, written to a file, by its path."""
        path = os.path.join(folder, "opened")
        with open(path, "wb") as file:
            file.write(data)

        def opened():
            scene = orbyte.Scene()
            if how == "file":
                with open(path, "rb") as stream:
                    scene.open(stream)
            else:
                scene.open({"stream": io.BytesIO, "pipe": Unseekable}[how](data) if how in ("stream", "pipe") else path)
            return scene
        opened()   # compiled and warm before anything is counted
        before = allocated()
        scene = opened()
        spent = allocated() - before
        del scene
        return spent

    def test_bytes_allocated_per_byte_read(self):
        rows = [
            # (what, made of a size, two sizes, most bytes allocated a byte read)
            # a mesh: its points and its polygons (1.3), where the file's bytes held whole add 1,
            # a string of the text 2 more and a token kept for each word many more
            ("mesh", plane, (40, 120), 2),
            # properties: each property with its name and value in the model (1.5: 164 bytes
            # against 111 of text), what the reader keeps of each object until every object is made
            # (16 bytes, and 8 its reference in the node's array, as many in the array made of
            # them) and what else it makes of an object (about 2.1 in all), where the file's bytes
            # held whole add 1, a record, a value read and a constructor's arguments made for each
            # object 1.9 (as the reader once made them), a dictionary's entry for each name 0.2, the
            # references gathered to walk what the scene reaches 0.15, a string of the text 2, and a
            # token kept for each word and each object's members read before any is made some 20
            ("properties", properties, (4000, 16000), 3),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for what, make, (small, large), most in rows:
                for how in (document, orbyte.FileFormat.PDF):
                    a, b = make(small), make(large)
                    first, second = io.BytesIO(), io.BytesIO()
                    a.save(first, how)
                    b.save(second, how)
                    del a, b
                    small_data, large_data = first.getvalue(), second.getvalue()
                    for route in ("path", "stream"):
                        with self.subTest(what, format=str(how), by=route):
                            spent = self.cost(large_data, route, folder) - self.cost(small_data, route, folder)
                            self.assertLessEqual(spent / (len(large_data) - len(small_data)), most, "bytes allocated a byte read")

    def test_bytes_allocated_per_byte_read_of_a_binary_ply_cloud(self):
        rows = [
            # (what, its properties and how a point is packed, most bytes allocated a byte read)
            # a scanner's cloud with normals: its points and normals (2.7 bytes a byte read: 64
            # of them for the 24 of a point), the body read through a window, where the file's
            # bytes held whole added 1 and a normal element grown by copies as it was filled 2.7 more
            ("normals", ("float x", "float y", "float z", "float nx", "float ny", "float nz"), "<6f",
             lambda i: (1000.0 + i, -2000.0, 0.5 * i, 0.0, 0.6, 0.8), 3.2),
            # a coloured cloud: its points and colours (4.3: 64 bytes for the 15 of a point), where
            # a pipe's bytes gathered into one array beside the blocks they came in add 1
            ("colours", ("float x", "float y", "float z", "uchar red", "uchar green", "uchar blue"), "<3f3B",
             lambda i: (1000.0 + i, -2000.0, 0.5 * i, i % 256, 7, 255 - i % 256), 4.5),
            # a cloud of int coordinates and colours with alpha (4: 64 bytes for the 16 of a point)
            ("ints", ("int x", "int y", "int z", "uchar red", "uchar green", "uchar blue", "uchar alpha"), "<3i4B",
             lambda i: (1000 + i, -2000, i // 2, i % 256, 7, 255 - i % 256, 128), 4.3),
            # big-endian normals as the first: the bytes swapped as they are read, nothing kept of them
            ("normals_big_endian", ("float x", "float y", "float z", "float nx", "float ny", "float nz"), ">6f",
             lambda i: (1000.0 + i, -2000.0, 0.5 * i, 0.0, 0.6, 0.8), 3.2),
        ]
        for what, properties, packing, row, most in rows:
            def cloud(count):
                head = ("ply\nformat binary_%s_endian 1.0\nelement vertex %d\n" % ("big" if packing[0] == ">" else "little", count)
                        + "".join("property %s\n" % p for p in properties) + "end_header\n")
                return head.encode() + b"".join(struct.pack(packing, *row(i)) for i in range(count))
            small, large = cloud(20000), cloud(80000)
            with tempfile.TemporaryDirectory() as folder:
                for route in ("path", "file", "stream", "pipe"):
                    with self.subTest(what, by=route):
                        spent = self.cost(large, route, folder) - self.cost(small, route, folder)
                        self.assertLessEqual(spent / (len(large) - len(small)), most, "bytes allocated a byte read")

    def test_bytes_allocated_per_point_of_a_binary_ply_mesh_with_normals_and_uvs(self):
        # a grid of float x y z nx ny nz s t and its triangles, at n and 8n points: each point
        # with its normal and UV (96 bytes) and its two triangles' corners (24), the attributes
        # one a point as the file gives them; the corners indexing them as the points (a list of
        # numbers a corner for each attribute) added 48 and more
        def grid(side):
            head = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\n" % (side * side)
                    + "".join("property float %s\n" % p for p in ("x", "y", "z", "nx", "ny", "nz", "s", "t"))
                    + "element face %d\nproperty list uchar int vertex_indices\nend_header\n" % (2 * (side - 1) ** 2))
            rows = b"".join(struct.pack("<8f", i * 0.5, j * 0.25, (i * j % 5) * 0.1, 0.0, 0.6, 0.8, i / side, j / side)
                            for j in range(side) for i in range(side))
            faces = []
            for j in range(side - 1):
                for i in range(side - 1):
                    a = j * side + i
                    faces += [struct.pack("<B3i", 3, a, a + 1, a + side + 1), struct.pack("<B3i", 3, a, a + side + 1, a + side)]
            return head.encode() + rows + b"".join(faces)
        sides = (60, 170)
        with tempfile.TemporaryDirectory() as folder:
            for route in ("path", "stream"):
                with self.subTest(by=route):
                    spent = self.cost(grid(sides[1]), route, folder) - self.cost(grid(sides[0]), route, folder)
                    self.assertLessEqual(spent / (sides[1] ** 2 - sides[0] ** 2), 135, "bytes allocated a point")

    def test_ply_strips_and_text_bytes_allocated(self):
        # a grid's triangles as faces, as strips (one row of strips, each grid row a strip, as
        # strip writers join them) and as text; each at n and about 8n triangles
        def points(side):
            return [(i * 0.5, j * 0.25, ((7 * i + 3 * j) % 5) * 0.1) for j in range(side) for i in range(side)]

        def triangles(side):
            found = []
            for j in range(side - 1):
                for i in range(side - 1):
                    a = j * side + i
                    found += [(a, a + 1, a + side + 1), (a, a + side + 1, a + side)]
            return found

        def head(fmt, count, element, lists):
            return ("ply\nformat %s 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
                    "element %s %d\nproperty list %s vertex_indices\nend_header\n"
                    % (fmt, count[0], element, count[1], lists)).encode()

        def faces(side):
            found = triangles(side)
            return (head("binary_little_endian", (side * side, len(found)), "face", "uchar int")
                    + b"".join(struct.pack("<3f", *p) for p in points(side)) + b"".join(struct.pack("<B3i", 3, *t) for t in found))

        def strips(side):
            items = []
            for j in range(side - 1):
                for i in range(side):
                    items += [j * side + i + side, j * side + i]
                items.append(-1)
            return (head("binary_little_endian", (side * side, 1), "tristrips", "int int")
                    + b"".join(struct.pack("<3f", *p) for p in points(side)) + struct.pack("<i%di" % len(items), len(items), *items))

        def text(side):
            found = triangles(side)
            return (head("ascii", (side * side, len(found)), "face", "uchar int")
                    + "".join("%g %g %g\n" % p for p in points(side)).encode() + "".join("3 %d %d %d\n" % t for t in found).encode())

        sides = (60, 170)   # 6,962 and 56,882 triangles
        per_triangle = {}
        with tempfile.TemporaryDirectory() as folder:
            for what, make in (("faces", faces), ("strips", strips), ("text", text)):
                small, large = make(sides[0]), make(sides[1])
                grown = len(triangles(sides[1])) - len(triangles(sides[0]))
                for route in ("path", "stream"):
                    with self.subTest(what, by=route):
                        spent = self.cost(large, route, folder) - self.cost(small, route, folder)
                        per_triangle[what, route] = spent / grown
                        if what == "text":
                            # the mesh alone, 28 bytes a triangle (its three corners held as numbers
                            # and half a point; an array a triangle and its reference would add 36)
                            # against 25.5 of text (1.1 a byte), the body read through a window: its
                            # bytes held whole would add 1
                            self.assertLessEqual(spent / (len(large) - len(small)), 1.4, "bytes allocated a byte read")
                        else:
                            # the mesh alone: a triangle's three corners held as numbers (12 bytes)
                            # and half a point (16); an array a triangle and its reference would add 36
                            self.assertLessEqual(per_triangle[what, route], 32, "bytes allocated a triangle")
            for route in ("path", "stream"):
                with self.subTest("strips against faces", by=route):
                    # the strips' triangles cost what the same triangles as faces do: read as the
                    # items come (a row's items kept added 8 bytes an item), into polygons sized
                    # once by the bytes left (grown by doubling, 8 to 16 more)
                    self.assertLessEqual(per_triangle["strips", route], 1.01 * per_triangle["faces", route])

    def test_obj_and_binary_stl_bytes_allocated_per_byte_read(self):
        rows = [
            # (what, the file of a size, two sizes, most bytes allocated a byte read)
            # its polygons 0.24 (held as their corners, 12 bytes against a facet's 50: an array
            # of three and its reference a facet would add 0.72), its points 0.32 (a closed
            # grid has half as many as facets) and their bits 0.12, sized once (0.70 measured
            # by path; the table merging them is outside the collector's heap, 0.16 to 0.32 of
            # it counted here before); through a stream that does not tell its end, each grows
            # by doubling beside the others: the file's bytes held whole would add 1
            ("binary STL", grid_stl, (30, 90), 1.9),
            # its points and the set merging them and its triangles held as their corners
            # (three numbers a facet), each in an array grown by doubling: 0.4 to 0.6 measured,
            # by where the sizes fall between two doublings; the file is read through a window:
            # its bytes held whole would add 1, an array of three and its reference a facet 0.18
            ("STL text", text_stl, (30, 90), 0.8),
            # the mesh of its points and polygons about 1.25, the file read through a window:
            # its bytes held whole would add 1, a string of the text 2 more
            ("OBJ", obj_of(1), (40, 120), 1.5),
            # a UV and a normal at each point, in four objects: its points, UVs and normals 0.6
            # (32 bytes an item against a line of 22 to 30), each object taking the run of
            # them written under it, the polygons 0.3, and 4 bytes a corner for each kind,
            # numbered where they stand, 0.2 (1.3 in all), where each object's copy of its
            # items out of the file's lists would add 0.6, the corners numbered into new lists
            # 0.2, and the file's bytes held whole (or a pipe's gathered into one array) 1
            ("OBJ of objects with UVs and normals", obj_of(4), (20, 60), 1.5),
        ]
        with tempfile.TemporaryDirectory() as folder:
            for what, make, (small, large), most in rows:
                small_data, large_data = make(small), make(large)
                for route in ("path", "stream") if what == "binary STL" else ("path", "stream", "pipe"):
                    with self.subTest(what, by=route):
                        spent = self.cost(large_data, route, folder) - self.cost(small_data, route, folder)
                        self.assertLessEqual(spent / (len(large_data) - len(small_data)), most, "bytes allocated a byte read")

    def test_a_pipes_bytes_cost_an_obj_open_their_size_once(self):
        """Through a stream that cannot seek (a pipe), an OBJ's bytes are held in the blocks they
        come in, off the collector's heap, and read from them as a file is: at n and 8n (1 MB
        and 8.8 MB), the blocks hold the bytes and one block of room past them at most (they
        double up to 1 MiB), and the open allocates on the heap what the same open by path
        does and a buffer of a read beside (64 KiB), where one array of the bytes gathered from
        the blocks would add their size again."""
        held = support.Probe().function("HeldStreamBytes", ctypes.c_longlong)
        with tempfile.TemporaryDirectory() as folder:
            for side in (42, 120):
                data = obj_of(4)(side)
                with self.subTest(bytes=len(data)):
                    before = held()
                    spent = self.cost(data, "pipe", folder) - self.cost(data, "path", folder)
                    # cost() opens twice: once to warm, once counted
                    blocks = (held() - before) / 2
                    self.assertGreaterEqual(blocks, len(data))
                    self.assertLessEqual(blocks, len(data) + min(len(data) + (64 << 10), 1 << 20), "bytes of the blocks a pipe is held in")
                    self.assertLessEqual(spent, 128 << 10, "bytes a pipe's open allocates on the heap beyond the path's")

    def test_an_obj_group_costs_what_it_holds(self):
        """An OBJ of many small groups, as exporters write one a part: between n and 8n groups,
        by path, stream and pipe, what each further group allocates is bounded by the model it
        makes (32 bytes a point, and as many its UV and its normal; 48 a triangle), 4 bytes a
        corner for its UVs and as many for its normals, and a node, its mesh and elements, and
        what the reader keeps of a part (2.25 KB in all; 1.3 to 1.9 KB measured): the group takes
        the items written under it, held once, never a copy of them out of the file's lists (96
        bytes a point more), nor a block of a list that holds a few of its corners (the 16 KB a
        corner list of each kind once took), and its list of polygons is sized by the corners
        the first pass counted in it, where one grown by doubling as they came added 0.55 KB."""
        def groups(count, points, attributes):
            return bench_opens.obj_groups(count, points, attributes)[0].encode()
        n = 60
        with tempfile.TemporaryDirectory() as folder:
            for points in (3, 20):
                for attributes in (True, False):
                    model = points * (96 if attributes else 32) + (points - 2) * 48
                    corners = 3 * (points - 2)
                    for route in ("path", "stream", "pipe"):
                        with self.subTest(points=points, attributes=attributes, by=route):
                            spent = (self.cost(groups(8 * n, points, attributes), route, folder)
                                     - self.cost(groups(n, points, attributes), route, folder))
                            self.assertLessEqual(spent / (7.0 * n), model + 8 * corners + 2304, "bytes allocated a group")

    def test_binary_stl_bytes_allocated_by_path_stream_and_pipe(self):
        """A binary STL at n and 8n facets, by path, through open(path, "rb"), through io.BytesIO
        and through a pipe, against its goal: max(3 times the file, 1.25 times the model: 32 bytes a point, 48 a
        polygon) + 2 MB, each route's cost a byte read pinned below it."""
        def cost(data, route, path):
            def opened():
                return open_by_route(orbyte.Scene(), route, data, path)
            opened()   # compiled and warm before anything is counted
            before = allocated()
            scene = opened()
            spent = allocated() - before
            mesh = orbyte.entities.Mesh._cast_to(scene.root_node.child_nodes[0].entity).value
            model = 32 * len(mesh.control_points) + 48 * mesh.polygon_count
            del scene, mesh
            return spent, model

        rows = [
            # (route, most bytes allocated a byte read between n and 8n)
            # the polygons 0.24 (held as their corners, three ints a facet of 50 bytes; an
            # array of three and its reference a facet would add 0.72), the points 0.33 (a
            # grid has a little over half as many as facets) and their bits 0.15, sized once
            # by the count (0.72 in all; the table merging them, 0.15 more, is outside the
            # collector's heap); the file is read through a window: its bytes held whole would add 1
            ("path", 1.0),
            # a Python file object over the file, and a stream of bytes in memory: as by path,
            # once the stream is seen to hold the end it tells (a byte read just before it),
            # where corners, bits and a table grown by doubling with what has been read add 0.5
            ("file", 1.0),
            ("stream", 1.0),
            # as by path: the blocks the pipe gave are held off the collector's heap (HeldBytes),
            # and read where they lie (0.72); their joined copy would add 1 more
            ("pipe", 1.0),
        ]
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "grid.stl")
            small, large = grid_stl(20), grid_stl(57)   # 800 and 6,498 facets
            for route, most in rows:
                with self.subTest(by=route):
                    spent = {}
                    for data in (small, large):
                        with open(path, "wb") as file:
                            file.write(data)
                        spent[len(data)], model = cost(data, route, path)
                        # the goal itself, at each size
                        self.assertLessEqual(spent[len(data)], max(3 * len(data), 1.25 * model) + (2 << 20))
                    per_byte = (spent[len(large)] - spent[len(small)]) / (len(large) - len(small))
                    self.assertLessEqual(per_byte, most, "bytes allocated a byte read")

    # made, saved as one document and opened in a child, which frees all of it when it ends;
    # each open by path and through a Python file object, with the bytes it allocated
    CAP = """
import ctypes, io, os, sys
sys.path.insert(0, sys.argv[3])
import support
import zorvik.orbyte as orbyte
allocated = support.Probe().function("AllocatedBytes", ctypes.c_longlong)
side, folder, name = int(sys.argv[1]), sys.argv[2], sys.argv[4]
scene = orbyte.Scene()
scene.root_node.create_child_node("plane", orbyte.entities.Plane("plane", 1.0, 1.0, side, side).to_mesh())
points = (side + 1) ** 2
path = os.path.join(folder, name)
if name == "cap.scene":
    scene.save(path)
else:
    scene.save(path, orbyte.FileFormat.PDF)
del scene
for route in ("path", "stream"):
    before = allocated()
    if route == "path":
        opened = orbyte.Scene.from_file(path)
    else:
        opened = orbyte.Scene()
        with open(path, "rb") as stream:
            opened.open(stream)
    spent = allocated() - before
    mesh = orbyte.entities.Mesh._cast_to(opened.root_node.child_nodes[0].entity).value
    print(name, route, os.path.getsize(path), len(mesh.control_points), spent)
    del opened, mesh
os.remove(path)
"""

    @unittest.skipUnless(os.environ.get("ORBYTE_HEAVY_TESTS") == "1",
                         "the cap's documents take minutes and about 4 GB: set ORBYTE_HEAVY_TESTS=1")
    def test_the_document_saved_at_the_cap_opens_again(self):
        free = available_memory()
        if free is None or free < CAP_MEMORY:
            self.skipTest("the cap's document needs about %d GB available, /proc/meminfo shows %s"
                          % (CAP_MEMORY >> 30, "none" if free is None else "%.1f GB" % (free / 2 ** 30)))
        with tempfile.TemporaryDirectory() as folder:
            # a child a document, side by side (minutes each; about 2 GB each at its peak)
            children = [subprocess.Popen([sys.executable, "-c", self.CAP, str(CAP_SIDE), folder,
                                          os.path.dirname(support.__file__), name],
                                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
                        for name in ("cap.scene", "cap.pdf")]
            outputs = []
            try:
                deadline = time.monotonic() + 1800
                for child in children:
                    stdout, stderr = child.communicate(timeout=max(1, deadline - time.monotonic()))
                    outputs.append((child.returncode, stdout, stderr))
            finally:
                for child in children:
                    if child.poll() is None:
                        child.kill()
                        child.communicate()
            for returncode, _, stderr in outputs:
                self.assertEqual(returncode, 0, stderr)
            lines = [line.split() for _, stdout, _ in outputs for line in stdout.splitlines()]
            points = (CAP_SIDE + 1) ** 2
            self.assertEqual([(name, route, int(count)) for name, route, size, count, spent in lines],
                             [(name, route, points) for name in ("cap.scene", "cap.pdf") for route in ("path", "stream")])
            for name, route, size, count, spent in lines:
                # past the largest file the reader could once open
                self.assertGreater(int(size), 1400 * 10 ** 6, lines)
                # the mesh and the window (1.3 times the file), where the file held whole adds as much again
                self.assertLess(int(spent), 2 * int(size), lines)


if __name__ == "__main__":
    unittest.main()
