// Generated from api/utilities.api. Do not edit: change the description instead.

#include "wrappers/template/wrapper_unit.h"

namespace {
const char* const kBindings_36A91C07_Vector2[] = {
    "ctor_000_Vector2",
    "ctor_001_Vector2",
    "ctor_002_Vector2",
    "ctor_003_Vector2",
    "ctor_004_Vector2",
    "call_000_Dot",
    "call_000_Equals",
    "call_000_Cross",
    "call_000_Normalize",
    "call_000_CompareTo",
    "get_U",
    "set_U",
    "get_V",
    "set_V",
    "get_Length",
    "get_X",
    "set_X",
    "get_Y",
    "set_Y",
    "btp_TypeOf",
    "btp_CastTo",
    "btp_CastFrom",
    "btp_ReInterpretObj",
    "btp_CastAs",
    "btp_IsAssignable",
    "btp_GetTpExtraBind",
    "btp_GetTpExtraTie",
};
const char* const kw_ctor_000_36A91C07_Vector2[] = {"s", nullptr};
const char* const kw_ctor_001_36A91C07_Vector2[] = {"s", nullptr};
const char* const kw_ctor_002_36A91C07_Vector2[] = {"vec", nullptr};
const char* const kw_ctor_003_36A91C07_Vector2[] = {"x", "y", nullptr};
const char* const kw_ctor_004_36A91C07_Vector2[] = {nullptr};
const char* const kw_dot_000_36A91C07_Vector2[] = {"rhs", nullptr};
const char* const kw_equals_000_36A91C07_Vector2[] = {"rhs", nullptr};
const char* const kw_cross_000_36A91C07_Vector2[] = {"v", nullptr};
const char* const kw_normalize_000_36A91C07_Vector2[] = {nullptr};
const char* const kw_compare_to_000_36A91C07_Vector2[] = {"other", nullptr};
}  // namespace

struct PyHost_cs_36A91C07_Vector2 {
    static const BindingTable<27>& get_instance() {
        static const BindingTable<27> table("WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Utilities.WrpCs_Vector2_36A91C07", kBindings_36A91C07_Vector2);
        return table;
    }
};

namespace {
struct Traits_36A91C07_Vector2 {
    static const BindingTable<27>& table() { return PyHost_cs_36A91C07_Vector2::get_instance(); }
    static const PyHostState& state();
    static constexpr const char* short_name = "Vector2";
    static PyTypeObject* type() { return &wrpPy_tyds_36A91C07_Vector2; }
    static constexpr bool value_type = true;
    static constexpr bool takes_reference_handle = false;
    static constexpr size_t slot_type_of = 19 /* btp_TypeOf */;
    static constexpr size_t slot_cast_to = 20 /* btp_CastTo */;
    static constexpr size_t slot_cast_from = 21 /* btp_CastFrom */;
    static constexpr size_t slot_reinterpret = 22 /* btp_ReInterpretObj */;
    static constexpr size_t slot_cast_as = 23 /* btp_CastAs */;
    static constexpr size_t slot_is_assignable = 24 /* btp_IsAssignable */;
    static constexpr size_t slot_extra_bind = 25 /* btp_GetTpExtraBind */;
    static constexpr size_t slot_extra_tie = 26 /* btp_GetTpExtraTie */;
};
}  // namespace

static const PyHostState& wrpPy_uafn_36A91C07_Vector2_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {nullptr};
    static const PyHostState state = PyHostState_compute(
        [](std::string& message) { return table_is_not_valid(Traits_36A91C07_Vector2::table(), message); }, referenced);
    return state;
}

const PyHostState& Traits_36A91C07_Vector2::state() { return wrpPy_uafn_36A91C07_Vector2_get_aggregate_host_state(); }

[[maybe_unused]] static bool wrpPy_uafn_36A91C07_Vector2_invalidate() { return PyHostState_raise(Traits_36A91C07_Vector2::state()); }

bool wrpPy_bltp_36A91C07_Vector2_is_not_valid(std::string& message) {
    const PyHostState& state = Traits_36A91C07_Vector2::state();
    if (state.invalid) message = state.message;
    return state.invalid;
}

