#include "pyinterfaces.h"

#include "runtime/values/string_converters.h"

namespace wrapper_template {

int refuse_abstract_instantiation(const char* spec_name) {
    PyErr_Format(PyExc_TypeError, "Can't directly instantiate the '%.100s' abstract class. '%.100s' must be subclassed.",
                 spec_name, spec_name);
    return -1;
}

int refuse_dict_assignment() {
    PyErr_SetString(PyExc_AttributeError, "the __dict__ attribute is read-only");
    return -1;
}

void* bound_handle_or_raise(PyObject* self, PyObject* interface_type, const char* python_name, bool is_property) {
    void* handle = nullptr;
    if (fn_get_clr_obj_handle_from_attr(self, &handle)) return handle;
    if (is_exact(self, interface_type)) {
        PyErr_SetString(PyExc_NotImplementedError,
                        is_property ? "the property cannot be get/set on an object that is not bound to clr object"
                                    : "the method cannot be invoked on an object that is not bound to clr object");
    } else {
        PyErr_Format(PyExc_NotImplementedError,
                     is_property ? "'%s' abstract property should be implemented in subclasses"
                                 : "'%s' abstract method should be implemented in subclasses",
                     python_name);
    }
    return nullptr;
}

PyObject* unbound_get_type() {
    PyErr_SetString(PyExc_NotImplementedError,
                    "the method cannot be invoked on an object that is not bound to clr object");
    return nullptr;
}

int upcall_get_string(PyObject* implementation, PyObject* attribute, PyStringArg* out, PyObject** made) {
    PyObject* value = PyObject_GetAttr(implementation, attribute);
    if (value == nullptr) return 0;
    made[0] = value;  // handed back even when the conversion fails, for the caller to release
    return fn_conv_py_string_to_clr_string(value, out) ? 1 : 0;
}

}  // namespace wrapper_template
