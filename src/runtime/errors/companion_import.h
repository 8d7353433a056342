// Importing a companion package and checking its version against the one this module was built for.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"

// New reference to the module `module_name` (a str), or null with ImportError set.
// The module's VERSION must not be lower than `referenced` (major, minor, patch,
// sub) and its _BACKWARD_COMPATIBILITY_THRESHOLD not higher; both must be version
// objects (this module's own type, or the companion's version type of the same layout).
PyObject* PyShImport_ImportRefModule(PyObject* module_name, const int32_t referenced[4]);
