// Version objects: the module's own VERSION and _BACKWARD_COMPATIBILITY_THRESHOLD,
// and the record the companion packages share with it.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"

// The companion packages build their version objects with this same layout and
// the companion import reads it directly, so the field order is a contract.
struct PyShVersionObject {
    PyObject_HEAD
    int32_t major;
    int32_t minor;
    int32_t patch;
    int32_t sub;
    PyObject* view;  // display text, owned str
};

// "zorvik.orbyte._ModuleVersionType": static, not subclassable, not collected
// (a version object refers to nothing but a str).
extern PyTypeObject PyShModuleVersion_Type;

// New version object; `text` is the display text (null: "major.minor.patch.sub").
PyObject* PyShVersionAttr_Create(int major, int minor, int patch, int sub, const char* text);

// -1 when `referenced` is lower than the version, 0 when equal, 1 when higher,
// comparing major, minor, patch and sub in that order. `version` must have the
// record layout above.
int PyShVersionAttr_Compare(const int32_t referenced[4], PyObject* version);

// The display text (borrowed).
PyObject* PyShVersionAttr_GetView(PyObject* version);
