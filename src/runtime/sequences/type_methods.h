// The type methods (`_type_of`, `_cast_to`, `_cast_as`, `_cast_from`,
// `_is_assignable`, `_reinterpret_obj`), creation slot and argument and result
// converters of the fixed collection, list, array and collection-base wrappers,
// written once over a type binding T:
//   static PyTypeObject* type();
//   static bool invalidate();          test-and-raise: true, with TypeError raised, when not valid
//   static const char* value_name();   the managed type named in the converter's message
//   static int32_t type_of(void** type_handle);                       "btp_TypeOf"
//   static int32_t cast_to(VariantArg* value, void** out);            "btp_CastTo"
// Interface form (the value to test or convert travels as a VariantArg):
//   static int32_t is_assignable(VariantArg*);  static int32_t cast_as(VariantArg*, void**);
//   static bool python_fallback(PyObject* obj, VariantArg* out);  what the argument converter
//       accepts of Python objects without a managed object behind them
// Class form (a bare handle travels):
//   static int32_t is_assignable(void*);  static int32_t cast_as(void*, void**);
//   static int32_t reinterpret_obj(void* object_handle, void** out);
#pragma once

#include <cstdint>

#include "runtime/objects/handles.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/objects/reinterpret.h"
#include "runtime/sequences/sequence_ops.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/types/type_helpers.h"

namespace typemeth {

// What a list argument may travel as when no managed object stands behind it: a
// list is proxied as a list (kind 2), any other sized sequence read by index (kind 3).
inline bool list_or_sequence_proxy(PyObject* obj, VariantArg* out) {
    if (PyList_Check(obj)) {
        out->kind = 2;
    } else if (PySequence_Check(obj) && seqops::has_sequence_length(obj)) {
        out->kind = 3;
    } else {
        return false;
    }
    out->value = obj;
    return true;
}

// A cast result without an object.
inline PyObject* empty_cast_result(int status) {
    if (!fn_tethra_capsule_ready()) return nullptr;
    return PyShCastOpResult_New(status, nullptr);
}

// The outcome of a managed cast whose converted handle is `out` (owned).
template <class T>
PyObject* finish_cast(int32_t status, void* out) {
    if (PyErr_Occurred()) {
        fn_release_handle_keeping_error(out, false, nullptr);
        return nullptr;
    }
    if (status == 0) {
        fn_release_handle_keeping_error(out, false, nullptr);
        return empty_cast_result(0);
    }
    if (!fn_tethra_capsule_ready()) {
        fn_release_handle_keeping_error(out, false, nullptr);
        return nullptr;
    }
    PyObject* wrapper = fn_conv_clr_sealtp_to_py_sealtp(out, T::type());
    if (wrapper == nullptr) return PyErr_Occurred() ? nullptr : PyShCastOpResult_New(status, nullptr);
    PyObject* result = PyShCastOpResult_New(status, wrapper);
    Py_DECREF(wrapper);
    return result;
}

template <class T>
PyObject* tp_new(PyTypeObject* type, PyObject*, PyObject*) {
    if (T::invalidate()) return nullptr;
    PyObject* obj = type->tp_alloc(type, 0);
    if (obj == nullptr) return nullptr;
    reinterpret_cast<PySealTpObject*>(obj)->handle = nullptr;
    return obj;
}

template <class T>
PyObject* type_of(PyObject*, PyObject*) {
    if (T::invalidate()) return nullptr;
    void* handle = nullptr;
    T::type_of(&handle);
    if (PyErr_Occurred()) {
        fn_release_handle_keeping_error(handle, false, nullptr);
        return nullptr;
    }
    return wrpPye_tran_clr_to_py_FFFFFFF_Type(handle);
}

// A managed cast of the value `find` reads from `obj` (Found: the record or handle it
// fills); a value with nothing managed behind it is not convertible.
template <class T, class Found, class Find, class Cast>
PyObject* cast_found(PyObject* obj, Find find, Cast cast) {
    if (T::invalidate()) return nullptr;
    Found found{};
    if (!find(obj, &found)) return empty_cast_result(0);
    void* out = nullptr;
    int32_t status = cast(found, &out);
    return finish_cast<T>(status, out);
}

// The type test of the value `obj` stands for; `ask` puts the question to the table.
template <class T, class Ask>
PyObject* is_assignable_found(PyObject* obj, Ask ask) {
    if (T::invalidate()) return nullptr;
    VariantArg record{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record)) Py_RETURN_FALSE;
    int32_t assignable = ask(record);
    // a managed failure is an error, not a "no"
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(assignable != 0);
}

template <class T>
PyObject* cast_to(PyObject*, PyObject* obj) {
    return cast_found<T, VariantArg>(obj, fn_conv_py_obj_to_clr_gen_handle,
                                     [](VariantArg& record, void** out) { return T::cast_to(&record, out); });
}

template <class T>
PyObject* cast_from(PyObject*, PyObject*) {
    return empty_cast_result(0);
}

// ---- interface form

template <class T>
PyObject* cast_as_variant(PyObject*, PyObject* obj) {
    return cast_found<T, VariantArg>(obj, fn_conv_py_obj_to_clr_gen_not_null_handle,
                                     [](VariantArg& record, void** out) { return T::cast_as(&record, out); });
}

template <class T>
PyObject* is_assignable_variant(PyObject*, PyObject* obj) {
    return is_assignable_found<T>(obj, [](VariantArg& record) { return T::is_assignable(&record); });
}

