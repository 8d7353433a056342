"""Scalar, string, byte, character, GUID, version and parameter converters, and the
read, write and buffer callbacks the managed side uses for them."""
import ctypes
import enum
import math
import os
import pathlib
import struct
import sys
import unittest
import uuid

import support

hooks = None
probe = None
PO = ctypes.py_object


def setUpModule():
    global hooks, probe
    import zorvik.orbyte  # noqa: F401  starts the runtime and registers the callbacks
    import _orbyte_testing
    _orbyte_testing.join_runtime()
    hooks = _orbyte_testing
    probe = support.Probe()


class Color(enum.IntEnum):
    RED = 1


class MyInt(int):
    pass


class MyFloat(float):
    pass


class MyStr(str):
    pass


class Index(object):
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class FailingIndex(object):
    def __index__(self):
        raise ZeroDivisionError("no index")


class FailingTruth(object):
    def __bool__(self):
        raise ZeroDivisionError("no truth")


class ConversionCase(support.RefcountCase):
    def check_cases(self, cases):
        """Rows of (function, argument, expected): an exception class or (class, exact message)."""
        for function, argument, expected in cases:
            with self.subTest(function=function.__name__, argument=argument):
                if isinstance(expected, tuple) and isinstance(expected[0], type) and \
                        issubclass(expected[0], BaseException):
                    with self.assertRaises(expected[0]) as caught:
                        function(argument)
                    self.assertEqual(str(caught.exception), expected[1])
                elif isinstance(expected, type) and issubclass(expected, BaseException):
                    self.assertRaises(expected, function, argument)
                else:
                    self.assertEqual(function(argument), expected)


class IntegerConverters(ConversionCase):
    def test_every_range_boundary_and_message(self):
        h = hooks

        def over(kind, shown):
            return (OverflowError, "value '%s' is out of the %s range" % (shown, kind))

        self.check_cases([
            (h.conv_int8, 127, 127), (h.conv_int8, -128, -128),
            (h.conv_int8, 128, over("INT8", 128)), (h.conv_int8, -129, over("INT8", -129)),
            (h.conv_uint8, 0, 0), (h.conv_uint8, 255, 255), (h.conv_uint8, 256, over("UINT8", 256)),
            (h.conv_uint8, 2 ** 64 - 1, over("UINT8", 18446744073709551615)),
            (h.conv_uint8, -1, OverflowError), (h.conv_uint8, 2 ** 64, OverflowError),
            (h.conv_int16, 32767, 32767), (h.conv_int16, -32768, -32768),
            (h.conv_int16, 32768, over("INT16", 32768)), (h.conv_int16, -32769, over("INT16", -32769)),
            (h.conv_uint16, 65535, 65535), (h.conv_uint16, 65536, over("UINT16", 65536)),
            (h.conv_uint16, -1, OverflowError),
            (h.conv_int32, 2 ** 31 - 1, 2 ** 31 - 1), (h.conv_int32, -2 ** 31, -2 ** 31),
            (h.conv_int32, -1, -1), (h.conv_int32, 0, 0),
            (h.conv_int32, 2 ** 31, over("INT32", 2 ** 31)), (h.conv_int32, -2 ** 31 - 1, over("INT32", -2 ** 31 - 1)),
            (h.conv_int32, 2 ** 63, OverflowError),
            (h.conv_uint32, 4294967295, 4294967295), (h.conv_uint32, 4294967296, over("UINT32", 4294967296)),
            (h.conv_int64, 2 ** 63 - 1, 2 ** 63 - 1), (h.conv_int64, -2 ** 63, -2 ** 63), (h.conv_int64, -1, -1),
            (h.conv_int64, 2 ** 63, OverflowError), (h.conv_int64, -2 ** 63 - 1, OverflowError),
            (h.conv_uint64, 2 ** 64 - 1, 2 ** 64 - 1), (h.conv_uint64, 0, 0),
            (h.conv_uint64, 2 ** 64, OverflowError), (h.conv_uint64, -1, OverflowError),
        ])

    def test_only_plain_integers_are_taken(self):
        converters = [hooks.conv_int8, hooks.conv_uint8, hooks.conv_int16, hooks.conv_uint16, hooks.conv_int32,
                      hooks.conv_uint32, hooks.conv_int64, hooks.conv_uint64]
        for converter in converters:
            for argument, name in [(True, "bool"), (1.0, "float"), ("1", "str"), (None, "NoneType"),
                                   (Color.RED, "Color"), (MyInt(1), "MyInt"), (Index(1), "Index")]:
                with self.subTest(converter=converter.__name__, argument=argument):
                    with self.assertRaises(TypeError) as caught:
                        converter(argument)
                    self.assertEqual(str(caught.exception), "integer argument expected, got '%s'" % name)

    def test_integer_test_gives_the_same_answers_on_every_interpreter(self):
        # Before 3.11 the enumeration metaclass has another name; the test must not
        # turn that into an import error.
        for argument, expected in [(1, 1), (2 ** 100, 1), (True, 0), (1.0, 0), ("1", 0), (Color.RED, 0),
                                   (MyInt(3), 0), (Index(2), 0), (Color, 0)]:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.long_check(argument), expected)


