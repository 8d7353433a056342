/*
 * Exposes six managed collection types to Python as static extension types. A Python slot or
 * method enters a thin C function, which instantiates a seqops or typemeth template over a small
 * Ops or Type struct; that struct forwards to a PyHost_ph_ function, which calls a numbered entry
 * of a binding table on the managed handle held by the wrapper. The tables and validity records
 * are function-local statics, built on first use and then shared by later callers. The wrapper
 * types have to pass through fixed_collections_register_types before Python can use them.
 */
#include "fixed_collections.h"

#include "fixed_type_methods.h"
#include "fixed_wrappers.h"
#include "handles.h"
#include "sequence_ops.h"
#include "variant_classification.h"
#include "wrapper_base.h"

extern "C" {
// The enumerable wrapper's iteration slot, which every collection type here shares.
// Declared here until fixed_wrappers.h publishes it.
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);
}

// ---------------------------------------------------------------- binding tables

namespace {

// The position of a name is its call number: the forwarding functions below pass a bare index to
// fn, so SqLength must stay at 0 and btp_CastAs at 6. Inserting or reordering a name without
// renumbering those calls makes them reach a different managed member, and nothing at compile time
// ties the two together.
const char* const kIColMembers[7] = {
    "SqLength", "SqContains", "CountOf", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs",
};

// There is no length entry here; the length of an IList is asked of the ICollection table on the
// same handle. Indexes run from 0 (SqGetItem) to 22 (btp_CastAs), with the type members last, from
// 19.
const char* const kIListMembers[23] = {
    "SqGetItem",
    "SqGetItemNoCheck",
    "SqSetItem",
    "SqSetItemNoCheck",
    "Add",
    "Insert",
    "Remove",
    "RemoveAt",
    "Pop",
    "Clear",
    "SqInplaceConcat",
    "SqInplaceRepeat",
    "MpSetItems",
    "MpRemoveItems",
    "Reverse",
    "Sort",
    "IndexBy",
    "SqContains",
    "CountOf",
    "btp_IsAssignable",
    "btp_TypeOf",
    "btp_CastTo",
    "btp_CastAs",
};

// The array and array-list shims spell the unchecked store "SqSetItemNoChek".
const char* const kArrayMembers[16] = {
    "SqLength",         "SqContains", "SqGetItem",
    "SqGetItemNoCheck", "SqSetItem",  "SqSetItemNoChek",
    "MpSetItems",       "Reverse",    "Sort",
    "IndexBy",          "CountOf",    "btp_IsAssignable",
    "btp_TypeOf",       "btp_CastTo", "btp_ReInterpretObj",
    "btp_CastAs",
};

// The order differs from the IList table, so an index cannot be copied between the two: Add is 4
// there and 1 here, SqContains 17 there and 4 here. Entry 20, EnsureCapacity, appears in none of
// the other tables.
const char* const kArrListMembers[26] = {
    "SqLength",
    "Add",
    "Remove",
    "Clear",
    "SqContains",
    "SqGetItem",
    "SqGetItemNoCheck",
    "SqSetItem",
    "SqSetItemNoChek",
    "Insert",
    "RemoveAt",
    "Pop",
    "SqInplaceConcat",
    "SqInplaceRepeat",
    "MpSetItems",
    "MpRemoveItems",
    "Reverse",
    "Sort",
    "IndexBy",
    "CountOf",
    "EnsureCapacity",
    "btp_IsAssignable",
    "btp_TypeOf",
    "btp_CastTo",
    "btp_ReInterpretObj",
    "btp_CastAs",
};

// Serves two tables, CollectionBase and ReadOnlyCollectionBase, so a change of order here has to
// be followed in the forwarding functions of both.
const char* const kColBaseMembers[5] = {
    "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
};

using handle_fn = int32_t (*)(void*);
using value_fn = int32_t (*)(void*, VariantArg*);
using index_fn = int32_t (*)(void*, int32_t);
using index_value_fn = int32_t (*)(void*, int32_t, VariantArg*);
using get_item_fn = int32_t (*)(void*, int32_t, PyObject**);
using get_item_nocheck_fn = PyObject* (*)(void*, int32_t);
using pop_fn = int32_t (*)(void*, int32_t, int32_t, PyObject**);
using set_items_fn = int32_t (*)(void*, VariantArg*, int32_t, int32_t, int32_t);
using remove_items_fn = int32_t (*)(void*, int32_t, int32_t, int32_t);
using index_by_fn = int32_t (*)(void*, int32_t, int32_t, int32_t, int32_t, VariantArg*);
using variant_test_fn = int32_t (*)(VariantArg*);
using handle_test_fn = int32_t (*)(void*);
using type_of_fn = int32_t (*)(void**);
using variant_cast_fn = int32_t (*)(VariantArg*, void**);
using handle_cast_fn = int32_t (*)(void*, void**);

}  // namespace

// The table is built on the first call, from whichever function needs it first. C++ runs that
// initializer once even when threads race, and the reference stays good until the process ends.
const BindingTable<7>& PyHost_ph_ICol::get_instance() {
    static const BindingTable<7> table("Zorvik.Tesmar.Interop.SiApiCntCollection", kIColMembers);
    return table;
}

// The alias given to fn has to match the managed signature of the entry at that index. The index
// is an ordinary argument, so a wrong pairing still compiles and would call the managed member
// with the wrong arguments.
int32_t PyHost_ph_ICol::sq_length(void* h) { return get_instance().fn<handle_fn>(0)(h); }
// Same alias as count_of but another index: value_fn says nothing about which entry is meant, so
// the number alone separates a membership test from a count.
int32_t PyHost_ph_ICol::sq_contains(void* h, VariantArg* v) { return get_instance().fn<value_fn>(1)(h, v); }
int32_t PyHost_ph_ICol::count_of(void* h, VariantArg* v) { return get_instance().fn<value_fn>(2)(h, v); }
// Takes a variant and not a bare handle, because an interface argument may also be a plain Python
// object (see python_fallback in IColType). The class types further down test a handle instead.
int32_t PyHost_ph_ICol::btp_IsAssignable(VariantArg* v) { return get_instance().fn<variant_test_fn>(3)(v); }
// Needs no instance: the answer concerns the type itself and comes back through out, with the
// return value left for the status.
int32_t PyHost_ph_ICol::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(4)(out); }
// CastTo and CastAs share one signature, so exchanging indexes 5 and 6 would go unnoticed by the
// compiler.
int32_t PyHost_ph_ICol::btp_CastTo(VariantArg* v, void** out) { return get_instance().fn<variant_cast_fn>(5)(v, out); }
int32_t PyHost_ph_ICol::btp_CastAs(VariantArg* v, void** out) { return get_instance().fn<variant_cast_fn>(6)(v, out); }

// The size is written twice, here and in the declaration of the name array. Adding a member means
// changing both numbers, together with the return type.
const BindingTable<23>& PyHost_ph_IList::get_instance() {
    static const BindingTable<23> table("Zorvik.Tesmar.Interop.SiApiCntList", kIListMembers);
    return table;
}

