// The temporary buffer view `_ShlBufferView`: memory of a managed caller lent to a
// Python file object for the duration of one raw-I/O callback.
#pragma once

#include <cstdint>

#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"

// Every buffer handed out through the buffer protocol points at the view's own
// copy of the lent memory, never at the lent memory itself: a file object may
// keep a memoryview (or any other export) after its method returned, and by then
// the lent memory belongs to the managed caller again. The copy is made at the
// first export, written back (for a writable view) when the loan ends, and freed
// once the loan has ended and the last export is released.
struct PyShlBufferView {
    PyObject_HEAD
    void* data;         // lent memory of the managed caller; null once the loan ended
    int64_t length;     // bytes lent; 0 once the loan ended
    int32_t read_only;  // 1: Python may only read
    int32_t ended;      // 1: the callback returned, the lent memory must not be used
    Py_ssize_t exports;  // buffers handed out and not yet released
    char* own_copy;      // what every export points at (PyMem), or null before the first
};

extern "C" {

extern ORBYTE_EXPORT_DATA PyTypeObject wrpPye_tyds_shlbufferview;  // _ShlBufferView

// New `_ShlBufferView` over `length` bytes at `data` (the type is readied on first
// use), or null with an error.
PyObject* fn_create_shlbuffer_view(void* data, Py_ssize_t length, int read_only);
}

// Ends the loan of a view made by fn_create_shlbuffer_view, before the callback
// that lent the memory returns. For a writable view the first `filled` bytes
// (clamped to the view's length) written through its exports are copied back to
// the lent memory. Afterwards the view refuses new exports and no export can reach
// the lent memory. When a file object still holds an export, RuntimeWarning is
// issued: 0, or -1 when the warning was turned into an error (then pending).
// A pending exception on entry is kept as it is.
int fn_end_shlbuffer_view_loan(PyObject* view, Py_ssize_t filled);