class FloatBoolAndSizeConverters(ConversionCase):
    def test_floats(self):
        h = hooks
        self.check_cases([
            (h.conv_double, 1.5, 1.5), (h.conv_double, MyFloat(-2.25), -2.25), (h.conv_double, 1e308, 1e308),
            (h.conv_double, 1, (TypeError, "numeric argument expected, got 'int'")),
            (h.conv_double, True, (TypeError, "numeric argument expected, got 'bool'")),
            (h.conv_double, "1.0", (TypeError, "numeric argument expected, got 'str'")),
            (h.conv_float, 1.5, 1.5), (h.conv_float, 0.1, ctypes.c_float(0.1).value),
            (h.conv_float, 1e300, float("inf")), (h.conv_float, -1e300, float("-inf")),
            (h.conv_float, 1, (TypeError, "numeric argument expected, got 'int'")),
        ])
        self.assertNotEqual(hooks.conv_double(float("nan")), hooks.conv_double(float("nan")))

    def test_single_precision_ends_round_as_ieee_narrowing(self):
        def single(value):
            # the nearest single, ties to even; struct refuses what rounds beyond the finite range
            try:
                return struct.unpack("<f", struct.pack("<f", value))[0]
            except OverflowError:
                return math.copysign(float("inf"), value)

        largest = struct.unpack("<f", struct.pack("<I", 0x7F7FFFFF))[0]
        overflow_from = largest + 2.0 ** 103  # half a unit in the last place above the largest single
        values = [largest, largest * (1 + 2 ** -52), overflow_from - 2.0 ** 75, overflow_from,
                  overflow_from + 2.0 ** 75, 2.0 ** 128, 1e39, 1e300, sys.float_info.max, float("inf"), 2.0 ** -149, 2.0 ** -150, 2.0 ** -151, 0.1, 0.0]
        for value in values + [-v for v in values]:
            with self.subTest(value=value):
                self.assertEqual(hooks.conv_float(value), single(value))
                self.assertEqual(math.copysign(1, hooks.conv_float(value)), math.copysign(1, value))
        # the values just below the threshold stay finite, at the threshold they become infinite
        self.assertEqual(hooks.conv_float(overflow_from - 2.0 ** 75), largest)
        self.assertEqual(hooks.conv_float(overflow_from), float("inf"))
        self.assertTrue(math.isnan(hooks.conv_float(float("nan"))))

    def test_bool_takes_only_true_and_false(self):
        h = hooks
        self.check_cases([
            (h.conv_bool, True, True), (h.conv_bool, False, False),
            (h.conv_bool, 1, (TypeError, "can't build bool from 'int'")),
            (h.conv_bool, None, (TypeError, "can't build bool from 'NoneType'")),
        ])

    def test_sizes(self):
        h = hooks
        self.check_cases([
            (h.conv_ssize_t, 5, 5), (h.conv_ssize_t, -1, -1), (h.conv_ssize_t, Index(7), 7),
            (h.conv_ssize_t, True, 1), (h.conv_ssize_t, 2 ** 63 - 1, 2 ** 63 - 1),
            (h.conv_ssize_t, 2 ** 63, OverflowError), (h.conv_ssize_t, FailingIndex(), ZeroDivisionError),
            (h.conv_ssize_t, 1.0, (TypeError, "argument should be integer or None, not 'float'")),
            (h.conv_ssize_t, None, (TypeError, "argument should be integer or None, not 'NoneType'")),
        ])
        self.assertEqual(hooks.conv_optional_ssize_t((None,), 42), 42)
        self.assertEqual(hooks.conv_optional_ssize_t((3, "ignored"), 42), 3)
        with self.assertRaises(TypeError) as caught:
            hooks.conv_optional_ssize_t(("3",), 42)
        self.assertEqual(str(caught.exception), "argument should be integer or None, not 'str'")


