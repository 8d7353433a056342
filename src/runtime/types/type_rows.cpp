#include "runtime/types/type_rows.h"

#include <cstddef>

#include "runtime/errors/errors.h"
#include "runtime/types/descriptors.h"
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

bool lives_with_its_type(PyObject* value) {
    PyTypeObject* kind = Py_TYPE(value);
    return kind == &PyMethodDescr_Type || kind == &PyClassMethodDescr_Type || kind == &PyGetSetDescr_Type ||
           kind == &PyMemberDescr_Type || kind == &PyWrapperDescr_Type || kind == &PyStaticMethod_Type ||
           kind == &PyShFieldDescr_Type || kind == &PyShMixMethodDescr_Type ||
           PyCFunction_Check(value);  // `__new__`, bound to the type
}

bool is_tracked(PyObject* object) {
#if PY_VERSION_HEX >= 0x03090000
    return PyObject_GC_IsTracked(object) != 0;
#else
    return _PyObject_GC_IS_TRACKED(object);
#endif
}

void untrack(PyObject* object) {
    if (object != nullptr && PyObject_IS_GC(object)) PyObject_GC_UnTrack(object);
}

// The members PyType_Ready and the installers put in a static type's dictionary live as long
// as the type, for the rest of the process: nobody can replace or delete them (the type refuses
// attribute assignment), and they reach only the type, their definitions and the built-in
// function a static or mixed method wraps, never garbage; a dictionary left with such
// members only is one the collector then stops following too. The collector is spared visiting
// them in every collection, the import's and the program's after it.
void leave_members_untracked(PyTypeObject* type) {
    PyObject* dict = type->tp_dict;
    if (dict == nullptr || !PyDict_CheckExact(dict)) return;
    Py_ssize_t position = 0;
    PyObject *key, *value;
    while (PyDict_Next(dict, &position, &key, &value)) {
        if (!lives_with_its_type(value)) continue;
        untrack(value);
        if (Py_TYPE(value) == &PyShMixMethodDescr_Type) {
            untrack(reinterpret_cast<PyShMixMethodDescrObject*>(value)->function);
        } else if (Py_TYPE(value) == &PyStaticMethod_Type) {
            PyObject* function = PyStaticMethod_Type.tp_descr_get(value, nullptr, reinterpret_cast<PyObject*>(type));
            if (function == nullptr) {
                PyErr_Clear();
                continue;
            }
            if (PyCFunction_Check(function)) untrack(function);
            Py_DECREF(function);
        }
    }
    // as CPython leaves a dictionary untracked while nothing it holds is tracked (an
    // insertion of a tracked value tracks it again)
    position = 0;
    while (PyDict_Next(dict, &position, &key, &value)) {
        if (PyObject_IS_GC(value) && is_tracked(value)) return;
    }
    untrack(dict);
}

int run_static_row(const TypeRow& row, PyObject* module) {
    PyTypeObject* type = row.type;
    if (row.kind == TypeRowKind::static_plain) {
        if (PyType_Ready(type) < 0) return fail_type(-1015, type->tp_name);
    } else if (ready_and_mark(type, row.kind == TypeRowKind::static_structure) < 0) {
        return -1;
    }
    if (row.install_statics != nullptr && row.install_statics() < 0) return -1;
    leave_members_untracked(type);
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
        // a Ctrl-C ends the import between two rows, as itself: the static rows run no Python
        // code that would hear it
        if (PyErr_CheckSignals() < 0) return -1;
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
