// The typed sequence callbacks through which the managed side reads and changes a
// Python list, sequence or iterator handed to it for a generic collection parameter,
// written once over the element form E (element_forms.h): elements read from Python
// go through E::from_python into the caller's out-slot; elements the managed side
// gives arrive as E::Out and become Python objects through E::to_python.
//
// Statuses: element access 0 done, -2 index out of range (IndexError stays set), -1
// any other error (error set); membership 1, 0 (no error left), -1; search the index,
// -1 absent (no error left), -2 error; iteration 0 item, 1 end, 2 error. The object
// given is borrowed; an element the managed side gives is consumed.
#pragma once

#include <climits>
#include <cstdint>

#include "runtime/callbacks/callback_tables.h"
#include "runtime/names/interned_names.h"
#include "runtime/py_compat.h"
#include "runtime/values/scalar_converters.h"

namespace gn {

inline int access_failure() { return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1; }

// The outcome of a call of the list's own `remove` or `index`: a missing element (its
// ValueError cleared) is told apart from any other failure.
inline bool missing_element() {
    if (!PyErr_ExceptionMatches(PyExc_ValueError)) return false;
    PyErr_Clear();
    return true;
}

inline PyObject* call_list_method(PyObject* list, PyObject*& name_slot, PyObject* element) {
    PyObject* name = PyShValue_Name(name_slot);
    if (name == nullptr) return nullptr;
    return PyObject_CallMethodObjArgs(list, name, element, nullptr);
}

template <class E>
struct ListCallbacks {
    using Arg = typename E::Arg;
    using Out = typename E::Out;

    // No negative-index adjustment; an item read of a list subclass is not called. The
    // value in the out-slot may borrow from the list item (E::kBorrowsItem).
    static int get_item(PyObject* list, int32_t index, Arg* out) {
        PyObject* item = PyList_GetItem(list, index);
        if (item == nullptr) return access_failure();
        // The conversion may run Python code (the handle lookup, isinstance asking
        // `__class__`) that takes the item out of the list and frees it.
        Py_INCREF(item);
        int status = E::from_python(item, out) == 1 ? 0 : -1;
        if (status == 0 && E::kBorrowsItem && Py_REFCNT(item) == 1) {
            E::release(out);
            status = fn_refuse_vanished_list_item(index);
        }
        Py_DECREF(item);
        return status;
    }

    static int set_item(PyObject* list, int32_t index, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        // the store takes the element over, also when it fails
        if (PyList_SetItem(list, index, element) < 0) {
            // a failed store must never read as done
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "the list item could not be stored");
            return access_failure();
        }
        return 0;
    }

    static int add(PyObject* list, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        int appended = PyList_Append(list, element);
        Py_DECREF(element);
        return appended < 0 ? -1 : 0;
    }

    // The interpreter's insert clamps the index into the list.
    static int insert(PyObject* list, int32_t index, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        int inserted = PyList_Insert(list, index, element);
        Py_DECREF(element);
        return inserted < 0 ? -1 : 0;
    }

    // Through the object's own `remove`, so that a subclass's override is used.
    static int remove(PyObject* list, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        PyObject* result = call_list_method(list, PyWrpIdList_Remove, element);
        Py_DECREF(element);
        if (result == nullptr) return missing_element() ? 0 : -1;
        Py_DECREF(result);
        return 1;
    }

    // Decided by `index`, not by the membership operator.
    static int contains(PyObject* list, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        PyObject* result = call_list_method(list, PyWrpIdList_Index, element);
        Py_DECREF(element);
        if (result == nullptr) return missing_element() ? 0 : -1;
        Py_DECREF(result);
        return 1;
    }

    static int index_of(PyObject* list, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -2;
        PyObject* result = call_list_method(list, PyWrpIdList_Index, element);
        Py_DECREF(element);
        if (result == nullptr) return missing_element() ? -1 : -2;
        Py_ssize_t index = -1;
        int converted = fn_conv_py_obj_to_ssize_t(result, &index);
        Py_DECREF(result);
        if (!converted) return -2;
        if (index < 0 || index > INT32_MAX) {
            PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", index);
            return -2;
        }
        return static_cast<int>(index);
    }
};

template <class E>
struct SequenceCallbacks {
    using Arg = typename E::Arg;
    using Out = typename E::Out;

    // The item's new reference goes to the caller with the converted value, which
    // may borrow from it.
    static int get_item(PyObject* sequence, int32_t index, PyObject** item_out, Arg* out) {
        *item_out = nullptr;
        PyObject* item = PySequence_GetItem(sequence, index);
        if (item == nullptr) return access_failure();
        if (E::from_python(item, out) != 1) {
            Py_DECREF(item);
            return -1;
        }
        *item_out = item;
        return 0;
    }

    // -1 with an error set when the item cannot be read; an item read that fails
    // without saying why gets an IndexError of its own.
    static PyObject* item_at(PyObject* sequence, Py_ssize_t i) {
        PyObject* item = PySequence_GetItem(sequence, i);
        if (item == nullptr && !PyErr_Occurred()) PyErr_SetString(PyExc_IndexError, "item is null");
        return item;
    }

    // The length is read again before every step.
    static int contains(PyObject* sequence, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -1;
        int answer = 0;
        for (Py_ssize_t i = 0;; ++i) {
            Py_ssize_t length = PySequence_Size(sequence);
            if (length < 0) {
                answer = -1;
                break;
            }
            if (i >= length) break;
            PyObject* item = item_at(sequence, i);
            if (item == nullptr) {
                answer = -1;
                break;
            }
            int equal = PyObject_RichCompareBool(item, element, Py_EQ);
            Py_DECREF(item);
            if (equal != 0) {
                answer = equal < 0 ? -1 : 1;
                break;
            }
        }
        Py_DECREF(element);
        return answer;
    }

    // The length is read once; a sequence that shrinks meanwhile ends the scan with
    // the IndexError of the item read.
    static int index_of(PyObject* sequence, Out value) {
        PyObject* element = E::to_python(value);
        if (element == nullptr) return -2;
        Py_ssize_t length = PySequence_Size(sequence);
        Py_ssize_t found = -1;
        int failed = length < 0;
        for (Py_ssize_t i = 0; !failed && i < length; ++i) {
            PyObject* item = item_at(sequence, i);
            if (item == nullptr) {
                failed = 1;
                break;
            }
            int equal = PyObject_RichCompareBool(item, element, Py_EQ);
            Py_DECREF(item);
            if (equal < 0) {
                failed = 1;
            } else if (equal > 0) {
                found = i;
                break;
            }
        }
        Py_DECREF(element);
        if (failed) return -2;
        if (found < 0) return -1;
        if (found > INT32_MAX) {
            PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", found);
            return -2;
        }
        return static_cast<int>(found);
    }
};

template <class E>
struct IteratorCallbacks {
    using Arg = typename E::Arg;

    static int iter_next(PyObject* iterator, PyObject** item_out, Arg* out) {
        *item_out = nullptr;
        // the next-item call reads the next slot without looking: a non-iterator would crash it
        if (!PyIter_Check(iterator)) {
            PyErr_Format(PyExc_TypeError, "'%.200s' object is not an iterator", Py_TYPE(iterator)->tp_name);
            return 2;
        }
        PyObject* item = PyIter_Next(iterator);
        if (PyErr_Occurred()) {
            Py_XDECREF(item);
            return 2;
        }
        if (item == nullptr) return 1;
        if (E::from_python(item, out) != 1) {
            Py_DECREF(item);
            return 2;
        }
        *item_out = item;
        return 0;
    }
};

}  // namespace gn
