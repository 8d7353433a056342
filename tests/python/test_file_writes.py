"""Every writer of a named file (scene saves and their material companions, the PLY and
Draco encoders, texture saves, rendering into a file) writes it the same way: a failed
write leaves the old file whole, a symbolic link stays a link and its target gets the new
content, a FIFO or device is written into and stays what it was, and a replaced file keeps
its permission bits. A Python stream that fails half-way keeps its error and its position."""
import io
import json
import os
import random
import select
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

import support
from scene_files import mesh_of

orbyte = None
HERE = os.path.dirname(os.path.abspath(__file__))
LIMIT = 4096  # the file-size limit of the child that meets it; every writer here writes more


def setUpModule():
    global orbyte
    import zorvik.orbyte as orbyte_module
    import _orbyte_testing
    _orbyte_testing.join_runtime()
    orbyte = orbyte_module


def grid_mesh(side):
    """A side x side grid of points in quads: text formats of it run to many kilobytes."""
    points = [(x * 0.125, y * 0.25, (x * y) % 7 * 0.5) for y in range(side) for x in range(side)]
    corners = [y * side + x for y in range(side - 1) for x in range(side - 1)]
    return mesh_of("grid", points, [(c, c + 1, c + side + 1, c + side) for c in corners])


def writers():
    """(label, file name, write(path)) of every writer of named files, each writing more than LIMIT bytes."""
    o = orbyte
    u = o.utilities
    scene = o.Scene()
    mesh = grid_mesh(20)
    node = scene.root_node.create_child_node("grid", mesh)
    red = o.shading.LambertMaterial("red")
    red.diffuse_color = u.Vector3(1.0, 0.5, 0.0)
    node.material = red
    for i in range(300):  # the scene document holds the nodes
        scene.root_node.create_child_node("empty node %03d" % i)
    camera = o.entities.Camera("camera")
    scene.root_node.create_child_node("eye", camera).transform.translation = u.Vector3(1.0, 2.0, 20.0)
    camera.direction = u.Vector3(0.0, 0.0, -1.0)
    rng = random.Random(3)
    noise = bytes(rng.randrange(256) for _ in range(64 * 64 * 4))
    texture = o.render.TextureData(64, 64, 256, 4, o.render.PixelFormat.R8G8B8A8, noise)
    return [
        ("scene document", "scene.txt", lambda path: scene.save(path)),
        ("OBJ", "scene.obj", lambda path: scene.save(path)),
        ("PLY", "scene.ply", lambda path: scene.save(path, o.FileFormat.PLY)),
        ("STL", "scene.stl", lambda path: scene.save(path, o.formats.StlSaveOptions(o.FileContentType.ASCII))),
        ("PLY encoder", "mesh.ply", lambda path: o.FileFormat.PLY.encode(mesh, path)),
        ("Draco encoder", "mesh.drc", lambda path: o.FileFormat.DRACO.encode(mesh, path, None)),
        ("texture as PNG", "image.png", lambda path: texture.save(path)),
        ("texture as raw", "image", lambda path: texture.save(path, "raw")),
        ("render", "render.raw", lambda path: scene.render(camera, path, u.Vector2(64.0, 48.0), "raw", None)),
    ]


def before_dropping_privileges():
    """What a child that gives up root (support.run_unprivileged) does first: every writer
    once, and one write that fails, so that the modules and managed code they need are
    loaded while the stage and the runtime can still be read."""
    import shutil
    folder = tempfile.mkdtemp()
    try:
        for label, name, write in writers():
            write(os.path.join(folder, name))
            try:
                write(os.path.join(folder, "no such folder", name))
            except RuntimeError:
                pass
    finally:
        shutil.rmtree(folder)


def content(path):
    with open(path, "rb") as f:
        return f.read()


def put(path, data):
    with open(path, "wb") as f:
        f.write(data)


