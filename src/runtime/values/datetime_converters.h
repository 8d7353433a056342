// Dates, times, time spans and time zones between Python's datetime module and the
// managed DateTime (ticks with the kind in bits 62-63), DateTimeOffset (wall-clock
// ticks, offset ticks) and TimeSpan (ticks) records. A tick is 100 ns from 0001-01-01.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"

// Working record of the calendar conversion.
struct PyDateTimeConvInfo {
    int32_t kind;
    int32_t year;
    int32_t month;
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t second;
    int32_t microsecond;
};

extern "C" {

// datetime, date or time: naive values give kind 0, aware ones the UTC ticks with kind 1.
// A time gives its time-of-day ticks.
int fn_conv_py_datetime_to_clr_datetime(PyObject* obj, int64_t* ticks);
// An aware datetime or aware time: out[0] wall-clock ticks, out[1] offset ticks.
int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* obj, int64_t* out);
int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* obj, int64_t* ticks);

// record[0] the DateTime value, record[1] the local offset ticks (kinds 2 and 3).
PyObject* fn_conv_clr_datetime_to_py_datetime(const int64_t* record);
// record[0] wall-clock ticks, record[1] offset ticks.
PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(const int64_t* record);
PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks);

// Read callbacks: 0 error, 1 naive value in out[0], 2 wall-clock ticks and offset.
int fn_read_py_vers_datetime(PyObject* obj, int64_t* out);
int fn_read_py_vers_date(PyObject* obj, int64_t* ticks);
int fn_read_py_vers_time(PyObject* obj, int64_t* out);
int fn_read_py_datetimedelta(PyObject* obj, int64_t* ticks);

// Write callbacks.
PyObject* fn_write_py_date_time(const int64_t* record);
PyObject* fn_write_py_date_time_offset(const int64_t* record);
PyObject* fn_write_py_datetimedelta(int64_t ticks);
// `name_length` -1: no name; else that many UTF-16 little-endian code units.
PyObject* fn_write_py_timezone(const uint16_t* name, int32_t name_length, int64_t offset_ticks);
}
