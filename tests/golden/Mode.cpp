// Generated from api/testing/forms.api. Do not edit: change the description instead.

#include "wrappers/template/wrapper_unit.h"
#include "generated_testing/declarations.h"

namespace {
const char* const kBindings_7E570008_Mode[] = {
    "btp_TypeOf",
    "btp_CastTo",
    "btp_ReInterpretObj",
    "btp_AsUniEnum",
    "btp_CastAs",
    "btp_IsAssignable",
    "btp_GetType",
};
}  // namespace

struct PyHost_cs_7E570008_Mode {
    static const BindingTable<7>& get_instance() {
        static const BindingTable<7> table("WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Testing.WrpCs_Mode_7E570008", kBindings_7E570008_Mode);
        return table;
    }
};

PyObject* wrpPy_tyds_7E570008_Mode = nullptr;

namespace {
struct Traits_7E570008_Mode {
    static const BindingTable<7>& table() { return PyHost_cs_7E570008_Mode::get_instance(); }
    static const PyHostState& state();
    static constexpr const char* short_name = "Mode";
    using value_t = int32_t;
    static PyObject* slot() { return wrpPy_tyds_7E570008_Mode; }
    static PyTypeObject* type() { return reinterpret_cast<PyTypeObject*>(wrpPy_tyds_7E570008_Mode); }
    static constexpr bool takes_reference_handle = true;
    static constexpr size_t slot_type_of = 0 /* btp_TypeOf */;
    static constexpr size_t slot_cast_to = 1 /* btp_CastTo */;
    static constexpr size_t slot_reinterpret = 2 /* btp_ReInterpretObj */;
    static constexpr size_t slot_as_uni_enum = 3 /* btp_AsUniEnum */;
    static constexpr size_t slot_cast_as = 4 /* btp_CastAs */;
    static constexpr size_t slot_is_assignable = 5 /* btp_IsAssignable */;
    static constexpr size_t slot_get_type = 6 /* btp_GetType */;
};
}  // namespace

static const PyHostState& wrpPy_uafn_7E570008_Mode_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {nullptr};
    static const PyHostState state = PyHostState_compute(
        [](std::string& message) { return table_is_not_valid(Traits_7E570008_Mode::table(), message); }, referenced);
    return state;
}

const PyHostState& Traits_7E570008_Mode::state() { return wrpPy_uafn_7E570008_Mode_get_aggregate_host_state(); }

[[maybe_unused]] static bool wrpPy_uafn_7E570008_Mode_invalidate() { return PyHostState_raise(Traits_7E570008_Mode::state()); }

static auto kHelpers_7E570008_Mode = method_table(type_helper_methods<wt::EnumHelpers<Traits_7E570008_Mode>>());

static const wt::EnumMember kMembers_7E570008_Mode[] = {
    {"OFF", 0L},
    {"ON", 1L},
};

PyObject* wrpPy_eypi_7E570008_Mode() {
    return wt::create_enumeration("Mode", "_forms.Mode", "IntEnum", kMembers_7E570008_Mode, 2, false, kHelpers_7E570008_Mode.data());
}

int wrpPy_conv_py_to_clr_7E570008_Mode(PyObject* obj, int32_t* out) { return wt::enum_to_clr<Traits_7E570008_Mode>(obj, out); }
PyObject* wrpPy_conv_clr_to_py_7E570008_Mode(int32_t value) { return wt::enum_to_py<Traits_7E570008_Mode>(value); }
