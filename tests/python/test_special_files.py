"""Targets and sources that are not regular files. A name of one of the process's own
descriptors ("/dev/stdout", "/dev/fd/N", "/proc/self/fd/N", "/dev/stdin") is written and read
through that descriptor, at its position, never truncated or replaced; a FIFO or device is
written in place, and an OBJ written there has no library; a regular file found at the name by
the time it is opened is replaced instead. A source without a length is read up to a cap, a
character device other than the null device is refused at once, and detection reads a bounded
head. Every wait for another process is bounded: a peer that moves nothing for the deadline
(10 s) is refused, a slow one that keeps moving data is served to the end, and a signal that
interrupts the wait has its handler run there. An OBJ and its library are replaced all or
nothing through the renames too."""
import ctypes
import errno
import fcntl
import io
import json
import os
import pty
import stat
import subprocess
import sys
import termios
import unittest

import support
import test_file_names
import test_file_writes
from scene_files import binary_stl

orbyte = None
HERE = os.path.dirname(os.path.abspath(__file__))
content = test_file_writes.content
put = test_file_writes.put
refusal = test_file_names.refusal
painted_scene = test_file_names.painted_scene


def big_scene():
    """A scene whose PLY runs to about a megabyte, many times what a pipe holds."""
    scene = orbyte.Scene()
    scene.root_node.create_child_node("grid", test_file_writes.grid_mesh(150))
    return scene


def setUpModule():
    global orbyte
    import zorvik.orbyte as orbyte_module
    test_file_names.setUpModule()
    orbyte = orbyte_module


