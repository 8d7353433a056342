#include "runtime/fixed/fixed_collections.h"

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

template <class Table>
bool own_table_is_not_valid(std::string& message) {
    return table_is_not_valid(Table::get_instance(), message);
}

// The record of a type: its own table first, then the `Referenced` queries (a
// null-terminated list); computed once, by whichever of its users comes first.
template <class Table, auto& Referenced>
const PyHostState& record_of() {
    static const PyHostState state = PyHostState_compute(own_table_is_not_valid<Table>, Referenced);
    return state;
}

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
constexpr host_state_query_t kList[] = {wrpPye_bltp_ilist_is_not_valid, wrpPye_bltp_icollection_is_not_valid,
                                        wrpPye_bltp_iterable_is_not_valid, nullptr};

}  // namespace

bool wrpPye_bltp_icollection_is_not_valid(std::string& message) {
    return own_table_is_not_valid<PyHost_ph_ICol>(message);
}
bool wrpPye_bltp_ilist_is_not_valid(std::string& message) { return own_table_is_not_valid<PyHost_ph_IList>(message); }

const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state() { return record_of<PyHost_ph_ICol, kEnumerable>(); }
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state() { return record_of<PyHost_ph_IList, kCollection>(); }
const PyHostState& wrpPye_uafn_array_get_aggregate_host_state() { return record_of<PyHost_ph_Array, kEnumerable>(); }
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state() {
    return record_of<PyHost_ph_ArrList, kEnumerable>();
}
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state() { return record_of<PyHost_ph_ColBase, kList>(); }
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state() {
    return record_of<PyHost_ph_RoColBase, kCollection>();
}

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
    static constexpr bool kReadsByIteration = true;

    static int32_t length(void* h) { return C::forward<"SqLength">(h); }
    static int32_t contains(void* h, VariantArg* v) { return C::forward<"SqContains">(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return C::forward<"CountOf">(h, v); }
};

// The removals and additions, which the IList and array-list tables name alike.
template <class L>
struct ResizingOps {
    static constexpr bool kRemovable = true;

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
    static PyObject* get_item_nocheck(void* h, int32_t i) {
        return A::template forward<"SqGetItemNoCheck", PyObject*>(h, i);
    }
    static int32_t set_item(void* h, int32_t i, VariantArg* v) { return A::template forward<"SqSetItem">(h, i, v); }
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

struct IListOps : IndexedTableOps<PyHost_ph_IList, "SqSetItemNoCheck">, ResizingOps<PyHost_ph_IList> {
    static constexpr SliceDeletion kSliceDeletion = SliceDeletion::FromHighestIndex;
    static constexpr bool kReservesCapacity = false;

    static int32_t length(void* h) { return IColOps::length(h); }
};

// A fixed-size array: no removal, no addition.
struct ArrayOps : IndexedTableOps<PyHost_ph_Array, "SqSetItemNoChek"> {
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
    static int32_t ensure_capacity(void* h, int32_t count) { return L::forward<"EnsureCapacity">(h, count); }
};

// ---- type bindings

constexpr char kListName[] = "List";
constexpr char kArrayName[] = "Array";
constexpr char kArrListName[] = "ArrayList";
constexpr char kColBaseName[] = "CollectionBase";
constexpr char kRoColBaseName[] = "ReadOnlyCollectionBase";

// What typemeth needs of a type. The value to test or convert travels as the table
// takes it: a VariantArg in the interface form, a bare handle in the class form,
// which alone has btp_ReInterpretObj.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), const char* Name>
struct TypeBinding {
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

// The interface form also says what it accepts of Python objects with no managed
// object behind them.
template <class Table, PyTypeObject* Type, bool (*Invalidate)(), bool (*Fallback)(PyObject*, VariantArg*)>
struct InterfaceType : TypeBinding<Table, Type, Invalidate, kListName> {
    static bool python_fallback(PyObject* obj, VariantArg* out) { return Fallback(obj, out); }
};

// any sized iterable, which the managed side reads through the collection callbacks
bool sized_iterable_proxy(PyObject* obj, VariantArg* out) {
    if (!PyShlObject_HasLength(obj) || !PyShlObject_HasIter(obj)) return false;
    out->kind = 2;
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

template <class Fn>
PyCFunction method(Fn fn) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

// ---------------------------------------------------------------- slots and methods

extern "C" {

// ---- _IColWrapper
PyObject* wrpPye_tpsb_icol_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    return typemeth::tp_new<IColType>(t, a, k);
}
Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self) { return seqops::sq_length<IColOps>(self); }
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<IColOps>(self, other);
}
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<IColOps>(self, times);
}
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value) { return seqops::sq_contains<IColOps>(self, value); }
PyObject* wrpPye_bltp_icol_length(PyObject* self, void* closure) {
    return seqops::length_getter<IColOps>(self, closure);
}
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value) { return seqops::count<IColOps>(self, value); }
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused) { return seqops::copy<IColOps>(self, unused); }
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value) { return seqops::contains<IColOps>(self, value); }

