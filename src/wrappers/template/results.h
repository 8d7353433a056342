// Result kinds of the class-wrapper template: the native form a managed entry point
// returns for a declared result type, and its conversion to a new Python reference.
// The conversion follows the DECLARED type, never the run-time type.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/reflection_bridges.h"

namespace wrapper_template {

struct VoidResult {
    using native = void;
};

// Each kind's discard(native) gives back what an unconverted value owns.
struct NothingOwned {
    template <class T>
    static void discard(T) {}
};

struct BoolResult : NothingOwned {
    using native = uint8_t;
    static PyObject* to_py(native value) { return PyBool_FromLong(value); }
};

struct Int32Result : NothingOwned {
    using native = int32_t;
    static PyObject* to_py(native value) { return PyLong_FromLong(value); }
};

struct UInt32Result : NothingOwned {
    using native = uint32_t;
    static PyObject* to_py(native value) { return PyLong_FromUnsignedLong(value); }
};

struct DoubleResult : NothingOwned {
    using native = double;
    static PyObject* to_py(native value) { return PyFloat_FromDouble(value); }
};

struct FloatResult : NothingOwned {
    using native = float;
    static PyObject* to_py(native value) { return PyFloat_FromDouble(value); }
};

// Strings and System.Object values: the managed side already built the Python
// object through the callbacks (a new reference, or null for a null reference).
struct ObjectResult {
    using native = PyObject*;
    static void discard(native value) { Py_XDECREF(value); }
    static PyObject* to_py(native value) {
        if (value == nullptr) Py_RETURN_NONE;
        return value;
    }
};

// A managed handle wrapped by the declared type's result converter.
template <PyObject* (*Converter)(void*)>
struct HandleResult {
    using native = void*;
    static void discard(native value) { PyShWrp_FreeGcHandlePtr(value); }
    static PyObject* to_py(native value) { return Converter(value); }
};

// A System.Type handle.
using SysTypeResult = HandleResult<wrpPye_conv_clr_to_py_FFFFFFF_Type>;

// An enumeration value made into a member by the enumeration type.
template <class T, PyObject* (*Converter)(T)>
struct EnumResult : NothingOwned {
    using native = T;
    static PyObject* to_py(native value) { return Converter(value); }
};

}  // namespace wrapper_template