class FileLayerProbe(object):
    """The file layer's settings and seams, set through the managed test probe."""

    def __init__(self, probe):
        self._wait = probe.function("SetPeerWait", ctypes.c_int, ctypes.c_int, ctypes.c_int)
        self._requests = probe.function("PeerWaitQueueRequests", ctypes.c_int, ctypes.c_char_p, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_uint64), ctypes.POINTER(ctypes.c_uint16), ctypes.c_int)
        self._cap = probe.function("SetSourceCap", ctypes.c_longlong, ctypes.c_longlong)
        self._rename = probe.function("SetRefusedRename", None, ctypes.c_char_p, ctypes.c_int)
        self._links = probe.function("SetHardLinksRefused", None, ctypes.c_int)
        self._put_back = probe.function("SetPutBackRefused", None, ctypes.c_int)
        self._plant = probe.function("PlantRenameBeforeDirectOpen", None, ctypes.c_char_p, ctypes.c_int,
                                     ctypes.c_char_p, ctypes.c_int)
        self._close = probe.function("SetFailingClose", None, ctypes.c_int)
        self.reset = probe.function("ResetFileLayer", None)

    def peer_wait(self, deadline_ms, step_charge_ms=0):
        """Sets the deadline and what each step that moves data counts; the deadline it replaced."""
        return self._wait(deadline_ms, step_charge_ms)

    def queue_requests(self, architecture=""):
        """The ioctl numbers (TIOCOUTQ, FIONREAD) a write's wait asks a descriptor's queues with
        on Linux on the architecture (a .NET name; "": this process's), or the refusal's message."""
        units = architecture.encode("utf-16-le")
        requests, message = (ctypes.c_uint64 * 2)(), (ctypes.c_uint16 * 1000)()
        length = self._requests(units, len(units) // 2, requests, message, len(message))
        if length == -1:
            return tuple(requests)
        if length < 0:
            raise ValueError("no architecture: " + architecture)
        return bytes(message)[:2 * length].decode("utf-16-le")

    def source_cap(self, cap):
        return self._cap(cap)

    def refuse_rename_onto(self, name):
        units = name.encode("utf-16-le")
        self._rename(units, len(units) // 2)

    def refuse_hard_links(self, on):
        self._links(1 if on else 0)

    def refuse_put_back(self, on):
        self._put_back(1 if on else 0)

    def fail_close(self, error):
        """The close that ends a save's file fails with the error number (0: it does not)."""
        self._close(error)

    def plant_rename_before_open(self, source, target):
        one, other = source.encode("utf-16-le"), target.encode("utf-16-le")
        self._plant(one, len(one) // 2, other, len(other) // 2)


class Layer(test_file_writes.Folders):
    files = None

    def setUp(self):
        super().setUp()
        if Layer.files is None:
            Layer.files = FileLayerProbe(self._probe)

    def reset_probe(self):
        self.files.reset()

    def saved(self, scene, file_format):
        """What a save of the scene in the format writes into a plain new file."""
        path = self.path("plain-%d" % len(os.listdir(self.folder.name)))
        scene.save(path, file_format)
        data = content(path)
        os.remove(path)
        return data


# A child whose standard output and error are whatever the test gives it: it prints, saves
# through a name of its descriptor, and prints again, for each name in turn.
OWN_DESCRIPTOR_CHILD = r'''
import os, sys
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import test_special_files as t
t.setUpModule()
for name, stream_name, file_format in t.OWN_DESCRIPTOR_SAVES:
    stream = getattr(sys, stream_name)
    print("before %s" % name, file=stream, flush=True)
    t.painted_scene().save(name, getattr(t.orbyte.FileFormat, file_format))
    print("after %s" % name, file=stream, flush=True)
print(sorted(os.listdir(".")), file=sys.stderr, flush=True)
'''

# (name, the stream it leads to, the format saved)
OWN_DESCRIPTOR_SAVES = [
    ("/dev/stdout", "stdout", "STLASCII"),
    ("/dev/fd/1", "stdout", "PLY"),
    ("/proc/self/fd/1", "stdout", "STLASCII"),
    ("/dev/stderr", "stderr", "STLASCII"),
    ("/dev/stdout", "stdout", "WAVEFRONT_OBJ"),  # as to a stream: no library, no mtllib line
]


class OwnDescriptors(Layer):
    def expected_outputs(self):
        """What the child's standard output and error hold, each save between its two lines."""
        o = orbyte
        outputs = {"stdout": b"", "stderr": b""}
        for name, stream_name, file_format in OWN_DESCRIPTOR_SAVES:
            if file_format == "WAVEFRONT_OBJ":
                stream = io.BytesIO()
                painted_scene().save(stream, o.FileFormat.WAVEFRONT_OBJ)
                data = stream.getvalue()
                self.assertNotIn(b"mtllib", data)
            else:
                data = self.saved(painted_scene(), getattr(o.FileFormat, file_format))
            outputs[stream_name] += b"before %s\n" % name.encode() + data + b"after %s\n" % name.encode()
        outputs["stderr"] += b"[]\n"  # nothing was written beside anything
        return outputs

    def run_child(self, stdout, stderr):
        work = self.path("work")
        os.makedirs(work, exist_ok=True)
        env = dict(os.environ, ORBYTE_TEST_HERE=HERE)
        return subprocess.run([sys.executable, "-c", OWN_DESCRIPTOR_CHILD], stdout=stdout, stderr=stderr, env=env,
                              cwd=work, timeout=support.PEER_WAIT_TIMEOUT)

    def test_a_save_to_standard_output_reaches_its_pipe_between_what_was_printed(self):
        expected = self.expected_outputs()
        result = self.run_child(subprocess.PIPE, subprocess.PIPE)
        self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
        self.assertEqual(result.stdout, expected["stdout"])
        self.assertEqual(result.stderr, expected["stderr"])

    def test_a_save_to_standard_output_redirected_to_a_file_keeps_what_was_printed(self):
        expected = self.expected_outputs()
        out, err = self.path("out.txt"), self.path("err.txt")
        put(out, b"")
        put(err, b"")
        inodes = (os.stat(out).st_ino, os.stat(err).st_ino)
        with open(out, "wb") as stdout, open(err, "wb") as stderr:
            result = self.run_child(stdout, stderr)
        self.assertEqual(result.returncode, 0, content(err).decode("utf-8", "replace"))
        self.assertEqual(content(out), expected["stdout"])
        self.assertEqual(content(err), expected["stderr"])
        self.assertEqual((os.stat(out).st_ino, os.stat(err).st_ino), inodes)  # never replaced

    def test_a_descriptor_is_written_at_its_position_without_truncating(self):
        o = orbyte
        data = self.saved(painted_scene(), o.FileFormat.STLASCII)
        old = b"x" * (len(data) + 1000)
        # (label, how the descriptor is opened, where it stands, the name form, where the save lands)
        cases = [
            ("read and write, moved on", os.O_RDWR, 7, "/dev/fd/%d", 7),
            ("write only, at its start", os.O_WRONLY, 0, "/proc/self/fd/%d", 0),
            ("appending", os.O_WRONLY | os.O_APPEND, 0, "/dev/fd/%d", len(old)),
        ]
        for label, flags, position, form, lands in cases:
            with self.subTest(label):
                path = self.path("descriptor")
                put(path, old)
                inode = os.stat(path).st_ino
                fd = os.open(path, flags)
                try:
                    os.lseek(fd, position, os.SEEK_SET)
                    painted_scene().save(form % fd, o.FileFormat.STLASCII)
                    self.assertEqual(os.lseek(fd, 0, os.SEEK_CUR), lands + len(data))
                finally:
                    os.close(fd)
                self.assertEqual(content(path), old[:lands] + data + old[lands + len(data):])
                self.assertEqual(os.stat(path).st_ino, inode)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["descriptor"])

    def test_a_descriptor_that_cannot_serve_the_call_is_refused(self):
        o = orbyte
        path = self.path("some.ply")
        painted_scene().save(path, o.FileFormat.PLY)
        reading, writing = os.open(path, os.O_RDONLY), os.open(path, os.O_WRONLY | os.O_APPEND)
        closed = 1000  # far above what the process has open
        self.assertRaises(OSError, os.fstat, closed)
        self.addCleanup(os.close, reading)
        self.addCleanup(os.close, writing)
        save = lambda name: painted_scene().save(name, o.FileFormat.PLY)
        read = lambda name: o.FileFormat.PLY.decode(name)
        cases = [
            ("a save through a descriptor open for reading", save, "/dev/fd/%d" % reading,
             "cannot be written: it names descriptor %d, which is open for reading only" % reading),
            ("a read through a descriptor open for writing", read, "/proc/self/fd/%d" % writing,
             "cannot be read: it names descriptor %d, which is open for writing only" % writing),
            ("a save through a descriptor not open", save, "/dev/fd/%d" % closed,
             "cannot be written: it names descriptor %d, which the process does not have open" % closed),
        ]
        before = content(path)
        for label, call, name, why in cases:
            with self.subTest(label):
                self.assertEqual(refusal(lambda: call(name)), "Proxy error(System.IO.IOException): '%s' %s" % (name, why))
        self.assertEqual(content(path), before)

    def test_standard_input_is_read_from_where_it_stands(self):
        o = orbyte
        data = self.saved(painted_scene("piped"), o.FileFormat.PLY)
        code = ("import os, sys; sys.path.insert(0, os.environ['ORBYTE_TEST_HERE']); import test_special_files as t; "
                "t.setUpModule(); skipped = os.read(0, 5); "
                "print(skipped, [n.name for n in t.orbyte.Scene.from_file('/dev/stdin').root_node.child_nodes])")
        env = dict(os.environ, ORBYTE_TEST_HERE=HERE)
        source = self.path("input")
        put(source, b"junk\n" + data)
        for label in ("a pipe", "a file"):
            with self.subTest(label):
                if label == "a pipe":
                    result = subprocess.run([sys.executable, "-c", code], input=b"junk\n" + data, stdout=subprocess.PIPE,
                                            stderr=subprocess.PIPE, env=env,
                                                timeout=support.PEER_WAIT_TIMEOUT)
                else:
                    with open(source, "rb") as stdin:
                        result = subprocess.run([sys.executable, "-c", code], stdin=stdin, stdout=subprocess.PIPE,
                                                stderr=subprocess.PIPE, env=env,
                                                timeout=support.PEER_WAIT_TIMEOUT)
                self.assertEqual(result.returncode, 0, result.stderr.decode("utf-8", "replace"))
                self.assertEqual(result.stdout, b"b'junk\\n' ['piped']\n")


class NotRegularFiles(Layer):
    @unittest.skipUnless(os.geteuid() == 0, "only root could write a library beside /dev/null")
    def test_an_obj_saved_to_the_null_device_writes_nothing_beside_it(self):
        o = orbyte
        library = "/dev/null.mtl"
        self.assertFalse(os.path.lexists(library))
        self.addCleanup(lambda: os.path.lexists(library) and os.remove(library))
        painted_scene().save("/dev/null", o.FileFormat.WAVEFRONT_OBJ)
        self.assertFalse(os.path.lexists(library))
        # through a stream with the device's name for where the library goes, likewise
        options = o.formats.ObjSaveOptions()
        options.file_name = "/dev/null"
        stream = io.BytesIO()
        painted_scene().save(stream, options)
        self.assertFalse(os.path.lexists(library))
        self.assertNotIn(b"mtllib", stream.getvalue())
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))

    def test_a_regular_file_found_at_the_name_when_it_is_opened_is_replaced(self):
        o = orbyte
        data = self.saved(painted_scene(), o.FileFormat.STLASCII)
        target, planted = self.path("target.stl"), self.path("planted")
        old = b"o" * (len(data) + 500)  # longer than the new content: an overwrite would leave a tail
        put(planted, old)
        os.link(planted, self.path("other name"))
        os.mkfifo(target)
        # the name is a FIFO when the save looks, and a regular file by the time it opens it
        self.files.plant_rename_before_open(planted, target)
        painted_scene().save(target, o.FileFormat.STLASCII)
        self.assertTrue(stat.S_ISREG(os.lstat(target).st_mode))
        self.assertEqual(content(target), data)
        # a replaced file is a new one: its other names keep the old content
        self.assertEqual(content(self.path("other name")), old)
        self.assertEqual(sorted(os.listdir(self.folder.name)), ["other name", "target.stl"])


