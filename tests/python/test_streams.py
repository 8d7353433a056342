"""Streams across the boundary, in both directions.

Managed streams in Python: the test probe hands out fresh handles to managed
streams (a MemoryStream, or a ProbeStream whose capabilities, chunk size and
failures a test chooses and which counts the calls it receives), and the hooks
module wraps them as `_StreamWrapper` through the stream result converter.

Python streams on the managed side: the probe calls the raw-I/O callbacks the
way the interop assembly does, either one slot at a time (reporting the slot's
answer also when it left a Python error) or through its managed proxy stream
over a Python file object.
"""
import array
import ctypes
import gc
import io
import os
import shutil
import sys
import tempfile
import threading
import unittest
import warnings
import weakref

import support

hooks = None
probe = None
TYPES = {}
StreamWrapper = ShlBufferView = SealRef = None
UnraisableCatcher = support.UnraisableCatcher

CLOSED = "I/O operation on closed stream"
NOT_SEEKABLE = "the operation supported only for seekable inner streams. the inner stream is not seekable"
CANSEEK_FAILED = ("the operation supported only for seekable inner streams. an exception was thrown during "
                  "'CanSeek' check")
LOAN_ENDED = "its memory was lent for the duration of one call only"
UNSET = -12345

# raw-I/O slots
WRITE, WRITE_BYTE, READ, READBYTE, SEEK, TRUNCATE, FLUSH, CLOSE, READABLE, WRITABLE, SEEKABLE, TELL, LENGTH = range(13)

# ProbeStream shapes, failures and counters
NOT_SEEKABLE_SHAPE, NOT_READABLE_SHAPE, NOT_WRITABLE_SHAPE = 1, 2, 4
FAIL_READ, FAIL_WRITE, FAIL_SEEK, FAIL_FLUSH, FAIL_CLOSE, FAIL_SET_LENGTH, FAIL_CAN_SEEK, FAIL_POSITION = (
    1, 2, 4, 8, 16, 32, 64, 128)
READS, SEEKS, FLUSHES, CLOSES, SET_LENGTHS, WRITES, LAST_READ_COUNT, LAST_SEEK_ORIGIN, LAST_SEEK_OFFSET = range(9)


def setUpModule():
    global hooks, probe, TYPES, StreamWrapper, ShlBufferView, SealRef
    import zorvik.orbyte as orbyte
    import _orbyte_testing

    hooks = _orbyte_testing
    hooks.join_runtime()
    TYPES = hooks.streams_setup()
    StreamWrapper, ShlBufferView = TYPES["StreamWrapper"], TYPES["ShlBufferView"]
    SealRef = hooks.objects_setup(orbyte.__file__)["SealRef"]
    probe = Probe()


class Probe(object):
    """The probe members these tests use."""

    def __init__(self):
        base = support.Probe()
        self.live = base.live_handles
        self.double_releases = base.double_releases
        self.releases = base.function("ReleaseCount", ctypes.c_longlong)
        c_char_p, c_int, c_long, c_void_p, py = (ctypes.c_char_p, ctypes.c_int, ctypes.c_longlong, ctypes.c_void_p,
                                                 ctypes.py_object)
        f = base.function
        self._new_memory = f("NewMemoryStream", c_void_p, c_char_p, c_int)
        self._new_probe = f("NewProbeStream", c_void_p, c_char_p, c_int, c_int, c_int)
        self._fail = f("SetStreamFailures", c_int, c_void_p, c_int)
        self._counter = f("StreamCounter", c_long, c_void_p, c_int)
        self._content = f("StreamContent", c_int, c_void_p, c_char_p, c_int)
        self._position = f("StreamPosition", c_long, c_void_p)
        self._name = f("StreamHandleName", py, c_void_p)
        self.new_object = f("NewObject", c_void_p)
        self._raw = f("RawIo", c_int, c_int, py, c_char_p, c_int, c_long, c_int, ctypes.POINTER(c_long))
        self._last_lent = f("LastLentBytes", c_int, c_char_p, c_int)
        self._copy_out = f("ProxyCopyOut", c_long, py, c_int, c_char_p, c_int)
        self._copy_to = f("ProxyCopyTo", c_long, py, c_char_p, c_int)
        self._read_bytes = f("ProxyReadBytes", c_long, py, c_char_p, c_int)
        self._write = f("ProxyWrite", c_int, py, c_char_p, c_int, c_int)
        self._write_after_failure = f("ProxyWriteAfterFailure", c_int, py, c_char_p, c_int, c_int)
        self._argument = f("StreamArgument", c_int, c_int, c_void_p, ctypes.POINTER(c_int), ctypes.POINTER(c_long),
                           ctypes.POINTER(c_long))
        self.proxy_set_length = f("ProxySetLength", c_long, py, c_long)
        self.proxy_dispose = f("ProxyDispose", c_int, py)
        self.new_proxy_stream = f("NewProxyStream", c_void_p, py)
        self.handle_to = f("NewHandleTo", c_void_p, c_void_p)
        # non-zero: btp_ReInterpretObj fails after it delivered its result's handle
        self.refuse_reinterpret = f("SetReinterpretResultRefused", None, c_int)

    # -- managed streams
    def memory(self, data=b""):
        return self._new_memory(data, len(data))

    def stream(self, data=b"", shape=0, chunk=0, failures=0):
        handle = self._new_probe(data, len(data), shape, chunk)
        if failures:
            self._fail(handle, failures)
        return handle

    def fail(self, handle, failures):
        self._fail(handle, failures)

    def counter(self, handle, which):
        return self._counter(handle, which)

    def content(self, handle):
        return self._sized(lambda buffer, capacity: self._content(handle, buffer, capacity))

    def position(self, handle):
        return self._position(handle)

    def name(self, handle):
        return self._name(handle)

    # -- raw-I/O slots
    def raw(self, slot, file, data=b"", count=None, offset=0, whence=0):
        """(slot answer, bytes of the lent buffer after the call, exception pending or None)."""
        if count is None:
            count = len(data)
        buffer = ctypes.create_string_buffer(bytes(data), max(count, len(data), 1))
        result = ctypes.c_longlong(UNSET)
        error = None
        try:
            self._raw(slot, file, buffer, count, offset, whence, ctypes.byref(result))
        except Exception as e:
            error = e
        return result.value, buffer.raw[:count], error

    def last_lent(self):
        return self._sized(self._last_lent)

    # -- the proxy stream
    def copy_out(self, file, chunk):
        return self._sized(lambda buffer, capacity: self._copy_out(file, chunk, buffer, capacity))

    def copy_to(self, file):
        return self._sized(lambda buffer, capacity: self._copy_to(file, buffer, capacity))

    def read_bytes(self, file):
        return self._sized(lambda buffer, capacity: self._read_bytes(file, buffer, capacity))

    def write(self, file, data, chunk=0):
        return self._write(file, data, len(data), chunk)

    def write_after_failure(self, file, data, then):
        """Writes through a proxy; a failure is caught and the proxy used again (`then`: 0 write, 1 flush, 2 take the
        error and write)."""
        return self._write_after_failure(file, data, len(data), then)

    def argument(self, kind, value):
        """(capabilities, length, position) a managed method sees of a stream argument."""
        capabilities, length, position = ctypes.c_int(), ctypes.c_longlong(), ctypes.c_longlong()
        value = id(value) if kind == 2 else value
        self._argument(kind, value, ctypes.byref(capabilities), ctypes.byref(length), ctypes.byref(position))
        return capabilities.value, length.value, position.value

    @staticmethod
    def _sized(call, capacity=1 << 16):
        buffer = ctypes.create_string_buffer(capacity)
        size = call(buffer, capacity)
        if size > capacity:
            return Probe._sized(call, size)
        return buffer.raw[:size]


def wrap(handle):
    return hooks.stream_result(0, handle)


def tp_name(obj):
    """The type name the interpreter's C code shows: dotted for static types, bare for classes."""
    cls = type(obj)
    heap_type = cls.__flags__ & (1 << 9)
    return cls.__name__ if heap_type or cls.__module__ == "builtins" else cls.__module__ + "." + cls.__name__


class StreamCase(support.HandleAccounting):
    """Handle accounting, and fresh probe streams."""

    def wrapped(self, data=b"", **shape):
        """(wrapper, handle) of a fresh probe stream; the handle stays readable while the wrapper lives."""
        handle = probe.stream(data, **shape)
        return wrap(handle), handle


# ---------------------------------------------------------------- Python file fixtures

class MemoryBuffered(io.BufferedIOBase):
    """A buffered stream handing every call to an io.BytesIO."""

    def __init__(self, data=b""):
        super(MemoryBuffered, self).__init__()
        self._inner = io.BytesIO(data)

    def readable(self):
        return True

    def writable(self):
        return True

    def seekable(self):
        return True

    def readinto(self, b):
        return self._inner.readinto(b)

    def write(self, b):
        return self._inner.write(b)

    def seek(self, offset, whence=0):
        return self._inner.seek(offset, whence)

    def tell(self):
        return self._inner.tell()

    def truncate(self, size=None):
        return self._inner.truncate(size)

    def getvalue(self):
        return self._inner.getvalue()

    def close(self):
        super(MemoryBuffered, self).close()
        self._inner.close()


