/*
 * Converts between Python's datetime, date, time, timedelta and timezone objects and the .NET tick
 * counts that stand for DateTime, DateTimeOffset and TimeSpan. Towards .NET, an object's fields
 * are copied into a PyDateTimeConvInfo, turned into wall-clock ticks and, for an aware object,
 * joined with its UTC offset; towards Python, ticks are split back into fields and a tzinfo is
 * built when one is needed. The exported functions load the datetime C API before they touch a
 * datetime object, because its check macros and field readers depend on it. Failures come back as
 * 0 or null with a Python error set.
 */
#include "runtime/values/datetime_converters.h"

#include <datetime.h>

#include "runtime/errors/import_helpers.h"
#include "runtime/values/scalar_converters.h"

namespace {

// A tick is 100 nanoseconds, so a microsecond holds ten and Python's resolution is coarser by one
// decimal digit.
constexpr int64_t kTicksPerMicrosecond = 10;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerMinute = 600000000;
constexpr int64_t kTicksPerHour = 36000000000;
constexpr int64_t kTicksPerDay = 864000000000;
constexpr int64_t kMaxTicks = 3155378975999999999;  // 9999-12-31 23:59:59.9999999
// A DateTime value keeps its ticks in the low 62 bits and its kind in the top two. kMaxTicks is
// below 2^62, so valid ticks never reach the kind bits.
constexpr uint64_t kTicksMask = (uint64_t{1} << 62) - 1;
constexpr int kKindShift = 62;
// Kind 1 is UTC. It sets only bit 62, so the packed value stays positive; kinds 2 and 3 set the
// sign bit, which is why unpacking goes through an unsigned type.
constexpr int64_t kKindUtc = int64_t{1} << kKindShift;
// Microseconds whose ticks still fit in 64 bits.
constexpr __int128 kMaxTimeSpanMicroseconds = 922337203685477580;

// Row 0 is for common years, row 1 for leap years. Entry m - 1 holds the days before month m, and
// the thirteenth entry lets the length of December be taken as a difference too: 365 - 334 = 31.
constexpr int kDaysBeforeMonth[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

const char kDateTimeRange[] = "value too large or too small for .Net DateTime";
const char kDateTimeOffsetRange[] = "value too large or too small for .Net DateTimeOffSet";

// The interpreter's datetime C API, taken at each conversion: importing it may fail
// (a broken or blocked datetime module), and nothing below may run without it.
bool import_datetime_api() {
    auto* api = static_cast<PyDateTime_CAPI*>(PyCapsule_Import(PyDateTime_CAPSULE_NAME, 0));
    if (api == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ImportError, "the datetime C API is not available");
        return false;
    }
    // The macros of datetime.h read this pointer, which is static to each source file that
    // includes the header, so it has to be set here.
    PyDateTimeAPI = api;
    return true;
}

bool is_leap_year(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Ticks of the calendar fields (the kind is not looked at); false when out of range.
bool py_to_clr_date_to_ticks_non_kind(const PyDateTimeConvInfo& info, int64_t* ticks) {
    if (info.year < 1 || info.year > 9999 || info.month < 1 || info.month > 12) return false;
    const int* before = kDaysBeforeMonth[is_leap_year(info.year) ? 1 : 0];
    // The month's length is the difference of two neighbours in the table: for February of a leap
    // year 60 - 31 = 29, so day 29 passes and day 30 is refused.
    if (info.day < 1 || info.day > before[info.month] - before[info.month - 1]) return false;
    int64_t y = info.year - 1;
    // Days since 0001-01-01, with the leap days of the completed years added. For 2000-03-01, y is
    // 1999: 729635 + 499 - 19 + 4 + 60 + 0 = 730179.
    int64_t days = 365 * y + y / 4 - y / 100 + y / 400 + before[info.month - 1] + info.day - 1;
    int64_t second = info.second == 60 ? 59 : info.second;  // a leap second stays in its minute
    int64_t value = days * kTicksPerDay + info.hour * kTicksPerHour + info.minute * kTicksPerMinute +
                    second * kTicksPerSecond + info.microsecond * kTicksPerMicrosecond;
    // Hours, minutes and microseconds are not checked one by one, only the sum is; the callers
    // here take them from Python objects or leave them zero.
    if (value < 0 || value > kMaxTicks) return false;
    *ticks = value;
    return true;
}

// Ticks since midnight, ignoring the date fields: 01:02:03.000004 gives 3723 * 10000000 + 40 =
// 37230000040.
int64_t time_of_day_ticks(const PyDateTimeConvInfo& info) {
    int64_t second = info.second == 60 ? 59 : info.second;
    return info.hour * kTicksPerHour + info.minute * kTicksPerMinute + second * kTicksPerSecond +
           info.microsecond * kTicksPerMicrosecond;
}

// The inverse of py_to_clr_date_to_ticks_non_kind, which also unpacks the kind. It does no range
// check on the ticks.
void clr_to_py_date_assign_from_ticks(int64_t value, PyDateTimeConvInfo* info) {
    uint64_t bits = static_cast<uint64_t>(value);
    // The unsigned shift brings in zeros, so the kind is 0 to 3 even when the value is negative.
    info->kind = static_cast<int32_t>(bits >> kKindShift);
    int64_t ticks = static_cast<int64_t>(bits & kTicksMask);
    int64_t n = ticks / kTicksPerDay;
    // The days are peeled off in cycles of 400, 100, 4 and 1 years, 146097 being the days of 400
    // years. Day 730179 gives 4, 3, 24 and 3 with 60 days left, so the year is 1600 + 300 + 96 + 3
    // + 1 = 2000.
    int64_t y400 = n / 146097;
    n -= y400 * 146097;
    int64_t y100 = n / 36524;
    // The fourth century of a cycle has one day more than 36524, so on the last day of the cycle
    // the division gives 4; that day still belongs to century 3.
    if (y100 == 4) y100 = 3;
    n -= y100 * 36524;
    int64_t y4 = n / 1461;
    n -= y4 * 1461;
    int64_t y1 = n / 365;
    // Likewise, the last day of a leap year that closes a four-year group divides to 4 and belongs
    // to year 3 of the group.
    if (y1 == 4) y1 = 3;
    n -= y1 * 365;
    info->year = static_cast<int32_t>(y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1);
    // The fourth year of a group is leap, except in the last group of a century (y4 is 24), unless
    // that century closes the 400 years.
    bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int* before = kDaysBeforeMonth[leap ? 1 : 0];
    // The day index left is below the year's length, so the search stops at month 12 at the
    // latest. With 60 days left in a leap year it stops at month 3, and the day is 60 - 60 + 1 =
    // 1.
    int month = 1;
    while (n >= before[month]) ++month;
    info->month = month;
    info->day = static_cast<int32_t>(n - before[month - 1] + 1);
    info->hour = static_cast<int32_t>(ticks / kTicksPerHour % 24);
    info->minute = static_cast<int32_t>(ticks / kTicksPerMinute % 60);
    info->second = static_cast<int32_t>(ticks / kTicksPerSecond % 60);
    // Python has no place for the last tick digit, so up to 9 ticks are dropped here.
    info->microsecond = static_cast<int32_t>(ticks / kTicksPerMicrosecond % 1000000);
}

// Leaves the time fields alone; a caller that starts from a zeroed record gets midnight.
void fill_date(PyObject* date, PyDateTimeConvInfo* info) {
    info->year = PyDateTime_GET_YEAR(date);
    info->month = PyDateTime_GET_MONTH(date);
    info->day = PyDateTime_GET_DAY(date);
}

void fill_datetime(PyObject* datetime, PyDateTimeConvInfo* info) {
    fill_date(datetime, info);
    info->hour = PyDateTime_DATE_GET_HOUR(datetime);
    info->minute = PyDateTime_DATE_GET_MINUTE(datetime);
    info->second = PyDateTime_DATE_GET_SECOND(datetime);
    info->microsecond = PyDateTime_DATE_GET_MICROSECOND(datetime);
}

void fill_time(PyObject* time, PyDateTimeConvInfo* info) {
    info->hour = PyDateTime_TIME_GET_HOUR(time);
    info->minute = PyDateTime_TIME_GET_MINUTE(time);
    info->second = PyDateTime_TIME_GET_SECOND(time);
    info->microsecond = PyDateTime_TIME_GET_MICROSECOND(time);
}

// Needs 128 bits: a timedelta may span 999999999 days, about 8.6e19 microseconds, beyond int64.
// Python keeps only the days negative, so -1 microsecond arrives as -1 day, 86399 s and 999999 us,
// and the sum still gives -1.
__int128 delta_microseconds(PyObject* delta) {
    return (static_cast<__int128>(PyDateTime_DELTA_GET_DAYS(delta)) * 86400 + PyDateTime_DELTA_GET_SECONDS(delta)) *
               1000000 +
           PyDateTime_DELTA_GET_MICROSECONDS(delta);
}

// Sets *aware and, for an aware object, *offset to its UTC offset in ticks.
bool get_utc_offset(PyObject* obj, bool* aware, int64_t* offset) {
    PyObject* tzinfo_name = PyShValue_Name(PyWrpIdDateTime_Tzinfo);
    PyObject* utcoffset_name = PyShValue_Name(PyWrpIdDateTime_UtcOffset);
    if (tzinfo_name == nullptr || utcoffset_name == nullptr) return false;
    PyObject* tzinfo = PyObject_GetAttr(obj, tzinfo_name);
    if (tzinfo == nullptr) return false;
    bool naive = tzinfo == Py_None;
    Py_DECREF(tzinfo);
    if (naive) {
        *aware = false;
        return true;
    }
    PyObject* delta = PyObject_CallMethodObjArgs(obj, utcoffset_name, nullptr);
    if (delta == nullptr) return false;
    // A tzinfo may decline to give an offset; Python counts such an object as naive, and so does
    // this.
    if (delta == Py_None) {
        Py_DECREF(delta);
        *aware = false;
        return true;
    }
    // The method can be overridden in Python and return anything, and the field macros do not
    // check the type, so this must come before they are used.
    if (!PyDelta_Check(delta)) {
        Py_DECREF(delta);
        PyErr_SetString(PyExc_TypeError, "instance utcoffset() return wrong value");
        return false;
    }
    __int128 ticks = delta_microseconds(delta) * kTicksPerMicrosecond;
    Py_DECREF(delta);
    if (ticks > INT64_MAX || ticks < INT64_MIN) {
        PyErr_SetString(PyExc_OverflowError, "value too large or too small utc offset");
        return false;
    }
    *aware = true;
    *offset = static_cast<int64_t>(ticks);
    return true;
}

bool datetime_wall_ticks(PyObject* datetime, int64_t* ticks) {
    PyDateTimeConvInfo info{};
    fill_datetime(datetime, &info);
    if (!py_to_clr_date_to_ticks_non_kind(info, ticks)) {
        PyErr_SetString(PyExc_OverflowError, kDateTimeRange);
        return false;
    }
    return true;
}

// Reads the date fields only, so a datetime passed here loses its time of day.
bool date_midnight_ticks(PyObject* date, int64_t* ticks) {
    PyDateTimeConvInfo info{};
    fill_date(date, &info);
    if (!py_to_clr_date_to_ticks_non_kind(info, ticks)) {
        PyErr_SetString(PyExc_OverflowError, kDateTimeRange);
        return false;
    }
    return true;
}

int64_t time_ticks(PyObject* time) {
    PyDateTimeConvInfo info{};
    fill_time(time, &info);
    return time_of_day_ticks(info);
}

// The UTC instant of wall-clock ticks and an offset must also be a valid DateTime.
bool check_utc_in_range(int64_t wall, int64_t offset, const char* message) {
    // Widened because an extreme offset could overflow the subtraction. Midnight of 0001-01-01 at
    // +01:00 gives -36000000000 and is refused, since its UTC instant lies before year 1.
    __int128 utc = static_cast<__int128>(wall) - offset;
    if (utc < 0 || utc > kMaxTicks) {
        PyErr_SetString(PyExc_OverflowError, message);
        return false;
    }
    return true;
}

bool delta_ticks(PyObject* delta, int64_t* ticks) {
    __int128 microseconds = delta_microseconds(delta);
    // The limit is applied before the multiplication, so the product, at most 9223372036854775800
    // either way, fits the cast.
    if (microseconds > kMaxTimeSpanMicroseconds || microseconds < -kMaxTimeSpanMicroseconds) {
        PyErr_SetString(PyExc_OverflowError, "value too large or too small for .Net TimeSpan");
        return false;
    }
    *ticks = static_cast<int64_t>(microseconds * kTicksPerMicrosecond);
    return true;
}

// The datetime API must have been imported.
PyObject* ticks_to_delta(int64_t ticks) {
    // Division truncates toward zero, so negative ticks give parts that are negative or zero, and
    // PyDelta_FromDSU normalizes them. -15 ticks become -1 microsecond, the other 5 ticks being
    // dropped.
    int64_t days = ticks / kTicksPerDay;
    int64_t seconds = ticks / kTicksPerSecond - days * 86400;
    int64_t microseconds = ticks / kTicksPerMicrosecond - (ticks / kTicksPerSecond) * 1000000;
    return PyDelta_FromDSU(static_cast<int>(days), static_cast<int>(seconds), static_cast<int>(microseconds));
}

// The result is a reference the callers release, or null on failure.
PyObject* import_datetime_type(PyObject*& type_name) {
    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_DateTime);
    PyObject* name = PyShValue_Name(type_name);
    if (module_name == nullptr || name == nullptr) return nullptr;
    return PyShImport_ImportType(module_name, name);
}

// datetime.timezone(timedelta(offset)[, name]); `name` may be null.
PyObject* make_timezone(int64_t offset_ticks, PyObject* name) {
    PyObject* timezone_type = import_datetime_type(PyWrpIdTypeName_TimeZone);
    if (timezone_type == nullptr) return nullptr;
    PyObject* result = nullptr;
    PyObject* delta = ticks_to_delta(offset_ticks);
    if (delta != nullptr) {
        // The argument list ends at the first null, so a null `name` makes this a call with the
        // offset alone. Python's timezone accepts only offsets strictly within 24 hours; beyond
        // that the call fails and null is returned.
        result = PyObject_CallFunctionObjArgs(timezone_type, delta, name, nullptr);
        Py_DECREF(delta);
    }
    Py_DECREF(timezone_type);
    return result;
}

PyObject* utc_timezone() {
    PyObject* utc_name = PyShValue_Name(PyWrpIdDateTime_Utc);
    if (utc_name == nullptr) return nullptr;
    PyObject* timezone_type = import_datetime_type(PyWrpIdTypeName_TimeZone);
    if (timezone_type == nullptr) return nullptr;
    PyObject* utc = PyObject_GetAttr(timezone_type, utc_name);
    Py_DECREF(timezone_type);
    return utc;
}

// datetime(fields..., tzinfo) through the type named in module datetime; consumes `tzinfo`.
PyObject* make_aware_datetime(const PyDateTimeConvInfo& info, PyObject* tzinfo) {
    // Lets callers nest the call that makes the tzinfo: when that call failed, its error is simply
    // passed on.
    if (tzinfo == nullptr) return nullptr;
    PyObject* datetime_type = import_datetime_type(PyWrpIdTypeName_DateTime);
    if (datetime_type == nullptr) {
        Py_DECREF(tzinfo);
        return nullptr;
    }
    PyObject* result = PyObject_CallFunction(datetime_type, "iiiiiiiO", info.year, info.month, info.day, info.hour,
                                             info.minute, info.second, info.microsecond, tzinfo);
    Py_DECREF(datetime_type);
    // The call took its own reference for the new object, so the one handed in is released on
    // success and failure alike.
    Py_DECREF(tzinfo);
    return result;
}

void raise_wrong_type(const char* target, PyObject* obj) {
    PyErr_Format(PyExc_TypeError, "can't build %s from '%s'", target, Py_TYPE(obj)->tp_name);
}

}  // namespace

