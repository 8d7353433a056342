// The enumerator wrapper types `_IterWrapper_<TAG>` and the iteration slot shared by
// every wrapper of a managed IEnumerable<T>, written once over the element form.
//
// An instantiation supplies a binding T:
//   using Form;                       the element form (element_forms.h)
//   using Table;                      PyHost_gn_Iter_<TAG>
//   static PyTypeObject* type();      _IterWrapper_<TAG>
//   static bool invalidate();         test-and-raise of the type's validity record
// and uses the type methods of type_methods.h through the same binding.
#pragma once

#include <cstdint>

#include "runtime/bindings/host_state.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"

namespace gn {

inline void* handle_of(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

template <class T>
struct Enumerator {
    // the binding of the type methods (typemeth, interface form)
    static PyTypeObject* type() { return T::type(); }
    static bool invalidate() { return T::invalidate(); }
    static int32_t type_of(void** type_handle) { return T::Table::btp_TypeOf(type_handle); }
    static int32_t cast_to(VariantArg* value, void** out) { return T::Table::btp_CastTo(value, out); }
    static int32_t cast_as(VariantArg* value, void** out) { return T::Table::btp_CastAs(value, out); }
    static int32_t is_assignable(VariantArg* value) { return T::Table::btp_IsAssignable(value); }

    static PyObject* tp_iter(PyObject* self) { return Py_NewRef(self); }

    // No validity test here: no object of an invalid type exists. The status alone
    // decides; the output is read only for status 0.
    static PyObject* tp_iternext(PyObject* self) {
        typename T::Form::Out item{};
        int32_t status = T::Table::move_next(handle_of(self), &item);
        if (status == 0) return T::Form::to_python(item);
        if (status == 1) {
            PyErr_SetNone(PyExc_StopIteration);
            return nullptr;
        }
        // Returning null with nothing set would read as the end of the iteration.
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_SystemError, "the managed enumerator answered %d without reporting an error",
                         static_cast<int>(status));
        }
        return nullptr;
    }
};

// The iteration slot of the enumerable wrappers of one element type: a new enumerator
// object per call (or the Python object a managed proxy stands for).
template <class Iterable, PyTypeObject* IterType>
PyObject* iterable_tp_iter(PyObject* self) {
    VariantArg enumerator{0, nullptr};
    int32_t status = Iterable::get_enumerator(handle_of(self), &enumerator);
    if (status < 0 || PyErr_Occurred()) {
        // whatever came with a failure is still ours to release
        PyShWrp_FreeTwinOriginObj(&enumerator);
        if (!PyErr_Occurred()) {
            PyErr_Format(PyExc_SystemError, "the managed enumerable failed (%d) without reporting an error",
                         static_cast<int>(status));
        }
        return nullptr;
    }
    return fn_conv_clr_icnpt_to_py_icnpt(enumerator, IterType);
}

// A static type object of the enumerator kind (sealed_wrapper_type, wrapper_base.h),
// with the managed string form as its text.
inline PyTypeObject make_iter_type(const char* name, newfunc tp_new, getiterfunc iter, iternextfunc iternext,
                                   PyMethodDef* methods) {
    PyTypeObject type = sealed_wrapper_type(name, tp_new, methods);
    type.tp_repr = wrapClrObject_tp_str;
    type.tp_iter = iter;
    type.tp_iternext = iternext;
    return type;
}

}  // namespace gn