// The checked read: a status is returned and the item travels through out. Compare the unchecked
// form below, which returns the item itself.
int32_t PyHost_ph_IList::sq_getitem(void* h, int32_t i, PyObject** out) {
    return get_instance().fn<get_item_fn>(0)(h, i, out);
}
// With no status code and no out parameter, the returned pointer is all the caller gets. The index
// must already be known to lie within the list; use the checked read for an index that comes
// straight from Python.
PyObject* PyHost_ph_IList::sq_getitem_nocheck(void* h, int32_t i) {
    return get_instance().fn<get_item_nocheck_fn>(1)(h, i);
}
int32_t PyHost_ph_IList::sq_setitem(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(2)(h, i, v);
}
// Same signature as the checked store, index 3 instead of 2. As with the reads, the caller answers
// for the index being in range.
int32_t PyHost_ph_IList::sq_setitem_nocheck(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(3)(h, i, v);
}
int32_t PyHost_ph_IList::add(void* h, VariantArg* v) { return get_instance().fn<value_fn>(4)(h, v); }
int32_t PyHost_ph_IList::insert(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(5)(h, i, v);
}
int32_t PyHost_ph_IList::remove(void* h, VariantArg* v) { return get_instance().fn<value_fn>(6)(h, v); }
// index_fn means just "handle and one 32-bit number". Here the number is a position;
// sq_inplacerepeat passes a count through the same alias and sort passes a flag.
int32_t PyHost_ph_IList::remove_at(void* h, int32_t i) { return get_instance().fn<index_fn>(7)(h, i); }
// The flag given travels beside the index so that pop() and pop(0) can be told apart: a zero in i
// alone would not show whether the caller wrote it. The removed item comes back through out.
int32_t PyHost_ph_IList::pop(void* h, int32_t given, int32_t i, PyObject** out) {
    return get_instance().fn<pop_fn>(8)(h, given, i, out);
}
int32_t PyHost_ph_IList::clear(void* h) { return get_instance().fn<handle_fn>(9)(h); }
int32_t PyHost_ph_IList::sq_inplaceconcat(void* h, VariantArg* source) {
    return get_instance().fn<value_fn>(10)(h, source);
}
int32_t PyHost_ph_IList::sq_inplacerepeat(void* h, int32_t count) { return get_instance().fn<index_fn>(11)(h, count); }
// The slice is described by start, count and step, not by start and stop. For example [1:7:2] over
// ten items covers indexes 1, 3 and 5, which is start 1, count 3, step 2.
int32_t PyHost_ph_IList::mp_set_items(void* h, VariantArg* source, int32_t start, int32_t count, int32_t step) {
    return get_instance().fn<set_items_fn>(12)(h, source, start, count, step);
}
// Uses the same start, count and step description as mp_set_items, without a source. Which end of
// the slice start names is decided by kSliceDeletion in the Ops struct, so the two must be changed
// together.
int32_t PyHost_ph_IList::mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
    return get_instance().fn<remove_items_fn>(13)(h, start, count, step);
}
int32_t PyHost_ph_IList::reverse(void* h) { return get_instance().fn<handle_fn>(14)(h); }
int32_t PyHost_ph_IList::sort(void* h, int32_t reversed) { return get_instance().fn<index_fn>(15)(h, reversed); }
// Each bound has its own flag, which keeps an omitted bound distinct from an explicit 0. The order
// is flag, value, flag, value, and all four are int32_t, so swapped arguments would compile.
int32_t PyHost_ph_IList::index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                                  VariantArg* v) {
    return get_instance().fn<index_by_fn>(16)(h, start_given, start, stop_given, stop, v);
}
// IList has its own SqContains and CountOf entries (17 and 18), so these do not go through the
// ICollection table as the length does.
int32_t PyHost_ph_IList::sq_contains(void* h, VariantArg* v) { return get_instance().fn<value_fn>(17)(h, v); }
int32_t PyHost_ph_IList::count_of(void* h, VariantArg* v) { return get_instance().fn<value_fn>(18)(h, v); }
int32_t PyHost_ph_IList::btp_IsAssignable(VariantArg* v) { return get_instance().fn<variant_test_fn>(19)(v); }
int32_t PyHost_ph_IList::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(20)(out); }
int32_t PyHost_ph_IList::btp_CastTo(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(21)(v, out);
}
int32_t PyHost_ph_IList::btp_CastAs(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(22)(v, out);
}

// Sixteen entries and none that adds or removes, in keeping with the fixed size of an array;
// ArrayOps declares the same restriction to the templates.
const BindingTable<16>& PyHost_ph_Array::get_instance() {
    static const BindingTable<16> table("Zorvik.Tesmar.Interop.SiApiArray", kArrayMembers);
    return table;
}

int32_t PyHost_ph_Array::sq_length(void* h) { return get_instance().fn<handle_fn>(0)(h); }
int32_t PyHost_ph_Array::sq_contains(void* h, VariantArg* v) { return get_instance().fn<value_fn>(1)(h, v); }
int32_t PyHost_ph_Array::sq_item(void* h, int32_t i, PyObject** out) {
    return get_instance().fn<get_item_fn>(2)(h, i, out);
}
PyObject* PyHost_ph_Array::sq_item_nocheck(void* h, int32_t i) {
    return get_instance().fn<get_item_nocheck_fn>(3)(h, i);
}
// This is the checked store, bound to SqSetItem; the function below it is the unchecked one, bound
// to the entry spelled SqSetItemNoChek.
int32_t PyHost_ph_Array::sq_ssitem(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(4)(h, i, v);
}
int32_t PyHost_ph_Array::sq_ssitem_nocheck(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(5)(h, i, v);
}
// Despite its name this is a slice store and not a read: entry 6 is MpSetItems, and source
// supplies the new items. ArrayOps exposes it as mp_set_items.
int32_t PyHost_ph_Array::mp_subscript(void* h, VariantArg* source, int32_t start, int32_t count, int32_t step) {
    return get_instance().fn<set_items_fn>(6)(h, source, start, count, step);
}
int32_t PyHost_ph_Array::reverse(void* h) { return get_instance().fn<handle_fn>(7)(h); }
int32_t PyHost_ph_Array::sort(void* h, int32_t reversed) { return get_instance().fn<index_fn>(8)(h, reversed); }
int32_t PyHost_ph_Array::index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                                  VariantArg* v) {
    return get_instance().fn<index_by_fn>(9)(h, start_given, start, stop_given, stop, v);
}
int32_t PyHost_ph_Array::count_of(void* h, VariantArg* v) { return get_instance().fn<value_fn>(10)(h, v); }
// A class type is tested by handle, unlike the interface tables, whose test takes a variant. The
// different parameter type is why ArrayType and IColType need separate binding structs.
int32_t PyHost_ph_Array::btp_IsAssignable(void* h) { return get_instance().fn<handle_test_fn>(11)(h); }
int32_t PyHost_ph_Array::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(12)(out); }
int32_t PyHost_ph_Array::btp_CastTo(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(13)(v, out);
}
// Handle in, handle out. The interface tables have no such entry, and their _reinterpret_obj
// method is bound to typemeth::reinterpret_refused instead.
int32_t PyHost_ph_Array::btp_ReInterpretObj(void* h, void** out) {
    return get_instance().fn<handle_cast_fn>(14)(h, out);
}
int32_t PyHost_ph_Array::btp_CastAs(void* h, void** out) { return get_instance().fn<handle_cast_fn>(15)(h, out); }

// Owns its own length, item and membership entries, so an array list does not pass through the
// ICollection or IList tables for its data, unlike the collection-base types.
const BindingTable<26>& PyHost_ph_ArrList::get_instance() {
    static const BindingTable<26> table("Zorvik.Tesmar.Interop.SiApiArrayList", kArrListMembers);
    return table;
}

