// Entry point of the extension module.
#include "../host/initialize_clr_host.h"
#include "../runtime/errors.h"
#include "../runtime/py_compat.h"

namespace {

constexpr char kRootName[] = "zorvik.orbyte";
constexpr char kInteropAssembly[] = "WrpInterop.Zorvik.Orbyte";

PyModuleDef g_root_definition = {
    PyModuleDef_HEAD_INIT, kRootName, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_orbyte(void) {
    if (initialize_clr_host(kInteropAssembly, false, "zorvik") < 0) {
        PyShlErr_ModulePyInitError(kRootName, -1007);
        return nullptr;
    }
    PyObject* root = PyModule_Create2(&g_root_definition, 1013);
    if (root == nullptr) {
        PyShlErr_ModuleInitializationInternalError(-1003, kRootName);
        return nullptr;
    }
    return root;
}