extern "C" {

int fn_conv_py_datetime_to_clr_datetime(PyObject* obj, int64_t* ticks) {
    if (!import_datetime_api()) return 0;
    bool aware = false;
    int64_t offset = 0;
    // Must come before the date test: datetime is a subclass of date, and the date branch would
    // drop its time and offset.
    if (PyDateTime_Check(obj)) {
        if (!get_utc_offset(obj, &aware, &offset)) return 0;
        int64_t wall;
        if (!datetime_wall_ticks(obj, &wall)) return 0;
        if (!aware) {
            *ticks = wall;
            return 1;
        }
        // Once this passes, wall - offset lies between 0 and kMaxTicks, so the kind bits are clear
        // and UTC can be set with an or. Noon at +02:00 is stored as 10:00 UTC.
        if (!check_utc_in_range(wall, offset, kDateTimeRange)) return 0;
        *ticks = (wall - offset) | kKindUtc;
        return 1;
    }
    // A plain date has no zone; it becomes midnight with kind 0, unspecified.
    if (PyDate_Check(obj)) {
        return date_midnight_ticks(obj, ticks) ? 1 : 0;
    }
    if (PyTime_Check(obj)) {
        if (!get_utc_offset(obj, &aware, &offset)) return 0;
        int64_t time_of_day = time_ticks(obj);
        if (!aware) {
            *ticks = time_of_day;
            return 1;
        }
        // the UTC time of day: the date of a time is not known, so it wraps within the day
        int64_t utc = (time_of_day - offset % kTicksPerDay) % kTicksPerDay;
        // The remainder keeps the sign of the difference. 01:00 at +02:00 gives minus one hour,
        // which wraps to 23:00, or 828000000000 ticks.
        if (utc < 0) utc += kTicksPerDay;
        *ticks = utc | kKindUtc;
        return 1;
    }
    raise_wrong_type("DateTime", obj);
    return 0;
}

int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* obj, int64_t* out) {
    if (!import_datetime_api()) return 0;
    bool aware = false;
    int64_t offset = 0;
    if (PyDateTime_Check(obj)) {
        if (!get_utc_offset(obj, &aware, &offset)) return 0;
        // A DateTimeOffset cannot be formed without an offset, and none is assumed for a naive
        // object.
        if (!aware) {
            PyErr_SetString(PyExc_ValueError, "The tzinfo property of a given datetime should not be None");
            return 0;
        }
        int64_t wall;
        if (!datetime_wall_ticks(obj, &wall)) return 0;
        if (!check_utc_in_range(wall, offset, kDateTimeRange)) return 0;
        // The first slot is the local clock time, not the UTC instant, and carries no kind bits;
        // the second is the offset in ticks.
        out[0] = wall;
        out[1] = offset;
        return 1;
    }
    if (PyTime_Check(obj)) {
        if (!get_utc_offset(obj, &aware, &offset)) return 0;
        if (!aware) {
            PyErr_SetString(PyExc_ValueError, "The tzinfo property of a given time should not be None");
            return 0;
        }
        out[0] = time_ticks(obj);
        out[1] = offset;
        return 1;
    }
    // A plain date also ends up here, unlike in the DateTime conversion, as it has no offset to
    // give.
    raise_wrong_type("DateTime", obj);
    return 0;
}