# Every reader, detection among them, meets character devices. Run in a child of its own: a
# read that took an endless device would not end.
DEVICE_CHILD = r'''
import json, os, sys
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import test_special_files as t
t.setUpModule()
readers = t.test_file_names.readers() + [("FileFormat.detect", lambda path: t.orbyte.FileFormat.detect(path))]
zero = os.open("/dev/zero", os.O_RDONLY)
empty = os.path.join(os.environ["ORBYTE_TEST_FOLDER"], "empty")
open(empty, "wb").close()
outcome = []
for label, read in readers:
    refused = [t.refusal(lambda: read(name)) for name in ("/dev/zero", "/dev/urandom", "/dev/fd/%d" % zero)]
    # the null device is read as an empty file is
    null, plain = t.refusal(lambda: read("/dev/null")), t.refusal(lambda: read(empty))
    outcome.append([label, refused, null, plain and plain.replace(empty, "/dev/null")])
print(json.dumps({"zero": zero, "readers": outcome}))
'''


class Sources(Layer):
    def test_a_character_device_is_refused_as_a_source_at_once(self):
        outcome = support.run_child_json(self, DEVICE_CHILD, env={"ORBYTE_TEST_HERE": HERE,
                                                                   "ORBYTE_TEST_FOLDER": self.folder.name},
                                         timeout=support.PEER_WAIT_TIMEOUT)
        self.assertEqual(len(outcome["readers"]), len(test_file_names.readers()) + 1)
        names = ["/dev/zero", "/dev/urandom", "/dev/fd/%d" % outcome["zero"]]
        for label, refused, null, plain in outcome["readers"]:
            with self.subTest(label):
                self.assertEqual(refused, ["Proxy error(System.IO.IOException): '%s' cannot be read: it is a character "
                                           "device, whose input has no end, not a file" % name for name in names])
                self.assertEqual(null, plain)

    @support.in_child
    def test_a_source_without_a_length_is_read_up_to_the_cap(self):
        o = orbyte
        ply = self.saved(painted_scene("piped"), o.FileFormat.PLY)
        png_path = self.path("picture.png")
        o.render.TextureData(5, 3, o.render.PixelFormat.L8).save(png_path)
        png = content(png_path)
        source = self.path("source")
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        endless = [sys.executable, "-c", ENDLESS_WRITER, ""]
        # (label, read, its input, the writer, the cap set, what the read gives or None when refused)
        cases = [
            ("a scene at the cap", lambda p: [n.name for n in o.Scene.from_file(p).root_node.child_nodes], ply, None,
             len(ply), ["piped"]),
            ("a scene a byte past the cap", lambda p: o.Scene.from_file(p), ply, None, len(ply) - 1, None),
            ("the PLY decoder at the cap", lambda p: len(o.FileFormat.PLY.decode(p).control_points), ply, None,
             len(ply), 9),
            ("the PLY decoder a byte past it", lambda p: o.FileFormat.PLY.decode(p), ply, None, len(ply) - 1, None),
            ("a picture at the cap", lambda p: o.render.TextureData.from_file(p).width, png, None, len(png), 5),
            ("a picture a byte past it", lambda p: o.render.TextureData.from_file(p), png, None, len(png) - 1, None),
            ("an endless source", lambda p: o.Scene.from_file(p), None, endless, 1 << 16, None),
        ]
        for label, read, data, command, cap, expected in cases:
            with self.subTest(label):
                if data is not None:
                    put(source, data)
                    command = ["cat", source]
                writer, held = self.fifo_written_by(fifo, command)
                self.files.source_cap(cap)
                try:
                    if expected is None:
                        self.assertEqual(refusal(lambda: read(fifo)),
                                         "Proxy error(System.IO.IOException): '%s' cannot be read: it has no length, so "
                                         "it is read up to %d bytes, and it gives more" % (fifo, cap))
                    else:
                        self.assertEqual(read(fifo), expected)
                finally:
                    self.files.reset()
                    os.close(held)
                    writer.wait(timeout=120)

    @support.in_child
    def test_detection_decides_from_a_bounded_head(self):
        F = orbyte.FileFormat
        fifo = self.path("pipe")
        os.mkfifo(fifo)
        # (label, the head written before zero bytes without end, the format told)
        cases = [
            ("a binary STL whose count asks for more than the head", binary_stl(b"scanned", [], count=0xFFFFFFFF),
             "STLBinary"),
            ("a binary STL whose count is passed", binary_stl(b"scanned", [], count=10), "None"),
            ("zero bytes", b"", "None"),
        ]
        for label, head, expected in cases:
            with self.subTest(label):
                writer, held = self.fifo_written_by(fifo, [sys.executable, "-c", ENDLESS_WRITER, head.hex()])
                try:
                    self.assertEqual(str(F.detect(fifo)), expected)
                finally:
                    os.close(held)
                    writer.wait(timeout=120)


