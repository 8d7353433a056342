"""Dates, times, time spans, time zones and decimals between Python and the managed
records, through the converters and through the read and write callback tables."""
import ctypes
import datetime
import decimal
import os
import random
import sys
import types
import unittest

import support

hooks = None
probe = None
PO = ctypes.py_object

TICKS_PER_DAY = 864000000000
TICKS_PER_HOUR = 36000000000
MAX_TICKS = 3155378975999999999
KIND_UTC = 1 << 62
EPOCH = datetime.datetime(1, 1, 1)
UTC = datetime.timezone.utc
DATETIME_RANGE = "value too large or too small for .Net DateTime"
OFFSET_RANGE = "value too large or too small for .Net DateTimeOffSet"
TIMESPAN_RANGE = "value too large or too small for .Net TimeSpan"
DECIMAL_RANGE = "value too large for .Net decimal"
MAX_MANTISSA = 2 ** 96 - 1
D = decimal.Decimal


def setUpModule():
    global hooks, probe
    import zorvik.orbyte  # noqa: F401
    import _orbyte_testing
    _orbyte_testing.join_runtime()
    hooks = _orbyte_testing
    probe = support.Probe()


def zone(hours=0, minutes=0):
    return datetime.timezone(datetime.timedelta(hours=hours, minutes=minutes))


def wall_ticks(value):
    """Ticks of the wall-clock fields of a datetime or date."""
    if not isinstance(value, datetime.datetime):
        value = datetime.datetime(value.year, value.month, value.day)
    return (value.replace(tzinfo=None) - EPOCH) // datetime.timedelta(microseconds=1) * 10


def time_ticks(value):
    return ((value.hour * 60 + value.minute) * 60 + value.second) * 10000000 + value.microsecond * 10


class TzWithoutOffset(datetime.tzinfo):
    def utcoffset(self, dt):
        return None


class OffsetSubclass(datetime.datetime):
    """A datetime whose own utcoffset() answers whatever the test sets."""
    answer = None

    def utcoffset(self):
        return self.answer


class ConversionCase(support.RefcountCase):
    def assertRaisesExactly(self, exception, message, function, *args):
        with self.assertRaises(exception) as caught:
            function(*args)
        self.assertEqual(str(caught.exception), message)