// ---- _IListWrapper
PyObject* wrpPye_tpsb_ilist_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    return typemeth::tp_new<IListType>(t, a, k);
}
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<IListOps>(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<IListOps>(self, times);
}
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index) { return seqops::sq_item<IListOps>(self, index); }
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    return seqops::sq_ass_item<IListOps>(self, index, value);
}
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) {
    return seqops::sq_contains<IListOps>(self, value);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return seqops::sq_inplace_concat<IListOps>(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_inplace_repeat<IListOps>(self, times);
}
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) {
    return seqops::mp_subscript<IListOps>(self, key);
}
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return seqops::mp_ass_subscript<IListOps>(self, key, value);
}
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) { return seqops::append<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) { return seqops::insert<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other) { return seqops::extend<IListOps>(self, other); }
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) { return seqops::remove<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) { return seqops::pop<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused) { return seqops::clear<IListOps>(self, unused); }
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) { return seqops::index<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) { return seqops::count<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused) { return seqops::copy<IListOps>(self, unused); }
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) {
    return seqops::contains<IListOps>(self, value);
}
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return seqops::sort<IListOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused) {
    return seqops::reverse<IListOps>(self, unused);
}

// ---- converters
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

namespace {

// The slots and methods of the array and array-list wrappers, and the creation
// slots and interface type methods, are the templates themselves under their names.

// ---- _ArrayWrapper
constexpr newfunc wrpPye_tpsb_array_tp_new = typemeth::tp_new<ArrayType>;
constexpr lenfunc wrpPye_bltp_array_sq_length = seqops::sq_length<ArrayOps>;
constexpr binaryfunc wrpPye_bltp_array_sq_concat = seqops::sq_concat<ArrayOps>;
constexpr ssizeargfunc wrpPye_bltp_array_sq_repeat = seqops::sq_repeat<ArrayOps>;
constexpr ssizeargfunc wrpPye_bltp_array_sq_item = seqops::sq_item<ArrayOps>;
constexpr ssizeobjargproc wrpPye_bltp_array_sq_ssitem = seqops::sq_ass_item<ArrayOps>;
constexpr objobjproc wrpPye_bltp_array_sq_contains = seqops::sq_contains<ArrayOps>;
constexpr binaryfunc wrpPye_bltp_array_mp_subscript = seqops::mp_subscript<ArrayOps>;
constexpr objobjargproc wrpPye_bltp_array_mp_ssubscript = seqops::mp_ass_subscript<ArrayOps>;
constexpr getter wrpPye_bltp_array_length = seqops::length_getter<ArrayOps>;
constexpr PyCFunction wrpPye_bltp_array_index = seqops::index<ArrayOps>;
constexpr PyCFunction wrpPye_bltp_array_count = seqops::count<ArrayOps>;
constexpr PyCFunctionWithKeywords wrpPye_bltp_array_sort = seqops::sort<ArrayOps>;
constexpr PyCFunction wrpPye_bltp_array_reverse = seqops::reverse<ArrayOps>;
constexpr PyCFunction wrpPye_bltp_array_copy = seqops::copy<ArrayOps>;
constexpr PyCFunction wrpPye_bltp_array_contains = seqops::contains<ArrayOps>;

// ---- _ArrListWrapper
constexpr newfunc wrpPye_tpsb_arrlist_tp_new = typemeth::tp_new<ArrListType>;
constexpr lenfunc wrpPye_bltp_arrlist_sq_length = seqops::sq_length<ArrListOps>;
constexpr binaryfunc wrpPye_bltp_arrlist_sq_concat = seqops::sq_concat<ArrListOps>;
constexpr ssizeargfunc wrpPye_bltp_arrlist_sq_repeat = seqops::sq_repeat<ArrListOps>;
constexpr ssizeargfunc wrpPye_bltp_arrlist_sq_item = seqops::sq_item<ArrListOps>;
constexpr ssizeobjargproc wrpPye_bltp_arrlist_sq_ssitem = seqops::sq_ass_item<ArrListOps>;
constexpr objobjproc wrpPye_bltp_arrlist_sq_contains = seqops::sq_contains<ArrListOps>;
constexpr binaryfunc wrpPye_bltp_arrlist_sq_inplace_concat = seqops::sq_inplace_concat<ArrListOps>;
constexpr ssizeargfunc wrpPye_bltp_arrlist_sq_inplace_repeat = seqops::sq_inplace_repeat<ArrListOps>;
constexpr binaryfunc wrpPye_bltp_arrlist_mp_subscript = seqops::mp_subscript<ArrListOps>;
constexpr objobjargproc wrpPye_bltp_arrlist_mp_ssubscript = seqops::mp_ass_subscript<ArrListOps>;
constexpr getter wrpPye_bltp_arrlist_length = seqops::length_getter<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_extend = seqops::extend<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_append = seqops::append<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_insert = seqops::insert<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_remove = seqops::remove<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_pop = seqops::pop<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_clear = seqops::clear<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_index = seqops::index<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_count = seqops::count<ArrListOps>;
constexpr PyCFunctionWithKeywords wrpPye_bltp_arrlist_sort = seqops::sort<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_reverse = seqops::reverse<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_copy = seqops::copy<ArrListOps>;
constexpr PyCFunction wrpPye_bltp_arrlist_contains = seqops::contains<ArrListOps>;

// ---- the collection-base creation slots
constexpr newfunc wrpPye_tpsb_colbase_tp_new = typemeth::tp_new<ColBaseType>;
constexpr newfunc wrpPye_tpsb_rocolbase_tp_new = typemeth::tp_new<RoColBaseType>;

// ---- type methods: interface form
constexpr PyCFunction wrpPye_bltp_icol_type_of = typemeth::type_of<IColType>;
constexpr PyCFunction wrpPye_bltp_icol_cast_to = typemeth::cast_to<IColType>;
constexpr PyCFunction wrpPye_bltp_icol_cast_from = typemeth::cast_from<IColType>;
constexpr PyCFunction wrpPygn_bltp_icol_is_assignable = typemeth::is_assignable_variant<IColType>;
constexpr PyCFunction wrpPye_bltp_icol_reinterpret_obj = typemeth::reinterpret_refused<IColType>;
constexpr PyCFunction wrpPye_bltp_icol_cast_as = typemeth::cast_as_variant<IColType>;

constexpr PyCFunction wrpPye_bltp_ilist_type_of = typemeth::type_of<IListType>;
constexpr PyCFunction wrpPye_bltp_ilist_cast_to = typemeth::cast_to<IListType>;
constexpr PyCFunction wrpPye_bltp_ilist_cast_from = typemeth::cast_from<IListType>;
constexpr PyCFunction wrpPygn_bltp_ilist_is_assignable = typemeth::is_assignable_variant<IListType>;
constexpr PyCFunction wrpPye_bltp_ilist_reinterpret_obj = typemeth::reinterpret_refused<IListType>;
constexpr PyCFunction wrpPye_bltp_ilist_cast_as = typemeth::cast_as_variant<IListType>;

// ---------------------------------------------------------------- Python types

// Each type's only property, `length`, read by `Getter`.
template <getter Getter>
PyGetSetDef g_length_getset[] = {
    {const_cast<char*>("length"), Getter, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// clang-format off
// The collection and list methods the interface wrappers share with the collection bases.
#define ORBYTE_ICOL_METHODS                                   \
    {"count", wrpPye_bltp_icol_count, METH_O, nullptr},       \
    {"copy", wrpPye_bltp_icol_copy, METH_NOARGS, nullptr},    \
    {"contains", wrpPye_bltp_icol_contains, METH_O, nullptr}

#define ORBYTE_ILIST_METHODS                                                                    \
    {"append", wrpPye_bltp_ilist_append, METH_O, nullptr},                                      \
    {"insert", wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},                                \
    {"extend", wrpPye_bltp_ilist_extend, METH_O, nullptr},                                      \
    {"remove", wrpPye_bltp_ilist_remove, METH_O, nullptr},                                      \
    {"pop", wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},                                      \
    {"clear", wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},                                   \
    {"index", wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},                               \
    {"count", wrpPye_bltp_ilist_count, METH_O, nullptr},                                        \
    {"contains", wrpPye_bltp_ilist_contains, METH_O, nullptr},                                  \
    {"sort", method(wrpPye_bltp_ilist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},            \
    {"reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},                               \
    {"copy", wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr}

// The type methods close every method table, in this order.
#define ORBYTE_INTERFACE_TYPE_METHODS(kind)                                                     \
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},                                 \
    {"_type_of", wrpPye_bltp_##kind##_type_of, METH_STATIC | METH_NOARGS, nullptr},             \
    {"_cast_to", wrpPye_bltp_##kind##_cast_to, METH_STATIC | METH_O, nullptr},                  \
    {"_cast_from", wrpPye_bltp_##kind##_cast_from, METH_O, nullptr},                            \
    {"_is_assignable", wrpPygn_bltp_##kind##_is_assignable, METH_STATIC | METH_O, nullptr},     \
    {"_reinterpret_obj", wrpPye_bltp_##kind##_reinterpret_obj, METH_STATIC | METH_O, nullptr},  \
    {"_cast_as", wrpPye_bltp_##kind##_cast_as, METH_STATIC | METH_O, nullptr},                  \
    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},    \
    {nullptr, nullptr, 0, nullptr}

#define ORBYTE_CLASS_TYPE_METHODS(T)                                                            \
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},                                 \
    {"_type_of", typemeth::type_of<T>, METH_STATIC | METH_NOARGS, nullptr},                     \
    {"_cast_to", typemeth::cast_to<T>, METH_STATIC | METH_O, nullptr},                          \
    {"_cast_from", typemeth::cast_from<T>, METH_O, nullptr},                                    \
    {"_is_assignable", typemeth::is_assignable_handle<T>, METH_STATIC | METH_O, nullptr},       \
    {"_reinterpret_obj", typemeth::reinterpret_obj<T>, METH_STATIC | METH_O, nullptr},          \
    {"_cast_as", typemeth::cast_as_handle<T>, METH_STATIC | METH_O, nullptr},                   \
    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},    \
    {nullptr, nullptr, 0, nullptr}
// clang-format on

PyMethodDef g_icol_methods[] = {
    ORBYTE_ICOL_METHODS,
    ORBYTE_INTERFACE_TYPE_METHODS(icol),
};

PyMethodDef g_ilist_methods[] = {
    ORBYTE_ILIST_METHODS,
    ORBYTE_INTERFACE_TYPE_METHODS(ilist),
};

PyMethodDef g_rocolbase_methods[] = {
    ORBYTE_ICOL_METHODS,
    ORBYTE_CLASS_TYPE_METHODS(RoColBaseType),
};

PyMethodDef g_colbase_methods[] = {
    ORBYTE_ILIST_METHODS,
    ORBYTE_CLASS_TYPE_METHODS(ColBaseType),
};

PyMethodDef g_array_methods[] = {
    {"index", wrpPye_bltp_array_index, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_array_count, METH_O, nullptr},
    {"sort", method(wrpPye_bltp_array_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_array_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_array_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_array_contains, METH_O, nullptr},
    ORBYTE_CLASS_TYPE_METHODS(ArrayType),
};

PyMethodDef g_arrlist_methods[] = {
    {"extend", wrpPye_bltp_arrlist_extend, METH_O, nullptr},
    {"append", wrpPye_bltp_arrlist_append, METH_O, nullptr},
    {"insert", wrpPye_bltp_arrlist_insert, METH_VARARGS, nullptr},
    {"remove", wrpPye_bltp_arrlist_remove, METH_O, nullptr},
    {"pop", wrpPye_bltp_arrlist_pop, METH_VARARGS, nullptr},
    {"clear", wrpPye_bltp_arrlist_clear, METH_NOARGS, nullptr},
    {"index", wrpPye_bltp_arrlist_index, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_arrlist_count, METH_O, nullptr},
    {"sort", method(wrpPye_bltp_arrlist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_arrlist_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_arrlist_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_arrlist_contains, METH_O, nullptr},
    ORBYTE_CLASS_TYPE_METHODS(ArrListType),
};

#undef ORBYTE_ICOL_METHODS
#undef ORBYTE_ILIST_METHODS
#undef ORBYTE_INTERFACE_TYPE_METHODS
#undef ORBYTE_CLASS_TYPE_METHODS

PySequenceMethods g_icol_sequence = {
    .sq_length = wrpPye_bltp_icol_sq_length,
    .sq_concat = wrpPye_bltp_icol_sq_concat,
    .sq_repeat = wrpPye_bltp_icol_sq_repeat,
    .sq_contains = wrpPye_bltp_icol_sq_contains,
};

PySequenceMethods g_ilist_sequence = {
    .sq_length = wrpPye_bltp_icol_sq_length,
    .sq_concat = wrpPye_bltp_ilist_sq_concat,
    .sq_repeat = wrpPye_bltp_ilist_sq_repeat,
    .sq_item = wrpPye_bltp_ilist_sq_item,
    .sq_ass_item = wrpPye_bltp_ilist_sq_ssitem,
    .sq_contains = wrpPye_bltp_ilist_sq_contains,
    .sq_inplace_concat = wrpPye_bltp_ilist_sq_inplace_concat,
    .sq_inplace_repeat = wrpPye_bltp_ilist_sq_inplace_repeat,
};

PyMappingMethods g_ilist_mapping = {
    .mp_length = wrpPye_bltp_icol_sq_length,
    .mp_subscript = wrpPye_bltp_ilist_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_ilist_mp_ssubscript,
};

PySequenceMethods g_array_sequence = {
    .sq_length = wrpPye_bltp_array_sq_length,
    .sq_concat = wrpPye_bltp_array_sq_concat,
    .sq_repeat = wrpPye_bltp_array_sq_repeat,
    .sq_item = wrpPye_bltp_array_sq_item,
    .sq_ass_item = wrpPye_bltp_array_sq_ssitem,
    .sq_contains = wrpPye_bltp_array_sq_contains,
};

PyMappingMethods g_array_mapping = {
    .mp_length = wrpPye_bltp_array_sq_length,
    .mp_subscript = wrpPye_bltp_array_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_array_mp_ssubscript,
};

PySequenceMethods g_arrlist_sequence = {
    .sq_length = wrpPye_bltp_arrlist_sq_length,
    .sq_concat = wrpPye_bltp_arrlist_sq_concat,
    .sq_repeat = wrpPye_bltp_arrlist_sq_repeat,
    .sq_item = wrpPye_bltp_arrlist_sq_item,
    .sq_ass_item = wrpPye_bltp_arrlist_sq_ssitem,
    .sq_contains = wrpPye_bltp_arrlist_sq_contains,
    .sq_inplace_concat = wrpPye_bltp_arrlist_sq_inplace_concat,
    .sq_inplace_repeat = wrpPye_bltp_arrlist_sq_inplace_repeat,
};

PyMappingMethods g_arrlist_mapping = {
    .mp_length = wrpPye_bltp_arrlist_sq_length,
    .mp_subscript = wrpPye_bltp_arrlist_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_arrlist_mp_ssubscript,
};

// The six types differ only in their names, protocols, methods, property and
// creation slot; every one iterates through the enumerable wrapper's slot.
constexpr PyTypeObject fixed_collection_type(const char* name, PySequenceMethods* sequence,
                                             PyMappingMethods* mapping, PyMethodDef* methods, PyGetSetDef* getset,
                                             newfunc tp_new) {
    return collection_type(name, sequence, mapping, methods, getset, tp_new, wrpPye_bltp_iterable_iter);
}

}  // namespace

constinit PyTypeObject wrpPye_tyds_IColWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._IColWrapper", &g_icol_sequence, nullptr, g_icol_methods,
                          g_length_getset<wrpPye_bltp_icol_length>, wrpPye_tpsb_icol_tp_new);

constinit PyTypeObject wrpPye_tyds_IListWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._IListWrapper", &g_ilist_sequence, &g_ilist_mapping,
                          g_ilist_methods, g_length_getset<wrpPye_bltp_icol_length>, wrpPye_tpsb_ilist_tp_new);

constinit PyTypeObject wrpPye_tyds_RoColBaseWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._RoColBaseWrapper", &g_icol_sequence, nullptr,
                          g_rocolbase_methods, g_length_getset<wrpPye_bltp_icol_length>, wrpPye_tpsb_rocolbase_tp_new);

constinit PyTypeObject wrpPye_tyds_ColBaseWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._ColBaseWrapper", &g_ilist_sequence, &g_ilist_mapping,
                          g_colbase_methods, g_length_getset<wrpPye_bltp_icol_length>, wrpPye_tpsb_colbase_tp_new);

constinit PyTypeObject wrpPye_tyds_ArrayWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._ArrayWrapper", &g_array_sequence, &g_array_mapping,
                          g_array_methods, g_length_getset<wrpPye_bltp_array_length>, wrpPye_tpsb_array_tp_new);

constinit PyTypeObject wrpPye_tyds_ArrListWrapper =
    fixed_collection_type("zorvik.orbyte._tesmar._interop._ArrListWrapper", &g_arrlist_sequence, &g_arrlist_mapping,
                          g_arrlist_methods, g_length_getset<wrpPye_bltp_arrlist_length>, wrpPye_tpsb_arrlist_tp_new);

int fixed_collections_register_types() {
    PyTypeObject* const types[] = {
        &wrpPye_tyds_IColWrapper,    &wrpPye_tyds_IListWrapper, &wrpPye_tyds_RoColBaseWrapper,
        &wrpPye_tyds_ColBaseWrapper, &wrpPye_tyds_ArrayWrapper, &wrpPye_tyds_ArrListWrapper,
    };
    for (PyTypeObject* type : types) {
        if (PyType_Ready(type) < 0 || fn_register_sealed_wrapper_type(type) < 0) return -1;
    }
    return 0;
}
