// Generated from api/generic_elements.txt. Do not edit.
// 1C150A13: int32 (int32)
#include "generic/generic_unit.h"

namespace gn_1C150A13 {
using Form = gn::Int32Form;
}  // namespace gn_1C150A13

struct PyHost_gn_Iter_1C150A13 : gn::GenericTable<PyHost_gn_Iter_1C150A13, gn_1C150A13::Form, false> {
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.SiApiEnumerator_1C150A13";
    static constexpr const char* kMembers[] = {"MoveNext", "btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"};
};

struct PyHost_gn_Iterable_1C150A13 : gn::GenericTable<PyHost_gn_Iterable_1C150A13, gn_1C150A13::Form, false> {
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.SiApiEnumerable_1C150A13";
    static constexpr const char* kMembers[] = {"GetEnumerator"};
};

struct PyHost_gn_ICol_1C150A13 : gn::GenericTable<PyHost_gn_ICol_1C150A13, gn_1C150A13::Form, false> {
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.SiApiCntCollection_1C150A13";
    static constexpr const char* kMembers[] = {"SqLength", "Add", "Remove", "Clear", "SqInplaceConcat", "SqInplaceRepeat", "SqContains", "CountOf"};
};

struct PyHost_gn_IList_1C150A13 : gn::GenericTable<PyHost_gn_IList_1C150A13, gn_1C150A13::Form, false> {
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.SiApiCntList_1C150A13";
    static constexpr const char* kMembers[] = {"SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt", "Pop", "SqInplaceConcat", "SqInplaceRepeat", "MpSetItems", "MpRemoveItems", "Reverse", "Sort", "IndexBy", "CountOf", "btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"};
};

struct PyHost_gn_Array_1C150A13 : gn::GenericTable<PyHost_gn_Array_1C150A13, gn_1C150A13::Form, true> {
    static constexpr const char* kShim = "Zorvik.Tesmar.Generic.SiApiArray_1C150A13";
    static constexpr const char* kMembers[] = {"SqLength", "SqContains", "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek", "MpSetItems", "Reverse", "Sort", "IndexBy", "CountOf", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"};
};

bool wrpPygn_bltp_1C150A13_iter_is_not_valid(std::string& message) {
    return gn::is_not_valid<PyHost_gn_Iter_1C150A13>(message);
}

bool wrpPygn_bltp_1C150A13_iterable_is_not_valid(std::string& message) {
    return gn::is_not_valid<PyHost_gn_Iterable_1C150A13>(message);
}

namespace gn_1C150A13 {

struct IterBinding {
    using Form = gn_1C150A13::Form;
    using Table = PyHost_gn_Iter_1C150A13;
    static PyTypeObject* type() { return &wrpPygn_tyds_1C150A13_IterWrapper; }
    static bool invalidate() { return wrpPygn_uafn_1C150A13_iter_invalidate(); }
};
using Iter = gn::Enumerator<IterBinding>;

}  // namespace gn_1C150A13

// The validity record: the enumerator table, then the disposable wrapper's table.
static const PyHostState& wrpPygn_uafn_1C150A13_iter_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_idisposable_is_not_valid, nullptr};
    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_1C150A13_iter_is_not_valid, referenced);
    return host_state;
}

bool wrpPygn_uafn_1C150A13_iter_invalidate() { return PyHostState_raise(wrpPygn_uafn_1C150A13_iter_get_aggregate_host_state()); }

static PyObject* wrpPygn_tpsb_1C150A13_iter_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return typemeth::tp_new<gn_1C150A13::Iter>(type, args, kwargs);
}