int32_t PyHost_ph_ArrList::sq_length(void* h) { return get_instance().fn<handle_fn>(0)(h); }
int32_t PyHost_ph_ArrList::add(void* h, VariantArg* v) { return get_instance().fn<value_fn>(1)(h, v); }
int32_t PyHost_ph_ArrList::remove(void* h, VariantArg* v) { return get_instance().fn<value_fn>(2)(h, v); }
int32_t PyHost_ph_ArrList::clear(void* h) { return get_instance().fn<handle_fn>(3)(h); }
int32_t PyHost_ph_ArrList::sq_contains(void* h, VariantArg* v) { return get_instance().fn<value_fn>(4)(h, v); }
int32_t PyHost_ph_ArrList::sq_item(void* h, int32_t i, PyObject** out) {
    return get_instance().fn<get_item_fn>(5)(h, i, out);
}
PyObject* PyHost_ph_ArrList::sq_item_nocheck(void* h, int32_t i) {
    return get_instance().fn<get_item_nocheck_fn>(6)(h, i);
}
int32_t PyHost_ph_ArrList::sq_ssitem(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(7)(h, i, v);
}
int32_t PyHost_ph_ArrList::sq_ssitem_nocheck(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(8)(h, i, v);
}
int32_t PyHost_ph_ArrList::insert(void* h, int32_t i, VariantArg* v) {
    return get_instance().fn<index_value_fn>(9)(h, i, v);
}
int32_t PyHost_ph_ArrList::remove_at(void* h, int32_t i) { return get_instance().fn<index_fn>(10)(h, i); }
int32_t PyHost_ph_ArrList::pop(void* h, int32_t given, int32_t i, PyObject** out) {
    return get_instance().fn<pop_fn>(11)(h, given, i, out);
}
// Takes the whole source as one variant and crosses to the managed side once, where add takes a
// single value for each call.
int32_t PyHost_ph_ArrList::sq_inplace_concat(void* h, VariantArg* source) {
    return get_instance().fn<value_fn>(12)(h, source);
}
int32_t PyHost_ph_ArrList::sq_inplace_repeat(void* h, int32_t count) {
    return get_instance().fn<index_fn>(13)(h, count);
}
// As for the array, this is MpSetItems, a store over a slice, and mp_remove below is
// MpRemoveItems. The Ops struct gives both the names the templates expect.
int32_t PyHost_ph_ArrList::mp_subscript(void* h, VariantArg* source, int32_t start, int32_t count, int32_t step) {
    return get_instance().fn<set_items_fn>(14)(h, source, start, count, step);
}
int32_t PyHost_ph_ArrList::mp_remove(void* h, int32_t start, int32_t count, int32_t step) {
    return get_instance().fn<remove_items_fn>(15)(h, start, count, step);
}
int32_t PyHost_ph_ArrList::reverse(void* h) { return get_instance().fn<handle_fn>(16)(h); }
int32_t PyHost_ph_ArrList::sort(void* h, int32_t reversed) { return get_instance().fn<index_fn>(17)(h, reversed); }
int32_t PyHost_ph_ArrList::index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                                    VariantArg* v) {
    return get_instance().fn<index_by_fn>(18)(h, start_given, start, stop_given, stop, v);
}
int32_t PyHost_ph_ArrList::count_of(void* h, VariantArg* v) { return get_instance().fn<value_fn>(19)(h, v); }
// Another use of index_fn: the number is a count of items, not an index. Among the Ops structs
// only ArrListOps offers this call.
int32_t PyHost_ph_ArrList::ensure_capacity(void* h, int32_t count) { return get_instance().fn<index_fn>(20)(h, count); }
int32_t PyHost_ph_ArrList::btp_IsAssignable(void* h) { return get_instance().fn<handle_test_fn>(21)(h); }
int32_t PyHost_ph_ArrList::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(22)(out); }
int32_t PyHost_ph_ArrList::btp_CastTo(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(23)(v, out);
}
int32_t PyHost_ph_ArrList::btp_ReInterpretObj(void* h, void** out) {
    return get_instance().fn<handle_cast_fn>(24)(h, out);
}
int32_t PyHost_ph_ArrList::btp_CastAs(void* h, void** out) { return get_instance().fn<handle_cast_fn>(25)(h, out); }

// Five type members and nothing else, so a valid ColBase table does not by itself make the wrapper
// usable. Its record below also consults the tables that carry its data operations.
const BindingTable<5>& PyHost_ph_ColBase::get_instance() {
    static const BindingTable<5> table("Zorvik.Tesmar.Interop.SiApiCollectionBase", kColBaseMembers);
    return table;
}

int32_t PyHost_ph_ColBase::btp_IsAssignable(void* h) { return get_instance().fn<handle_test_fn>(0)(h); }
int32_t PyHost_ph_ColBase::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(1)(out); }
int32_t PyHost_ph_ColBase::btp_CastTo(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(2)(v, out);
}
int32_t PyHost_ph_ColBase::btp_ReInterpretObj(void* h, void** out) {
    return get_instance().fn<handle_cast_fn>(3)(h, out);
}
int32_t PyHost_ph_ColBase::btp_CastAs(void* h, void** out) { return get_instance().fn<handle_cast_fn>(4)(h, out); }

// The same names and indexes as the ColBase table, on a different shim. It needs its own static
// because each table is bound to one shim.
const BindingTable<5>& PyHost_ph_RoColBase::get_instance() {
    static const BindingTable<5> table("Zorvik.Tesmar.Interop.SiApiReadOnlyCollectionBase", kColBaseMembers);
    return table;
}

int32_t PyHost_ph_RoColBase::btp_IsAssignable(void* h) { return get_instance().fn<handle_test_fn>(0)(h); }
int32_t PyHost_ph_RoColBase::btp_TypeOf(void** out) { return get_instance().fn<type_of_fn>(1)(out); }
int32_t PyHost_ph_RoColBase::btp_CastTo(VariantArg* v, void** out) {
    return get_instance().fn<variant_cast_fn>(2)(v, out);
}
int32_t PyHost_ph_RoColBase::btp_ReInterpretObj(void* h, void** out) {
    return get_instance().fn<handle_cast_fn>(3)(h, out);
}
int32_t PyHost_ph_RoColBase::btp_CastAs(void* h, void** out) { return get_instance().fn<handle_cast_fn>(4)(h, out); }

// ---------------------------------------------------------------- validity records

namespace {

// These four look at the type's own table and nothing more, and exist to be handed to
// PyHostState_compute. The public wrpPye_bltp_array_is_not_valid must not be used in their place:
// it reads the record that is just being computed, and re-entering a static's initializer is
// undefined behaviour.
bool array_table_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_Array::get_instance(), message);
}
bool arrlist_table_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_ArrList::get_instance(), message);
}
bool colbase_table_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_ColBase::get_instance(), message);
}
bool rocolbase_table_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_RoColBase::get_instance(), message);
}

// Turns a finished record into the answer of a validity query. When the record is valid, message
// is left as the caller had it; when not, it receives a copy of the stored text.
bool record_is_not_valid(const PyHostState& state, std::string& message) {
    if (!state.invalid) return false;
    message = state.message;
    return true;
}

}  // namespace

// Answers for the table and not for the record below, so a type that lists this query must also
// list the enumerable query if it depends on iteration, as the IList record does.
bool wrpPye_bltp_icollection_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_ICol::get_instance(), message);
}

bool wrpPye_bltp_ilist_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_ph_IList::get_instance(), message);
}

// Iteration of these wrappers runs through the enumerable table, so that table counts as
// referenced: if its shim fails to bind, the type is invalid even when its own seven members were
// found. The list ends with nullptr. The result is computed once, so a failure is remembered for
// the life of the process.
const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_icollection_is_not_valid, referenced);
    return state;
}

// ICollection is referenced because the length comes from its table, and IEnumerable because
// iteration does. Adding a call through yet another table means adding its query here, before the
// nullptr.
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_icollection_is_not_valid,
                                                    wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(wrpPye_bltp_ilist_is_not_valid, referenced);
    return state;
}

