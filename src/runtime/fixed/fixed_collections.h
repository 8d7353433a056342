// The wrappers of the managed non-generic ICollection and IList, System.Array,
// ArrayList, CollectionBase and ReadOnlyCollectionBase: their binding tables on
// the fixed shims, validity records, Python types, slots, methods and converters.
// The operations themselves are the templates of sequence_ops.h and
// type_methods.h; what is here is what differs from type to type.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bindings/binding_table.h"
#include "runtime/bindings/named_table.h"
#include "runtime/bindings/type_members.h"
#include "runtime/bindings/host_state.h"
#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/values/records.h"

// ---- binding tables (members reached by name; the array and array-list shims spell
// the unchecked store "SqSetItemNoChek")

class PyHost_ph_ICol : public bindings::NamedTable<PyHost_ph_ICol>, public InterfaceTypeMembers<PyHost_ph_ICol> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiCntCollection";
    static constexpr const char* kMembers[] = {
        "SqLength", "SqContains", "CountOf", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs",
    };
};

class PyHost_ph_IList : public bindings::NamedTable<PyHost_ph_IList>, public InterfaceTypeMembers<PyHost_ph_IList> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiCntList";
    static constexpr const char* kMembers[] = {
        "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoCheck",
        "Add", "Insert", "Remove", "RemoveAt", "Pop", "Clear",
        "SqInplaceConcat", "SqInplaceRepeat", "MpSetItems", "MpRemoveItems",
        "Reverse", "Sort", "IndexBy", "SqContains", "CountOf",
        "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs",
    };
};

class PyHost_ph_Array : public bindings::NamedTable<PyHost_ph_Array>, public ClassTypeMembers<PyHost_ph_Array> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiArray";
    static constexpr const char* kMembers[] = {
        "SqLength", "SqContains", "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek",
        "MpSetItems", "Reverse", "Sort", "IndexBy", "CountOf",
        "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
    };
};

class PyHost_ph_ArrList : public bindings::NamedTable<PyHost_ph_ArrList>,
                          public ClassTypeMembers<PyHost_ph_ArrList> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiArrayList";
    static constexpr const char* kMembers[] = {
        "SqLength", "Add", "Remove", "Clear", "SqContains",
        "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt", "Pop",
        "SqInplaceConcat", "SqInplaceRepeat", "MpSetItems", "MpRemoveItems",
        "Reverse", "Sort", "IndexBy", "CountOf", "EnsureCapacity",
        "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
    };
};

// The collection-base tables hold only the type members: the data operations run
// through the ICollection and IList tables on the same handle.
inline constexpr const char* kCollectionBaseMembers[] = {
    "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs",
};

class PyHost_ph_ColBase : public bindings::NamedTable<PyHost_ph_ColBase>,
                          public ClassTypeMembers<PyHost_ph_ColBase> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiCollectionBase";
    static constexpr const auto& kMembers = kCollectionBaseMembers;
};

class PyHost_ph_RoColBase : public bindings::NamedTable<PyHost_ph_RoColBase>,
                            public ClassTypeMembers<PyHost_ph_RoColBase> {
public:
    static constexpr const char* kShim = "Zorvik.Tesmar.Interop.SiApiReadOnlyCollectionBase";
    static constexpr const auto& kMembers = kCollectionBaseMembers;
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
