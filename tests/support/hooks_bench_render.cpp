// Baseline of the render benchmark: a shim's four-handle member (Scene.call_004_Render:
// scene, camera, bitmap, options) called straight through its function pointer from C,
// timed in C.
#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"

namespace {

using bench_support::bind;
using bench_support::now_ns;

// render_direct(shim, member, receiver, a, b, c, count) -> ns per call of the member with
// the four class wrappers' handles (the caller passes wrappers of the member's types);
// stops at the first managed failure and raises it.
PyObject* render_direct(PyObject*, PyObject* args) {
    const char* shim;
    const char* member;
    PyObject* objects[4];
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "ssOOOOn", &shim, &member, &objects[0], &objects[1], &objects[2], &objects[3], &count))
        return nullptr;
    if (count <= 0) {
        PyErr_SetString(PyExc_ValueError, "the count must be positive");
        return nullptr;
    }
    auto call = reinterpret_cast<void (*)(void*, void*, void*, void*)>(bind(shim, member));
    if (call == nullptr) return nullptr;
    void* handles[4];
    for (int i = 0; i < 4; ++i) handles[i] = reinterpret_cast<PySealTpObject*>(objects[i])->handle;
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        call(handles[0], handles[1], handles[2], handles[3]);
        if (PyErr_Occurred()) break;
    }
    double elapsed = now_ns() - start;
    if (PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"render_direct", render_direct, METH_VARARGS,
     "ns per call of a shim's member taking four handles (receiver first), called from C."},
};

}  // namespace
