// Handles as the hooks take and give them: a Python int holding the handle's
// value, None for the null handle.
#pragma once

#include "runtime/py_compat.h"

namespace testing_hooks {

// "O&" converter: 1, or 0 with an error set.
inline int handle_from_python(PyObject* obj, void** out) {
    if (obj == Py_None) {
        *out = nullptr;
        return 1;
    }
    void* handle = PyLong_AsVoidPtr(obj);
    if (handle == nullptr && PyErr_Occurred()) return 0;
    *out = handle;
    return 1;
}

// A new reference, or null with an error set.
inline PyObject* handle_to_python(void* handle) {
    if (handle == nullptr) Py_RETURN_NONE;
    return PyLong_FromVoidPtr(handle);
}

}  // namespace testing_hooks
