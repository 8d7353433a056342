// Template getters bound to managed probe members, for the property forms no product
// type has yet and for faults a real shim shows only rarely. `probe_getters()` gives
// an object (owning a fresh managed object as its handle) whose attributes are:
//   fresh_value         an instance getter of a class-typed result
//   static_fresh_value  a static getter of a class-typed result (self ignored)
//   flags               an instance getter of an enumeration result, made a member of
//                       the enumeration given to set_probe_enumeration
// `bind_probe_object(cls)` gives an instance of the Python class bound to a fresh managed
// object as an implementable interface's instance is (its handle attribute), and
// `interface_fresh_value(obj)` reads fresh_value of such an object through the
// implementable interface's getter.
#include "hooks_registry.h"
#include "host/host_environment.h"
#include "runtime/bindings/binding_table.h"
#include "wrappers/template/enums.h"
#include "wrappers/template/pyinterfaces.h"

namespace wt = wrapper_template;

namespace {

const char* const kProbeMembers[] = {"GetFreshValue", "GetStaticFreshValue", "GetFlags"};

PyObject* g_enumeration = nullptr;  // owned; the enumeration the flags getter answers with

struct ProbeTraits {
    static const BindingTable<3>& table() {
        static const BindingTable<3> table("Zorvik.Tesmar.Testing.Probe", kProbeMembers);
        return table;
    }
    static const PyHostState& state() {
        static const host_state_query_t referenced[] = {nullptr};
        static const PyHostState state = PyHostState_compute(
            [](std::string& message) { return table_is_not_valid(table(), message); }, referenced);
        return state;
    }
};

// The interface type only names the refusal of an unbound object.
struct ProbeInterfaceTraits : ProbeTraits {
    static PyObject* slot() { return reinterpret_cast<PyObject*>(&PyBaseObject_Type); }
};

struct ProbeEnumeration {
    using value_t = uint8_t;
    static PyObject* slot() { return g_enumeration; }
};

using ObjectOut = wt::HandleResult<wrpPye_tran_clr_to_py_FFFFFFF_Object>;
using FlagsOut = wt::EnumResult<uint8_t, wt::enum_to_py<ProbeEnumeration>>;

PyObject* get_fresh_value(PyObject* self, void*) { return wt::property_get<ProbeTraits, 0, ObjectOut>(self); }
PyObject* get_static_fresh_value(PyObject*, void*) { return wt::static_get<ProbeTraits, 1, ObjectOut>(); }

PyObject* get_flags(PyObject* self, void*) {
    if (g_enumeration == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "set_probe_enumeration() first");
        return nullptr;
    }
    return wt::property_get<ProbeTraits, 2, FlagsOut>(self);
}

void* new_managed_object() {
    static void* (*fn)() = nullptr;
    if (fn == nullptr) {
        void* slot = nullptr;
        if (HostEnvironment::instance().try_create_delegate("WrpInterop.Zorvik.Orbyte", "Zorvik.Tesmar.Testing.Probe",
                                                            "NewObject", &slot) != 0) {
            return nullptr;
        }
        fn = reinterpret_cast<void* (*)()>(slot);
    }
    return fn();
}

void dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyShWrp_FreeGcHandlePtr(reinterpret_cast<PySealTpObject*>(self)->handle);
    type->tp_free(self);
    Py_DECREF(type);
}

PyGetSetDef g_getters[] = {
    {const_cast<char*>("fresh_value"), get_fresh_value, nullptr, nullptr, nullptr},
    {const_cast<char*>("static_fresh_value"), get_static_fresh_value, nullptr, nullptr, nullptr},
    {const_cast<char*>("flags"), get_flags, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot g_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc)},
    {Py_tp_getset, g_getters},
    {0, nullptr},
};

PyType_Spec g_spec = {"_orbyte_testing.ProbeGetters", static_cast<int>(sizeof(PySealTpObject)), 0,
                      Py_TPFLAGS_DEFAULT, g_slots};

PyObject* probe_getters(PyObject*, PyObject*) {
    static PyObject* type = nullptr;
    if (type == nullptr) {
        if (ProbeTraits::table().is_not_valid()) {
            PyErr_SetString(PyExc_RuntimeError, ProbeTraits::table().error_msg().c_str());
            return nullptr;
        }
        type = PyType_FromSpec(&g_spec);
        if (type == nullptr) return nullptr;
    }
    void* handle = new_managed_object();
    if (handle == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "the probe gave no object");
        return nullptr;
    }
    PyObject* obj = PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(type), 0);
    if (obj == nullptr) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    reinterpret_cast<PySealTpObject*>(obj)->handle = handle;
    return obj;
}

PyObject* bind_probe_object(PyObject*, PyObject* cls) {
    if (!PyType_Check(cls)) {
        PyErr_SetString(PyExc_TypeError, "a class is required");
        return nullptr;
    }
    if (ProbeTraits::table().is_not_valid()) {
        PyErr_SetString(PyExc_RuntimeError, ProbeTraits::table().error_msg().c_str());
        return nullptr;
    }
    void* handle = new_managed_object();
    if (handle == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "the probe gave no object");
        return nullptr;
    }
    return fn_conv_clr_derivltp_to_py_derivltp(handle, reinterpret_cast<PyTypeObject*>(cls));
}

PyObject* interface_fresh_value(PyObject*, PyObject* obj) {
    return wt::interface_property_get<ProbeInterfaceTraits, 0, ObjectOut>(obj, "fresh_value");
}

PyObject* set_probe_enumeration(PyObject*, PyObject* enumeration) {
    Py_INCREF(enumeration);
    Py_XSETREF(g_enumeration, enumeration);
    Py_RETURN_NONE;
}

testing_hooks::HookRegistration g_registration{
    {"probe_getters", probe_getters, METH_NOARGS, "An object whose attributes are template getters of probe members."},
    {"set_probe_enumeration", set_probe_enumeration, METH_O, "The enumeration the probe's flags getter answers with."},
    {"bind_probe_object", bind_probe_object, METH_O, "An instance of the class bound to a fresh managed object."},
    {"interface_fresh_value", interface_fresh_value, METH_O,
     "fresh_value of a bound object, read through the implementable interface's getter."},
};

}  // namespace