// An array has its own length entry, so the enumerable table is the one it borrows from;
// ICollection is not listed.
const PyHostState& wrpPye_uafn_array_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(array_table_is_not_valid, referenced);
    return state;
}

// Same dependency as the array: its own table for data, the enumerable table for iteration.
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(arrlist_table_is_not_valid, referenced);
    return state;
}

// Lists the tables its Python methods pass through: IList for items and changes, ICollection for
// the length, IEnumerable for iteration.
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_ilist_is_not_valid,
                                                    wrpPye_bltp_icollection_is_not_valid,
                                                    wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(colbase_table_is_not_valid, referenced);
    return state;
}

// One query fewer than CollectionBase: the read-only wrapper uses the ICollection methods and has
// no item access, so a failure of the IList shim leaves it valid.
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_icollection_is_not_valid,
                                                    wrpPye_bltp_iterable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(rocolbase_table_is_not_valid, referenced);
    return state;
}

// These four answer from the whole record, so a type that lists one of them as a reference also
// picks up failures of the tables behind it. The first call computes the record.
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

// The record is built at most once, but the raise is repeated: an invalid type sets a fresh Python
// error at each call. A caller that gets true must return its own failure value without clearing
// that error.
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
    // ICollection has no entry that reads an item by index, so this struct has no get_item either,
    // and the flag tells the templates to read by iterating. Setting it to false would lead them
    // to a member that does not exist here.
    static constexpr bool kReadsByIteration = true;

    static int32_t length(void* h) { return PyHost_ph_ICol::sq_length(h); }
    static int32_t contains(void* h, VariantArg* v) { return PyHost_ph_ICol::sq_contains(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return PyHost_ph_ICol::count_of(h, v); }
};

// Adapts the IList table to the names the sequence templates expect. The templates see just this
// struct, so the choice of table for each operation is made here. Indexes and counts are int32_t
// while Python supplies Py_ssize_t, so a value must be brought into range before it arrives:
// 4294967297 would otherwise narrow to 1.
struct IListOps {
    using Element = ObjectElement;
    using L = PyHost_ph_IList;
    static constexpr bool kReadsByIteration = false;
    static constexpr bool kRemovable = true;
    // Says from which end a removed slice is described. For indexes 2, 3 and 4 the description
    // starts at 4 here, where ArrListOps starts at 2.
    static constexpr SliceDeletion kSliceDeletion = SliceDeletion::FromHighestIndex;
    // Goes with the absence of ensure_capacity in this struct. A template that calls it has to
    // test the flag at compile time, or it would not compile for IList.
    static constexpr bool kReservesCapacity = false;

    // Crosses to the ICollection table on the same handle, because the IList table has no length
    // entry.
    static int32_t length(void* h) { return PyHost_ph_ICol::sq_length(h); }
    static int32_t contains(void* h, VariantArg* v) { return L::sq_contains(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return L::count_of(h, v); }
    static int32_t get_item(void* h, int32_t i, PyObject** out) { return L::sq_getitem(h, i, out); }
    static PyObject* get_item_nocheck(void* h, int32_t i) { return L::sq_getitem_nocheck(h, i); }
    static int32_t set_item(void* h, int32_t i, VariantArg* v) { return L::sq_setitem(h, i, v); }
    static int32_t set_item_nocheck(void* h, int32_t i, VariantArg* v) { return L::sq_setitem_nocheck(h, i, v); }
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return L::mp_set_items(h, s, start, count, step);
    }
    static int32_t reverse(void* h) { return L::reverse(h); }
    static int32_t sort(void* h, int32_t reversed) { return L::sort(h, reversed); }
    // sg and eg are the flags that say whether start and stop were given, passed on in the order
    // the table function takes them.
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, VariantArg* v) {
        return L::index_by(h, sg, start, eg, stop, v);
    }
    static int32_t remove_at(void* h, int32_t i) { return L::remove_at(h, i); }
    static int32_t add(void* h, VariantArg* v) { return L::add(h, v); }
    static int32_t insert(void* h, int32_t i, VariantArg* v) { return L::insert(h, i, v); }
    static int32_t remove(void* h, VariantArg* v) { return L::remove(h, v); }
    static int32_t pop(void* h, int32_t given, int32_t i, PyObject** out) { return L::pop(h, given, i, out); }
    static int32_t clear(void* h) { return L::clear(h); }
    static int32_t inplace_concat(void* h, VariantArg* s) { return L::sq_inplaceconcat(h, s); }
    static int32_t inplace_repeat(void* h, int32_t count) { return L::sq_inplacerepeat(h, count); }
    static int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
        return L::mp_remove_items(h, start, count, step);
    }
};

// A fixed-size array: no removal, no addition.
struct ArrayOps {
    using Element = ObjectElement;
    using A = PyHost_ph_Array;
    // Arrays have get_item and get_item_nocheck, so the templates can read by index instead of
    // through an enumerator.
    static constexpr bool kReadsByIteration = false;
    // With this false, the struct leaves out remove_at, pop, clear, mp_remove_items and the other
    // size-changing calls, as well as kSliceDeletion and kReservesCapacity. Template code that
    // uses them must stay behind a compile-time test of this flag.
    static constexpr bool kRemovable = false;

    static int32_t length(void* h) { return A::sq_length(h); }
    static int32_t contains(void* h, VariantArg* v) { return A::sq_contains(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return A::count_of(h, v); }
    static int32_t get_item(void* h, int32_t i, PyObject** out) { return A::sq_item(h, i, out); }
    static PyObject* get_item_nocheck(void* h, int32_t i) { return A::sq_item_nocheck(h, i); }
    static int32_t set_item(void* h, int32_t i, VariantArg* v) { return A::sq_ssitem(h, i, v); }
    static int32_t set_item_nocheck(void* h, int32_t i, VariantArg* v) { return A::sq_ssitem_nocheck(h, i, v); }
    // Replaces the items of a slice without changing the length, as the array requires. The
    // forwarded name mp_subscript is the MpSetItems entry.
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return A::mp_subscript(h, s, start, count, step);
    }
    static int32_t reverse(void* h) { return A::reverse(h); }
    static int32_t sort(void* h, int32_t reversed) { return A::sort(h, reversed); }
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, VariantArg* v) {
        return A::index_by(h, sg, start, eg, stop, v);
    }
};

// The array list describes a contiguous slice deletion by its lowest index, and
// reserves room before an extension of known size.
struct ArrListOps {
    using Element = ObjectElement;
    using L = PyHost_ph_ArrList;
    static constexpr bool kReadsByIteration = false;
    static constexpr bool kRemovable = true;
    // Applies to contiguous deletions. Indexes 2, 3 and 4 are contiguous and so start from 2;
    // indexes 1, 3 and 5 are not, and fall outside this rule.
    static constexpr SliceDeletion kSliceDeletion = SliceDeletion::FromLowestIndexWhenContiguous;
    static constexpr bool kReservesCapacity = true;