# Writes the head given in hexadecimal, then zero bytes until its reader leaves.
ENDLESS_WRITER = r'''
import os, sys
try:
    os.write(1, bytes.fromhex(sys.argv[1]))
    while True:
        os.write(1, bytes(65536))
except BrokenPipeError:
    pass
'''


F_SETPIPE_SZ, F_GETPIPE_SZ = getattr(fcntl, "F_SETPIPE_SZ", 1031), getattr(fcntl, "F_GETPIPE_SZ", 1032)


class PeerWaits(Layer):
    def test_the_queues_are_asked_for_by_the_systems_numbers_and_refused_where_they_are_not_known(self):
        # Python has this machine's numbers from the system's headers
        self.assertEqual(self.files.queue_requests(), (termios.TIOCOUTQ, termios.FIONREAD))
        # Linux on powerpc numbers them its own way
        self.assertEqual(self.files.queue_requests("Ppc64le"),
                         "the bytes queued for the peer of a pipe, socket or terminal cannot be asked for on "
                         "Linux on Ppc64le: its numbers of the requests (TIOCOUTQ, FIONREAD) are not the generic "
                         "ones, the only ones this library knows")

    @support.in_child
    def test_a_peer_that_moves_nothing_is_refused_after_the_deadline(self):
        o = orbyte
        scene = big_scene()
        fifo = self.path("pipe.ply")
        os.mkfifo(fifo)
        self.assertEqual(self.files.peer_wait(200), 10 * 1000)  # 10 s unless a test shortens it
        written = "Proxy error(System.TimeoutException): '%s' cannot be written: its reader took nothing for 0.2 s" % fifo
        read = "Proxy error(System.TimeoutException): '%s' cannot be read: its writer gave nothing for 0.2 s" % fifo
        # (label, the call, the bytes its peer gives first, the refusal)
        cases = [
            ("a save whose reader never reads", lambda: scene.save(fifo, o.FileFormat.PLY), None,
             written + ", after %d bytes had been written to it"),  # what the FIFO holds
            ("a read whose writer never writes", lambda: o.Scene.from_file(fifo), b"", read),
            ("a read whose writer stops half-way", lambda: o.Scene.from_file(fifo), b"ply\nformat ascii 1.0\n",
             read + ", after it had given 21 bytes"),
            ("a decoder whose writer stops half-way", lambda: o.FileFormat.PLY.decode(fifo), b"ply\n",
             read + ", after it had given 4 bytes"),
        ]
        for label, call, given, expected in cases:
            with self.subTest(label):
                held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                end = os.open(fifo, os.O_WRONLY)
                try:
                    if given is None:
                        expected %= fcntl.fcntl(end, F_GETPIPE_SZ)
                        os.close(end)  # the save is the writer; the end held here reads nothing
                        end = None
                    else:
                        os.write(end, given)
                    self.assertEqual(refusal(call), expected)
                finally:
                    os.close(held)
                    if end is not None:
                        os.close(end)
                self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
        self.assertEqual(os.listdir(self.folder.name), ["pipe.ply"])

    @support.in_child
    def test_a_slow_peer_that_keeps_moving_data_is_served_to_the_end(self):
        o = orbyte
        scene = big_scene()
        data = self.saved(scene, o.FileFormat.PLY)
        self.assertGreater(len(data), 8 * 65536)
        # every step that moves data counts 1.2 s besides its own time: only a wait that starts
        # again after each step serves this peer, which takes the file 4 KiB a read from a pipe
        # that holds 4 KiB, so that every block written takes many steps
        self.files.peer_wait(2000, 1200)
        fifo, copy = self.path("pipe.ply"), self.path("copy.ply")
        os.mkfifo(fifo)
        reader, held = self.fifo_read_by(fifo, copy, 4096)
        self.assertEqual(fcntl.fcntl(held, F_SETPIPE_SZ, 4096), 4096)
        try:
            scene.save(fifo, o.FileFormat.PLY)
        finally:
            os.close(held)
            self.assertEqual(reader.wait(timeout=120), 0)
        self.assertEqual(content(copy), data)
        # and a writer that gives the file 4 KiB a write
        writer, held = self.fifo_written_by(fifo, ["dd", "if=" + copy, "bs=4096", "status=none"])
        try:
            self.assertEqual(len(o.FileFormat.PLY.decode(fifo).control_points), 150 * 150)
        finally:
            os.close(held)
            self.assertEqual(writer.wait(timeout=120), 0)

    @support.in_child
    def test_a_reader_that_takes_less_than_a_page_in_the_deadline_is_served_to_the_end(self):
        # A pipe polls writable only when a whole page is free: this reader takes two thirds of
        # one in the deadline (at most 40 bytes each 0.03 s, 1333 bytes a second, against 2 s),
        # so only a wait that counts each byte it takes serves it. The file is a little more than
        # the pipe holds: the save waits for a whole page once, and the test stays short.
        o = orbyte
        scene = orbyte.Scene()
        scene.root_node.create_child_node("grid", test_file_writes.grid_mesh(14))
        data = self.saved(scene, o.FileFormat.PLY)
        self.assertGreater(len(data), 4096)
        self.files.peer_wait(2000)
        fifo, copy = self.path("pipe.ply"), self.path("copy.ply")
        os.mkfifo(fifo)
        reader, held = self.fifo_read_by(fifo, copy, 40, 0.03)
        self.assertEqual(fcntl.fcntl(held, F_SETPIPE_SZ, 4096), 4096)
        try:
            scene.save(fifo, o.FileFormat.PLY)
        finally:
            os.close(held)
            self.assertEqual(reader.wait(timeout=support.PEER_WAIT_TIMEOUT), 0)
        self.assertEqual(content(copy), data)

    def test_standard_output_that_nobody_reads_is_refused_at_the_deadline(self):
        # (label, the standard output given to the child: its end the child writes, the end held here)
        cases = [("a pipe", os.pipe), ("a terminal", pty.openpty)]
        for label, make in cases:
            with self.subTest(label):
                held, end = make()
                try:
                    child = subprocess.Popen([sys.executable, "-c", UNREAD_OUTPUT_CHILD], stdout=end,
                                             stderr=subprocess.PIPE, env=dict(os.environ, ORBYTE_TEST_HERE=HERE))
                finally:
                    os.close(end)
                try:
                    error = support.ended_within(self, child, "the child saving to standard output that nobody reads",
                                                 support.PEER_WAIT_TIMEOUT)[1].decode("utf-8", "replace")
                finally:
                    child.kill()
                    child.wait()
                    os.close(held)
                self.assertEqual(child.returncode, 0, error)
                refused, blocking = error.splitlines()
                self.assertRegex(refused, r"^Proxy error\(System.TimeoutException\): '/dev/stdout' cannot be written: its "
                                          r"reader took nothing for 0.2 s, after [1-9][0-9]* bytes had been written to it$")
                self.assertEqual(blocking, "True")  # the process's own descriptor is left as it was

    def test_a_signal_whose_handler_returns_is_handled_during_the_wait_which_goes_on(self):
        # (a handler that raises ends the wait with its exception: test_interrupts.py)
        fifo = self.path("pipe.ply")
        os.mkfifo(fifo)
        held = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)  # a reader that never reads
        self.addCleanup(os.close, held)
        outcome = support.run_child_json(self, SIGNAL_CHILD, env={"ORBYTE_TEST_HERE": HERE, "ORBYTE_TEST_FIFO": fifo},
                                         timeout=support.PEER_WAIT_TIMEOUT)
        # the wait went on to its deadline, the handler run while it waited, more than once
        self.assertRegex(outcome["error"], r"^Proxy error\(System.TimeoutException\): '%s' cannot be written: its reader "
                                           r"took nothing for 1 s, after [1-9][0-9]* bytes had been written to it$" % fifo)
        self.assertGreater(outcome["handled_during"], 1)