# The child that meets a file-size limit: every writer replaces an old file under it.
SIZE_LIMIT_CHILD = r'''
import json, os, resource, signal, sys
sys.path.insert(0, sys.argv[1])
import test_file_writes as t
t.setUpModule()
folder = sys.argv[2]
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)  # the write fails with EFBIG instead of ending the process
outcome = []
for label, name, write in t.writers():
    made = os.path.join(folder, "unlimited-" + name)
    write(made)
    size = os.path.getsize(made)
    os.remove(made)
    for companion in ("unlimited-scene.mtl",):
        if os.path.exists(os.path.join(folder, companion)):
            os.remove(os.path.join(folder, companion))
    path = os.path.join(folder, name)
    t.put(path, b"old " + name.encode())
    t.put(os.path.join(folder, "scene.mtl"), b"old materials")
    soft, hard = resource.getrlimit(resource.RLIMIT_FSIZE)
    resource.setrlimit(resource.RLIMIT_FSIZE, (t.LIMIT, hard))
    try:
        write(path)
        error = None
    except RuntimeError as e:
        error = str(e)
    finally:
        resource.setrlimit(resource.RLIMIT_FSIZE, (soft, hard))
    outcome.append([label, path, size, error, t.content(path).decode("latin-1"),
                    t.content(os.path.join(folder, "scene.mtl")).decode("latin-1"),
                    sorted(os.listdir(folder))])
    for left in os.listdir(folder):
        os.remove(os.path.join(folder, left))
print(json.dumps(outcome))
'''


