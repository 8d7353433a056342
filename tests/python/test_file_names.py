"""Named files as the system takes them, for every writer and reader of a named file: errors
name the file as it was named, names are resolved by the system (a symbolic link then ".."
leads above the link's target), a name UTF-8 cannot hold is refused, a replaced file keeps
its owner and group, a FIFO without its other end is refused at once, an OBJ and its
material library are one save, detection agrees with opening, and a PNG is bounded by the
bytes it decodes to."""
import contextlib
import io
import json
import os
import stat
import struct
import tempfile
import unittest
import zlib

import support
import test_file_writes
from scene_files import demo_scene, saved

orbyte = F = f = None
HERE = os.path.dirname(os.path.abspath(__file__))


def setUpModule():
    global orbyte, F, f
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing
    _orbyte_testing.join_runtime()
    orbyte = orbyte_module
    F, f = orbyte.FileFormat, orbyte.formats
    test_file_writes.setUpModule()


writers = test_file_writes.writers
content = test_file_writes.content
put = test_file_writes.put
Folders = test_file_writes.Folders


def painted_scene(name="grid"):
    """A scene of one node with a red Lambert material: its OBJ has a material library."""
    o = orbyte
    scene = o.Scene()
    node = scene.root_node.create_child_node(name, test_file_writes.grid_mesh(3))
    red = o.shading.LambertMaterial("red")
    red.diffuse_color = o.utilities.Vector3(1.0, 0.25, 0.0)
    node.material = red
    return scene


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def zero_png(width, height, depth, colour_type, channels, extra=b""):
    """An honest PNG of zero pixels: every row filtered with none, compressed together."""
    row = b"\x00" * (1 + (width * channels * depth + 7) // 8)
    packer = zlib.compressobj(9)
    data = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
            + extra + png_chunk(b"IDAT", data) + png_chunk(b"IEND", b""))


def binary_stl(header, facets, name_points=((0, 0, 0), (1, 0, 0), (0, 1, 0))):
    data = header.ljust(80, b"\0") + struct.pack("<I", facets)
    facet = struct.pack("<3f", 0, 0, 0) + b"".join(struct.pack("<3f", *p) for p in name_points) + b"\0\0"
    return data + facet * facets


class Unseekable(io.RawIOBase):
    """Serves bytes it holds and says it cannot seek, as a pipe or a download does."""

    def __init__(self, data):
        super(Unseekable, self).__init__()
        self.data, self.position = data, 0

    def readable(self):
        return True

    def readinto(self, b):
        piece = self.data[self.position:self.position + len(b)]
        b[:len(piece)] = piece
        self.position += len(piece)
        return len(piece)


@contextlib.contextmanager
def working_folder(folder):
    before = os.getcwd()
    os.chdir(folder)
    try:
        yield
    finally:
        os.chdir(before)


def refusal(call):
    try:
        call()
    except RuntimeError as error:
        return str(error)
    return None


def obj_save_refusal(test, scene, path, through_stream):
    """Why an OBJ save to the path is refused: saved by name, or into a stream with the path as
    the options' file name (which names where the library goes), the stream left empty."""
    if not through_stream:
        return refusal(lambda: scene.save(path, orbyte.FileFormat.WAVEFRONT_OBJ))
    options = orbyte.formats.ObjSaveOptions()
    options.file_name = path
    stream = io.BytesIO()
    error = refusal(lambda: scene.save(stream, options))
    test.assertEqual(stream.getvalue(), b"")
    return error


def readers():
    """(label, read(path)) of every reader of named files."""
    o = orbyte
    F = o.FileFormat
    return [
        ("Scene.from_file", lambda path: o.Scene.from_file(path)),
        ("Scene.open", lambda path: o.Scene().open(path, o.formats.PlyLoadOptions())),
        ("TextureData.from_file", lambda path: o.render.TextureData.from_file(path)),
        ("PLY decoder", lambda path: F.PLY.decode(path)),
        ("Draco decoder", lambda path: F.DRACO.decode(path)),
        ("PDF extraction", lambda path: F.PDF.extract_scene(path)),
        ("font", lambda path: o.profiles.FontFile.from_file(path)),
    ]


