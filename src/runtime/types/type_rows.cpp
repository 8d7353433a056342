#include "runtime/types/type_rows.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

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

// ---------------------------------------------------------------- enumerations made at first use
//
// An enumeration's class is made the first time something needs it: its attribute is read
// from its module (or found by dir(), a pickle, `from ... import`), a managed value of it is
// made a member, or a helper asks for its class. Making the package's enumerations costs an
// import as much as the rest of its types (and the import of `enum`), and most programs use
// a few of them. Until then the module finds the name through its attribute hook (a module
// `__getattr__` and `__dir__` from 3.7 on, a module type of its own before).

struct LaterEnumeration {
    TypeRow row;       // a copy: the table it came from need not outlive the import
    PyObject* module;  // owned: the module the class is entered in once made
};

std::vector<LaterEnumeration>& later_enumerations() {
    static auto* entries = new std::vector<LaterEnumeration>();  // lives as long as the process
    return *entries;
}

LaterEnumeration* later_of(PyObject** slot) {
    for (LaterEnumeration& entry : later_enumerations()) {
        if (entry.row.slot == slot) return &entry;
    }
    return nullptr;
}

// The class of an entry: made now where no thread made it yet. Making it runs the enum
// machinery's Python code, during which another thread may make it too: the first one kept
// is the class, and every caller answers that one. Borrowed, or null with the error set.
PyObject* made_class(const LaterEnumeration& entry) {
    // the entry's own fields, as the Python code may register others and move the entries
    const TypeRow row = entry.row;
    PyObject* module = entry.module;
    Py_INCREF(module);
    PyObject** slot = row.slot;
    if (*slot == nullptr) {
        PyObject* type = row.create_enum();
        if (type == nullptr) {
            // what the creator raised stands (a Ctrl-C among it); a creator that failed
            // without a word is named
            if (!PyErr_Occurred()) PyShlErr_TypeInitializationInternalError(-1013, row.full_name);
            Py_DECREF(module);
            return nullptr;
        }
        if (*slot == nullptr) {
            *slot = type;
        } else {
            Py_DECREF(type);
        }
    }
    // the module's attribute, unless the program bound the name to something of its own
    PyObject* dict = PyModule_GetDict(module);
    PyObject* name = dict != nullptr ? PyUnicode_FromString(row.name) : nullptr;
    PyObject* entered = name != nullptr ? PyDict_SetDefault(dict, name, *slot) : nullptr;
    Py_XDECREF(name);
    Py_DECREF(module);
    // where the entry failed (no memory) the class stands, and a later read enters it
    return entered != nullptr ? *slot : nullptr;
}

const LaterEnumeration* later_named(PyObject* module, PyObject* name) {
    if (!PyUnicode_Check(name)) return nullptr;
    const char* text = PyUnicode_AsUTF8(name);
    if (text == nullptr) {
        PyErr_Clear();  // a name no enumeration has (a lone surrogate)
        return nullptr;
    }
    for (const LaterEnumeration& entry : later_enumerations()) {
        if (entry.module == module && std::strcmp(entry.row.name, text) == 0) return &entry;
    }
    return nullptr;
}

// The names of the module's dictionary and of its enumerations not made yet.
PyObject* module_names(PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);
    PyObject* names = dict != nullptr ? PyDict_Keys(dict) : nullptr;
    if (names == nullptr) return nullptr;
    for (const LaterEnumeration& entry : later_enumerations()) {
        if (entry.module != module || *entry.row.slot != nullptr) continue;
        PyObject* name = PyUnicode_FromString(entry.row.name);
        int present = name != nullptr ? PyDict_Contains(dict, name) : -1;
        if (present < 0 || (present == 0 && PyList_Append(names, name) < 0)) {
            Py_XDECREF(name);
            Py_DECREF(names);
            return nullptr;
        }
        Py_DECREF(name);
    }
    return names;
}

#if PY_VERSION_HEX >= 0x03070000

PyObject* missing_attribute(PyObject* module, PyObject* name) {
    PyObject* module_name = PyModule_GetNameObject(module);
    if (module_name == nullptr) return nullptr;
    PyErr_Format(PyExc_AttributeError, "module '%U' has no attribute '%U'", module_name, name);
    Py_DECREF(module_name);
    return nullptr;
}

PyObject* module_getattr(PyObject* module, PyObject* name) {
    const LaterEnumeration* entry = later_named(module, name);
    if (entry == nullptr) return missing_attribute(module, name);
    PyObject* type = made_class(*entry);
    Py_XINCREF(type);
    return type;
}

PyObject* module_dir(PyObject* module, PyObject*) { return module_names(module); }

PyMethodDef g_module_getattr = {"__getattr__", module_getattr, METH_O, nullptr};
PyMethodDef g_module_dir = {"__dir__", module_dir, METH_NOARGS, nullptr};

int add_hook(PyObject* module, PyMethodDef* definition) {
    PyObject* dict = PyModule_GetDict(module);
    PyObject* function = PyCFunction_NewEx(definition, module, nullptr);
    int result = dict != nullptr && function != nullptr ? PyDict_SetItemString(dict, definition->ml_name, function) : -1;
    Py_XDECREF(function);
    return result;
}

