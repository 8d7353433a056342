"""Python file objects handed to described members as stream arguments (`Scene.open`,
`FileSystem.create_zip_file_system`): a call keeps no hold on the file once it returned,
whether it succeeded or failed, and never closes it; a failure of the file itself reaches
the caller with the file's own exception type and text."""
import ctypes
import gc
import io
import os
import shutil
import signal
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


OBJ_PARTS = 40


def parts_obj(count=OBJ_PARTS):
    """An OBJ of `count` objects of a triangle each, one node apiece when opened."""
    return "".join("o part%02d\nv 0 0 %d\nv 1 0 %d\nv 0 1 %d\nf -3 -2 -1\n" % (i, i, i, i)
                   for i in range(count)).encode()


class Endless(io.RawIOBase):
    """A stream without end whose reads cost next to nothing: each says it filled the buffer
    (which keeps what it held). `end`: what seek(0, 2) answers, when it seeks at all. A
    reader that goes on past `bound` bytes is failed, rather than left to fill the memory."""

    def __init__(self, end=None, bound=64 << 20):
        super(Endless, self).__init__()
        self.end = end
        self.bound = bound
        self.given = 0

    def readable(self):
        return True

    def seekable(self):
        return self.end is not None

    def seek(self, offset, whence=0):
        return self.end if whence == 2 else offset

    def tell(self):
        return 0

    def readinto(self, b):
        if self.given > self.bound:
            raise MemoryError("read on past %d bytes" % self.bound)
        self.given += len(b)
        return len(b)


class Stalling(io.RawIOBase):
    """A stream that does not block: it answers None, no bytes yet, at the reads `stalls`
    picks (by their count from 1), and gives its bytes at most `step` a read otherwise."""

    def __init__(self, data, stalls, step=100):
        super(Stalling, self).__init__()
        self.data, self.stalls, self.step = data, stalls, step
        self.position = self.reads = 0

    def readable(self):
        return True

    def readinto(self, b):
        self.reads += 1
        if self.stalls(self.reads, self.position):
            return None
        piece = self.data[self.position:self.position + min(len(b), self.step)]
        b[:len(piece)] = piece
        self.position += len(piece)
        return len(piece)


class EndAnswer(io.BytesIO):
    """A file that seeks, whose seek(0, 2) answers `answer` wherever its end is."""

    def __init__(self, data, answer):
        super(EndAnswer, self).__init__(data)
        self.answer = answer

    def seek(self, offset, whence=0):
        position = super(EndAnswer, self).seek(offset, whence)
        return self.answer if whence == 2 else position