int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* obj, int64_t* ticks) {
    if (!import_datetime_api()) return 0;
    if (!PyDelta_Check(obj)) {
        raise_wrong_type("TimeSpan", obj);
        return 0;
    }
    return delta_ticks(obj, ticks) ? 1 : 0;
}

// Returns the number of slots filled: 1 for a naive datetime, 2 for an aware one with its offset,
// 0 with an error set. After 1, out[1] has not been written.
int fn_read_py_vers_datetime(PyObject* obj, int64_t* out) {
    if (!import_datetime_api()) return 0;
    // The managed side passes a datetime; reading the fields of anything else would
    // read foreign memory, so it is refused.
    if (!PyDateTime_Check(obj)) {
        raise_wrong_type("DateTime", obj);
        return 0;
    }
    bool aware = false;
    int64_t offset = 0;
    if (!get_utc_offset(obj, &aware, &offset)) return 0;
    int64_t wall;
    if (!aware) {
        if (!datetime_wall_ticks(obj, &wall)) return 0;
        out[0] = wall;
        return 1;
    }
    // The fields are converted here rather than by datetime_wall_ticks so that an out-of-range
    // error names DateTimeOffset.
    PyDateTimeConvInfo info{};
    fill_datetime(obj, &info);
    if (!py_to_clr_date_to_ticks_non_kind(info, &wall)) {
        PyErr_SetString(PyExc_OverflowError, kDateTimeOffsetRange);
        return 0;
    }
    if (!check_utc_in_range(wall, offset, kDateTimeOffsetRange)) return 0;
    out[0] = wall;
    out[1] = offset;
    return 2;
}