template <class T>
PyObject* reinterpret_refused(PyObject*, PyObject* obj) {
    PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(obj)->tp_name,
                 T::type()->tp_name);
    return nullptr;
}

template <class T>
int arg_variant(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    if (Py_TYPE(obj) == T::type()) {
        out->kind = 0;
        out->value = seqops::handle_of(obj);
        return 1;
    }
    VariantArg found{0, nullptr};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &found)) {
        if (T::invalidate()) return 0;
        int32_t assignable = T::is_assignable(&found);
        if (PyErr_Occurred()) return 0;
        if (assignable != 0) {
            *out = found;
            return 1;
        }
    } else if (T::python_fallback(obj, out)) {
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", T::value_name(), Py_TYPE(obj)->tp_name);
    return 0;
}

template <class T>
PyObject* result_variant(const VariantArg& value) {
    return fn_conv_clr_icnpt_to_py_icnpt(value, T::type());
}

// ---- class form

template <class T>
PyObject* cast_as_handle(PyObject*, PyObject* obj) {
    return cast_found<T, void*>(obj, fn_conv_py_obj_to_clr_refobj_not_null_handle,
                                [](void* handle, void** out) { return T::cast_as(handle, out); });
}

template <class T>
PyObject* is_assignable_handle(PyObject*, PyObject* obj) {
    return is_assignable_found<T>(obj, [](VariantArg& record) { return T::is_assignable(record.value); });
}

// A failure status without an error wraps what was delivered (None for nothing).
template <class T>
PyObject* reinterpret_obj(PyObject*, PyObject* obj) {
    if (T::invalidate()) return nullptr;
    return reinterpret_object(obj, T::type(), T::reinterpret_obj,
                              [](void* out) { return fn_conv_clr_sealtp_to_py_sealtp(out, T::type()); });
}

template <class T>
int arg_handle(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    if (PyObject_TypeCheck(obj, T::type())) {
        out->kind = 0;
        out->value = seqops::handle_of(obj);
        return 1;
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
        if (T::invalidate()) return 0;
        int32_t assignable = T::is_assignable(handle);
        if (PyErr_Occurred()) return 0;
        if (assignable != 0) {
            out->kind = 0;
            out->value = handle;
            return 1;
        }
    } else if (list_or_sequence_proxy(obj, out)) {
        return 1;
    }
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", T::value_name(), Py_TYPE(obj)->tp_name);
    return 0;
}

// Kind 0 wraps the handle as a new T. A Python object (kind 2, or 6 owned) is
// returned as it is; no other kind may be taken for a handle.
template <class T>
PyObject* result_handle(const VariantArg& value) {
    if (value.kind == 0) return fn_conv_clr_sealtp_to_py_sealtp(value.value, T::type());
    return fn_conv_clr_icnpt_to_py_icnpt(value, T::type());
}

// A type binding over a hand-written table with the type members (bindings/type_members.h):
// Name is the managed type the argument converter's message names. The value to
// test or convert travels as the table takes it.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), const char* Name>
struct TableBinding {
    static PyTypeObject* type() { return Type; }
    static bool invalidate() { return Invalidate(); }
    static const char* value_name() { return Name; }
    static int32_t type_of(void** out) { return Table::btp_TypeOf(out); }
    static int32_t cast_to(VariantArg* v, void** out) { return Table::btp_CastTo(v, out); }
    template <class Value>
    static int32_t cast_as(Value v, void** out) {
        return Table::btp_CastAs(v, out);
    }
    template <class Value>
    static int32_t is_assignable(Value v) {
        return Table::btp_IsAssignable(v);
    }
    static int32_t reinterpret_obj(void* h, void** out) { return Table::btp_ReInterpretObj(h, out); }
};

// The interface form also says what its argument converter accepts of Python objects
// with no managed object behind them.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), const char* Name,
          bool (*Fallback)(PyObject*, VariantArg*)>
struct InterfaceBinding : TableBinding<Table, Type, Invalidate, Name> {
    static bool python_fallback(PyObject* obj, VariantArg* out) { return Fallback(obj, out); }
};

// The type helpers of T (type_helpers.h) in the interface form: tests and casts
// take a VariantArg, and `_reinterpret_obj` is refused.
template <class T>
struct InterfaceHelpers : SealedHelpers {
    static constexpr PyCFunction type_of = typemeth::type_of<T>;
    static constexpr PyCFunction cast_to = typemeth::cast_to<T>;
    static constexpr PyCFunction cast_from = typemeth::cast_from<T>;
    static constexpr PyCFunction reinterpret_obj = reinterpret_refused<T>;
    static constexpr PyCFunction cast_as = cast_as_variant<T>;
    static constexpr PyCFunction is_assignable = is_assignable_variant<T>;
};

// The class form: tests and casts take a bare handle, and a managed object is reinterpreted.
template <class T>
struct ClassHelpers : SealedHelpers {
    static constexpr PyCFunction type_of = typemeth::type_of<T>;
    static constexpr PyCFunction cast_to = typemeth::cast_to<T>;
    static constexpr PyCFunction cast_from = typemeth::cast_from<T>;
    static constexpr PyCFunction reinterpret_obj = typemeth::reinterpret_obj<T>;
    static constexpr PyCFunction cast_as = cast_as_handle<T>;
    static constexpr PyCFunction is_assignable = is_assignable_handle<T>;
};

}  // namespace typemeth