class StreamsThatMisbehave(support.HandleAccounting):
    """Python streams that never end, that have no bytes yet, or that tell a nonsense end:
    each is refused, naming what was wrong, or read whole; never read into a smaller scene."""

    LIMIT = 1 << 20
    FIRST = "Proxy error(System.TimeoutException): the Python file object cannot be read: its readinto answered None"

    def setUp(self):
        super(StreamsThatMisbehave, self).setUp()
        probe = support.Probe()
        self.read_limit = probe.function("SetStreamReadLimit", ctypes.c_longlong, ctypes.c_longlong)
        self.peer_wait = probe.function("SetPeerWait", ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self.addCleanup(probe.function("ResetFileLayer", None))

    def outcome(self, stream):
        """The names of the nodes the stream opens as, or the refusal's text; the scene it is
        opened into keeps its node when it is refused."""
        scene = orbyte.Scene()
        scene.root_node.create_child_node("before")
        try:
            scene.open(stream)
        except RuntimeError as e:
            self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"])
            return str(e)
        return [n.name for n in scene.root_node.child_nodes]

    def test_an_endless_stream_is_refused_at_the_limit(self):
        # the real limit is the largest array, about 2 GiB; the probe lowers it so that the
        # refusal costs a MiB: what is read past it is at most one block
        self.assertEqual(self.read_limit(self.LIMIT), 2 ** 31 - 57)  # the largest byte array .NET makes
        refused = "Proxy error(System.IO.IOException): the stream gives more than %d bytes, the most a stream is read to"
        cases = [
            ("cannot seek", Endless()),
            ("its end past the limit", Endless(end=2 ** 62)),
            ("its end before the limit, and more after", Endless(end=1000)),
            ("its end at the limit, and more after", Endless(end=self.LIMIT)),
        ]
        for label, stream in cases:
            with self.subTest(label):
                self.assertEqual(self.outcome(stream), refused % self.LIMIT)
                self.assertLessEqual(stream.given, self.LIMIT + (4 << 20))
        # a stream that holds the limit exactly is read whole
        size = self.LIMIT - len(pdf_of(b""))
        size -= len(str(size)) - 1  # the container names the payload's length
        payload = (bytes(range(251)) * (self.LIMIT // 251 + 1))[:size]
        self.assertEqual(len(pdf_of(payload)), self.LIMIT)
        for label, stream in (("cannot seek", support.RawFile(pdf_of(payload), seekable=False)),
                              ("seeks", support.RawFile(pdf_of(payload)))):
            with self.subTest(label, at="the limit"):
                blocks = orbyte.FileFormat.PDF.extract(stream, None)
                self.assertTrue(bytes(blocks[0]) == payload)
                del blocks
                stream.data.append(0)
                stream.pos = 0
                with self.assertRaises(RuntimeError) as caught:
                    orbyte.FileFormat.PDF.extract(stream, None)
                self.assertEqual(str(caught.exception), refused % self.LIMIT)

    def test_a_stream_without_bytes_yet_is_waited_for_not_ended(self):
        data = parts_obj()
        names = ["part%02d" % i for i in range(OBJ_PARTS)]
        self.assertEqual(self.peer_wait(300, 0), 10 * 1000)
        cases = [
            ("None at every other read", lambda reads, at: reads % 2 == 0, names),
            ("None at the start, a few times", lambda reads, at: reads < 6, names),
            ("None before the last bytes", lambda reads, at: len(data) - 150 <= at < len(data) and reads % 3 != 0, names),
            ("None for good half-way", lambda reads, at: at >= 1000,
             self.FIRST + " (no bytes yet) for 0.3 s, after it had given 1000 bytes"),
            ("None from the start for good", lambda reads, at: True, self.FIRST + " (no bytes yet) for 0.3 s"),
        ]
        for label, stalls, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.outcome(Stalling(data, stalls)), expected)
        # detection reads the head the same way
        stream = Stalling(data, lambda reads, at: reads % 2 == 0, step=7)
        self.assertEqual(str(orbyte.FileFormat.detect(stream, None)), "WavefrontOBJ")

    def test_a_pipe_that_does_not_block(self):
        # a pipe's read end as a file that does not block (its readinto answers None while
        # the pipe is empty): its bytes are read to its end, or refused while its writer
        # keeps it open and writes nothing more
        data = parts_obj()
        names = ["part%02d" % i for i in range(OBJ_PARTS)]
        self.peer_wait(300, 0)
        for label, close in (("its writer done", True), ("its writer silent", False)):
            with self.subTest(label):
                read, write = os.pipe()
                reader = io.FileIO(read, "rb")
                try:
                    os.set_blocking(read, False)
                    os.write(write, data)
                    if close:
                        os.close(write)
                        write = None
                    expected = names if close else (
                        self.FIRST + " (no bytes yet) for 0.3 s, after it had given %d bytes" % len(data))
                    self.assertEqual(self.outcome(reader), expected)
                finally:
                    reader.close()
                    if write is not None:
                        os.close(write)

    @unittest.skipUnless(hasattr(signal, "setitimer"), "needs interval timers")
    def test_a_signal_ends_the_wait(self):
        # the file answers None without running Python code, so only the wait itself can run
        # the handler; the deadline (10 s) is far off, so the refusal is the handler's
        class Interrupted(Exception):
            pass

        def handler(number, frame):
            raise Interrupted("the wait was interrupted")

        read, write = os.pipe()
        reader = io.FileIO(read, "rb")
        before = signal.signal(signal.SIGALRM, handler)
        try:
            os.set_blocking(read, False)
            os.write(write, b"o part\n")
            signal.setitimer(signal.ITIMER_REAL, 0.05)
            refusal = self.outcome(reader)
        finally:
            signal.setitimer(signal.ITIMER_REAL, 0)
            signal.signal(signal.SIGALRM, before)
            reader.close()
            os.close(write)
        self.assertIn("failed in readinto", refusal)
        self.assertIn("the wait was interrupted", refusal)

    def test_a_nonsense_end_is_refused_saying_what_was_wrong(self):
        data = parts_obj()
        failed = "Proxy error(Zorvik.Tesmar.Interop.PythonException): the Python file object failed in seek: "
        invalid = "OSError: seek() returned invalid position %s (should have been between 0 and 9223372036854775807)"
        cases = [
            (-5, invalid % -5),
            (2 ** 63, invalid % 2 ** 63),
            (2 ** 70, invalid % 2 ** 70),
            (u"12", "TypeError: seek() returned a 'str', not an integer position"),
            (None, "TypeError: seek() returned a 'NoneType', not an integer position"),
            (12.0, "TypeError: seek() returned a 'float', not an integer position"),
        ]
        for answer, expected in cases:
            with self.subTest(answer=answer):
                self.assertEqual(self.outcome(EndAnswer(data, answer)), failed + expected)
        # an end that is a number, however wrong, only sizes the first read: the bytes decide
        for answer in (0, 1, len(data) - 1, len(data) + 1, 2 ** 40):
            with self.subTest(answer=answer):
                self.assertEqual(len(self.outcome(EndAnswer(data, answer))), OBJ_PARTS)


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
