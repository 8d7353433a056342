// Entry point of the extension module: the import sequence that checks the
// companion packages, starts the runtime and builds the package.
#include <cstdint>
#include <cstring>

#include "runtime/startup/initialize_clr_host.h"
#include "runtime/errors/companion_import.h"
#include "runtime/types/descriptors.h"
#include "runtime/errors/errors.h"
#include "runtime/names/interned_names.h"
#include "runtime/types/module_helpers.h"
#include "runtime/names/module_names.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/errors/version_type.h"
#include "type_registration.h"

namespace {

constexpr char kRootName[] = "zorvik.orbyte";
constexpr char kInteropAssembly[] = "WrpInterop.Zorvik.Orbyte";
constexpr char kCapsuleName[] = "zorvik.tethra._C_APIF";
constexpr int32_t kCompanionVersion[4] = {25, 7, 0, 0};

PyObject* get_pyinstaller_hook_dirs(PyObject*, PyObject*);

PyMethodDef g_root_methods[] = {
    {"get_pyinstaller_hook_dirs", get_pyinstaller_hook_dirs, METH_NOARGS,
     "Function required by PyInstaller. Returns paths to module\nPyInstaller hooks. Not intended to be called "
     "explicitly.\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyMethodDef g_no_methods[] = {{nullptr, nullptr, 0, nullptr}};

#define ORBYTE_MODULE_DEF(name, methods) \
    { PyModuleDef_HEAD_INIT, name, nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr }

PyModuleDef g_root_definition = ORBYTE_MODULE_DEF(kRootName, g_root_methods);

struct SubmoduleLayout {
    Submodule index;
    PyModuleDef definition;
    Submodule parent;
    const char* attribute;
    const char* package;
    bool is_package;
};

// The rows come from the module lines of api/ (generated/submodules.h), in creation order.
#define ORBYTE_SUBMODULE_LAYOUT(index, name, parent, attribute, package, is_package) \
    {index, ORBYTE_MODULE_DEF(name, g_no_methods), parent, attribute, package, is_package},
SubmoduleLayout g_submodules[] = {ORBYTE_SUBMODULES(ORBYTE_SUBMODULE_LAYOUT)};
#undef ORBYTE_SUBMODULE_LAYOUT

PyObject* get_pyinstaller_hook_dirs(PyObject*, PyObject*) {
    static const char* folders[] = {"orbyte", "vestrel", "tethra", "nexbase"};
    return fn_get_pyinstaller_hook_dirs(&g_root_definition, folders, 4, "__pyinstaller");
}

int fail_module(int code, const char* name) {
    PyShlErr_ModuleInitializationInternalError(code, name);
    return -1;
}

// `__package__`, and an empty `__path__` for a package.
int set_package_attributes(PyObject* module, const char* package, bool is_package, const char* name) {
    PyObject* text = PyUnicode_FromString(package);
    if (text == nullptr || PyModule_AddObject(module, "__package__", text) < 0) {
        Py_XDECREF(text);
        return fail_module(-1023, name);
    }
    if (!is_package) return 0;
    PyObject* path = PyList_New(0);
    if (path == nullptr || PyModule_AddObject(module, "__path__", path) < 0) {
        Py_XDECREF(path);
        return fail_module(-1023, name);
    }
    return 0;
}

// A submodule is reached from the package by attributes, never through sys.modules.
// Pickle protocols before 4 write an object found by a dotted qualified name (the
// enumerations of a submodule) as attribute reads on its parent, the submodule
// itself: the submodule is therefore written as the package's attribute path.
PyObject* submodule_reduce_ex(PyObject* module, PyObject*) {
    const char* name = PyModule_GetName(module);
    if (name == nullptr) return nullptr;
    constexpr size_t prefix = sizeof kRootName;  // "zorvik.orbyte."
    if (std::strncmp(name, kRootName, prefix - 1) != 0 || name[prefix - 1] != '.') {
        PyErr_Format(PyExc_TypeError, "cannot pickle the module '%s'", name);
        return nullptr;
    }
    return PyUnicode_FromString(name + prefix);
}

PyMethodDef g_submodule_reduce_ex = {"__reduce_ex__", submodule_reduce_ex, METH_O, nullptr};

int set_reduce(PyObject* module) {
    PyObject* function = PyCFunction_NewEx(&g_submodule_reduce_ex, module, nullptr);
    if (function == nullptr) return -1;
    int result = PyModule_AddObject(module, "__reduce_ex__", function);
    if (result < 0) Py_DECREF(function);
    return result;
}

// Each submodule is an attribute of its parent (which then owns it); none enters sys.modules.
int create_submodules(PyObject** modules) {
    for (SubmoduleLayout& layout : g_submodules) {
        const char* name = layout.definition.m_name;
        PyObject* module = PyModule_Create2(&layout.definition, PYTHON_API_VERSION);
        if (module == nullptr) return fail_module(-1003, name);
        PyObject* parent = modules[layout.parent];
        if (PyModule_AddObject(parent, layout.attribute, module) < 0) {
            Py_DECREF(module);
            PyShlErr_ModuleInitializationInternalError(-1002, PyModule_GetName(parent), name);
            return -1;
        }
        modules[layout.index] = module;  // borrowed: the parent keeps it
        if (set_package_attributes(module, layout.package, layout.is_package, name) < 0) return -1;
        if (set_reduce(module) < 0) return fail_module(-1023, name);
    }
    return 0;
}

int add_version(PyObject* root, const char* attribute, int major, int minor, const char* text, int code) {
    PyObject* version = PyShVersionAttr_Create(major, minor, 0, 0, text);
    if (version == nullptr || PyModule_AddObject(root, attribute, version) < 0) {
        Py_XDECREF(version);
        PyShlErr_ModulePyInitError(kRootName, code);
        return -1;
    }
    return 0;
}

}  // namespace

int wrpPyj_mlof_FFFFFF_rslv_stll() {
    PyObject* vestrel = PyShImport_ImportRefModule(PyWrpIdUcsO_C6067AD5, kCompanionVersion);
    if (vestrel == nullptr) return -1;
    Py_DECREF(vestrel);
    return 0;
}

namespace {

// Companion packages, then the runtime: everything that comes before the package exists.
int prepare_dependencies() {
    if (wrpPyj_mlof_FFFFFF_rslv_stll() < 0) {
        PyShlErr_ModulePyInitError(kRootName, -1009);
        return -1;
    }

    PyObject* tethra = PyShImport_ImportRefModule(PyWrpIdUcsO_15FC0AB4, kCompanionVersion);
    if (tethra == nullptr) {
        PyShlErr_ModulePyInitError(kRootName, -1008);
        return -1;
    }
    Py_DECREF(tethra);
    if (fn_import_tethra_capsule() < 0) {
        PyShlErr_CapsuleImportError(kCapsuleName);
        PyShlErr_ModulePyInitError(kRootName, -1008);
        return -1;
    }

    if (initialize_clr_host(kInteropAssembly, false, "zorvik") < 0) {
        PyShlErr_ModulePyInitError(kRootName, -1007);
        return -1;
    }
    return 0;
}

// Automatic collections wait while the package makes its types and enumerations: the members
// those make are thousands of new objects, none of them garbage, which collections triggered
// by their count would visit again and again. Whatever was pending then runs at the
// program's next allocation past the threshold. A collector the program had turned off stays
// off; an error pending as the wait ends is kept.
class CollectionsDeferred {
public:
    CollectionsDeferred() {
#if PY_VERSION_HEX >= 0x030A0000
        deferred_ = PyGC_Disable() != 0;
#else
        deferred_ = call_gc("isenabled") == Py_True && call_gc("disable") != nullptr;
#endif
    }
    ~CollectionsDeferred() {
        if (!deferred_) return;
        PyObject *type, *value, *traceback;
        PyErr_Fetch(&type, &value, &traceback);
#if PY_VERSION_HEX >= 0x030A0000
        PyGC_Enable();
#else
        call_gc("enable");
#endif
        PyErr_Restore(type, value, traceback);
    }
    CollectionsDeferred(const CollectionsDeferred&) = delete;
    CollectionsDeferred& operator=(const CollectionsDeferred&) = delete;

private:
#if PY_VERSION_HEX < 0x030A0000
    // the answer, borrowed (True, False or None), or null; an error is cleared: the wait is
    // only left out
    static PyObject* call_gc(const char* name) {
        PyObject* gc = PyImport_ImportModule("gc");
        PyObject* answer = gc != nullptr ? PyObject_CallMethod(gc, name, nullptr) : nullptr;
        Py_XDECREF(gc);
        if (answer == nullptr) {
            PyErr_Clear();
            return nullptr;
        }
        Py_DECREF(answer);  // a singleton
        return answer;
    }
#endif
    bool deferred_ = false;
};

int build_package(PyObject* root) {
    // a Ctrl-C during the runtime's start is heard once it has started
    if (PyErr_CheckSignals() < 0) return -1;
    CollectionsDeferred deferred;
    if (PyShModule_AddType(root, &PyShFieldDescr_Type, "_FieldDescrType") < 0) return -1;
    if (PyShModule_AddType(root, &PyShMixMethodDescr_Type, "_MixMethodDescrType") < 0) return -1;
    if (PyShModule_AddType(root, &PyShModuleVersion_Type, "_ModuleVersionType") < 0) {
        PyShlErr_ModulePyInitError(kRootName, -1004);
        return -1;
    }
    if (add_version(root, "VERSION", 25, 8, "25.8.0.0", -1001) < 0) return -1;
    if (add_version(root, "_BACKWARD_COMPATIBILITY_THRESHOLD", 22, 6, "22.6.0.0", -1019) < 0) return -1;
    if (set_package_attributes(root, kRootName, true, kRootName) < 0) return -1;

    PyObject* modules[kModuleCount] = {};
    modules[kRootModule] = root;
    if (create_submodules(modules) < 0) return -1;
    if (wrpPyj_mlof_FFFFFFFF_interop_wrappers(modules[kInteropModule]) < 0) return -1;
    return run_registration_table(modules);
}

// The import system enters the made module in sys.modules, then binds it to its parent
// package. A Ctrl-C between the two leaves `zorvik.orbyte` in sys.modules but no attribute of
// `zorvik`, and a later import, which finds it there, binds nothing (3.6's `import a.b as c`
// then fails): the module binds itself to its parent as it is made, as the import system would.
int bind_to_parent(PyObject* root) {
    constexpr char kParentName[] = "zorvik";
    static_assert(sizeof kParentName < sizeof kRootName, "the root is a module of its parent package");
    PyObject* parent = PyDict_GetItemString(PyImport_GetModuleDict(), kParentName);  // borrowed
    if (parent == nullptr) return 0;
    return PyObject_SetAttrString(parent, kRootName + sizeof kParentName, root);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) PyObject* PyInit_orbyte(void) {
    fn_intern_static_ucso();
    wrpPyj_mlof_FFFFFF_dynamic_ucso();
    if (prepare_dependencies() < 0) return nullptr;

    PyObject* root = PyModule_Create2(&g_root_definition, PYTHON_API_VERSION);
    if (root == nullptr) {
        PyShlErr_ModuleInitializationInternalError(-1003, kRootName);
        return nullptr;
    }
    if (build_package(root) < 0 || bind_to_parent(root) < 0) {
        Py_DECREF(root);
        return nullptr;
    }
    return root;
}
