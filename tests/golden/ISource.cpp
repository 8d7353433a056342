// Generated from api/testing/forms.api. Do not edit: change the description instead.

#include "wrappers/template/wrapper_unit.h"
#include "generated_testing/declarations.h"

namespace {
const char* const kBindings_7E570007_ISource[] = {
    "call_000_Produce",
    "call_000_Touch",
    "call_000_Attach",
    "get_Label",
    "set_Label",
    "get_Weight",
    "btp_TypeOf",
    "btp_CastTo",
    "btp_CastAs",
    "btp_IsAssignable",
    "btp_GetType",
    "btp_GetTpExtraBind",
};
const char* const kw_produce_000_7E570007_ISource[] = {"count", "prefix", nullptr};
const char* const kw_touch_000_7E570007_ISource[] = {nullptr};
const char* const kw_attach_000_7E570007_ISource[] = {"gadget", nullptr};
PyObject* upcall_name_label() {
    static PyObject* const name = PyUnicode_InternFromString("label");
    return name;
}
PyObject* upcall_name_weight() {
    static PyObject* const name = PyUnicode_InternFromString("weight");
    return name;
}
PyObject* upcall_name_produce() {
    static PyObject* const name = PyUnicode_InternFromString("produce");
    return name;
}
PyObject* upcall_name_touch() {
    static PyObject* const name = PyUnicode_InternFromString("touch");
    return name;
}
PyObject* upcall_name_attach() {
    static PyObject* const name = PyUnicode_InternFromString("attach");
    return name;
}
}  // namespace

struct PyHost_cs_7E570007_ISource {
    static const BindingTable<12>& get_instance() {
        static const BindingTable<12> table("WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Testing.WrpCs_ISource_7E570007", kBindings_7E570007_ISource);
        return table;
    }
};

PyObject* wrpPy_tyds_7E570007_ISource = nullptr;

namespace {
struct Traits_7E570007_ISource {
    static const BindingTable<12>& table() { return PyHost_cs_7E570007_ISource::get_instance(); }
    static const PyHostState& state();
    static constexpr const char* short_name = "ISource";
    static PyObject* slot() { return wrpPy_tyds_7E570007_ISource; }
    static PyTypeObject* type() { return reinterpret_cast<PyTypeObject*>(wrpPy_tyds_7E570007_ISource); }
    static constexpr const char* spec_name = "zorvik.orbyte._forms.ISource";
    static constexpr bool takes_reference_handle = false;
    static constexpr size_t slot_type_of = 6 /* btp_TypeOf */;
    static constexpr size_t slot_cast_to = 7 /* btp_CastTo */;
    static constexpr size_t slot_cast_as = 8 /* btp_CastAs */;
    static constexpr size_t slot_is_assignable = 9 /* btp_IsAssignable */;
    static constexpr size_t slot_get_type = 10 /* btp_GetType */;
    static constexpr size_t slot_extra_bind = 11 /* btp_GetTpExtraBind */;
};
}  // namespace

static const PyHostState& wrpPy_uafn_7E570007_ISource_get_aggregate_host_state() {
    static const host_state_query_t referenced[] = {nullptr};
    static const PyHostState state = PyHostState_compute(
        [](std::string& message) { return table_is_not_valid(Traits_7E570007_ISource::table(), message); }, referenced);
    return state;
}

const PyHostState& Traits_7E570007_ISource::state() { return wrpPy_uafn_7E570007_ISource_get_aggregate_host_state(); }

[[maybe_unused]] static bool wrpPy_uafn_7E570007_ISource_invalidate() { return PyHostState_raise(Traits_7E570007_ISource::state()); }

bool wrpPy_bltp_7E570007_ISource_is_not_valid(std::string& message) {
    return table_is_not_valid(Traits_7E570007_ISource::table(), message);
}

static PyObject* wrpPy_mtfn_7E570007_ISource_000_produce(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::interface_dispatch<Traits_7E570007_ISource,
        wt::BoundOverload<Traits_7E570007_ISource, 0 /* call_000_Produce */, wt::ObjectResult, kw_produce_000_7E570007_ISource, wt::Int32Arg, wt::StrArg>>(self, args, kwargs, "produce");
}

