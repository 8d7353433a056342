// GUIDs, version numbers, and out and by-reference parameters.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

extern "C" {

// The 16 bytes of `bytes_le` of any object (the managed Guid byte order).
int fn_conv_py_uuid_to_clr_guid_value(PyObject* obj, uint8_t* out);
// An instance of uuid.UUID.
int fn_conv_py_uuid_to_clr_guid(PyObject* obj, uint8_t* out);
PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t* bytes);

// None or a tuple of 2 to 4 non-negative integers.
int fn_conv_py_tuple_to_clr_version(PyObject* obj, PySysVersionArg* out);

// An out parameter: an exact list that receives the value after the call.
int fn_conv_py_orefpar_to_clr_orefpar(PyObject* obj, PyObject** out);
// A by-reference parameter: an exact list whose first item `out->converter` takes;
// the caller sets the converter and its output slot first.
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* obj, PyParamByRef* out);
// Consumes `value`: first item of a non-empty list, appended to an empty one.
int fn_push_parbyref_outvalue(PyObject* list, PyObject* value);

// Read and write callbacks. A failed read leaves its error pending.
void fn_read_py_guid(PyObject* obj, uint8_t* out);
PyObject* fn_write_py_guid(const uint8_t* bytes);
PyObject* fn_write_py_sysversion(const PySysVersionArg* version);
}
