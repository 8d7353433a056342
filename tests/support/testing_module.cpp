// The test-only extension `_orbyte_testing`. It links the same runtime objects as
// the product and joins the runtime the product started, so the suite can drive
// converters and base types directly. It is staged beside the package, never in it.
#include <exception>

#include "host/exchange_host.h"
#include "host/fork_guard.h"
#include "host/host_environment.h"
#include "runtime/startup/initialize_clr_host.h"
#include "host/object_host.h"
#include "hooks_registry.h"
#include "runtime/names/interned_names.h"

namespace testing_hooks {

std::vector<PyMethodDef>& registry() {
    static std::vector<PyMethodDef> definitions;
    return definitions;
}

}  // namespace testing_hooks

namespace {

// Binds this module's copy of the exchange and object services to the runtime
// that `zorvik.orbyte` started (a second module of the process joins it).
PyObject* join_runtime(PyObject*, PyObject*) {
    fork_guard::set_refusal_reporter(&raise_forked_child_refusal);
    try {
        HostEnvironment::instance(false, "zorvik", nullptr, nullptr);
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return nullptr;
    }
    if (!ExchangeHost::get_instance().initialize("WrpInterop.Zorvik.Orbyte")) {
        PyErr_SetString(PyExc_RuntimeError, ExchangeHost::get_instance().error_msg().c_str());
        return nullptr;
    }
    if (ObjectHost::get_instance().is_not_valid()) {
        PyErr_SetString(PyExc_RuntimeError, ObjectHost::get_instance().error_msg().c_str());
        return nullptr;
    }
    Py_RETURN_NONE;
}

testing_hooks::HookRegistration g_registration{
    {"join_runtime", join_runtime, METH_NOARGS, "Join the runtime the product started."},
};

PyModuleDef g_definition = {
    PyModuleDef_HEAD_INIT, "_orbyte_testing", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit__orbyte_testing(void) {
    static std::vector<PyMethodDef> methods;
    if (methods.empty()) {
        methods = testing_hooks::registry();
        methods.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
    }
    g_definition.m_methods = methods.data();
    fn_intern_static_ucso();
    return PyModule_Create(&g_definition);
}