int fn_read_py_vers_date(PyObject* obj, int64_t* ticks) {
    if (!import_datetime_api()) return 0;
    // A datetime passes this test as well and is read as midnight of its day.
    if (!PyDate_Check(obj)) {
        raise_wrong_type("DateTime", obj);
        return 0;
    }
    return date_midnight_ticks(obj, ticks) ? 1 : 0;
}

// Uses the same slot count as fn_read_py_vers_datetime, but keeps the local time of day and does
// not shift it to UTC.
int fn_read_py_vers_time(PyObject* obj, int64_t* out) {
    if (!import_datetime_api()) return 0;
    if (!PyTime_Check(obj)) {
        raise_wrong_type("DateTime", obj);
        return 0;
    }
    bool aware = false;
    int64_t offset = 0;
    if (!get_utc_offset(obj, &aware, &offset)) return 0;
    out[0] = time_ticks(obj);
    if (!aware) return 1;
    out[1] = offset;
    return 2;
}

int fn_read_py_datetimedelta(PyObject* obj, int64_t* ticks) {
    if (!import_datetime_api()) return 0;
    if (!PyDelta_Check(obj)) {
        raise_wrong_type("TimeSpan", obj);
        return 0;
    }
    return delta_ticks(obj, ticks) ? 1 : 0;
}