int hook_module(PyObject* module) {
    PyObject* dict = PyModule_GetDict(module);
    if (dict == nullptr) return -1;
    if (PyDict_GetItemString(dict, "__getattr__") != nullptr) return 0;  // hooked by an earlier row
    return add_hook(module, &g_module_getattr) < 0 || add_hook(module, &g_module_dir) < 0 ? -1 : 0;
}

#else

// Before 3.7 a module has no hook of its own: the package's modules take a module type
// that adds one, whose attribute read asks the enumerations where the module's finds nothing.
PyObject* later_getattro(PyObject* module, PyObject* name) {
    PyObject* found = PyModule_Type.tp_getattro(module, name);
    if (found != nullptr || !PyErr_ExceptionMatches(PyExc_AttributeError)) return found;
    const LaterEnumeration* entry = later_named(module, name);
    if (entry == nullptr) return nullptr;
    PyErr_Clear();
    PyObject* type = made_class(*entry);
    Py_XINCREF(type);
    return type;
}

PyObject* later_dir(PyObject* module, PyObject*) { return module_names(module); }

PyMethodDef g_later_methods[] = {{"__dir__", later_dir, METH_NOARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};

PyTypeObject g_later_module_type = [] {
    PyTypeObject type{PyVarObject_HEAD_INIT(nullptr, 0)};
    type.tp_name = "zorvik.orbyte._Module";
    type.tp_flags = Py_TPFLAGS_DEFAULT;
    type.tp_getattro = later_getattro;
    type.tp_methods = g_later_methods;
    type.tp_base = &PyModule_Type;
    return type;
}();

int hook_module(PyObject* module) {
    if (Py_TYPE(module) == &g_later_module_type) return 0;
    if (g_later_module_type.tp_basicsize == 0) {
        g_later_module_type.tp_basicsize = PyModule_Type.tp_basicsize;
        if (PyType_Ready(&g_later_module_type) < 0) return -1;
    }
    if (Py_TYPE(module) != &PyModule_Type) return 0;  // not a plain module: left as it is
    Py_TYPE(module) = &g_later_module_type;
    return 0;
}

#endif

// `from module import *` takes the module's public names as a dictionary without the
// enumerations not made yet would give them: the module's `__all__` names them all, every
// public name of its dictionary and its enumerations, which the import then reads (and makes).
int publish_names(PyObject* module) {
    PyObject* names = module_names(module);
    if (names == nullptr) return -1;
    PyObject* published = PyList_New(0);
    int result = published != nullptr ? 0 : -1;
    for (Py_ssize_t i = 0; result == 0 && i < PyList_GET_SIZE(names); ++i) {
        PyObject* name = PyList_GET_ITEM(names, i);
        if (!PyUnicode_Check(name) || PyUnicode_GET_LENGTH(name) == 0 || PyUnicode_READ_CHAR(name, 0) == '_') continue;
        result = PyList_Append(published, name);
    }
    if (result == 0) result = PyList_Sort(published);
    if (result == 0) result = PyObject_SetAttrString(module, "__all__", published);
    Py_XDECREF(published);
    Py_DECREF(names);
    return result;
}

int run_enumeration_row(const TypeRow& row, PyObject* module) {
    if (*row.slot != nullptr) {
        // made by an earlier attempt at the import: entered as it is
        return add_to_module(module, row.name, *row.slot, row.full_name);
    }
    if (hook_module(module) < 0) return fail_type(-1013, row.full_name);
    Py_INCREF(module);
    if (LaterEnumeration* earlier = later_of(row.slot)) {
        // an earlier attempt at the import registered it with a module that is gone
        earlier->row = row;
        Py_SETREF(earlier->module, module);
        return 0;
    }
    try {
        later_enumerations().push_back({row, module});
    } catch (const std::bad_alloc&) {
        Py_DECREF(module);
        PyErr_NoMemory();
        return fail_type(-1013, row.full_name);
    }
    return 0;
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

PyObject* make_enumeration_class(PyObject** slot) {
    if (*slot != nullptr) return *slot;
    const LaterEnumeration* entry = later_of(slot);
    if (entry == nullptr) {
        PyErr_SetString(PyExc_SystemError, "an enumeration of zorvik.orbyte read before the import made its module");
        return nullptr;
    }
    return made_class(*entry);
}

int run_type_rows(const TypeRow* rows, size_t count, PyObject* const* modules) {
    for (size_t i = 0; i < count; ++i) {
        // a Ctrl-C ends the import between two rows, as itself: no Python code of the import's
        // own runs in between that would hear it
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
    // each module given an enumeration made later names its public names, once its rows ran
    bool published[kModuleCount] = {};
    for (size_t i = 0; i < count; ++i) {
        const TypeRow& row = rows[i];
        if (row.kind != TypeRowKind::enumeration || *row.slot != nullptr || published[row.submodule]) continue;
        published[row.submodule] = true;
        if (publish_names(modules[row.submodule]) < 0) return fail_type(-1013, row.full_name);
    }
    return 0;
}