class ReadAndWriteCallbacks(ConversionCase):
    def test_failing_truth_test_answers_false_with_its_error_pending(self):
        self.assertEqual(hooks.read_bool([1]), (True, None))
        self.assertEqual(hooks.read_bool([]), (False, None))
        answer, pending = hooks.read_bool(FailingTruth())
        self.assertIs(answer, False)
        self.assertIsInstance(pending, ZeroDivisionError)

    def test_bool_round_trip_through_the_managed_side(self):
        round_trip = probe.function("RoundTripBool", PO, PO)
        for argument, expected in [(True, True), (False, False), ([1], True), ("", False), (0.0, False)]:
            with self.subTest(argument=argument):
                self.assertIs(round_trip(argument), expected)
        with self.assertRaises(RuntimeError) as caught:
            round_trip(FailingTruth())
        text = str(caught.exception)
        self.assertIn("the bool read answered 0:", text)
        self.assertIn("ZeroDivisionError: no truth", text)

    def test_flexible_integer_read(self):
        cases = [(2147483647, 1, 2147483647), (-2147483648, 1, -2147483648), (-1, 1, -1), (True, 1, 1),
                 (Index(5), 1, 5), (2147483648, 2, 2147483648), (-2147483649, 2, -2147483649),
                 (2 ** 63 - 1, 2, 2 ** 63 - 1), (-2 ** 63, 2, -2 ** 63),
                 (2 ** 63, 3, -2 ** 63), (2 ** 64 - 1, 3, -1)]
        for argument, code, stored in cases:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.read_vers_long(argument), (code, stored))
        for argument, name in [(-2 ** 63 - 1, "int"), (2 ** 64, "int"), ("1", "str"), (1.5, "float"),
                               (None, "NoneType"), (FailingIndex(), "FailingIndex")]:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as caught:
                    hooks.read_vers_long(argument)
                self.assertEqual(str(caught.exception), "can't build integer value from '%s'" % name)

    def test_flexible_integer_round_trip_through_the_managed_side(self):
        round_trip = probe.function("RoundTripInteger", PO, PO, ctypes.POINTER(ctypes.c_int))
        for argument, code in [(0, 1), (-1, 1), (2 ** 31 - 1, 1), (2 ** 31, 2), (-2 ** 63, 2), (2 ** 63, 3),
                               (2 ** 64 - 1, 3)]:
            with self.subTest(argument=argument):
                result = ctypes.c_int(-9)
                value = round_trip(argument, ctypes.byref(result))
                self.assertEqual((value, result.value), (argument, code))
                self.assertIs(type(value), int)
        result = ctypes.c_int(-9)
        with self.assertRaises(TypeError) as caught:
            round_trip("12", ctypes.byref(result))
        self.assertEqual(str(caught.exception), "can't build integer value from 'str'")
        self.assertEqual(result.value, 0)

    def test_double_read_takes_anything_with_float(self):
        round_trip = probe.function("RoundTripDouble", PO, PO)

        class Floaty(object):
            def __float__(self):
                return 2.5

        for argument, expected in [(1.5, 1.5), (3, 3.0), (Floaty(), 2.5), (MyFloat(-0.5), -0.5),
                                   (float("inf"), float("inf"))]:
            with self.subTest(argument=argument):
                value = round_trip(argument)
                self.assertIs(type(value), float)
                self.assertEqual(value, expected)
        self.assertRaises(TypeError, round_trip, "1.5")
        self.assertEqual(hooks.read_double(2), 2.0)

    def test_integer_builders(self):
        cases = [("WriteLong", ctypes.c_int, [-2 ** 31, -1, 0, 2 ** 31 - 1]),
                 ("WriteULong", ctypes.c_uint, [0, 2 ** 32 - 1]),
                 ("WriteLongLong", ctypes.c_longlong, [-2 ** 63, 2 ** 63 - 1]),
                 ("WriteULongLong", ctypes.c_ulonglong, [0, 2 ** 64 - 1])]
        for member, argtype, values in cases:
            build = probe.function(member, PO, argtype)
            for value in values:
                with self.subTest(member=member, value=value):
                    built = build(value)
                    self.assertIs(type(built), int)
                    self.assertEqual(built, value)
        build_bool = probe.function("WriteBool", PO, ctypes.c_ubyte)
        self.assertEqual([build_bool(0), build_bool(1), build_bool(2)], [False, True, True])


