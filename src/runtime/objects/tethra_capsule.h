// The three functions of the companion package zorvik.tethra that this module
// uses, taken from its capsule "zorvik.tethra._C_APIF".
#pragma once

#include <cstdint>

#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"

// What a safe target handle looks like to this module: the object header, then
// the managed handle it owns. The handle is only ever read, as a borrowed value.
struct PyShSafeTargetHandleRecord {
    PyObject_HEAD
    void* handle;
};

extern "C" {

// New cast result (status, object borrowed or null), or null with an error.
extern ORBYTE_EXPORT_DATA PyObject* (*PyShCastOpResult_New)(int status, PyObject* object);
// New safe target handle that owns `handle` from then on; on failure (null) the
// handle still belongs to the caller.
extern ORBYTE_EXPORT_DATA PyObject* (*PyShSafeTargetHandle_New)(void* handle);
// 1 when the object is a safe target handle, else 0.
extern ORBYTE_EXPORT_DATA int (*PyShSafeTargetHandle_IsType)(PyObject* object);

// Imports zorvik.tethra and copies slots 0, 2 and 3 of its capsule: 0, or -1
// with the import error. Repeating it is harmless.
__attribute__((visibility("default"))) int fn_import_tethra_capsule();
}

// 1 when the capsule functions are there, importing the capsule on first need
// (the managed side may call back before the module start has imported it);
// 0 with the import error otherwise.
int fn_tethra_capsule_ready();

// Whether `obj` is a safe target handle; false while the capsule is not imported.
bool fn_is_safe_target_handle(PyObject* obj);

// The handle (borrowed, possibly null) of an object that is a safe target handle.
inline void* fn_safe_target_handle_value(PyObject* safe_handle) {
    return reinterpret_cast<PyShSafeTargetHandleRecord*>(safe_handle)->handle;
}