static PyObject* wrpPy_tpsb_36A91C07_Vector2_tp_new(PyTypeObject* type, PyObject*, PyObject*) { return wt::tp_new<Traits_36A91C07_Vector2>(type); }

static int wrpPy_tpsb_36A91C07_Vector2_tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::construct_dispatch<
        wt::ConstructorOverload<Traits_36A91C07_Vector2, 0 /* ctor_000_Vector2 */, kw_ctor_000_36A91C07_Vector2, wt::DoubleArg>,
        wt::ConstructorOverload<Traits_36A91C07_Vector2, 1 /* ctor_001_Vector2 */, kw_ctor_001_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_9F231F2D_Vector3>>,
        wt::ConstructorOverload<Traits_36A91C07_Vector2, 2 /* ctor_002_Vector2 */, kw_ctor_002_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_0829A688_FVector2>>,
        wt::ConstructorOverload<Traits_36A91C07_Vector2, 3 /* ctor_003_Vector2 */, kw_ctor_003_36A91C07_Vector2, wt::DoubleArg, wt::DoubleArg>,
        wt::ConstructorOverload<Traits_36A91C07_Vector2, 4 /* ctor_004_Vector2 */, kw_ctor_004_36A91C07_Vector2>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_36A91C07_Vector2_000_dot(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_36A91C07_Vector2, 5 /* call_000_Dot */, wt::DoubleResult, kw_dot_000_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_36A91C07_Vector2>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_36A91C07_Vector2_000_equals(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_36A91C07_Vector2, 6 /* call_000_Equals */, wt::BoolResult, kw_equals_000_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_36A91C07_Vector2>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_36A91C07_Vector2_000_cross(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_36A91C07_Vector2, 7 /* call_000_Cross */, wt::DoubleResult, kw_cross_000_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_36A91C07_Vector2>>(self, args, kwargs);
}

static PyObject* wrpPy_mtfn_36A91C07_Vector2_000_normalize(PyObject* self, PyObject*) {
    return wt::instance_method_noargs<Traits_36A91C07_Vector2, 8 /* call_000_Normalize */, wt::HandleResult<wrpPy_conv_clr_to_py_36A91C07_Vector2>>(self);
}

static PyObject* wrpPy_mtfn_36A91C07_Vector2_000_compare_to(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::instance_method<Traits_36A91C07_Vector2, 9 /* call_000_CompareTo */, wt::Int32Result, kw_compare_to_000_36A91C07_Vector2, wt::VariantRecordArg<wrpPy_conv_py_to_clr_36A91C07_Vector2>>(self, args, kwargs);
}

static PyObject* wrpPy_pafn_36A91C07_Vector2_000_get_u(PyObject* self, void*) {
    return wt::property_get<Traits_36A91C07_Vector2, 10 /* get_U */, wt::DoubleResult>(self);
}

static int wrpPy_pafn_36A91C07_Vector2_000_set_u(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_36A91C07_Vector2, 11 /* set_U */, wt::DoubleArg>(self, value, "u");
}

static PyObject* wrpPy_pafn_36A91C07_Vector2_000_get_v(PyObject* self, void*) {
    return wt::property_get<Traits_36A91C07_Vector2, 12 /* get_V */, wt::DoubleResult>(self);
}

static int wrpPy_pafn_36A91C07_Vector2_000_set_v(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_36A91C07_Vector2, 13 /* set_V */, wt::DoubleArg>(self, value, "v");
}

static PyObject* wrpPy_pafn_36A91C07_Vector2_000_get_length(PyObject* self, void*) {
    return wt::property_get<Traits_36A91C07_Vector2, 14 /* get_Length */, wt::DoubleResult>(self);
}

static PyObject* wrpPy_pafn_36A91C07_Vector2_000_get_x(PyObject* self, void*) {
    return wt::property_get<Traits_36A91C07_Vector2, 15 /* get_X */, wt::DoubleResult>(self);
}

static int wrpPy_pafn_36A91C07_Vector2_000_set_x(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_36A91C07_Vector2, 16 /* set_X */, wt::DoubleArg>(self, value, "x");
}

static PyObject* wrpPy_pafn_36A91C07_Vector2_000_get_y(PyObject* self, void*) {
    return wt::property_get<Traits_36A91C07_Vector2, 17 /* get_Y */, wt::DoubleResult>(self);
}

static int wrpPy_pafn_36A91C07_Vector2_000_set_y(PyObject* self, PyObject* value, void*) {
    return wt::property_set<Traits_36A91C07_Vector2, 18 /* set_Y */, wt::DoubleArg>(self, value, "y");
}

static PyObject* wrpPy_blts_36A91C07_Vector2_000_zrvsc2p_gettpextrabind(PyObject*, PyObject*) { return wt::extra_handle<Traits_36A91C07_Vector2, Traits_36A91C07_Vector2::slot_extra_bind>(); }
static PyObject* wrpPy_blts_36A91C07_Vector2_000_zrvsc2p_gettpextratie(PyObject*, PyObject*) { return wt::extra_handle<Traits_36A91C07_Vector2, Traits_36A91C07_Vector2::slot_extra_tie>(); }

static auto wrpPy_tymd_36A91C07_Vector2 = method_table(
    methods({
        {"dot", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_36A91C07_Vector2_000_dot)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"equals", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_36A91C07_Vector2_000_equals)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"cross", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_36A91C07_Vector2_000_cross)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"normalize", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_36A91C07_Vector2_000_normalize)), METH_NOARGS, nullptr},
        {"compare_to", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_36A91C07_Vector2_000_compare_to)), METH_VARARGS | METH_KEYWORDS, nullptr},
    }),
    type_helper_methods<wt::ValueTypeHelpers<Traits_36A91C07_Vector2, true>>(),
    methods({
        {"_zrvsc2p_gettpextrabind", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_blts_36A91C07_Vector2_000_zrvsc2p_gettpextrabind)), METH_NOARGS | METH_STATIC, nullptr},
        {"_zrvsc2p_gettpextratie", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_blts_36A91C07_Vector2_000_zrvsc2p_gettpextratie)), METH_NOARGS | METH_STATIC, nullptr},
    }));

