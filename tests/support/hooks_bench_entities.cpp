// Baseline of the entity benchmarks: a shim's call_000_ToMesh called straight through
// its function pointer from C, timed in C.
#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"

namespace {

using bench_support::bind;
using bench_support::now_ns;

// to_mesh_direct(shim, entity, count) -> ns per call of the shim's call_000_ToMesh with
// the entity wrapper's handle; each mesh handle is released, as its wrapper would be.
PyObject* to_mesh_direct(PyObject*, PyObject* args) {
    const char* shim;
    PyObject* entity;
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "sOn", &shim, &entity, &count)) return nullptr;
    if (count <= 0) {
        PyErr_SetString(PyExc_ValueError, "the count must be positive");
        return nullptr;
    }
    auto call = reinterpret_cast<void* (*)(void*)>(bind(shim, "call_000_ToMesh"));
    if (call == nullptr) return nullptr;
    void* handle = reinterpret_cast<PySealTpObject*>(entity)->handle;
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        void* mesh = call(handle);
        if (mesh == nullptr) break;
        PyShWrp_FreeGcHandlePtr(mesh);
    }
    double elapsed = now_ns() - start;
    if (PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"to_mesh_direct", to_mesh_direct, METH_VARARGS, "ns per call of a shim's call_000_ToMesh called from C."},
};

}  // namespace
