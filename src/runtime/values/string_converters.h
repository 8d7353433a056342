// Strings, byte buffers, characters and file-system paths between Python and the
// managed side. Nothing is copied on the way in: the records view the Python objects.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

extern "C" {

// None or a str (or subclass); None gives length -1 and leaves the other fields.
int fn_conv_py_string_to_clr_string(PyObject* obj, PyStringArg* out);
// A str whose type the caller has checked.
int fn_conv_py_string_to_clr_string_value(PyObject* str, PyStringArg* out);
// None or any buffer exporter. The caller zero-fills the record and points its view
// at its own storage first, and releases the view whenever `acquired` is 1.
int fn_conv_py_bytes_to_clr_bytes(PyObject* obj, PyBytesArg* out);
int fn_conv_py_string_to_clr_char(PyObject* obj, uint16_t* out);
// None, str, bytes or path-like; the caller releases `out->temporary` after the call.
int fn_conv_py_strorpath_to_clr_string(PyObject* obj, PyEphStrArg* out);

PyObject* fn_conv_clr_char_to_py_string(uint16_t unit);

// Read and write callbacks.
int fn_read_py_string(PyObject* str, PyStringArg* out);
PyObject* fn_write_py_char(uint16_t unit);

// Buffer callbacks: the managed side allocates the view storage.
int32_t fn_get_sizeof_py_byffer();
void fn_create_py_byffer(Py_buffer* view);
int fn_read_py_buffer(PyObject* obj, PyBytesArg* out);
void fn_release_py_buffer(Py_buffer* view);
// A one-dimensional C-contiguous buffer of items of `kind` ('i' signed, 'u' unsigned,
// 'f' floating) and `item_size` bytes in the native order, from an exporter whose item
// read gives each item's own value: 1 with the bytes in `out`, 0 for any other object
// (no error pending), -1 with an interruption pending. A view acquired is left for the
// caller to release, also when the answer is 0.
int fn_read_py_item_buffer(PyObject* obj, int32_t kind, int32_t item_size, PyBytesArg* out);
}