// record[0] holds ticks with the kind packed in; record[1], the UTC offset in ticks, is read only
// for kinds other than 0 and 1.
PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t* record) {
    if (!import_datetime_api()) return nullptr;
    PyDateTimeConvInfo info{};
    clr_to_py_date_assign_from_ticks(record[0], &info);
    switch (info.kind) {
    case 0:
        return PyDateTime_FromDateAndTime(info.year, info.month, info.day, info.hour, info.minute, info.second,
                                          info.microsecond);
    case 1:
        return make_aware_datetime(info, utc_timezone());
    default:
        // Kinds 2 and 3 both mean local time, so the fields stay as they are and get a
        // fixed-offset timezone.
        return make_aware_datetime(info, make_timezone(record[1], nullptr));
    }
}

PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t* record) {
    if (!import_datetime_api()) return nullptr;
    PyDateTimeConvInfo info{};
    // The kind bits are masked off because the offset in record[1] alone decides the zone. The
    // fields are used unshifted, so record[0] has to be local clock time.
    clr_to_py_date_assign_from_ticks(static_cast<int64_t>(static_cast<uint64_t>(record[0]) & kTicksMask), &info);
    return make_aware_datetime(info, make_timezone(record[1], nullptr));
}

PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks) {
    if (!import_datetime_api()) return nullptr;
    return ticks_to_delta(ticks);
}