class Scripted(object):
    """A file object whose methods answer or raise what the test says."""

    def __init__(self, **answers):
        self.closed = answers.pop("closed", False)
        self.answers = answers
        self.calls = []

    def _answer(self, name, *args):
        self.calls.append((name,) + args)
        answer = self.answers.get(name)
        if isinstance(answer, BaseException):
            raise answer
        return answer(*args) if callable(answer) else answer

    def __getattr__(self, name):
        if name in ("answers", "calls"):
            raise AttributeError(name)
        return lambda *args: self._answer(name, *args)


class RaisingClosed(object):
    @property
    def closed(self):
        raise KeyError("closed is unknown")


def file_kinds(data=b""):
    """One file object of every kind the managed side proxies."""
    from zorvik.nexbase import BytesAsStream
    return [("BytesIO", io.BytesIO(data)), ("RawIOBase", support.RawFile(data)),
            ("BufferedIOBase", MemoryBuffered(data)), ("BytesAsStream", BytesAsStream(data))]


def value_of(file):
    return file.getvalue()


# ---------------------------------------------------------------- managed streams in Python

class StreamWrapperReading(StreamCase):

    def test_read_sizes(self):
        data = b"0123456789"
        cases = [((), data), ((-1,), data), ((None,), data), ((3,), b"012"), ((10,), data), ((25,), data),
                 ((2 ** 31,), data), ((2 ** 40,), data)]
        for args, expected in cases:
            with self.subTest(args=args):
                stream, _ = self.wrapped(data)
                first = stream.read(*args)
                self.assertEqual(first, expected)
                self.assertEqual(first + stream.read(), data)
                self.assertEqual(stream.read(), b"")
        stream, _ = self.wrapped(data)
        self.assertEqual(stream.readall(), data)

    def test_read_zero_makes_one_managed_read_of_zero_bytes(self):
        stream, handle = self.wrapped(b"abc")
        self.assertEqual(stream.read(0), b"")
        self.assertEqual(probe.counter(handle, READS), 1)
        self.assertEqual(probe.counter(handle, LAST_READ_COUNT), 0)
        self.assertEqual(stream.read(5), b"abc")
        self.assertEqual(probe.counter(handle, READS), 2)

    def test_whole_reads_grow_past_every_step_and_survive_short_reads(self):
        data = bytes(bytearray(i % 251 for i in range(700000)))
        for chunk in (0, 999):
            with self.subTest(chunk=chunk):
                stream, handle = self.wrapped(data, chunk=chunk)
                self.assertEqual(stream.read(), data)
                stream.seek(0)
                self.assertEqual(stream.read(2 ** 31 + 5), data)

    def test_a_sized_read_is_one_managed_read(self):
        stream, handle = self.wrapped(b"abcdef", chunk=2)
        self.assertEqual(stream.read(5), b"ab")
        self.assertEqual(probe.counter(handle, READS), 1)

    def test_readinto(self):
        cases = [(bytearray(5), b"abc", 3, b"abc\x00\x00"), (bytearray(2), b"abc", 2, b"ab"),
                 (bytearray(0), b"abc", 0, b"")]
        for target, data, count, expected in cases:
            with self.subTest(size=len(target)):
                stream, _ = self.wrapped(data)
                self.assertEqual(stream.readinto(target), count)
                self.assertEqual(bytes(target), expected)
        stream, _ = self.wrapped(b"abcdefgh")
        target = array.array("i", [0, 0])
        self.assertEqual(stream.readinto(memoryview(target)), 8)
        self.assertEqual(target.tobytes(), b"abcdefgh")

    def test_readinto_stops_at_the_first_short_read(self):
        stream, handle = self.wrapped(b"0123456789", chunk=3)
        target = bytearray(8)
        self.assertEqual(stream.readinto(target), 3)
        self.assertEqual(bytes(target[:3]), b"012")
        self.assertEqual(probe.counter(handle, READS), 1)

    def test_readinto_refuses_what_it_cannot_write(self):
        stream, _ = self.wrapped(b"abc")
        cases = [(b"abc", "readinto argument must be read-write bytes-like object, not 'bytes'"),
                 (None, "readinto argument must be read-write bytes-like object, not 'None'"),
                 (u"text", "readinto argument must be read-write bytes-like object, not 'str'"),
                 (memoryview(bytearray(10))[::2], "readinto argument must be read-write contiguous buffer, not "
                                                  "'memoryview'")]
        for target, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    stream.readinto(target)
                self.assertEqual(str(caught.exception), message)
        self.assertEqual(stream.tell(), 0)

    def test_argument_counts_and_kinds(self):
        stream, _ = self.wrapped(b"abc\n")
        cases = [("read", (1, 2), "read() takes at most 1 argument (2 given)"),
                 ("readline", (1, 2), "readline() takes at most 1 argument (2 given)"),
                 ("readlines", (1, 2), "readlines() takes at most 1 argument (2 given)"),
                 ("truncate", (1, 2), "truncate() takes at most 1 argument (2 given)"),
                 ("read", ("1",), "argument should be integer or None, not 'str'"),
                 ("readline", (1.5,), "argument should be integer or None, not 'float'"),
                 ("truncate", ("1",), "integer argument expected, got 'str'")]
        for name, args, message in cases:
            with self.subTest(name=name, args=args):
                with self.assertRaises(TypeError) as caught:
                    getattr(stream, name)(*args)
                self.assertEqual(str(caught.exception), message)
        self.assertEqual(stream.read(), b"abc\n")

    def test_failing_managed_read_raises_its_error(self):
        stream, handle = self.wrapped(b"abc\n", failures=FAIL_READ)
        for name, args in (("read", ()), ("read", (2,)), ("readall", ()), ("readline", ()),
                           ("readinto", (bytearray(3),))):
            with self.subTest(name=name, args=args):
                with self.assertRaises(RuntimeError) as caught:
                    getattr(stream, name)(*args)
                self.assertEqual(str(caught.exception), "Proxy error(System.IO.IOException): Read failed as the test "
                                                        "asked")


class StreamWrapperLines(StreamCase):

    def test_readline_leaves_the_position_at_the_next_line(self):
        for chunk in (0, 1, 4):
            with self.subTest(chunk=chunk):
                stream, _ = self.wrapped(b"first\nsecond\n", chunk=chunk)
                self.assertEqual(stream.readline(), b"first\n")
                self.assertEqual(stream.tell(), 6)
                self.assertEqual(stream.readline(), b"second\n")
                self.assertEqual(stream.readline(), b"")

    def test_readline_limits(self):
        long_line = b"x" * 5000 + b"\n"
        cases = [(b"abcdef\nxyz", (3,), b"abc", 3), (b"abcdef\nxyz", (None,), b"abcdef\n", 7),
                 (b"abcdef\nxyz", (-1,), b"abcdef\n", 7), (b"abcdef\nxyz", (0,), b"", 0),
                 (b"abcdef\nxyz", (7,), b"abcdef\n", 7), (b"abcdef\nxyz", (8,), b"abcdef\n", 7),
                 (b"no newline", (), b"no newline", 10), (long_line + b"next", (), long_line, 5001),
                 (long_line, (2000,), b"x" * 2000, 2000), (b"", (), b"", 0)]
        for data, args, line, position in cases:
            with self.subTest(data=data[:12], args=args):
                stream, _ = self.wrapped(data)
                self.assertEqual(stream.readline(*args), line)
                self.assertEqual(stream.tell(), position)

    def test_lines_need_a_seekable_stream(self):
        stream, handle = self.wrapped(b"a\nb\n", shape=NOT_SEEKABLE_SHAPE)
        for operation in (lambda: stream.readline(), lambda: stream.readlines(), lambda: iter(stream)):
            with self.assertRaises(TypeError) as caught:
                operation()
            self.assertEqual(str(caught.exception), NOT_SEEKABLE)
        self.assertEqual(probe.counter(handle, READS), 0)

    def test_a_failing_seekability_check_is_chained(self):
        stream, _ = self.wrapped(b"a\nb\n", failures=FAIL_CAN_SEEK)
        for operation in (lambda: stream.readline(), lambda: stream.readlines(2), lambda: iter(stream)):
            with self.assertRaises(TypeError) as caught:
                operation()
            self.assertEqual(str(caught.exception), CANSEEK_FAILED)
            self.assertIsInstance(caught.exception.__cause__, RuntimeError)
            self.assertIn("CanSeek failed as the test asked", str(caught.exception.__cause__))

    def test_iteration(self):
        stream, _ = self.wrapped(b"one\ntwo\nthree")
        self.assertIs(iter(stream), stream)
        self.assertEqual(list(stream), [b"one\n", b"two\n", b"three"])
        self.assertRaises(StopIteration, next, stream)
        stream.seek(0)
        self.assertEqual([line for line in stream], [b"one\n", b"two\n", b"three"])

    def test_next_does_not_check_the_closed_flag(self):
        stream, _ = self.wrapped(b"one\ntwo\n")
        iterator = iter(stream)
        stream.close()
        self.assertEqual(next(iterator), b"one\n")
        with self.assertRaises(ValueError) as caught:
            iter(stream)
        self.assertEqual(str(caught.exception), CLOSED)

    def test_readlines_hints(self):
        data = b"first\nsecond\nthird"
        cases = [((), [b"first\n", b"second\n", b"third"]), ((-1,), [b"first\n", b"second\n", b"third"]),
                 ((None,), [b"first\n", b"second\n", b"third"]), ((0,), [b"first\n", b"second\n", b"third"]),
                 ((1,), [b"first\n"]), ((6,), [b"first\n"]), ((7,), [b"first\n", b"second\n"]),
                 ((1000,), [b"first\n", b"second\n", b"third"])]
        for args, lines in cases:
            with self.subTest(args=args):
                stream, _ = self.wrapped(data)
                self.assertEqual(stream.readlines(*args), lines)


