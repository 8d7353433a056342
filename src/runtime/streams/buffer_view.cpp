#include "runtime/streams/buffer_view.h"

#include <cstring>

namespace {

constexpr char kLoanEnded[] =
    "the _ShlBufferView is no longer valid: its memory was lent for the duration of one call only";

PyShlBufferView* as_view(PyObject* obj) { return reinterpret_cast<PyShlBufferView*>(obj); }

void free_own_copy(PyShlBufferView* view) {
    PyMem_Free(view->own_copy);
    view->own_copy = nullptr;
}

// The copy is taken at the first export rather than at creation: most calls
// hand the view to a method that never asks for its buffer (or fails first).
// A writable view starts zeroed, since only what the file writes goes back.
bool make_own_copy(PyShlBufferView* view) {
    if (view->own_copy != nullptr) return true;
    size_t size = view->length > 0 ? static_cast<size_t>(view->length) : 1;
    char* copy = static_cast<char*>(view->read_only ? PyMem_Malloc(size) : PyMem_Calloc(size, 1));
    if (copy == nullptr) {
        PyErr_NoMemory();
        return false;
    }
    if (view->read_only && view->length > 0) std::memcpy(copy, view->data, static_cast<size_t>(view->length));
    view->own_copy = copy;
    return true;
}

int shlbuffer_getbuffer(PyObject* obj, Py_buffer* buffer, int flags) {
    PyShlBufferView* view = as_view(obj);
    if (view->ended) {
        buffer->obj = nullptr;
        PyErr_SetString(PyExc_ValueError, kLoanEnded);
        return -1;
    }
    if (!make_own_copy(view)) {
        buffer->obj = nullptr;
        return -1;
    }
    if (PyBuffer_FillInfo(buffer, obj, view->own_copy, static_cast<Py_ssize_t>(view->length), view->read_only,
                          flags) < 0) {
        buffer->obj = nullptr;
        return -1;
    }
    ++view->exports;
    return 0;
}

void shlbuffer_releasebuffer(PyObject* obj, Py_buffer*) {
    PyShlBufferView* view = as_view(obj);
    --view->exports;
    if (view->ended && view->exports == 0) free_own_copy(view);
}

void shlbuffer_dealloc(PyObject* obj) {
    // every export holds a reference to the view, so none is left here
    free_own_copy(as_view(obj));
    Py_TYPE(obj)->tp_free(obj);
}

PyBufferProcs g_shlbuffer_as_buffer = {shlbuffer_getbuffer, shlbuffer_releasebuffer};

// A file object's `write(b)` and `readinto(b)` are commonly written for the memoryview
// the interpreter's own streams pass (`len(b)`, `b[i]`, `b[:n] = data`). The length
// comes from the view; items and slices go through a memoryview of the view, so they
// read and write the same own copy as any other export, mean exactly what they mean
// on a memoryview of the same bytes and are refused the same way (a read-only view,
// an index out of range, a slice assigned bytes of another length); after the loan
// ended the memoryview cannot be made, which refuses them as every export is refused.
Py_ssize_t shlbuffer_length(PyObject* obj) {
    PyShlBufferView* view = as_view(obj);
    if (view->ended) {
        PyErr_SetString(PyExc_ValueError, kLoanEnded);
        return -1;
    }
    return static_cast<Py_ssize_t>(view->length);
}

// The temporary memoryview is the only holder of its export, so it is released as
// soon as the operation returns; a slice read hands out a memoryview of its own,
// which holds the export like any memoryview a file object makes.
PyObject* shlbuffer_item(PyObject* obj, Py_ssize_t index) {
    PyObject* exported = PyMemoryView_FromObject(obj);
    if (exported == nullptr) return nullptr;
    PyObject* result = PySequence_GetItem(exported, index);
    Py_DECREF(exported);
    return result;
}

PyObject* shlbuffer_subscript(PyObject* obj, PyObject* key) {
    PyObject* exported = PyMemoryView_FromObject(obj);
    if (exported == nullptr) return nullptr;
    PyObject* result = PyObject_GetItem(exported, key);
    Py_DECREF(exported);
    return result;
}

int shlbuffer_ass_subscript(PyObject* obj, PyObject* key, PyObject* value) {
    PyObject* exported = PyMemoryView_FromObject(obj);
    if (exported == nullptr) return -1;
    int result = value != nullptr ? PyObject_SetItem(exported, key, value) : PyObject_DelItem(exported, key);
    Py_DECREF(exported);
    return result;
}

PySequenceMethods g_shlbuffer_as_sequence = {shlbuffer_length, nullptr, nullptr, shlbuffer_item};
PyMappingMethods g_shlbuffer_as_mapping = {shlbuffer_length, shlbuffer_subscript, shlbuffer_ass_subscript};

// No creation slot: only this module makes views, over memory it was lent.
PyTypeObject make_shlbuffer_view_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "zorvik.orbyte._tesmar._interop._ShlBufferView";
    type.tp_basicsize = sizeof(PyShlBufferView);
    type.tp_dealloc = shlbuffer_dealloc;
    type.tp_as_buffer = &g_shlbuffer_as_buffer;
    type.tp_as_sequence = &g_shlbuffer_as_sequence;
    type.tp_as_mapping = &g_shlbuffer_as_mapping;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    return type;
}

bool ready_view_type() {
    if (wrpPye_tyds_shlbufferview.tp_flags & Py_TPFLAGS_READY) return true;
    return PyType_Ready(&wrpPye_tyds_shlbufferview) == 0;
}

}  // namespace

extern "C" {

PyTypeObject wrpPye_tyds_shlbufferview = make_shlbuffer_view_type();

PyObject* fn_create_shlbuffer_view(void* data, Py_ssize_t length, int read_only) {
    if (!ready_view_type()) return nullptr;
    if (length < 0 || (length > 0 && data == nullptr)) {
        PyErr_Format(PyExc_ValueError, "cannot lend %zd bytes at %p", length, data);
        return nullptr;
    }
    PyObject* obj = PyType_GenericAlloc(&wrpPye_tyds_shlbufferview, 0);
    if (obj == nullptr) return nullptr;
    PyShlBufferView* view = as_view(obj);
    view->data = data;
    view->length = static_cast<int64_t>(length);
    view->read_only = read_only != 0 ? 1 : 0;
    view->ended = 0;
    view->exports = 0;
    view->own_copy = nullptr;
    return obj;
}

}  // extern "C"

int fn_end_shlbuffer_view_loan(PyObject* obj, Py_ssize_t filled) {
    PyShlBufferView* view = as_view(obj);
    if (view->ended) return 0;
    if (!view->read_only && view->own_copy != nullptr && filled > 0) {
        if (filled > view->length) filled = static_cast<Py_ssize_t>(view->length);
        std::memcpy(view->data, view->own_copy, static_cast<size_t>(filled));
    }
    view->ended = 1;
    view->data = nullptr;
    view->length = 0;
    if (view->exports == 0) {
        free_own_copy(view);
        return 0;
    }
    // Something the file object keeps still refers to the copy, which now stays
    // until its last export is released: harmless for memory, but whatever the
    // file writes there later is lost and whatever it reads is a snapshot.
    if (PyErr_Occurred()) return 0;
    return PyErr_WarnEx(PyExc_RuntimeWarning,
                        "a file object kept a view of a buffer lent to it for one call; the view now refers to a "
                        "detached copy",
                        1);
}
