// Type helper members and converters of wrapped classes, value types and
// interfaces (the static wrapper types with sealed instances).
//
// A type's traits `T` give: table() (its BindingTable), state() (its validity
// record), type() (its Python type), short_name, value_type, and the binding slots
// of its helper tail (slot_type_of, slot_cast_to, slot_reinterpret, slot_cast_as,
// slot_is_assignable, and for value types and interfaces slot_extra_bind,
// slot_extra_tie).
#pragma once

#include <cstdint>

#include "calls.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/objects/reinterpret.h"
#include "runtime/objects/tethra_capsule.h"

namespace wrapper_template {

// A managed helper answered failure without reporting why.
PyObject* raise_helper_failure(const char* type_name, const char* helper);

PyObject* cast_result(int status, PyObject* object);

// NotImplementedError "get_type method should be implemented in subclasses".
PyObject* get_type_of_subclass();

// Builds the cast result from a managed status (no error pending); `wrap` makes
// the Python object of the out-value. A status of -1 without an error converts too.
template <class Wrap>
PyObject* finish_cast(int32_t status, Wrap wrap) {
    if (status == 0) return cast_result(0, nullptr);
    PyObject* converted = wrap();
    if (converted == nullptr) {
        if (PyErr_Occurred()) return nullptr;
        return cast_result(status, nullptr);
    }
    PyObject* result = cast_result(status, converted);
    Py_DECREF(converted);
    return result;
}

// T::type() is registered as a sealed wrapper type when its row runs, before any
// of its members can be called. The instance is made as T's creation slot (tp_new<T>)
// makes it, without the call through the slot and its argument tuple.
template <class T>
PyObject* wrap_sealed(void* handle) {
    if (handle == nullptr) Py_RETURN_NONE;
    PyObject* obj = tp_new<T>(T::type());
    if (obj == nullptr) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    reinterpret_cast<PySealTpObject*>(obj)->handle = handle;
    return obj;
}

template <class T>
PyObject* type_of() {
    if (type_is_invalid<T>()) return nullptr;
    void* handle = nullptr;
    int32_t status = T::table().template fn<int32_t (*)(void**)>(T::slot_type_of)(&handle);
    if (status == 0) {
        if (!PyErr_Occurred()) return raise_helper_failure(T::short_name, "btp_TypeOf");
        return nullptr;
    }
    return wrpPye_tran_clr_to_py_FFFFFFF_Type(handle);
}

template <class T>
PyObject* cast_to(PyObject* obj) {
    if (type_is_invalid<T>()) return nullptr;
    VariantArg value{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(obj, &value)) return cast_result(0, nullptr);
    void* out = nullptr;
    int32_t status = T::table().template fn<int32_t (*)(VariantArg*, void**)>(T::slot_cast_to)(&value, &out);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(out);
        return nullptr;
    }
    return finish_cast(status, [&] { return wrap_sealed<T>(out); });
}

// Classes take a reference handle; value types and interfaces a tagged value.
template <class T>
PyObject* cast_as(PyObject* obj) {
    if (type_is_invalid<T>()) return nullptr;
    void* out = nullptr;
    int32_t status;
    if constexpr (T::takes_reference_handle) {
        void* handle = nullptr;
        if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) return cast_result(0, nullptr);
        status = T::table().template fn<int32_t (*)(void*, void**)>(T::slot_cast_as)(handle, &out);
    } else {
        VariantArg value{0, nullptr};
        if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &value)) return cast_result(0, nullptr);
        status = T::table().template fn<int32_t (*)(VariantArg*, void**)>(T::slot_cast_as)(&value, &out);
    }
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(out);
        return nullptr;
    }
    return finish_cast(status, [&] { return wrap_sealed<T>(out); });
}

inline PyObject* no_cast_from(PyObject*, PyObject*) { return cast_result(0, nullptr); }

PyObject* refuse_reinterpret(PyObject* obj, const char* type_name);

// A failure status without an error is a helper failure.
template <class T>
PyObject* reinterpret_obj(PyObject* obj) {
    if (type_is_invalid<T>()) return nullptr;
    return reinterpret_object(
        obj, T::type(),
        [](void* handle, void** out) {
            return T::table().template fn<int32_t (*)(void*, void**)>(T::slot_reinterpret)(handle, out);
        },
        [](void* out) {
            PyShWrp_FreeGcHandlePtr(out);
            return raise_helper_failure(T::short_name, "btp_ReInterpretObj");
        });
}

template <class T>
PyObject* is_assignable(PyObject* obj) {
    if (type_is_invalid<T>()) return nullptr;
    int32_t answer;
    if constexpr (T::takes_reference_handle) {
        void* handle = nullptr;
        if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) Py_RETURN_FALSE;
        answer = T::table().template fn<int32_t (*)(void*)>(T::slot_is_assignable)(handle);
    } else {
        VariantArg value{0, nullptr};
        if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &value)) Py_RETURN_FALSE;
        answer = T::table().template fn<int32_t (*)(VariantArg*)>(T::slot_is_assignable)(&value);
    }
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(answer != 0);
}

// A managed handle of the type, wrapped in a safe target handle that owns it.
template <class T, size_t Slot>
PyObject* extra_handle() {
    if (type_is_invalid<T>()) return nullptr;
    void* handle = T::table().template fn<void* (*)()>(Slot)();
    if (PyErr_Occurred()) return nullptr;
    if (!fn_tethra_capsule_ready()) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    PyObject* safe = PyShSafeTargetHandle_New(handle);
    if (safe == nullptr) PyShWrp_FreeGcHandlePtr(handle);
    return safe;
}

// ---------------------------------------------------------------- converters

PyObject* refuse_build(const char* type_name, PyObject* obj);

// Python to managed for a class: None, an instance of the type, or any managed
// object the managed side reports assignable.
template <class T>
int class_to_clr(PyObject* obj, void** out) {
    if (obj == Py_None) {
        *out = nullptr;
        return 1;
    }
    if (PyObject_TypeCheck(obj, T::type())) {
        *out = handle_of(obj);
        return 1;
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
        if (type_is_invalid<T>()) return 0;
        int32_t answer = T::table().template fn<int32_t (*)(void*)>(T::slot_is_assignable)(handle);
        if (PyErr_Occurred()) return 0;
        if (answer != 0) {
            *out = handle;
            return 1;
        }
    }
    refuse_build(T::short_name, obj);
    return 0;
}

// Python to managed through the type's managed type test: any wrapped managed object
// the managed side reports assignable; otherwise refused ("can't build ...") unless the
// test itself failed, whose error then stands.
template <class T>
int assignable_to_clr(PyObject* obj, VariantArg* out) {
    VariantArg value{0, nullptr};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &value)) {
        if (type_is_invalid<T>()) return 0;
        int32_t answer = T::table().template fn<int32_t (*)(VariantArg*)>(T::slot_is_assignable)(&value);
        if (PyErr_Occurred()) return 0;
        if (answer != 0) {
            *out = value;
            return 1;
        }
    }
    refuse_build(T::short_name, obj);
    return 0;
}

// Python to managed for an interface: None, or any managed object assignable to it.
template <class T>
int interface_to_clr(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        *out = VariantArg{0, nullptr};
        return 1;
    }
    return assignable_to_clr<T>(obj, out);
}

}  // namespace wrapper_template