class StreamWrapperWriting(StreamCase):

    def test_write_takes_every_contiguous_bytes_like_object(self):
        cases = [(b"abc", b"abc"), (bytearray(b"bytearray"), b"bytearray"), (memoryview(b"view"), b"view"),
                 (array.array("h", [1, 2]), array.array("h", [1, 2]).tobytes()), (b"", b"")]
        for data, written in cases:
            with self.subTest(data=data):
                stream, handle = self.wrapped()
                self.assertEqual(stream.write(data), len(written))
                self.assertEqual(probe.content(handle), written)
                self.assertEqual(probe.counter(handle, WRITES), 1)

    def test_write_refuses_other_objects(self):
        stream, handle = self.wrapped()
        cases = [(u"text", "write argument must be bytes-like object, not 'str'"),
                 (None, "write argument must be bytes-like object, not 'NoneType'"),
                 (3, "write argument must be bytes-like object, not 'int'"),
                 (memoryview(b"0123456789")[::3], "write argument must be contiguous buffer, not 'memoryview'")]
        for data, message in cases:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    stream.write(data)
                self.assertEqual(str(caught.exception), message)
        self.assertEqual(probe.counter(handle, WRITES), 0)

    def test_writelines_stops_at_the_first_failure(self):
        stream, handle = self.wrapped()
        self.assertIsNone(stream.writelines([b"a", bytearray(b"b"), memoryview(b"c")]))
        self.assertEqual(probe.content(handle), b"abc")
        with self.assertRaises(TypeError):
            stream.writelines(iter([b"d", u"e", b"f"]))
        self.assertEqual(probe.content(handle), b"abcd")
        with self.assertRaises(TypeError):
            stream.writelines(5)

    def test_failing_managed_write_raises_its_error(self):
        stream, _ = self.wrapped(failures=FAIL_WRITE)
        with self.assertRaises(RuntimeError) as caught:
            stream.write(b"abc")
        self.assertIn("Write failed as the test asked", str(caught.exception))

    def test_a_read_only_managed_stream(self):
        stream, _ = self.wrapped(b"abc", shape=NOT_WRITABLE_SHAPE)
        self.assertFalse(stream.writable())
        with self.assertRaises(RuntimeError) as caught:
            stream.write(b"x")
        self.assertIn("System.NotSupportedException", str(caught.exception))


class StreamWrapperPositioning(StreamCase):

    def test_seek(self):
        cases = [((2,), 2, 0), ((2, 0), 2, 0), ((1, 1), 4, 1), ((-1, 2), 9, 2), ((0, 2), 10, 2), ((20,), 20, 0)]
        for args, position, origin in cases:
            with self.subTest(args=args):
                stream, handle = self.wrapped(b"0123456789")
                stream.read(3)
                self.assertEqual(stream.seek(*args), position)
                self.assertEqual(stream.tell(), position)
                self.assertEqual(probe.counter(handle, LAST_SEEK_ORIGIN), origin)
                self.assertEqual(probe.counter(handle, LAST_SEEK_OFFSET), args[0])

    def test_seek_refusals_happen_before_any_managed_call(self):
        stream, handle = self.wrapped(b"0123456789")
        cases = [((-1,), ValueError, "negative seek value -1"), ((-5, 0), ValueError, "negative seek value -5"),
                 ((0, 3), ValueError, "invalid whence (3, should be 0, 1 or 2)"),
                 ((0, -1), ValueError, "invalid whence (-1, should be 0, 1 or 2)"),
                 (("1",), TypeError, "integer argument expected, got 'str'"),
                 ((), TypeError, None), ((1, 2, 3), TypeError, None), ((2 ** 63,), OverflowError, None)]
        for args, error, message in cases:
            with self.subTest(args=args):
                with self.assertRaises(error) as caught:
                    stream.seek(*args)
                if message is not None:
                    self.assertEqual(str(caught.exception), message)
        self.assertEqual(probe.counter(handle, SEEKS), 0)
        stream.close()
        with self.assertRaises(ValueError) as caught:
            stream.seek(-1)
        self.assertEqual(str(caught.exception), "negative seek value -1")

    def test_truncate(self):
        cases = [((), b"0123", 4), ((None,), b"0123", 4), ((2,), b"01", 2), ((6,), b"012345", 6),
                 ((12,), b"0123456789\x00\x00", 12)]
        for args, content, length in cases:
            with self.subTest(args=args):
                stream, handle = self.wrapped(b"0123456789")
                stream.seek(4)
                self.assertEqual(stream.truncate(*args), length)
                self.assertEqual(probe.content(handle), content)

    def test_failing_positioning_raises_its_error(self):
        stream, handle = self.wrapped(b"0123", failures=FAIL_SEEK | FAIL_SET_LENGTH | FAIL_POSITION)
        for operation, text in ((lambda: stream.seek(1), "Seek failed"), (lambda: stream.truncate(1),
                                                                           "SetLength failed"),
                                (lambda: stream.tell(), "Position failed")):
            with self.assertRaises(RuntimeError) as caught:
                operation()
            self.assertIn(text, str(caught.exception))
        self.assertEqual(probe.content(handle), b"0123")

    def test_capabilities(self):
        cases = [(0, (True, True, True)), (NOT_SEEKABLE_SHAPE, (True, True, False)),
                 (NOT_READABLE_SHAPE, (False, True, True)), (NOT_WRITABLE_SHAPE, (True, False, True))]
        for shape, expected in cases:
            with self.subTest(shape=shape):
                stream, _ = self.wrapped(shape=shape)
                self.assertEqual((stream.readable(), stream.writable(), stream.seekable()), expected)

    def test_flush_fileno_isatty(self):
        stream, handle = self.wrapped()
        self.assertIsNone(stream.flush())
        self.assertEqual(probe.counter(handle, FLUSHES), 1)
        self.assertIs(stream.isatty(), False)
        with self.assertRaises(ValueError) as caught:
            stream.fileno()
        self.assertEqual(str(caught.exception), "fileno method is not supported")
        probe.fail(handle, FAIL_FLUSH)
        with self.assertRaises(RuntimeError):
            stream.flush()


class StreamWrapperLifecycle(StreamCase):

    def test_close_calls_managed_close_once(self):
        stream, handle = self.wrapped(b"abc")
        self.assertIs(stream.closed, False)
        self.assertIsNone(stream.close())
        self.assertIsNone(stream.close())
        self.assertIs(stream.closed, True)
        self.assertEqual(probe.counter(handle, CLOSES), 1)

    def test_a_closed_wrapper_refuses_io(self):
        stream, handle = self.wrapped(b"abc\n")
        stream.close()
        operations = [("flush", ()), ("readable", ()), ("seekable", ()), ("writable", ()), ("tell", ()),
                      ("seek", (0,)), ("truncate", ()), ("write", (b"x",)), ("readline", ()), ("readlines", ()),
                      ("readinto", (bytearray(2),)), ("read", ()), ("read", (1,)), ("readall", ()), ("isatty", ()),
                      ("__iter__", ())]
        for name, args in operations:
            with self.subTest(name=name):
                with self.assertRaises(ValueError) as caught:
                    getattr(stream, name)(*args)
                self.assertEqual(str(caught.exception), CLOSED)
        with self.assertRaises(ValueError) as caught:
            stream.fileno()
        self.assertEqual(str(caught.exception), "fileno method is not supported")
        self.assertIsNone(stream.close())
        self.assertIs(StreamWrapper._is_assignable(stream), True)
        self.assertEqual(probe.counter(handle, READS) + probe.counter(handle, WRITES), 0)

    def test_a_failing_close_still_closes(self):
        stream, handle = self.wrapped(b"abc", failures=FAIL_CLOSE)
        with self.assertRaises(RuntimeError) as caught:
            stream.close()
        self.assertIn("Close failed as the test asked", str(caught.exception))
        self.assertIs(stream.closed, True)
        self.assertIsNone(stream.close())
        self.assertEqual(probe.counter(handle, CLOSES), 1)

    def test_context_manager(self):
        stream, handle = self.wrapped(b"abc")
        with stream as entered:
            self.assertIs(entered, stream)
            self.assertEqual(entered.read(), b"abc")
        self.assertIs(stream.closed, True)
        self.assertEqual(probe.counter(handle, CLOSES), 1)
        with self.assertRaises(ValueError):
            stream.read()

    def test_context_manager_does_not_suppress_and_reports_a_failing_dispose(self):
        stream, handle = self.wrapped(b"abc")
        with self.assertRaises(KeyError):
            with stream:
                raise KeyError("inside")
        self.assertIs(stream.closed, True)
        stream, handle = self.wrapped(b"abc", failures=FAIL_CLOSE)
        with self.assertRaises(RuntimeError) as caught:
            with stream:
                pass
        self.assertIn("Close failed as the test asked", str(caught.exception))
        self.assertIs(stream.closed, True)

    def test_the_handle_outlives_close_and_is_released_with_the_wrapper(self):
        start = probe.live()
        stream, handle = self.wrapped(b"abc")
        stream.close()
        self.assertEqual(probe.live(), start + 1)
        self.assertEqual(probe.content(handle), b"abc")
        del stream
        gc.collect()
        self.assertEqual(probe.live(), start)

    def test_types_cannot_be_made_or_derived_from_python(self):
        for cls, message in ((StreamWrapper, "type has no available constructor"), (ShlBufferView, None)):
            with self.subTest(cls=cls.__name__):
                with self.assertRaises(TypeError) as caught:
                    cls()
                if message:
                    self.assertEqual(str(caught.exception), message)
                with self.assertRaises(TypeError):
                    type("Derived", (cls,), {})

    def test_python_face(self):
        stream, _ = self.wrapped()
        self.assertEqual(StreamWrapper.__module__ + "." + StreamWrapper.__name__,
                         "zorvik.orbyte._tesmar._interop._StreamWrapper")
        self.assertEqual(ShlBufferView.__module__ + "." + ShlBufferView.__name__,
                         "zorvik.orbyte._tesmar._interop._ShlBufferView")
        self.assertTrue(repr(stream).startswith("<zorvik.orbyte._tesmar._interop._StreamWrapper object at "))
        with self.assertRaises(AttributeError):
            stream.closed = True
        self.assertIs(StreamWrapper._zrvsc2p_asserttp(), True)
        names = [name for name in ("close", "flush", "readable", "seekable", "writable", "tell", "seek", "truncate",
                                   "write", "writelines", "readline", "readlines", "readinto", "read", "readall",
                                   "fileno", "isatty", "get_type", "__enter__", "__exit__", "_type_of", "_cast_to",
                                   "_cast_from", "_is_assignable", "_reinterpret_obj", "_cast_as",
                                   "_zrvsc2p_asserttp") if name not in StreamWrapper.__dict__]
        self.assertEqual(names, [])


