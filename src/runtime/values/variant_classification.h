// What a Python value handed to the managed side as System.Object is.
#pragma once

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

extern "C" {

// Fills `out` with the value's kind and the value (the object itself, borrowed, for
// kinds 2 to 15; the handle for wrapped managed objects): 1, or 0 with an error.
int fn_conv_py_variant_to_clr_variant(PyObject* obj, VariantArg* out);

bool PyShlObject_HasLength(PyObject* obj);
bool PyShlObject_HasIter(PyObject* obj);
}
