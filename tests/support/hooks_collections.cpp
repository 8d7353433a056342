// The collection, list, array and collection-base wrappers, reached without the
// module's `_interop` entries: readiness, wrapping of a handle the probe gave out,
// the argument and result converters, the validity records, and the slice
// functions of the builds that carry their own.
//
// The types here are this module's copies. The managed side classifies Python
// values with the product's copy of the runtime, so the types are registered with
// the product's wrapper registry too.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "hooks_handles.h"
#include "hooks_registry.h"
#include "runtime/fixed/fixed_collections.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/sequences/slice_indices.h"
#include "runtime/objects/tethra_capsule.h"

namespace {

struct CollectionKind {
    const char* name;
    PyTypeObject* type;
    int (*to_clr)(PyObject*, VariantArg*);
    PyObject* (*to_py)(const VariantArg&);
    bool (*query)(std::string&);
    bool (*invalidate)();
};

const CollectionKind kKinds[] = {
    {"ICol", &wrpPye_tyds_IColWrapper, wrpPye_conv_py_to_clr_icollection, wrpPye_conv_clr_to_py_icollection,
     wrpPye_bltp_icollection_is_not_valid, wrpPye_uafn_icol_invalidate},
    {"IList", &wrpPye_tyds_IListWrapper, wrpPye_conv_py_to_clr_ilist, wrpPye_conv_clr_to_py_ilist,
     wrpPye_bltp_ilist_is_not_valid, wrpPye_uafn_ilist_invalidate},
    {"RoColBase", &wrpPye_tyds_RoColBaseWrapper, wrpPye_conv_py_to_clr_rocolbase, wrpPye_conv_clr_to_py_rocolbase,
     wrpPye_bltp_rocolbase_is_not_valid, wrpPye_uafn_rocolbase_invalidate},
    {"ColBase", &wrpPye_tyds_ColBaseWrapper, wrpPye_conv_py_to_clr_colbase, wrpPye_conv_clr_to_py_colbase,
     wrpPye_bltp_colbase_is_not_valid, wrpPye_uafn_colbase_invalidate},
    {"Array", &wrpPye_tyds_ArrayWrapper, wrpPye_conv_py_to_clr_array, wrpPye_conv_clr_to_py_array,
     wrpPye_bltp_array_is_not_valid, wrpPye_uafn_array_invalidate},
    {"ArrList", &wrpPye_tyds_ArrListWrapper, wrpPye_conv_py_to_clr_arrlist, wrpPye_conv_clr_to_py_arrlist,
     wrpPye_bltp_arrlist_is_not_valid, wrpPye_uafn_arrlist_invalidate},
};

const CollectionKind* kind_named(const char* name) {
    for (const CollectionKind& kind : kKinds) {
        if (std::strcmp(kind.name, name) == 0) return &kind;
    }
    PyErr_Format(PyExc_ValueError, "no collection wrapper kind %s", name);
    return nullptr;
}

using testing_hooks::handle_from_python;
using testing_hooks::handle_to_python;

int register_with_product(const char* product_path) {
    static bool registered = false;
    if (registered) return 0;
    void* product = dlopen(product_path, RTLD_NOW | RTLD_NOLOAD);
    if (product == nullptr) {
        PyErr_Format(PyExc_RuntimeError, "the product %s is not loaded: %s", product_path, dlerror());
        return -1;
    }
    // the library stays open for the life of the process
    auto* register_type = reinterpret_cast<int (*)(PyTypeObject*)>(dlsym(product, "fn_register_sealed_wrapper_type"));
    if (register_type == nullptr) {
        PyErr_SetString(PyExc_RuntimeError, "the product does not export fn_register_sealed_wrapper_type");
        return -1;
    }
    for (const CollectionKind& kind : kKinds) {
        if (register_type(kind.type) < 0) return -1;
    }
    registered = true;
    return 0;
}

PyObject* col_setup(PyObject*, PyObject* args) {
    const char* product_path;
    if (!PyArg_ParseTuple(args, "s", &product_path)) return nullptr;
    if (fixed_wrappers_register_types() < 0 || fixed_collections_register_types() < 0) return nullptr;
    // the markers the module start puts on every type of _interop
    for (const CollectionKind& kind : kKinds) {
        if (!fn_set_obj_type_host_markattr(kind.type) || fn_set_fnlt_handle_markattr(kind.type) < 0) return nullptr;
    }
    if (register_with_product(product_path) < 0) return nullptr;
    if (!fn_tethra_capsule_ready()) return nullptr;
    PyObject* types = PyDict_New();
    if (types == nullptr) return nullptr;
    for (const CollectionKind& kind : kKinds) {
        if (PyDict_SetItemString(types, kind.name, reinterpret_cast<PyObject*>(kind.type)) < 0) {
            Py_DECREF(types);
            return nullptr;
        }
    }
    return types;
}

// A new wrapper of the kind around a handle (consumed).
PyObject* col_wrap(PyObject*, PyObject* args) {
    const char* name;
    PyObject* handle_obj;
    void* handle;
    if (!PyArg_ParseTuple(args, "sO", &name, &handle_obj) || !handle_from_python(handle_obj, &handle)) return nullptr;
    const CollectionKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    return fn_conv_clr_sealtp_to_py_sealtp(handle, kind->type);
}

// The argument converter: (kind, handle) for kinds 0 and 1, (kind, the object) otherwise.
PyObject* col_arg(PyObject*, PyObject* args) {
    const char* name;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &name, &obj)) return nullptr;
    const CollectionKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    VariantArg out{-1, nullptr};
    if (!kind->to_clr(obj, &out)) return nullptr;
    if (PyErr_Occurred()) {
        PyErr_SetString(PyExc_AssertionError, "the converter succeeded with an error pending");
        return nullptr;
    }
    PyObject* value = out.kind <= 1 ? handle_to_python(out.value) : Py_NewRef(static_cast<PyObject*>(out.value));
    if (value == nullptr) return nullptr;
    return Py_BuildValue("(iN)", static_cast<int>(out.kind), value);
}