class ErrorsNameTheFileAsGiven(Folders):
    def test_a_save_that_cannot_be_made_names_the_file_asked_for(self):
        os.mkdir(self.path("work"))
        with working_folder(self.path("work")):
            put("plain-file", b"not a folder")
            for label, name, write in writers():
                cases = [
                    ("a missing folder", os.path.join("missing", name), lambda target: None,
                     "System.IO.DirectoryNotFoundException", "the folder 'missing' does not exist"),
                    ("a file on the way", os.path.join("plain-file", name), lambda target: None,
                     "System.IO.DirectoryNotFoundException", "'plain-file' is not a folder"),
                    ("a folder in its place", name, os.mkdir, "System.IO.IOException", "it is a folder"),
                    ("a name ending as a folder's", name + "/", os.mkdir, "System.IO.IOException", "it is a folder"),
                ]
                for case, target, make, kind, why in cases:
                    with self.subTest(label, case=case):
                        make(name)
                        before = sorted(os.listdir("."))
                        self.assertEqual(refusal(lambda: write(target)),
                                         "Proxy error(%s): '%s' cannot be written: %s" % (kind, target, why))
                        self.assertEqual(sorted(os.listdir(".")), before)  # no temporary file left
                        if os.path.isdir(name):
                            self.assertEqual(os.listdir(name), [])
                            os.rmdir(name)

    def test_a_read_that_cannot_be_made_names_the_file_asked_for(self):
        os.mkdir(self.path("work"))
        with working_folder(self.path("work")):
            os.mkdir("a-folder")
            cases = [
                ("a missing file", "gone.ply", "System.IO.FileNotFoundException", "Could not find file 'gone.ply'."),
                ("a missing folder", "missing/gone.ply", "System.IO.DirectoryNotFoundException",
                 "Could not find a part of the path 'missing/gone.ply'."),
                ("a folder", "a-folder", "System.IO.IOException", "'a-folder' is a folder, not a file"),
            ]
            for label, read in readers():
                for case, target, kind, text in cases:
                    with self.subTest(label, case=case):
                        self.assertEqual(refusal(lambda: read(target)), "Proxy error(%s): %s" % (kind, text))
            # detection names a format by the extension of a name that leads to no file
            F = orbyte.FileFormat
            self.assertEqual(str(F.detect("missing/gone.ply")), "PLY")
            self.assertEqual(str(F.detect("gone.stl")), "STLASCII")


class NamesUtf8CannotHold(Folders):
    def test_a_name_with_a_byte_that_is_not_utf8_is_refused_and_stands_for_no_other(self):
        for label, name, write in writers():
            with self.subTest(label):
                folder = self.path(label.replace(" ", "-"))
                os.mkdir(folder)
                # the name Python makes of the bytes b"\xff" + name, and the one a lossy encoding makes of it
                target = os.path.join(folder, os.fsdecode(b"\xff") + name)
                self.assertEqual(target[-len(name) - 1], "\udcff")
                other = os.path.join(folder, "\ufffd" + name)
                put(other, b"precious")
                error = refusal(lambda: write(target))
                self.assertEqual(error, "Proxy error(System.ArgumentException): the file name '%s' cannot be encoded as "
                                        "UTF-8: character %d is the lone surrogate U+DCFF (a byte that is not UTF-8, as "
                                        "Python passes it on), and no other name may stand for it (Parameter 'file_name')"
                                 % (target.replace("\udcff", "\\udcff"), target.index("\udcff")))
                self.assertEqual(content(other), b"precious")
                self.assertEqual(os.listdir(folder), ["\ufffd" + name])

    def test_a_reader_refuses_such_a_name(self):
        # the file of those bytes exists, as does the one a lossy encoding would open instead
        with open(os.path.join(os.fsencode(self.folder.name), b"\xffpart.ply"), "wb") as made:
            made.write(b"ply\n")
        put(self.path("\ufffdpart.ply"), b"ply\n")
        target = self.path(os.fsdecode(b"\xff") + "part.ply")
        readings = readers() + [("FileFormat.detect", lambda path: orbyte.FileFormat.detect(path))]
        for label, read in readings:
            with self.subTest(label):
                error = refusal(lambda: read(target))
                self.assertTrue(error.startswith("Proxy error(System.ArgumentException): the file name '%s' cannot be "
                                                 "encoded as UTF-8" % target.replace("\udcff", "\\udcff")), error)


