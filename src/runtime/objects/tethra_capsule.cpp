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
    // Older interpreters resolve a dotted capsule name only through attributes
    // of already imported packages, so the module is imported first.
    PyObject* module = PyImport_ImportModule(kTethraModule);
    if (module == nullptr) return -1;
    Py_DECREF(module);
    auto* api = static_cast<void**>(PyCapsule_Import(kCapsuleName, 0));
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
