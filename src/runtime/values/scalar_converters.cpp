#include "runtime/values/scalar_converters.h"

#include <climits>
#include <cmath>
#include <limits>

#include "runtime/errors/import_helpers.h"

PyObject* PyShValue_Name(PyObject*& slot) {
    // The converters also serve the managed side through the callback tables,
    // which are registered before the module start has interned its names.
    if (slot == nullptr) fn_intern_static_ucso();
    if (slot == nullptr && !PyErr_Occurred()) PyErr_NoMemory();
    return slot;
}

namespace {

PyObject* enum_metaclass_name() {
    static PyObject* name = nullptr;
    if (name == nullptr) name = PyUnicode_InternFromString(PYSH_ENUM_METACLASS_NAME);
    return name;
}

int require_integer(PyObject* obj) {
    int checked = PyShLong_Check(obj);
    if (checked == 0) {
        PyErr_Format(PyExc_TypeError, "integer argument expected, got '%s'", Py_TYPE(obj)->tp_name);
    }
    return checked;
}

// The interpreter's own OverflowError stands for values beyond the C type read;
// the narrower managed ranges have their own messages.
template <class T>
int convert_signed(PyObject* obj, T* out, long min, long max, const char* message) {
    if (require_integer(obj) != 1) return 0;
    long value = PyLong_AsLong(obj);
    if (value == -1 && PyErr_Occurred()) return 0;
    if (value < min || value > max) {
        PyErr_Format(PyExc_OverflowError, message, value);
        return 0;
    }
    *out = static_cast<T>(value);
    return 1;
}

template <class T>
int convert_unsigned(PyObject* obj, T* out, unsigned long max, const char* message) {
    if (require_integer(obj) != 1) return 0;
    unsigned long value = PyLong_AsUnsignedLong(obj);
    if (value == static_cast<unsigned long>(-1) && PyErr_Occurred()) return 0;
    if (value > max) {
        PyErr_Format(PyExc_OverflowError, message, value);
        return 0;
    }
    *out = static_cast<T>(value);
    return 1;
}

int require_float(PyObject* obj, double* value) {
    if (!PyFloat_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "numeric argument expected, got '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    // A float or a subclass holds its value: reading it can neither run code nor fail.
    *value = PyFloat_AS_DOUBLE(obj);
    return 1;
}

}  // namespace

int PyShLong_Check(PyObject* obj) {
    if (PyLong_CheckExact(obj)) return 1;
    if (!PyLong_Check(obj) || PyBool_Check(obj)) return 0;
    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_Enum);
    PyObject* type_name = enum_metaclass_name();
    if (module_name == nullptr || type_name == nullptr) return -1;
    PyObject* metaclass = PyShImport_ImportType(module_name, type_name);
    if (metaclass == nullptr) return -1;
    int result = PyObject_IsInstance(obj, metaclass);
    Py_DECREF(metaclass);
    return result;
}

