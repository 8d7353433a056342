// The Python sequence protocol over a managed collection, list or array, written
// once for every wrapper type that gives a managed collection that protocol: the
// fixed collection, list, array and array-list wrappers, and the per-element-type
// collection, list and array wrappers. An instantiation supplies two things:
//
// An element conversion E (how one value crosses):
//   using Arg;                                 the record handed to the managed side for one value
//   static int from_python(PyObject*, Arg*);   "O&" converter: 1, or 0 with an error set; a
//                                              conversion that takes something E::release must
//                                              drop has to support Py_CLEANUP_SUPPORTED, since
//                                              a later argument of the same parse may fail
//   static void release(Arg*);                 drops what a successful from_python took
//   using Out;                                 what the managed side delivers for one element
//   static PyObject* to_python(Out);           consumes it: a new reference, or null with an error
//   static void discard(Out);                  consumes it without converting, keeping any error
//
// A binding B (the wrapper type's managed members, each a forwarder of a binding table):
//   using Element = E;
//   collections:  length(h) "SqLength", contains(h, Arg*), count_of(h, Arg*)
//                 kReadsByIteration: the elements are read through the type's tp_iter
//                 rather than by index
//   indexed:      get_item(h, i, Out*), get_item_nocheck(h, i) -> Out, set_item(h, i, Arg*),
//                 set_item_nocheck(h, i, Arg*), mp_set_items(h, VariantArg*, start, count, step),
//                 reverse(h), sort(h, flag), index_by(h, start_given, start, stop_given, stop, Arg*)
//                 kRemovable: elements can be removed (false for fixed-size arrays)
//   removable:    remove_at(h, i), add(h, Arg*), insert(h, i, Arg*), remove(h, Arg*),
//                 pop(h, given, i, Out*), clear(h), inplace_concat(h, VariantArg*),
//                 inplace_repeat(h, count), mp_remove_items(h, start, count, step)
//                 kSliceDeletion: how a contiguous slice is described to the managed side
//                 kReservesCapacity: extension reserves room first through ensure_capacity(h, n)
//   optional:     kMiscountMessage: the error when an iteration gives more or fewer items
//                 than the length ("argument must be iterable or sequence" when absent)
//                 kResultBeforeIterator: the result list is made before the iterator is taken
//                 kRepeatOfNoneReadsNothing: a repetition count of 0 or less reads no element
//                 kCapacityBeyondInt32Overflows: a count to reserve beyond 32 bits raises
//                 OverflowError instead of skipping the reservation
//                 kDeletionRefusedAsTypeError: a fixed-size collection refuses deletion with
//                 TypeError "the object does not support item deletion" (the fixed array's
//                 ValueError "elements removing not supported" when absent)
// Every member takes the managed handle first and returns a signed 32-bit status;
// whether it failed is told by the Python error indicator alone.
#pragma once

#include <climits>
#include <cstdint>
#include <utility>

#include "runtime/objects/handles.h"
#include "runtime/types/module_helpers.h"
#include "runtime/py_compat.h"
#include "runtime/values/records.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/sequences/slice_indices.h"
#include "runtime/values/variant_classification.h"
#include "runtime/objects/wrapper_base.h"

namespace seqops {

// Values handed over as System.Object: the classification decides the record, and
// the managed side gives back ready Python objects.
struct ObjectElement {
    using Arg = VariantArg;
    using Out = PyObject*;

    static int from_python(PyObject* obj, Arg* out) { return fn_conv_py_variant_to_clr_variant(obj, out); }
    static void release(Arg*) {}
    static PyObject* to_python(Out raw) {
        // the interpreter would only report "error return without exception set"
        if (raw == nullptr && !PyErr_Occurred()) {
            PyErr_SetString(PyExc_SystemError, "the managed collection delivered no element");
        }
        return raw;
    }
    static void discard(Out raw) { Py_XDECREF(raw); }
};

// How the managed side learns which elements a slice deletion removes: always the
// highest index and a negative step, or, for a contiguous slice, the lowest index
// with step -1 (what a range removal of the managed list wants).
enum class SliceDeletion { FromHighestIndex, FromLowestIndexWhenContiguous };

// One converted value, released when it goes out of scope.
template <class E>
class ElementArg {
public:
    ElementArg() = default;
    ElementArg(const ElementArg&) = delete;
    ElementArg& operator=(const ElementArg&) = delete;
    ~ElementArg() {
        if (held_) E::release(&value_);
    }

