// Optional values of blittable element types: to the managed side a {has-value,
// value} record filled through the caller's PyNullableGenArg view; back from it a
// record of the same shape, converted only when it holds a value. The records
// themselves (NullBlittPyToCsArg_<TAG>, NullBlittCsToPyArg_<TAG>) are generated.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

// The converter-side view of an optional value being filled: the caller zeroes its
// value slot and sets the flag to 0 before the conversion.
struct PyNullableGenArg {
    int32_t has_value;
    void* value;
};

namespace gn {

// None leaves the flag as the caller set it; a value converts into the caller's slot.
template <class Value, int (*Convert)(PyObject*, Value*)>
int optional_to_clr(PyObject* obj, PyNullableGenArg* out) {
    if (obj == Py_None) return 1;
    if (Convert(obj, static_cast<Value*>(out->value)) != 1) return 0;
    out->has_value = 1;
    return 1;
}

// A finished object the record hands over (DateTime): its reference passes to the
// caller. Without a value the field has no meaning and is not read; a value without
// an object and without an error stands for no value, never for a silent failure.
inline PyObject* optional_ready_object(int32_t has_value, PyObject* value) {
    if (has_value == 0 || (value == nullptr && !PyErr_Occurred())) Py_RETURN_NONE;
    return value;
}

}  // namespace gn
