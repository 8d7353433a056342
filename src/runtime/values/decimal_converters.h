// decimal.Decimal and the managed decimal: four 32-bit words low, middle and high of
// the 96-bit mantissa, then the flags (scale 0-28 in bits 16-23, sign in bit 31).
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"

// Working record of the decimal conversion.
struct PyDecimalConvInfo {
    int32_t overflow;
    int64_t exponent;
    int32_t sign;
    int32_t digits_accepted;
    int32_t rounding_digit_position;  // -1 when no digit is dropped
};

extern "C" {

// A decimal.Decimal or decimal.DecimalTuple.
int fn_conv_py_decimal_to_clr_decimal(PyObject* obj, uint32_t* out);
// Any object with `sign`, `digits` and `exponent` attributes.
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* obj, uint32_t* out);
// The record is only read.
PyObject* fn_conv_clr_decimal_to_py_decimal(const uint32_t* record);

int fn_read_py_decimal(PyObject* obj, uint32_t* out);
int fn_read_py_decimal_tuple(PyObject* obj, uint32_t* out);
PyObject* fn_write_py_decimal(const uint32_t* record);
}