# Saves a scene many times what a pipe or terminal holds to standard output, which nobody
# reads, and tells on standard error how it was refused and whether descriptor 1 still blocks.
UNREAD_OUTPUT_CHILD = r'''
import os, sys
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import support, test_special_files as t
t.setUpModule()
t.FileLayerProbe(support.Probe()).peer_wait(200)
scene = t.big_scene()
print(t.refusal(lambda: scene.save("/dev/stdout", t.orbyte.FileFormat.PLY)), file=sys.stderr)
print(os.get_blocking(1), file=sys.stderr)
'''

# A timer sends a signal again and again until the call returns, so that several arrive while
# the save waits for a reader that never reads; the handler notes when it ran, and returns.
SIGNAL_CHILD = r'''
import json, os, signal, sys, time
sys.path.insert(0, os.environ["ORBYTE_TEST_HERE"])
import support, test_special_files as t
t.setUpModule()
t.FileLayerProbe(support.Probe()).peer_wait(1000)
scene = t.big_scene()
handled = []
signal.signal(signal.SIGALRM, lambda number, frame: handled.append(time.monotonic()))
signal.setitimer(signal.ITIMER_REAL, 0.05, 0.05)
try:
    started = time.monotonic()
    error = t.refusal(lambda: scene.save(os.environ["ORBYTE_TEST_FIFO"], t.orbyte.FileFormat.PLY))
    ended = time.monotonic()
finally:
    signal.setitimer(signal.ITIMER_REAL, 0)
print(json.dumps({"error": error, "handled_during": sum(started <= at <= ended for at in handled)}))
'''