    static int32_t length(void* h) { return L::sq_length(h); }
    static int32_t contains(void* h, VariantArg* v) { return L::sq_contains(h, v); }
    static int32_t count_of(void* h, VariantArg* v) { return L::count_of(h, v); }
    static int32_t get_item(void* h, int32_t i, PyObject** out) { return L::sq_item(h, i, out); }
    static PyObject* get_item_nocheck(void* h, int32_t i) { return L::sq_item_nocheck(h, i); }
    static int32_t set_item(void* h, int32_t i, VariantArg* v) { return L::sq_ssitem(h, i, v); }
    static int32_t set_item_nocheck(void* h, int32_t i, VariantArg* v) { return L::sq_ssitem_nocheck(h, i, v); }
    static int32_t mp_set_items(void* h, VariantArg* s, int32_t start, int32_t count, int32_t step) {
        return L::mp_subscript(h, s, start, count, step);
    }
    static int32_t reverse(void* h) { return L::reverse(h); }
    static int32_t sort(void* h, int32_t reversed) { return L::sort(h, reversed); }
    static int32_t index_by(void* h, int32_t sg, int32_t start, int32_t eg, int32_t stop, VariantArg* v) {
        return L::index_by(h, sg, start, eg, stop, v);
    }
    static int32_t remove_at(void* h, int32_t i) { return L::remove_at(h, i); }
    static int32_t add(void* h, VariantArg* v) { return L::add(h, v); }
    static int32_t insert(void* h, int32_t i, VariantArg* v) { return L::insert(h, i, v); }
    static int32_t remove(void* h, VariantArg* v) { return L::remove(h, v); }
    static int32_t pop(void* h, int32_t given, int32_t i, PyObject** out) { return L::pop(h, given, i, out); }
    static int32_t clear(void* h) { return L::clear(h); }
    static int32_t inplace_concat(void* h, VariantArg* s) { return L::sq_inplace_concat(h, s); }
    static int32_t inplace_repeat(void* h, int32_t count) { return L::sq_inplace_repeat(h, count); }
    static int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
        return L::mp_remove(h, start, count, step);
    }
    // The counterpart of kReservesCapacity. Removing this function while the flag stays true
    // breaks the extension template for this type at compile time.
    static int32_t ensure_capacity(void* h, int32_t count) { return L::ensure_capacity(h, count); }
};

// ---- type bindings: the interface form for ICollection and IList

struct IColType {
    using T = PyHost_ph_ICol;
    // The address of the type object is enough here; the object itself is defined near the end and
    // is declared in the header.
    static PyTypeObject* type() { return &wrpPye_tyds_IColWrapper; }
    static bool invalidate() { return wrpPye_uafn_icol_invalidate(); }
    static const char* value_name() { return "List"; }
    static int32_t type_of(void** out) { return T::btp_TypeOf(out); }
    static int32_t cast_to(VariantArg* v, void** out) { return T::btp_CastTo(v, out); }
    static int32_t cast_as(VariantArg* v, void** out) { return T::btp_CastAs(v, out); }
    static int32_t is_assignable(VariantArg* v) { return T::btp_IsAssignable(v); }
    // any sized iterable, which the managed side reads through the collection callbacks
    static bool python_fallback(PyObject* obj, VariantArg* out) {
        // Both tests are needed: a generator can be iterated but has no length, so it is refused,
        // while a set has both and is accepted. On refusal out is left untouched.
        if (!PyShlObject_HasLength(obj) || !PyShlObject_HasIter(obj)) return false;
        out->kind = 2;
        // The pointer is stored without taking a reference, so the Python object has to be kept
        // alive by the caller while the variant is in use.
        out->value = obj;
        return true;
    }
};

// The interface form for IList. It differs from IColType in what it accepts of plain Python
// objects: indexing is required here, so a set, which ICollection takes, is turned away.
struct IListType {
    using T = PyHost_ph_IList;
    static PyTypeObject* type() { return &wrpPye_tyds_IListWrapper; }
    static bool invalidate() { return wrpPye_uafn_ilist_invalidate(); }
    static const char* value_name() { return "List"; }
    static int32_t type_of(void** out) { return T::btp_TypeOf(out); }
    static int32_t cast_to(VariantArg* v, void** out) { return T::btp_CastTo(v, out); }
    static int32_t cast_as(VariantArg* v, void** out) { return T::btp_CastAs(v, out); }
    static int32_t is_assignable(VariantArg* v) { return T::btp_IsAssignable(v); }
    // a list is proxied as a list, any other sized sequence read by index
    static bool python_fallback(PyObject* obj, VariantArg* out) {
        // Tested first because a list would also pass the sequence test below and would then
        // travel as kind 3 instead of 2. PyList_Check accepts subclasses of list as well.
        if (PyList_Check(obj)) {
            out->kind = 2;
        } else if (PySequence_Check(obj) && seqops::has_sequence_length(obj)) {
            // A tuple lands here. A dict does not, since PySequence_Check answers false for dict
            // and its subclasses.
            out->kind = 3;
        } else {
            return false;
        }
        // Reached by both accepted kinds. As in IColType, the reference is borrowed from the
        // caller.
        out->value = obj;
        return true;
    }
};

// ---- type bindings: the class form for the four others

template <class Table, PyTypeObject* Type, bool (*Invalidate)(), const char* Name>
struct ClassType {
    // One template serves the four class types, since they differ just in their table, Python
    // type, validity check and name, and these are its parameters. It has no python_fallback: a
    // class argument has to be a managed object, so the handle converters are used with it.
    static PyTypeObject* type() { return Type; }
    static bool invalidate() { return Invalidate(); }
    static const char* value_name() { return Name; }
    static int32_t type_of(void** out) { return Table::btp_TypeOf(out); }
    static int32_t cast_to(VariantArg* v, void** out) { return Table::btp_CastTo(v, out); }
    // Takes a handle, where the interface structs take a variant for the same operation; cast_to
    // takes a variant in both forms. The typemeth templates are paired accordingly, the _handle
    // ones with this struct and the _variant ones with IColType and IListType.
    static int32_t cast_as(void* h, void** out) { return Table::btp_CastAs(h, out); }
    static int32_t is_assignable(void* h) { return Table::btp_IsAssignable(h); }
    static int32_t reinterpret_obj(void* h, void** out) { return Table::btp_ReInterpretObj(h, out); }
};

// Named arrays are needed because a string literal cannot be a template argument, while the
// address of a static array can.
constexpr char kArrayName[] = "Array";
constexpr char kArrListName[] = "ArrayList";
constexpr char kColBaseName[] = "CollectionBase";
constexpr char kRoColBaseName[] = "ReadOnlyCollectionBase";

using ArrayType = ClassType<PyHost_ph_Array, &wrpPye_tyds_ArrayWrapper, wrpPye_uafn_array_invalidate, kArrayName>;
using ArrListType =
    ClassType<PyHost_ph_ArrList, &wrpPye_tyds_ArrListWrapper, wrpPye_uafn_arrlist_invalidate, kArrListName>;
using ColBaseType =
    ClassType<PyHost_ph_ColBase, &wrpPye_tyds_ColBaseWrapper, wrpPye_uafn_colbase_invalidate, kColBaseName>;
using RoColBaseType =
    ClassType<PyHost_ph_RoColBase, &wrpPye_tyds_RoColBaseWrapper, wrpPye_uafn_rocolbase_invalidate, kRoColBaseName>;