class StringConverters(ConversionCase):
    def test_string_views(self):
        untouched = 0x7777
        for argument, expected in [
                ("", (0, 1, True, "")), ("abc", (3, 1, True, "abc")), ("h\xe9\xff", (3, 1, True, "h\xe9\xff")),
                ("\u20ac1", (2, 2, True, "\u20ac1")), ("a\U0001F600", (2, 4, True, "a\U0001F600")),
                (MyStr("sub"), (3, 1, True, "sub")), (None, (-1, untouched, True, None))]:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_string(argument), expected)
                if argument is not None:
                    self.assertEqual(hooks.conv_string_value(argument), expected)
                    self.assertEqual(hooks.read_string(argument), expected)
        for argument, name in [(1, "int"), (b"abc", "bytes"), (["a"], "list")]:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as caught:
                    hooks.conv_string(argument)
                self.assertEqual(str(caught.exception), "can't build String from '%s'" % name)

    def test_string_round_trip_through_the_managed_side(self):
        round_trip = probe.function("RoundTripString", PO, PO)
        for text in ["", "plain", "\xe9t\xe9", "\u20ac and \u4e2d", "\U0001F600\U00010348 astral",
                     "mixed \xff\u0100\U0010FFFF", "nul\0inside", MyStr("subclass")]:
            with self.subTest(text=text):
                back = round_trip(text)
                self.assertIs(type(back), str)
                self.assertEqual(back, text)
        # a lone surrogate survives the view but not the strict decoding back
        self.assertRaises(UnicodeDecodeError, round_trip, "\ud800")

    def test_characters(self):
        h = hooks
        one_unit = (TypeError, "string must contain one UTF-16 code unit")
        self.check_cases([
            (h.conv_char, "A", 65), (h.conv_char, "\u20ac", 0x20AC), (h.conv_char, "\uffff", 0xFFFF),
            (h.conv_char, MyStr("z"), 122), (h.conv_char, "", one_unit), (h.conv_char, "ab", one_unit),
            (h.conv_char, "\U0001F600", one_unit),
            (h.conv_char, 65, (TypeError, "can't build Char from 'int'")),
            (h.conv_char, b"A", (TypeError, "can't build Char from 'bytes'")),
            (h.conv_char, "\ud800", UnicodeEncodeError),
        ])
        write_char = probe.function("WriteChar", PO, ctypes.c_ushort)
        for unit, text in [(65, "A"), (0, "\0"), (0x20AC, "\u20ac"), (0xFFFF, "\uffff")]:
            with self.subTest(unit=unit):
                self.assertEqual(hooks.char_to_py(unit), text)
                self.assertEqual(write_char(unit), text)
        self.assertRaises(UnicodeDecodeError, write_char, 0xD800)

    def test_str_or_path(self):
        class BytesPath(object):
            def __fspath__(self):
                return b"/from/bytes"

        untouched = 0x7777
        for argument, expected in [
                (None, (-1, untouched, False, None)), ("abc", (3, 1, False, "abc")),
                (b"abc", (3, 1, True, "abc")), (pathlib.PurePosixPath("/a/b"), (4, 1, True, "/a/b")),
                (BytesPath(), (11, 1, True, "/from/bytes")), ("\u20ac", (1, 2, False, "\u20ac"))]:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_strorpath(argument), expected)
        with self.assertRaises(TypeError) as caught:
            hooks.conv_strorpath(5)
        self.assertIn("os.PathLike", str(caught.exception))
        self.assertTrue(str(caught.exception).endswith("not int"))

    def test_views_take_no_reference(self):
        text = "".join(["refcounted ", "text"])
        path = pathlib.PurePosixPath("/some/where")
        raw = b"/some/bytes"
        self.assertRefcountStable([text], lambda: hooks.conv_string(text))
        self.assertRefcountStable([text], lambda: hooks.conv_strorpath(text))
        self.assertRefcountStable([path, raw], lambda: (hooks.conv_strorpath(path), hooks.conv_strorpath(raw)))
        round_trip = probe.function("RoundTripString", PO, PO)
        self.assertRefcountStable([text], lambda: round_trip(text))


