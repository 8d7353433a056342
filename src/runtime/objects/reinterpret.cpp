/*
 * Unwraps an argument through the strict Object translation, replacing only a TypeError's text.
 */
#include "runtime/objects/reinterpret.h"

#include "runtime/objects/reflection_bridges.h"

// On success `*handle` is borrowed from `obj`, null for None, so the caller must not release it.
bool reinterpret_argument(PyObject* obj, void** handle) {
    if (wrpPye_tran_py_to_clr_FFFFFFF_Object(obj, handle)) return true;
    // The translation's own "can't build" text becomes this method's.
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                     Py_TYPE(obj)->tp_name);
    }
    return false;
}