static PyObject* wrpPy_mtfn_7E570007_ISource_000_touch(PyObject* self, PyObject*) {
    return wt::interface_method_noargs<Traits_7E570007_ISource, 1 /* call_000_Touch */, wt::VoidResult>(self, "touch");
}

static PyObject* wrpPy_mtfn_7E570007_ISource_000_attach(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::interface_dispatch<Traits_7E570007_ISource,
        wt::BoundOverload<Traits_7E570007_ISource, 2 /* call_000_Attach */, wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>, kw_attach_000_7E570007_ISource, wt::HandleArg<wrpPy_conv_py_to_clr_7E570002_Gadget>>>(self, args, kwargs, "attach");
}

static PyObject* wrpPy_pafn_7E570007_ISource_000_get_label(PyObject* self, void*) {
    return wt::interface_property_get<Traits_7E570007_ISource, 3 /* get_Label */, wt::ObjectResult>(self, "label");
}

static int wrpPy_pafn_7E570007_ISource_000_set_label(PyObject* self, PyObject* value, void*) {
    return wt::interface_property_set<Traits_7E570007_ISource, 4 /* set_Label */, wt::StrArg>(self, value, "label");
}

static PyObject* wrpPy_pafn_7E570007_ISource_000_get_weight(PyObject* self, void*) {
    return wt::interface_property_get<Traits_7E570007_ISource, 5 /* get_Weight */, wt::DoubleResult>(self, "weight");
}

static PyObject* wrpPy_blts_7E570007_ISource_000_zrvsc2p_gettpextrabind(PyObject*, PyObject*) {
    return wt::extra_handle<Traits_7E570007_ISource, Traits_7E570007_ISource::slot_extra_bind>();
}

static auto wrpPy_tymd_7E570007_ISource = method_table(
    methods({
        {"produce", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570007_ISource_000_produce)), METH_VARARGS | METH_KEYWORDS, nullptr},
        {"touch", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570007_ISource_000_touch)), METH_NOARGS, nullptr},
        {"attach", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_mtfn_7E570007_ISource_000_attach)), METH_VARARGS | METH_KEYWORDS, nullptr},
    }),
    type_helper_methods<wt::PyInterfaceHelpers<Traits_7E570007_ISource>>(),
    methods({
        {"_zrvsc2p_gettpextrabind", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)(void)>(wrpPy_blts_7E570007_ISource_000_zrvsc2p_gettpextrabind)), METH_NOARGS | METH_STATIC, nullptr},
    }));

static int wrpPy_uafn_7E570007_ISource_GenericSetDict(PyObject* self, PyObject* value, void* closure) {
    return wt::interface_set_dict<Traits_7E570007_ISource>(self, value, closure);
}

static PyGetSetDef wrpPy_typd_7E570007_ISource[] = {
    {const_cast<char*>("__dict__"), PyObject_GenericGetDict, wrpPy_uafn_7E570007_ISource_GenericSetDict, nullptr, nullptr},
    {const_cast<char*>("label"), wrpPy_pafn_7E570007_ISource_000_get_label, wrpPy_pafn_7E570007_ISource_000_set_label, nullptr, nullptr},
    {const_cast<char*>("weight"), wrpPy_pafn_7E570007_ISource_000_get_weight, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

static PyObject* wrpPy_tpsb_7E570007_ISource_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
    return wt::interface_tp_new<Traits_7E570007_ISource>(type, args, kwargs);
}
static int wrpPy_tpsb_7E570007_ISource_tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    return wt::interface_tp_init<Traits_7E570007_ISource>(self, args, kwargs);
}

#if PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
#define ORBYTE_INTERFACE_DEALLOC wrapPyDerivlTp_tp_dealloc
#else
static void wrpPy_tpsb_7E570007_ISource_tp_dealloc(PyObject* self) { wt::interface_tp_dealloc<Traits_7E570007_ISource>(self); }
#define ORBYTE_INTERFACE_DEALLOC wrpPy_tpsb_7E570007_ISource_tp_dealloc
#endif

