// Managed interfaces that Python classes may implement: heap types made from a
// specification, subclassable, whose instances are bound to a managed object
// through the instance attribute `_zrvsc2p_handle`.
//
// Traits `P` add to those of helpers.h: slot() (the owned interface type),
// spec_name (the full type name), and slot_get_type / slot_extra_bind.
#pragma once

#include "helpers.h"
#include "runtime/errors/errors.h"

namespace wrapper_template {

// Subclassable, garbage-collected, and immutable from 3.10 on.
constexpr unsigned int interface_type_flags() {
#ifdef Py_TPFLAGS_IMMUTABLETYPE
    return Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_IMMUTABLETYPE;
#else
    return Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC;
#endif
}

inline bool is_exact(PyObject* self, PyObject* type) { return reinterpret_cast<PyObject*>(Py_TYPE(self)) == type; }

template <class P>
PyObject* interface_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
    if (reinterpret_cast<PyObject*>(type) == P::slot() && type_is_invalid<P>()) return nullptr;
    PyObject* self = type->tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    reinterpret_cast<PyDerivlTpObject*>(self)->weaklist = nullptr;
    return self;
}

int refuse_abstract_instantiation(const char* spec_name);

template <class P>
int interface_tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    if (is_exact(self, P::slot())) return refuse_abstract_instantiation(P::spec_name);
    return PyShRightmostSuper_Init(P::type(), self, args, kwargs);
}

template <class P>
PyObject* interface_tp_repr(PyObject* self) {
    if (is_exact(self, P::slot())) return wrapPyDerivlTp_tp_str(self);
    return PyShRightmostSuper_Repr(P::type(), self);
}

template <class P>
Py_hash_t interface_tp_hash(PyObject* self) {
    if (is_exact(self, P::slot())) return wrapPyDerivlTp_tp_hash(self);
    return PyShRightmostSuper_Hash(P::type(), self);
}

template <class P>
PyObject* interface_tp_richcompare(PyObject* self, PyObject* other, int op) {
    if (is_exact(self, P::slot())) return wrapPyDerivlTp_tp_richcompare(self, other, op);
    return PyShRightmostSuper_RichCompare(P::type(), self, other, op);
}

int refuse_dict_assignment();

template <class P>
int interface_set_dict(PyObject* self, PyObject* value, void* closure) {
    if (is_exact(self, P::slot())) return refuse_dict_assignment();
    return PyObject_GenericSetDict(self, value, closure);
}

#if !PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
// Before 3.8 the reference to the heap type is released only for exact instances.
template <class P>
void interface_tp_dealloc(PyObject* self) {
    wrapPyDerivlTp_tp_dealloc(self, P::type());
}
#endif

// The bound managed handle, or null with NotImplementedError naming the member.
void* bound_handle_or_raise(PyObject* self, PyObject* interface_type, const char* python_name, bool is_property);

// A value the getter returned together with an error is given back unconverted.
template <class P, size_t Slot, class R>
PyObject* interface_property_get(PyObject* self, const char* python_name) {
    void* handle = bound_handle_or_raise(self, P::slot(), python_name, true);
    if (handle == nullptr) return nullptr;
    // A subclass instance can be bound by Python code even when the interface's
    // members could not be bound: its slots are null then.
    if (type_is_invalid<P>()) return nullptr;
    typename R::native value = P::table().template fn<entry_point_t<R, void*>>(Slot)(handle);
    if (PyErr_Occurred()) {
        R::discard(value);
        return nullptr;
    }
    return R::to_py(value);
}

template <class P>
PyObject* wrap_bound(void* handle) {
    return fn_conv_clr_derivltp_to_py_derivltp(handle, P::type());
}

template <class P>
PyObject* interface_cast_to(PyObject* obj) {
    if (type_is_invalid<P>()) return nullptr;
    VariantArg value{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(obj, &value)) return cast_result(0, nullptr);
    void* out = nullptr;
    int32_t status = P::table().template fn<int32_t (*)(VariantArg*, void**)>(P::slot_cast_to)(&value, &out);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(out);
        return nullptr;
    }
    return finish_cast(status, [&] { return wrap_bound<P>(out); });
}

template <class P>
PyObject* interface_cast_as(PyObject* obj) {
    if (type_is_invalid<P>()) return nullptr;
    VariantArg value{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &value)) return cast_result(0, nullptr);
    void* out = nullptr;
    int32_t status = P::table().template fn<int32_t (*)(VariantArg*, void**)>(P::slot_cast_as)(&value, &out);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(out);
        return nullptr;
    }
    return finish_cast(status, [&] { return wrap_bound<P>(out); });
}

PyObject* unbound_get_type();

template <class P>
PyObject* interface_get_type(PyObject* self) {
    if (!is_exact(self, P::slot())) return get_type_of_subclass();
    void* bound = nullptr;
    if (!fn_get_clr_obj_handle_from_attr(self, &bound)) return unbound_get_type();
    if (type_is_invalid<P>()) return nullptr;
    void* handle = nullptr;
    int32_t status = P::table().template fn<int32_t (*)(void*, void**)>(P::slot_get_type)(bound, &handle);
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    if (status == 0) return raise_helper_failure(P::short_name, "btp_GetType");
    return wrpPye_tran_clr_to_py_FFFFFFF_Type(handle);
}

template <class P>
PyObject* interface_asserttp(PyObject* cls) {
    return PyBool_FromLong(cls == P::slot());
}

// Python to managed: a bound instance passes its handle, an unbound implementation
// itself (kind 2, for a managed proxy), anything else as any interface argument.
template <class P>
int pyinterface_to_clr(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        *out = VariantArg{0, nullptr};
        return 1;
    }
    int is_instance = PyObject_IsInstance(obj, P::slot());
    if (is_instance == 1) {
        void* handle = nullptr;
        if (fn_get_clr_obj_handle_from_attr(obj, &handle)) {
            *out = VariantArg{0, handle};
        } else {
            *out = VariantArg{2, obj};
        }
        return 1;
    }
    if (is_instance < 0) {
        if (PyShlErr_IsInterruption()) return 0;  // Ctrl-C in the instance test: no answer of it
        PyErr_Clear();
    }
    return interface_to_clr<P>(obj, out);
}

template <class P>
PyObject* pyinterface_to_py(const VariantArg& value) {
    if (value.kind == 2) {
        auto* obj = static_cast<PyObject*>(value.value);
        Py_INCREF(obj);
        return obj;
    }
    return wrap_bound<P>(value.value);
}

// Upcalls: interface_members.h.

}  // namespace wrapper_template