    // A conversion that refuses may still have taken something (a buffer view it then
    // found unsuitable): what it took is released either way.
    bool convert(PyObject* obj) {
        held_ = true;
        return E::from_python(obj, &value_) != 0;
    }
    // For a value an "O&" parse has just converted into get().
    void adopt() { held_ = true; }
    typename E::Arg* get() { return &value_; }

private:
    typename E::Arg value_{};
    bool held_ = false;
};

inline void* handle_of(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

template <class B>
constexpr const char* miscount_message() {
    if constexpr (requires { B::kMiscountMessage; }) {
        return B::kMiscountMessage;
    } else {
        return "argument must be iterable or sequence";
    }
}

template <class B>
constexpr bool result_before_iterator() {
    if constexpr (requires { B::kResultBeforeIterator; }) {
        return B::kResultBeforeIterator;
    } else {
        return false;
    }
}

template <class B>
constexpr bool repeat_of_none_reads_nothing() {
    if constexpr (requires { B::kRepeatOfNoneReadsNothing; }) {
        return B::kRepeatOfNoneReadsNothing;
    } else {
        return false;
    }
}

template <class B>
int refuse_deletion() {
    if constexpr (requires { B::kDeletionRefusedAsTypeError; }) {
        PyErr_SetString(PyExc_TypeError, "the object does not support item deletion");
    } else {
        PyErr_SetString(PyExc_ValueError, "elements removing not supported");
    }
    return -1;
}

inline bool has_sequence_length(PyObject* obj) {
    PySequenceMethods* methods = Py_TYPE(obj)->tp_as_sequence;
    return methods != nullptr && methods->sq_length != nullptr;
}

inline bool index_in_int32(Py_ssize_t value, int32_t* out) {
    if (value < INT32_MIN || value > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", value);
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

inline bool count_in_int32(Py_ssize_t value, int32_t* out) {
    if (value < INT32_MIN || value > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the value of 'count' (%zi) is out of the INT32 range", value);
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

// A slice step for the managed side. A step beyond 32 bits selects at most one
// element, for which only its sign matters.
inline int32_t step_in_int32(Py_ssize_t step) {
    if (step < INT32_MIN || step > INT32_MAX) return step < 0 ? -1 : 1;
    return static_cast<int32_t>(step);
}

// A managed member answered a failure code without reporting why.
inline void fail_unreported(const char* member, int32_t code) {
    if (!PyErr_Occurred()) {
        PyErr_Format(PyExc_SystemError, "the managed member %s failed (%d) without reporting an error", member,
                     static_cast<int>(code));
    }
}

// A new list of `size` + `extra` items, refusing sizes the address space cannot hold.
inline PyObject* new_list(Py_ssize_t size, Py_ssize_t extra) {
    if (extra > PY_SSIZE_T_MAX - size) return PyErr_NoMemory();
    return PyList_New(size + extra);
}

// The element count, or -1 with an error set.
template <class B>
Py_ssize_t read_length(void* handle) {
    int32_t n = B::length(handle);
    if (PyErr_Occurred()) return -1;
    if (n < 0) {
        PyErr_Format(PyExc_SystemError, "the managed collection answered a negative length (%d)", static_cast<int>(n));
        return -1;
    }
    return n;
}

// One element through the unchecked read (the index is known to be in range): a
// new reference, or null with an error set.
template <class B>
PyObject* read_element(void* handle, Py_ssize_t index) {
    using E = typename B::Element;
    typename E::Out raw = B::get_item_nocheck(handle, static_cast<int32_t>(index));
    if (PyErr_Occurred()) {
        E::discard(raw);
        return nullptr;
    }
    return E::to_python(raw);
}

// Reads the n elements of a collection in order, each as a new reference handed to
// put(position, item). Collections without indexing are read through their own
// iteration, which must then give exactly n items.
template <class B>
class ElementReader {
public:
    ElementReader(PyObject* self, Py_ssize_t n) : self_(self), n_(n) {}
    ElementReader(const ElementReader&) = delete;
    ElementReader& operator=(const ElementReader&) = delete;
    ~ElementReader() { Py_XDECREF(iterator_); }

    bool open() {
        if constexpr (B::kReadsByIteration) {
            iterator_ = PyObject_GetIter(self_);
            if (iterator_ == nullptr) {
                if (!PyErr_Occurred()) {
                    PyErr_SetString(PyExc_ValueError, "the collection was modified during the operation");
                }
                return false;
            }
        }
        return true;
    }

    template <class Put>
    bool read(Put&& put) {
        if constexpr (B::kReadsByIteration) {
            Py_ssize_t position = 0;
            for (;;) {
                PyObject* item = PyIter_Next(iterator_);
                if (item == nullptr) break;
                if (position >= n_) {
                    Py_DECREF(item);
                    PyErr_SetString(PyExc_ValueError, miscount_message<B>());
                    return false;
                }
                put(position++, item);
            }
            Py_CLEAR(iterator_);
            if (PyErr_Occurred()) return false;
            if (position < n_) {
                PyErr_SetString(PyExc_ValueError, miscount_message<B>());
                return false;
            }
            return true;
        } else {
            void* handle = handle_of(self_);
            for (Py_ssize_t position = 0; position < n_; ++position) {
                PyObject* item = read_element<B>(handle, position);
                if (item == nullptr) return false;
                put(position, item);
            }
            return true;
        }
    }

private:
    PyObject* self_;
    Py_ssize_t n_;
    PyObject* iterator_ = nullptr;
};

// A new reference to item `index` of a list or tuple from PySequence_Fast, or null
// with an error. Managed calls between two items may run Python code that shrinks a
// list, so the bound is taken again each time.
inline PyObject* fast_item(PyObject* fast, Py_ssize_t index) {
    if (index >= PySequence_Fast_GET_SIZE(fast)) {
        PyErr_SetString(PyExc_RuntimeError, "the sequence changed size during the operation");
        return nullptr;
    }
    return Py_NewRef(PySequence_Fast_GET_ITEM(fast, index));
}

// ---------------------------------------------------------------- length, membership

template <class B>
Py_ssize_t sq_length(PyObject* self) {
    return read_length<B>(handle_of(self));
}

template <class B>
PyObject* length_getter(PyObject* self, void*) {
    Py_ssize_t n = read_length<B>(handle_of(self));
    return n < 0 ? nullptr : PyLong_FromSsize_t(n);
}

// 1, 0, or -1 with an error set.
template <class B>
int contains_status(PyObject* self, PyObject* value) {
    ElementArg<typename B::Element> arg;
    if (!arg.convert(value)) return -1;
    int32_t found = B::contains(handle_of(self), arg.get());
    if (PyErr_Occurred()) return -1;
    return found != 0 ? 1 : 0;
}

template <class B>
int sq_contains(PyObject* self, PyObject* value) {
    return contains_status<B>(self, value);
}

template <class B>
PyObject* contains(PyObject* self, PyObject* value) {
    int found = contains_status<B>(self, value);
    return found < 0 ? nullptr : PyBool_FromLong(found);
}

template <class B>
PyObject* count(PyObject* self, PyObject* value) {
    ElementArg<typename B::Element> arg;
    if (!arg.convert(value)) return nullptr;
    int32_t counted = B::count_of(handle_of(self), arg.get());
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(counted);
}

// ------------------------------------------------------- concatenation, repetition

template <class B>
PyObject* sq_concat(PyObject* self, PyObject* other) {
    Py_ssize_t n = read_length<B>(handle_of(self));
    if (n < 0) return nullptr;
    ElementReader<B> reader(self, n);
    auto put_into = [](PyObject* list) {
        return [list](Py_ssize_t position, PyObject* item) { PyList_SET_ITEM(list, position, item); };
    };

    if (PyList_CheckExact(other) || PyTuple_CheckExact(other)) {
        PyObject* fast = PySequence_Fast(other, "argument must be iterable");
        if (fast == nullptr) return nullptr;
        // The items are copied first, together with their count: reading the
        // managed elements may run Python code that changes a list.
        Py_ssize_t s = PySequence_Fast_GET_SIZE(fast);
        PyObject* result = new_list(n, s);
        if (result != nullptr) {
            PyObject** items = PySequence_Fast_ITEMS(fast);
            for (Py_ssize_t j = 0; j < s; ++j) PyList_SET_ITEM(result, n + j, Py_NewRef(items[j]));
        }
        Py_DECREF(fast);
        if (result == nullptr) return nullptr;
        if (!reader.open() || !reader.read(put_into(result))) Py_CLEAR(result);
        return result;
    }

    if (PySequence_Check(other) && has_sequence_length(other)) {
        Py_ssize_t s = PySequence_Size(other);
        if (s < 0) {
            // a negative size without an error must not size the list
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "the sequence answered a negative length");
            return nullptr;
        }
        if (!result_before_iterator<B>() && !reader.open()) return nullptr;
        PyObject* result = new_list(n, s);
        if (result == nullptr) return nullptr;
        if ((result_before_iterator<B>() && !reader.open()) || !reader.read(put_into(result))) {
            Py_DECREF(result);
            return nullptr;
        }
        for (Py_ssize_t j = 0; j < s; ++j) {
            PyObject* item = PySequence_GetItem(other, j);
            if (item == nullptr) {
                Py_DECREF(result);
                return nullptr;
            }
            PyList_SET_ITEM(result, n + j, item);
        }
        return result;
    }

    if (!PyShlObject_HasIter(other)) {
        PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
        return nullptr;
    }
    if (!result_before_iterator<B>() && !reader.open()) return nullptr;
    PyObject* result = PyList_New(n);
    if (result == nullptr) return nullptr;
    if ((result_before_iterator<B>() && !reader.open()) || !reader.read(put_into(result))) {
        Py_DECREF(result);
        return nullptr;
    }
    PyObject* iterator = PyObject_GetIter(other);
    if (iterator == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
        Py_DECREF(result);
        return nullptr;
    }
    while (PyObject* item = PyIter_Next(iterator)) {
        int appended = PyList_Append(result, item);
        Py_DECREF(item);
        if (appended < 0) break;
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred()) {
        Py_DECREF(result);
        return nullptr;
    }
    return result;
}

template <class B>
PyObject* sq_repeat(PyObject* self, Py_ssize_t times) {
    Py_ssize_t n = read_length<B>(handle_of(self));
    if (n < 0) return nullptr;
    if constexpr (repeat_of_none_reads_nothing<B>()) {
        if (times <= 0) return PyList_New(0);
    }
    ElementReader<B> reader(self, n);
    if (!result_before_iterator<B>() && !reader.open()) return nullptr;
    Py_ssize_t r = times > 0 ? times : 0;
    // as the interpreter's own lists: a size that cannot be represented is a
    // request for more memory than there is
    if (r > 0 && n > PY_SSIZE_T_MAX / r) return PyErr_NoMemory();
    PyObject* result = PyList_New(n * r);
    if (result == nullptr) return nullptr;
    if (result_before_iterator<B>() && !reader.open()) {
        Py_DECREF(result);
        return nullptr;
    }
    bool read = reader.read([result, n, r](Py_ssize_t position, PyObject* item) {
        if (r == 0) {
            Py_DECREF(item);
            return;
        }
        for (Py_ssize_t copy = 1; copy < r; ++copy) PyList_SET_ITEM(result, position + copy * n, Py_NewRef(item));
        PyList_SET_ITEM(result, position, item);
    });
    if (!read) Py_CLEAR(result);
    return result;
}

template <class B>
PyObject* copy(PyObject* self, PyObject*) {
    return sq_repeat<B>(self, 1);
}

// ------------------------------------------------------------ element access

template <class B>
PyObject* sq_item(PyObject* self, Py_ssize_t index) {
    using E = typename B::Element;
    int32_t i;
    if (!index_in_int32(index, &i)) return nullptr;
    typename E::Out out{};
    int32_t code = B::get_item(handle_of(self), i, &out);
    if (PyErr_Occurred()) {
        E::discard(out);
        return nullptr;
    }
    if (code == 0) return E::to_python(out);
    E::discard(out);
    if (code == 2) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    } else {
        fail_unreported("SqGetItem", code);
    }
    return nullptr;
}

// What a subscript key selects of n elements, read as a list reads it.
struct Selection {
    bool is_slice;
    Py_ssize_t index;               // one element: the key, with n added once when negative
    Py_ssize_t start, step, count;  // a slice, adjusted to the n elements
};

// False with an error set.
inline bool select_by_key(PyObject* key, Py_ssize_t n, Selection* out) {
    if (PyIndex_Check(key)) {
        Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred()) return false;
        out->is_slice = false;
        out->index = index < 0 ? index + n : index;
        return true;
    }
    if (Py_TYPE(key) != &PySlice_Type) {
        PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
        return false;
    }
    Py_ssize_t stop;
    if (PyShSlice_Unpack(key, &out->start, &stop, &out->step) < 0) return false;
    out->count = PyShSlice_AdjustIndices(n, &out->start, &stop, out->step);
    out->is_slice = true;
    return true;
}

template <class B>
PyObject* mp_subscript(PyObject* self, PyObject* key) {
    void* handle = handle_of(self);
    Py_ssize_t n = read_length<B>(handle);
    if (n < 0) return nullptr;
    Selection selected{};
    if (!select_by_key(key, n, &selected)) return nullptr;
    if (!selected.is_slice) return sq_item<B>(self, selected.index);
    Py_ssize_t m = selected.count;
    if (m < 1) return PyList_New(0);
    PyObject* result = PyList_New(m);
    if (result == nullptr) return nullptr;
    for (Py_ssize_t k = 0; k < m; ++k) {
        PyObject* item = read_element<B>(handle, selected.start + k * selected.step);
        if (item == nullptr) {
            Py_DECREF(result);
            return nullptr;
        }
        PyList_SET_ITEM(result, k, item);
    }
    return result;
}

// Store (value) or removal (null value) of one element.
template <class B>
int sq_ass_item(PyObject* self, Py_ssize_t index, PyObject* value) {
    if constexpr (!B::kRemovable) {
        if (value == nullptr) return refuse_deletion<B>();
    }
    int32_t i;
    if (!index_in_int32(index, &i)) return -1;
    void* handle = handle_of(self);
    int32_t code = 0;
    const char* member = "SqSetItem";
    if (value != nullptr) {
        ElementArg<typename B::Element> arg;
        if (!arg.convert(value)) return -1;
        code = B::set_item(handle, i, arg.get());
    } else {
        if constexpr (B::kRemovable) {
            code = B::remove_at(handle, i);
            member = "RemoveAt";
        }
    }
    if (PyErr_Occurred()) return -1;
    if (code == 0) return 0;
    if (code == 2) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
    } else {
        fail_unreported(member, code);
    }
    return -1;
}

// Stores the elements of `fast` (a list or tuple of m items) at start, start+step, ...
template <class B>
int assign_fast(void* handle, PyObject* fast, Py_ssize_t start, Py_ssize_t step) {
    Py_ssize_t s = PySequence_Fast_GET_SIZE(fast);
    for (Py_ssize_t k = 0; k < s; ++k) {
        PyObject* item = fast_item(fast, k);
        if (item == nullptr) return -1;
        ElementArg<typename B::Element> arg;
        bool converted = arg.convert(item);
        if (converted) B::set_item_nocheck(handle, static_cast<int32_t>(start + k * step), arg.get());
        Py_DECREF(item);
        if (!converted || PyErr_Occurred()) return -1;
    }
    return 0;
}

template <class B>
int assign_slice(void* handle, PyObject* value, Py_ssize_t start, Py_ssize_t m, Py_ssize_t step) {
    if (PyList_CheckExact(value) || PyTuple_CheckExact(value)) {
        PyObject* fast = PySequence_Fast(value, "must assign iterable to extended slice");
        if (fast == nullptr) return -1;
        Py_ssize_t s = PySequence_Fast_GET_SIZE(fast);
        int result;
        if (s != m) {
            PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", s,
                         m);
            result = -1;
        } else {
            result = assign_fast<B>(handle, fast, start, step);
        }
        Py_DECREF(fast);
        return result;
    }

    if (PySequence_Check(value) && has_sequence_length(value)) {
        Py_ssize_t s = PySequence_Size(value);
        if (s < 0) return -1;
        if (s != m) {
            PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", s,
                         m);
            return -1;
        }
        VariantArg source{0, nullptr};
        if (fn_conv_py_obj_to_clr_gen_not_null_handle(value, &source)) {
            int32_t handled = B::mp_set_items(handle, &source, static_cast<int32_t>(start), static_cast<int32_t>(s),
                                              step_in_int32(step));
            if (PyErr_Occurred()) return -1;
            if (handled == 1) return 0;
        }
        // Every item is read before the first store: the source may be a view of
        // the very list being assigned (w[::-1] = w), whose stores would otherwise
        // feed the reads that follow them.
        PyObject* items = PyTuple_New(s);
        if (items == nullptr) return -1;
        for (Py_ssize_t j = 0; j < s; ++j) {
            PyObject* item = PySequence_GetItem(value, j);
            if (item == nullptr) {
                Py_DECREF(items);
                return -1;
            }
            PyTuple_SET_ITEM(items, j, item);
        }
        int result = assign_fast<B>(handle, items, start, step);
        Py_DECREF(items);
        return result;
    }