class StreamWrapperTypeMethods(StreamCase):

    def assertCastResult(self, result, status, value_is=None):
        self.assertEqual(type(result).__name__, "CastOpResult")
        self.assertEqual(result.status, status)
        if value_is is None:
            self.assertIsNone(result.value)
        else:
            self.assertIsInstance(result.value, value_is)

    def other_object(self):
        """A wrapper of a managed object that is not a stream."""
        return hooks.seal_wrap(probe.new_object(), SealRef)

    def test_is_assignable(self):
        stream, _ = self.wrapped()
        cases = [(stream, True), (hooks.seal_wrap(probe.memory(b"x"), SealRef), True), (self.other_object(), False),
                 (None, False), (42, False), (io.BytesIO(), False)]
        for obj, expected in cases:
            with self.subTest(obj=type(obj).__name__):
                self.assertIs(StreamWrapper._is_assignable(obj), expected)

    def test_cast_to_and_cast_as(self):
        stream, handle = self.wrapped(b"abc")
        for method in (StreamWrapper._cast_to, StreamWrapper._cast_as):
            with self.subTest(method=method.__name__):
                result = method(stream)
                self.assertCastResult(result, 1, StreamWrapper)
                self.assertEqual(hooks.extract(result.value, "ref")[1] != handle, True)
                self.assertEqual(result.value.read(), b"abc")
                result.value.seek(0)
                self.assertCastResult(method(42), 0)
        self.assertCastResult(StreamWrapper._cast_as(self.other_object()), 0)
        self.assertCastResult(StreamWrapper._cast_as(None), 0)
        self.assertCastResult(StreamWrapper._cast_to(None), 1)
        with self.assertRaises(RuntimeError) as caught:
            StreamWrapper._cast_to(self.other_object())
        self.assertIn("System.InvalidCastException", str(caught.exception))
        self.assertCastResult(stream._cast_from(stream), 0)

    def test_reinterpret_obj(self):
        import zorvik.vestrel as vestrel
        # None stands for a null object, and a null object reinterprets as None
        self.assertIsNone(StreamWrapper._reinterpret_obj(None))
        for obj in (1, self.other_object()):
            with self.subTest(obj=type(obj).__name__):
                with self.assertRaises(TypeError) as caught:
                    StreamWrapper._reinterpret_obj(obj)
                self.assertEqual(str(caught.exception), "_reinterpret_obj() expects a .Net Object argument, got a "
                                                        "%s object" % tp_name(obj))
        as_object = hooks.seal_wrap(probe.memory(b"abc"), vestrel.Object)
        stream = StreamWrapper._reinterpret_obj(as_object)
        self.assertIsInstance(stream, StreamWrapper)
        self.assertEqual(stream.read(), b"abc")
        self.assertIsNone(StreamWrapper._reinterpret_obj(hooks.seal_wrap(probe.new_object(), vestrel.Object)))

    def test_a_reinterpreted_result_delivered_with_a_failure_is_released_once_at_once(self):
        # The shim hands over the stream's handle and then reports a failure (status 0): no
        # wrapper is made, and the handle is released right there, once (tearDown counts the
        # double releases).
        import zorvik.vestrel as vestrel
        as_object = hooks.seal_wrap(probe.memory(b"abc"), vestrel.Object)
        live = probe.live()
        probe.refuse_reinterpret(1)
        try:
            with self.assertRaises(RuntimeError) as caught:
                StreamWrapper._reinterpret_obj(as_object)
        finally:
            probe.refuse_reinterpret(0)
        self.assertEqual(str(caught.exception),
                         "Proxy error(System.InvalidOperationException): the reinterpreted result was refused on request")
        self.assertEqual(probe.live(), live)

    def test_type_of_and_get_type(self):
        import zorvik.vestrel as vestrel
        stream, _ = self.wrapped()
        for method, name in ((StreamWrapper._type_of, "Type:System.IO.Stream"),
                             (stream._type_of, "Type:System.IO.Stream"),
                             (stream.get_type, "Type:Zorvik.Tesmar.Testing.ProbeStream")):
            with self.subTest(name=name):
                try:
                    result = method()
                except NotImplementedError:
                    self.skipTest("get_type is not available in this build")
                self.assertIs(type(result), vestrel.Type)
                self.assertEqual(probe.name(hooks.extract(result, "ref")[1]), name)


class StreamConverters(StreamCase):

    def test_python_streams_travel_as_themselves(self):
        for name, file in file_kinds(b"abc"):
            with self.subTest(kind=name):
                before = sys.getrefcount(file)
                kind, value = hooks.stream_argument(file)
                self.assertEqual(kind, 2)
                self.assertIs(value, file)
                del value
                self.assertEqual(sys.getrefcount(file), before)

    def test_managed_streams_travel_as_handles(self):
        stream, handle = self.wrapped()
        self.assertEqual(hooks.stream_argument(stream), (0, handle))
        self.assertEqual(hooks.stream_argument(None), (0, None))
        other = hooks.seal_wrap(probe.memory(), SealRef)
        self.assertEqual(hooks.stream_argument(other), hooks.extract(other, "ref"))

    def test_refusals(self):
        # a text stream is no byte stream; its type name is dotted or not by interpreter version
        cases = [(u"text", "str"), (42, "int"), (io.StringIO(), r"(_io\.)?StringIO"),
                 (self.non_stream(), r"_orbyte_testing\.SealRef"), (support.RawFile, "ABCMeta")]
        for obj, name in cases:
            with self.subTest(name=name):
                with self.assertRaises(TypeError) as caught:
                    hooks.stream_argument(obj)
                self.assertRegex(str(caught.exception), r"^can't build Stream from '%s'$" % name)

    def non_stream(self):
        return hooks.seal_wrap(probe.new_object(), SealRef)

    def test_an_unimportable_companion_fails_the_last_test_only(self):
        saved = sys.modules.get("zorvik.nexbase")
        sys.modules["zorvik.nexbase"] = None
        try:
            self.assertEqual(hooks.stream_argument(io.BytesIO())[0], 2)
            with self.assertRaises(ImportError):
                hooks.stream_argument(u"text")
        finally:
            if saved is None:
                del sys.modules["zorvik.nexbase"]
            else:
                sys.modules["zorvik.nexbase"] = saved

    def test_results(self):
        self.assertIsNone(hooks.stream_result(0, None))
        file = io.BytesIO()
        before = sys.getrefcount(file)
        for kind in (2, 6):
            with self.subTest(kind=kind):
                self.assertIs(hooks.stream_result(kind, file), file)
                gc.collect()
                self.assertEqual(sys.getrefcount(file), before)
        handle = probe.memory(b"abc")
        stream = hooks.stream_result(0, handle)
        self.assertIs(type(stream), StreamWrapper)
        self.assertEqual(hooks.extract(stream, "ref"), (0, handle))

    def test_a_bytesio_argument_seen_by_the_managed_side(self):
        for name, file in file_kinds(b"0123456789"):
            with self.subTest(kind=name):
                file.seek(4)
                kind, value = hooks.stream_argument(file)
                self.assertEqual(probe.argument(kind, value), (7, 10, 4))
                self.assertEqual(file.tell(), 4)
        stream, handle = self.wrapped(b"012", shape=NOT_SEEKABLE_SHAPE)
        self.assertEqual(probe.argument(*hooks.stream_argument(stream)), (3, -1, -1))


