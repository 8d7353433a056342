// Hooks over the disposable, enumerator and enumerable wrappers and the reflection
// bridges: the types themselves (this module's copy), their converters, the Type,
// Object and Enum translations and the System.Type converter, called with the
// records a generated wrapper or the managed side would pass.
#include <string>

#include "hooks_handles.h"
#include "hooks_registry.h"
#include "runtime/callbacks/callback_tables.h"
#include "runtime/fixed/fixed_wrappers.h"
#include "runtime/objects/handles.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/objects/tethra_capsule.h"

namespace {

using testing_hooks::handle_from_python;
using testing_hooks::handle_to_python;

// Which of the three fixed types a hook is about.
struct FixedKind {
    const char* name;
    PyTypeObject* type;
    int (*to_clr)(PyObject*, VariantArg*);
    PyObject* (*to_py)(const VariantArg&);
    bool (*is_not_valid)(std::string&);
    bool (*invalidate)();
};

const FixedKind kKinds[] = {
    {"idisposable", &wrpPye_tyds_idisposable, wrpPye_conv_py_to_clr_idisposable, wrpPye_conv_clr_to_py_idisposable,
     wrpPye_bltp_idisposable_is_not_valid, wrpPye_uafn_idisposable_invalidate},
    {"iter", &wrpPye_tyds_iter, wrpPye_conv_py_to_clr_iter, wrpPye_conv_clr_to_py_iter,
     wrpPye_bltp_iter_is_not_valid, wrpPye_uafn_iter_invalidate},
    {"iterable", &wrpPye_tyds_iterable, wrpPye_conv_py_to_clr_iterable, wrpPye_conv_clr_to_py_iterable,
     wrpPye_bltp_iterable_is_not_valid, wrpPye_uafn_iterable_invalidate},
};

const FixedKind* kind_named(const char* name) {
    for (const FixedKind& kind : kKinds) {
        if (std::string(name) == kind.name) return &kind;
    }
    PyErr_Format(PyExc_ValueError, "unknown fixed wrapper kind %s", name);
    return nullptr;
}

// Readies the three types as the module start will (markers included) and
// returns them by kind name.
PyObject* fixed_setup(PyObject*, PyObject*) {
    if (fixed_wrappers_register_types() < 0) return nullptr;
    for (const FixedKind& kind : kKinds) {
        if (!fn_set_obj_type_host_markattr(kind.type) || fn_set_fnlt_handle_markattr(kind.type) < 0) return nullptr;
    }
    if (!fn_tethra_capsule_ready()) return nullptr;
    return Py_BuildValue("{sOsOsO}", "idisposable", &wrpPye_tyds_idisposable, "iter", &wrpPye_tyds_iter, "iterable",
                         &wrpPye_tyds_iterable);
}

// (kind name, record kind, value): the result converter of that type. Kind 0
// takes a handle (consumed), kind 6 an object whose new reference the record
// then owns, any other kind the object itself (borrowed).
PyObject* fixed_result(PyObject*, PyObject* args) {
    const char* name;
    int record_kind;
    PyObject* value;
    if (!PyArg_ParseTuple(args, "siO", &name, &record_kind, &value)) return nullptr;
    const FixedKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    VariantArg record{record_kind, nullptr};
    if (record_kind == 0) {
        if (!handle_from_python(value, &record.value)) return nullptr;
    } else {
        if (record_kind == 6) Py_INCREF(value);
        record.value = value;
    }
    return kind->to_py(record);
}

// (kind name, object) -> (record kind, handle or the object itself).
PyObject* fixed_arg(PyObject*, PyObject* args) {
    const char* name;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &name, &obj)) return nullptr;
    const FixedKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    VariantArg record{-1, nullptr};
    if (!kind->to_clr(obj, &record)) return nullptr;
    PyObject* value = record.kind <= 1 ? handle_to_python(record.value)
                                       : Py_NewRef(static_cast<PyObject*>(record.value));
    if (value == nullptr) return nullptr;
    return Py_BuildValue("(iN)", static_cast<int>(record.kind), value);
}

// (kind name) -> (not-valid flag, message): the validity query.
PyObject* fixed_validity(PyObject*, PyObject* args) {
    const char* name;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    const FixedKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    std::string message;
    bool not_valid = kind->is_not_valid(message);
    return Py_BuildValue("(Os)", not_valid ? Py_True : Py_False, message.c_str());
}

// (kind name) -> None, or the test-and-raise step's TypeError.
PyObject* fixed_invalidate(PyObject*, PyObject* args) {
    const char* name;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    const FixedKind* kind = kind_named(name);
    if (kind == nullptr) return nullptr;
    if (kind->invalidate()) return nullptr;
    Py_RETURN_NONE;
}

// The handle in the record of any sealed wrapper (None for null).
PyObject* fixed_handle(PyObject*, PyObject* obj) {
    if (!fn_is_sealed_wrapper_type(Py_TYPE(obj))) {
        PyErr_Format(PyExc_TypeError, "'%.200s' is not a sealed wrapper", Py_TYPE(obj)->tp_name);
        return nullptr;
    }
    return handle_to_python(reinterpret_cast<PySealTpObject*>(obj)->handle);
}