// Lets a function with a third, keyword argument stand in a PyMethodDef. The step through void
// (*)(void) avoids the warning about incompatible function types. The entry must carry
// METH_KEYWORDS, which makes the interpreter call it with three arguments again; without that flag
// the keyword argument would be garbage.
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
// Shared more widely than its name suggests: the sequence and mapping tables of IList use it too,
// and through them CollectionBase, while ReadOnlyCollectionBase gets it from the ICollection
// sequence table. It therefore has to work for self of four wrapper types.
Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self) { return seqops::sq_length<IColOps>(self); }
// Python asks this slot for the left operand of +. With a plain list on the left, the list's own
// slot decides.
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<IColOps>(self, other);
}
// Serves both x * 3 and 3 * x, since the interpreter looks for a repeat slot on either operand.
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<IColOps>(self, times);
}
// The slot form of the test, answering 1, 0, or -1 with an error set, as the interpreter expects
// for the in operator. The contains method further down returns a Python object instead.
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value) { return seqops::sq_contains<IColOps>(self, value); }
// Getter of the read-only length attribute; closure is null because the getset entries give none.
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
// IList has its own concat, repeat and copy although ICollection has them as well: IListOps reads
// by index, IColOps by iterating.
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<IListOps>(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<IListOps>(self, times);
}
// Reached through PySequence_GetItem, which adds the length to a negative index first: -1 on three
// items arrives as 2, and -5 arrives as -2 and is still out of range. The expression x[-1] goes to
// mp_subscript instead, with the key unchanged.
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index) { return seqops::sq_item<IListOps>(self, index); }
// A null value means deletion, which is how the interpreter passes on PySequence_DelItem.
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    return seqops::sq_ass_item<IListOps>(self, index, value);
}
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value) {
    return seqops::sq_contains<IListOps>(self, value);
}
// The interpreter binds the left-hand name to whatever this returns, so x += y needs a new
// reference as its result, and the same holds for the repeat below.
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return seqops::sq_inplace_concat<IListOps>(self, other);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_inplace_repeat<IListOps>(self, times);
}
// Receives the key of x[key] as it was written, an integer or a slice. Because this slot takes
// precedence over sq_item, negative integers are not adjusted before they get here.
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) {
    return seqops::mp_subscript<IListOps>(self, key);
}
// Covers x[key] = value, and del x[key] when value is null, for integers and slices alike. Slice
// stores end in mp_set_items and slice deletions in mp_remove_items of the Ops struct.
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return seqops::mp_ass_subscript<IListOps>(self, key, value);
}
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value) { return seqops::append<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) { return seqops::insert<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other) { return seqops::extend<IListOps>(self, other); }
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value) { return seqops::remove<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) { return seqops::pop<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused) { return seqops::clear<IListOps>(self, unused); }
// The Python method is called index; its optional bounds become the flag and value pairs of
// index_by.
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) { return seqops::index<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value) { return seqops::count<IListOps>(self, value); }
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused) { return seqops::copy<IListOps>(self, unused); }
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value) {
    return seqops::contains<IListOps>(self, value);
}
// Takes keywords, so its entries in the method tables need the method() cast and METH_KEYWORDS.
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return seqops::sort<IListOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused) {
    return seqops::reverse<IListOps>(self, unused);
}

// ---- converters
int wrpPye_conv_py_to_clr_icollection(PyObject* obj, VariantArg* out) {
    // The variant form, which tries IColType::python_fallback for objects that are not managed. A
    // list, for example, leaves as kind 2 with the object itself as its value.
    return typemeth::arg_variant<IColType>(obj, out);
}
int wrpPye_conv_py_to_clr_ilist(PyObject* obj, VariantArg* out) { return typemeth::arg_variant<IListType>(obj, out); }
// The handle form: ArrayType has no python_fallback, so a plain Python list is not proxied as an
// array here.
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

// The two interface results use the variant form, mirroring their arguments, where a plain Python
// object may have travelled instead of a handle.
PyObject* wrpPye_conv_clr_to_py_icollection(const VariantArg& value) {
    return typemeth::result_variant<IColType>(value);
}
PyObject* wrpPye_conv_clr_to_py_ilist(const VariantArg& value) { return typemeth::result_variant<IListType>(value); }
// The four class results use the handle form, matching arg_handle on the way in.
PyObject* wrpPye_conv_clr_to_py_array(const VariantArg& value) { return typemeth::result_handle<ArrayType>(value); }
PyObject* wrpPye_conv_clr_to_py_arrlist(const VariantArg& value) { return typemeth::result_handle<ArrListType>(value); }
PyObject* wrpPye_conv_clr_to_py_colbase(const VariantArg& value) { return typemeth::result_handle<ColBaseType>(value); }
PyObject* wrpPye_conv_clr_to_py_rocolbase(const VariantArg& value) {
    return typemeth::result_handle<RoColBaseType>(value);
}

}  // extern "C"

namespace {

// ---- _ArrayWrapper
PyObject* wrpPye_tpsb_array_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    return typemeth::tp_new<ArrayType>(t, a, k);
}
// From here on the functions sit in an unnamed namespace and are private to this translation unit,
// whereas the ICollection and IList ones above have C linkage and can be linked to by name.
Py_ssize_t wrpPye_bltp_array_sq_length(PyObject* self) { return seqops::sq_length<ArrayOps>(self); }
PyObject* wrpPye_bltp_array_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<ArrayOps>(self, other);
}
PyObject* wrpPye_bltp_array_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<ArrayOps>(self, times);
}
PyObject* wrpPye_bltp_array_sq_item(PyObject* self, Py_ssize_t index) { return seqops::sq_item<ArrayOps>(self, index); }
// The interpreter also calls this for deletion, with value null. ArrayOps has no removal call, so
// the template has to settle that case from kRemovable.
int wrpPye_bltp_array_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    return seqops::sq_ass_item<ArrayOps>(self, index, value);
}
int wrpPye_bltp_array_sq_contains(PyObject* self, PyObject* value) {
    return seqops::sq_contains<ArrayOps>(self, value);
}
PyObject* wrpPye_bltp_array_mp_subscript(PyObject* self, PyObject* key) {
    return seqops::mp_subscript<ArrayOps>(self, key);
}
// A slice store must keep the length of the array. Deletion arrives here too, as a null value, and
// meets the same kRemovable test.
int wrpPye_bltp_array_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return seqops::mp_ass_subscript<ArrayOps>(self, key, value);
}
PyObject* wrpPye_bltp_array_length(PyObject* self, void* closure) {
    return seqops::length_getter<ArrayOps>(self, closure);
}
PyObject* wrpPye_bltp_array_index(PyObject* self, PyObject* args) { return seqops::index<ArrayOps>(self, args); }
PyObject* wrpPye_bltp_array_count(PyObject* self, PyObject* value) { return seqops::count<ArrayOps>(self, value); }
PyObject* wrpPye_bltp_array_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return seqops::sort<ArrayOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_array_reverse(PyObject* self, PyObject* unused) {
    return seqops::reverse<ArrayOps>(self, unused);
}
PyObject* wrpPye_bltp_array_copy(PyObject* self, PyObject* unused) { return seqops::copy<ArrayOps>(self, unused); }
PyObject* wrpPye_bltp_array_contains(PyObject* self, PyObject* value) {
    return seqops::contains<ArrayOps>(self, value);
}

