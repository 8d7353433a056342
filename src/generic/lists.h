// The list wrappers of the generic collections, `_ListWrapper_<TAG>`: a managed List<T>
// through its one binding table `PyHost_gn_List_<TAG>`, over the operation templates
// of sequence_ops.h. A list describes a contiguous slice deletion by its lowest index,
// reserves room before an extension of known size, and reads its elements for a
// repetition by none, as the fixed array list does.
//
// An instantiation supplies a binding T:
//   using Form;                       the element form (element_forms.h)
//   using List;                       PyHost_gn_List_<TAG>
//   static PyTypeObject* type();      the wrapper type
//   static bool invalidate();         test-and-raise of the type's validity record
#pragma once

#include <cstdint>
#include <type_traits>

#include "generic/list_interface.h"

namespace gn {

// Elements the managed side hands over as finished Python objects: a list element
// always comes as an object (None for a null element), so no object at all is a
// failure, never an element.
template <class Form>
struct ListElement : Form {
    static PyObject* to_python(typename Form::Out raw) {
        if constexpr (std::is_same_v<typename Form::Out, PyObject*>) {
            if (raw == nullptr && !PyErr_Occurred()) {
                PyErr_SetString(PyExc_SystemError, "the managed list delivered no element");
                return nullptr;
            }
            return raw;
        } else {
            return Form::to_python(raw);
        }
    }
};

template <class T>
struct ListOps : IndexedMembers<ListElement<typename T::Form>, typename T::List>,
                 ResizingMembers<ListElement<typename T::Form>, typename T::List> {
    using Arg = typename ListElement<typename T::Form>::Arg;
    using L = typename T::List;
    static constexpr bool kReservesCapacity = true;
    static constexpr bool kCapacityBeyondInt32Overflows = true;
    static constexpr seqops::SliceDeletion kSliceDeletion = seqops::SliceDeletion::FromLowestIndexWhenContiguous;

    static int32_t length(void* h) { return L::template forward<"SqLength">(h); }
    static int32_t add(void* h, Arg* v) { return L::template forward<"Add">(h, element_of(v)); }
    static int32_t remove(void* h, Arg* v) { return L::template forward<"Remove">(h, element_of(v)); }
    static int32_t clear(void* h) { return L::template forward<"Clear">(h); }
    static int32_t contains(void* h, Arg* v) { return L::template forward<"SqContains">(h, element_of(v)); }
    static int32_t ensure_capacity(void* h, int32_t count) { return L::template forward<"EnsureCapacity">(h, count); }
};

// The class form of the type members (List and array tables): casts and tests take
// a bare handle.
template <class T, class Table>
struct HandleTypeMembers {
    static PyTypeObject* type() { return T::type(); }
    static bool invalidate() { return T::invalidate(); }
    static int32_t type_of(void** out) { return Table::btp_TypeOf(out); }
    static int32_t cast_to(VariantArg* value, void** out) { return Table::btp_CastTo(value, out); }
    static int32_t cast_as(void* handle, void** out) { return Table::template forward<"btp_CastAs">(handle, out); }
    static int32_t is_assignable(void* handle) { return Table::btp_IsAssignable(handle); }
    static int32_t reinterpret_obj(void* handle, void** out) {
        return Table::template forward<"btp_ReInterpretObj">(handle, out);
    }
};

template <class T>
struct ListWrapper : CollectionTypeBase<ListOps<T>, HandleTypeMembers<T, typename T::List>>,
                     IndexedSlots<ListOps<T>, true> {
    using Ops = ListOps<T>;
    using Types = HandleTypeMembers<T, typename T::List>;
    using Base = CollectionTypeBase<Ops, Types>;
    using Slots = IndexedSlots<Ops, true>;

    // casts and tests take a bare handle, and `_reinterpret_obj` reinterprets a managed object
    static inline auto methods =
        method_table(type_helper_methods<typemeth::ClassHelpers<Types>>(), seqtypes::list_methods<Ops>());

    static PyTypeObject make(const char* name, newfunc new_slot, getiterfunc iter) {
        return make_collection_type(name, new_slot, iter, &Slots::sequence, &Slots::mapping, methods.data(),
                                    Base::getset);
    }
};

}  // namespace gn
