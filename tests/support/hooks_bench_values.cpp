// Baselines of the value-type benchmarks: the managed entry points of Vector3 and
// Matrix4 called straight through their function pointers from C, timed in C.
#include <cstring>

#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/values/records.h"

namespace {

constexpr const char* kVector3 = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Utilities.WrpCs_Vector3_9F231F2D";
constexpr const char* kMatrix4 = "WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Utilities.WrpCs_Matrix4_E2E12ED3";

using bench_support::bind;
using bench_support::now_ns;

void* handle_of(PyObject* wrapper) { return reinterpret_cast<PySealTpObject*>(wrapper)->handle; }

// value_direct_call(case, a, b, count) -> ns per call of the managed member behind
// the case, with the handles of the value wrappers a and b. A case that makes a new
// value releases it, as the wrapper's deallocation would.
PyObject* value_direct_call(PyObject*, PyObject* args) {
    const char* which;
    PyObject* a;
    PyObject* b;
    Py_ssize_t count;
    if (!PyArg_ParseTuple(args, "sOOn", &which, &a, &b, &count)) return nullptr;
    VariantArg other{1, handle_of(b)};
    double start = 0;
    if (std::strcmp(which, "ctor") == 0) {
        auto call = reinterpret_cast<void* (*)(double, double, double)>(bind(kVector3, "ctor_000_Vector3"));
        if (call == nullptr) return nullptr;
        start = now_ns();
        for (Py_ssize_t i = 0; i < count; ++i) PyShWrp_FreeGcHandlePtr(call(1.0, 2.0, 3.0));
    } else if (std::strcmp(which, "get_x") == 0) {
        auto call = reinterpret_cast<double (*)(void*)>(bind(kVector3, "get_X"));
        if (call == nullptr) return nullptr;
        void* handle = handle_of(a);
        start = now_ns();
        for (Py_ssize_t i = 0; i < count; ++i) call(handle);
    } else if (std::strcmp(which, "dot") == 0) {
        auto call = reinterpret_cast<double (*)(void*, VariantArg*)>(bind(kVector3, "call_000_Dot"));
        if (call == nullptr) return nullptr;
        void* handle = handle_of(a);
        start = now_ns();
        for (Py_ssize_t i = 0; i < count; ++i) call(handle, &other);
    } else if (std::strcmp(which, "concatenate") == 0) {
        auto call = reinterpret_cast<void* (*)(void*, VariantArg*)>(bind(kMatrix4, "call_000_Concatenate"));
        if (call == nullptr) return nullptr;
        void* handle = handle_of(a);
        start = now_ns();
        for (Py_ssize_t i = 0; i < count; ++i) PyShWrp_FreeGcHandlePtr(call(handle, &other));
    } else {
        PyErr_Format(PyExc_ValueError, "no direct call for %s", which);
        return nullptr;
    }
    double elapsed = now_ns() - start;
    if (PyErr_Occurred()) return nullptr;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"value_direct_call", value_direct_call, METH_VARARGS,
     "ns per call of a Vector3 or Matrix4 shim member called from C."},
};

}  // namespace