class ByteBufferConverters(ConversionCase):
    def test_buffers(self):
        source = b"abcdef"
        for argument, expected in [
                (b"", (1, 0, b"", True)), (bytearray(), (1, 0, b"", True)), (b"xyz", (1, 3, b"xyz", True)),
                (bytearray(b"\0\1"), (1, 2, b"\0\1", True)), (memoryview(source)[1:3], (1, 2, b"bc", True)),
                (None, (0, 0, None, True))]:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_bytes(argument), expected)
        for argument, name in [(1, "int"), ("text", "str"), ([1], "list")]:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as caught:
                    hooks.conv_bytes(argument)
                self.assertEqual(str(caught.exception), "can't build byte[] from '%s'" % name)

    def test_view_is_held_only_until_released(self):
        data = bytearray(b"abc")
        hooks.conv_bytes(data)
        data.extend(b"d")  # a view still held would make the resize fail
        self.assertEqual(data, b"abcd")

    def test_refused_views_are_acquired_then_released(self):
        # The interpreter refuses a simple view of a strided memoryview itself.
        with self.assertRaises(BufferError) as caught:
            hooks.conv_bytes(memoryview(b"abcdef")[::2])
        self.assertEqual(str(caught.exception), "can't get internal buffer")
        self.assertEqual(caught.exception.acquired, 0)
        for length, contiguous, message in [(8, False, "buffer is not contiguous"),
                                            (2 ** 31, True, "buffer is too long")]:
            with self.subTest(message=message):
                exporter = hooks.make_exporter(length, contiguous)
                with self.assertRaises(BufferError) as caught:
                    hooks.conv_bytes(exporter)
                self.assertEqual(str(caught.exception), message)
                self.assertEqual(caught.exception.acquired, 1)
                self.assertEqual(hooks.exporter_exports(exporter), 0)
        longest = hooks.make_exporter(2 ** 31 - 1, True)
        self.assertEqual(hooks.conv_bytes(longest)[:2], (1, 2 ** 31 - 1))
        self.assertEqual(hooks.exporter_exports(longest), 0)

    def test_buffer_table_through_the_managed_side(self):
        round_trip = probe.function("RoundTripBuffer", PO, PO)
        if ctypes.sizeof(ctypes.c_void_p) == 8:
            self.assertEqual(probe.function("BufferViewSize", ctypes.c_int)(), 80)
        for argument in [b"", b"abc", bytearray(b"\xff\0"), memoryview(b"abcdef")[2:5]]:
            with self.subTest(argument=argument):
                back = round_trip(argument)
                self.assertIs(type(back), bytearray)
                self.assertEqual(back, bytes(argument))
        exporter = hooks.make_exporter(8, False)
        with self.assertRaises(BufferError) as caught:
            round_trip(exporter)
        self.assertEqual(str(caught.exception), "buffer is not contiguous")
        self.assertEqual(hooks.exporter_exports(exporter), 0)
        with self.assertRaises(BufferError) as caught:
            round_trip(12)
        self.assertEqual(str(caught.exception), "can't get internal buffer")
        data = bytes(range(200))
        self.assertRefcountStable([data], lambda: round_trip(data))


