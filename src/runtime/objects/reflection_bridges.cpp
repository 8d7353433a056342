#include "runtime/objects/reflection_bridges.h"
#include "runtime/errors/errors.h"

#include "runtime/objects/handles.h"
#include "runtime/bindings/host_state.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/objects/wrapper_base.h"

namespace {

// The companion names are interned here rather than taken from the module start's
// globals: the runtime serves the managed side's callbacks, and other modules
// linking it, without depending on the module start having run.
struct CompanionName {
    const char* text;
    PyObject* interned;
};

CompanionName g_vestrel{"zorvik.vestrel", nullptr};
CompanionName g_type_name{"Type", nullptr};
CompanionName g_object_name{"Object", nullptr};
CompanionName g_enum_name{"Enum", nullptr};

PyObject* interned(CompanionName& name) {
    if (name.interned == nullptr) name.interned = PyUnicode_InternFromString(name.text);
    return name.interned;
}

// New reference to a companion type, imported anew at every call so that the
// companion stays free to be reloaded or replaced; null with the error.
PyTypeObject* import_companion(CompanionName& type_name) {
    PyObject* module_name = interned(g_vestrel);
    PyObject* name = interned(type_name);
    if (module_name == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<PyTypeObject*>(PyShImport_ImportType(module_name, name));
}

PyObject* managed_to_companion(void* handle, CompanionName& type_name) {
    PyTypeObject* type = import_companion(type_name);
    if (type == nullptr) {
        PyShWrp_FreeGcHandlePtr(handle);
        return nullptr;
    }
    PyObject* result = fn_conv_clr_sealtp_to_py_sealtp(handle, type);
    Py_DECREF(type);
    return result;
}

// Only objects whose type is a genuine sealed record type are read: a module put
// into sys.modules under the companion's name must not make arbitrary memory
// pass for a handle.
bool is_exact_companion(PyObject* obj, PyTypeObject* type) {
    return Py_TYPE(obj) == type && fn_is_sealed_wrapper_type(type);
}

bool is_companion_or_subtype(PyObject* obj, PyTypeObject* type) {
    return PyObject_TypeCheck(obj, type) && fn_is_sealed_wrapper_type(Py_TYPE(obj));
}

void* record_handle(PyObject* obj) { return reinterpret_cast<PySealTpObject*>(obj)->handle; }

int companion_to_managed(PyObject* obj, void** handle, CompanionName& type_name) {
    PyTypeObject* type = import_companion(type_name);
    if (type == nullptr) return 0;
    int result = 1;
    if (obj == Py_None) {
        *handle = nullptr;
    } else if (is_exact_companion(obj, type)) {
        *handle = record_handle(obj);
    } else {
        PyErr_Format(PyExc_TypeError, "can't build %s value from '%s'", type_name.text, Py_TYPE(obj)->tp_name);
        result = 0;
    }
    Py_DECREF(type);
    return result;
}

// What a class passed for a System.Type stands for: 1 with `*replacement` the new
// result of its `_type_of()`, 0 when the class is kept as it is, -1 with an error.
// Failures of the class's own methods only mean that it cannot stand for a type, but
// an interruption while they ran (PyShlErr_IsInterruption) stays pending, as itself.
int type_of_class(PyObject* cls, PyObject** replacement) {
    PyObject* assert_name = PyShValue_Name(PyWrpIdCastMeth_AssertTp);
    PyObject* marker_name = PyShValue_Name(PyWrpIdMarkattr_ZorvikClrCastableObj);
    PyObject* type_of_name = PyShValue_Name(PyWrpIdCastMeth_TypeOf);
    if (assert_name == nullptr || marker_name == nullptr || type_of_name == nullptr) return -1;

    PyObject* asserter = PyObject_GetAttr(cls, assert_name);
    if (asserter != nullptr) {
        PyObject* answer = PyObject_CallObject(asserter, nullptr);
        Py_DECREF(asserter);
        if (answer == nullptr) {
            if (PyShlErr_IsInterruption()) return -1;
            PyErr_Clear();
            return 0;
        }
        bool refused = answer == Py_False;
        Py_DECREF(answer);
        if (refused) return 0;
    } else {
        if (PyShlErr_IsInterruption()) return -1;
        PyErr_Clear();
        if (!PyObject_HasAttr(cls, marker_name)) return 0;
    }

    PyObject* result = PyObject_CallMethodObjArgs(cls, type_of_name, nullptr);
    if (result == nullptr) {
        if (PyShlErr_IsInterruption()) return -1;
        PyErr_Clear();
        return 0;
    }
    *replacement = result;
    return 1;
}

const PyHostState& type_table_state() {
    static const PyHostState state = PyHostState_compute(wrpPye_cs_1DFEF1EF_type_is_not_valid, nullptr);
    return state;
}

int convert_type_argument(PyObject* obj, PyTypeObject* type, PyEphObjArg* out) {
    if (obj == Py_None) {
        out->handle = nullptr;
        return 1;
    }
    if (is_companion_or_subtype(obj, type)) {
        out->handle = record_handle(obj);
        return 1;
    }
    if (PyType_Check(obj)) {
        PyObject* replacement = nullptr;
        int found = type_of_class(obj, &replacement);
        if (found < 0) return 0;
        if (found > 0) {
            // owned by the record from here on, whatever the outcome
            out->temporary = replacement;
            obj = replacement;
            if (is_companion_or_subtype(obj, type)) {
                out->handle = record_handle(obj);
                return 1;
            }
        }
    }
    void* handle = nullptr;
    if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
        if (PyHostState_raise(type_table_state())) return 0;
        int32_t is_type = PyHost_cs_1DFEF1EF_Type::btp_IsAssignable(handle);
        if (PyErr_Occurred()) return 0;
        if (is_type != 0) {
            out->handle = handle;
            return 1;
        }
    }
    PyErr_Format(PyExc_TypeError, "can't build Type value from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
}

}  // namespace

bool wrpPye_cs_1DFEF1EF_type_is_not_valid(std::string& message) {
    return table_is_not_valid(PyHost_cs_1DFEF1EF_Type::get_instance(), message);
}

extern "C" {

PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Type(void* handle) { return managed_to_companion(handle, g_type_name); }

PyObject* wrpPye_conv_clr_to_py_FFFFFFF_Type(void* handle) { return managed_to_companion(handle, g_type_name); }

PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Object(void* handle) { return managed_to_companion(handle, g_object_name); }

PyObject* wrpPye_tran_clr_to_py_FFFFFFF_Enum(void* handle) { return managed_to_companion(handle, g_enum_name); }

int wrpPye_tran_py_to_clr_FFFFFFF_Type(PyObject* obj, void** handle) {
    return companion_to_managed(obj, handle, g_type_name);
}

int wrpPye_tran_py_to_clr_FFFFFFF_Object(PyObject* obj, void** handle) {
    return companion_to_managed(obj, handle, g_object_name);
}

int wrpPye_conv_py_to_clr_FFFFFFF_Type(PyObject* obj, PyEphObjArg* out) {
    PyTypeObject* type = import_companion(g_type_name);
    if (type == nullptr) return 0;
    int result = convert_type_argument(obj, type, out);
    Py_DECREF(type);
    return result;
}

PyObject* fn_write_py_sysobj(void* handle) { return wrpPye_tran_clr_to_py_FFFFFFF_Object(handle); }

}  // extern "C"
