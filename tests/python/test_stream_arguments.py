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
import subprocess
import sys
import tempfile
import time
import tracemalloc
import unittest
import warnings
import weakref
import zipfile

import support
from stream_support import Interrupted, interrupted_after, pipe_that_does_not_block, raise_interrupted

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
    # what a signal's handler raised ends the call as itself
    INTERRUPTED = "Interrupted: " + Interrupted.TEXT

    def setUp(self):
        super(StreamsThatMisbehave, self).setUp()
        probe = support.Probe()
        self.read_limit = probe.function("SetStreamReadLimit", ctypes.c_longlong, ctypes.c_longlong)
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
        except Interrupted as e:
            self.assertEqual([n.name for n in scene.root_node.child_nodes], ["before"])
            return "Interrupted: " + str(e)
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

    @unittest.skipUnless(hasattr(signal, "setitimer"), "needs interval timers")
    def test_a_stream_without_bytes_yet_is_waited_for_not_ended(self):
        # a stream that answers None for good is waited for until the deadline (10 s) or a
        # signal handler's error (here) ends the wait; what came so far is never the whole
        data = parts_obj()
        names = ["part%02d" % i for i in range(OBJ_PARTS)]
        cases = [
            ("None at every other read", lambda reads, at: reads % 2 == 0, names),
            ("None at the start, a few times", lambda reads, at: reads < 6, names),
            ("None before the last bytes", lambda reads, at: len(data) - 150 <= at < len(data) and reads % 3 != 0, names),
            ("None for good half-way", lambda reads, at: at >= 1000, self.INTERRUPTED),
            ("None from the start for good", lambda reads, at: True, self.INTERRUPTED),
        ]
        for label, stalls, expected in cases:
            with self.subTest(label):
                stream = Stalling(data, stalls)
                with interrupted_after(0.2):
                    self.assertEqual(self.outcome(stream), expected)
                if expected is self.INTERRUPTED:
                    # asked again and again: the reads that answered None
                    self.assertGreaterEqual(stream.reads - stream.position // stream.step, 5)
        # detection reads the head the same way
        stream = Stalling(data, lambda reads, at: reads % 2 == 0, step=7)
        self.assertEqual(str(orbyte.FileFormat.detect(stream, None)), "WavefrontOBJ")

    def test_a_pipe_that_does_not_block(self):
        # a pipe's read end as a file that does not block (its readinto answers None while
        # the pipe is empty), its writer done: its bytes are read to its end
        data = parts_obj()
        reader, writer = pipe_that_does_not_block()
        try:
            writer.write(data)
            writer.close()
            self.assertEqual(self.outcome(reader), ["part%02d" % i for i in range(OBJ_PARTS)])
        finally:
            reader.close()
            writer.close()

    @unittest.skipUnless(hasattr(signal, "setitimer"), "needs interval timers")
    def test_a_signal_ends_the_wait(self):
        # the pipe's ends answer None without running Python code, so only the wait itself can
        # run the handler; the deadline (10 s) is far off, so the refusal is the handler's,
        # which ends the call as itself, Ctrl-C's KeyboardInterrupt as any other
        scene = orbyte.Scene()
        scene.root_node.create_child_node("ball", orbyte.entities.Sphere(1.0, 100, 50))
        # (label, the call over the pipe's (reader, writer), whether the pipe is full)
        cases = [("an open whose writer is silent", lambda reader, writer: orbyte.Scene().open(reader), False),
                 ("a save whose reader is silent", lambda reader, writer: scene.save(writer, orbyte.FileFormat.PLY),
                  True)]
        for label, call, full in cases:
            method = "write" if full else "readinto"
            for handler, expected in ((None, Interrupted), (signal.default_int_handler, KeyboardInterrupt)):
                with self.subTest(label, handler=handler):
                    reader, writer = pipe_that_does_not_block(full)
                    started = time.monotonic()
                    try:
                        if not full:
                            writer.write(b"o part\n")
                        with self.assertRaises(BaseException) as caught:
                            with interrupted_after(0.05, handler or raise_interrupted):
                                call(reader, writer)
                    finally:
                        reader.close()
                        writer.close()
                    self.assertLess(time.monotonic() - started, 5)  # by the signal, not the deadline
                    self.assertIs(type(caught.exception), expected)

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


# The process at the other end of a pipe: argv is the mode, the pipe's end and the rest.
#   stall BYTES SIGNAL: takes BYTES bytes, waits until the pipe is full again (its writer
#     is then blocked in a write, or about to be), sends SIGNAL to its parent, and sleeps;
#   read PAUSE PATH: takes at most 64 KiB every PAUSE seconds to the end, into the file PATH;
#   write PAUSE PATH: gives the bytes of the file PATH, 64 KiB every PAUSE seconds.
PIPE_PEER = r'''
import array, fcntl, os, signal, sys, termios, time
mode, end = sys.argv[1], int(sys.argv[2])
if mode == "stall":
    os.read(end, int(sys.argv[3])) if int(sys.argv[3]) else None
    capacity = fcntl.fcntl(end, 1032)  # F_GETPIPE_SZ
    queued = array.array("i", [0])
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        fcntl.ioctl(end, termios.FIONREAD, queued, True)
        if queued[0] >= capacity:
            break
        time.sleep(0.01)
    time.sleep(0.1)
    os.kill(os.getppid(), int(sys.argv[4]))
    time.sleep(60)
elif mode == "read":
    with open(sys.argv[4], "wb") as copy:
        while True:
            time.sleep(float(sys.argv[3]))
            piece = os.read(end, 65536)
            if not piece:
                break
            copy.write(piece)
else:
    with open(sys.argv[4], "rb") as source:
        data = source.read()
    for at in range(0, len(data), 65536):
        time.sleep(float(sys.argv[3]))
        os.write(end, data[at:at + 65536])
'''


class PipesToAnotherProcess(support.HandleAccounting):
    """Saves to and opens from a Python file over a pipe whose other end is another process,
    as a user's pipe is: a save blocked on the pipe ends when a signal's handler raises, as a
    Python loop over its writes does; a file that does not block is waited for while its
    peer is slow, and read or written whole."""

    def setUp(self):
        super(PipesToAnotherProcess, self).setUp()
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def ball(self):
        """A scene, and its PLY: a few times what a pipe holds."""
        scene = orbyte.Scene()
        scene.root_node.create_child_node("ball", orbyte.entities.Sphere(1.0, 64, 32))
        saved = io.BytesIO()
        scene.save(saved, orbyte.FileFormat.PLY)
        self.assertGreater(len(saved.getvalue()), 2 * 65536)
        return scene, saved.getvalue()

    def peer(self, mode, end, *arguments):
        """The process at the other end of the pipe whose end `end` is handed to it (and closed here)."""
        try:
            return subprocess.Popen([sys.executable, "-c", PIPE_PEER, mode, str(end)] + [str(a) for a in arguments],
                                    pass_fds=(end,))
        finally:
            os.close(end)

    @staticmethod
    def ended(peer):
        peer.kill()
        peer.wait()

    @support.in_child
    def test_a_signal_ends_a_save_blocked_on_a_pipe(self):
        # A blocking write(2) that moved some bytes when the signal came returns their count,
        # Python's handler only flagged: the handler runs before the next write blocks again
        # for good. A reader that never reads has the write fail at once (EINTR), the handler
        # run by the file. What the handler raised ends the save as itself, KeyboardInterrupt
        # (Ctrl-C) as any other.
        scene = self.ball()[0]
        # (label, the bytes the reader takes, the signal, its handler, the error)
        cases = [("its reader takes 4096 bytes, then sleeps", 4096, signal.SIGINT, signal.default_int_handler,
                  KeyboardInterrupt),
                 ("its reader never reads", 0, signal.SIGINT, signal.default_int_handler, KeyboardInterrupt),
                 ("its reader takes 4096 bytes; the handler raises", 4096, signal.SIGUSR1, raise_interrupted, Interrupted)]
        for label, taken, number, handler, expected in cases:
            with self.subTest(label):
                before = signal.signal(number, handler)
                read, write = os.pipe()
                peer = self.peer("stall", read, taken, int(number))
                try:
                    with self.assertRaises(BaseException) as caught:
                        scene.save(io.FileIO(write, "wb"), orbyte.FileFormat.PLY)
                finally:
                    self.ended(peer)
                    signal.signal(number, before)
                self.assertIs(type(caught.exception), expected)
                if expected is Interrupted:
                    self.assertEqual(str(caught.exception), Interrupted.TEXT)
        del scene, caught

    @support.in_child
    def test_a_pipe_that_does_not_block_is_waited_for_while_its_peer_is_slow(self):
        # its end's write answers None while the pipe is full, its readinto while it is empty
        # (FileIO over a descriptor that does not block): 64 KiB moves every 0.2 s
        scene, expected = self.ball()
        copy = os.path.join(self.folder, "copy.ply")
        read, write = os.pipe()
        os.set_blocking(write, False)
        peer = self.peer("read", read, 0.2, copy)
        try:
            with io.FileIO(write, "wb") as end:
                scene.save(end, orbyte.FileFormat.PLY)
            self.assertEqual(peer.wait(timeout=support.PEER_WAIT_TIMEOUT), 0)
        finally:
            self.ended(peer)
        with open(copy, "rb") as saved:
            self.assertTrue(saved.read() == expected)

        read, write = os.pipe()
        os.set_blocking(read, False)
        peer = self.peer("write", write, 0.2, copy)
        try:
            with io.FileIO(read, "rb") as end:
                opened = orbyte.Scene()
                opened.open(end)
            self.assertEqual(peer.wait(timeout=support.PEER_WAIT_TIMEOUT), 0)
        finally:
            self.ended(peer)
        again = io.BytesIO()
        opened.save(again, orbyte.FileFormat.PLY)
        self.assertTrue(again.getvalue() == expected)
        del scene, opened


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
