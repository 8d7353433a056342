// Records that cross the boundary with the managed side.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"

// One tagged value: kind 0 object handle, 1 boxed value handle, 2 and up a Python object.
struct VariantArg {
    int32_t kind;
    void* value;
};

// Zero-copy view of a Python str: length in code points (-1 for None), unit size
// in bytes (1, 2 or 4), the characters.
struct PyStringArg {
    int32_t length;
    int32_t unit_size;
    const void* chars;
};

// View of a contiguous Python buffer. Once `acquired` is 1 the owner of the record
// must release `view` (caller-provided storage), also after a failed conversion.
struct PyBytesArg {
    int32_t acquired;
    Py_buffer* view;
    const void* data;
    int64_t length;  // at most 2147483647
};

// A managed System.Version: count -1 stands for null, else 2 to 4 meaningful parts.
struct PySysVersionArg {
    int32_t count;
    int32_t parts[4];  // major, minor, build, revision
};

// A string view that may point into a temporary str made for the call; the caller
// releases `temporary` (null when the view points into the argument) afterwards.
struct PyEphStrArg {
    PyStringArg view;
    PyObject* temporary;
};

// A System.Type argument: the handle passed to the call (borrowed from the Python
// object that supplied it) and, when the converter had to make a Type object to get
// that handle, the owned object, which the caller releases after the call (and also
// when argument parsing fails). Zero-initialised by the caller.
struct PyEphObjArg {
    void* handle;
    PyObject* temporary;
};

// A by-reference argument: the list whose first item is the current value, the
// converter of that value, and the converter's output slot.
struct PyParamByRef {
    PyObject* list;
    int (*converter)(PyObject*, void*);
    void* out;
};