PyObject* fn_write_py_date_time(const int64_t* record) { return fn_conv_clr_datetime_to_py_datetime(record); }

PyObject* fn_write_py_date_time_offset(const int64_t* record) {
    return fn_conv_clr_datetimeoffset_to_py_datetime(record);
}

PyObject* fn_write_py_datetimedelta(int64_t ticks) { return fn_conv_clr_timespan_to_py_datetimedelta(ticks); }

PyObject* fn_write_py_timezone(const uint16_t* name, int32_t name_length, int64_t offset_ticks) {
    // A length of -1 means no name and 0 an empty name, so a null pointer is accepted for both.
    if (name_length < -1 || (name_length > 0 && name == nullptr)) {
        PyErr_Format(PyExc_ValueError, "invalid time zone name (%d code units)", name_length);
        return nullptr;
    }
    if (!import_datetime_api()) return nullptr;
    if (name_length == -1) return make_timezone(offset_ticks, nullptr);
    static const uint16_t empty_name[1] = {0};
    // With the order fixed, the decoder does not look for a byte order mark; a leading one would
    // stay in the text.
    int byteorder = -1;  // little endian
    // The size is in bytes, two per code unit. The null error mode is strict, so an unpaired
    // surrogate fails with an error instead of being replaced. An empty name is read from the
    // static buffer, so the decoder never gets a null pointer.
    PyObject* text = PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(name_length == 0 ? empty_name : name),
                                           static_cast<Py_ssize_t>(name_length) * 2, nullptr, &byteorder);
    if (text == nullptr) return nullptr;
    PyObject* zone = make_timezone(offset_ticks, text);
    Py_DECREF(text);
    return zone;
}

}  // extern "C"
