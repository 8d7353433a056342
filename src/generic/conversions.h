// Collection arguments of the generic kinds that need no wrapper type of their own:
// the enumerable converters and the argument-only array and List converters. A
// Python list or sequence is not copied but handed over as itself (kind 2 or 3);
// a wrapped managed object is accepted when the managed side finds it assignable.
//
// Table: the binding table whose "btp_IsAssignable" decides; State: the converter's
// validity record (the table alone), consulted only for wrapped managed objects.
#pragma once

#include <cstdint>

#include "runtime/bindings/host_state.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/objects/handles.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"

namespace gn {

inline int refuse_argument(PyObject* obj, const char* value_name) {
    PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", value_name, Py_TYPE(obj)->tp_name);
    return 0;
}

// Arrays and Lists: None; a wrapped managed reference object the managed side
// accepts (value-type wrappers do not count); a list (kind 2) or a sequence with a
// length (kind 3). Sets, dicts and generators are refused.
template <class Table, const PyHostState& (*State)()>
int argument_only_to_clr(PyObject* obj, VariantArg* out, const char* value_name) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
        if (PyHostState_raise(State())) return 0;
        int32_t assignable = Table::btp_IsAssignable(handle);
        // a managed failure is that failure, not a "no"
        if (PyErr_Occurred()) return 0;
        if (assignable == 0) return refuse_argument(obj, value_name);
        out->kind = 0;
        out->value = handle;
        return 1;
    }
    if (PyErr_Occurred()) return 0;
    if (typemeth::list_or_sequence_proxy(obj, out)) return 1;
    return refuse_argument(obj, value_name);
}

// Enumerables: None; a wrapped managed object the managed side accepts; any Python
// object that can be iterated (kind 2).
template <class Table, const PyHostState& (*State)()>
int iterable_to_clr(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    VariantArg found{0, nullptr};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &found)) {
        if (PyHostState_raise(State())) return 0;
        int32_t assignable = Table::btp_IsAssignable(&found);
        if (PyErr_Occurred()) return 0;
        if (assignable == 0) return refuse_argument(obj, "IEnumerable");
        *out = found;
        return 1;
    }
    if (PyErr_Occurred()) return 0;
    if (Py_TYPE(obj)->tp_iter != nullptr || PySequence_Check(obj)) {
        out->kind = 2;
        out->value = obj;
        return 1;
    }
    return refuse_argument(obj, "IEnumerable");
}

}  // namespace gn
