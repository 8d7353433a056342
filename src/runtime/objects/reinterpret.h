// `_reinterpret_obj`, written once for every wrapper type whose objects can be
// reinterpreted: the managed object behind a companion Object (None for a null one)
// as the type's own wrapper.
#pragma once

#include <cstdint>

#include "runtime/objects/handles.h"
#include "runtime/py_compat.h"

// The managed object behind `obj`, or false with the error: TypeError "_reinterpret_obj()
// expects a .Net Object argument, ..." for anything but a companion Object or None; a
// failure to import the companion stays what it is.
bool reinterpret_argument(PyObject* obj, void** handle);

// Reinterprets the object through `reinterpret` (int32_t(void* object, void** out)) and
// wraps the result as `type`. A result handle that comes together with an error is
// released at once, and once; a failure status without an error (the out-value still
// ours) is what `silent` makes of it.
template <class Reinterpret, class Silent>
PyObject* reinterpret_object(PyObject* obj, PyTypeObject* type, Reinterpret reinterpret, Silent silent) {
    void* handle = nullptr;
    if (!reinterpret_argument(obj, &handle)) return nullptr;
    void* out = nullptr;
    int32_t status = reinterpret(handle, &out);
    if (PyErr_Occurred()) {
        fn_release_handle_keeping_error(out, false, nullptr);
        return nullptr;
    }
    if (status == 0) return silent(out);
    return fn_conv_clr_sealtp_to_py_sealtp(out, type);
}
