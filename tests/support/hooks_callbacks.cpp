// Callbacks of the managed side called directly, with this module's copy of the
// runtime: the catch-and-clear callback, and the type callbacks in a process where
// this copy has not taken the companion capsule yet.
#include "hooks_registry.h"
#include "runtime/callbacks/callback_tables.h"

namespace {

// The pending exception (normalised, cleared) or None.
PyObject* take_pending() {
    if (!PyErr_Occurred()) Py_RETURN_NONE;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return value != nullptr ? value : Py_NewRef(Py_None);
}

// catch_and_clear(exception or None) -> (result, text or None, view length, error left pending or None):
// raises the exception (nothing for None) and hands it to the catch-and-clear callback.
PyObject* catch_and_clear(PyObject*, PyObject* exception) {
    if (exception != Py_None) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(exception)), exception);
    PyObject* text = nullptr;
    PyStringArg view{-2, 0, nullptr};
    int result = fn_catch_and_clear_py_error(&text, &view);
    PyObject* left = take_pending();
    if (left == nullptr) {
        Py_XDECREF(text);
        return nullptr;
    }
    return Py_BuildValue("(iNiN)", result, text != nullptr ? text : Py_NewRef(Py_None), static_cast<int>(view.length),
                         left);
}

// extra_tie(module, type, flag) -> (handle or None, *out or None, error or None) of this copy's callback.
PyObject* extra_tie(PyObject*, PyObject* args) {
    PyObject* module;
    PyObject* type;
    int flag;
    if (!PyArg_ParseTuple(args, "UUi", &module, &type, &flag)) return nullptr;
    PyObject* names[3] = {module, type, nullptr};
    PyObject* out = nullptr;
    auto tie = reinterpret_cast<void* (*)(PyObject* const*, int32_t, PyObject**)>(m_py_tpfuncs_callbacks[1]);
    void* handle = tie(names, flag, &out);
    PyObject* error = take_pending();
    if (error == nullptr) {
        Py_XDECREF(out);
        return nullptr;
    }
    PyObject* handle_obj = handle != nullptr ? PyLong_FromVoidPtr(handle) : Py_NewRef(Py_None);
    return Py_BuildValue("(NNN)", handle_obj, out != nullptr ? out : Py_NewRef(Py_None), error);
}

testing_hooks::HookRegistration g_registration{
    {"catch_and_clear", catch_and_clear, METH_O, "Raise an exception and run the catch-and-clear callback."},
    {"extra_tie_direct", extra_tie, METH_VARARGS, "This copy's extra-tie callback (names, flag, &out)."},
};

}  // namespace
