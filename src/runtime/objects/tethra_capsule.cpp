#include "runtime/objects/tethra_capsule.h"

namespace {
constexpr char kTethraModule[] = "zorvik.tethra";
constexpr char kCapsuleName[] = "zorvik.tethra._C_APIF";

using cast_result_new_fn = PyObject* (*)(int, PyObject*);
using safe_handle_new_fn = PyObject* (*)(void*);
using safe_handle_is_type_fn = int (*)(PyObject*);
}  // namespace

extern "C" {

PyObject* (*PyShCastOpResult_New)(int status, PyObject* object) = nullptr;
PyObject* (*PyShSafeTargetHandle_New)(void* handle) = nullptr;
int (*PyShSafeTargetHandle_IsType)(PyObject* object) = nullptr;

int fn_import_tethra_capsule() {
    // The capsule is taken from the module object itself, not found through the
    // package's attributes as PyCapsule_Import finds it: a Ctrl-C that stopped an
    // earlier import between the import system's entering the module in
    // sys.modules and its binding the module to "zorvik" leaves that attribute
    // missing, and every later import of this module would fail on it.
    PyObject* module = PyImport_ImportModule(kTethraModule);
    if (module == nullptr) return -1;
    PyObject* capsule = PyObject_GetAttrString(module, "_C_APIF");
    Py_DECREF(module);
    if (capsule == nullptr) return -1;
    auto* api = static_cast<void**>(PyCapsule_GetPointer(capsule, kCapsuleName));
    Py_DECREF(capsule);  // the module keeps the capsule, and so the table it points to
    if (api == nullptr) return -1;
    if (api[0] == nullptr || api[2] == nullptr || api[3] == nullptr) {
        PyErr_Format(PyExc_ImportError, "the capsule %s lacks one of the functions this module needs", kCapsuleName);
        return -1;
    }
    PyShCastOpResult_New = reinterpret_cast<cast_result_new_fn>(api[0]);
    PyShSafeTargetHandle_New = reinterpret_cast<safe_handle_new_fn>(api[2]);
    PyShSafeTargetHandle_IsType = reinterpret_cast<safe_handle_is_type_fn>(api[3]);
    return 0;
}

}  // extern "C"

int fn_tethra_capsule_ready() {
    if (PyShSafeTargetHandle_IsType != nullptr) return 1;
    return fn_import_tethra_capsule() == 0 ? 1 : 0;
}

bool fn_is_safe_target_handle(PyObject* obj) {
    return PyShSafeTargetHandle_IsType != nullptr && PyShSafeTargetHandle_IsType(obj) != 0;
}