// ---- _ArrListWrapper
PyObject* wrpPye_tpsb_arrlist_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    return typemeth::tp_new<ArrListType>(t, a, k);
}
// Asks the array-list table directly, which is why this type does not reuse the ICollection length
// function.
Py_ssize_t wrpPye_bltp_arrlist_sq_length(PyObject* self) { return seqops::sq_length<ArrListOps>(self); }
PyObject* wrpPye_bltp_arrlist_sq_concat(PyObject* self, PyObject* other) {
    return seqops::sq_concat<ArrListOps>(self, other);
}
PyObject* wrpPye_bltp_arrlist_sq_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_repeat<ArrListOps>(self, times);
}
PyObject* wrpPye_bltp_arrlist_sq_item(PyObject* self, Py_ssize_t index) {
    return seqops::sq_item<ArrListOps>(self, index);
}
int wrpPye_bltp_arrlist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value) {
    return seqops::sq_ass_item<ArrListOps>(self, index, value);
}
int wrpPye_bltp_arrlist_sq_contains(PyObject* self, PyObject* value) {
    return seqops::sq_contains<ArrListOps>(self, value);
}
// With this slot x += y changes the managed list in place. The array wrapper has none, so += on an
// array falls back to sq_concat and rebinds the name to its result.
PyObject* wrpPye_bltp_arrlist_sq_inplace_concat(PyObject* self, PyObject* other) {
    return seqops::sq_inplace_concat<ArrListOps>(self, other);
}
PyObject* wrpPye_bltp_arrlist_sq_inplace_repeat(PyObject* self, Py_ssize_t times) {
    return seqops::sq_inplace_repeat<ArrListOps>(self, times);
}
PyObject* wrpPye_bltp_arrlist_mp_subscript(PyObject* self, PyObject* key) {
    return seqops::mp_subscript<ArrListOps>(self, key);
}
int wrpPye_bltp_arrlist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value) {
    return seqops::mp_ass_subscript<ArrListOps>(self, key, value);
}
PyObject* wrpPye_bltp_arrlist_length(PyObject* self, void* closure) {
    return seqops::length_getter<ArrListOps>(self, closure);
}
// The one operation besides += for which ArrListOps has capacity to reserve; a source of unknown
// length gives no count to reserve for.
PyObject* wrpPye_bltp_arrlist_extend(PyObject* self, PyObject* other) {
    return seqops::extend<ArrListOps>(self, other);
}
PyObject* wrpPye_bltp_arrlist_append(PyObject* self, PyObject* value) {
    return seqops::append<ArrListOps>(self, value);
}
PyObject* wrpPye_bltp_arrlist_insert(PyObject* self, PyObject* args) { return seqops::insert<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_remove(PyObject* self, PyObject* value) {
    return seqops::remove<ArrListOps>(self, value);
}
PyObject* wrpPye_bltp_arrlist_pop(PyObject* self, PyObject* args) { return seqops::pop<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_clear(PyObject* self, PyObject* unused) {
    return seqops::clear<ArrListOps>(self, unused);
}
PyObject* wrpPye_bltp_arrlist_index(PyObject* self, PyObject* args) { return seqops::index<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_count(PyObject* self, PyObject* value) { return seqops::count<ArrListOps>(self, value); }
PyObject* wrpPye_bltp_arrlist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    return seqops::sort<ArrListOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_arrlist_reverse(PyObject* self, PyObject* unused) {
    return seqops::reverse<ArrListOps>(self, unused);
}
PyObject* wrpPye_bltp_arrlist_copy(PyObject* self, PyObject* unused) { return seqops::copy<ArrListOps>(self, unused); }
PyObject* wrpPye_bltp_arrlist_contains(PyObject* self, PyObject* value) {
    return seqops::contains<ArrListOps>(self, value);
}

// ---- the collection-base creation slots
PyObject* wrpPye_tpsb_colbase_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    // The collection-base types need a creation slot of their own, because it is tied to their
    // type binding, but they borrow their data methods.
    return typemeth::tp_new<ColBaseType>(t, a, k);
}
PyObject* wrpPye_tpsb_rocolbase_tp_new(PyTypeObject* t, PyObject* a, PyObject* k) {
    return typemeth::tp_new<RoColBaseType>(t, a, k);
}

// ---- type methods: interface form
PyObject* wrpPye_bltp_icol_type_of(PyObject* s, PyObject* a) { return typemeth::type_of<IColType>(s, a); }
// Registered as a static method, so s is null here, as it is in the other static type methods;
// only _cast_from below is called on an instance and gets a real self.
PyObject* wrpPye_bltp_icol_cast_to(PyObject* s, PyObject* o) { return typemeth::cast_to<IColType>(s, o); }
PyObject* wrpPye_bltp_icol_cast_from(PyObject* s, PyObject* o) { return typemeth::cast_from<IColType>(s, o); }
// The variant test, so that the object offered may also be a plain Python one. The class types use
// is_assignable_handle instead.
PyObject* wrpPygn_bltp_icol_is_assignable(PyObject* s, PyObject* o) {
    return typemeth::is_assignable_variant<IColType>(s, o);
}
// An interface table has no btp_ReInterpretObj entry to call, so the method exists for a uniform
// set of names and is bound to the refusing template.
PyObject* wrpPye_bltp_icol_reinterpret_obj(PyObject* s, PyObject* o) {
    return typemeth::reinterpret_refused<IColType>(s, o);
}
PyObject* wrpPye_bltp_icol_cast_as(PyObject* s, PyObject* o) { return typemeth::cast_as_variant<IColType>(s, o); }

PyObject* wrpPye_bltp_ilist_type_of(PyObject* s, PyObject* a) { return typemeth::type_of<IListType>(s, a); }
PyObject* wrpPye_bltp_ilist_cast_to(PyObject* s, PyObject* o) { return typemeth::cast_to<IListType>(s, o); }
PyObject* wrpPye_bltp_ilist_cast_from(PyObject* s, PyObject* o) { return typemeth::cast_from<IListType>(s, o); }
PyObject* wrpPygn_bltp_ilist_is_assignable(PyObject* s, PyObject* o) {
    return typemeth::is_assignable_variant<IListType>(s, o);
}
// Refused for the same reason as for ICollection: there is no table entry behind it.
PyObject* wrpPye_bltp_ilist_reinterpret_obj(PyObject* s, PyObject* o) {
    return typemeth::reinterpret_refused<IListType>(s, o);
}
PyObject* wrpPye_bltp_ilist_cast_as(PyObject* s, PyObject* o) { return typemeth::cast_as_variant<IListType>(s, o); }

// ---- type methods: class form, one set per type
template <class T>
struct ClassTypeMethods {
    // Static members of a class template convert to plain function pointers, so one definition
    // yields a separate set of PyCFunctions for each type binding, without the name pasting the
    // interface macro relies on.
    static PyObject* type_of(PyObject* s, PyObject* a) { return typemeth::type_of<T>(s, a); }
    static PyObject* cast_to(PyObject* s, PyObject* o) { return typemeth::cast_to<T>(s, o); }
    static PyObject* cast_from(PyObject* s, PyObject* o) { return typemeth::cast_from<T>(s, o); }
    static PyObject* is_assignable(PyObject* s, PyObject* o) { return typemeth::is_assignable_handle<T>(s, o); }
    // Unlike the interface form this one does the work, through the btp_ReInterpretObj entry that
    // all four class tables have.
    static PyObject* reinterpret_obj(PyObject* s, PyObject* o) { return typemeth::reinterpret_obj<T>(s, o); }
    static PyObject* cast_as(PyObject* s, PyObject* o) { return typemeth::cast_as_handle<T>(s, o); }
};

// ---------------------------------------------------------------- Python types

PyGetSetDef g_icol_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_icol_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
// Separate from the ICollection getset because its getter reads the length from the array's own
// table. The null setter makes the attribute read-only.
PyGetSetDef g_array_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_array_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};
PyGetSetDef g_arrlist_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_arrlist_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The type methods close every method table, in this order.
// clang-format off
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

// Takes the type binding itself instead of a name fragment, and reads the functions from
// ClassTypeMethods. The macro ends with the null sentinel, so it must come last in a table:
// PyType_Ready stops there and would not see an entry placed after it.
#define ORBYTE_CLASS_TYPE_METHODS(T)                                                            \
    {"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr},                                 \
    {"_type_of", ClassTypeMethods<T>::type_of, METH_STATIC | METH_NOARGS, nullptr},             \
    {"_cast_to", ClassTypeMethods<T>::cast_to, METH_STATIC | METH_O, nullptr},                  \
    {"_cast_from", ClassTypeMethods<T>::cast_from, METH_O, nullptr},                            \
    {"_is_assignable", ClassTypeMethods<T>::is_assignable, METH_STATIC | METH_O, nullptr},      \
    {"_reinterpret_obj", ClassTypeMethods<T>::reinterpret_obj, METH_STATIC | METH_O, nullptr},  \
    {"_cast_as", ClassTypeMethods<T>::cast_as, METH_STATIC | METH_O, nullptr},                  \
    {"_zrvsc2p_asserttp", wrapPySealTp_zrvsc2p_asserttp, METH_CLASS | METH_NOARGS, nullptr},    \
    {nullptr, nullptr, 0, nullptr}
// clang-format on

PyMethodDef g_icol_methods[] = {
    {"count", wrpPye_bltp_icol_count, METH_O, nullptr},
    {"copy", wrpPye_bltp_icol_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_icol_contains, METH_O, nullptr},
    ORBYTE_INTERFACE_TYPE_METHODS(icol),
};

// The flags decide how the interpreter calls each function: METH_O passes the single argument
// itself, METH_VARARGS a tuple. That is why append and remove receive value while insert, pop and
// index receive args.
PyMethodDef g_ilist_methods[] = {
    {"append", wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", method(wrpPye_bltp_ilist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    ORBYTE_INTERFACE_TYPE_METHODS(ilist),
};

// The data methods are the ICollection ones, run on the handle of a _RoColBaseWrapper. The type
// methods must be its own, since they name the type to cast to.
PyMethodDef g_rocolbase_methods[] = {
    {"count", wrpPye_bltp_icol_count, METH_O, nullptr},
    {"copy", wrpPye_bltp_icol_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_icol_contains, METH_O, nullptr},
    ORBYTE_CLASS_TYPE_METHODS(RoColBaseType),
};

// Borrows the IList methods in the same way, so the wrpPye_bltp_ilist_ functions have to accept a
// _ColBaseWrapper as self. A method added to IList does not appear here by itself; the two tables
// are kept in step by hand.
PyMethodDef g_colbase_methods[] = {
    {"append", wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", method(wrpPye_bltp_ilist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    ORBYTE_CLASS_TYPE_METHODS(ColBaseType),
};

// Has no append, insert, extend, remove, pop or clear, because an array cannot change its size.
PyMethodDef g_array_methods[] = {
    {"index", wrpPye_bltp_array_index, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_array_count, METH_O, nullptr},
    {"sort", method(wrpPye_bltp_array_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_array_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_array_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_array_contains, METH_O, nullptr},
    ORBYTE_CLASS_TYPE_METHODS(ArrayType),
};

// Offers the same method names as the IList table, each bound to the array-list functions and so
// to the array-list shim.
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

#undef ORBYTE_INTERFACE_TYPE_METHODS
#undef ORBYTE_CLASS_TYPE_METHODS

// Used by ICollection and ReadOnlyCollectionBase. With sq_item left null, PySequence_Check answers
// false for these wrappers and x[0] raises TypeError.
PySequenceMethods g_icol_sequence = {
    .sq_length = wrpPye_bltp_icol_sq_length,
    .sq_concat = wrpPye_bltp_icol_sq_concat,
    .sq_repeat = wrpPye_bltp_icol_sq_repeat,
    .sq_contains = wrpPye_bltp_icol_sq_contains,
};

// Used by IList and CollectionBase. The length is the ICollection function, while the remaining
// slots are IList's.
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

// Needed beside the sequence table for slices: sq_item can carry just an integer, so x[1:3] works
// through mp_subscript alone.
PyMappingMethods g_ilist_mapping = {
    .mp_length = wrpPye_bltp_icol_sq_length,
    .mp_subscript = wrpPye_bltp_ilist_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_ilist_mp_ssubscript,
};

// The in-place slots are left null on purpose of size: += and *= then use sq_concat and sq_repeat
// and rebind the name.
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

// Fills the in-place slots as well, since an array list can grow.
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

}  // namespace

// Static types, not subclassable from Python, not garbage-collected; no string
// slot, so the interpreter's default text shows. (PyVarObject_HEAD_INIT brings its
// own trailing comma.)
// clang-format off
PyTypeObject wrpPye_tyds_IColWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._IColWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_icol_sequence,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_icol_methods,
    .tp_getset = g_icol_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_icol_tp_new,
};

// Differs from the ICollection type by its mapping table and its IList methods. The designated
// initializers have to follow the order in which PyTypeObject declares its fields, and a field
// left out is zero, to be filled by PyType_Ready where it can be inherited.
PyTypeObject wrpPye_tyds_IListWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._IListWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_ilist_sequence,
    .tp_as_mapping = &g_ilist_mapping,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_ilist_methods,
    .tp_getset = g_icol_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_ilist_tp_new,
};

// Assembled from the ICollection sequence table, getset and iteration slot, with its own methods
// and creation slot. That works because these functions need just the handle, which has the same
// place in each PySealTpObject.
PyTypeObject wrpPye_tyds_RoColBaseWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._RoColBaseWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_icol_sequence,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_rocolbase_methods,
    .tp_getset = g_icol_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_rocolbase_tp_new,
};

// The IList counterpart of the type above. Hash and comparison are set together: a type with
// tp_richcompare and no tp_hash would become unhashable.
PyTypeObject wrpPye_tyds_ColBaseWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._ColBaseWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_ilist_sequence,
    .tp_as_mapping = &g_ilist_mapping,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_colbase_methods,
    .tp_getset = g_icol_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_colbase_tp_new,
};