class PythonToDateTime(ConversionCase):
    def test_datetimes_and_dates(self):
        cases = [
            (datetime.datetime(1, 1, 1), 0),
            (datetime.datetime(9999, 12, 31, 23, 59, 59, 999999), 3155378975999999990),
            (datetime.datetime(2000, 2, 29, 12, 30, 15, 7), wall_ticks(datetime.datetime(2000, 2, 29, 12, 30, 15, 7))),
            (datetime.datetime(2000, 1, 1, 1, tzinfo=zone(1)), wall_ticks(datetime.datetime(2000, 1, 1)) | KIND_UTC),
            (datetime.datetime(2000, 1, 1, 23, tzinfo=zone(-2)),
             wall_ticks(datetime.datetime(2000, 1, 2, 1)) | KIND_UTC),
            (datetime.datetime(1, 1, 1, tzinfo=UTC), KIND_UTC),
            (datetime.datetime(2000, 1, 1, tzinfo=TzWithoutOffset()), wall_ticks(datetime.datetime(2000, 1, 1))),
            (datetime.date(1, 1, 1), 0),
            (datetime.date(2024, 3, 1), wall_ticks(datetime.date(2024, 3, 1))),
            (datetime.date(9999, 12, 31), MAX_TICKS - TICKS_PER_DAY + 1),
        ]
        for argument, expected in cases:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_datetime(argument), expected)

    def test_times_give_time_of_day_ticks(self):
        cases = [
            (datetime.time(0, 0), 0),
            (datetime.time(1, 2, 3, 4), time_ticks(datetime.time(1, 2, 3, 4))),
            (datetime.time(23, 59, 59, 999999), TICKS_PER_DAY - 10),
            (datetime.time(5, 30, tzinfo=UTC), 5 * TICKS_PER_HOUR + 30 * 600000000 | KIND_UTC),
            # the UTC time of day wraps within the day
            (datetime.time(1, 0, tzinfo=zone(2)), 23 * TICKS_PER_HOUR | KIND_UTC),
            (datetime.time(23, 0, tzinfo=zone(-2)), 1 * TICKS_PER_HOUR | KIND_UTC),
            (datetime.time(12, 0, tzinfo=TzWithoutOffset()), 12 * TICKS_PER_HOUR),
        ]
        for argument, expected in cases:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_datetime(argument), expected)

    def test_range_and_type_failures(self):
        for argument in [datetime.datetime(1, 1, 1, tzinfo=zone(1)),
                         datetime.datetime(9999, 12, 31, 23, tzinfo=zone(-1))]:
            with self.subTest(argument=argument):
                self.assertRaisesExactly(OverflowError, DATETIME_RANGE, hooks.conv_datetime, argument)
        for argument, name in [("2000-01-01", "str"), (datetime.timedelta(1), "datetime.timedelta"),
                               (None, "NoneType")]:
            with self.subTest(argument=argument):
                with self.assertRaises(TypeError) as caught:
                    hooks.conv_datetime(argument)
                self.assertEqual(str(caught.exception), "can't build DateTime from '%s'" % name)

    def test_utc_offsets_of_unusual_objects(self):
        def make(answer):
            value = OffsetSubclass(2000, 1, 1, tzinfo=UTC)
            value.answer = answer
            return value

        self.assertEqual(hooks.conv_datetime(make(None)), wall_ticks(datetime.datetime(2000, 1, 1)))
        self.assertEqual(hooks.conv_datetime(make(datetime.timedelta(hours=-1))),
                         wall_ticks(datetime.datetime(2000, 1, 1, 1)) | KIND_UTC)
        self.assertRaisesExactly(TypeError, "instance utcoffset() return wrong value", hooks.conv_datetime, make(5))
        self.assertRaisesExactly(OverflowError, "value too large or too small utc offset", hooks.conv_datetime,
                                 make(datetime.timedelta(days=10 ** 8)))

        class Failing(datetime.tzinfo):
            def utcoffset(self, dt):
                raise ZeroDivisionError("offset")

        self.assertRaises(ZeroDivisionError, hooks.conv_datetime, datetime.datetime(2000, 1, 1, tzinfo=Failing()))

    def test_datetimeoffsets(self):
        cases = [
            (datetime.datetime(2000, 1, 1, 3, tzinfo=zone(2)),
             (wall_ticks(datetime.datetime(2000, 1, 1, 3)), 2 * TICKS_PER_HOUR)),
            (datetime.datetime(2000, 1, 1, tzinfo=zone(-5, -30)),
             (wall_ticks(datetime.datetime(2000, 1, 1)), -(5 * 60 + 30) * 600000000)),
            (datetime.time(10, 0, 0, 5, tzinfo=zone(1)), (10 * TICKS_PER_HOUR + 50, TICKS_PER_HOUR)),
        ]
        for argument, expected in cases:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_datetimeoffset(argument), expected)
        self.assertRaisesExactly(ValueError, "The tzinfo property of a given datetime should not be None",
                                 hooks.conv_datetimeoffset, datetime.datetime(2000, 1, 1))
        self.assertRaisesExactly(ValueError, "The tzinfo property of a given time should not be None",
                                 hooks.conv_datetimeoffset, datetime.time(1))
        self.assertRaisesExactly(TypeError, "can't build DateTime from 'datetime.date'",
                                 hooks.conv_datetimeoffset, datetime.date(2000, 1, 1))
        # the converter of DateTimeOffset arguments names DateTime in its range failure,
        # while the read callback names DateTimeOffSet
        self.assertRaisesExactly(OverflowError, DATETIME_RANGE, hooks.conv_datetimeoffset,
                                 datetime.datetime(1, 1, 1, tzinfo=zone(1)))

    @unittest.skipIf(sys.version_info < (3, 7), "sub-minute offsets arrived in 3.7")
    def test_sub_minute_offsets_keep_every_tick(self):
        tz = datetime.timezone(datetime.timedelta(seconds=-3601, microseconds=7))
        value = datetime.datetime(2000, 1, 1, tzinfo=tz)
        offset = tz.utcoffset(None) // datetime.timedelta(microseconds=1) * 10
        self.assertEqual(hooks.conv_datetimeoffset(value), (wall_ticks(value), offset))
        self.assertEqual(hooks.conv_datetime(value), (wall_ticks(value) - offset) | KIND_UTC)