static auto wrpPygn_tymd_1C150A13_IterWrapper = method_table(
    type_helper_methods<typemeth::InterfaceHelpers<gn_1C150A13::Iter>>(),
    methods({
        {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
        {"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
    }));

PyTypeObject wrpPygn_tyds_1C150A13_IterWrapper = gn::make_iter_type(
    "zorvik.orbyte._tesmar._generic._IterWrapper_1C150A13", wrpPygn_tpsb_1C150A13_iter_tp_new, gn_1C150A13::Iter::tp_iter,
    gn_1C150A13::Iter::tp_iternext, wrpPygn_tymd_1C150A13_IterWrapper.data());

extern "C" PyObject* wrpPygn_bltp_1C150A13_iterable_tp_iter(PyObject* self) {
    return gn::iterable_tp_iter<PyHost_gn_Iterable_1C150A13, &wrpPygn_tyds_1C150A13_IterWrapper>(self);
}

int wrpPygn_conv_py_to_clr_NullBlittPyToCsArg_1C150A13(PyObject* obj, PyNullableGenArg* out) {
    return gn::optional_to_clr<int32_t, fn_conv_py_long_to_clr_int32>(obj, out);
}

PyObject* wrpPygn_conv_clr_to_py_NullBlittCsToPyArg_1C150A13(NullBlittCsToPyArg_1C150A13 value) {
    if (value.has_value == 0) Py_RETURN_NONE;
    return PyLong_FromLong(value.value);
}

extern "C" {

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_get_item(PyObject* list, int32_t index, gn_1C150A13::Form::Arg* out) {
    return gn::ListCallbacks<gn_1C150A13::Form>::get_item(list, index, out);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_set_item(PyObject* list, int32_t index, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::set_item(list, index, value);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_add(PyObject* list, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::add(list, value);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_insert(PyObject* list, int32_t index, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::insert(list, index, value);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_remove(PyObject* list, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::remove(list, value);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_contains(PyObject* list, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::contains(list, value);
}

ORBYTE_CALLBACK int fn_clbk_pylist_1C150A13_index_of(PyObject* list, gn_1C150A13::Form::Out value) {
    return gn::ListCallbacks<gn_1C150A13::Form>::index_of(list, value);
}

}  // extern "C"

callback_t m_pygn_pylist_1C150A13_pytocsfx[7] = {
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_get_item),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_set_item),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_add),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_insert),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_remove),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_contains),
    reinterpret_cast<callback_t>(&fn_clbk_pylist_1C150A13_index_of),
};

extern "C" {

ORBYTE_CALLBACK int fn_clbk_pyiter_1C150A13_iter_next(PyObject* iterator, PyObject** item, gn_1C150A13::Form::Arg* out) {
    return gn::IteratorCallbacks<gn_1C150A13::Form>::iter_next(iterator, item, out);
}

}  // extern "C"

callback_t m_pygn_pyiter_1C150A13_pytocsfx[1] = {
    reinterpret_cast<callback_t>(&fn_clbk_pyiter_1C150A13_iter_next),
};

extern "C" {

ORBYTE_CALLBACK int fn_clbk_pyseq_1C150A13_get_item(PyObject* sequence, int32_t index, PyObject** item, gn_1C150A13::Form::Arg* out) {
    return gn::SequenceCallbacks<gn_1C150A13::Form>::get_item(sequence, index, item, out);
}

ORBYTE_CALLBACK int fn_clbk_pyseq_1C150A13_contains(PyObject* sequence, gn_1C150A13::Form::Out value) {
    return gn::SequenceCallbacks<gn_1C150A13::Form>::contains(sequence, value);
}

ORBYTE_CALLBACK int fn_clbk_pyseq_1C150A13_index_of(PyObject* sequence, gn_1C150A13::Form::Out value) {
    return gn::SequenceCallbacks<gn_1C150A13::Form>::index_of(sequence, value);
}

}  // extern "C"

callback_t m_pygn_pyseq_1C150A13_pytocsfx[3] = {
    reinterpret_cast<callback_t>(&fn_clbk_pyseq_1C150A13_get_item),
    reinterpret_cast<callback_t>(&fn_clbk_pyseq_1C150A13_contains),
    reinterpret_cast<callback_t>(&fn_clbk_pyseq_1C150A13_index_of),
};

bool wrpPygn_bltp_1C150A13_ilist_is_not_valid(std::string& message) {
    return gn::is_not_valid<PyHost_gn_IList_1C150A13>(message);
}

bool wrpPygn_bltp_1C150A13_icol_is_not_valid(std::string& message) {
    return gn::is_not_valid<PyHost_gn_ICol_1C150A13>(message);
}

bool wrpPygn_bltp_1C150A13_array_is_not_valid(std::string& message) {
    return gn::is_not_valid<PyHost_gn_Array_1C150A13>(message);
}

namespace gn_1C150A13 {

struct IListBinding {
    using Form = gn_1C150A13::Form;
    using ICol = PyHost_gn_ICol_1C150A13;
    using IList = PyHost_gn_IList_1C150A13;
    static PyTypeObject* type() { return &wrpPygn_tyds_1C150A13_IListWrapper; }
    static bool invalidate() { return wrpPygn_uafn_1C150A13_ilist_invalidate(); }
    static const char* value_name() { return "IList"; }
    static int32_t is_assignable(VariantArg* value) { return PyHost_gn_IList_1C150A13::btp_IsAssignable(value); }
    static bool python_fallback(PyObject* obj, VariantArg* out) {
        return typemeth::list_or_sequence_proxy(obj, out);
    }
};
using IListWrapper = gn::ListInterfaceWrapper<IListBinding>;

}  // namespace gn_1C150A13

static const PyHostState& wrpPygn_uafn_1C150A13_ilist_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPygn_bltp_1C150A13_icol_is_not_valid, wrpPygn_bltp_1C150A13_iterable_is_not_valid, nullptr};
    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_1C150A13_ilist_is_not_valid, referenced);
    return host_state;
}

