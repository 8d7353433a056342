// The test-only wrapper types of api/testing/, registered into a module of their
// own by the generated registration rows, exactly as the product's are.
#include "hooks_registry.h"
#include "runtime/types/type_rows.h"

int run_testing_registration_table(PyObject* const* modules);

namespace {

PyObject* g_forms = nullptr;

// forms_module(): the module holding the test-only types, registered on first use.
PyObject* forms_module(PyObject*, PyObject*) {
    if (g_forms == nullptr) {
        PyObject* module = PyModule_New("zorvik.orbyte._forms");
        if (module == nullptr) return nullptr;
        PyObject* modules[kModuleCount];
        for (PyObject*& slot : modules) slot = module;
        if (run_testing_registration_table(modules) < 0) {
            Py_DECREF(module);
            return nullptr;
        }
        g_forms = module;
    }
    Py_INCREF(g_forms);
    return g_forms;
}

testing_hooks::HookRegistration g_registration{
    {"forms_module", forms_module, METH_NOARGS, "The module of the test-only wrapper types."},
};

}  // namespace
