/*
 * Reads a slice object into start, stop and step numbers, then fits them to a sequence's length.
 * Unpacking comes first, needs no length and can raise; adjusting rewrites start and stop in
 * place, raises nothing and returns the count. It divides by the step, so it relies on unpacking
 * having refused zero.
 */
#include "runtime/sequences/slice_indices.h"

#if !PYSH_HAS_SLICE_UNPACK

namespace {

// A slice index: None leaves `*out` as it is; an integer beyond the ssize_t range
// is clamped to it, as the interpreter's own slicing does.
bool slice_index(PyObject* value, Py_ssize_t* out) {
    if (value == Py_None) return true;
    if (!PyIndex_Check(value)) {
        PyErr_SetString(PyExc_TypeError, "slice indices must be integers or None or have an __index__ method");
        return false;
    }
    Py_ssize_t index = PyNumber_AsSsize_t(value, nullptr);
    // -1 is also a valid index, so only a pending error marks a failed conversion.
    if (index == -1 && PyErr_Occurred()) return false;
    *out = index;
    return true;
}

}  // namespace

extern "C" {

int PyShlSlice_Unpack35(PyObject* slice, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step) {
    auto* r = reinterpret_cast<PySliceObject*>(slice);
    if (r->step == Py_None) {
        *step = 1;
    } else {
        if (!slice_index(r->step, step)) return -1;
        if (*step == 0) {
            PyErr_SetString(PyExc_ValueError, "slice step cannot be zero");
            return -1;
        }
        // a reversal negates the step: -PY_SSIZE_T_MIN would overflow
        if (*step < -PY_SSIZE_T_MAX) *step = -PY_SSIZE_T_MAX;
    }
    // The step is settled first because its sign picks the defaults for omitted bounds.
    if (r->start == Py_None) {
        *start = *step < 0 ? PY_SSIZE_T_MAX : 0;
    } else if (!slice_index(r->start, start)) {
        return -1;
    }
    if (r->stop == Py_None) {
        *stop = *step < 0 ? PY_SSIZE_T_MIN : PY_SSIZE_T_MAX;
    } else if (!slice_index(r->stop, stop)) {
        return -1;
    }
    return 0;
}

Py_ssize_t PyShlSlice_AdjustIndices35(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step) {
    if (*start < 0) {
        *start += length;
        if (*start < 0) *start = step < 0 ? -1 : 0;
    } else if (*start >= length) {
        *start = step < 0 ? length - 1 : length;
    }
    if (*stop < 0) {
        *stop += length;
        // For a negative step, -1 means "before index 0", so index 0 can still be selected.
        if (*stop < 0) *stop = step < 0 ? -1 : 0;
    } else if (*stop >= length) {
        *stop = step < 0 ? length - 1 : length;
    }
    if (step < 0) {
        // For [::-2] over length 5, start is 4 and stop -1: (4 + 1 - 1) / 2 + 1 = 3 items.
        if (*stop < *start) return (*start - *stop - 1) / (-step) + 1;
    } else if (*start < *stop) {
        return (*stop - *start - 1) / step + 1;
    }
    return 0;
}

}  // extern "C"

#endif