class NamesResolvedAsTheSystemDoes(Folders):
    """"A/sub/../x", where sub is a link to real/deep, is real/x to the system: never A/x."""

    def setUp(self):
        super().setUp()
        os.makedirs(self.path("real", "deep"))
        os.mkdir(self.path("A"))
        os.symlink(os.path.join("..", "real", "deep"), self.path("A", "sub"))

    def through(self, name):
        return self.path("A", "sub", "..", name)

    def test_every_writer_writes_where_the_system_resolves_the_name(self):
        for label, name, write in writers():
            with self.subTest(label):
                expected = test_file_writes.NamedFiles.expected(self, name, write)
                write(self.through(name))
                self.assertEqual(content(self.path("real", name)), expected)
                # Python's own resolution of the same name reads what was written
                self.assertEqual(content(self.through(name)), expected)
                self.assertEqual(os.listdir(self.path("A")), ["sub"])
        # the OBJ's library is beside it
        self.assertTrue(os.path.exists(self.path("real", "scene.mtl")))

    def test_every_reader_reads_where_the_system_resolves_the_name(self):
        o = orbyte
        scene, decoy = painted_scene("real"), painted_scene("decoy")
        font = "outline-font 1\nglyph A 1\ncontour 0,0 1,0 0,1\n"
        made = {
            "x.ply": (lambda p: scene.save(p, o.FileFormat.PLY), lambda p: decoy.save(p, o.FileFormat.PLY)),
            "x.png": (lambda p: o.render.TextureData(3, 2, o.render.PixelFormat.L8).save(p),
                      lambda p: o.render.TextureData(5, 7, o.render.PixelFormat.L8).save(p)),
            "x.drc": (lambda p: o.FileFormat.DRACO.encode(test_file_writes.grid_mesh(2), p, None),
                      lambda p: o.FileFormat.DRACO.encode(test_file_writes.grid_mesh(3), p, None)),
            "x.pdf": (lambda p: scene.save(p, o.FileFormat.PDF), lambda p: decoy.save(p, o.FileFormat.PDF)),
            "x.font": (lambda p: put(p, font.encode()), lambda p: put(p, b"")),
            "x.dat": (lambda p: scene.save(p, o.FileFormat.PLY), lambda p: decoy.save(p, o.FileFormat.STLASCII)),
        }
        for name, (real, other) in made.items():
            real(self.path("real", name))
            other(self.path("A", name))
            self.assertEqual(content(self.through(name)), content(self.path("real", name)))
        cases = [
            ("Scene.from_file", "x.ply", lambda p: [n.name for n in o.Scene.from_file(p).root_node.child_nodes], ["real"]),
            ("FileFormat.detect", "x.dat", lambda p: str(o.FileFormat.detect(p)), "PLY"),
            ("TextureData.from_file", "x.png",
             lambda p: (lambda t: (t.width, t.height))(o.render.TextureData.from_file(p)), (3, 2)),
            ("PLY decoder", "x.ply", lambda p: len(o.FileFormat.PLY.decode(p).control_points), 9),
            ("Draco decoder", "x.drc", lambda p: len(o.FileFormat.DRACO.decode(p).control_points), 4),
            ("PDF extraction", "x.pdf",
             lambda p: [n.name for n in o.FileFormat.PDF.extract_scene(p)[0].root_node.child_nodes], ["real"]),
            ("font", "x.font", lambda p: o.profiles.FontFile.from_file(p).name, "x"),
        ]
        for label, name, read, expected in cases:
            with self.subTest(label):
                self.assertEqual(read(self.through(name)), expected)


@unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "giving a file to another owner needs root")
class OwnersKept(Folders):
    def test_a_replaced_file_keeps_its_owner_group_and_permission_bits(self):
        for label, name, write in writers():
            with self.subTest(label):
                target = self.path(name)
                put(target, b"old")
                os.chown(target, 12345, 23456)
                os.chmod(target, 0o640)
                library = self.path("scene.mtl")
                put(library, b"old materials")
                os.chown(library, 12346, 23457)
                write(target)
                kept = os.stat(target)
                self.assertNotEqual(content(target), b"old")
                self.assertEqual((kept.st_uid, kept.st_gid, stat.S_IMODE(kept.st_mode)), (12345, 23456, 0o640))
                if name.endswith(".obj"):
                    self.assertNotEqual(content(library), b"old materials")
                    self.assertEqual((os.stat(library).st_uid, os.stat(library).st_gid), (12346, 23457))
        # a new file is the process's own
        write = dict((label, write) for label, _, write in writers())["PLY"]
        write(self.path("new.ply"))
        self.assertEqual((os.stat(self.path("new.ply")).st_uid, os.stat(self.path("new.ply")).st_gid),
                         (os.geteuid(), os.getegid()))


# Every writer and reader meets a FIFO without its other end. Run in a child of its own: a
# call that waited for the other end would never return, and the child can be given up.
FIFO_CHILD = r'''
import json, os, stat, sys
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import test_file_names as t
t.setUpModule()
folder = os.environ["ORBYTE_TEST_FOLDER"]
outcome = {"writers": [], "readers": []}
for label, name, write in t.writers():
    fifo = os.path.join(folder, name)
    os.mkfifo(fifo)
    outcome["writers"].append([label, fifo, t.refusal(lambda: write(fifo)), stat.S_ISFIFO(os.lstat(fifo).st_mode),
                               sorted(os.listdir(folder))])
    os.remove(fifo)
fifo = os.path.join(folder, "part.ply")
os.mkfifo(fifo)
for label, read in t.readers() + [("FileFormat.detect", lambda path: t.orbyte.FileFormat.detect(path))]:
    outcome["readers"].append([label, t.refusal(lambda: read(fifo))])
# what a writer left in a FIFO it has closed is read: the FIFO has no writer, but its content is there
held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
end = os.open(fifo, os.O_WRONLY)
t.painted_scene("left").save(os.path.join(folder, "left.ply"), t.orbyte.FileFormat.PLY)
os.write(end, t.content(os.path.join(folder, "left.ply")))
os.close(end)
outcome["left"] = [n.name for n in t.orbyte.Scene.from_file(fifo).root_node.child_nodes]
os.close(held)
os.remove(os.path.join(folder, "left.ply"))
os.remove(fifo)
# an OBJ whose library is a FIFO: the OBJ is not replaced either
library, target = os.path.join(folder, "scene.mtl"), os.path.join(folder, "scene.obj")
os.mkfifo(library)
t.put(target, b"old scene.obj")
error = t.refusal(lambda: t.painted_scene().save(target, t.orbyte.FileFormat.WAVEFRONT_OBJ))
outcome["library"] = [library, error, t.content(target).decode(), sorted(os.listdir(folder))]
# an endless device is refused as a source at once, by detection too
outcome["endless"] = t.refusal(lambda: t.orbyte.FileFormat.detect("/dev/zero"))
print(json.dumps(outcome))
'''