// (which, handle): a managed-to-Python translation; the handle is consumed.
// "sysobj" calls slot 0 of the write table, as the managed side does.
PyObject* tran_to_py(PyObject*, PyObject* args) {
    const char* which;
    PyObject* handle_arg;
    void* handle;
    if (!PyArg_ParseTuple(args, "sO", &which, &handle_arg) || !handle_from_python(handle_arg, &handle)) return nullptr;
    std::string name(which);
    if (name == "Type") return wrpPye_tran_clr_to_py_FFFFFFF_Type(handle);
    if (name == "conv_Type") return wrpPye_conv_clr_to_py_FFFFFFF_Type(handle);
    if (name == "Object") return wrpPye_tran_clr_to_py_FFFFFFF_Object(handle);
    if (name == "Enum") return wrpPye_tran_clr_to_py_FFFFFFF_Enum(handle);
    if (name == "sysobj") {
        auto write = reinterpret_cast<PyObject* (*)(void*)>(m_py_write_callbacks[0]);
        if (write == nullptr) {
            PyErr_SetString(PyExc_AssertionError, "write callback 0 is empty");
            return nullptr;
        }
        return write(handle);
    }
    PyErr_Format(PyExc_ValueError, "unknown translation %s", which);
    return nullptr;
}

// (which, object) -> the borrowed handle (None for null): "Type" or "Object".
PyObject* tran_to_clr(PyObject*, PyObject* args) {
    const char* which;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &which, &obj)) return nullptr;
    std::string name(which);
    void* handle = reinterpret_cast<void*>(0x1);  // must be overwritten on success
    int ok;
    if (name == "Type") {
        ok = wrpPye_tran_py_to_clr_FFFFFFF_Type(obj, &handle);
    } else if (name == "Object") {
        ok = wrpPye_tran_py_to_clr_FFFFFFF_Object(obj, &handle);
    } else {
        PyErr_Format(PyExc_ValueError, "unknown translation %s", which);
        return nullptr;
    }
    if (!ok) return nullptr;
    return handle_to_python(handle);
}

// The System.Type converter as a generated wrapper calls it: (handle or None,
// temporary or None). The temporary is handed to the caller, which is what the
// wrapper's release after the call amounts to; on failure it is released here.
PyObject* type_arg(PyObject*, PyObject* obj) {
    PyEphObjArg record{nullptr, nullptr};
    if (!wrpPye_conv_py_to_clr_FFFFFFF_Type(obj, &record)) {
        Py_XDECREF(record.temporary);
        return nullptr;
    }
    PyObject* handle = handle_to_python(record.handle);
    if (handle == nullptr) {
        Py_XDECREF(record.temporary);
        return nullptr;
    }
    return Py_BuildValue("(NN)", handle, record.temporary != nullptr ? record.temporary : Py_NewRef(Py_None));
}

// Whether a failed System.Type conversion left a temporary for the caller:
// (error text, temporary or None).
PyObject* type_arg_failure(PyObject*, PyObject* obj) {
    PyEphObjArg record{nullptr, nullptr};
    if (wrpPye_conv_py_to_clr_FFFFFFF_Type(obj, &record)) {
        Py_XDECREF(record.temporary);
        PyErr_SetString(PyExc_AssertionError, "the conversion succeeded");
        return nullptr;
    }
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    return Py_BuildValue("(NN)", value != nullptr ? value : Py_NewRef(Py_None),
                         record.temporary != nullptr ? record.temporary : Py_NewRef(Py_None));
}

testing_hooks::HookRegistration g_registration{
    {"fixed_setup", fixed_setup, METH_NOARGS, "Ready the three fixed wrapper types; returns them by kind."},
    {"fixed_result", fixed_result, METH_VARARGS, "Result converter of a fixed type: (kind, record kind, value)."},
    {"fixed_arg", fixed_arg, METH_VARARGS, "Argument converter of a fixed type: (record kind, value)."},
    {"fixed_validity", fixed_validity, METH_VARARGS, "Validity query of a fixed type: (flag, message)."},
    {"fixed_invalidate", fixed_invalidate, METH_VARARGS, "Test-and-raise step of a fixed type."},
    {"fixed_handle", fixed_handle, METH_O, "The handle in a sealed wrapper record."},
    {"tran_to_py", tran_to_py, METH_VARARGS, "Managed-to-Python translation: Type, conv_Type, Object, Enum, sysobj."},
    {"tran_to_clr", tran_to_clr, METH_VARARGS, "Python-to-managed translation: Type or Object."},
    {"type_arg", type_arg, METH_O, "System.Type converter: (handle, temporary)."},
    {"type_arg_failure", type_arg_failure, METH_O, "System.Type converter failure: (exception, temporary)."},
};

}  // namespace
