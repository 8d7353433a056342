/*
 * Defines six Python wrapper types over managed collections by binding tables of managed functions
 * to shared sequence templates. For each type, an operations struct forwards to the tables, a type
 * binding carries its name, type object and validity check, and FixedCollection joins both into
 * slots, methods and a static PyTypeObject. Validity is kept in one record per type, computed on
 * first use from its own table and those it references. The converters use the same type bindings
 * as the type objects. The types have to pass through fixed_collections_register_types, which
 * readies them, before Python code can use them.
 */
#include "runtime/fixed/fixed_collections.h"

#include "runtime/sequences/sequence_types.h"
#include "runtime/sequences/type_methods.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/objects/handles.h"
#include "runtime/sequences/sequence_ops.h"
#include "runtime/values/variant_classification.h"
#include "runtime/objects/wrapper_base.h"

extern "C" {
// The enumerable wrapper's iteration slot, which every collection type here shares.
// Declared here until fixed_wrappers.h publishes it.
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);
}

// ---------------------------------------------------------------- validity records

namespace {

// Turns the table's singleton into a plain function, so that it can be handed to
// PyHostState_compute as a query. Note the sense: true means that the table cannot be used.
template <class Table>
bool own_table_is_not_valid(std::string& message) {
    return table_is_not_valid(Table::get_instance(), message);
}

// The record of a type: its own table first, then the `Referenced` queries (a
// null-terminated list); computed once, by whichever of its users comes first.
template <class Table, auto& Referenced>
const PyHostState& record_of() {
    // Each pair of Table and Referenced has its own static. C++ runs the initializer once even
    // when threads arrive together, but entering it again from within is undefined, so a query in
    // Referenced must not lead back to the same record. A later change to a table is not noticed.
    static const PyHostState state = PyHostState_compute(own_table_is_not_valid<Table>, Referenced);
    return state;
}

// Leaves message untouched when the record is valid, so callers should read it only after a true
// result.
bool record_is_not_valid(const PyHostState& state, std::string& message) {
    if (!state.invalid) return false;
    message = state.message;
    return true;
}

// What the records reference: the enumerable table, behind the ICollection table,
// behind the IList table.
constexpr host_state_query_t kEnumerable[] = {wrpPye_bltp_iterable_is_not_valid, nullptr};
constexpr host_state_query_t kCollection[] = {wrpPye_bltp_icollection_is_not_valid, wrpPye_bltp_iterable_is_not_valid,
                                              nullptr};
// With the type's own table in front, a ColBase record covers four tables: its own, IList,
// ICollection and the enumerable one.
constexpr host_state_query_t kList[] = {wrpPye_bltp_ilist_is_not_valid, wrpPye_bltp_icollection_is_not_valid,
                                        wrpPye_bltp_iterable_is_not_valid, nullptr};

}  // namespace

// This and the IList query below look at a single table and not at the aggregate record. The lists
// above therefore have to name each further table themselves.
bool wrpPye_bltp_icollection_is_not_valid(std::string& message) {
    return own_table_is_not_valid<PyHost_ph_ICol>(message);
}
bool wrpPye_bltp_ilist_is_not_valid(std::string& message) { return own_table_is_not_valid<PyHost_ph_IList>(message); }

const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state() { return record_of<PyHost_ph_ICol, kEnumerable>(); }
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state() { return record_of<PyHost_ph_IList, kCollection>(); }
// The array and the array list have length and item functions in their own tables, so they
// reference only the enumerable table besides.
const PyHostState& wrpPye_uafn_array_get_aggregate_host_state() { return record_of<PyHost_ph_Array, kEnumerable>(); }
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state() {
    return record_of<PyHost_ph_ArrList, kEnumerable>();
}
// The wrapper of this type works through the IList operations, and those take the length from the
// ICollection table, so both tables belong in its record.
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state() { return record_of<PyHost_ph_ColBase, kList>(); }
// Only the ICollection operations are used for this type, so the IList table is left out and
// cannot make it invalid.
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state() {
    return record_of<PyHost_ph_RoColBase, kCollection>();
}

