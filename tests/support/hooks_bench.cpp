// Baselines of the benchmarks: an empty C-API method, and managed entry points
// called straight through their function pointers from C, timed in C.
#include <cstring>
#include <string>

#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/values/records.h"
#include "runtime/values/string_converters.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"
#include "wrappers/template/enums.h"

namespace {

PyObject* noop(PyObject*, PyObject*) { Py_RETURN_NONE; }

// An empty member of each calling convention the wrappers use: the part of a
// wrapper call that is the interpreter's, whatever the wrapper does.
PyObject* floor_getter(PyObject*, void*) { Py_RETURN_NONE; }
int floor_setter(PyObject*, PyObject*, void*) { return 0; }
PyObject* floor_method(PyObject*, PyObject*, PyObject*) { Py_RETURN_NONE; }
int floor_init(PyObject*, PyObject*, PyObject*) { return 0; }

PyMethodDef g_floor_methods[] = {
    {"call", testing_hooks::as_cfunction(floor_method), METH_VARARGS | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef g_floor_properties[] = {
    {const_cast<char*>("value"), floor_getter, floor_setter, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Instances have the wrappers' record size, so that a construction allocates as much.
PyTypeObject make_floor_type() {
    PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "_orbyte_testing.Floor";
    type.tp_basicsize = sizeof(PySealTpObject);
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_new = PyType_GenericNew;
    type.tp_init = floor_init;
    type.tp_methods = g_floor_methods;
    type.tp_getset = g_floor_properties;
    return type;
}

PyTypeObject g_floor_type = make_floor_type();

// floor_type() -> the type of empty members: Floor(...) runs an empty creation and
// initialisation, `.value` an empty getter and setter, `.call(...)` an empty method
// taking positional and keyword arguments.
PyObject* floor_type(PyObject*, PyObject*) {
    if (!(g_floor_type.tp_flags & Py_TPFLAGS_READY) && PyType_Ready(&g_floor_type) < 0) return nullptr;
    return Py_NewRef(reinterpret_cast<PyObject*>(&g_floor_type));
}

using bench_support::bind;
using bench_support::now_ns;

const char* const kZ3DObjectShim = "WrpNs_Zorvik.WrpNs_Orbyte.WrpCs_Z3DObjec_AE7C9C0E";
const char* const kProbe = "Zorvik.Tesmar.Testing.Probe";

// direct_call(member, wrapper, text, count) -> ns per call of a Z3DObject shim
// member (or of the probe's GetFlags), called with the wrapper's handle (and
// `text` as a string view). Handles a member returns are released, as the
// wrapper made of them would be.
PyObject* direct_call(PyObject*, PyObject* args) {
    const char* member;
    PyObject* wrapper;
    PyObject* text;
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "sOUn", &member, &wrapper, &text, &count)) return nullptr;
    if (count <= 0) {
        PyErr_SetString(PyExc_ValueError, "the count must be positive");
        return nullptr;
    }
    void* handle = reinterpret_cast<PySealTpObject*>(wrapper)->handle;
    bool on_probe = std::strcmp(member, "GetFlags") == 0;
    void* fn = bind(on_probe ? kProbe : kZ3DObjectShim, member);
    if (fn == nullptr) return nullptr;
    PyStringArg view{-1, 0, nullptr};
    if (!fn_conv_py_string_to_clr_string(text, &view)) return nullptr;
    double start = now_ns();
    if (std::strcmp(member, "get_Name") == 0) {
        auto call = reinterpret_cast<PyObject* (*)(void*)>(fn);
        for (Py_ssize_t i = 0; i < count; ++i) Py_XDECREF(call(handle));
    } else if (std::strcmp(member, "set_Name") == 0) {
        auto call = reinterpret_cast<void (*)(void*, PyStringArg*)>(fn);
        for (Py_ssize_t i = 0; i < count; ++i) call(handle, &view);
    } else if (std::strcmp(member, "call_000_FindProperty") == 0) {
        auto call = reinterpret_cast<void* (*)(void*, PyStringArg*)>(fn);
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (call(handle, &view) != nullptr) {
                PyErr_SetString(PyExc_RuntimeError, "the benchmark looks for an absent property");
                return nullptr;
            }
        }
    } else if (std::strcmp(member, "call_001_RemoveProperty") == 0) {
        auto call = reinterpret_cast<uint8_t (*)(void*, PyStringArg*)>(fn);
        for (Py_ssize_t i = 0; i < count; ++i) {
            if (call(handle, &view) != 0) {
                PyErr_SetString(PyExc_RuntimeError, "the benchmark removes an absent property");
                return nullptr;
            }
        }
    } else if (std::strcmp(member, "get_Properties") == 0) {
        auto call = reinterpret_cast<void* (*)(void*)>(fn);
        for (Py_ssize_t i = 0; i < count; ++i) PyShWrp_FreeGcHandlePtr(call(handle));
    } else if (on_probe) {
        auto call = reinterpret_cast<uint8_t (*)(void*)>(fn);
        unsigned sum = 0;
        for (Py_ssize_t i = 0; i < count; ++i) sum += call(handle);
        if (sum == 0) {
            PyErr_SetString(PyExc_RuntimeError, "the benchmark reads a non-zero flag value");
            return nullptr;
        }
    } else {
        PyErr_Format(PyExc_ValueError, "no direct call for %s", member);
        return nullptr;
    }
    double elapsed = now_ns() - start;
    if (PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

// member_call(enumeration, value, count) -> ns per conversion of the byte `value`
// into the member of `enumeration`, as an enumeration result converter makes it:
// the part of an enumeration result that is the enumeration's own.
PyObject* member_call(PyObject*, PyObject* args) {
    PyObject* enumeration;
    unsigned char value;
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "Obn", &enumeration, &value, &count)) return nullptr;
    if (count <= 0) {
        PyErr_SetString(PyExc_ValueError, "the count must be positive");
        return nullptr;
    }
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* number = PyLong_FromUnsignedLong(value);
        if (number == nullptr) return nullptr;
        PyObject* member = wrapper_template::enum_member_of(enumeration, number);
        Py_DECREF(number);
        if (member == nullptr) return nullptr;
        Py_DECREF(member);
    }
    double elapsed = now_ns() - start;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"noop", noop, METH_O, "An empty C-API method taking one argument."},
    {"member_call", member_call, METH_VARARGS, "ns per conversion of a byte value into the member of an enumeration."},
    {"floor_type", floor_type, METH_NOARGS, "The type of empty members of each calling convention of the wrappers."},
    {"direct_call", direct_call, METH_VARARGS, "ns per call of a Z3DObject shim member (or the probe's GetFlags) called from C."},
};

}  // namespace
