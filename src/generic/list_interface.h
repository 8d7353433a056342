// The collection-interface and list-interface wrappers of the generic collections:
// `_IColWrapper_<TAG>` and `_IListWrapper_<TAG>`, written once over the element form.
// The operations are the templates of sequence_ops.h; what is here is how the two
// binding tables of a tag (`PyHost_gn_ICol_<TAG>`, `PyHost_gn_IList_<TAG>`) serve them,
// and the type objects.
//
// An instantiation supplies a binding T:
//   using Form;                       the element form (element_forms.h)
//   using ICol;                       PyHost_gn_ICol_<TAG>
//   using IList;                      PyHost_gn_IList_<TAG> (list interface only)
//   static PyTypeObject* type();      the wrapper type
//   static bool invalidate();         test-and-raise of the type's validity record
#pragma once

#include <cstdint>
#include <type_traits>

#include "generic/enumerators.h"
#include "runtime/fixed/fixed_collections.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/sequences/sequence_ops.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"

namespace gn {

// An element as the tables take it: scalars and handles by value, records by address.
template <class Arg>
auto element_of(Arg* arg) {
    if constexpr (std::is_arithmetic_v<Arg> || std::is_pointer_v<Arg>) {
        return *arg;
    } else if constexpr (requires { arg->record; }) {
        return &arg->record;  // the byte-array record, whose view storage lies beside it
    } else {
        return arg;
    }
}

// The members both kinds take from the collection-interface table.
template <class T>
struct CollectionMembers {
    using Element = typename T::Form;
    using Arg = typename Element::Arg;
    using C = typename T::ICol;

    static int32_t length(void* h) { return C::template forward<"SqLength">(h); }
    static int32_t contains(void* h, Arg* v) { return C::template forward<"SqContains">(h, element_of(v)); }
    static int32_t add(void* h, Arg* v) { return C::template forward<"Add">(h, element_of(v)); }
    static int32_t remove(void* h, Arg* v) { return C::template forward<"Remove">(h, element_of(v)); }
    static int32_t clear(void* h) { return C::template forward<"Clear">(h); }
};

// `_IColWrapper_<TAG>`: no indexing, so lists are built from its own enumeration.
template <class T>
struct CollectionOps : CollectionMembers<T> {
    using Arg = typename CollectionMembers<T>::Arg;
    using C = typename T::ICol;
    static constexpr bool kReadsByIteration = true;
    static constexpr bool kReservesCapacity = false;
    static constexpr bool kResultBeforeIterator = true;
    static constexpr const char* kMiscountMessage = "the collection was modified during the operation";

    static int32_t count_of(void* h, Arg* v) { return C::template forward<"CountOf">(h, element_of(v)); }
    static int32_t inplace_concat(void* h, VariantArg* s) { return C::template forward<"SqInplaceConcat">(h, s); }
    static int32_t inplace_repeat(void* h, int32_t n) { return C::template forward<"SqInplaceRepeat">(h, n); }
};

// `_IListWrapper_<TAG>`: length, membership, append, remove and clear through the
// collection table, the rest through the list-interface table.
template <class T>
struct ListInterfaceOps : CollectionMembers<T> {
    using Element = typename T::Form;
    using Arg = typename Element::Arg;
    using Out = typename Element::Out;
    using L = typename T::IList;
    static constexpr bool kReadsByIteration = false;
    static constexpr bool kRemovable = true;
    static constexpr bool kReservesCapacity = false;
    static constexpr bool kRepeatOfNoneReadsNothing = true;
    static constexpr seqops::SliceDeletion kSliceDeletion = seqops::SliceDeletion::FromHighestIndex;

