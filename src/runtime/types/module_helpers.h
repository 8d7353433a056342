// Small helpers of the module start and of hand-written module functions.
#pragma once

#include "runtime/py_compat.h"

// Readies the static `type` and adds it to `module` under `name`: 0, or -1 with
// ImportError (code -1015 or -1014) set.
int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name);

// The folders of the packager hooks: `folder` beside the module file of `def`'s
// module, then each of `names` there with `folder` under it. New list of
// count + 1 paths, or null with the error set. The module is found from its
// definition, which for a single-phase module works once its import has completed.
PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* def, const char** names, Py_ssize_t count, const char* folder);

// True, with TypeError set, when `given` lies outside [min, max]; `name` may be null.
bool fn_check_args_count_out_of_range(Py_ssize_t given, const char* name, Py_ssize_t min, Py_ssize_t max);