# ---------------------------------------------------------------- Python streams on the managed side

class RawIoCallbacks(unittest.TestCase):
    """Each slot once, with the answer it gives and the error it leaves."""

    def assertAnswer(self, outcome, result, error=None, message=None):
        self.assertEqual(outcome[0], result)
        if error is None:
            self.assertIsNone(outcome[2])
        else:
            self.assertIsInstance(outcome[2], error)
            if message is not None:
                self.assertEqual(str(outcome[2]), message)

    def test_write(self):
        file = io.BytesIO()
        self.assertAnswer(probe.raw(WRITE, file, b"abc"), 3)
        self.assertAnswer(probe.raw(WRITE_BYTE, file, count=0x41), 1)
        self.assertAnswer(probe.raw(WRITE, file, b""), 0)
        self.assertEqual(file.getvalue(), b"abcA")
        self.assertAnswer(probe.raw(WRITE, support.RawFile(step=2), b"abcde"), 2)

    def test_write_answers(self):
        cases = [(None, 0, None, None), (3, 3, None, None), (0, 0, None, None),
                 (4, -1, OSError, "write() returned invalid length 4 (should have been between 0 and 3)"),
                 (-1, -1, OSError, "write() returned invalid length -1 (should have been between 0 and 3)"),
                 (u"3", -1, TypeError, "integer argument expected, got 'str'"),
                 (2 ** 40, -1, OverflowError, None), (KeyError("full"), -1, KeyError, None)]
        for answer, result, error, message in cases:
            with self.subTest(answer=answer):
                self.assertAnswer(probe.raw(WRITE, Scripted(write=answer), b"abc"), result, error, message)

    def test_the_view_handed_to_write_is_a_read_only_byte_view(self):
        seen = []

        def write(b):
            with memoryview(b) as view:
                seen.append((type(b), view.readonly, view.format, view.itemsize, view.tobytes()))
            return len(seen[-1][-1])

        self.assertAnswer(probe.raw(WRITE, Scripted(write=write), b"xyz"), 3)
        self.assertAnswer(probe.raw(WRITE_BYTE, Scripted(write=write), count=0xFF), 1)
        self.assertEqual([entry[1:] for entry in seen], [(True, "B", 1, b"xyz"), (True, "B", 1, b"\xff")])
        self.assertEqual(seen[0][0].__module__ + "." + seen[0][0].__name__,
                         "zorvik.orbyte._tesmar._interop._ShlBufferView")

    def test_read(self):
        file = io.BytesIO(b"hello")
        self.assertAnswer(probe.raw(READ, file, count=3), 3)
        self.assertEqual(probe.last_lent(), b"hel")
        outcome = probe.raw(READ, file, count=4)
        self.assertAnswer(outcome, 2)
        self.assertEqual(outcome[1], b"lo\xee\xee")
        self.assertAnswer(probe.raw(READ, file, count=4), 0)
        self.assertEqual(probe.last_lent(), b"\xee" * 4)

    def test_read_answers(self):
        def fill(b):
            with memoryview(b) as view:
                view[:2] = b"zz"
            return 2

        cases = [(None, 0, None, None, b"\xee\xee\xee"), (fill, 2, None, None, b"zz\xee"),
                 (4, -1, OSError, "readinto() returned invalid length 4 (should have been between 0 and 3)",
                  b"\xee\xee\xee"),
                 (u"1", -1, TypeError, None, b"\xee\xee\xee"), (ValueError("broken"), -1, ValueError, "broken",
                                                               b"\xee\xee\xee")]
        for answer, result, error, message, lent in cases:
            with self.subTest(answer=answer):
                outcome = probe.raw(READ, Scripted(readinto=answer), count=3)
                self.assertAnswer(outcome, result, error, message)
                self.assertEqual(outcome[1], lent)

    def test_a_read_that_fails_after_writing_leaves_the_buffer_alone(self):
        def fill_then_fail(b):
            with memoryview(b) as view:
                view[:] = b"zzz"
            raise ValueError("late failure")

        outcome = probe.raw(READ, Scripted(readinto=fill_then_fail), count=3)
        self.assertAnswer(outcome, -1, ValueError)
        self.assertEqual(outcome[1], b"\xee\xee\xee")

    def test_readbyte(self):
        file = io.BytesIO(b"\xffA")
        self.assertAnswer(probe.raw(READBYTE, file), 255)
        self.assertAnswer(probe.raw(READBYTE, file), 0x41)
        self.assertAnswer(probe.raw(READBYTE, file), -1)
        cases = [(None, -2, OSError, "no bytes are available for reading"), (KeyError("x"), -2, KeyError, None),
                 (2, -2, OSError, "readinto() returned invalid length 2 (should have been between 0 and 1)"),
                 (0, -1, None, None)]
        for answer, result, error, message in cases:
            with self.subTest(answer=answer):
                self.assertAnswer(probe.raw(READBYTE, Scripted(readinto=answer)), result, error, message)

    def test_seek_and_tell(self):
        file = io.BytesIO(b"0123456789")
        self.assertAnswer(probe.raw(SEEK, file, offset=4, whence=0), 4)
        self.assertAnswer(probe.raw(SEEK, file, offset=-2, whence=2), 8)
        self.assertAnswer(probe.raw(SEEK, file, offset=-3, whence=1), 5)
        self.assertAnswer(probe.raw(TELL, file), 5)
        scripted = Scripted(seek=lambda offset, whence: 2 ** 33, tell=u"x")
        self.assertAnswer(probe.raw(SEEK, scripted, offset=7, whence=1), 2 ** 33)
        self.assertEqual(scripted.calls, [("seek", 7, 1)])
        self.assertAnswer(probe.raw(TELL, scripted), -1, TypeError)
        self.assertAnswer(probe.raw(SEEK, Scripted(seek=OSError("no")), offset=1), -1, OSError)

    def test_truncate_moves_a_position_beyond_the_new_end(self):
        cases = [(5, 3, b"abc", 3), (1, 3, b"abc", 1), (3, 3, b"abc", 3), (2, 8, b"abcdef", 2)]
        for position, length, content, new_position in cases:
            with self.subTest(position=position, length=length):
                file = io.BytesIO(b"abcdef")
                file.seek(position)
                self.assertAnswer(probe.raw(TRUNCATE, file, offset=length), 0)
                self.assertEqual((file.getvalue(), file.tell()), (content, new_position))

    def test_truncate_reports_every_failure(self):
        cases = [("truncate", Scripted(truncate=OSError("truncate failed"), tell=0)),
                 ("tell", Scripted(truncate=3, tell=OSError("tell failed"))),
                 ("tell result", Scripted(truncate=3, tell=u"x")),
                 ("seek", Scripted(truncate=3, tell=5, seek=OSError("seek failed")))]
        for name, file in cases:
            with self.subTest(failing=name):
                outcome = probe.raw(TRUNCATE, file, offset=3)
                self.assertEqual(outcome[0], -1)
                self.assertIsNotNone(outcome[2])

    def test_flush(self):
        self.assertAnswer(probe.raw(FLUSH, io.BytesIO()), 0)
        self.assertAnswer(probe.raw(FLUSH, Scripted(flush=OSError("flush failed"))), -1, OSError)

    def test_close(self):
        file = io.BytesIO(b"x")
        self.assertAnswer(probe.raw(CLOSE, file), 0)
        self.assertTrue(file.closed)
        failing = Scripted(close=OSError("close failed"))
        with UnraisableCatcher() as catcher:
            self.assertAnswer(probe.raw(CLOSE, failing), 0)
        catcher.assertCaught(self, failing, "close failed")

    def test_close_keeps_an_exception_already_pending(self):
        failing = Scripted(close=OSError("close failed"))
        with UnraisableCatcher() as catcher:
            pending = hooks.close_with_pending(failing)
        self.assertIsInstance(pending, KeyError)
        catcher.assertCaught(self, failing, "close failed")
        file = io.BytesIO()
        self.assertIsInstance(hooks.close_with_pending(file), KeyError)
        self.assertTrue(file.closed)

    def test_capabilities(self):
        closed = io.BytesIO()
        closed.close()
        closed_message = "An error occurred while checking if the stream is closed"
        cases = [(io.BytesIO(), (1, 1, 1), None, None),
                 (closed, (0, 0, 0), None, None),
                 (io.BufferedReader(support.RawFile(b"x")), (1, 0, 1), None, None),
                 (Scripted(readable=True, writable=False, seekable=True), (1, 0, 1), None, None),
                 (Scripted(closed=1), (-1, -1, -1), TypeError, closed_message),
                 (RaisingClosed(), (-1, -1, -1), TypeError, closed_message),
                 (Scripted(readable=1, writable=None, seekable=u"yes"), (-1, -1, -1), TypeError, None),
                 (Scripted(readable=KeyError("r"), writable=KeyError("w"), seekable=KeyError("s")), (-1, -1, -1),
                  KeyError, None)]
        for file, answers, error, message in cases:
            for slot, answer in zip((READABLE, WRITABLE, SEEKABLE), answers):
                with self.subTest(file=type(file).__name__, slot=slot):
                    self.assertAnswer(probe.raw(slot, file), answer, error, message)
        outcome = probe.raw(READABLE, Scripted(readable=1))
        self.assertEqual(str(outcome[2]), "can't build bool from 'int'")
        outcome = probe.raw(READABLE, RaisingClosed())
        self.assertIsInstance(outcome[2].__cause__, KeyError)

    def test_length_leaves_the_position(self):
        for name, file in file_kinds(b"0123456789"):
            with self.subTest(kind=name):
                file.seek(3)
                self.assertAnswer(probe.raw(LENGTH, file), 10)
                self.assertEqual(file.tell(), 3)

    def test_length_answers(self):
        closed = io.BytesIO()
        closed.close()
        failed = "While calculating the length of the stream, an error occurred."
        cases = [(closed, -3, None), (Scripted(seekable=False), -2, None),
                 (Scripted(closed=1), -1, "An error occurred while checking if the stream is closed"),
                 (Scripted(seekable=1), -1, failed), (Scripted(seekable=KeyError("s")), -1, failed),
                 (Scripted(seekable=True, seek=OSError("seek failed")), -1, failed),
                 (Scripted(seekable=True, seek=u"x"), -1, failed)]
        for file, result, message in cases:
            with self.subTest(file=file):
                outcome = probe.raw(LENGTH, file)
                self.assertEqual(outcome[0], result)
                if message is None:
                    self.assertIsNone(outcome[2])
                else:
                    self.assertIsInstance(outcome[2], TypeError)
                    self.assertEqual(str(outcome[2]), message)
        outcome = probe.raw(LENGTH, Scripted(seekable=True, seek=OSError("seek failed")))
        self.assertIsInstance(outcome[2].__cause__, OSError)


