// Baseline of the format benchmark: a managed static getter that returns a handle,
// called straight through its function pointer from C, timed in C.
#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"

namespace {

using bench_support::bind;
using bench_support::now_ns;

// static_getter_call(shim_type, member, count) -> ns per call of a static getter without
// arguments that returns a handle; each handle is released, as its wrapper would be.
PyObject* static_getter_call(PyObject*, PyObject* args) {
    const char* type;
    const char* member;
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "ssn", &type, &member, &count)) return nullptr;
    if (count <= 0) {
        PyErr_SetString(PyExc_ValueError, "the count must be positive");
        return nullptr;
    }
    void* fn = bind(type, member);
    if (fn == nullptr) return nullptr;
    auto call = reinterpret_cast<void* (*)()>(fn);
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        void* handle = call();
        if (handle == nullptr) {
            if (!PyErr_Occurred()) PyErr_SetString(PyExc_RuntimeError, "the static getter gave no object");
            return nullptr;
        }
        PyShWrp_FreeGcHandlePtr(handle);
    }
    double elapsed = now_ns() - start;
    if (PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"static_getter_call", static_getter_call, METH_VARARGS,
     "ns per call of a managed static getter returning a handle, called from C."},
};

}  // namespace
