// Test hooks of the stream bridge: this module's copy of `_StreamWrapper` and
// `_ShlBufferView`, the two stream converters, and buffer views over memory the
// hook lends and frees, so a test can watch what a view does to lent memory.
//
// The managed side calls the raw-I/O callbacks of the product's copy; the views
// it makes are the product's `_ShlBufferView` objects.
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "hooks_handles.h"
#include "hooks_registry.h"
#include "runtime/streams/buffer_view.h"
#include "runtime/objects/handles.h"
#include "runtime/streams/stream_wrapper.h"
#include "runtime/objects/tethra_capsule.h"

// Slot 7 of the raw-I/O table (this module's copy), reached directly to call it
// with an exception already pending, as a managed proxy disposed during the
// unwinding of an error does.
extern "C" void fn_clbk_rawio_close(PyObject* file);

namespace {

using testing_hooks::handle_from_python;

PyObject* streams_setup(PyObject*, PyObject*) {
    if (streams_register_types() < 0) return nullptr;
    PyTypeObject* type = &wrpPye_tyds_stream;
    if (!fn_set_obj_type_host_markattr(type) || fn_set_fnlt_handle_markattr(type) < 0) return nullptr;
    if (!fn_tethra_capsule_ready()) return nullptr;
    return Py_BuildValue("{sOsO}", "StreamWrapper", type, "ShlBufferView", &wrpPye_tyds_shlbufferview);
}

// wrpPye_conv_clr_to_py_stream of (kind, value): kind 0 takes a handle (None for
// null), kind 6 an object whose new reference the record then owns, kind 2 the
// object itself.
PyObject* stream_result(PyObject*, PyObject* args) {
    int kind;
    PyObject* value_arg;
    if (!PyArg_ParseTuple(args, "iO", &kind, &value_arg)) return nullptr;
    VariantArg value{kind, nullptr};
    if (kind == 0) {
        if (!handle_from_python(value_arg, &value.value)) return nullptr;
    } else {
        if (kind == 6) Py_INCREF(value_arg);
        value.value = value_arg;
    }
    return wrpPye_conv_clr_to_py_stream(value);
}

// wrpPye_conv_py_to_clr_stream: (kind, handle) for kind 0, (kind, object) otherwise.
PyObject* stream_argument(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O", &obj)) return nullptr;
    VariantArg value{-1, nullptr};
    if (!wrpPye_conv_py_to_clr_stream(obj, &value)) return nullptr;
    if (value.kind != 0) return Py_BuildValue("(iO)", static_cast<int>(value.kind), static_cast<PyObject*>(value.value));
    if (value.value == nullptr) return Py_BuildValue("(iO)", 0, Py_None);
    return Py_BuildValue("(iN)", 0, PyLong_FromVoidPtr(value.value));
}

PyObject* stream_validity(PyObject*, PyObject*) {
    std::string message;
    bool not_valid = wrpPye_bltp_stream_is_not_valid(message);
    return Py_BuildValue("(Os)", not_valid ? Py_True : Py_False, message.c_str());
}

// ------------------------------------------------------------ lent memory

// Blocks lent through views made here, by the address the hook reports.
std::map<void*, Py_ssize_t>& lent_blocks() {
    static std::map<void*, Py_ssize_t> blocks;
    return blocks;
}

int block_argument(PyObject* obj, void** out) {
    void* block = PyLong_AsVoidPtr(obj);
    if (block == nullptr && PyErr_Occurred()) return 0;
    if (lent_blocks().count(block) == 0) {
        PyErr_SetString(PyExc_KeyError, "no such lent block");
        return 0;
    }
    *out = block;
    return 1;
}

// (view, block): a view over a fresh block holding `data`.
PyObject* lend_view(PyObject*, PyObject* args) {
    Py_buffer data;
    int read_only;
    if (!PyArg_ParseTuple(args, "y*p", &data, &read_only)) return nullptr;
    void* block = std::malloc(data.len > 0 ? static_cast<size_t>(data.len) : 1);
    if (block == nullptr) {
        PyBuffer_Release(&data);
        return PyErr_NoMemory();
    }
    if (data.len > 0) std::memcpy(block, data.buf, static_cast<size_t>(data.len));
    Py_ssize_t length = data.len;
    PyBuffer_Release(&data);
    PyObject* view = fn_create_shlbuffer_view(block, length, read_only);
    if (view == nullptr) {
        std::free(block);
        return nullptr;
    }
    lent_blocks()[block] = length;
    return Py_BuildValue("(NN)", view, PyLong_FromVoidPtr(block));
}

PyObject* block_bytes(PyObject*, PyObject* args) {
    PyObject* block_arg;
    void* block;
    if (!PyArg_ParseTuple(args, "O", &block_arg) || !block_argument(block_arg, &block)) return nullptr;
    return PyBytes_FromStringAndSize(static_cast<const char*>(block), lent_blocks()[block]);
}

PyObject* end_view(PyObject*, PyObject* args) {
    PyObject* view;
    Py_ssize_t filled;
    if (!PyArg_ParseTuple(args, "O!n", &wrpPye_tyds_shlbufferview, &view, &filled)) return nullptr;
    if (fn_end_shlbuffer_view_loan(view, filled) < 0) return nullptr;
    Py_RETURN_NONE;
}

// Gives the block back, as a managed caller does once its call returned; reads
// through the view's exports from then on would be reads of freed memory.
PyObject* free_block(PyObject*, PyObject* args) {
    PyObject* block_arg;
    void* block;
    if (!PyArg_ParseTuple(args, "O", &block_arg) || !block_argument(block_arg, &block)) return nullptr;
    lent_blocks().erase(block);
    std::free(block);
    Py_RETURN_NONE;
}

PyObject* view_state(PyObject*, PyObject* args) {
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "O!", &wrpPye_tyds_shlbufferview, &obj)) return nullptr;
    auto* view = reinterpret_cast<PyShlBufferView*>(obj);
    return Py_BuildValue("{sLsisisnsO}", "length", static_cast<long long>(view->length), "read_only",
                         static_cast<int>(view->read_only), "ended", static_cast<int>(view->ended), "exports",
                         view->exports, "lends", view->data != nullptr ? Py_True : Py_False);
}