extern "C" {

int fn_conv_py_bool_to_clr_bool(PyObject* obj, bool* out) {
    if (!PyBool_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    *out = obj == Py_True;
    return 1;
}

int fn_conv_py_long_to_clr_int8(PyObject* obj, int8_t* out) {
    return convert_signed(obj, out, INT8_MIN, INT8_MAX, "value '%li' is out of the INT8 range");
}

int fn_conv_py_ulong_to_clr_uint8(PyObject* obj, uint8_t* out) {
    return convert_unsigned(obj, out, UINT8_MAX, "value '%lu' is out of the UINT8 range");
}

int fn_conv_py_long_to_clr_int16(PyObject* obj, int16_t* out) {
    return convert_signed(obj, out, INT16_MIN, INT16_MAX, "value '%li' is out of the INT16 range");
}

int fn_conv_py_ulong_to_clr_uint16(PyObject* obj, uint16_t* out) {
    return convert_unsigned(obj, out, UINT16_MAX, "value '%lu' is out of the UINT16 range");
}

int fn_conv_py_long_to_clr_int32(PyObject* obj, int32_t* out) {
    return convert_signed(obj, out, INT32_MIN, INT32_MAX, "value '%li' is out of the INT32 range");
}

int fn_conv_py_ulong_to_clr_uint32(PyObject* obj, uint32_t* out) {
    return convert_unsigned(obj, out, UINT32_MAX, "value '%lu' is out of the UINT32 range");
}

int fn_conv_py_long_to_clr_int64(PyObject* obj, int64_t* out) {
    if (require_integer(obj) != 1) return 0;
    long long value = PyLong_AsLongLong(obj);
    if (value == -1 && PyErr_Occurred()) return 0;
    *out = static_cast<int64_t>(value);
    return 1;
}

int fn_conv_py_ulong_to_clr_uint64(PyObject* obj, uint64_t* out) {
    if (require_integer(obj) != 1) return 0;
    unsigned long long value = PyLong_AsUnsignedLongLong(obj);
    if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return 0;
    *out = static_cast<uint64_t>(value);
    return 1;
}

int fn_conv_py_float_to_clr_float(PyObject* obj, float* out) {
    double value;
    if (!require_float(obj, &value)) return 0;
    // Nearest single, ties to even. A double outside the single range has no
    // defined conversion, so the ends are settled here: from half a unit in the
    // last place above the largest finite single on, the value rounds to infinity;
    // below that it rounds to the largest finite single.
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kOverflowFrom = 0x1.ffffffp+127;  // kLargest + half its unit in the last place
    if (std::isnan(value)) {
        *out = static_cast<float>(value);
    } else if (value >= kOverflowFrom) {
        *out = std::numeric_limits<float>::infinity();
    } else if (value <= -kOverflowFrom) {
        *out = -std::numeric_limits<float>::infinity();
    } else if (value > kLargest) {
        *out = std::numeric_limits<float>::max();
    } else if (value < -kLargest) {
        *out = std::numeric_limits<float>::lowest();
    } else {
        *out = static_cast<float>(value);
    }
    return 1;
}

int fn_conv_py_float_to_clr_double(PyObject* obj, double* out) {
    double value;
    if (!require_float(obj, &value)) return 0;
    *out = value;
    return 1;
}

int fn_conv_py_obj_to_ssize_t(PyObject* obj, Py_ssize_t* out) {
    if (!PyIndex_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%.200s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    Py_ssize_t value = PyNumber_AsSsize_t(obj, PyExc_OverflowError);
    if (value == -1 && PyErr_Occurred()) return 0;
    *out = value;
    return 1;
}

int fn_conv_py_optional_to_ssize_t(PyObject* args, Py_ssize_t* out) {
    PyObject* item = PyTuple_GET_ITEM(args, 0);
    if (item == Py_None) return 1;
    return fn_conv_py_obj_to_ssize_t(item, out);
}

bool fn_read_py_bool(PyObject* obj) {
    // On failure the answer is false and the error stays pending for the managed
    // side to collect; it must never look like a successful "true".
    return PyObject_IsTrue(obj) == 1;
}

int fn_read_py_vers_long(PyObject* obj, int64_t* out) {
    // Only integers (objects with __index__) qualify, as on every interpreter from
    // 3.10 on: older ones would also truncate floats through __int__.
    PyObject* integer = PyNumber_Index(obj);
    if (integer != nullptr) {
        long value = PyLong_AsLong(integer);
        if (!(value == -1 && PyErr_Occurred()) && value >= INT32_MIN && value <= INT32_MAX) {
            Py_DECREF(integer);
            *out = value;
            return 1;
        }
        PyErr_Clear();
        long long wide = PyLong_AsLongLong(integer);
        if (!(wide == -1 && PyErr_Occurred())) {
            Py_DECREF(integer);
            *out = static_cast<int64_t>(wide);
            return 2;
        }
        PyErr_Clear();
        unsigned long long unsigned_wide = PyLong_AsUnsignedLongLong(integer);
        if (!(unsigned_wide == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
            Py_DECREF(integer);
            *out = static_cast<int64_t>(unsigned_wide);
            return 3;
        }
        Py_DECREF(integer);
    }
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "can't build integer value from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
}

int fn_read_py_double(PyObject* obj, double* out) {
    double value = PyFloat_AsDouble(obj);
    if (value == -1.0 && PyErr_Occurred()) return 0;
    *out = value;
    return 1;
}

PyObject* fn_write_py_bool(uint8_t value) { return PyBool_FromLong(value != 0); }

PyObject* fn_write_py_long(int32_t value) { return PyLong_FromLong(value); }

PyObject* fn_write_py_ulong(uint32_t value) { return PyLong_FromUnsignedLong(value); }

PyObject* fn_write_py_longlong(int64_t value) { return PyLong_FromLongLong(value); }

PyObject* fn_write_py_ulonglong(uint64_t value) { return PyLong_FromUnsignedLongLong(value); }

PyObject* fn_write_py_double(double value) { return PyFloat_FromDouble(value); }

}  // extern "C"