class GuidConverters(ConversionCase):
    class ShortBytes(object):
        bytes_le = b"\1" * 15

    def test_guids_cross_in_the_managed_byte_order(self):
        value = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
        self.assertEqual(hooks.conv_guid(value), value.bytes_le)
        self.assertEqual(hooks.conv_guid(value)[:4], b"\x33\x22\x11\x00")
        self.assertEqual(hooks.guid_to_py(value.bytes_le), value)
        write_guid = probe.function("WriteGuid", PO, ctypes.c_char_p, ctypes.c_int)
        text = str(value)
        self.assertEqual(write_guid(text.encode("utf-16-le"), len(text)), value)
        round_trip = probe.function("RoundTripGuid", PO, PO)
        for guid in [value, uuid.UUID(int=0), uuid.UUID(int=2 ** 128 - 1)]:
            with self.subTest(guid=guid):
                self.assertEqual(round_trip(guid), guid)

    def test_bytes_le_of_another_length_is_refused(self):
        class OddUuid(uuid.UUID):
            @property
            def bytes_le(self):
                return b"\0" * 17

        class NotBytes(object):
            bytes_le = bytearray(16)

        self.check_cases([
            (hooks.guid_value, self.ShortBytes(), (ValueError, "the value of 'bytes_le' must be 16 bytes long, not 15")),
            (hooks.conv_guid, OddUuid(int=5), (ValueError, "the value of 'bytes_le' must be 16 bytes long, not 17")),
            (hooks.guid_value, NotBytes(), TypeError),
            (hooks.guid_value, object(), AttributeError),
            (hooks.conv_guid, str(uuid.UUID(int=1)), (TypeError, "can't build Guid from 'str'")),
            (hooks.conv_guid, uuid.UUID(int=1).bytes_le, (TypeError, "can't build Guid from 'bytes'")),
        ])
        with self.assertRaises(RuntimeError) as caught:
            probe.function("RoundTripGuid", PO, PO)(self.ShortBytes())
        self.assertIn("ValueError: the value of 'bytes_le' must be 16 bytes long, not 15", str(caught.exception))

    def test_no_reference_is_kept(self):
        value = uuid.UUID(int=12345)
        round_trip = probe.function("RoundTripGuid", PO, PO)
        self.assertRefcountStable([value], lambda: (hooks.conv_guid(value), round_trip(value)))


