"""Managed streams in Python: the test probe hands out fresh handles to managed streams,
which the hooks module wraps as `_StreamWrapper`; reading, lines, writing, positioning, the
wrapper's life and type methods, the stream converters, and a shim member that cannot be
bound.
"""
import array
import gc
import io
import os
import sys
import unittest

import support
import stream_support
from stream_support import StreamCase, file_kinds

hooks = None
probe = None
StreamWrapper = ShlBufferView = SealRef = None

CLOSED = "I/O operation on closed stream"
NOT_SEEKABLE = "the operation supported only for seekable inner streams. the inner stream is not seekable"
CANSEEK_FAILED = ("the operation supported only for seekable inner streams. an exception was thrown during "
                  "'CanSeek' check")

# ProbeStream shapes, failures and counters
NOT_SEEKABLE_SHAPE, NOT_READABLE_SHAPE, NOT_WRITABLE_SHAPE = 1, 2, 4
FAIL_READ, FAIL_WRITE, FAIL_SEEK, FAIL_FLUSH, FAIL_CLOSE, FAIL_SET_LENGTH, FAIL_CAN_SEEK, FAIL_POSITION = (
    1, 2, 4, 8, 16, 32, 64, 128)
READS, SEEKS, FLUSHES, CLOSES, SET_LENGTHS, WRITES, LAST_READ_COUNT, LAST_SEEK_ORIGIN, LAST_SEEK_OFFSET = range(9)


def setUpModule():
    global hooks, probe, StreamWrapper, ShlBufferView, SealRef
    stream_support.set_up()
    hooks, probe = stream_support.hooks, stream_support.probe
    StreamWrapper, ShlBufferView, SealRef = (stream_support.StreamWrapper, stream_support.ShlBufferView,
                                             stream_support.SealRef)


def tp_name(obj):
    """The type name the interpreter's C code shows: dotted for static types, bare for classes."""
    cls = type(obj)
    heap_type = cls.__flags__ & (1 << 9)
    return cls.__name__ if heap_type or cls.__module__ == "builtins" else cls.__module__ + "." + cls.__name__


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
                hooks.stream_argument(42)
            # a file's name (str or bytes as they stand) is told as none before the import
            for name in (u"text", b"text"):
                with self.assertRaises(TypeError):
                    hooks.stream_argument(name)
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