// From here on the queries answer from the cached record, which takes in the referenced tables as
// well as the type's own.
bool wrpPye_bltp_array_is_not_valid(std::string& message) {
    return record_is_not_valid(wrpPye_uafn_array_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_arrlist_is_not_valid(std::string& message) {
    return record_is_not_valid(wrpPye_uafn_arrlist_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_colbase_is_not_valid(std::string& message) {
    return record_is_not_valid(wrpPye_uafn_colbase_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_rocolbase_is_not_valid(std::string& message) {
    return record_is_not_valid(wrpPye_uafn_rocolbase_get_aggregate_host_state(), message);
}

// These are passed as template arguments to the type bindings below, so each type needs a function
// of its own that takes no arguments.
bool wrpPye_uafn_icol_invalidate() { return PyHostState_raise(wrpPye_uafn_icol_get_aggregate_host_state()); }
bool wrpPye_uafn_ilist_invalidate() { return PyHostState_raise(wrpPye_uafn_ilist_get_aggregate_host_state()); }
bool wrpPye_uafn_array_invalidate() { return PyHostState_raise(wrpPye_uafn_array_get_aggregate_host_state()); }
bool wrpPye_uafn_arrlist_invalidate() { return PyHostState_raise(wrpPye_uafn_arrlist_get_aggregate_host_state()); }
bool wrpPye_uafn_colbase_invalidate() { return PyHostState_raise(wrpPye_uafn_colbase_get_aggregate_host_state()); }
bool wrpPye_uafn_rocolbase_invalidate() { return PyHostState_raise(wrpPye_uafn_rocolbase_get_aggregate_host_state()); }

// ---------------------------------------------------------------- bindings of the templates

namespace {

using seqops::ObjectElement;
using seqops::SliceDeletion;

// The length of a list always comes from the ICollection table.
struct IColOps {
    using Element = ObjectElement;
    using C = PyHost_ph_ICol;
    // There is no get_item in this struct, so elements can be reached only by iterating. The
    // indexed operations below set this to false.
    static constexpr bool kReadsByIteration = true;

    // The operations are static and keep no data; which collection is meant travels in h alone.
    // The member name is a template argument, so it is fixed when the code is compiled.
    static int32_t length(void* h) { return C::forward<"SqLength">(h); }
    static int32_t contains(void* h, VariantArg* v) { return C::forward<"SqContains">(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return C::forward<"CountOf">(h, v); }
};

// The removals and additions, which the IList and array-list tables name alike.
template <class L>
struct ResizingOps {
    // Goes with the removal functions below. ArrayOps has none of them and sets its flag to false;
    // the flag and the functions must change together.
    static constexpr bool kRemovable = true;

    // L is a template parameter, so the word template is needed here; without it the compiler
    // would read the < after forward as a comparison.
    static int32_t remove_at(void* h, int32_t i) { return L::template forward<"RemoveAt">(h, i); }
    static int32_t add(void* h, VariantArg* v) { return L::template forward<"Add">(h, v); }
    static int32_t insert(void* h, int32_t i, VariantArg* v) { return L::template forward<"Insert">(h, i, v); }
    static int32_t remove(void* h, VariantArg* v) { return L::template forward<"Remove">(h, v); }
    static int32_t pop(void* h, int32_t given, int32_t i, PyObject** out) {
        return L::template forward<"Pop">(h, given, i, out);
    }
    static int32_t clear(void* h) { return L::template forward<"Clear">(h); }
    static int32_t inplace_concat(void* h, VariantArg* s) { return L::template forward<"SqInplaceConcat">(h, s); }
    static int32_t inplace_repeat(void* h, int32_t count) { return L::template forward<"SqInplaceRepeat">(h, count); }
    // A slice is passed as start, count and step, not as start and stop. Counted from the lowest
    // index, items 1, 3 and 5 are start 1, count 3, step 2.
    static int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
        return L::template forward<"MpRemoveItems">(h, start, count, step);
    }
};

// The indexed members, which the IList, array and array-list tables name alike but
// for the unchecked store (`SetNoCheck`).
template <class A, bindings::MemberName SetNoCheck>
struct IndexedTableOps {
    using Element = ObjectElement;
    static constexpr bool kReadsByIteration = false;

    static int32_t contains(void* h, VariantArg* v) { return A::template forward<"SqContains">(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return A::template forward<"CountOf">(h, v); }
    static int32_t get_item(void* h, int32_t i, PyObject** out) { return A::template forward<"SqGetItem">(h, i, out); }
    // Returns the object itself and not a status with an out parameter, so the return type is
    // given to forward explicitly.
    static PyObject* get_item_nocheck(void* h, int32_t i) {
        return A::template forward<"SqGetItemNoCheck", PyObject*>(h, i);
    }
    static int32_t set_item(void* h, int32_t i, VariantArg* v) { return A::template forward<"SqSetItem">(h, i, v); }
    // The tables spell this member in two ways, "SqSetItemNoCheck" for IList and "SqSetItemNoChek"
    // for the array and the array list. The string must match the table's own spelling, so the
    // name comes in as a parameter.
    static int32_t set_item_nocheck(void* h, int32_t i, VariantArg* v) {
        return A::template forward<SetNoCheck>(h, i, v);
    }
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return A::template forward<"MpSetItems">(h, s, start, count, step);
    }
    static int32_t reverse(void* h) { return A::template forward<"Reverse">(h); }
    static int32_t sort(void* h, int32_t reversed) { return A::template forward<"Sort">(h, reversed); }
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, VariantArg* v) {
        return A::template forward<"IndexBy">(h, sg, start, eg, stop, v);
    }
};

// Both bases forward to the same table and share no member names, so a call such as IListOps::pop
// is unambiguous. Adding a name to one base that the other already has would break that.
struct IListOps : IndexedTableOps<PyHost_ph_IList, "SqSetItemNoCheck">, ResizingOps<PyHost_ph_IList> {
    static constexpr SliceDeletion kSliceDeletion = SliceDeletion::FromHighestIndex;
    // No ensure_capacity is defined for IList, in keeping with this flag; turning it on would need
    // such a function.
    static constexpr bool kReservesCapacity = false;

    // Hands the same h to a different table, so a valid IList table alone is not enough to work
    // with a list.
    static int32_t length(void* h) { return IColOps::length(h); }
};

// A fixed-size array: no removal, no addition.
struct ArrayOps : IndexedTableOps<PyHost_ph_Array, "SqSetItemNoChek"> {
    // Matches the base list above, which leaves out ResizingOps: the struct has no add, insert,
    // pop or clear to call.
    static constexpr bool kRemovable = false;

    static int32_t length(void* h) { return PyHost_ph_Array::forward<"SqLength">(h); }
};

// The array list describes a contiguous slice deletion by its lowest index, and
// reserves room before an extension of known size.
struct ArrListOps : IndexedTableOps<PyHost_ph_ArrList, "SqSetItemNoChek">, ResizingOps<PyHost_ph_ArrList> {
    using L = PyHost_ph_ArrList;
    static constexpr SliceDeletion kSliceDeletion = SliceDeletion::FromLowestIndexWhenContiguous;
    static constexpr bool kReservesCapacity = true;

    static int32_t length(void* h) { return L::forward<"SqLength">(h); }
    // Only this struct has the function, matching kReservesCapacity above.
    static int32_t ensure_capacity(void* h, int32_t count) { return L::forward<"EnsureCapacity">(h, count); }
};

// ---- type bindings

constexpr char kListName[] = "List";
// These are named arrays because C++ does not accept a string literal as a template argument for a
// const char* parameter.
constexpr char kArrayName[] = "Array";
constexpr char kArrListName[] = "ArrayList";
constexpr char kColBaseName[] = "CollectionBase";
constexpr char kRoColBaseName[] = "ReadOnlyCollectionBase";

// Nothing in this signature ties the four arguments together: one type's object with another
// type's invalidate function would still match it. Check them as a set when adding a binding.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), const char* Name>
using TypeBinding = typemeth::TableBinding<Table, Type, Invalidate, Name>;

// The interfaces name the managed List in their converter's message.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), bool (*Fallback)(PyObject*, VariantArg*)>
using InterfaceType = typemeth::InterfaceBinding<Table, Type, Invalidate, kListName, Fallback>;

// any sized iterable, which the managed side reads through the collection callbacks
bool sized_iterable_proxy(PyObject* obj, VariantArg* out) {
    // Both tests must pass; a generator, for example, can be iterated but has no length. On false,
    // out has not been written to.
    if (!PyShlObject_HasLength(obj) || !PyShlObject_HasIter(obj)) return false;
    out->kind = 2;
    // Stored without adding a reference, so obj must stay alive for as long as out is in use.
    out->value = obj;
    return true;
}

using IColType =
    InterfaceType<PyHost_ph_ICol, &wrpPye_tyds_IColWrapper, wrpPye_uafn_icol_invalidate, sized_iterable_proxy>;
using IListType = InterfaceType<PyHost_ph_IList, &wrpPye_tyds_IListWrapper, wrpPye_uafn_ilist_invalidate,
                                typemeth::list_or_sequence_proxy>;
using ArrayType = TypeBinding<PyHost_ph_Array, &wrpPye_tyds_ArrayWrapper, wrpPye_uafn_array_invalidate, kArrayName>;
using ArrListType =
    TypeBinding<PyHost_ph_ArrList, &wrpPye_tyds_ArrListWrapper, wrpPye_uafn_arrlist_invalidate, kArrListName>;
using ColBaseType =
    TypeBinding<PyHost_ph_ColBase, &wrpPye_tyds_ColBaseWrapper, wrpPye_uafn_colbase_invalidate, kColBaseName>;
using RoColBaseType =
    TypeBinding<PyHost_ph_RoColBase, &wrpPye_tyds_RoColBaseWrapper, wrpPye_uafn_rocolbase_invalidate, kRoColBaseName>;

}  // namespace

// ---------------------------------------------------------------- converters

extern "C" {

// The two interfaces go through arg_variant, since their bindings carry a fallback that lets a
// suitable Python object stand where a managed collection is expected. The four classes below go
// through arg_handle and their bindings have no fallback.
int wrpPye_conv_py_to_clr_icollection(PyObject* obj, VariantArg* out) {
    return typemeth::arg_variant<IColType>(obj, out);
}
int wrpPye_conv_py_to_clr_ilist(PyObject* obj, VariantArg* out) { return typemeth::arg_variant<IListType>(obj, out); }
int wrpPye_conv_py_to_clr_array(PyObject* obj, VariantArg* out) { return typemeth::arg_handle<ArrayType>(obj, out); }
int wrpPye_conv_py_to_clr_arrlist(PyObject* obj, VariantArg* out) {
    return typemeth::arg_handle<ArrListType>(obj, out);
}
int wrpPye_conv_py_to_clr_colbase(PyObject* obj, VariantArg* out) {
    return typemeth::arg_handle<ColBaseType>(obj, out);
}
int wrpPye_conv_py_to_clr_rocolbase(PyObject* obj, VariantArg* out) {
    return typemeth::arg_handle<RoColBaseType>(obj, out);
}

// Results are split the same way as arguments, variants for the interfaces and handles for the
// classes. A type that changes sides must change in both directions.
PyObject* wrpPye_conv_clr_to_py_icollection(const VariantArg& value) {
    return typemeth::result_variant<IColType>(value);
}
PyObject* wrpPye_conv_clr_to_py_ilist(const VariantArg& value) { return typemeth::result_variant<IListType>(value); }
PyObject* wrpPye_conv_clr_to_py_array(const VariantArg& value) { return typemeth::result_handle<ArrayType>(value); }
PyObject* wrpPye_conv_clr_to_py_arrlist(const VariantArg& value) { return typemeth::result_handle<ArrListType>(value); }
PyObject* wrpPye_conv_clr_to_py_colbase(const VariantArg& value) { return typemeth::result_handle<ColBaseType>(value); }
PyObject* wrpPye_conv_clr_to_py_rocolbase(const VariantArg& value) {
    return typemeth::result_handle<RoColBaseType>(value);
}

}  // extern "C"

// ---------------------------------------------------------------- Python types

namespace {

using seqtypes::sequence_methods;

// The slot, method and property tables of a type, from the templates the generic
// kinds use: Ops reads the data, Types answers the type helpers (Helpers: their form),
// Slots gives the protocols and Methods the sequence methods in the type's order.
// The collection bases serve the data through the ICollection or IList operations
// with their own type helpers.
template <class Ops, class Types, template <class> class Helpers, class Slots, auto Methods>
struct FixedCollection : seqtypes::CollectionTypeBase<Ops, Types> {
    // The type object keeps only a pointer to this table, so the table must live as long as the
    // type does. A static member gives each instantiation one that lasts for the whole program.
    static inline auto methods = method_table(Methods(), type_helper_methods<Helpers<Types>, HelperOrder::interop>());

    static constexpr PyTypeObject make(const char* name) {
        PyMappingMethods* mapping = nullptr;
        // Decided at compile time: Slots without a mapping member leave the pointer null, and the
        // discarded branch is not instantiated, so the missing member is no error.
        if constexpr (requires { Slots::mapping; }) mapping = &Slots::mapping;
        return collection_type(name, &Slots::sequence, mapping, methods.data(),
                               seqtypes::CollectionTypeBase<Ops, Types>::getset,
                               seqtypes::CollectionTypeBase<Ops, Types>::tp_new, wrpPye_bltp_iterable_iter);
    }
};

// The interface wrappers list their sequence methods in an order of their own.
auto collection_methods() { return sequence_methods<IColOps, "count", "copy", "contains">(); }
// A function and not a finished table, because FixedCollection takes it as a template argument and
// calls it to fill its method table. The order of the names here is the order asked for.
auto list_interface_methods() {
    return sequence_methods<IListOps, "append", "insert", "extend", "remove", "pop", "clear", "index", "count",
                            "contains", "sort", "reverse", "copy">();
}

using IColSlots = seqtypes::CollectionSlots<IColOps, false>;
using IListSlots = seqtypes::IndexedSlots<IListOps, true>;

using ICol = FixedCollection<IColOps, IColType, typemeth::InterfaceHelpers, IColSlots, collection_methods>;
using IList = FixedCollection<IListOps, IListType, typemeth::InterfaceHelpers, IListSlots, list_interface_methods>;
using RoColBase = FixedCollection<IColOps, RoColBaseType, typemeth::ClassHelpers, IColSlots, collection_methods>;
using ColBase = FixedCollection<IListOps, ColBaseType, typemeth::ClassHelpers, IListSlots, list_interface_methods>;
using Array = FixedCollection<ArrayOps, ArrayType, typemeth::ClassHelpers, seqtypes::IndexedSlots<ArrayOps, false>,
                              seqtypes::array_methods<ArrayOps>>;
using ArrList = FixedCollection<ArrListOps, ArrListType, typemeth::ClassHelpers,
                                seqtypes::IndexedSlots<ArrListOps, true>, seqtypes::list_methods<ArrListOps>>;

}  // namespace

// constinit makes the compiler refuse an initializer that is not constant, so these objects are
// filled in before any dynamic initialization runs. Python splits the name at its last dot: here
// __name__ is _IColWrapper and the part before it is __module__.
constinit PyTypeObject wrpPye_tyds_IColWrapper = ICol::make("zorvik.orbyte._tesmar._interop._IColWrapper");
constinit PyTypeObject wrpPye_tyds_IListWrapper = IList::make("zorvik.orbyte._tesmar._interop._IListWrapper");
constinit PyTypeObject wrpPye_tyds_RoColBaseWrapper =
    RoColBase::make("zorvik.orbyte._tesmar._interop._RoColBaseWrapper");
constinit PyTypeObject wrpPye_tyds_ColBaseWrapper = ColBase::make("zorvik.orbyte._tesmar._interop._ColBaseWrapper");
constinit PyTypeObject wrpPye_tyds_ArrayWrapper = Array::make("zorvik.orbyte._tesmar._interop._ArrayWrapper");
constinit PyTypeObject wrpPye_tyds_ArrListWrapper = ArrList::make("zorvik.orbyte._tesmar._interop._ArrListWrapper");

int fixed_collections_register_types() {
    PyTypeObject* const types[] = {
        &wrpPye_tyds_IColWrapper,    &wrpPye_tyds_IListWrapper, &wrpPye_tyds_RoColBaseWrapper,
        &wrpPye_tyds_ColBaseWrapper, &wrpPye_tyds_ArrayWrapper, &wrpPye_tyds_ArrListWrapper,
    };
    // PyType_Ready comes first because it fills in the inherited slots and the type's dictionary;
    // if it fails, the type is not registered. The loop stops at the first failure, and types
    // handled before it stay ready and registered.
    for (PyTypeObject* type : types) {
        if (PyType_Ready(type) < 0 || fn_register_sealed_wrapper_type(type) < 0) return -1;
    }
    return 0;
}
