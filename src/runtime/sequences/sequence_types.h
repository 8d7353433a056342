// The type objects of the sequence wrappers, the fixed ones of `_interop` and the
// generic kinds alike, over an operation binding Ops (sequence_ops.h) and a type
// binding Types (type_methods.h): the sequence and mapping slots, the sequence
// methods (each written once, listed by name in each type's order), the read-only
// `length` property, the creation slot, and the type object's shape.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/bindings/named_table.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/py_compat.h"
#include "runtime/sequences/sequence_ops.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/types/type_helpers.h"

namespace seqtypes {

template <class Fn>
PyCFunction as_method(Fn fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}

// One sequence method over Ops, by its Python name.
template <class Ops, bindings::MemberName Name>
PyMethodDef sequence_method() {
    using bindings::same_text;
    constexpr const char* name = Name.value;
    if constexpr (same_text(name, "append")) {
        return {"append", seqops::append<Ops>, METH_O, nullptr};
    } else if constexpr (same_text(name, "extend")) {
        return {"extend", seqops::extend<Ops>, METH_O, nullptr};
    } else if constexpr (same_text(name, "insert")) {
        return {"insert", seqops::insert<Ops>, METH_VARARGS, nullptr};
    } else if constexpr (same_text(name, "remove")) {
        return {"remove", seqops::remove<Ops>, METH_O, nullptr};
    } else if constexpr (same_text(name, "pop")) {
        return {"pop", seqops::pop<Ops>, METH_VARARGS, nullptr};
    } else if constexpr (same_text(name, "clear")) {
        return {"clear", seqops::clear<Ops>, METH_NOARGS, nullptr};
    } else if constexpr (same_text(name, "index")) {
        return {"index", seqops::index<Ops>, METH_VARARGS, nullptr};
    } else if constexpr (same_text(name, "count")) {
        return {"count", seqops::count<Ops>, METH_O, nullptr};
    } else if constexpr (same_text(name, "contains")) {
        return {"contains", seqops::contains<Ops>, METH_O, nullptr};
    } else if constexpr (same_text(name, "sort")) {
        return {"sort", as_method(seqops::sort<Ops>), METH_VARARGS | METH_KEYWORDS, nullptr};
    } else if constexpr (same_text(name, "reverse")) {
        return {"reverse", seqops::reverse<Ops>, METH_NOARGS, nullptr};
    } else {
        static_assert(same_text(name, "copy"), "no sequence method of this name");
        return {"copy", seqops::copy<Ops>, METH_NOARGS, nullptr};
    }
}

template <class Ops, bindings::MemberName... Names>
std::array<PyMethodDef, sizeof...(Names)> sequence_methods() {
    return {sequence_method<Ops, Names>()...};
}

// The methods of an array (no size change), and of a list, which adds the
// additions and removals before them.
template <class Ops>
auto array_methods() {
    return sequence_methods<Ops, "index", "count", "sort", "reverse", "copy", "contains">();
}

template <class Ops>
auto list_methods() {
    return method_parts(sequence_methods<Ops, "extend", "append", "insert", "remove", "pop", "clear">(),
                        array_methods<Ops>());
}

// The read-only `length` property and the creation slot of every collection type.
template <class Ops, class Types>
struct CollectionTypeBase {
    static inline PyGetSetDef getset[] = {
        {const_cast<char*>("length"), seqops::length_getter<Ops>, nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr, nullptr},
    };

    static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
        return typemeth::tp_new<Types>(type, args, kwargs);
    }
};

// The sequence slots of a collection without indexing; `Grows`: the in-place
// concatenation and repetition slots are filled.
template <class Ops, bool Grows>
struct CollectionSlots {
    static constexpr binaryfunc inplace_concat() {
        if constexpr (Grows) {
            return seqops::sq_inplace_concat<Ops>;
        } else {
            return nullptr;
        }
    }
    static constexpr ssizeargfunc inplace_repeat() {
        if constexpr (Grows) {
            return seqops::sq_inplace_repeat<Ops>;
        } else {
            return nullptr;
        }
    }

    static inline PySequenceMethods sequence = {
        seqops::sq_length<Ops>,   seqops::sq_concat<Ops>, seqops::sq_repeat<Ops>, nullptr,          nullptr,
        nullptr,                  nullptr,                seqops::sq_contains<Ops>, inplace_concat(),
        inplace_repeat(),
    };
};

// The sequence and mapping slots of the indexed kinds (list interface, List, array
// list, array). `Grows` as above: an array, which keeps its length, leaves the
// in-place slots empty, so `+=` and `*=` fall back to a new list.
template <class Ops, bool Grows>
struct IndexedSlots {
    static inline PySequenceMethods sequence = {
        seqops::sq_length<Ops>, seqops::sq_concat<Ops>,   seqops::sq_repeat<Ops>,
        seqops::sq_item<Ops>,   nullptr,                  seqops::sq_ass_item<Ops>,
        nullptr,                seqops::sq_contains<Ops>, CollectionSlots<Ops, Grows>::inplace_concat(),
        CollectionSlots<Ops, Grows>::inplace_repeat(),
    };

    static inline PyMappingMethods mapping = {
        seqops::sq_length<Ops>,
        seqops::mp_subscript<Ops>,
        seqops::mp_ass_subscript<Ops>,
    };
};

}  // namespace seqtypes

// A static collection wrapper type, the fixed ones and the generic ones alike
// (sealed_wrapper_type with the collection protocols and the `length` property).
constexpr PyTypeObject collection_type(const char* name, PySequenceMethods* sequence, PyMappingMethods* mapping,
                                       PyMethodDef* methods, PyGetSetDef* getset, newfunc tp_new,
                                       getiterfunc iter) {
    PyTypeObject type = sealed_wrapper_type(name, tp_new, methods);
    type.tp_as_sequence = sequence;
    type.tp_as_mapping = mapping;
    type.tp_iter = iter;
    type.tp_getset = getset;
    return type;
}