class Fifos(Folders):
    def test_a_fifo_without_its_other_end_is_refused_at_once(self):
        outcome = support.run_child_json(self, FIFO_CHILD, env={"ORBYTE_TEST_HERE": HERE,
                                                                 "ORBYTE_TEST_FOLDER": self.folder.name},
                                         timeout=support.PEER_WAIT_TIMEOUT)
        self.assertEqual([row[0] for row in outcome["writers"]], [label for label, _, _ in writers()])
        for label, fifo, error, still_fifo, listing in outcome["writers"]:
            with self.subTest(label):
                self.assertEqual(error, "Proxy error(System.IO.IOException): '%s' is a FIFO that no process has open "
                                        "for reading: a save does not wait for a reader" % fifo)
                self.assertTrue(still_fifo)
                self.assertEqual(listing, [os.path.basename(fifo)])  # the OBJ's library was not written either
        self.assertEqual(len(outcome["readers"]), len(readers()) + 1)
        for label, error in outcome["readers"]:
            with self.subTest(label):
                self.assertEqual(error, "Proxy error(System.IO.IOException): '%s' is a FIFO that no process has open "
                                        "for writing: a read does not wait for a writer" % self.path("part.ply"))
        self.assertEqual(outcome["left"], ["left"])
        library, error, kept, listing = outcome["library"]
        self.assertEqual(error, "Proxy error(System.IO.IOException): '%s' is a FIFO that no process has open for reading: "
                                "a save does not wait for a reader" % library)
        self.assertEqual((kept, listing), ("old scene.obj", ["scene.mtl", "scene.obj"]))
        self.assertEqual(outcome["endless"], "Proxy error(System.IO.IOException): '/dev/zero' cannot be read: it is a "
                                             "character device, whose input has no end, not a file")

    @support.in_child
    def test_a_fifo_with_a_writer_is_read_as_a_file_is(self):
        o = orbyte
        scene = painted_scene("piped")
        source = self.path("piped.ply")
        scene.save(source, o.FileFormat.PLY)
        data = content(source)
        self.assertLess(len(data), 65536)  # a pipe holds it whole: no writer waits for the reader
        reads = [("Scene.from_file", lambda p: [n.name for n in o.Scene.from_file(p).root_node.child_nodes], ["piped"]),
                 ("FileFormat.detect", lambda p: str(o.FileFormat.detect(p)), "PLY"),
                 ("PLY decoder", lambda p: len(o.FileFormat.PLY.decode(p).control_points), 9)]
        fifo = self.path("pipe.ply")
        os.mkfifo(fifo)
        for label, read, expected in reads:
            with self.subTest(label):
                # The writer is another process (a managed call holds the interpreter lock, so
                # no thread of this one could write meanwhile), which has its end open and its
                # first bytes written before the read starts.
                writer, held = self.fifo_written_by(fifo, ["cat", source])
                try:
                    self.assertEqual(read(fifo), expected)
                finally:
                    self.assertEqual(writer.wait(timeout=120), 0)
                    os.close(held)
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))