class TimeSpans(ConversionCase):
    def test_timedelta_to_ticks(self):
        largest = 922337203685477580
        cases = [(datetime.timedelta(microseconds=1), 10), (datetime.timedelta(days=-1), -TICKS_PER_DAY),
                 (datetime.timedelta(0), 0), (datetime.timedelta(microseconds=-1), -10),
                 (datetime.timedelta(microseconds=largest), largest * 10),
                 (datetime.timedelta(microseconds=-largest), -largest * 10)]
        for argument, expected in cases:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.conv_timespan(argument), expected)
                self.assertEqual(hooks.read_datetimedelta(argument), expected)
        for argument in [datetime.timedelta.max, datetime.timedelta.min,
                         datetime.timedelta(microseconds=largest + 1), datetime.timedelta(microseconds=-largest - 1)]:
            with self.subTest(argument=argument):
                self.assertRaisesExactly(OverflowError, TIMESPAN_RANGE, hooks.conv_timespan, argument)
        self.assertRaisesExactly(TypeError, "can't build TimeSpan from 'int'", hooks.conv_timespan, 5)

    def test_ticks_to_timedelta(self):
        cases = [(15, datetime.timedelta(microseconds=1)), (-15, datetime.timedelta(microseconds=-1)),
                 (0, datetime.timedelta(0)), (TICKS_PER_DAY + 10, datetime.timedelta(days=1, microseconds=1)),
                 (-TICKS_PER_DAY - 10000000, datetime.timedelta(days=-1, seconds=-1)),
                 (2 ** 63 - 1, datetime.timedelta(microseconds=(2 ** 63 - 1) // 10)),
                 (-2 ** 63, -datetime.timedelta(microseconds=2 ** 63 // 10))]
        write = probe.function("WriteTimeSpan", PO, ctypes.c_longlong)
        for ticks, expected in cases:
            with self.subTest(ticks=ticks):
                self.assertEqual(hooks.timespan_to_py(ticks), expected)
                self.assertEqual(write(ticks), expected)

    def test_round_trip_through_the_managed_side(self):
        round_trip = probe.function("RoundTripTimeSpan", PO, PO)
        for value in [datetime.timedelta(0), datetime.timedelta(days=-3, microseconds=17),
                      datetime.timedelta(days=10675199, seconds=10085, microseconds=477580)]:
            with self.subTest(value=value):
                self.assertEqual(round_trip(value), value)
        self.assertRaisesExactly(OverflowError, TIMESPAN_RANGE, round_trip, datetime.timedelta.max)


class ReadCallbacks(ConversionCase):
    def test_datetime_reads(self):
        naive = datetime.datetime(2021, 7, 8, 9, 10, 11, 12)
        aware = naive.replace(tzinfo=zone(-3))
        self.assertEqual(hooks.read_vers_datetime(naive), (1, wall_ticks(naive), None))
        self.assertEqual(hooks.read_vers_datetime(aware), (2, wall_ticks(naive), -3 * TICKS_PER_HOUR))
        self.assertRaisesExactly(OverflowError, OFFSET_RANGE, hooks.read_vers_datetime,
                                 datetime.datetime(1, 1, 1, tzinfo=zone(1)))
        self.assertEqual(hooks.read_vers_date(datetime.date(2021, 7, 8)), wall_ticks(datetime.date(2021, 7, 8)))
        self.assertEqual(hooks.read_vers_date(naive), wall_ticks(datetime.date(2021, 7, 8)))
        # a wrongly routed object is refused, not read as foreign memory
        for read, argument in [(hooks.read_vers_datetime, datetime.date(2000, 1, 1)),
                               (hooks.read_vers_date, "2000"), (hooks.read_vers_time, naive),
                               (hooks.read_datetimedelta, 5)]:
            with self.subTest(read=read.__name__):
                self.assertRaises(TypeError, read, argument)

    def test_time_reads_always_write_the_time_of_day(self):
        for argument, expected in [
                (datetime.time(0), (1, 0, None)),
                (datetime.time(13, 14, 15, 16), (1, time_ticks(datetime.time(13, 14, 15, 16)), None)),
                (datetime.time(13, 14, tzinfo=zone(5, 30)),
                 (2, time_ticks(datetime.time(13, 14)), (5 * 60 + 30) * 600000000)),
                (datetime.time(0, 1, tzinfo=zone(-12)), (2, 600000000, -12 * TICKS_PER_HOUR))]:
            with self.subTest(argument=argument):
                self.assertEqual(hooks.read_vers_time(argument), expected)


class DateTimeBuilders(ConversionCase):
    def test_kinds(self):
        ticks = wall_ticks(datetime.datetime(2020, 5, 6, 7, 8, 9, 123456)) + 7
        fields = (2020, 5, 6, 7, 8, 9, 123456)
        naive = hooks.datetime_to_py(ticks, 999)
        self.assertEqual(naive, datetime.datetime(*fields))
        self.assertIsNone(naive.tzinfo)
        utc = hooks.datetime_to_py(ticks | KIND_UTC, 999)
        self.assertIs(utc.tzinfo, UTC)
        self.assertEqual(utc, datetime.datetime(*fields, tzinfo=UTC))
        for kind in (2, 3):
            with self.subTest(kind=kind):
                value = ticks | kind << 62
                signed = value - 2 ** 64 if value >= 2 ** 63 else value
                local = hooks.datetime_to_py(signed, 2 * TICKS_PER_HOUR)
                self.assertEqual(local.replace(tzinfo=None), datetime.datetime(*fields))
                self.assertEqual(local.tzinfo, zone(2))
        self.assertEqual(hooks.datetime_to_py(MAX_TICKS, 0), datetime.datetime(9999, 12, 31, 23, 59, 59, 999999))
        self.assertEqual(hooks.datetime_to_py(0, 0), datetime.datetime(1, 1, 1))

    def test_calendar_both_ways(self):
        # every day of years at the edges of the leap-year rules and of the range
        for year in (1, 3, 4, 100, 400, 1600, 1900, 2000, 2023, 2024, 2100, 9999):
            with self.subTest(year=year):
                day = datetime.date(year, 1, 1)
                while day.year == year:
                    value = datetime.datetime(day.year, day.month, day.day, 23, 59, 58, 999999)
                    ticks = hooks.conv_datetime(value)
                    self.assertEqual(ticks, wall_ticks(value))
                    self.assertEqual(hooks.datetime_to_py(ticks, 0), value)
                    if day == datetime.date.max:
                        break
                    day += datetime.timedelta(1)

    def test_datetimeoffsets_and_timezones(self):
        wall = wall_ticks(datetime.datetime(2001, 2, 3, 4, 5, 6))
        built = hooks.datetimeoffset_to_py(wall, -90 * 600000000)
        self.assertEqual(built, datetime.datetime(2001, 2, 3, 4, 5, 6, tzinfo=zone(-1, -30)))
        self.assertEqual(built.utcoffset(), datetime.timedelta(minutes=-90))
        self.assertRaises(ValueError, hooks.datetimeoffset_to_py, wall, TICKS_PER_DAY)
        self.assertEqual(hooks.write_timezone(None, TICKS_PER_HOUR), zone(1))
        named = hooks.write_timezone("CET \U0001F600".encode("utf-16-le"), TICKS_PER_HOUR)
        self.assertEqual(named.tzname(None), "CET \U0001F600")
        self.assertEqual(named.utcoffset(None), datetime.timedelta(hours=1))
        self.assertEqual(hooks.write_timezone(None, 0, 0).tzname(None), "")
        self.assertRaises(ValueError, hooks.write_timezone, None, 0, -5)
        self.assertRaises(ValueError, hooks.write_timezone, None, 0, 3)

    def test_builders_through_the_managed_side(self):
        write = probe.function("WriteDateTime", PO, ctypes.c_longlong, ctypes.c_int)
        ticks = wall_ticks(datetime.datetime(2019, 12, 31, 23, 59, 59, 999999))
        self.assertEqual(write(ticks, 0), datetime.datetime(2019, 12, 31, 23, 59, 59, 999999))
        self.assertIsNone(write(ticks, 0).tzinfo)
        self.assertIs(write(ticks, 1).tzinfo, UTC)
        offset = probe.function("WriteDateTimeOffset", PO, ctypes.c_longlong, ctypes.c_longlong)
        self.assertEqual(offset(ticks, 14 * TICKS_PER_HOUR),
                         datetime.datetime(2019, 12, 31, 23, 59, 59, 999999, tzinfo=zone(14)))
        plain_zone = probe.function("WriteTimeZone", PO, ctypes.c_longlong)
        self.assertEqual(plain_zone(-TICKS_PER_HOUR), zone(-1))
        named_zone = probe.function("WriteNamedTimeZone", PO, ctypes.c_char_p, ctypes.c_int, ctypes.c_longlong)
        built = named_zone("Z\xfcrich".encode("utf-16-le"), 6, TICKS_PER_HOUR)
        self.assertEqual((built.tzname(None), built.utcoffset(None)), ("Z\xfcrich", datetime.timedelta(hours=1)))

    def test_local_kind_uses_the_local_offset(self):
        code = r'''
import ctypes, datetime, json
import zorvik.orbyte
import support
write = support.Probe().function("WriteDateTime", ctypes.py_object, ctypes.c_longlong, ctypes.c_int)
ticks = (datetime.datetime(2020, 6, 1, 12) - datetime.datetime(1, 1, 1)) // datetime.timedelta(microseconds=1) * 10
value = write(ticks, 2)
print(json.dumps([str(value.replace(tzinfo=None)), value.utcoffset().total_seconds()]))
'''
        tests_folder = os.path.dirname(os.path.abspath(__file__))
        path = os.pathsep.join([tests_folder, os.environ.get("PYTHONPATH", "")])
        result = support.run_child_json(self, code, env={"TZ": "Asia/Kolkata", "PYTHONPATH": path})
        self.assertEqual(result, ["2020-06-01 12:00:00", 5.5 * 3600])


class ManagedDateRoundTrips(ConversionCase):
    def test_round_trips(self):
        round_trip = probe.function("RoundTripDateTime", PO, PO)
        for value in [datetime.datetime(1, 1, 1), datetime.datetime(2024, 2, 29, 1, 2, 3, 4),
                      datetime.datetime(9999, 12, 31, 23, 59, 59, 999999),
                      datetime.datetime(2024, 2, 29, 1, 2, 3, 4, tzinfo=zone(2)),
                      datetime.datetime(2024, 2, 29, tzinfo=zone(-14))]:
            with self.subTest(value=value):
                back = round_trip(value)
                self.assertEqual(back, value)
                self.assertEqual(back.utcoffset(), value.utcoffset())
        self.assertRaisesExactly(OverflowError, OFFSET_RANGE, round_trip, datetime.datetime(1, 1, 1, tzinfo=zone(1)))
        self.assertEqual(probe.function("RoundTripDate", PO, PO)(datetime.date(2024, 2, 29)),
                         datetime.datetime(2024, 2, 29))

    def test_time_round_trip(self):
        round_trip = probe.function("RoundTripTime", PO, PO, ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_longlong))
        for value, code, offset in [(datetime.time(13, 14, 15, 16), 1, -1),
                                    (datetime.time(23, 59, 59, 999999), 1, -1),
                                    (datetime.time(6, 0, tzinfo=zone(-7)), 2, -7 * TICKS_PER_HOUR)]:
            with self.subTest(value=value):
                result, offset_ticks = ctypes.c_int(-9), ctypes.c_longlong(-1)
                back = round_trip(value, ctypes.byref(result), ctypes.byref(offset_ticks))
                self.assertEqual(back, datetime.timedelta(hours=value.hour, minutes=value.minute,
                                                          seconds=value.second, microseconds=value.microsecond))
                self.assertEqual((result.value, offset_ticks.value), (code, offset))

    def test_no_reference_is_kept(self):
        tz = zone(3)
        value = datetime.datetime(2000, 1, 1, tzinfo=tz)
        day = datetime.date(2000, 1, 1)
        round_trip = probe.function("RoundTripDateTime", PO, PO)
        self.assertRefcountStable([tz, value, day], lambda: (
            hooks.conv_datetime(value), hooks.conv_datetimeoffset(value), hooks.read_vers_datetime(value),
            hooks.conv_datetime(day), round_trip(value)))


class DateTimeCapsule(unittest.TestCase):
    def test_a_missing_datetime_api_is_an_error_not_a_crash(self):
        write = probe.function("WriteDateTime", PO, ctypes.c_longlong, ctypes.c_int)
        round_trip = probe.function("RoundTripTimeSpan", PO, PO)
        delta = datetime.timedelta(1)
        saved = sys.modules["datetime"]
        sys.modules["datetime"] = None
        try:
            attempts = [lambda: write(0, 0), lambda: round_trip(delta), lambda: hooks.datetime_to_py(0, 0),
                        lambda: hooks.timespan_to_py(1), lambda: hooks.write_timezone(None, 0),
                        lambda: hooks.conv_datetime(saved.datetime(2000, 1, 1))]
            for attempt in attempts:
                with self.subTest(attempt=attempt):
                    self.assertRaises(ImportError, attempt)
        finally:
            sys.modules["datetime"] = saved
        self.assertEqual(write(0, 0), datetime.datetime(1, 1, 1))


def reference_decimal(value):
    """The managed decimal of a finite Decimal: the largest scale up to 28 whose
    half-even rounding of the exact value fits in 96 bits; None on overflow."""
    context = decimal.Context(prec=2000, Emax=10 ** 6, Emin=-10 ** 6)
    exponent = value.as_tuple().exponent
    for scale in range(min(28, max(0, -exponent)), -1, -1):
        scaled = value.copy_abs().scaleb(scale, context)
        mantissa = int(scaled.to_integral_value(decimal.ROUND_HALF_EVEN, context))
        if mantissa <= MAX_MANTISSA:
            if mantissa == 0:
                return (0, 0, 0, 0)
            flags = (scale << 16) | (0x80000000 if value.is_signed() else 0)
            return (mantissa & 0xFFFFFFFF, (mantissa >> 32) & 0xFFFFFFFF, mantissa >> 64, flags)
    return None


def words(mantissa, scale=0, negative=False):
    return (mantissa & 0xFFFFFFFF, (mantissa >> 32) & 0xFFFFFFFF, mantissa >> 64,
            (scale << 16) | (0x80000000 if negative else 0))


class DecimalConverters(ConversionCase):
    def test_exact_and_rounded_values(self):
        cases = [
            ("1.5", words(15, 1)), ("-1.5", words(15, 1, True)), ("-0", words(0)), ("0.000", words(0)),
            ("1E+28", words(10 ** 28)), ("5E+28", words(5 * 10 ** 28)),
            ("79228162514264337593543950335", words(MAX_MANTISSA)),
            ("-79228162514264337593543950335", words(MAX_MANTISSA, 0, True)),
            ("7.9228162514264337593543950335", words(MAX_MANTISSA, 28)),
            ("0.0000000000000000000000000001", words(1, 28)),
            # one digit beyond the 28th place decides alone, half to even
            ("0.00000000000000000000000000005", words(0)),
            ("0.00000000000000000000000000006", words(1, 28)),
            ("0.00000000000000000000000000015", words(2, 28)),
            ("0.00000000000000000000000000025", words(2, 28)),
            # ... unless any digit after it is not zero: the exact value is above the half
            ("0.000000000000000000000000000051", words(1, 28)),
            ("0.000000000000000000000000000250001", words(3, 28)),
            ("1.000000000000000000000000000050000001", words(10 ** 28 + 1, 28)),
            ("1.00000000000000000000000000005", words(10 ** 28, 28)),
            ("12345678901234567890123456789.5", words(12345678901234567890123456790)),
            ("12345678901234567890123456788.5", words(12345678901234567890123456788)),
            ("12345678901234567890123456788.500000000000001", words(12345678901234567890123456789)),
            # digits far below the smallest unit round to zero
            ("6E-30", words(0)), ("1E-40", words(0)),
            # a fractional 29th digit is given up when the mantissa would overflow
            ("9.9999999999999999999999999999", words(10 ** 28, 27)),
            # ... also when only the rounding carry overflows
            ("7.92281625142643375935439503355", words(7922816251426433759354395034, 27)),
        ]
        for text, expected in cases:
            with self.subTest(text=text):
                self.assertEqual(hooks.conv_decimal(D(text)), expected)
                self.assertEqual(hooks.conv_decimal(D(text).as_tuple()), expected)
                self.assertEqual(reference_decimal(D(text)), expected)

    def test_agrees_with_exact_rounding_on_many_values(self):
        generator = random.Random(20240229)
        for _ in range(3000):
            digits = "".join(generator.choice("0123456789") for _ in range(generator.randint(1, 40)))
            digits = digits.lstrip("0") or "0"
            if generator.random() < 0.3:  # runs that end in a half
                digits = digits[:generator.randint(1, len(digits))] + "5" + "0" * generator.randint(0, 5)
            value = D("%s%sE%d" % (generator.choice(["", "-"]), digits, generator.randint(-45, 5)))
            expected = reference_decimal(value)
            with self.subTest(value=value):
                if expected is None:
                    self.assertRaisesExactly(OverflowError, DECIMAL_RANGE, hooks.conv_decimal, value)
                else:
                    self.assertEqual(hooks.conv_decimal(value), expected)

    def test_failures(self):
        for text in ["1E+29", "8E+28", "79228162514264337593543950336", "99999999999999999999999999999",
                     "123456789012345678901234567890", "-1E+30"]:
            with self.subTest(text=text):
                self.assertRaisesExactly(OverflowError, DECIMAL_RANGE, hooks.conv_decimal, D(text))
        for text, message in [("Infinity", "value too large for .Net 'Decimal'"),
                              ("-Infinity", "value too large for .Net 'Decimal'"),
                              ("NaN", "value is not a number"), ("sNaN", "value is not a number")]:
            with self.subTest(text=text):
                self.assertRaisesExactly(OverflowError, message, hooks.conv_decimal, D(text))
        self.assertRaisesExactly(TypeError, "can't build Decimal from 'float'", hooks.conv_decimal, 1.5)
        self.assertRaisesExactly(TypeError, "can't build Decimal from 'tuple'", hooks.conv_decimal, (0, (1,), 0))
        tuple_of = decimal.DecimalTuple
        self.assertRaisesExactly(TypeError, "can't build 'Decimal' from exponent value 'x'",
                                 hooks.conv_decimal, tuple_of(0, (1,), "x"))
        self.assertRaisesExactly(TypeError, "unknown exponent type 'float'", hooks.conv_decimal,
                                 tuple_of(0, (1,), 1.0))
        self.assertRaises(ValueError, hooks.conv_decimal, tuple_of(0, (1, 10), 0))
        self.assertRaises(TypeError, hooks.conv_decimal, tuple_of(0, [1], 0))
        # leading zeros of a hand-made tuple carry no value
        self.assertEqual(hooks.conv_decimal(tuple_of(0, (0,) * 40 + (1,), -2)), words(1, 2))
        # the tuple read takes any object with the three attributes
        self.assertEqual(hooks.conv_decimal_tuple(types.SimpleNamespace(sign=1, digits=(2, 5), exponent=-1)),
                         words(25, 1, True))

    def test_managed_to_python(self):
        for record, text in [(words(0, 3), "0.000"), (words(MAX_MANTISSA), "79228162514264337593543950335"),
                             (words(1, 0, True), "-1"), (words(1, 28), "1E-28"),
                             (words(MAX_MANTISSA, 28, True), "-7.9228162514264337593543950335"),
                             (words(12345, 2), "123.45")]:
            with self.subTest(text=text):
                value, after = hooks.decimal_to_py(*record)
                self.assertEqual(value.as_tuple(), D(text).as_tuple())
                self.assertEqual(after, record)  # the caller's record is left alone

    def test_round_trips_through_the_managed_side(self):
        round_trip = probe.function("RoundTripDecimal", PO, PO)
        round_trip_tuple = probe.function("RoundTripDecimalTuple", PO, PO)
        for text in ["1.50", "-0.001", "79228162514264337593543950335", "7.9228162514264337593543950335",
                     "-12.3400", "0"]:
            with self.subTest(text=text):
                self.assertEqual(round_trip(D(text)).as_tuple(), D(text).as_tuple())
                self.assertEqual(round_trip_tuple(D(text).as_tuple()).as_tuple(), D(text).as_tuple())
        self.assertEqual(round_trip(D("1E+28")), D(10 ** 28))
        self.assertEqual(round_trip(D("0.000000000000000000000000000051")), D("1E-28"))
        self.assertRaisesExactly(OverflowError, "value is not a number", round_trip, D("NaN"))
        self.assertRaisesExactly(TypeError, "can't build Decimal from 'int'", round_trip, 1)
        self.assertEqual(round_trip_tuple(types.SimpleNamespace(sign=0, digits=(7,), exponent=-3)), D("0.007"))
        write = probe.function("WriteDecimal", PO, ctypes.c_char_p, ctypes.c_int)
        for text in ["79228162514264337593543950335", "-0.0000000000000000000000000001", "1.000"]:
            with self.subTest(text=text):
                self.assertEqual(write(text.encode("utf-16-le"), len(text)).as_tuple(), D(text).as_tuple())

    def test_no_reference_is_kept(self):
        value = D("-123.456")
        shape = value.as_tuple()
        round_trip = probe.function("RoundTripDecimal", PO, PO)
        self.assertRefcountStable([value, shape], lambda: (hooks.conv_decimal(value), hooks.conv_decimal(shape),
                                                           round_trip(value)))


if __name__ == "__main__":
    unittest.main()
