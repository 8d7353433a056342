// Generated from api/testing/forms.api. Do not edit: change the description instead.

#include "wrappers/template/wrapper_unit.h"
#include "generated_testing/declarations.h"

namespace {
const char* const kBindings_7E570002_Gadget[] = {
    "ctor_000_Gadget",
    "call_000_Rename",
    "call_000_Describe",
    "call_000_MakePart",
    "call_000_Scale",
    "call_000_Pick",
    "call_000_Echo",
    "call_000_Freeze",
    "call_000_Save",
    "call_000_OpenData",
    "call_000_Split",
    "call_000_MakeSquare",
    "call_000_MakeSource",
    "call_000_Consume",
    "call_000_Attached",
    "call_000_Make",
    "call_000_Count",
    "call_000_TryFind",
    "get_Name",
    "set_Name",
    "get_Limit",
    "set_Limit",
    "get_Disposed",
    "getsa_DefaultName",
    "getsa_Made",
    "btp_TypeOf",
    "btp_CastTo",
    "btp_ReInterpretObj",
    "btp_CastAs",
    "btp_IsAssignable",
};
const char* const kw_ctor_000_7E570002_Gadget[] = {"name", nullptr};
const char* const kw_rename_000_7E570002_Gadget[] = {"name", nullptr};
const char* const kw_describe_000_7E570002_Gadget[] = {nullptr};
const char* const kw_make_part_000_7E570002_Gadget[] = {"label", nullptr};
const char* const kw_scale_000_7E570002_Gadget[] = {"factor", nullptr};
const char* const kw_pick_000_7E570002_Gadget[] = {"mode", nullptr};
const char* const kw_echo_000_7E570002_Gadget[] = {"data", nullptr};
const char* const kw_freeze_000_7E570002_Gadget[] = {"data", nullptr};
const char* const kw_save_000_7E570002_Gadget[] = {"target", "data", nullptr};
const char* const kw_open_data_000_7E570002_Gadget[] = {nullptr};
const char* const kw_split_000_7E570002_Gadget[] = {"whole", "half", "rest", nullptr};
const char* const kw_make_square_000_7E570002_Gadget[] = {"side", nullptr};
const char* const kw_make_source_000_7E570002_Gadget[] = {"label", nullptr};
const char* const kw_consume_000_7E570002_Gadget[] = {"source", nullptr};
const char* const kw_attached_000_7E570002_Gadget[] = {nullptr};
const char* const kw_make_000_7E570002_Gadget[] = {"name", nullptr};
const char* const kw_count_000_7E570002_Gadget[] = {nullptr};
const char* const kw_try_find_000_7E570002_Gadget[] = {"name", "found", nullptr};
}  // namespace

struct PyHost_cs_7E570002_Gadget {
    static const BindingTable<30>& get_instance() {
        static const BindingTable<30> table("WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Testing.WrpCs_Gadget_7E570002", kBindings_7E570002_Gadget);
        return table;
    }
};

namespace {
struct Traits_7E570002_Gadget {
    static const BindingTable<30>& table() { return PyHost_cs_7E570002_Gadget::get_instance(); }
    static const PyHostState& state();
    static constexpr const char* short_name = "Gadget";
    static PyTypeObject* type() { return &wrpPy_tyds_7E570002_Gadget; }
    static constexpr bool value_type = false;
    static constexpr bool takes_reference_handle = true;
    static constexpr size_t slot_type_of = 25 /* btp_TypeOf */;
    static constexpr size_t slot_cast_to = 26 /* btp_CastTo */;
    static constexpr size_t slot_reinterpret = 27 /* btp_ReInterpretObj */;
    static constexpr size_t slot_cast_as = 28 /* btp_CastAs */;
    static constexpr size_t slot_is_assignable = 29 /* btp_IsAssignable */;
};
}  // namespace

static const PyHostState& wrpPy_uafn_7E570002_Gadget_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {wrpPye_bltp_idisposable_is_not_valid, nullptr};
    static const PyHostState state = PyHostState_compute(
        [](std::string& message) { return table_is_not_valid(Traits_7E570002_Gadget::table(), message); }, referenced);
    return state;
}

const PyHostState& Traits_7E570002_Gadget::state() { return wrpPy_uafn_7E570002_Gadget_get_aggregate_host_state(); }

[[maybe_unused]] static bool wrpPy_uafn_7E570002_Gadget_invalidate() { return PyHostState_raise(Traits_7E570002_Gadget::state()); }