class ObjAndLibraryAsOneSave(Folders):
    def test_nothing_is_replaced_when_either_file_cannot_be(self):
        o = orbyte
        scene = painted_scene()

        def dangling(path):
            os.symlink(self.path("nowhere", "scene.mtl"), path)
        cases = [
            ("the library is a folder", "scene.mtl", os.mkdir, "System.IO.IOException", "it is a folder"),
            ("the library's link leads into no folder", "scene.mtl", dangling, "System.IO.DirectoryNotFoundException",
             "the folder '%s' does not exist" % self.path("nowhere")),
            ("the OBJ is a folder", "scene.obj", os.mkdir, "System.IO.IOException", "it is a folder"),
        ]
        for label, failing, make, kind, why in cases:
            for through_stream in (False, True):
                with self.subTest(label, through_stream=through_stream):
                    folder = self.path("%s-%s" % (label.replace(" ", "-"), through_stream))
                    os.mkdir(folder)
                    for old in ("scene.obj", "scene.mtl"):
                        if old != failing:
                            put(os.path.join(folder, old), b"old " + old.encode())
                    make(os.path.join(folder, failing))
                    listing = sorted(os.listdir(folder))
                    target = os.path.join(folder, "scene.obj")
                    if through_stream:
                        if failing == "scene.obj":
                            continue  # a stream takes the OBJ itself
                    error = obj_save_refusal(self, scene, target, through_stream)
                    self.assertEqual(error, "Proxy error(%s): '%s' cannot be written: %s"
                                     % (kind, os.path.join(folder, failing), why))
                    self.assertEqual(sorted(os.listdir(folder)), listing)  # no temporary file left
                    for old in ("scene.obj", "scene.mtl"):
                        if old != failing:
                            self.assertEqual(content(os.path.join(folder, old)), b"old " + old.encode())

    def test_the_library_of_an_obj_saved_through_a_link_is_beside_the_link_target(self):
        o = orbyte
        os.mkdir(self.path("store"))
        os.mkdir(self.path("links"))
        os.symlink(os.path.join("..", "store", "model.obj"), self.path("links", "scene.obj"))
        painted_scene().save(self.path("links", "scene.obj"), o.FileFormat.WAVEFRONT_OBJ)
        self.assertEqual(sorted(os.listdir(self.path("store"))), ["model.obj", "scene.mtl"])
        self.assertEqual(os.listdir(self.path("links")), ["scene.obj"])
        self.assertIn("mtllib scene.mtl", content(self.path("store", "model.obj")).decode())
        # the OBJ has its colour when it is opened from its own folder
        opened = o.Scene.from_file(self.path("store", "model.obj"))
        node = opened.root_node.child_nodes[0]
        colour = o.shading.LambertMaterial._cast_to(node.material).value.diffuse_color
        self.assertEqual((colour.x, colour.y, colour.z), (1.0, 0.25, 0.0))
        del node, colour, opened


class DetectionAgreesWithOpening(support.HandleAccounting):
    def test_a_stream_that_cannot_seek_is_detected_as_it_is_opened(self):
        o = orbyte
        F = o.FileFormat
        text_stl = b"solid long\n" + b"".join(b"  facet normal 0 0 1\n    outer loop\n      vertex 0 0 0\n      vertex 1 0 0\n"
                                               b"      vertex 0 1 0\n    endloop\n  endfacet\n" for _ in range(40)) \
            + b"endsolid long\n"
        obj = b"# made elsewhere\n" + b"".join(b"v %d 0 0\n" % i for i in range(600)) + b"f 1 2 3\n"
        cases = [
            ("binary STL, a header of its own", binary_stl(b"made by a scanner", 100), "STLBinary", "made by a scanner"),
            ("binary STL, a header of zero bytes", binary_stl(b"", 100), "STLBinary", ""),
            ("binary STL, a header as text begins", binary_stl(b"solid many", 100), "STLBinary", "many"),
            ("STL text", text_stl, "STLASCII", "long"),
            ("OBJ", obj, "WavefrontOBJ", None),
        ]
        for label, data, expected, node in cases:
            with self.subTest(label):
                self.assertGreater(len(data), 4096)
                self.assertEqual(str(F.detect(io.BytesIO(data), None)), expected)
                self.assertEqual(str(F.detect(Unseekable(data), None)), expected)
                scene = o.Scene()
                scene.open(Unseekable(data))
                if node is not None:
                    self.assertEqual([n.name for n in scene.root_node.child_nodes], [node])
                del scene
        # a count that does not fill the stream is no binary STL, to either
        damaged = binary_stl(b"made by a scanner", 100) + b"\0"
        self.assertIsNone(F.detect(Unseekable(damaged), None))
        self.assertIsNone(F.detect(io.BytesIO(damaged), None))


class ImageLimit(support.HandleAccounting):
    def test_a_png_decoding_to_more_bytes_than_an_image_may_take_is_refused_before_decoding(self):
        r = orbyte.render
        key = png_chunk(b"tRNS", b"\x00\x07")
        # (label, width, height, depth, colour type, channels, extra chunks, decoded format, bytes a pixel)
        cases = [
            ("RGBA of 16 bits at 2^26 pixels", 8192, 8192, 16, 6, 4, b"", "ShortRgba", 8),
            ("keyed grey of 16 bits, just past 2^25 pixels", 8192, 4097, 16, 0, 1, key, "ShortRgba", 8),
        ]
        for label, width, height, depth, colour_type, channels, extra, decoded, per_pixel in cases:
            with self.subTest(label):
                blob = zero_png(width, height, depth, colour_type, channels, extra)
                self.assertLess(len(blob), 1 << 20)
                self.assertLessEqual(width * height, 1 << 26)
                self.assertGreater(width * height * per_pixel, 1 << 28)
                with self.assertRaises(RuntimeError) as caught:
                    r.TextureData.from_stream(io.BytesIO(blob))
                self.assertEqual(str(caught.exception),
                                 "Proxy error(System.NotSupportedException): the PNG image is %d x %d pixels of %s, %d "
                                 "bytes decoded, more than the 268435456 (2^28, 256 MiB) an image may take"
                                 % (width, height, decoded, width * height * per_pixel))
        self.assertEqual(1 << 28, 268435456)


