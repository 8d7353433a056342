// Baselines of the mesh benchmark: the managed members behind reading a control point
// and creating a polygon from a Python list, called straight from C and timed in C.
#include "generated/generic_declarations.h"
#include "hooks_bench_support.h"
#include "hooks_registry.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/wrapper_base.h"
#include "runtime/values/records.h"

namespace {

using bench_support::bind;
using bench_support::now_ns;

void* handle_of(PyObject* wrapper) { return reinterpret_cast<PySealTpObject*>(wrapper)->handle; }

// mesh_points_direct(control_points) -> ns per point of reading every item of the
// list-interface wrapper of Vector4 through its managed item getter, each boxed
// value released as the Vector4 made of it would release it.
PyObject* mesh_points_direct(PyObject*, PyObject* points) {
    Py_ssize_t count = PyObject_Length(points);
    if (count <= 0) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "the list must hold points");
        return nullptr;
    }
    auto get = reinterpret_cast<int32_t (*)(void*, int32_t, void**)>(
        bind("Zorvik.Tesmar.Generic.SiApiCntList_6FDAD6C7", "SqGetItem"));
    if (get == nullptr) return nullptr;
    void* handle = handle_of(points);
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        void* item = nullptr;
        if (get(handle, static_cast<int32_t>(i), &item) != 0 || item == nullptr) {
            if (!PyErr_Occurred()) PyErr_Format(PyExc_RuntimeError, "no point at %zd", i);
            return nullptr;
        }
        PyShWrp_FreeGcHandlePtr(item);
    }
    double elapsed = now_ns() - start;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

// mesh_polygons_direct(mesh, polygons) -> ns per polygon of the managed member behind
// create_polygon(indices), each Python list converted by the int array converter as
// the wrapper converts it, and read by the managed side through the typed callbacks.
PyObject* mesh_polygons_direct(PyObject*, PyObject* args) {
    PyObject* mesh;
    PyObject* polygons;
    if (!PyArg_ParseTuple(args, "OO!", &mesh, &PyList_Type, &polygons)) return nullptr;
    auto create = reinterpret_cast<void (*)(void*, VariantArg*)>(
        bind("WrpNs_Zorvik.WrpNs_Orbyte.WrpNs_Entities.WrpCs_Mesh_CE3293EA", "call_001_CreatePolygon"));
    if (create == nullptr) return nullptr;
    void* handle = handle_of(mesh);
    Py_ssize_t count = PyList_GET_SIZE(polygons);
    if (count == 0) {
        PyErr_SetString(PyExc_ValueError, "the list must hold polygons");
        return nullptr;
    }
    double start = now_ns();
    for (Py_ssize_t i = 0; i < count; ++i) {
        VariantArg record{};
        if (!wrpPygn_conv_py_to_clr_array_1C150A13(PyList_GET_ITEM(polygons, i), &record)) return nullptr;
        create(handle, &record);
        if (PyErr_Occurred()) return nullptr;
    }
    double elapsed = now_ns() - start;
    return PyFloat_FromDouble(elapsed / static_cast<double>(count));
}

testing_hooks::HookRegistration g_registration{
    {"mesh_points_direct", mesh_points_direct, METH_O,
     "ns per point of the managed item getter behind a control-point list, called from C."},
    {"mesh_polygons_direct", mesh_polygons_direct, METH_VARARGS,
     "ns per polygon of the managed member behind create_polygon(indices), called from C."},
};

}  // namespace