    PyErr_SetString(PyExc_TypeError, "must assign iterable to extended slice");
    return -1;
}

template <class B>
int delete_slice(void* handle, Py_ssize_t start, Py_ssize_t m, Py_ssize_t step) {
    if (step > 0) {
        start = start + (m - 1) * step;
        step = -step;
    }
    if constexpr (B::kSliceDeletion == SliceDeletion::FromLowestIndexWhenContiguous) {
        if (step == -1) start = start - m + 1;
    }
    if (start < 0) start = 0;
    B::mp_remove_items(handle, static_cast<int32_t>(start), static_cast<int32_t>(m), step_in_int32(step));
    return PyErr_Occurred() ? -1 : 0;
}

template <class B>
int mp_ass_subscript(PyObject* self, PyObject* key, PyObject* value) {
    void* handle = handle_of(self);
    Py_ssize_t n = read_length<B>(handle);
    if (n < 0) return -1;
    Selection selected{};
    if (!select_by_key(key, n, &selected)) return -1;
    if (!selected.is_slice) return sq_ass_item<B>(self, selected.index, value);
    if (value == nullptr) {
        if constexpr (B::kRemovable) {
            return delete_slice<B>(handle, selected.start, selected.count, selected.step);
        } else {
            return refuse_deletion<B>();
        }
    }
    return assign_slice<B>(handle, value, selected.start, selected.count, selected.step);
}

