// The test-only wrapper types of api/testing/, registered into a module of their
// own by the generated registration rows, exactly as the product's are.
#include "hooks_registry.h"
#include "host/host_environment.h"
#include "runtime/callbacks/callback_tables.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/types/type_rows.h"

int run_testing_registration_table(PyObject* const* modules);
extern "C" callback_t testing_upcall_table[];

namespace {

PyObject* g_forms = nullptr;

// forms_module(): the module holding the test-only types, registered on first use.
PyObject* forms_module(PyObject*, PyObject*) {
    if (g_forms == nullptr) {
        // this module's own copy of the runtime registers the fixed wrappers as the product does
        if (fixed_wrappers_register_types() < 0) return nullptr;
        PyObject* module = PyModule_New("zorvik.orbyte._forms");
        if (module == nullptr) return nullptr;
        PyObject* modules[kModuleCount];
        for (PyObject*& slot : modules) slot = module;
        if (run_testing_registration_table(modules) < 0) {
            Py_DECREF(module);
            return nullptr;
        }
        // the managed model runs Python implementations through the test upcall table
        void* registrar = nullptr;
        if (HostEnvironment::instance().try_create_delegate("WrpInterop.Zorvik.Orbyte", "Zorvik.Orbyte.Testing.FormsUpcalls",
                                                            "Register", &registrar) != 0) {
            Py_DECREF(module);
            PyErr_SetString(PyExc_RuntimeError, "cannot bind Zorvik.Orbyte.Testing.FormsUpcalls.Register");
            return nullptr;
        }
        reinterpret_cast<void (*)(callback_t*)>(registrar)(testing_upcall_table);
        g_forms = module;
    }
    Py_INCREF(g_forms);
    return g_forms;
}

testing_hooks::HookRegistration g_registration{
    {"forms_module", forms_module, METH_NOARGS, "The module of the test-only wrapper types."},
};

}  // namespace