    static int32_t count_of(void* h, Arg* v) { return L::template forward<"CountOf">(h, element_of(v)); }
    static int32_t get_item(void* h, int32_t i, Out* out) { return L::template forward<"SqGetItem">(h, i, out); }
    static Out get_item_nocheck(void* h, int32_t i) { return L::template forward<"SqGetItemNoCheck", Out>(h, i); }
    static int32_t set_item(void* h, int32_t i, Arg* v) { return L::template forward<"SqSetItem">(h, i, element_of(v)); }
    static int32_t set_item_nocheck(void* h, int32_t i, Arg* v) {
        return L::template forward<"SqSetItemNoChek">(h, i, element_of(v));
    }
    static int32_t insert(void* h, int32_t i, Arg* v) { return L::template forward<"Insert">(h, i, element_of(v)); }
    static int32_t remove_at(void* h, int32_t i) { return L::template forward<"RemoveAt">(h, i); }
    static int32_t pop(void* h, int32_t given, int32_t i, Out* out) {
        return L::template forward<"Pop">(h, given, i, out);
    }
    static int32_t inplace_concat(void* h, VariantArg* s) { return L::template forward<"SqInplaceConcat">(h, s); }
    static int32_t inplace_repeat(void* h, int32_t n) { return L::template forward<"SqInplaceRepeat">(h, n); }
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return L::template forward<"MpSetItems">(h, s, start, count, step);
    }
    static int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
        return L::template forward<"MpRemoveItems">(h, start, count, step);
    }
    static int32_t reverse(void* h) { return L::template forward<"Reverse">(h); }
    static int32_t sort(void* h, int32_t reversed) { return L::template forward<"Sort">(h, reversed); }
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, Arg* v) {
        return L::template forward<"IndexBy">(h, sg, start, eg, stop, element_of(v));
    }
};

// The binding of the type methods (typemeth, interface form) over a table with the
// four type members.
template <class T, class Table>
struct TypeMembers {
    static PyTypeObject* type() { return T::type(); }
    static bool invalidate() { return T::invalidate(); }
    static int32_t type_of(void** type_handle) { return Table::btp_TypeOf(type_handle); }
    static int32_t cast_to(VariantArg* value, void** out) { return Table::btp_CastTo(value, out); }
    static int32_t cast_as(VariantArg* value, void** out) { return Table::btp_CastAs(value, out); }
    static int32_t is_assignable(VariantArg* value) { return Table::btp_IsAssignable(value); }
};

template <class Fn>
PyCFunction as_method(Fn fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}

// The eight type helpers every generic wrapper type begins its methods with.
#define ORBYTE_GN_TYPE_HELPERS(M)                                                                       \
    {"_type_of", typemeth::type_of<M>, METH_STATIC | METH_NOARGS, nullptr},                             \
        {"_cast_to", typemeth::cast_to<M>, METH_STATIC | METH_O, nullptr},                              \
        {"_cast_from", typemeth::cast_from<M>, METH_O, nullptr},                                        \
        {"_reinterpret_obj", typemeth::reinterpret_refused<M>, METH_STATIC | METH_O, nullptr},          \
        {"_cast_as", typemeth::cast_as_variant<M>, METH_STATIC | METH_O, nullptr},                      \
        {"_is_assignable", typemeth::is_assignable_variant<M>, METH_STATIC | METH_O, nullptr},          \
        {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr}, {                                   \
        "_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr           \
    }

// A static type object of the generic kinds: the fixed collection type's shape
// (runtime/fixed/fixed_collections.h), with the managed string form as its text.
inline PyTypeObject make_collection_type(const char* name, newfunc tp_new, getiterfunc iter,
                                         PySequenceMethods* sequence, PyMappingMethods* mapping,
                                         PyMethodDef* methods, PyGetSetDef* getset) {
    PyTypeObject type = collection_type(name, sequence, mapping, methods, getset, tp_new, iter);
    type.tp_repr = wrapClrObject_tp_str;
    return type;
}

// What every generic collection wrapper type shares over its operations Ops and type
// members Types: the read-only `length` property and the creation slot.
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

// The sequence and mapping slots of the indexed kinds (list interface, List, array).
// `Grows`: the in-place concatenation and repetition slots are filled; an array, which
// keeps its length, leaves them empty, so `+=` and `*=` fall back to a new list.
template <class Ops, bool Grows>
struct IndexedSlots {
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
        seqops::sq_length<Ops>, seqops::sq_concat<Ops>,   seqops::sq_repeat<Ops>,
        seqops::sq_item<Ops>,   nullptr,                  seqops::sq_ass_item<Ops>,
        nullptr,                seqops::sq_contains<Ops>, inplace_concat(),
        inplace_repeat(),
    };

    static inline PyMappingMethods mapping = {
        seqops::sq_length<Ops>,
        seqops::mp_subscript<Ops>,
        seqops::mp_ass_subscript<Ops>,
    };
};