static PyGetSetDef wrpPy_typd_36A91C07_Vector2[] = {
    {const_cast<char*>("u"), wrpPy_pafn_36A91C07_Vector2_000_get_u, wrpPy_pafn_36A91C07_Vector2_000_set_u, nullptr, nullptr},
    {const_cast<char*>("v"), wrpPy_pafn_36A91C07_Vector2_000_get_v, wrpPy_pafn_36A91C07_Vector2_000_set_v, nullptr, nullptr},
    {const_cast<char*>("length"), wrpPy_pafn_36A91C07_Vector2_000_get_length, nullptr, nullptr, nullptr},
    {const_cast<char*>("x"), wrpPy_pafn_36A91C07_Vector2_000_get_x, wrpPy_pafn_36A91C07_Vector2_000_set_x, nullptr, nullptr},
    {const_cast<char*>("y"), wrpPy_pafn_36A91C07_Vector2_000_get_y, wrpPy_pafn_36A91C07_Vector2_000_set_y, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject wrpPy_tyds_36A91C07_Vector2 = wt::make_static_type({
    "zorvik.orbyte.utilities.Vector2", nullptr, true, wrpPy_tpsb_36A91C07_Vector2_tp_new, wrpPy_tpsb_36A91C07_Vector2_tp_init,
    wrpPy_tymd_36A91C07_Vector2.data(), wrpPy_typd_36A91C07_Vector2, nullptr, nullptr});

int wrpPy_conv_py_to_clr_36A91C07_Vector2(PyObject* obj, VariantArg* out) { return wt::value_to_clr<Traits_36A91C07_Vector2>(obj, out); }
PyObject* wrpPy_conv_clr_to_py_36A91C07_Vector2(void* handle) { return wt::wrap_sealed<Traits_36A91C07_Vector2>(handle); }

