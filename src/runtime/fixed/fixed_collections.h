// The wrappers of the managed non-generic ICollection and IList, System.Array,
// ArrayList, CollectionBase and ReadOnlyCollectionBase: their binding tables on
// the fixed shims, validity records, Python types, slots, methods and converters.
// The operations themselves are the templates of sequence_ops.h and
// type_methods.h; what is here is what differs from type to type.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/binding_table.h"
#include "runtime/sequences/table_type_members.h"
#include "runtime/bindings/host_state.h"
#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/values/records.h"

// ---- binding tables (one forwarder per member, in binding order; the type members
// come from the base named with the slot of "btp_IsAssignable")

class PyHost_ph_ICol : public InterfaceTypeMembers<PyHost_ph_ICol, 3> {
public:
    static const BindingTable<7>& get_instance();

    static int32_t sq_length(void* handle);
    static int32_t sq_contains(void* handle, VariantArg* value);
    static int32_t count_of(void* handle, VariantArg* value);
};

class PyHost_ph_IList : public InterfaceTypeMembers<PyHost_ph_IList, 19> {
public:
    static const BindingTable<23>& get_instance();

    static int32_t sq_getitem(void* handle, int32_t index, PyObject** out);
    static PyObject* sq_getitem_nocheck(void* handle, int32_t index);
    static int32_t sq_setitem(void* handle, int32_t index, VariantArg* value);
    static int32_t sq_setitem_nocheck(void* handle, int32_t index, VariantArg* value);
    static int32_t add(void* handle, VariantArg* value);
    static int32_t insert(void* handle, int32_t index, VariantArg* value);
    static int32_t remove(void* handle, VariantArg* value);
    static int32_t remove_at(void* handle, int32_t index);
    static int32_t pop(void* handle, int32_t index_given, int32_t index, PyObject** out);
    static int32_t clear(void* handle);
    static int32_t sq_inplaceconcat(void* handle, VariantArg* source);
    static int32_t sq_inplacerepeat(void* handle, int32_t count);
    static int32_t mp_set_items(void* handle, VariantArg* source, int32_t start, int32_t count, int32_t step);
    static int32_t mp_remove_items(void* handle, int32_t start, int32_t count, int32_t step);
    static int32_t reverse(void* handle);
    static int32_t sort(void* handle, int32_t reversed);
    static int32_t index_by(void* handle, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                            VariantArg* value);
    static int32_t sq_contains(void* handle, VariantArg* value);
    static int32_t count_of(void* handle, VariantArg* value);
};

class PyHost_ph_Array : public ClassTypeMembers<PyHost_ph_Array, 11> {
public:
    static const BindingTable<16>& get_instance();

    static int32_t sq_length(void* handle);
    static int32_t sq_contains(void* handle, VariantArg* value);
    static int32_t sq_item(void* handle, int32_t index, PyObject** out);
    static PyObject* sq_item_nocheck(void* handle, int32_t index);
    static int32_t sq_ssitem(void* handle, int32_t index, VariantArg* value);
    static int32_t sq_ssitem_nocheck(void* handle, int32_t index, VariantArg* value);
    static int32_t mp_subscript(void* handle, VariantArg* source, int32_t start, int32_t count, int32_t step);
    static int32_t reverse(void* handle);
    static int32_t sort(void* handle, int32_t reversed);
    static int32_t index_by(void* handle, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                            VariantArg* value);
    static int32_t count_of(void* handle, VariantArg* value);
};

class PyHost_ph_ArrList : public ClassTypeMembers<PyHost_ph_ArrList, 21> {
public:
    static const BindingTable<26>& get_instance();

