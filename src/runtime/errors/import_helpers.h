// Importing types and functions by module and name, with the module's own error texts.
#pragma once

#include "runtime/py_compat.h"

// New reference to a type object, or null with an error.
PyObject* PyShImport_ImportType(PyObject* module_name, PyObject* type_name);

// `names`: module name, type name, then nested type names, null-terminated.
PyObject* PyShImport_ImportTypeEx(PyObject* const* names);

// New reference to a callable, or null with an error.
PyObject* PyShImport_ImportFunction(PyObject* module_name, PyObject* function_name);