static PyType_Slot wrpPy_slts_7E570007_ISource[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(static_cast<destructor>(ORBYTE_INTERFACE_DEALLOC))},
    {Py_tp_repr, reinterpret_cast<void*>(wt::interface_tp_repr<Traits_7E570007_ISource>)},
    {Py_tp_hash, reinterpret_cast<void*>(wt::interface_tp_hash<Traits_7E570007_ISource>)},
    {Py_tp_traverse, reinterpret_cast<void*>(wrapPyDerivlTp_tp_traverse)},
    {Py_tp_clear, reinterpret_cast<void*>(wrapPyDerivlTp_tp_clear)},
    {Py_tp_richcompare, reinterpret_cast<void*>(wt::interface_tp_richcompare<Traits_7E570007_ISource>)},
    {Py_tp_methods, wrpPy_tymd_7E570007_ISource.data()},
    {Py_tp_getset, wrpPy_typd_7E570007_ISource},
    {Py_tp_init, reinterpret_cast<void*>(wrpPy_tpsb_7E570007_ISource_tp_init)},
    {Py_tp_new, reinterpret_cast<void*>(wrpPy_tpsb_7E570007_ISource_tp_new)},
    {Py_tp_members, wrapPyDerivlTp_tp_members},
    {0, nullptr},
};
#undef ORBYTE_INTERFACE_DEALLOC

PyType_Spec wrpPy_spec_7E570007_ISource = {
    "zorvik.orbyte._forms.ISource", sizeof(PyDerivlTpObject), 0, wt::interface_type_flags(), wrpPy_slts_7E570007_ISource};

int wrpPy_conv_py_to_clr_7E570007_ISource(PyObject* obj, VariantArg* out) { return wt::pyinterface_to_clr<Traits_7E570007_ISource>(obj, out); }

extern "C" __attribute__((visibility("default"))) int rwpPy_pafn_7E570007_ISource_000_get_label(PyObject* implementation, wt::StrInto::record* out, PyObject** made) {
    return wt::upcall_get<wt::StrInto>(implementation, upcall_name_label(), out, made);
}

extern "C" __attribute__((visibility("default"))) int rwpPy_pafn_7E570007_ISource_000_set_label(PyObject* implementation, wt::ObjectResult::native value, PyObject** made) {
    return wt::upcall_set<wt::ObjectResult>(implementation, upcall_name_label(), value, made);
}

extern "C" __attribute__((visibility("default"))) int rwpPy_pafn_7E570007_ISource_000_get_weight(PyObject* implementation, wt::DoubleInto::record* out, PyObject** made) {
    return wt::upcall_get<wt::DoubleInto>(implementation, upcall_name_weight(), out, made);
}

extern "C" __attribute__((visibility("default"))) int rwpPy_mtfn_7E570007_ISource_000_produce(PyObject* implementation, wt::Int32Result::native a0, wt::ObjectResult::native a1, wt::StrInto::record* result, PyObject** out) {
    return wt::upcall_method<wt::StrInto, wt::Int32Result, wt::ObjectResult>(implementation, upcall_name_produce(), result, out, a0, a1);
}

extern "C" __attribute__((visibility("default"))) int rwpPy_mtfn_7E570007_ISource_000_touch(PyObject* implementation, PyObject** out) {
    return wt::upcall_method<wt::NoInto>(implementation, upcall_name_touch(), nullptr, out);
}

extern "C" __attribute__((visibility("default"))) int rwpPy_mtfn_7E570007_ISource_000_attach(PyObject* implementation, wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>::native a0, wt::Into<void*, wrpPy_conv_py_to_clr_7E570002_Gadget>::record* result, PyObject** out) {
    return wt::upcall_method<wt::Into<void*, wrpPy_conv_py_to_clr_7E570002_Gadget>, wt::HandleResult<wrpPy_conv_clr_to_py_7E570002_Gadget>>(implementation, upcall_name_attach(), result, out, a0);
}

