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
#include "runtime/sequences/sequence_types.h"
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

// The indexed members, which the list-interface, List and array tables name alike
// (E: the element form the operations read); the elements are read by index.
template <class E, class L>
struct IndexedMembers {
    using Element = E;
    using Arg = typename Element::Arg;
    using Out = typename Element::Out;
    static constexpr bool kReadsByIteration = false;

    static int32_t count_of(void* h, Arg* v) { return L::template forward<"CountOf">(h, element_of(v)); }
    static int32_t get_item(void* h, int32_t i, Out* out) { return L::template forward<"SqGetItem">(h, i, out); }
    static Out get_item_nocheck(void* h, int32_t i) { return L::template forward<"SqGetItemNoCheck", Out>(h, i); }
    static int32_t set_item(void* h, int32_t i, Arg* v) { return L::template forward<"SqSetItem">(h, i, element_of(v)); }
    static int32_t set_item_nocheck(void* h, int32_t i, Arg* v) {
        return L::template forward<"SqSetItemNoChek">(h, i, element_of(v));
    }
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return L::template forward<"MpSetItems">(h, s, start, count, step);
    }
    static int32_t reverse(void* h) { return L::template forward<"Reverse">(h); }
    static int32_t sort(void* h, int32_t reversed) { return L::template forward<"Sort">(h, reversed); }
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, Arg* v) {
        return L::template forward<"IndexBy">(h, sg, start, eg, stop, element_of(v));
    }
};

// The positional insertions and removals and the in-place growth, which the
// list-interface and List tables name alike.
template <class Element, class L>
struct ResizingMembers {
    static constexpr bool kRemovable = true;

    static int32_t insert(void* h, int32_t i, typename Element::Arg* v) {
        return L::template forward<"Insert">(h, i, element_of(v));
    }
    static int32_t remove_at(void* h, int32_t i) { return L::template forward<"RemoveAt">(h, i); }
    static int32_t pop(void* h, int32_t given, int32_t i, typename Element::Out* out) {
        return L::template forward<"Pop">(h, given, i, out);
    }
    static int32_t inplace_concat(void* h, VariantArg* s) { return L::template forward<"SqInplaceConcat">(h, s); }
    static int32_t inplace_repeat(void* h, int32_t n) { return L::template forward<"SqInplaceRepeat">(h, n); }
    static int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
        return L::template forward<"MpRemoveItems">(h, start, count, step);
    }
};

// `_IListWrapper_<TAG>`: length, membership, append, remove and clear through the
// collection table, the rest through the list-interface table.
template <class T>
struct ListInterfaceOps : CollectionMembers<T>,
                          IndexedMembers<typename T::Form, typename T::IList>,
                          ResizingMembers<typename T::Form, typename T::IList> {
    // the collection members' element is the same form
    using Element = typename T::Form;
    using Arg = typename Element::Arg;
    using Out = typename Element::Out;
    static constexpr bool kReservesCapacity = false;
    static constexpr bool kRepeatOfNoneReadsNothing = true;
    static constexpr seqops::SliceDeletion kSliceDeletion = seqops::SliceDeletion::FromHighestIndex;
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

// A static type object of the generic kinds: the fixed collection type's shape
// (runtime/sequences/sequence_types.h), with the managed string form as its text.
inline PyTypeObject make_collection_type(const char* name, newfunc tp_new, getiterfunc iter,
                                         PySequenceMethods* sequence, PyMappingMethods* mapping,
                                         PyMethodDef* methods, PyGetSetDef* getset) {
    PyTypeObject type = collection_type(name, sequence, mapping, methods, getset, tp_new, iter);
    type.tp_repr = wrapClrObject_tp_str;
    return type;
}

using seqtypes::CollectionTypeBase;
using seqtypes::IndexedSlots;

// `_IColWrapper_<TAG>`: its slot and method tables.
template <class T>
struct CollectionWrapper : CollectionTypeBase<CollectionOps<T>, TypeMembers<T, typename T::ICol>>,
                           seqtypes::CollectionSlots<CollectionOps<T>, true> {
    using Ops = CollectionOps<T>;
    using Types = TypeMembers<T, typename T::ICol>;
    using Base = CollectionTypeBase<Ops, Types>;
    using Slots = seqtypes::CollectionSlots<Ops, true>;

    static inline auto methods = method_table(
        type_helper_methods<typemeth::InterfaceHelpers<Types>>(),
        seqtypes::sequence_methods<Ops, "append", "remove", "clear", "extend", "contains", "count", "copy">());

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        return make_collection_type(name, new_slot, iter, &Slots::sequence, nullptr, methods.data(), Base::getset);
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

    static inline auto methods =
        method_table(type_helper_methods<typemeth::InterfaceHelpers<Types>>(),
                     seqtypes::sequence_methods<Ops, "extend", "insert", "pop", "index", "count", "sort", "reverse",
                                                "copy", "append", "remove", "clear", "contains">());

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        return make_collection_type(name, new_slot, iter, &Slots::sequence, &Slots::mapping, methods.data(),
                                    Base::getset);
    }
};

}  // namespace gn