// Typed arrays derive from this type, so a slot they leave null is inherited from here, and a
// change to these slots reaches them too.
PyTypeObject wrpPye_tyds_ArrayWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._ArrayWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_array_sequence,
    .tp_as_mapping = &g_array_mapping,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_array_methods,
    .tp_getset = g_array_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_array_tp_new,
};

// Iteration is shared with the other five: the slot passes the wrapper's handle to GetEnumerator
// of the enumerable shim. This is the dependency recorded in the validity record of the array
// list.
PyTypeObject wrpPye_tyds_ArrListWrapper = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0)
    .tp_name = "zorvik.orbyte._tesmar._interop._ArrListWrapper",
    .tp_basicsize = sizeof(PySealTpObject),
    .tp_dealloc = wrapClrObject_tp_dealloc,
    .tp_as_sequence = &g_arrlist_sequence,
    .tp_as_mapping = &g_arrlist_mapping,
    .tp_hash = wrapClrObject_tp_hash,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = wrapClrObject_tp_richcompare,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = g_arrlist_methods,
    .tp_getset = g_arrlist_getset,
    .tp_init = wrapClrObject_tp_init_fault,
    .tp_new = wrpPye_tpsb_arrlist_tp_new,
};
// clang-format on

int fixed_collections_register_types() {
    // The list has to name each type defined above; one left out would be neither readied nor
    // known to handle extraction.
    PyTypeObject* const types[] = {
        &wrpPye_tyds_IColWrapper,    &wrpPye_tyds_IListWrapper, &wrpPye_tyds_RoColBaseWrapper,
        &wrpPye_tyds_ColBaseWrapper, &wrpPye_tyds_ArrayWrapper, &wrpPye_tyds_ArrListWrapper,
    };
    for (PyTypeObject* type : types) {
        // PyType_Ready comes first and the || stops at its failure, so a type that is not ready is
        // never registered. The loop ends at the first failure and does not undo the types handled
        // before it, which stay readied and registered.
        if (PyType_Ready(type) < 0 || fn_register_sealed_wrapper_type(type) < 0) return -1;
    }
    return 0;
}
