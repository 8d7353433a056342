/*
 * Sets the Python errors of the property and indexer templates, whose callers then just return
 * their failure value.
 */
#include "calls.h"

namespace wrapper_template {

int refuse_property_deletion(PyObject* self, const char* property) {
    PyErr_Format(PyExc_AttributeError, "'%.100s' object does not support deletion of '%s' property",
                 Py_TYPE(self)->tp_name, property);
    return -1;
}

bool index_out_of_int32(Py_ssize_t index) {
    // Both bounds pass: 2147483647 is accepted, 2147483648 raises, so the callers' later cast to
    // int32_t keeps the index unchanged.
    if (index >= INT32_MIN && index <= INT32_MAX) return false;
    PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", index);
    return true;
}

// Call only with no error pending, since PyErr_Format would replace it.
void indexer_failed_silently(int32_t status) {
    PyErr_Format(PyExc_RuntimeError, "the managed indexer failed with status %d without an error", status);
}

int refuse_item_deletion(PyObject* self) {
    PyErr_Format(PyExc_TypeError, "'%.100s' object does not support item deletion", Py_TYPE(self)->tp_name);
    return -1;
}

}  // namespace wrapper_template