class VersionConverters(ConversionCase):
    def test_version_tuples(self):
        count_message = "a version number tuple must contains at least 2 and at most 4 elements (%d given)"
        self.check_cases([
            (hooks.conv_version, None, (-1, (-7, -7, -7, -7))),
            (hooks.conv_version, (1, 2), (2, (1, 2, 0, 0))),
            (hooks.conv_version, (1, 2, 3, 4), (4, (1, 2, 3, 4))),
            (hooks.conv_version, (0, 2 ** 31 - 1, 0), (3, (0, 2 ** 31 - 1, 0, 0))),
            (hooks.conv_version, (1,), (ValueError, count_message % 1)),
            (hooks.conv_version, (1, 2, 3, 4, 5), (ValueError, count_message % 5)),
            (hooks.conv_version, (), (ValueError, count_message % 0)),
            (hooks.conv_version, [1, 2], (TypeError, "a tuple or None is required, not 'list'")),
            (hooks.conv_version, (1, -2),
             (ValueError, "an element of a version number tuple must be greater or equal zero, not -2")),
            (hooks.conv_version, (1, 2.0),
             (ValueError, "an element of a version number tuple must be integer, not float")),
            (hooks.conv_version, (1, 2 ** 31),
             (OverflowError, "an element of a version number tuple must be at most 2147483647, not 2147483648")),
            (hooks.conv_version, (2 ** 32 + 1, 0),
             (OverflowError, "an element of a version number tuple must be at most 2147483647, not 4294967297")),
            (hooks.conv_version, (1, 2 ** 64), OverflowError),
        ])

    def test_version_builders(self):
        for count, expected in [(-1, None), (0, ()), (2, (1, 2)), (3, (1, 2, 3)), (4, (1, 2, 3, 4))]:
            with self.subTest(count=count):
                self.assertEqual(hooks.write_sysversion(count, 1, 2, 3, 4), expected)
        for count in (-2, 5):
            with self.subTest(count=count):
                self.assertRaises(ValueError, hooks.write_sysversion, count, 1, 2, 3, 4)
        write = probe.function("WriteSysVersion", PO, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int)
        self.assertIsNone(write(1, 0, 0, 0, 0))
        self.assertEqual(write(0, 1, 2, -1, -1), (1, 2))
        self.assertEqual(write(0, 1, 2, 3, -1), (1, 2, 3))
        self.assertEqual(write(0, 10, 20, 30, 2 ** 31 - 1), (10, 20, 30, 2 ** 31 - 1))


class ParameterConverters(ConversionCase):
    def test_out_parameters(self):
        empty, full = [], [1, 2, 3]
        self.assertIs(hooks.conv_orefpar(empty), empty)
        self.assertIs(hooks.conv_orefpar(full), full)

        class MyList(list):
            pass

        for argument, name in [((), "tuple"), (None, "NoneType"), (MyList(), "MyList")]:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as caught:
                    hooks.conv_orefpar(argument)
                self.assertEqual(str(caught.exception), "argument should be empty list, not '%s'" % name)
        hooks.push_outvalue(empty, "result")
        hooks.push_outvalue(full, "result")
        self.assertEqual(empty, ["result"])
        self.assertEqual(full, ["result", 2, 3])

    def test_stored_values_are_owned_by_the_list(self):
        value = object()
        replaced = object()
        before = (sys.getrefcount(value), sys.getrefcount(replaced))
        for _ in range(50):
            target = [replaced, 1]
            hooks.push_outvalue(target, value)
            hooks.push_outvalue([], value)
            del target
        self.assertEqual((sys.getrefcount(value), sys.getrefcount(replaced)), before)

    def test_by_reference_parameters(self):
        argument = [5, "rest"]
        self.assertEqual(hooks.conv_parbyref_int32(argument), (True, 5))
        self.check_cases([
            (hooks.conv_parbyref_int32, [], (TypeError, "argument should be list contains default value, not 'list'")),
            (hooks.conv_parbyref_int32, (5,),
             (TypeError, "argument should be list contains default value, not 'tuple'")),
            (hooks.conv_parbyref_int32, ["5"], (TypeError, "integer argument expected, got 'str'")),
            (hooks.conv_parbyref_int32, [2 ** 31], (OverflowError, "value '2147483648' is out of the INT32 range")),
        ])


if __name__ == "__main__":
    unittest.main()
