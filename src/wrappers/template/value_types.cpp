/*
 * Converts the type argument of `_cast_from`, rewording a TypeError to name that method and the
 * received object's type.
 */
#include "value_types.h"

namespace wrapper_template {

bool cast_from_type_argument(PyObject* obj, void** handle) {
    if (wrpPye_tran_py_to_clr_FFFFFFF_Type(obj, handle)) return true;
    // Other exceptions pass through unchanged.
    if (PyErr_ExceptionMatches(PyExc_TypeError)) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "_cast_from() expects a .Net Type argument, got a %.100s object",
                     Py_TYPE(obj)->tp_name);
    }
    return false;
}

}  // namespace wrapper_template
