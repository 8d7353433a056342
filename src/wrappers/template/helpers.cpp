/*
 * Failure exits and the cast-result constructor shared by the type helper templates. The raisers
 * set a Python exception and return null, so a caller can return the call itself as its own
 * failure.
 */
#include "helpers.h"

namespace wrapper_template {

PyObject* raise_helper_failure(const char* type_name, const char* helper) {
    PyErr_Format(PyExc_RuntimeError, "the managed helper '%s' of '%s' reported a failure without an error", helper,
                 type_name);
    return nullptr;
}

PyObject* cast_result(int status, PyObject* object) {
    // A null from here reaches finish_cast's caller unchanged.
    if (!fn_tethra_capsule_ready()) return nullptr;
    return PyShCastOpResult_New(status, object);
}

PyObject* get_type_of_subclass() {
    PyErr_SetString(PyExc_NotImplementedError, "get_type method should be implemented in subclasses");
    return nullptr;
}

PyObject* refuse_reinterpret(PyObject* obj, const char* type_name) {
    PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(obj)->tp_name, type_name);
    return nullptr;
}

// The converters drop this null and return 0 themselves; only the pending TypeError matters to
// them.
PyObject* refuse_build(const char* type_name, PyObject* obj) {
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", type_name, Py_TYPE(obj)->tp_name);
    return nullptr;
}

}  // namespace wrapper_template