// ------------------------------------------------------------ list methods

template <class B>
bool append_value(void* handle, PyObject* value) {
    ElementArg<typename B::Element> arg;
    if (!arg.convert(value)) return false;
    B::add(handle, arg.get());
    return !PyErr_Occurred();
}

template <class B>
PyObject* append(PyObject* self, PyObject* value) {
    if (!append_value<B>(handle_of(self), value)) return nullptr;
    Py_RETURN_NONE;
}

template <class B>
PyObject* insert(PyObject* self, PyObject* args) {
    using E = typename B::Element;
    Py_ssize_t index;
    ElementArg<E> arg;
    bool parsed = PyArg_ParseTuple(args, "nO&", &index, E::from_python, arg.get()) != 0;
    // whatever the conversion took is released, also when the parse failed after it
    arg.adopt();
    if (!parsed) return nullptr;
    int32_t i;
    if (!index_in_int32(index, &i)) return nullptr;
    // a negative position is the managed side's to interpret
    B::insert(handle_of(self), i, arg.get());
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

// Capacity for `count` more elements, when the binding reserves it. A count beyond
// 32 bits cannot be held by the managed list anyway: the additions fail on their own.
template <class B>
bool reserve(void* handle, Py_ssize_t count) {
    if constexpr (requires { B::kCapacityBeyondInt32Overflows; }) {
        // the managed side would be told only the low 32 bits of the count
        int32_t count32;
        if (B::kCapacityBeyondInt32Overflows && !count_in_int32(count, &count32)) return false;
    }
    if constexpr (B::kReservesCapacity) {
        if (count <= INT32_MAX) {
            B::ensure_capacity(handle, static_cast<int32_t>(count));
            return !PyErr_Occurred();
        }
    }
    (void)handle;
    (void)count;
    return true;
}

template <class B>
PyObject* extend(PyObject* self, PyObject* other) {
    void* handle = handle_of(self);
    VariantArg source{0, nullptr};
    if (fn_conv_py_obj_to_clr_gen_not_null_handle(other, &source)) {
        int32_t handled = B::inplace_concat(handle, &source);
        if (PyErr_Occurred()) return nullptr;
        if (handled == 1) Py_RETURN_NONE;
    }

    if (PyList_CheckExact(other) || PyTuple_CheckExact(other)) {
        PyObject* fast = PySequence_Fast(other, "argument must be iterable");
        if (fast == nullptr) return nullptr;
        bool done = reserve<B>(handle, PySequence_Fast_GET_SIZE(fast));
        for (Py_ssize_t k = 0; done && k < PySequence_Fast_GET_SIZE(fast); ++k) {
            PyObject* item = Py_NewRef(PySequence_Fast_GET_ITEM(fast, k));
            done = append_value<B>(handle, item);
            Py_DECREF(item);
        }
        Py_DECREF(fast);
        if (!done) return nullptr;
        Py_RETURN_NONE;
    }

    if (PySequence_Check(other) && has_sequence_length(other)) {
        Py_ssize_t s = PySequence_Size(other);
        if (s < 0) {
            if (PyErr_Occurred()) return nullptr;
            Py_RETURN_NONE;
        }
        if (!reserve<B>(handle, s)) return nullptr;
        for (Py_ssize_t j = 0; j < s; ++j) {
            PyObject* item = PySequence_GetItem(other, j);
            if (item == nullptr) return nullptr;
            bool appended = append_value<B>(handle, item);
            Py_DECREF(item);
            if (!appended) return nullptr;
        }
        Py_RETURN_NONE;
    }

    if (!PyShlObject_HasIter(other)) {
        PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
        return nullptr;
    }
    PyObject* iterator = PyObject_GetIter(other);
    if (iterator == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
        return nullptr;
    }
    while (PyObject* item = PyIter_Next(iterator)) {
        bool appended = append_value<B>(handle, item);
        Py_DECREF(item);
        if (!appended) break;
    }
    Py_DECREF(iterator);
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

template <class B>
PyObject* sq_inplace_concat(PyObject* self, PyObject* other) {
    PyObject* done = extend<B>(self, other);
    if (done == nullptr) return nullptr;
    Py_DECREF(done);
    return Py_NewRef(self);
}

template <class B>
PyObject* sq_inplace_repeat(PyObject* self, Py_ssize_t times) {
    int32_t count;
    if (!count_in_int32(times, &count)) return nullptr;
    // what a count of zero or less does is the managed side's
    B::inplace_repeat(handle_of(self), count);
    if (PyErr_Occurred()) return nullptr;
    return Py_NewRef(self);
}

template <class B>
PyObject* remove(PyObject* self, PyObject* value) {
    ElementArg<typename B::Element> arg;
    if (!arg.convert(value)) return nullptr;
    int32_t removed = B::remove(handle_of(self), arg.get());
    if (PyErr_Occurred()) return nullptr;
    if (removed == 0) {
        PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
        return nullptr;
    }
    Py_RETURN_NONE;
}

template <class B>
PyObject* pop(PyObject* self, PyObject* args) {
    using E = typename B::Element;
    Py_ssize_t given = PyTuple_GET_SIZE(args);
    if (fn_check_args_count_out_of_range(given, "pop", 0, 1)) return nullptr;
    Py_ssize_t index = 0;
    // pop(None) is pop(): the managed side chooses the element, not position 0
    int32_t index_given = 0;
    if (given == 1 && PyTuple_GET_ITEM(args, 0) != Py_None) {
        if (!fn_conv_py_optional_to_ssize_t(args, &index)) return nullptr;
        index_given = 1;
    }
    int32_t i;
    if (!index_in_int32(index, &i)) return nullptr;
    typename E::Out out{};
    int32_t code = B::pop(handle_of(self), index_given, i, &out);
    if (PyErr_Occurred()) {
        E::discard(out);
        return nullptr;
    }
    if (code == 0) return E::to_python(out);
    E::discard(out);
    if (code == 1) {
        PyErr_SetString(PyExc_IndexError, "pop from empty list");
    } else if (code == 2) {
        PyErr_SetString(PyExc_IndexError, "pop index out of range");
    } else {
        fail_unreported("Pop", code);
    }
    return nullptr;
}

template <class B>
PyObject* clear(PyObject* self, PyObject*) {
    B::clear(handle_of(self));
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

template <class B>
PyObject* reverse(PyObject* self, PyObject*) {
    B::reverse(handle_of(self));
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

template <class B>
PyObject* index(PyObject* self, PyObject* args) {
    using E = typename B::Element;
    ElementArg<E> arg;
    Py_ssize_t start = 0, stop = 0;
    bool parsed = PyArg_ParseTuple(args, "O&|nn", E::from_python, arg.get(), &start, &stop) != 0;
    arg.adopt();
    if (!parsed) return nullptr;
    int32_t start32, stop32;
    if (!index_in_int32(start, &start32) || !index_in_int32(stop, &stop32)) return nullptr;
    Py_ssize_t given = PyTuple_GET_SIZE(args);
    // negative bounds go unadjusted: they are the managed side's to interpret
    int32_t found = B::index_by(handle_of(self), given >= 2 ? 1 : 0, start32, given >= 3 ? 1 : 0, stop32, arg.get());
    if (PyErr_Occurred()) return nullptr;
    if (found < 0) {
        PyErr_SetString(PyExc_ValueError, "value is not in list");
        return nullptr;
    }
    return PyLong_FromLong(found);
}

template <class B>
PyObject* sort(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const char* keywords[] = {"key", "reverse", nullptr};
    PyObject* key = nullptr;
    int reversed = 0;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reversed)) {
        return nullptr;
    }
    if (key != nullptr && key != Py_None) {
        PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
        return nullptr;
    }
    B::sort(handle_of(self), reversed ? 1 : 0);
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
}

}  // namespace seqops