class Folders(support.HandleAccounting):
    """A test with a temporary folder of its own."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def path(self, *names):
        return os.path.join(self.folder.name, *names)

    def fifo_read_by(self, fifo, sink, step=65536, pause=0.0):
        """A process that copies the FIFO into the sink, `step` bytes a read and a pause of
        `pause` seconds after each (READER), once it has said that it runs: a deadline the test
        gives it starts only then, however long a loaded machine took to start it. The end held
        here for writing keeps it reading until the test closes it."""
        read_end = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        os.set_blocking(read_end, True)
        held = os.open(fifo, os.O_WRONLY)
        told, telling = os.pipe()
        try:
            with open(sink, "wb") as out:
                reader = subprocess.Popen([sys.executable, "-c", READER, str(telling), str(step), repr(pause)],
                                          stdin=read_end, stdout=out, pass_fds=(telling,))
        finally:
            os.close(read_end)
            os.close(telling)
        with os.fdopen(told, "rb") as running:
            self.assertEqual(running.read(1), b"r", "the reader ended before it ran")  # nothing when it ended
        return reader, held

    def fifo_written_by(self, fifo, command):
        """A process that writes into the FIFO with `command`, once its first bytes are there: a
        deadline the test gives it starts only then. The end held here for reading lets it open
        at once (it reads nothing). Close the end before waiting for the writer."""
        held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        end = os.open(fifo, os.O_WRONLY)
        try:
            writer = subprocess.Popen(command, stdout=end)
        finally:
            os.close(end)
        select.select([held], [], [])  # readable once a byte is there, or the writer has ended
        return writer, held


# Says on the descriptor named first that it runs, then copies its standard input to its
# standard output, at most `step` bytes a read and a pause of `pause` seconds after each (how
# slowly it reads).
READER = r'''
import os, sys, time
told, step, pause = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
os.write(told, b"r")
os.close(told)
while True:
    data = os.read(0, step)
    if not data:
        break
    os.write(1, data)
    if pause:
        time.sleep(pause)
'''


class NamedFiles(Folders):
    def expected(self, name, write):
        """What the writer writes as a plain new file of that name (in a folder of its own)."""
        os.makedirs(self.path("plain"), exist_ok=True)
        write(self.path("plain", name))
        return content(self.path("plain", name))

    def test_a_file_size_limit_leaves_the_old_file_whole(self):
        folder = self.path("limited")
        os.mkdir(folder)
        for label, path, size, error, kept, materials, listing in self.run_size_limit_child(folder):
            with self.subTest(label):
                self.assertGreater(size, LIMIT)
                self.assertEqual(error, "Proxy error(System.IO.IOException): the file '%s' could not be written: "
                                        "it would exceed the file-size limit" % path)
                self.assertEqual(kept, "old " + os.path.basename(path))
                self.assertEqual(materials, "old materials")
                self.assertEqual(listing, sorted([os.path.basename(path), "scene.mtl"]))  # no partial file left

    def run_size_limit_child(self, folder):
        result = subprocess.run([sys.executable, "-c", SIZE_LIMIT_CHILD, HERE, folder], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout.decode() + result.stderr.decode())
        outcome = json.loads(result.stdout.decode().strip().splitlines()[-1])
        self.assertEqual([row[0] for row in outcome], [label for label, _, _ in writers()])
        return outcome

    def test_a_symbolic_link_stays_a_link_and_its_target_is_replaced(self):
        os.mkdir(self.path("store"))
        os.mkdir(self.path("links"))
        for label, name, write in writers():
            with self.subTest(label):
                expected = self.expected(name, write)
                target = self.path("store", "real-" + name)
                put(target, b"old")
                os.chmod(target, 0o640)
                # a chain of two links, the first relative
                os.symlink(os.path.join("..", "store", "real-" + name), self.path("links", "middle-" + name))
                os.symlink(self.path("links", "middle-" + name), self.path("links", name))
                write(self.path("links", name))
                self.assertTrue(os.path.islink(self.path("links", name)))
                self.assertEqual(os.readlink(self.path("links", name)), self.path("links", "middle-" + name))
                self.assertTrue(os.path.islink(self.path("links", "middle-" + name)))
                self.assertEqual(content(target), expected)
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode), 0o640)
        store = sorted(os.listdir(self.path("store")))
        # no partial file left; the OBJ's materials are beside the file the link leads to
        self.assertEqual(store, sorted(["scene.mtl"] + ["real-" + name for _, name, _ in writers()]))
        # the materials beside an OBJ follow their own link
        os.mkdir(self.path("painted"))
        put(self.path("store", "materials"), b"old materials")
        os.symlink(self.path("store", "materials"), self.path("painted", "scene.mtl"))
        dict((label, write) for label, _, write in writers())["OBJ"](self.path("painted", "scene.obj"))
        self.assertTrue(os.path.islink(self.path("painted", "scene.mtl")))
        self.assertEqual(content(self.path("store", "materials")), content(self.path("plain", "scene.mtl")))

    @support.in_child
    def test_a_fifo_is_written_into_and_stays_a_fifo(self):
        for label, name, write in writers():
            with self.subTest(label):
                expected = self.expected(name, write)
                os.makedirs(self.path("fifos"), exist_ok=True)
                fifo, copy = self.path("fifos", name), self.path("copy-" + name)
                os.mkfifo(fifo)
                # the reader has the FIFO open before the write starts (a save refuses a FIFO
                # that nobody reads)
                reader, held = self.fifo_read_by(fifo, copy)
                try:
                    write(fifo)
                finally:
                    os.close(held)
                    self.assertEqual(reader.wait(timeout=120), 0)
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
                if label == "OBJ":
                    # a target that is not a regular file takes the OBJ as a stream does: without a library
                    self.assertIn(b"\nmtllib scene.mtl\n", expected)
                    expected = expected.replace(b"mtllib scene.mtl\n", b"")
                self.assertEqual(content(copy), expected)
                self.assertEqual(os.listdir(self.path("fifos")), [name])
                os.remove(fifo)

    def test_a_name_as_long_as_the_file_system_takes(self):
        for label, name, write in writers():
            with self.subTest(label):
                long_name = "n" * (250 - len(name)) + name
                expected = self.expected(long_name, write)
                put(self.path(long_name), b"old")
                write(self.path(long_name))
                self.assertEqual(content(self.path(long_name)), expected)

    @unittest.skipUnless(hasattr(os, "geteuid") and os.geteuid() == 0, "making a device node needs root")
    def test_a_device_node_is_written_into_and_stays(self):
        device = self.path("null")
        try:
            os.mknod(device, stat.S_IFCHR | 0o666, os.makedev(1, 3))  # the null device
        except OSError as e:
            self.skipTest("no device node can be made here: %s" % e)
        for label, name, write in writers():
            with self.subTest(label):
                write(device)
                self.assertTrue(stat.S_ISCHR(os.lstat(device).st_mode))
                self.assertEqual(os.lstat(device).st_rdev, os.makedev(1, 3))
        self.assertEqual(os.listdir(self.folder.name), ["null"])

    def test_permission_bits_of_new_and_replaced_files(self):
        mask = os.umask(0o022)
        os.umask(mask)
        for label, name, write in writers():
            with self.subTest(label):
                fresh = self.path("fresh-" + name)
                write(fresh)
                self.assertEqual(stat.S_IMODE(os.stat(fresh).st_mode), 0o666 & ~mask)
                kept = self.path("kept-" + name)
                put(kept, b"old")
                os.chmod(kept, 0o604)
                write(kept)
                self.assertEqual(stat.S_IMODE(os.stat(kept).st_mode), 0o604)
                self.assertNotEqual(content(kept), b"old")

    def test_a_write_protected_file_is_not_replaced(self):
        if os.geteuid() == 0:  # the superuser writes into write-protected files and folders
            support.run_unprivileged(self)
            return
        for label, name, write in writers():
            with self.subTest(label):
                path = self.path("protected-" + name)
                put(path, b"old")
                os.chmod(path, 0o444)
                with self.assertRaises(RuntimeError) as caught:
                    write(path)
                self.assertIn("UnauthorizedAccessException", str(caught.exception))
                self.assertEqual(content(path), b"old")
        # a writable file in a folder that takes no new file: its new content cannot be written beside it
        locked = self.path("locked")
        os.mkdir(locked)
        put(os.path.join(locked, "image.png"), b"old")
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o755)
        texture = orbyte.render.TextureData(1, 1, orbyte.render.PixelFormat.L8)
        with self.assertRaises(RuntimeError) as caught:
            texture.save(os.path.join(locked, "image.png"))
        self.assertEqual(str(caught.exception), "Proxy error(System.UnauthorizedAccessException): '%s' cannot be "
                         "written: its folder takes no new file, which a save writes first and then renames over the "
                         "old one" % os.path.join(locked, "image.png"))
        self.assertEqual(os.listdir(locked), ["image.png"])
        self.assertEqual(content(os.path.join(locked, "image.png")), b"old")


class PythonStreams(support.HandleAccounting):
    def test_a_stream_failing_half_way_keeps_its_error_and_position(self):
        o = orbyte
        scene = o.Scene()
        scene.root_node.create_child_node("grid", grid_mesh(150))
        rng = random.Random(5)
        noise = bytes(rng.randrange(256) for _ in range(256 * 256 * 4))
        texture = o.render.TextureData(256, 256, 1024, 4, o.render.PixelFormat.R8G8B8A8, noise)
        cases = [("scene as PLY", lambda stream: scene.save(stream, o.FileFormat.PLY)),
                 ("scene as OBJ", lambda stream: scene.save(stream, o.FileFormat.WAVEFRONT_OBJ)),
                 ("texture as PNG", lambda stream: texture.save(stream, "png")),
                 ("texture as raw", lambda stream: texture.save(stream, "raw"))]
        for label, write in cases:
            with self.subTest(label):
                whole = io.BytesIO()
                write(whole)
                self.assertGreater(len(whole.getvalue()), 3 * 65536)
                stream = support.RawFile(room=65536 + 100, seekable=False)
                with self.assertRaises(RuntimeError) as caught:
                    write(stream)
                self.assertIn(support.RawFile.DISK_FULL, str(caught.exception))
                # the file's error is the one reported, and nothing reached the file after it
                self.assertNotIn("SystemError", str(caught.exception))
                self.assertEqual(stream.calls_after_failure(), [])
                # what was taken stays, as the start of the whole: nothing is rewound or truncated
                self.assertGreater(stream.tell(), 0)
                self.assertEqual(stream.getvalue(), whole.getvalue()[:stream.tell()])


if __name__ == "__main__":
    unittest.main()
