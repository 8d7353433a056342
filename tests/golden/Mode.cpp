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

static PyObject* wrpPy_amml_7E570008_Mode_000_type_of(PyObject*, PyObject*) { return wt::type_of<Traits_7E570008_Mode>(); }
static PyObject* wrpPy_amml_7E570008_Mode_000_cast_to(PyObject*, PyObject* obj) { return wt::enum_cast_to<Traits_7E570008_Mode>(obj); }
static PyObject* wrpPy_amml_7E570008_Mode_000_cast_from(PyObject* self, PyObject* obj) { return wt::no_cast_from(self, obj); }
static PyObject* wrpPy_amml_7E570008_Mode_000_reinterpret_obj(PyObject*, PyObject* obj) { return wt::enum_reinterpret_obj<Traits_7E570008_Mode>(obj); }
static PyObject* wrpPy_amml_7E570008_Mode_000_as_uni_enum(PyObject* self, PyObject*) { return wt::enum_as_uni_enum<Traits_7E570008_Mode>(self); }
static PyObject* wrpPy_amml_7E570008_Mode_000_cast_as(PyObject*, PyObject* obj) { return wt::enum_cast_as<Traits_7E570008_Mode>(obj); }
static PyObject* wrpPy_amml_7E570008_Mode_000_is_assignable(PyObject*, PyObject* obj) { return wt::is_assignable<Traits_7E570008_Mode>(obj); }
static PyObject* wrpPy_amml_7E570008_Mode_000_get_type(PyObject* self, PyObject*) { return wt::enum_get_type<Traits_7E570008_Mode>(self); }
static PyObject* wrpPy_amml_7E570008_Mode_000_zrvsc2p_asserttp(PyObject* cls, PyObject*) { return wt::enum_asserttp<Traits_7E570008_Mode>(cls); }

static PyMethodDef kHelpers_7E570008_Mode[] = {
    {"_type_of", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_type_of)), METH_NOARGS | METH_CLASS, nullptr},
    {"_cast_to", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_cast_to)), METH_O | METH_CLASS, nullptr},
    {"_cast_from", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_cast_from)), METH_O, nullptr},
    {"_reinterpret_obj", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_reinterpret_obj)), METH_O | METH_CLASS, nullptr},
    {"_as_uni_enum", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_as_uni_enum)), METH_NOARGS, nullptr},
    {"_cast_as", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_cast_as)), METH_O | METH_CLASS, nullptr},
    {"_is_assignable", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_is_assignable)), METH_O | METH_CLASS, nullptr},
    {"get_type", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_get_type)), METH_NOARGS, nullptr},
    {"_zrvsc2p_asserttp", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_amml_7E570008_Mode_000_zrvsc2p_asserttp)), METH_NOARGS | METH_CLASS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

static const wt::EnumMember kMembers_7E570008_Mode[] = {
    {"OFF", 0L},
    {"ON", 1L},
};

PyObject* wrpPy_eypi_7E570008_Mode() {
    return wt::create_enumeration("Mode", "_forms.Mode", "IntEnum", kMembers_7E570008_Mode, 2, false, kHelpers_7E570008_Mode);
}

int wrpPy_conv_py_to_clr_7E570008_Mode(PyObject* obj, int32_t* out) { return wt::enum_to_clr<Traits_7E570008_Mode>(obj, out); }
PyObject* wrpPy_conv_clr_to_py_7E570008_Mode(int32_t value) { return wt::enum_to_py<Traits_7E570008_Mode>(value); }