    static int32_t sq_length(void* handle);
    static int32_t add(void* handle, VariantArg* value);
    static int32_t remove(void* handle, VariantArg* value);
    static int32_t clear(void* handle);
    static int32_t sq_contains(void* handle, VariantArg* value);
    static int32_t sq_item(void* handle, int32_t index, PyObject** out);
    static PyObject* sq_item_nocheck(void* handle, int32_t index);
    static int32_t sq_ssitem(void* handle, int32_t index, VariantArg* value);
    static int32_t sq_ssitem_nocheck(void* handle, int32_t index, VariantArg* value);
    static int32_t insert(void* handle, int32_t index, VariantArg* value);
    static int32_t remove_at(void* handle, int32_t index);
    static int32_t pop(void* handle, int32_t index_given, int32_t index, PyObject** out);
    static int32_t sq_inplace_concat(void* handle, VariantArg* source);
    static int32_t sq_inplace_repeat(void* handle, int32_t count);
    static int32_t mp_subscript(void* handle, VariantArg* source, int32_t start, int32_t count, int32_t step);
    static int32_t mp_remove(void* handle, int32_t start, int32_t count, int32_t step);
    static int32_t reverse(void* handle);
    static int32_t sort(void* handle, int32_t reversed);
    static int32_t index_by(void* handle, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                            VariantArg* value);
    static int32_t count_of(void* handle, VariantArg* value);
    static int32_t ensure_capacity(void* handle, int32_t count);
};

// The collection-base tables hold only the type members: the data operations run
// through the ICollection and IList tables on the same handle.
class PyHost_ph_ColBase : public ClassTypeMembers<PyHost_ph_ColBase, 0> {
public:
    static const BindingTable<5>& get_instance();
};

class PyHost_ph_RoColBase : public ClassTypeMembers<PyHost_ph_RoColBase, 0> {
public:
    static const BindingTable<5>& get_instance();
};

// ---- validity
// The ICollection and IList queries answer for their table alone; the other four
// answer for the whole record of their type (own table, then referenced tables).
bool wrpPye_bltp_icollection_is_not_valid(std::string& message);
bool wrpPye_bltp_ilist_is_not_valid(std::string& message);
bool wrpPye_bltp_array_is_not_valid(std::string& message);
bool wrpPye_bltp_arrlist_is_not_valid(std::string& message);
bool wrpPye_bltp_colbase_is_not_valid(std::string& message);
bool wrpPye_bltp_rocolbase_is_not_valid(std::string& message);

const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_array_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state();

// Test-and-raise: true, with TypeError raised (and "one or more refereced type is
// not initialized" chained when a referenced table is the cause), when not valid.
bool wrpPye_uafn_icol_invalidate();
bool wrpPye_uafn_ilist_invalidate();
bool wrpPye_uafn_array_invalidate();
bool wrpPye_uafn_arrlist_invalidate();
bool wrpPye_uafn_colbase_invalidate();
bool wrpPye_uafn_rocolbase_invalidate();

extern "C" {

// The types of the private module _interop.
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_IColWrapper;       // _IColWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_IListWrapper;      // _IListWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_RoColBaseWrapper;  // _RoColBaseWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_ColBaseWrapper;    // _ColBaseWrapper
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_ArrayWrapper;      // _ArrayWrapper, base of the typed arrays
extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_ArrListWrapper;    // _ArrListWrapper

// Readies the six types and adds them to the wrapper types whose instances handle
// extraction reads: 0, or -1 with the error set. Repeating it is harmless. The
// markers and the module entries are the module start's.
__attribute__((visibility("default"))) int fixed_collections_register_types();

// ---- slots and methods shared with other types
// _IColWrapper (also _RoColBaseWrapper)
PyObject* wrpPye_tpsb_icol_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self);
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t times);
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_length(PyObject* self, void* closure);
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* value);

// _IListWrapper (also _ColBaseWrapper)
PyObject* wrpPye_tpsb_ilist_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t times);
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t index);
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t index, PyObject* value);
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t times);
PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key);
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* value);
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* other);
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args);
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* value);
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused);

// ---- argument converters ("O&"): 1, or 0 with an error set
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_icollection(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_ilist(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_array(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_arrlist(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_colbase(PyObject* obj, VariantArg* out);
__attribute__((visibility("default"))) int wrpPye_conv_py_to_clr_rocolbase(PyObject* obj, VariantArg* out);

// ---- result converters: a new reference, or null with an error set
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_icollection(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_ilist(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_array(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_arrlist(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_colbase(const VariantArg& value);
__attribute__((visibility("default"))) PyObject* wrpPye_conv_clr_to_py_rocolbase(const VariantArg& value);
}

// A static collection wrapper type, the fixed ones here and the generic ones alike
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
