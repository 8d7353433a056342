"""Python file objects handed to described members as stream arguments (`Scene.open`,
`FileSystem.create_zip_file_system`): a call keeps no hold on the file once it returned,
whether it succeeded or failed, and never closes it; a failure of the file itself reaches
the caller with the file's own exception type and text."""
import gc
import io
import os
import shutil
import sys
import tempfile
import tracemalloc
import unittest
import warnings
import weakref
import zipfile

import support

orbyte = None
u = None

DOCUMENT = b"orbyte-standin-scene 1\nRootNode\n  child\n"
CALLS = 20000
PROXY = "Proxy error(Zorvik.Tesmar.Interop.PythonException): the Python file object failed in %s: %s"


def setUpModule():
    global orbyte, u
    import zorvik.orbyte
    orbyte = zorvik.orbyte
    u = orbyte.utilities


def archive(entries):
    data = io.BytesIO()
    with zipfile.ZipFile(data, "w") as zipped:
        for name, content in entries:
            zipped.writestr(name, content)
    return data.getvalue()


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))


def refuse_zip(stream):
    try:
        u.FileSystem.create_zip_file_system(stream, "models")
    except RuntimeError:
        return
    raise AssertionError("the archive was accepted")


class StreamsAreGivenBack(support.HandleAccounting):
    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp()

    def tearDown(self):
        shutil.rmtree(self.folder)
        super().tearDown()

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def assert_kept_nothing(self, call, data):
        """`call` over many fresh streams: every one is gone when the loop ends."""
        gc.collect()
        objects = len(gc.get_objects())
        gone = []
        for _ in range(CALLS):
            stream = io.BytesIO(data)
            gone.append(weakref.ref(stream))
            call(stream)
            self.assertFalse(stream.closed)
            del stream
        gc.collect()
        self.assertEqual(sum(1 for ref in gone if ref() is not None), 0)
        del gone
        gc.collect()
        self.assertLess(len(gc.get_objects()) - objects, CALLS // 10)

    def test_scene_open_keeps_no_stream(self):
        scene = orbyte.Scene()

        def refused(stream):
            with self.assertRaises(RuntimeError):
                scene.open(stream)

        for name, call, data in [("read", scene.open, DOCUMENT), ("refused", refused, b"no scene\n")]:
            with self.subTest(name):
                self.assert_kept_nothing(call, data)
                stream = io.BytesIO(data)
                before = sys.getrefcount(stream)
                for _ in range(100):
                    stream.seek(0)
                    call(stream)
                self.assertEqual(sys.getrefcount(stream), before)
        self.assertEqual(scene.root_node.child_nodes[0].name, "child")

    def test_a_refused_archive_keeps_no_stream(self):
        for name, data in [("no archive", b"junk" * 100), ("empty", b"")]:
            with self.subTest(name):
                self.assert_kept_nothing(refuse_zip, data)

    def test_a_large_refused_archive_leaves_memory_flat(self):
        tracemalloc.start()
        try:
            gc.collect()
            before = tracemalloc.get_traced_memory()[0]
            for _ in range(5):
                refuse_zip(io.BytesIO(b"\0" * (20 << 20)))
            gc.collect()
            grown = tracemalloc.get_traced_memory()[0] - before
        finally:
            tracemalloc.stop()
        self.assertLess(grown, 1 << 20)

    def test_files_opened_without_with_are_closed_by_their_own_end(self):
        document = self.write("scene.txt", DOCUMENT)
        junk = self.write("junk.zip", b"junk" * 100)
        scene = orbyte.Scene()
        gc.collect()
        before = open_descriptors()
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", ResourceWarning)  # left unclosed on purpose
            for _ in range(500):
                scene.open(open(document, "rb"))
                refuse_zip(open(junk, "rb"))
        self.assertEqual(open_descriptors(), before)

    def test_an_archive_refused_by_file_name_closes_its_file(self):
        junk = self.write("junk.zip", b"junk" * 100)
        gc.collect()
        before = open_descriptors()
        for _ in range(500):
            with self.assertRaises(RuntimeError):
                u.FileSystem.create_zip_file_system(junk)
        self.assertEqual(open_descriptors(), before)

    def test_an_accepted_archive_holds_its_stream_until_its_last_handle(self):
        data = io.BytesIO(archive([("models/a.txt", b"hello")]))
        before = sys.getrefcount(data)
        fs = u.FileSystem.create_zip_file_system(data, "models")
        self.assertEqual(sys.getrefcount(data), before + 1)  # the archive's own proxy only
        self.assertEqual(fs.read_file("a.txt", None).read(), b"hello")
        del fs
        gc.collect()
        self.assertEqual(sys.getrefcount(data), before)
        self.assertFalse(data.closed)


class StreamFailures(support.HandleAccounting):
    ZIP = None

    @classmethod
    def setUpClass(cls):
        cls.ZIP = archive([("models/a.txt", b"hello" * 1000)])

    def assert_failure(self, call, text):
        with self.assertRaises(RuntimeError) as caught:
            call()
        self.assertEqual(str(caught.exception), text)
        self.assertNotIn("pending", text)

    def test_the_file_s_own_error_is_reported(self):
        # readinto fails inside the scene reader, and inside the archive reader, which
        # wraps the proxy's failure in its own; seek and tell inside the archive reader, and
        # where the scene reader finds how much a file that can seek holds
        cases = [
            ("open", "readinto", 0), ("open", "readinto", 1), ("open", "tell", 0), ("open", "seek", 0),
            ("open", "seek", 1),
            ("zip", "readinto", 0), ("zip", "readinto", 1), ("zip", "seek", 0), ("zip", "seek", 2),
            ("zip", "tell", 0), ("zip", "tell", 1),
        ]
        for member, fail, after in cases:
            with self.subTest(member=member, fail=fail, after=after):
                if member == "open":
                    stream = support.RawFile(DOCUMENT, fail=fail, after=after)
                    call = lambda: orbyte.Scene().open(stream)
                else:
                    stream = support.RawFile(self.ZIP, fail=fail, after=after)
                    call = lambda: u.FileSystem.create_zip_file_system(stream, "models")
                before = sys.getrefcount(stream)
                self.assert_failure(call, PROXY % (fail, "LookupError: " + support.RawFile.DISK_GONE))
                self.assertEqual(sys.getrefcount(stream), before)
                # nothing stays pending: the next call through the same file works
                stream.fail = None
                stream.seek(0)
                call()

    def test_a_file_closed_under_an_archive(self):
        data = io.BytesIO(self.ZIP)
        fs = u.FileSystem.create_zip_file_system(data, "models")
        data.close()
        self.assert_failure(lambda: fs.read_file("a.txt", None),
                            PROXY % ("seek", "ValueError: I/O operation on closed file."))
        del fs

    def test_a_closed_file_is_refused_without_claiming_an_error(self):
        closed = io.BytesIO(DOCUMENT)
        closed.close()
        for call in (lambda: orbyte.Scene().open(closed),
                     lambda: u.FileSystem.create_zip_file_system(closed, "models")):
            with self.assertRaises(RuntimeError) as caught:
                call()
            self.assertNotIn("pending", str(caught.exception))


class Growing(support.RawFile):
    """A file that holds a third of its bytes past the end its seek tells, as one still being written."""

    def __init__(self, data):
        super(Growing, self).__init__(data)
        self.more = len(data) // 3

    def seek(self, offset, whence=0):
        position = super(Growing, self).seek(offset, whence)
        if whence == 2:
            self.pos = position = position - self.more
        return position


def pdf_of(payload):
    """The stand-in's PDF container holding `payload` as its one block."""
    return (b"%PDF-1.7\n%orbyte stand-in 3D container\n1 0 obj\n<< /Type /3D /Length " + str(len(payload)).encode()
            + b" >>\nstream\n" + payload + b"\nendstream\nendobj\n%%EOF\n")


class StreamsAreReadWhole(support.HandleAccounting):
    def test_every_byte_a_stream_gives_is_read_once_in_order(self):
        # a PDF's block comes back byte for byte: sizes about the blocks a stream of no told
        # length is gathered in (64 KiB, then doubling up to 4 MiB), the last past them all
        prefix = b"not read: the stream stands past these bytes"
        kinds = [
            ("cannot seek", lambda data: support.RawFile(data, seekable=False)),
            ("cannot seek, short reads", lambda data: support.RawFile(data, seekable=False, step=1000)),
            ("seeks", support.RawFile),
            ("seeks, standing past its start", None),
            ("seeks, holding more than its end tells", Growing),
        ]
        for size in (100, 1 << 16, (1 << 16) + 1, (3 << 16) + 1, (9 << 20) + 7):
            # a period no block's size is a multiple of: a block out of place shows
            payload = (bytes(range(251)) * (size // 251 + 1))[:size]
            data = pdf_of(payload)
            for kind, make in kinds:
                with self.subTest(kind=kind, size=size):
                    if make is None:
                        stream = support.RawFile(prefix + data)
                        stream.seek(len(prefix))
                    else:
                        stream = make(data)
                    blocks = orbyte.FileFormat.PDF.extract(stream, None)
                    self.assertEqual(len(blocks), 1)
                    self.assertEqual(len(blocks[0]), size)
                    self.assertTrue(bytes(blocks[0]) == payload)
                    del blocks


class EverydayRawStreams(support.HandleAccounting):
    """Saving to and opening from a raw file written as everyday ones are (support.RawFile:
    items and slices of the buffer it is lent) writes and reads what a BytesIO gets."""

    def test_a_scene_saved_and_opened(self):
        scene = orbyte.Scene()
        names = ["node%03d" % i for i in range(300)]
        for name in names:
            scene.root_node.create_child_node(name)
        for how in (orbyte.FileFormat.WAVEFRONT_OBJ, orbyte.formats.ObjSaveOptions()):
            with self.subTest(type(how).__name__):
                expected = io.BytesIO()
                scene.save(expected, how)
                raw = support.RawFile()
                scene.save(raw, how)
                self.assertEqual(raw.getvalue(), expected.getvalue())
                self.assertEqual(raw.newlines, expected.getvalue().count(b"\n"))
                raw.seek(0)
                again = orbyte.Scene()
                again.open(raw)
                self.assertEqual([n.name for n in again.root_node.child_nodes], names)
                del again
        del how

    def test_texture_data_saved_and_loaded(self):
        r = orbyte.render
        pixels = bytes((x * 7 + y * 13) & 0xFF for y in range(30) for x in range(40 * 4))
        image = r.TextureData(40, 30, 160, 4, r.PixelFormat.R8G8B8A8, pixels)
        for kind in ("png", "raw"):
            with self.subTest(kind):
                expected = io.BytesIO()
                image.save(expected, kind)
                raw = support.RawFile()
                image.save(raw, kind)
                self.assertEqual(raw.getvalue(), expected.getvalue())
                raw.seek(0)
                loaded = r.TextureData.from_stream(raw)
                self.assertEqual((loaded.width, loaded.height, bytes(loaded.data)), (40, 30, pixels))
                del loaded
        del image


if __name__ == "__main__":
    unittest.main()
