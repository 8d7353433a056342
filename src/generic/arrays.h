// The array wrappers of the generic collections, `_ArrayWrapper_<TAG>`: a managed
// one-dimensional T[] through its binding table `PyHost_gn_Array_<TAG>`, over the
// operation templates of sequence_ops.h. An array keeps its length: deletion and
// every size change are refused, and `+=` / `*=` fall back to concatenation and
// repetition, which rebind the name to a new Python list. Every array type derives
// from the fixed `_ArrayWrapper`, so it passes wherever that type is taken.
//
// An instantiation supplies a binding T:
//   using Form;                       the element form (element_forms.h)
//   using Array;                      PyHost_gn_Array_<TAG>
//   static PyTypeObject* type();      the wrapper type
//   static bool invalidate();         test-and-raise of the type's validity record
#pragma once

#include <cstdint>

#include "generic/lists.h"
#include "runtime/fixed/fixed_collections.h"

namespace gn {

template <class T>
struct ArrayOps : IndexedMembers<ListElement<typename T::Form>, typename T::Array> {
    using Arg = typename ListElement<typename T::Form>::Arg;
    using A = typename T::Array;
    static constexpr bool kRemovable = false;
    static constexpr bool kDeletionRefusedAsTypeError = true;

    static int32_t length(void* h) { return A::template forward<"SqLength">(h); }
    static int32_t contains(void* h, Arg* v) { return A::template forward<"SqContains">(h, element_of(v)); }
};

template <class T>
struct ArrayWrapper : CollectionTypeBase<ArrayOps<T>, HandleTypeMembers<T, typename T::Array>>,
                      IndexedSlots<ArrayOps<T>, false> {
    using Ops = ArrayOps<T>;
    using Types = HandleTypeMembers<T, typename T::Array>;
    using Base = CollectionTypeBase<Ops, Types>;
    using Slots = IndexedSlots<Ops, false>;

    static inline auto methods =
        method_table(type_helper_methods<typemeth::ClassHelpers<Types>>(), seqtypes::array_methods<Ops>());

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        PyTypeObject type = make_collection_type(name, new_slot, iter, &Slots::sequence, &Slots::mapping,
                                                 methods.data(), Base::getset);
        type.tp_base = &wrpPye_tyds_ArrayWrapper;
        return type;
    }
};

}  // namespace gn