class ProxyStreams(StreamCase):
    """The managed proxy stream reading and writing Python file objects."""

    DATA = bytes(bytearray(range(256))) * 40 + b"tail"

    def test_reading_every_kind_of_file(self):
        for chunk in (1, 7, 4096, 81920):
            data = self.DATA if chunk > 1 else self.DATA[:600]
            for name, file in file_kinds(data):
                with self.subTest(kind=name, chunk=chunk):
                    before = sys.getrefcount(file)
                    self.assertEqual(probe.copy_out(file, chunk), data)
                    self.assertEqual(sys.getrefcount(file), before)
                    self.assertFalse(file.closed)

    def test_copy_to_and_byte_reads(self):
        for name, file in file_kinds(self.DATA):
            with self.subTest(kind=name):
                self.assertEqual(probe.copy_to(file), self.DATA)
                file.seek(0)
                self.assertEqual(probe.read_bytes(file)[:300], self.DATA[:300])

    def test_short_reads(self):
        self.assertEqual(probe.copy_out(support.RawFile(self.DATA, step=5), 64), self.DATA)
        self.assertEqual(probe.copy_to(support.RawFile(self.DATA, step=3)), self.DATA)

    def test_writing_every_kind_of_file(self):
        for chunk in (0, 5, -1):
            for name, file in file_kinds():
                with self.subTest(kind=name, chunk=chunk):
                    before = sys.getrefcount(file)
                    self.assertEqual(probe.write(file, self.DATA[:500], chunk), 1)
                    self.assertEqual(value_of(file), self.DATA[:500])
                    self.assertEqual(sys.getrefcount(file), before)

    def test_short_writes_are_completed(self):
        file = support.RawFile(step=3)
        self.assertEqual(probe.write(file, self.DATA), 1)
        self.assertEqual(file.getvalue(), self.DATA)

    def test_a_file_that_accepts_nothing(self):
        with self.assertRaises(RuntimeError) as caught:
            probe.write(Scripted(write=None, flush=None), b"abc")
        self.assertIn("accepted none of 3 bytes", str(caught.exception))

    def test_a_closed_file(self):
        for name, file in file_kinds(b"abc"):
            file.close()
            with self.subTest(kind=name):
                with self.assertRaises(ValueError):
                    probe.copy_out(file, 16)
                with self.assertRaises(ValueError):
                    probe.write(file, b"abc")
                self.assertEqual(probe.argument(2, file)[0], 0)

    def test_a_file_whose_read_raises(self):
        with self.assertRaises(LookupError) as caught:
            probe.copy_out(support.RawFile(b"abc", fail="readinto"), 16)
        self.assertEqual(str(caught.exception), support.RawFile.DISK_GONE)
        with self.assertRaises(LookupError):
            probe.read_bytes(support.RawFile(b"abc", fail="readinto"))

    def test_a_failed_write_leaves_the_file_alone_until_its_error_is_taken(self):
        # managed code that catches the failure and uses the proxy again must not call
        # the file while its error is pending: the caller sees the file's own error
        for then, name in ((0, "write"), (1, "flush")):
            with self.subTest(then=name):
                file = support.RawFile(fail="write", times=1)
                with self.assertRaises(LookupError) as caught:
                    probe.write_after_failure(file, b"abc", then)
                self.assertEqual(str(caught.exception), support.RawFile.DISK_GONE)
                self.assertIsNone(caught.exception.__context__)
                self.assertEqual(file.calls, ["write"])
                self.assertEqual(file.getvalue(), b"")
                # the next call over the same file works
                self.assertEqual(probe.write(file, b"def"), 1)
                self.assertEqual(file.getvalue(), b"def")
        # once the managed side took the error, the proxy works again
        file = support.RawFile(fail="write", times=1)
        self.assertEqual(probe.write_after_failure(file, b"abc", 2), 1)
        self.assertEqual(file.calls, ["write", "write", "flush"])
        self.assertEqual(file.getvalue(), b"abc")

    def test_a_failure_handed_to_python_does_not_stop_a_lasting_proxy(self):
        file = support.RawFile(fail="write", times=1)
        stream = wrap(probe.new_proxy_stream(file))
        with self.assertRaises(LookupError):
            stream.write(b"abc")
        self.assertEqual(stream.write(b"def"), 3)
        stream.flush()
        self.assertEqual(file.getvalue(), b"def")
        del stream
        gc.collect()

    def test_set_length_and_dispose(self):
        file = io.BytesIO(b"0123456789")
        file.seek(8)
        self.assertEqual(probe.proxy_set_length(file, 4), 4)
        self.assertEqual(file.getvalue(), b"0123")
        before = sys.getrefcount(file)
        self.assertEqual(probe.proxy_dispose(file), 1)
        self.assertTrue(file.closed)
        self.assertEqual(sys.getrefcount(file), before)

    def test_a_wrapper_over_a_proxy_over_a_python_file(self):
        file = io.BytesIO(b"first\nsecond\n")
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        self.assertEqual(stream.readline(), b"first\n")
        self.assertEqual(file.tell(), 6)
        self.assertEqual(stream.read(), b"second\n")
        self.assertEqual(stream.write(b"third"), 5)
        self.assertEqual(stream.seek(0), 0)
        self.assertEqual(stream.readlines(), [b"first\n", b"second\n", b"third"])
        self.assertEqual(stream.truncate(5), 5)
        with stream:
            pass
        self.assertTrue(file.closed)
        del stream
        gc.collect()
        self.assertEqual(sys.getrefcount(file), before)


