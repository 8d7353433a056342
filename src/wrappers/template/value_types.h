// What the value-type form of the template adds to the class form: the argument
// converter of a value type and the real `_cast_from` of the vector types.
//
// A value-type wrapper holds a handle to a boxed copy of the managed value. Its
// argument converter hands that handle on as a by-value record (kind 1) that the
// wrapper keeps owning; the managed side copies the value and never keeps the box.
#pragma once

#include <cstdint>

#include "helpers.h"

namespace wrapper_template {

// Exactly an instance of the value type, or any wrapped managed object the managed
// side reports assignable; never None, never a subclass, never a Python sequence.
template <class T>
int value_to_clr(PyObject* obj, VariantArg* out) {
    if (Py_TYPE(obj) == T::type()) {
        *out = VariantArg{1, handle_of(obj)};
        return 1;
    }
    return assignable_to_clr<T>(obj, out);
}

// The managed `Type` argument of `_cast_from`: None (a null type) or exactly the
// companion package's Type; false with TypeError otherwise.
bool cast_from_type_argument(PyObject* obj, void** handle);

// `_cast_from(type)` of the vector types: this value converted to the managed type
// named, delivered as the companion package's Object.
template <class T>
PyObject* value_cast_from(PyObject* self, PyObject* type) {
    void* type_handle = nullptr;
    if (!cast_from_type_argument(type, &type_handle)) return nullptr;
    void* out = nullptr;
    using fn_t = int32_t (*)(void*, void*, void**);
    int32_t status = T::table().template fn<fn_t>(T::slot_cast_from)(handle_of(self), type_handle, &out);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(out);
        return nullptr;
    }
    if (status == 0) PyShWrp_FreeGcHandlePtr(out);
    return finish_cast(status, [&] { return wrpPye_tran_clr_to_py_FFFFFFF_Object(out); });
}

}  // namespace wrapper_template
