#include "runtime/types/type_rows.h"

#include <cstddef>

#include "runtime/errors/errors.h"
#include "runtime/objects/handles.h"
#include "runtime/names/interned_names.h"
#include "runtime/objects/wrapper_base.h"

namespace {

int fail_type(int code, const char* name) {
    PyShlErr_TypeInitializationInternalError(code, name);
    return -1;
}

int fail_type(int code, const char* first, const char* second) {
    PyShlErr_TypeInitializationInternalError(code, first, second);
    return -1;
}

// PyModule_AddObject keeps the reference only on success.
int add_to_module(PyObject* module, const char* name, PyObject* type, const char* type_name) {
    Py_INCREF(type);
    if (PyModule_AddObject(module, name, type) < 0) {
        Py_DECREF(type);
        // the add's own error stays pending, for the chain
        PyObject *error_type, *error_value, *error_traceback;
        PyErr_Fetch(&error_type, &error_value, &error_traceback);
        const char* module_name = PyModule_Check(module) ? PyModule_GetName(module) : nullptr;
        if (module_name == nullptr) {
            PyErr_Clear();
            module_name = "?";
        }
        PyErr_Restore(error_type, error_value, error_traceback);
        return fail_type(-1014, module_name, type_name);
    }
    return 0;
}

// Ready, marker of the instance kind, handle marker: the first steps of every static row.
int ready_and_mark(PyTypeObject* type, bool value_type) {
    if (PyType_Ready(type) < 0) return fail_type(-1015, type->tp_name);
    int marked = value_type ? fn_set_stc_type_host_markattr(type) : fn_set_obj_type_host_markattr(type);
    if (!marked) return fail_type(-1016, type->tp_name);
    if (PyObject_GenericSetAttr(reinterpret_cast<PyObject*>(type), PyWrpIdMarkattr_Handle, Py_Ellipsis) < 0) {
        return fail_type(-1022, type->tp_name);
    }
    // Handle extraction trusts only registered wrapper layouts.
    if (fn_register_sealed_wrapper_type(type) < 0) return fail_type(-1016, type->tp_name);
    return 0;
}

int run_static_row(const TypeRow& row, PyObject* module) {
    PyTypeObject* type = row.type;
    if (row.kind == TypeRowKind::static_plain) {
        if (PyType_Ready(type) < 0) return fail_type(-1015, type->tp_name);
    } else if (ready_and_mark(type, row.kind == TypeRowKind::static_structure) < 0) {
        return -1;
    }
    if (row.install_statics != nullptr && row.install_statics() < 0) return -1;
    if (row.kind == TypeRowKind::nested_static) {
        PyObject* dict = row.container->tp_dict;
        if (dict == nullptr || PyDict_SetItemString(dict, row.name, reinterpret_cast<PyObject*>(type)) < 0) {
            return fail_type(-1014, row.container->tp_name, type->tp_name);
        }
        PyType_Modified(row.container);
        return 0;
    }
    return add_to_module(module, row.name, reinterpret_cast<PyObject*>(type), type->tp_name);
}

// The slot keeps its own reference, so rebinding the module attribute can never
// leave native code with a freed type.
void keep_in_slot(PyObject** slot, PyObject* type) {
    if (slot == nullptr) return;
    Py_INCREF(type);
    Py_XSETREF(*slot, type);
}

int run_enumeration_row(const TypeRow& row, PyObject* module) {
    PyObject* type = row.create_enum();
    if (type == nullptr) return fail_type(-1013, row.full_name);
    keep_in_slot(row.slot, type);
    int result = add_to_module(module, row.name, type, row.full_name);
    Py_DECREF(type);
    return result;
}

int run_interface_row(const TypeRow& row, PyObject* module) {
    PyObject* type = PyShCompat_TypeFromSpec(module, row.spec);
    if (type == nullptr) return fail_type(-1015, row.spec->name);
#if !PYSH_TYPESPEC_HAS_OFFSET_MEMBERS
    // Before 3.9 a specification cannot carry the dictionary and weak-list offsets.
    auto* heap_type = reinterpret_cast<PyTypeObject*>(type);
    heap_type->tp_dictoffset = offsetof(PyDerivlTpObject, dict);
    heap_type->tp_weaklistoffset = offsetof(PyDerivlTpObject, weaklist);
#endif
    keep_in_slot(row.slot, type);
    int result = add_to_module(module, row.name, type, row.spec->name);
    Py_DECREF(type);
    return result;
}

}  // namespace

int run_type_rows(const TypeRow* rows, size_t count, PyObject* const* modules) {
    for (size_t i = 0; i < count; ++i) {
        const TypeRow& row = rows[i];
        PyObject* module = modules[row.submodule];
        int result;
        switch (row.kind) {
            case TypeRowKind::enumeration:
                result = run_enumeration_row(row, module);
                break;
            case TypeRowKind::interface_spec:
                result = run_interface_row(row, module);
                break;
            default:
                result = run_static_row(row, module);
                break;
        }
        if (result < 0) return -1;
    }
    return 0;
}
