// Slice unpacking and adjustment for every slicing slot of the collection, list and
// array wrappers. The builds for CPython 3.5 and 3.6 carry their own copies of the
// interpreter's algorithm, since the published functions cannot be relied on there.
#pragma once

#include "runtime/py_compat.h"

#if !PYSH_HAS_SLICE_UNPACK
extern "C" {
// The published algorithm of PySlice_Unpack: 0, or -1 with TypeError or ValueError set.
int PyShlSlice_Unpack35(PyObject* slice, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step);
// The published algorithm of PySlice_AdjustIndices: the number of selected indexes.
Py_ssize_t PyShlSlice_AdjustIndices35(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step);
}
#endif

inline int PyShSlice_Unpack(PyObject* slice, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step) {
#if PYSH_HAS_SLICE_UNPACK
    return PySlice_Unpack(slice, start, stop, step);
#else
    return PyShlSlice_Unpack35(slice, start, stop, step);
#endif
}

inline Py_ssize_t PyShSlice_AdjustIndices(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step) {
#if PYSH_HAS_SLICE_UNPACK
    return PySlice_AdjustIndices(length, start, stop, step);
#else
    return PyShlSlice_AdjustIndices35(length, start, stop, step);
#endif
}