class LibrariesBesideTheFileANameLeadsTo(Folders):
    """An OBJ's material library lies beside the file the OBJ's name leads to: a save through a
    symbolic link writes it there, opening through any name of that file reads it there, and a
    save whose library would land on the file the name leads to is refused."""

    RED = (1.0, 0.25, 0.0)

    def colour_of(self, name):
        scene = orbyte.Scene.from_file(name)
        node = scene.root_node.child_nodes[0]
        found = orbyte.shading.LambertMaterial._cast_to(node.material).value.diffuse_color
        return (found.x, found.y, found.z)

    def test_an_obj_saved_through_a_link_opens_with_its_colours_through_every_name(self):
        o = orbyte
        os.makedirs(self.path("store", "sub"))
        os.mkdir(self.path("links"))
        os.symlink(os.path.join("..", "store", "model.obj"), self.path("links", "scene.obj"))
        os.symlink(self.path("store", "model.obj"), self.path("links", "absolute.obj"))
        os.symlink("scene.obj", self.path("links", "chain.obj"))
        os.symlink(os.path.join("store", "sub"), self.path("hop"))
        painted_scene().save(self.path("links", "scene.obj"), o.FileFormat.WAVEFRONT_OBJ)
        self.assertEqual(sorted(os.listdir(self.path("store"))), ["model.obj", "scene.mtl", "sub"])
        # libraries of the same name where a textual reading of the names would look
        decoy = b"newmtl red\nKd 0 1 0\n"
        put(self.path("links", "scene.mtl"), decoy)
        put(self.path("scene.mtl"), decoy)
        names = [
            ("through the link it was saved through", self.path("links", "scene.obj")),
            ("from its own folder", self.path("store", "model.obj")),
            ("through a link to that link", self.path("links", "chain.obj")),
            ("through a link holding an absolute name", self.path("links", "absolute.obj")),
            # hop/.. is the folder above hop's target, store, not the folder hop is in
            ("through a link to a folder, then ..", self.path("hop", "..", "model.obj")),
        ]
        for label, name in names:
            with self.subTest(label):
                self.assertEqual(self.colour_of(name), self.RED)
        with working_folder(self.path("links")):
            self.assertEqual(self.colour_of("scene.obj"), self.RED)
        # a library beside the link alone is not the OBJ's
        os.remove(self.path("store", "scene.mtl"))
        self.assertEqual(self.colour_of(self.path("links", "scene.obj")), (1.0, 1.0, 1.0))

    def test_a_save_whose_library_would_land_on_the_file_its_name_leads_to_is_refused(self):
        o = orbyte
        scene = painted_scene()
        os.mkdir(self.path("store"))
        os.mkdir(self.path("links"))
        store = self.path("store")

        def clear():
            for folder in ("store", "links"):
                for name in os.listdir(self.path(folder)):
                    os.remove(self.path(folder, name))
        # (label, the target named, the links and old files to make, the place the name leads to shown)
        cases = [
            ("a link to a file of the library's name", "links/x.obj",
             [("links/x.obj", "../store/x.mtl"), ("store/x.mtl", b"old library")], "links/../store/x.mtl"),
            ("a link to no file yet, of the library's name", "links/x.obj",
             [("links/x.obj", "../store/x.mtl")], "links/../store/x.mtl"),
            ("a library name that is a link to the target", "store/model.obj",
             [("store/model.obj", b"old model"), ("store/model.mtl", "model.obj")], "store/model.obj"),
            ("a library name that is a link to the file a link leads to", "links/y.obj",
             [("links/y.obj", "../store/y.obj"), ("store/y.obj", b"old y"), ("store/y.mtl", "y.obj")],
             "links/../store/y.obj"),
            ("a library name that is a hard link of the target", "store/h.obj",
             [("store/h.obj", b"old h"), ("store/h.mtl", ("hard link of", "store/h.obj"))], "store/h.obj"),
        ]
        for label, target, made, leads_to in cases:
            for through_stream in (False, True):
                with self.subTest(label, through_stream=through_stream):
                    clear()
                    for name, what in made:
                        if isinstance(what, bytes):
                            put(self.path(name), what)
                        elif isinstance(what, tuple):
                            os.link(self.path(what[1]), self.path(name))
                        else:
                            os.symlink(what, self.path(name))
                    before = {folder: sorted(os.listdir(self.path(folder))) for folder in ("store", "links")}
                    path = self.path(target)
                    error = obj_save_refusal(self, scene, path, through_stream)
                    self.assertEqual(error, "Proxy error(Zorvik.Orbyte.ExportException): an OBJ cannot be saved as '%s': "
                                            "the name leads to '%s', and its material library '%s' would be written "
                                            "there as well, one replacing the other"
                                     % (path, self.path(leads_to), os.path.splitext(os.path.basename(target))[0] + ".mtl"))
                    self.assertEqual({folder: sorted(os.listdir(self.path(folder))) for folder in ("store", "links")}, before)
                    for name, what in made:
                        if isinstance(what, bytes):
                            self.assertEqual(content(self.path(name)), what)
                        elif isinstance(what, tuple):
                            self.assertTrue(os.path.samefile(self.path(name), self.path(what[1])))
                        else:
                            self.assertEqual(os.readlink(self.path(name)), what)
        # a link to another name of that folder is no clash: the library goes beside its target
        clear()
        os.symlink("../store/x.mtl.obj", self.path("links", "x.obj"))
        scene.save(self.path("links", "x.obj"), o.FileFormat.WAVEFRONT_OBJ)
        self.assertEqual(sorted(os.listdir(store)), ["x.mtl", "x.mtl.obj"])
        self.assertEqual(self.colour_of(self.path("links", "x.obj")), self.RED)
        # nor is a link to the library's name in another case, where the file system tells case apart
        clear()
        put(self.path("store", "probe"), b"")
        if os.path.exists(self.path("store", "PROBE")):
            self.skipTest("this file system does not tell names apart by case")
        os.remove(self.path("store", "probe"))
        os.symlink("../store/X.MTL", self.path("links", "x.obj"))
        put(self.path("store", "X.MTL"), b"old model")
        scene.save(self.path("links", "x.obj"), o.FileFormat.WAVEFRONT_OBJ)
        self.assertEqual(sorted(os.listdir(store)), ["X.MTL", "x.mtl"])
        self.assertIn(b"\nmtllib x.mtl\n", content(self.path("store", "X.MTL")))
        self.assertEqual(self.colour_of(self.path("links", "x.obj")), self.RED)



