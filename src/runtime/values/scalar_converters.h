// Booleans, integers, floating point and sizes between Python and the managed side.
//
// Converters: int converter(PyObject* obj, T* out) -> 1 with `out` written, or 0
// with a Python exception set; usable as "O&" converters. Builders return a new
// reference, or null with an exception set.
#pragma once

#include <cstdint>

#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"

// An interned name of the module, interning every fixed name first when the
// module start has not done it yet; null with MemoryError when interning failed.
PyObject* PyShValue_Name(PyObject*& slot);

// 1 for an integer the integer converters take, 0 for anything else, -1 on error.
int PyShLong_Check(PyObject* obj);

extern "C" {

int fn_conv_py_bool_to_clr_bool(PyObject* obj, bool* out);
int fn_conv_py_long_to_clr_int8(PyObject* obj, int8_t* out);
int fn_conv_py_ulong_to_clr_uint8(PyObject* obj, uint8_t* out);
int fn_conv_py_long_to_clr_int16(PyObject* obj, int16_t* out);
int fn_conv_py_ulong_to_clr_uint16(PyObject* obj, uint16_t* out);
int fn_conv_py_long_to_clr_int32(PyObject* obj, int32_t* out);
int fn_conv_py_ulong_to_clr_uint32(PyObject* obj, uint32_t* out);
int fn_conv_py_long_to_clr_int64(PyObject* obj, int64_t* out);
int fn_conv_py_ulong_to_clr_uint64(PyObject* obj, uint64_t* out);
int fn_conv_py_float_to_clr_float(PyObject* obj, float* out);
int fn_conv_py_float_to_clr_double(PyObject* obj, double* out);

int fn_conv_py_obj_to_ssize_t(PyObject* obj, Py_ssize_t* out);
// `args` is an argument tuple with at least one item; None keeps `*out` as it is.
int fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out);

// Read callbacks (the object is borrowed).
bool fn_read_py_bool(PyObject* obj);
int fn_read_py_vers_long(PyObject* obj, int64_t* out);
int fn_read_py_double(PyObject* obj, double* out);

// Write callbacks (a new reference, or null with the error pending).
PyObject* fn_write_py_bool(uint8_t value);
PyObject* fn_write_py_long(int32_t value);
PyObject* fn_write_py_ulong(uint32_t value);
PyObject* fn_write_py_longlong(int64_t value);
PyObject* fn_write_py_ulonglong(uint64_t value);
PyObject* fn_write_py_double(double value);
}