// Runs fn_clbk_rawio_close with KeyError('kept') pending: the exception pending
// afterwards, or None.
PyObject* close_with_pending(PyObject*, PyObject* args) {
    PyObject* file;
    if (!PyArg_ParseTuple(args, "O", &file)) return nullptr;
    PyErr_SetString(PyExc_KeyError, "kept");
    fn_clbk_rawio_close(file);
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value != nullptr ? value : Py_NewRef(Py_None);
}

testing_hooks::HookRegistration g_registration{
    {"streams_setup", streams_setup, METH_NOARGS, "Ready the stream types of this module's runtime copy."},
    {"stream_result", stream_result, METH_VARARGS, "wrpPye_conv_clr_to_py_stream((kind, value))."},
    {"stream_argument", stream_argument, METH_VARARGS, "wrpPye_conv_py_to_clr_stream(obj): (kind, value)."},
    {"stream_validity", stream_validity, METH_NOARGS, "(not valid, message) of the stream binding table."},
    {"lend_view", lend_view, METH_VARARGS, "(view, block): a _ShlBufferView over a fresh block."},
    {"block_bytes", block_bytes, METH_VARARGS, "The current bytes of a lent block."},
    {"end_view", end_view, METH_VARARGS, "fn_end_shlbuffer_view_loan(view, filled)."},
    {"free_block", free_block, METH_VARARGS, "Free a lent block."},
    {"view_state", view_state, METH_VARARGS, "The fields of a _ShlBufferView."},
    {"close_with_pending", close_with_pending, METH_VARARGS, "fn_clbk_rawio_close with an exception pending."},
};

}  // namespace