class DroppedProxies(StreamCase):
    """A proxy over a Python file lets go of it when its last handle is freed: synchronously,
    on the thread that dropped the wrapper, with what was written through it flushed."""

    def setUp(self):
        super(DroppedProxies, self).setUp()
        self.folder = tempfile.mkdtemp(prefix="orbyte-proxies-")
        self.path = os.path.join(self.folder, "written.bin")

    def tearDown(self):
        shutil.rmtree(self.folder)
        super(DroppedProxies, self).tearDown()

    def drop_wrappers(self, file, count, mark=b""):
        """Writes through `count` wrappers over proxies of the file, each dropped without close()."""
        for i in range(count):
            stream = wrap(probe.new_proxy_stream(file))
            stream.write(b"%s%d," % (mark, i))
            del stream

    def test_wrappers_dropped_without_close_keep_every_byte_and_hold_nothing(self):
        count = 100000
        expected = b"".join(b"%d," % i for i in range(count))
        with open(self.path, "wb") as file:
            # a first round creates whatever the calls cache for good
            self.drop_wrappers(file, 10)
            file.seek(0)
            file.truncate()
            gc.collect()
            references, objects = sys.getrefcount(file), len(gc.get_objects())
            self.drop_wrappers(file, count)
            references_after = sys.getrefcount(file)
            gc.collect()
            objects_after = len(gc.get_objects())
            self.assertEqual((references_after, objects_after), (references, objects))
            # on disk while the file is still open: each proxy flushed what it wrote as it let go
            with open(self.path, "rb") as written:
                self.assertEqual(written.read(), expected)

    def test_the_last_reference_goes_at_once_on_the_dropping_thread(self):
        released = []
        with warnings.catch_warnings():
            # the files are dropped unclosed on purpose
            warnings.simplefilter("ignore", ResourceWarning)
            for i in range(50):
                file = open(self.path, "ab")
                watch = weakref.ref(file, lambda _: released.append(threading.current_thread()))
                stream = wrap(probe.new_proxy_stream(file))
                self.assertEqual(stream.write(b"abc"), 3)
                del file
                self.assertEqual(released, [threading.current_thread()] * i)
                del stream
                self.assertEqual(released, [threading.current_thread()] * (i + 1))
        with open(self.path, "rb") as written:
            self.assertEqual(written.read(), b"abc" * 50)

    def test_the_proxy_lets_go_with_its_last_handle_only(self):
        file = io.BytesIO()
        before = sys.getrefcount(file)
        handle = probe.new_proxy_stream(file)
        first, second = wrap(handle), wrap(probe.handle_to(handle))
        first.write(b"ab")
        del first
        self.assertEqual(sys.getrefcount(file), before + 1)
        second.write(b"cd")
        del second
        self.assertEqual(sys.getrefcount(file), before)
        self.assertEqual(file.getvalue(), b"abcd")
        self.assertFalse(file.closed)

    def test_a_proxy_that_wrote_nothing_does_not_flush(self):
        file = Scripted(flush=AssertionError("flushed"))
        stream = wrap(probe.new_proxy_stream(file))
        del stream
        self.assertEqual(file.calls, [])

    def test_a_failed_flush_goes_to_the_unraisable_hook_and_the_file_is_still_let_go(self):
        def flush():
            raise OSError("the disk is full")

        file = Scripted(write=lambda b: len(memoryview(b)), flush=flush, writable=True)
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        stream.write(b"abc")
        with UnraisableCatcher() as catcher:
            del stream
        catcher.assertCaught(self, StreamWrapper, "the disk is full")
        self.assertEqual([call[0] for call in file.calls], ["write", "flush"])
        # the caught error's traceback holds the file too
        del catcher
        self.assertEqual(sys.getrefcount(file), before)

    def test_a_closed_wrapper_has_let_go_already(self):
        file = io.BytesIO()
        before = sys.getrefcount(file)
        stream = wrap(probe.new_proxy_stream(file))
        stream.write(b"abc")
        stream.close()
        self.assertTrue(file.closed)
        self.assertEqual(sys.getrefcount(file), before)
        del stream
        self.assertEqual(sys.getrefcount(file), before)

    def test_eight_threads_dropping_wrappers(self):
        # files written in Python, so that threads take turns inside the managed calls too
        files = [support.RawFile() for _ in range(8)]
        references = [sys.getrefcount(file) for file in files]
        released = probe.releases()
        failures = []

        def work(index):
            try:
                self.drop_wrappers(files[index], 2000, b"%d:" % index)
            except BaseException as e:  # reported by the main thread
                failures.append(e)

        threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
        interval = sys.getswitchinterval()
        sys.setswitchinterval(1e-5)
        try:
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        finally:
            sys.setswitchinterval(interval)
        self.assertEqual(failures, [])
        self.assertEqual([sys.getrefcount(file) for file in files], references)
        for index in range(8):
            self.assertEqual(files[index].getvalue(), b"".join(b"%d:%d," % (index, i) for i in range(2000)))
        self.assertEqual(probe.releases() - released, 8 * 2000)