class ContentRefusals(support.HandleAccounting):
    def test_a_damaged_file_opened_by_name_is_named_and_a_stream_is_not(self):
        """Every open by name of content its reader refuses raises the reader's own exception
        type, its message "'<name as given>' cannot be opened: <why>"; the same bytes through
        a stream (or as bytes) give the reader's message alone."""
        o = orbyte
        r, p = o.render, o.profiles
        scene = demo_scene()
        # a PDF container the stand-in wrote, its scene document damaged at the same length
        pdf = saved(scene, F.PDF)
        damaged_pdf = pdf.replace(b"ChildNodes list 1 ref 4", b"ChildNodes list 1 ref 9", 1)
        self.assertNotEqual(damaged_pdf, pdf)
        line = pdf[pdf.index(b"orbyte-standin-scene"):pdf.index(b"ChildNodes list 1 ref 4")].count(b"\n") + 1
        pdf_why = "scene document line %d: no object 9 is in the document" % line
        # the same PDF, its block no scene document at all
        foreign_pdf = pdf.replace(b"orbyte-standin-scene", b"something-else-scene", 1)
        self.assertNotEqual(foreign_pdf, pdf)
        foreign_why = "PDF: a 3D block that holds no scene document"
        # text in no format, under a name of none: refused by the OBJ reader, as it is named .obj or not at all
        unknown_why = ("OBJ: no line is an OBJ statement (v, vt, vn, f, l, p, o, g, usemtl, ...); line 1 is 'hello world': "
                       "the content is of another format, or text other than ASCII or UTF-8")
        too_large = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", 8193, 8192, 1, 0, 0, 0, 0))
                     + png_chunk(b"IDAT", zlib.compress(bytes(64))) + png_chunk(b"IEND", b""))
        ply = b"ply\nformat ascii 1.0\nelement vertex x\nend_header\n"
        ply_why = "PLY header line 3 is malformed: 'element vertex x'"
        import_error, data_error = "Zorvik.Orbyte.ImportException", "System.IO.InvalidDataException"
        # (entry point, content, read by name, read the same bytes unnamed, exception type, the reader's why)
        cases = [
            ("Scene.from_file, PLY", ply, o.Scene.from_file, lambda b: o.Scene().open(io.BytesIO(b)), import_error, ply_why),
            ("Scene.from_file, scene document", b"orbyte-standin-scene 2\n0 RootNode\n2 a\n", o.Scene.from_file,
             lambda b: o.Scene().open(io.BytesIO(b)), import_error, "scene document line 3: malformed node line: '2 a'"),
            ("Scene.from_file, PDF", damaged_pdf, o.Scene.from_file, lambda b: o.Scene().open(io.BytesIO(b)),
             import_error, pdf_why),
            ("Scene.from_file, PDF of no scene document", foreign_pdf, o.Scene.from_file,
             lambda b: o.Scene().open(io.BytesIO(b)), import_error, foreign_why),
            ("Scene.from_file, plain text", b"hello world\n", o.Scene.from_file, lambda b: o.Scene().open(io.BytesIO(b)),
             import_error, unknown_why),
            ("Scene.open, nothing", b"", lambda n: o.Scene().open(n), lambda b: o.Scene().open(io.BytesIO(b)),
             import_error, "the file is empty"),
            ("Scene.open with options, OBJ", b"v 1 2 3\nf 1 2 3\n", lambda n: o.Scene().open(n, f.ObjLoadOptions()),
             lambda b: o.Scene().open(io.BytesIO(b)), import_error, "OBJ line 2: no vertex 2"),
            ("Scene.open, STL", b"solid a\nfacet normal 0 0 1\n", lambda n: o.Scene().open(n),
             lambda b: o.Scene().open(io.BytesIO(b)), import_error, "STL: the solid 'a' has no end"),
            ("PLY decoder", ply, F.PLY.decode, lambda b: F.PLY.decode(io.BytesIO(b)), import_error, ply_why),
            ("PLY decoder with options", ply, lambda n: F.PLY.decode(n, f.PlyLoadOptions()),
             lambda b: F.PLY.decode(io.BytesIO(b), f.PlyLoadOptions()), import_error, ply_why),
            ("Draco decoder", b"DRACO\x02\x02\x00\x00\x01", F.DRACO.decode, lambda b: F.DRACO.decode(b),
             import_error, "the Draco container ends early"),
            ("PDF extraction", b"%PDF-1.4 from elsewhere", lambda n: F.PDF.extract(n, None),
             lambda b: F.PDF.extract(io.BytesIO(b), None), import_error, "not a PDF file this library wrote"),
            ("PDF scene extraction", damaged_pdf, F.PDF.extract_scene, lambda b: F.PDF.extract_scene(io.BytesIO(b), None),
             import_error, pdf_why),
            ("PDF scene extraction of no scene document", foreign_pdf, F.PDF.extract_scene,
             lambda b: F.PDF.extract_scene(io.BytesIO(b), None), import_error, foreign_why),
            ("RVM attributes", b"NEW box\nEND\norphan := 1\n", lambda n: F.RVM_TEXT.load_attributes(scene, n, None),
             lambda b: F.RVM_TEXT.load_attributes(scene, io.BytesIO(b), None), import_error,
             "RVM attribute line 3 is malformed: orphan := 1"),
            ("TextureData.from_file", b"\x89PNG\r\n\x1a\n\x00\x00", r.TextureData.from_file,
             lambda b: r.TextureData.from_stream(io.BytesIO(b)), data_error, "the PNG data is truncated"),
            ("TextureData.from_file, too large", too_large, r.TextureData.from_file,
             lambda b: r.TextureData.from_stream(io.BytesIO(b)), "System.NotSupportedException",
             "the PNG image is 8193 x 8192 pixels, more than the 67108864 (2^26) an image may have"),
            ("font", b"outline-font 1\nglyph A x\n", p.FontFile.from_file, p.FontFile.parse, data_error,
             "font line 2: 'x' is not a number"),
        ]
        with tempfile.TemporaryDirectory() as folder:
            before = os.getcwd()
            os.chdir(folder)
            try:
                os.mkdir("sub folder")
                os.mkdir("données")
                # the name as given: relative with a folder and a space, non-ASCII, and absolute
                names = [os.path.join("sub folder", "damaged file"), os.path.join("données", "naïve é"),
                         os.path.join(folder, "données", "naïve é")]
                for label, data, by_name, unnamed, kind, why in cases:
                    for name in names:
                        with self.subTest(label, name=name):
                            with open(name, "wb") as stream:
                                stream.write(data)
                            with self.assertRaises(RuntimeError) as caught:
                                by_name(name)
                            self.assertEqual(str(caught.exception), "Proxy error(%s): '%s' cannot be opened: %s" % (kind, name, why))
                    with self.subTest(label, name=None):
                        with self.assertRaises(RuntimeError) as caught:
                            unnamed(data)
                        self.assertEqual(str(caught.exception), "Proxy error(%s): %s" % (kind, why))
            finally:
                os.chdir(before)
        # a refused open leaves the scene as it was
        self.assertEqual([n.name for n in scene.root_node.child_nodes], ["box", "empty"])
        del scene


if __name__ == "__main__":
    unittest.main()