// `_IColWrapper_<TAG>`: its slot and method tables.
template <class T>
struct CollectionWrapper : CollectionTypeBase<CollectionOps<T>, TypeMembers<T, typename T::ICol>> {
    using Ops = CollectionOps<T>;
    using Types = TypeMembers<T, typename T::ICol>;
    using Base = CollectionTypeBase<Ops, Types>;

    static inline PySequenceMethods sequence = {
        seqops::sq_length<Ops>,   seqops::sq_concat<Ops>, seqops::sq_repeat<Ops>,
        nullptr,                  nullptr,                nullptr,
        nullptr,                  seqops::sq_contains<Ops>, seqops::sq_inplace_concat<Ops>,
        seqops::sq_inplace_repeat<Ops>,
    };

    static inline PyMethodDef methods[] = {
        ORBYTE_GN_TYPE_HELPERS(Types),
        {"append", seqops::append<Ops>, METH_O, nullptr},
        {"remove", seqops::remove<Ops>, METH_O, nullptr},
        {"clear", seqops::clear<Ops>, METH_NOARGS, nullptr},
        {"extend", seqops::extend<Ops>, METH_O, nullptr},
        {"contains", seqops::contains<Ops>, METH_O, nullptr},
        {"count", seqops::count<Ops>, METH_O, nullptr},
        {"copy", seqops::copy<Ops>, METH_NOARGS, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        return make_collection_type(name, new_slot, iter, &sequence, nullptr, methods, Base::getset);
    }
};

// `_IListWrapper_<TAG>`: its slot and method tables.
template <class T>
struct ListInterfaceWrapper : CollectionTypeBase<ListInterfaceOps<T>, TypeMembers<T, typename T::IList>>,
                              IndexedSlots<ListInterfaceOps<T>, true> {
    using Ops = ListInterfaceOps<T>;
    using Types = TypeMembers<T, typename T::IList>;
    using Base = CollectionTypeBase<Ops, Types>;
    using Slots = IndexedSlots<Ops, true>;

    static inline PyMethodDef methods[] = {
        ORBYTE_GN_TYPE_HELPERS(Types),
        {"extend", seqops::extend<Ops>, METH_O, nullptr},
        {"insert", seqops::insert<Ops>, METH_VARARGS, nullptr},
        {"pop", seqops::pop<Ops>, METH_VARARGS, nullptr},
        {"index", seqops::index<Ops>, METH_VARARGS, nullptr},
        {"count", seqops::count<Ops>, METH_O, nullptr},
        {"sort", as_method(seqops::sort<Ops>), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"reverse", seqops::reverse<Ops>, METH_NOARGS, nullptr},
        {"copy", seqops::copy<Ops>, METH_NOARGS, nullptr},
        {"append", seqops::append<Ops>, METH_O, nullptr},
        {"remove", seqops::remove<Ops>, METH_O, nullptr},
        {"clear", seqops::clear<Ops>, METH_NOARGS, nullptr},
        {"contains", seqops::contains<Ops>, METH_O, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        return make_collection_type(name, new_slot, iter, &Slots::sequence, &Slots::mapping, methods,
                                    Base::getset);
    }
};

}  // namespace gn