class LentBuffers(unittest.TestCase):
    """What a file object may and may not do with the buffers lent to it."""

    def test_a_kept_view_is_emptied_when_the_call_returns(self):
        file = support.RawFile(keep=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.assertEqual(probe.raw(WRITE, file, b"abc")[0], 3)
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        self.assertIn("kept a view", str(caught[0].message))
        view, kept_memoryview = file.kept[0]
        self.assertEqual(file.getvalue(), b"abc")
        for access in (memoryview, bytes, bytearray, lambda v: io.BytesIO().write(v)):
            with self.assertRaises(ValueError) as raised:
                access(view)
            self.assertIn(LOAN_ENDED, str(raised.exception))
        # the memoryview outlived the call: it sees a detached copy, never the caller's memory
        self.assertEqual(kept_memoryview.tobytes(), b"abc")

    def test_writes_through_a_kept_view_never_reach_the_caller(self):
        file = support.RawFile(b"xyz", keep=True)
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            outcome = probe.raw(READ, file, count=4)
        self.assertEqual(outcome[:2], (3, b"xyz\xee"))
        view, kept_memoryview = file.kept[0]
        kept_memoryview[:] = b"QQQQ"
        self.assertEqual(probe.last_lent(), b"xyz\xee")
        with self.assertRaises(ValueError):
            memoryview(view)
        kept_memoryview.release()

    def test_views_kept_while_the_proxy_copies(self):
        data = b"0123456789"
        reader, writer = support.RawFile(data, keep=True), support.RawFile(keep=True)
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            self.assertEqual(probe.copy_out(reader, 4), data)
            self.assertEqual(probe.write(writer, data, 3), 1)
        self.assertEqual(writer.getvalue(), data)
        self.assertEqual(len(caught), len(reader.kept) + len(writer.kept))
        self.assertTrue(all(w.category is RuntimeWarning for w in caught))
        for view, _ in reader.kept + writer.kept:
            with self.assertRaises(ValueError):
                memoryview(view)
        # what the writer kept are copies of what it was given, call by call
        self.assertEqual(b"".join(kept.tobytes() for _, kept in writer.kept), data)

    def test_a_kept_view_fails_the_call_when_warnings_are_errors(self):
        file = support.RawFile(keep=True)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            outcome = probe.raw(WRITE, file, b"abc")
        self.assertEqual(outcome[0], -1)
        self.assertIsInstance(outcome[2], RuntimeWarning)

    def test_a_released_view_leaves_nothing_behind(self):
        file = support.RawFile()
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            self.assertEqual(probe.raw(WRITE, file, b"abc")[0], 3)
            self.assertEqual(probe.raw(WRITE, io.BytesIO(), b"abc")[0], 3)

    def test_loan_of_a_read_only_block(self):
        view, block = hooks.lend_view(b"abcd", True)
        try:
            with memoryview(view) as exported:
                self.assertTrue(exported.readonly)
                self.assertEqual(exported.tobytes(), b"abcd")
                self.assertEqual(hooks.view_state(view)["exports"], 1)
            self.assertEqual(hooks.view_state(view)["exports"], 0)
            with self.assertRaises(TypeError):
                io.BytesIO(b"zz").readinto(view)
            hooks.end_view(view, 4)
            self.assertEqual(hooks.block_bytes(block), b"abcd")
            self.assertEqual(hooks.view_state(view), {"length": 0, "read_only": 1, "ended": 1, "exports": 0,
                                                      "lends": False})
            with self.assertRaises(ValueError):
                memoryview(view)
        finally:
            hooks.free_block(block)

    def test_loan_of_a_writable_block_hands_back_what_was_filled(self):
        for filled, expected in ((0, b"abcdef"), (2, b"QRcdef"), (6, b"QRSTUV"), (99, b"QRSTUV"), (-1, b"abcdef")):
            with self.subTest(filled=filled):
                view, block = hooks.lend_view(b"abcdef", False)
                try:
                    with memoryview(view) as exported:
                        self.assertFalse(exported.readonly)
                        exported[:] = b"QRSTUV"
                    hooks.end_view(view, filled)
                    self.assertEqual(hooks.block_bytes(block), expected)
                finally:
                    hooks.free_block(block)

    def test_an_export_held_past_the_loan_never_sees_the_block(self):
        view, block = hooks.lend_view(b"abcdef", False)
        exported = memoryview(view)
        exported[:2] = b"XY"
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            hooks.end_view(view, 6)
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        self.assertEqual(hooks.block_bytes(block), b"XY\x00\x00\x00\x00")
        exported[:] = b"LATERS"
        self.assertEqual(hooks.block_bytes(block), b"XY\x00\x00\x00\x00")
        hooks.free_block(block)
        # the block is gone; the export still reads and writes only the view's own copy
        self.assertEqual(exported.tobytes(), b"LATERS")
        self.assertEqual(hooks.view_state(view)["exports"], 1)
        nested = memoryview(exported)[1:3]
        exported.release()
        self.assertEqual(nested.tobytes(), b"AT")
        nested.release()
        self.assertEqual(hooks.view_state(view)["exports"], 0)
        with self.assertRaises(ValueError):
            memoryview(view)

    def test_an_empty_loan(self):
        view, block = hooks.lend_view(b"", False)
        try:
            self.assertEqual(bytes(view), b"")
            hooks.end_view(view, 0)
            self.assertEqual(hooks.view_state(view)["ended"], 1)
        finally:
            hooks.free_block(block)


def outcome_of(operation, target):
    """What an operation on a memoryview or a view gives: ("value", result) with a slice
    read as (type, bytes, read-only), or ("raises", type, text)."""
    try:
        result = operation(target)
    except Exception as e:
        return ("raises", type(e), str(e))
    if isinstance(result, memoryview):
        with result:
            return ("value", (memoryview, result.tobytes(), result.readonly))
    return ("value", result)


def set_item(key, value):
    def operation(target):
        target[key] = value
    return operation


def del_item(key):
    def operation(target):
        del target[key]
    return operation


# (case, operation); a read-only view refuses every assignment as a read-only memoryview does
VIEW_OPERATIONS = [
    ("len", len),
    ("first item", lambda v: v[0]), ("last item", lambda v: v[-1]), ("negative item", lambda v: v[-6]),
    ("item past the end", lambda v: v[6]), ("item before the start", lambda v: v[-7]),
    ("str key", lambda v: v["0"]), ("float key", lambda v: v[1.0]), ("tuple key", lambda v: v[0, 1]),
    ("prefix", lambda v: v[:4]), ("middle", lambda v: v[1:3]), ("whole", lambda v: v[:]),
    ("empty slice", lambda v: v[4:1]), ("slice past the end", lambda v: v[4:99]), ("stepped slice", lambda v: v[::2]),
    ("reversed slice", lambda v: v[::-1]), ("iteration", list), ("membership", lambda v: 0x63 in v),
    ("item set", set_item(0, 0x41)), ("last item set", set_item(-1, 0xFF)),
    ("item set past the end", set_item(6, 1)), ("item set to 256", set_item(0, 256)),
    ("item set to -1", set_item(0, -1)), ("item set to bytes", set_item(0, b"a")),
    ("prefix set", set_item(slice(None, 2), b"QR")), ("middle set from a bytearray", set_item(slice(1, 4), bytearray(b"xyz"))),
    ("whole set from a memoryview", set_item(slice(None), memoryview(b"UVWXYZ"))),
    ("stepped slice set", set_item(slice(None, None, 2), b"135")),
    ("slice set to fewer bytes", set_item(slice(None, 3), b"QR")),
    ("slice set to more bytes", set_item(slice(None, 2), b"QRS")),
    ("slice set to str", set_item(slice(None, 2), u"QR")), ("slice set to an int", set_item(slice(None, 2), 7)),
    ("slice set to wider items", set_item(slice(None, 2), array.array("H", [1]))),
    ("item deleted", del_item(0)), ("slice deleted", del_item(slice(None, 2))),
]


class ViewAsMemoryview(unittest.TestCase):
    """A lent view reads and writes its bytes as a memoryview of them would, and refuses
    what such a memoryview refuses, with the same error; once the loan ended, all of it is
    refused as every other use of the view is."""

    def lent(self, data, read_only):
        view, block = hooks.lend_view(data, read_only)
        self.addCleanup(hooks.free_block, block)
        return view, block

    def test_every_operation_as_on_a_memoryview(self):
        for read_only in (True, False):
            for case, operation in VIEW_OPERATIONS:
                with self.subTest(case, read_only=read_only):
                    view, block = self.lent(b"abcdef", read_only)
                    # what the file object sees: the lent bytes, or a zeroed buffer to fill
                    seen = bytes(view)
                    reference = memoryview(seen if read_only else bytearray(seen))
                    expected = outcome_of(operation, reference)
                    self.assertEqual(outcome_of(operation, view), expected)
                    self.assertEqual(type(view), ShlBufferView)
                    # nothing kept: the temporary export is gone, the bytes are the reference's
                    self.assertEqual(hooks.view_state(view)["exports"], 0)
                    self.assertEqual(bytes(view), reference.tobytes())
                    hooks.end_view(view, 6)
                    self.assertEqual(hooks.block_bytes(block), b"abcdef" if read_only else reference.tobytes())

    def test_the_operations_that_do_not_raise(self):
        # the reference above must not be a memoryview that refuses everything
        view, block = self.lent(b"abcdef", False)
        self.assertEqual((len(view), view[0], view[-1], bytes(view[1:3]), list(view)[:2]), (6, 0, 0, b"\0\0", [0, 0]))
        view[:2] = b"QR"
        view[-1] = 0x5A
        self.assertEqual((view[0], bytes(view[:]), view[::-1].tobytes()), (0x51, b"QR\0\0\0Z", b"Z\0\0\0RQ"))
        hooks.end_view(view, 6)
        self.assertEqual(hooks.block_bytes(block), b"QR\0\0\0Z")
        view, _ = self.lent(b"abcdef", True)
        self.assertEqual((len(view), view[0], view[-1], view[1:3].tobytes()), (6, 0x61, 0x66, b"bc"))
        self.assertTrue(view[1:3].readonly)

    def test_an_empty_view(self):
        view, _ = self.lent(b"", False)
        self.assertEqual((len(view), list(view), bytes(view[:])), (0, [], b""))
        view[:0] = b""
        with self.assertRaises(IndexError):
            view[0]

    def test_a_view_used_after_the_call_is_refused(self):
        operations = [("len", len), ("item", lambda v: v[0]), ("slice", lambda v: v[:2]),
                      ("iteration", list), ("item set", set_item(0, 1)), ("slice set", set_item(slice(None, 2), b"QR"))]
        for read_only in (True, False):
            view, block = self.lent(b"abcdef", read_only)
            hooks.end_view(view, 0)
            for case, operation in operations:
                with self.subTest(case, read_only=read_only):
                    with self.assertRaises(ValueError) as raised:
                        operation(view)
                    self.assertIn(LOAN_ENDED, str(raised.exception))
            self.assertEqual(hooks.block_bytes(block), b"abcdef")

    def test_a_slice_kept_past_the_call_holds_a_detached_copy(self):
        kept = []

        def readinto(b):
            b[:3] = b"xyz"
            kept.append(b[:2])
            return 3

        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            outcome = probe.raw(READ, Scripted(readinto=readinto), count=4)
        self.assertEqual(outcome[:2], (3, b"xyz\xee"))
        self.assertEqual([w.category for w in caught], [RuntimeWarning])
        kept[0][:] = b"QQ"
        self.assertEqual(probe.last_lent(), b"xyz\xee")
        self.assertEqual(kept[0].tobytes(), b"QQ")
        kept[0].release()

    def test_the_views_handed_to_write_and_readinto(self):
        seen = []

        def write(b):
            seen.append((len(b), b[0], bytes(b[1:])))
            return len(b)

        def readinto(b):
            seen.append(len(b))
            b[:2] = b"ok"
            return 2

        self.assertEqual(probe.raw(WRITE, Scripted(write=write), b"xyz")[0], 3)
        self.assertEqual(probe.raw(WRITE_BYTE, Scripted(write=write), count=0x41)[0], 1)
        self.assertEqual(probe.raw(READ, Scripted(readinto=readinto), count=5)[:2], (2, b"ok\xee\xee\xee"))
        self.assertEqual(probe.raw(READBYTE, Scripted(readinto=lambda b: b.__setitem__(0, 0x7A) or 1))[0], 0x7A)
        self.assertEqual(seen, [(3, 0x78, b"yz"), (1, 0x41, b""), 5])
        # the data handed to write is read-only
        outcome = probe.raw(WRITE, Scripted(write=set_item(0, 0x41)), b"xyz")
        self.assertEqual(outcome[0], -1)
        self.assertIsInstance(outcome[2], TypeError)
        self.assertEqual(str(outcome[2]), "cannot modify read-only memory")
        # a short slice assignment fails the read and leaves the caller's buffer alone
        outcome = probe.raw(READ, Scripted(readinto=set_item(slice(None, 2), b"abc")), count=4)
        self.assertEqual((outcome[0], outcome[1], type(outcome[2])), (-1, b"\xee" * 4, ValueError))


class BindingFailure(unittest.TestCase):
    """A shim member that cannot be bound makes the stream wrapper unusable, for good."""

    def test_a_missing_member(self):
        code = r'''
import ctypes, io, json, os, sys
sys.path.insert(0, %r)
import support
import zorvik.orbyte as orbyte
import _orbyte_testing as hooks
hooks.join_runtime()
types = hooks.streams_setup()
seal_ref = hooks.objects_setup(orbyte.__file__)["SealRef"]
probe = support.Probe()
new_memory = probe.function("NewMemoryStream", ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int)
start = probe.live_handles()
out = {"validity": list(hooks.stream_validity())}
def attempt(name, call):
    try:
        call()
        out[name] = None
    except Exception as e:
        out[name] = [type(e).__name__, str(e)]
attempt("wrap", lambda: hooks.stream_result(0, new_memory(b"abc", 3)))
attempt("cast_to", lambda: types["StreamWrapper"]._cast_to(None))
attempt("type_of", lambda: types["StreamWrapper"]._type_of())
attempt("argument", lambda: hooks.stream_argument(hooks.seal_wrap(new_memory(b"", 0), seal_ref)))
attempt("python_argument", lambda: hooks.stream_argument(io.BytesIO()))
import gc; gc.collect()
out["leaked"] = probe.live_handles() - start
print(json.dumps(out))
''' % os.path.dirname(os.path.abspath(__file__))
        log = os.path.join(os.environ.get("TMPDIR", "/tmp"), "orbyte-streams-bind-%d.log" % os.getpid())
        try:
            out = support.run_child_json(self, code, env={
                "ORBYTE_STANDIN_REFUSE": "Zorvik.Tesmar.Interop.SiApiStream:Seek=-7",
                "ORBYTE_STANDIN_BIND_LOG": log})
            with open(log) as handle:
                bound = [line.split("\t")[2] for line in handle if "SiApiStream" in line]
        finally:
            if os.path.exists(log):
                os.remove(log)
        message = ("While initializing the host for the 'Zorvik.Tesmar.Interop.SiApiStream (Assembly="
                   "WrpInterop.Zorvik.Orbyte)' type, an error occurred - Method 'Seek' not found (error=-7)")
        self.assertEqual(out["validity"], [True, message])
        for name in ("wrap", "cast_to", "type_of", "argument"):
            self.assertEqual(out[name], ["TypeError", message], name)
        self.assertIsNone(out["python_argument"])
        self.assertEqual(out["leaked"], 0)
        self.assertEqual(bound[:9], ["CanRead", "CanSeek", "CanWrite", "Length", "Position", "Close", "Flush",
                                     "Read", "Seek"])
        self.assertNotIn("SetLength", bound)


if __name__ == "__main__":
    unittest.main()