bool wrpPy_bltp_7E570002_Gadget_is_not_valid(std::string& message) {
    const PyHostState& state = Traits_7E570002_Gadget::state();
    if (state.invalid) message = state.message;
    return state.invalid;
}

static PyObject* wrpPy_tpsb_7E570002_Gadget_tp_new(PyTypeObject* type, PyObject*, PyObject*) { return wt::tp_new<Traits_7E570002_Gadget>(type); }

static int wrpPy_tpsb_7E570002_Gadget_tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::construct<wt::ConstructorOverload<Traits_7E570002_Gadget, 0 /* ctor_000_Gadget */, kw_ctor_000_7E570002_Gadget, wt::StrArg>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_rename(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 1 /* call_000_Rename */, wt::ObjectResult, kw_rename_000_7E570002_Gadget, wt::StrArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_describe(PyObject* self, PyObject*) {
    return wt::instance_method_noargs<Traits_7E570002_Gadget, 2 /* call_000_Describe */, wt::ObjectResult>(self);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_make_part(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 3 /* call_000_MakePart */, wt::HandleResult<wrpPy_conv_clr_to_py_7E570003_Part>, kw_make_part_000_7E570002_Gadget, wt::StrArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_scale(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 4 /* call_000_Scale */, wt::ElementOptionalResult<wt::DoubleResult>, kw_scale_000_7E570002_Gadget, wt::ElementOptionalArg<wt::DoubleArg>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_pick(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 5 /* call_000_Pick */, wt::ElementOptionalResult<wt::EnumResult<int32_t, wrpPy_conv_clr_to_py_7E570008_Mode>>, kw_pick_000_7E570002_Gadget, wt::ElementOptionalArg<wt::EnumArg<int32_t, wrpPy_conv_py_to_clr_7E570008_Mode>>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_echo(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 6 /* call_000_Echo */, wt::BytesResult, kw_echo_000_7E570002_Gadget, wt::BytesArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_freeze(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 7 /* call_000_Freeze */, wt::BytesResult, kw_freeze_000_7E570002_Gadget, wt::BytesArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_save(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 8 /* call_000_Save */, wt::VoidResult, kw_save_000_7E570002_Gadget, wt::StreamArg, wt::BytesArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_open_data(PyObject* self, PyObject*) {
    return wt::instance_method_noargs<Traits_7E570002_Gadget, 9 /* call_000_OpenData */, wt::StreamResult>(self);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_split(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 10 /* call_000_Split */, wt::BoolResult, kw_split_000_7E570002_Gadget, wt::Int32Arg, wt::OutArg<wt::Int32Result>, wt::OutArg<wt::Int32Result>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_make_square(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 11 /* call_000_MakeSquare */, wt::HandleResult<wrpPy_conv_clr_to_py_7E570006_IPolygon>, kw_make_square_000_7E570002_Gadget, wt::DoubleArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_make_source(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 12 /* call_000_MakeSource */, wt::ObjectResult, kw_make_source_000_7E570002_Gadget, wt::StrArg>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_consume(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_7E570002_Gadget, 13 /* call_000_Consume */, wt::ObjectResult, kw_consume_000_7E570002_Gadget, wt::VariantRecordArg<wrpPy_conv_py_to_clr_7E570007_ISource>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_attached(PyObject* self, PyObject*) {
    return wt::instance_method_noargs<Traits_7E570002_Gadget, 14 /* call_000_Attached */, wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>>(self);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_make(PyObject*, PyObject* args, PyObject* kwargs) {
    return wt::static_method<Traits_7E570002_Gadget, 15 /* call_000_Make */, wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>, kw_make_000_7E570002_Gadget, wt::StrArg>(args, kwargs);
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_count(PyObject*, PyObject*) {
    return wt::static_method_noargs<Traits_7E570002_Gadget, 16 /* call_000_Count */, wt::Int32Result>();
}

static PyObject* wrpPy_mtfn_7E570002_Gadget_000_try_find(PyObject*, PyObject* args, PyObject* kwargs) {
    return wt::static_method<Traits_7E570002_Gadget, 17 /* call_000_TryFind */, wt::BoolResult, kw_try_find_000_7E570002_Gadget, wt::StrArg, wt::OutArg<wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>>>(args, kwargs);
}

static PyObject* wrpPy_pafn_7E570002_Gadget_000_get_name(PyObject* self, void*) {
    return wt::property_get<Traits_7E570002_Gadget, 18 /* get_Name */, wt::ObjectResult>(self);
}

static int wrpPy_pafn_7E570002_Gadget_000_set_name(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_7E570002_Gadget, 19 /* set_Name */, wt::StrArg>(self, value, "name");
}

static PyObject* wrpPy_pafn_7E570002_Gadget_000_get_limit(PyObject* self, void*) {
    return wt::property_get<Traits_7E570002_Gadget, 20 /* get_Limit */, wt::ElementOptionalResult<wt::Int32Result>>(self);
}

static int wrpPy_pafn_7E570002_Gadget_000_set_limit(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_7E570002_Gadget, 21 /* set_Limit */, wt::ElementOptionalArg<wt::Int32Arg>>(self, value, "limit");
}

static PyObject* wrpPy_pafn_7E570002_Gadget_000_get_disposed(PyObject* self, void*) {
    return wt::property_get<Traits_7E570002_Gadget, 22 /* get_Disposed */, wt::BoolResult>(self);
}

static PyObject* wrpPy_spvg_7E570002_Gadget_000_get_DEFAULT_NAME(PyObject*, void*) { return wt::static_get<Traits_7E570002_Gadget, 23 /* getsa_DefaultName */, wt::ObjectResult>(); }
static PyObject* wrpPy_spvg_7E570002_Gadget_000_get_made(PyObject*, void*) { return wt::static_get<Traits_7E570002_Gadget, 24 /* getsa_Made */, wt::Int32Result>(); }

static PyGetSetDef wrpPy_sgsf_7E570002_Gadget[] = {
    {const_cast<char*>("DEFAULT_NAME"), wrpPy_spvg_7E570002_Gadget_000_get_DEFAULT_NAME, nullptr, nullptr, nullptr},
    {const_cast<char*>("made"), wrpPy_spvg_7E570002_Gadget_000_get_made, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

int wrpPy_eypi_7E570002_Gadget() { return wt::install_static_fields(&wrpPy_tyds_7E570002_Gadget, wrpPy_sgsf_7E570002_Gadget); }

static auto wrpPy_tymd_7E570002_Gadget = method_table(
    methods({
        {"__enter__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPye_bltp_idisposable_enter)), METH_NOARGS, nullptr},
        {"__exit__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPye_bltp_idisposable_exit)), METH_VARARGS, nullptr},
        {"rename", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_rename)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"describe", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_describe)), METH_NOARGS, nullptr},
        {"make_part", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_make_part)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"scale", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_scale)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"pick", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_pick)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"echo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_echo)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"freeze", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_freeze)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"save", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_save)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"open_data", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_open_data)), METH_NOARGS, nullptr},
        {"split", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_split)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"make_square", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_make_square)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"make_source", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_make_source)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"consume", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_consume)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"attached", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_attached)), METH_NOARGS, nullptr},
        {"make", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_make)), METH_VARARGS | METH_KEYWORDS | METH_STATIC, nullptr},
        {"count", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_count)), METH_NOARGS | METH_STATIC, nullptr},
        {"try_find", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570002_Gadget_000_try_find)), METH_VARARGS | METH_KEYWORDS | METH_STATIC, nullptr},
    }),
    type_helper_methods<wt::ClassHelpers<Traits_7E570002_Gadget>>());

static PyGetSetDef wrpPy_typd_7E570002_Gadget[] = {
    {const_cast<char*>("name"), wrpPy_pafn_7E570002_Gadget_000_get_name, wrpPy_pafn_7E570002_Gadget_000_set_name, nullptr, nullptr},
    {const_cast<char*>("limit"), wrpPy_pafn_7E570002_Gadget_000_get_limit, wrpPy_pafn_7E570002_Gadget_000_set_limit, nullptr, nullptr},
    {const_cast<char*>("disposed"), wrpPy_pafn_7E570002_Gadget_000_get_disposed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject wrpPy_tyds_7E570002_Gadget = wt::make_static_type({
    "zorvik.orbyte._forms.Gadget", nullptr, false, wrpPy_tpsb_7E570002_Gadget_tp_new, wrpPy_tpsb_7E570002_Gadget_tp_init,
    wrpPy_tymd_7E570002_Gadget.data(), wrpPy_typd_7E570002_Gadget, nullptr, nullptr});

int wrpPy_conv_py_to_clr_7E570002_Gadget(PyObject* obj, void** out) { return wt::class_to_clr<Traits_7E570002_Gadget>(obj, out); }
PyObject* wrpPy_conv_clr_to_py_7E570002_Gadget(void* handle) { return wt::wrap_sealed<Traits_7E570002_Gadget>(handle); }

