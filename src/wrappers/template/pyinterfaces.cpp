/*
 * Non-template support for Python-implementable interfaces: refusals for their type slots, the
 * lookup of an instance's managed handle, and the call that runs a Python implementation's method
 * for an upcall. Members fetch the handle first and stop on null, with NotImplementedError already
 * set.
 */
#include "pyinterfaces.h"

#include "interface_members.h"
#include "runtime/values/scalar_converters.h"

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
    // An instance of the interface type itself merely lacks a binding; an unbound subclass
    // instance got here because it did not override the member, so that text names it.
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


int bool_into(PyObject* obj, uint8_t* out) {
    // A local bool leaves the caller's byte untouched on failure and stores exactly 0 or 1 on
    // success.
    bool value = false;
    if (!fn_conv_py_bool_to_clr_bool(obj, &value)) return 0;
    *out = value ? 1 : 0;
    return 1;
}

namespace detail {

PyObject* call_with_slots(PyObject* implementation, PyObject* name, PyObject** arguments, size_t count) {
#if PYSH_HAS_VECTORCALL_METHOD
    // the method is looked up as for `implementation.name(...)`: no bound method, no
    // tuple; the receiver's slot is a copy the call may use for its own (the offset flag)
    constexpr size_t kMostArguments = 8;
    // Eight arguments fill all nine stack entries, receiver included; a ninth takes the tuple path
    // below.
    if (count <= kMostArguments) {
        PyObject* stack[kMostArguments + 1];
        stack[0] = implementation;
        // These are borrowed references: the out-array keeps the arguments alive during the call.
        for (size_t i = 0; i < count; ++i) stack[i + 1] = arguments[i];
        // The count includes the receiver, so two arguments pass 3 plus the flag.
        return PyObject_VectorcallMethod(name, stack, (count + 1) | PY_VECTORCALL_ARGUMENTS_OFFSET, nullptr);
    }
#endif
    PyObject* method = PyObject_GetAttr(implementation, name);
    if (method == nullptr) return nullptr;
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(count));
    if (tuple == nullptr) {
        Py_DECREF(method);
        return nullptr;
    }
    for (size_t i = 0; i < count; ++i) {
        Py_INCREF(arguments[i]);  // the out-array keeps its own reference for the caller
        // The tuple takes over the reference added above, so releasing it leaves the out-array's
        // own intact.
        PyTuple_SET_ITEM(tuple, static_cast<Py_ssize_t>(i), arguments[i]);
    }
    PyObject* answer = PyObject_Call(method, tuple, nullptr);
    Py_DECREF(tuple);
    Py_DECREF(method);
    // May be null with the call's error still pending; upcall_method then returns 0 without
    // filling out[count].
    return answer;
}

}  // namespace detail

}  // namespace wrapper_template