class ObjAndLibraryRenames(Layer):
    def test_a_failing_rename_leaves_both_old_files(self):
        o = orbyte
        scene = painted_scene()
        # (label, the old files there, the name whose new file's rename fails, whether hard links are refused)
        cases = [
            ("the OBJ's rename fails after the library's", ("scene.obj", "scene.mtl"), "scene.obj", False),
            ("likewise where the old library is renamed aside", ("scene.obj", "scene.mtl"), "scene.obj", True),
            ("the OBJ's rename fails, no library before", ("scene.obj",), "scene.obj", False),
            ("nothing before", (), "scene.obj", False),
            ("the library's rename fails", ("scene.obj", "scene.mtl"), "scene.mtl", False),
        ]
        for label, old, failing, no_links in cases:
            with self.subTest(label):
                folder = self.path(label.replace(" ", "-").replace("'", ""))
                os.mkdir(folder)
                for name in old:
                    put(os.path.join(folder, name), b"old " + name.encode())
                self.files.refuse_rename_onto(failing)
                self.files.refuse_hard_links(no_links)
                try:
                    error = refusal(lambda: scene.save(os.path.join(folder, "scene.obj"), o.FileFormat.WAVEFRONT_OBJ))
                finally:
                    self.files.reset()
                self.assertEqual(error, "Proxy error(System.IO.IOException): '%s' cannot be written: Device or resource "
                                        "busy" % os.path.join(folder, failing))
                self.assertEqual(sorted(os.listdir(folder)), sorted(old))  # no temporary or kept file left
                for name in old:
                    self.assertEqual(content(os.path.join(folder, name)), b"old " + name.encode())

    def test_a_failing_close_of_the_new_file_leaves_the_old_one_and_no_temporary_file(self):
        # a file system that reports a failure of the writes only at the close (a network
        # one, a full disk or quota found as the data goes out): the save raises it, and the
        # old files stay byte for byte, with no temporary file left beside them
        o = orbyte
        scene = painted_scene()
        for error in (errno.EIO, errno.ENOSPC, errno.EDQUOT):
            for label, name, how, written in [("PLY", "scene.ply", o.FileFormat.PLY, ["scene.ply"]),
                                              ("OBJ and its library", "scene.obj", o.FileFormat.WAVEFRONT_OBJ,
                                               ["scene.mtl", "scene.obj"])]:
                with self.subTest(label, error=errno.errorcode[error]):
                    folder = self.path("closed-%s-%s" % (errno.errorcode[error], name))
                    os.mkdir(folder)
                    for old in written:
                        put(os.path.join(folder, old), b"old \x00\xff " + old.encode())
                    self.files.fail_close(error)
                    try:
                        failure = refusal(lambda: scene.save(os.path.join(folder, name), how))
                    finally:
                        self.files.reset()
                    # the first file written is the first whose close fails: a library before its OBJ
                    self.assertEqual(failure, "Proxy error(System.IO.IOException): the file '%s' could not be written: %s"
                                     % (os.path.join(folder, written[0]), os.strerror(error)))
                    self.assertEqual(sorted(os.listdir(folder)), written)
                    for old in written:
                        self.assertEqual(content(os.path.join(folder, old)), b"old \x00\xff " + old.encode())
                    # and the same save without the failure replaces them
                    scene.save(os.path.join(folder, name), how)
                    self.assertNotEqual(content(os.path.join(folder, name)), b"old \x00\xff " + name.encode())
                    self.assertEqual(sorted(os.listdir(folder)), written)

    def test_old_files_that_cannot_be_put_back_are_each_named(self):
        o = orbyte
        # the old OBJ is renamed aside (no hard links), then its new file's rename fails: the
        # library renamed before it and the OBJ both have their old files aside, and neither
        # can be put back
        folder = self.path("kept")
        os.mkdir(folder)
        for name in ("scene.obj", "scene.mtl"):
            put(os.path.join(folder, name), b"old " + name.encode())
        self.files.refuse_rename_onto("scene.obj")
        self.files.refuse_hard_links(True)
        self.files.refuse_put_back(True)
        try:
            error = refusal(lambda: painted_scene().save(os.path.join(folder, "scene.obj"), o.FileFormat.WAVEFRONT_OBJ))
        finally:
            self.files.reset()
        kept = {}
        for name in os.listdir(folder):
            if name.endswith(".old"):
                kept[name.split(".")[1] + "." + name.split(".")[2]] = os.path.join(folder, name)
        self.assertEqual(sorted(kept), ["scene.mtl", "scene.obj"])
        self.assertEqual(error, "Proxy error(System.IO.IOException): '{0}/scene.obj' cannot be written: Device or resource "
                                "busy; the old '{0}/scene.mtl' is kept as '{1}'; the old '{0}/scene.obj' is kept as "
                                "'{2}'".format(folder, kept["scene.mtl"], kept["scene.obj"]))
        for name, path in kept.items():
            self.assertEqual(content(path), b"old " + name.encode())
        # the new library stands at its name; the OBJ's name is empty until the old one is put back
        self.assertEqual(sorted(os.listdir(folder)), sorted(["scene.mtl"] + [os.path.basename(p) for p in kept.values()]))

    def test_a_save_that_succeeds_keeps_nothing_aside(self):
        o = orbyte
        for no_links in (False, True):
            with self.subTest(hard_links_refused=no_links):
                folder = self.path("links-refused" if no_links else "links")
                os.mkdir(folder)
                target = os.path.join(folder, "scene.obj")
                put(target, b"old scene.obj")
                put(os.path.join(folder, "scene.mtl"), b"old scene.mtl")
                os.link(os.path.join(folder, "scene.mtl"), os.path.join(folder, "other name"))
                self.files.refuse_hard_links(no_links)
                try:
                    painted_scene().save(target, o.FileFormat.WAVEFRONT_OBJ)
                finally:
                    self.files.reset()
                self.assertEqual(sorted(os.listdir(folder)), ["other name", "scene.mtl", "scene.obj"])
                self.assertIn(b"\nmtllib scene.mtl\n", content(target))
                self.assertIn(b"newmtl red\n", content(os.path.join(folder, "scene.mtl")))
                # the library replaced is a new file: its other name keeps the old content
                self.assertEqual(content(os.path.join(folder, "other name")), b"old scene.mtl")


if __name__ == "__main__":
    unittest.main()