// The result converter over (kind, value): kind 0 takes a handle (consumed), kind 6
// an object whose new reference the record owns, any other kind the object itself.
PyObject* col_result(PyObject*, PyObject* args) {
    const char* name;
    int kind_number;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "siO", &name, &kind_number, &value)) return nullptr;
    const CollectionKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    VariantArg record{kind_number, nullptr};
    if (kind_number == 0) {
        if (!handle_from_python(value, &record.value)) return nullptr;
    } else {
        if (kind_number == 6) Py_INCREF(value);
        record.value = value;
    }
    return kind->to_py(record);
}

// (not-valid flag, message) of the kind's exported query.
PyObject* col_validity(PyObject*, PyObject* args) {
    const char* name;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    const CollectionKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    std::string message;
    bool not_valid = kind->query(message);
    return Py_BuildValue("(Os)", not_valid ? Py_True : Py_False, message.c_str());
}

// The kind's test-and-raise step: raises when the type is not valid, else None.
PyObject* col_invalidate(PyObject*, PyObject* args) {
    const char* name;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    const CollectionKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    if (kind->invalidate()) return nullptr;
    Py_RETURN_NONE;
}

// (start, stop, step, count) from the build's own slice functions; None on the builds
// that use the interpreter's.
PyObject* col_slice35(PyObject*, PyObject* args) {
    PyObject* slice;
    Py_ssize_t length;
    if (!PyArg_ParseTuple(args, "O!n", &PySlice_Type, &slice, &length)) return nullptr;
#if PYSH_HAS_SLICE_UNPACK
    Py_RETURN_NONE;
#else
    Py_ssize_t start, stop, step;
    if (PyShlSlice_Unpack35(slice, &start, &stop, &step) < 0) return nullptr;
    Py_ssize_t count = PyShlSlice_AdjustIndices35(length, &start, &stop, step);
    return Py_BuildValue("(nnnn)", start, stop, step, count);
#endif
}

// A static type deriving from _ArrayWrapper, as the typed array wrappers do.
PyTypeObject g_typed_array = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyObject* col_array_subtype(PyObject*, PyObject*) {
    if (!(g_typed_array.tp_flags & Py_TPFLAGS_READY)) {
        if (PyType_Ready(&wrpPye_tyds_ArrayWrapper) < 0) return nullptr;
        g_typed_array.tp_name = "_orbyte_testing.TypedArray";
        g_typed_array.tp_basicsize = wrpPye_tyds_ArrayWrapper.tp_basicsize;
        g_typed_array.tp_flags = Py_TPFLAGS_DEFAULT;
        g_typed_array.tp_base = &wrpPye_tyds_ArrayWrapper;
        g_typed_array.tp_new = wrpPye_tyds_ArrayWrapper.tp_new;
        if (PyType_Ready(&g_typed_array) < 0) return nullptr;
    }
    return Py_NewRef(reinterpret_cast<PyObject*>(&g_typed_array));
}

PyObject* col_wrap_as(PyObject*, PyObject* args) {
    PyObject* handle_obj;
    PyTypeObject* type;
    void* handle;
    if (!PyArg_ParseTuple(args, "O!O", &PyType_Type, &type, &handle_obj) || !handle_from_python(handle_obj, &handle)) {
        return nullptr;
    }
    return fn_conv_clr_sealtp_to_py_sealtp(handle, type);
}

// A companion Object around a handle (consumed), for _reinterpret_obj.
PyObject* col_sysobj(PyObject*, PyObject* args) {
    PyObject* handle_obj;
    void* handle;
    if (!PyArg_ParseTuple(args, "O", &handle_obj) || !handle_from_python(handle_obj, &handle)) return nullptr;
    return wrpPye_tran_clr_to_py_FFFFFFF_Object(handle);
}

testing_hooks::HookRegistration g_registration{
    {"col_setup", col_setup, METH_VARARGS, "Ready the collection wrapper types; {kind: type}."},
    {"col_wrap", col_wrap, METH_VARARGS, "A new wrapper of the kind around a handle (consumed)."},
    {"col_arg", col_arg, METH_VARARGS, "The kind's argument converter: (kind, value)."},
    {"col_result", col_result, METH_VARARGS, "The kind's result converter over (kind, value)."},
    {"col_validity", col_validity, METH_VARARGS, "(not-valid flag, message) of the kind's query."},
    {"col_invalidate", col_invalidate, METH_VARARGS, "The kind's test-and-raise step."},
    {"col_slice35", col_slice35, METH_VARARGS, "The build's own slice unpack and adjust, or None."},
    {"col_sysobj", col_sysobj, METH_VARARGS, "wrpPye_tran_clr_to_py_FFFFFFF_Object(handle)."},
    {"col_array_subtype", col_array_subtype, METH_NOARGS, "A static subtype of _ArrayWrapper."},
    {"col_wrap_as", col_wrap_as, METH_VARARGS, "A new wrapper of the given type around a handle (consumed)."},
};

}  // namespace