bool wrpPygn_uafn_1C150A13_ilist_invalidate() {
    return PyHostState_raise(wrpPygn_uafn_1C150A13_ilist_get_aggregate_host_state());
}

static PyObject* wrpPygn_tpsb_1C150A13_ilist_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return gn_1C150A13::IListWrapper::tp_new(type, args, kwargs);
}

PyTypeObject wrpPygn_tyds_1C150A13_IListWrapper = gn_1C150A13::IListWrapper::make(
    "zorvik.orbyte._tesmar._generic._IListWrapper_1C150A13", wrpPygn_tpsb_1C150A13_ilist_tp_new,
    wrpPygn_bltp_1C150A13_iterable_tp_iter);

PyObject* wrpPygn_conv_clr_to_py_ilist_1C150A13(const VariantArg& value) {
    return typemeth::result_variant<gn_1C150A13::IListBinding>(value);
}

int wrpPygn_conv_py_to_clr_ilist_1C150A13(PyObject* obj, VariantArg* out) {
    return typemeth::arg_variant<gn_1C150A13::IListBinding>(obj, out);
}

namespace gn_1C150A13 {

struct ArrayBinding {
    using Form = gn_1C150A13::Form;
    using Array = PyHost_gn_Array_1C150A13;
    static PyTypeObject* type() { return &wrpPygn_tyds_1C150A13_ArrayWrapper; }
    static bool invalidate() { return wrpPygn_uafn_1C150A13_array_invalidate(); }
    static const char* value_name() { return "Array"; }
    static int32_t is_assignable(void* handle) { return PyHost_gn_Array_1C150A13::btp_IsAssignable(handle); }
};
using ArrayWrapper = gn::ArrayWrapper<ArrayBinding>;

}  // namespace gn_1C150A13

static const PyHostState& wrpPygn_uafn_1C150A13_array_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_array_is_not_valid, wrpPygn_bltp_1C150A13_iterable_is_not_valid, nullptr};
    static const PyHostState host_state = PyHostState_compute(wrpPygn_bltp_1C150A13_array_is_not_valid, referenced);
    return host_state;
}

bool wrpPygn_uafn_1C150A13_array_invalidate() {
    return PyHostState_raise(wrpPygn_uafn_1C150A13_array_get_aggregate_host_state());
}

static PyObject* wrpPygn_tpsb_1C150A13_array_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return gn_1C150A13::ArrayWrapper::tp_new(type, args, kwargs);
}

PyTypeObject wrpPygn_tyds_1C150A13_ArrayWrapper = gn_1C150A13::ArrayWrapper::make(
    "zorvik.orbyte._tesmar._generic._ArrayWrapper_1C150A13", wrpPygn_tpsb_1C150A13_array_tp_new,
    wrpPygn_bltp_1C150A13_iterable_tp_iter);

PyObject* wrpPygn_conv_clr_to_py_array_1C150A13(void* handle) {
    return fn_conv_clr_sealtp_to_py_own_sealtp(handle, &wrpPygn_tyds_1C150A13_ArrayWrapper);
}

int wrpPygn_conv_py_to_clr_array_1C150A13(PyObject* obj, VariantArg* out) {
    return typemeth::arg_handle<gn_1C150A13::ArrayBinding>(obj, out);
}

