#include "runtime/objects/handles.h"

#include <cstring>
#include <cstddef>
#include <unordered_map>

#include "host/exchange_host.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/objects/tethra_capsule.h"

namespace {

// The record layouts a registered type's instances have.
enum class RecordLayout {
    sealed,     // this module's wrappers: header, handle, value-type flag
    companion,  // the companion's Type, Object and Enum: header and handle, no flag
};

constexpr Py_ssize_t kHandleRecordSize = static_cast<Py_ssize_t>(offsetof(PySealTpObject, struct_flag));

Py_ssize_t minimum_size(RecordLayout layout) {
    return layout == RecordLayout::sealed ? static_cast<Py_ssize_t>(sizeof(PySealTpObject)) : kHandleRecordSize;
}

// Every type whose instances hold a managed handle after the object header.
// Reading a record out of an object whose layout is something else would hand
// arbitrary memory to the managed side as a handle, so the markers alone never
// suffice.
std::unordered_map<PyTypeObject*, RecordLayout>& sealed_types() {
    static std::unordered_map<PyTypeObject*, RecordLayout> types;
    return types;
}

// The layout of the nearest registered type `type` derives from, when its
// instances are large enough to hold that record.
bool registered_layout(PyTypeObject* type, RecordLayout* layout) {
    const auto& types = sealed_types();
    for (PyTypeObject* t = type; t != nullptr; t = t->tp_base) {
        auto found = types.find(t);
        if (found == types.end()) continue;
        if (type->tp_basicsize < minimum_size(found->second)) return false;
        *layout = found->second;
        return true;
    }
    return false;
}

// Whether the static type's name places it in `module` ("zorvik.vestrel.<any>").
bool named_in_module(PyTypeObject* type, const char* module) {
    const char* dot = std::strrchr(type->tp_name, '.');
    const size_t length = std::strlen(module);
    return dot != nullptr && static_cast<size_t>(dot - type->tp_name) == length &&
           std::strncmp(type->tp_name, module, length) == 0;
}

// The companion's Type, Object and Enum hold the handle after the object header.
// They join the registry once zorvik.vestrel has been imported (the module start
// imports it before any wrapper exists). Only static types of the companion module
// whose records are large enough for the handle are taken, whatever they are
// called and whatever else their records hold: a look-alike put into sys.modules
// cannot make a static type, and a static type of another module is not taken.
bool register_companion_types() {
    static bool registered = false;
    if (registered || PyErr_Occurred()) return false;
    PyObject* modules = PyImport_GetModuleDict();
    PyObject* vestrel = modules != nullptr ? PyDict_GetItemString(modules, "zorvik.vestrel") : nullptr;
    if (vestrel == nullptr) return false;

    static const char* const kNames[] = {"Type", "Object", "Enum"};
    PyTypeObject* found[3] = {};
    for (int i = 0; i < 3; ++i) {
        PyObject* attribute = PyObject_GetAttrString(vestrel, kNames[i]);
        if (attribute == nullptr) {
            PyErr_Clear();
            break;
        }
        auto* type = reinterpret_cast<PyTypeObject*>(attribute);
        bool genuine = PyType_Check(attribute) && !(type->tp_flags & Py_TPFLAGS_HEAPTYPE) &&
                       type->tp_itemsize == 0 && type->tp_basicsize >= kHandleRecordSize &&
                       named_in_module(type, "zorvik.vestrel");
        if (!genuine) {
            Py_DECREF(attribute);
            break;
        }
        found[i] = type;  // the reference is kept: the registry outlives the module
    }
    if (found[0] == nullptr || found[1] == nullptr || found[2] == nullptr) {
        for (PyTypeObject* type : found) Py_XDECREF(type);
        return false;
    }
    for (PyTypeObject* type : found) sealed_types().emplace(type, RecordLayout::companion);
    registered = true;
    return true;
}

bool sealed_layout(PyTypeObject* type, RecordLayout* layout) {
    if (registered_layout(type, layout)) return true;
    return register_companion_types() && registered_layout(type, layout);
}

// The handle and value-type flag of an object's record, when it has one. The flag
// is read only from this module's records: the companion's hold none, and their
// values always cross as references.
bool read_sealed_record(PyObject* obj, void** handle, int32_t* struct_flag) {
    RecordLayout layout;
    if (!sealed_layout(Py_TYPE(obj), &layout)) return false;
    auto* record = reinterpret_cast<PySealTpObject*>(obj);
    *handle = record->handle;
    *struct_flag = layout == RecordLayout::sealed ? record->struct_flag : 0;
    return true;
}

// A safe target handle whose handle may be borrowed after the attribute lookup's
// reference is dropped: something else (the instance dictionary) keeps it alive.
bool is_borrowable_safe_handle(PyObject* attribute) {
    if (!fn_tethra_capsule_ready()) {
        PyErr_Clear();
        return false;
    }
    return fn_is_safe_target_handle(attribute) && Py_REFCNT(attribute) > 1;
}

// The marker value in the type's own dictionary (borrowed), or null.
PyObject* own_host_marker(PyObject* obj) {
    PyObject* dict = Py_TYPE(obj)->tp_dict;
    if (dict == nullptr || !PyDict_Check(dict)) return nullptr;
    PyObject* name = PyShValue_Name(PyWrpIdMarkattr_ZorvikClrHost);
    if (name == nullptr) {
        PyErr_Clear();
        return nullptr;
    }
    PyObject* value = PyDict_GetItemWithError(dict, name);
    if (value == nullptr) PyErr_Clear();
    return value;
}

// Handle extraction shared by the reference-only and the general variants.
int extract_handle(PyObject* obj, bool reference_only, void** handle, int32_t* kind) {
    if (fn_is_plain_value(obj)) return 0;
    PyObject* name = PyShValue_Name(PyWrpIdMarkattr_Handle);
    if (name == nullptr) {
        PyErr_Clear();
        return 0;
    }
    // An absent attribute is the common answer; the non-raising lookup spares
    // making and dropping an AttributeError for it.
    PyObject* attribute = nullptr;
    if (PyShCompat_LookupAttr(obj, name, &attribute) < 0) PyErr_Clear();
    if (attribute != nullptr) {
        void* found = nullptr;
        int32_t found_kind = 0;
        if (attribute == Py_Ellipsis) {
            void* record_handle;
            int32_t struct_flag;
            if (read_sealed_record(obj, &record_handle, &struct_flag) && !(reference_only && struct_flag != 0)) {
                found = record_handle;
                found_kind = struct_flag != 0 ? 1 : 0;
            }
        } else if (is_borrowable_safe_handle(attribute)) {
            found = fn_safe_target_handle_value(attribute);
        }
        Py_DECREF(attribute);
        if (found != nullptr) {
            *handle = found;
            *kind = found_kind;
            return 1;
        }
    }

    int marker_kind;
    if (!fn_is_instance_has_host_markattr(obj, &marker_kind)) return 0;
    if (reference_only && marker_kind != 0) return 0;
    void* record_handle;
    int32_t struct_flag;
    if (!read_sealed_record(obj, &record_handle, &struct_flag)) return 0;
    *handle = record_handle;
    *kind = marker_kind;
    return 1;
}

int set_type_marker(PyTypeObject* type, PyObject*& name_slot, PyObject* value) {
    PyObject* name = PyShValue_Name(name_slot);
    if (name == nullptr) return -1;
    if (type->tp_dict == nullptr) {
        PyErr_Format(PyExc_TypeError, "the type '%.200s' has no dictionary", type->tp_name);
        return -1;
    }
    if (PyDict_SetItem(type->tp_dict, name, value) < 0) return -1;
    PyType_Modified(type);
    return 0;
}

// A new instance through the type's creation slot. The arguments are an empty
// tuple rather than null, so that a type whose creation slot does read them
// cannot crash.
PyObject* new_instance(PyTypeObject* type) {
    if (type->tp_new == nullptr) {
        PyErr_Format(PyExc_TypeError, "cannot create '%.200s' instances", type->tp_name);
        return nullptr;
    }
    PyObject* args = PyTuple_New(0);
    if (args == nullptr) return nullptr;
    PyObject* obj = type->tp_new(type, args, nullptr);
    Py_DECREF(args);
    return obj;
}

// The Python object a managed-to-Python value of kind 2 (borrowed) or 6 (owned)
// stands for; null stands for None.
PyObject* python_object_of(const VariantArg& value) {
    auto* obj = static_cast<PyObject*>(value.value);
    if (value.kind == 6) return obj != nullptr ? obj : Py_NewRef(Py_None);
    return Py_NewRef(obj != nullptr ? obj : Py_None);
}

bool carries_python_object(const VariantArg& value) { return value.kind == 2 || value.kind == 6; }

// Kind 0 carries a handle; any other kind owns something this module cannot tell,
// so it is refused rather than misread as a handle.
bool refuse_unknown_kind(const VariantArg& value) {
    if (value.kind == 0) return false;
    PyErr_Format(PyExc_SystemError, "unknown variant kind (%d) received from the managed side",
                 static_cast<int>(value.kind));
    return true;
}

}  // namespace

namespace {

void free_handle(void* handle, bool is_struct) {
    ExchangeHost& exchange = ExchangeHost::get_instance();
    if (is_struct) {
        exchange.free_struct(handle);
    } else {
        exchange.free_instance(handle);
    }
}

}  // namespace

void fn_release_handle_keeping_error(void* handle, bool is_struct, PyObject* context) {
    if (handle == nullptr) return;
    // the usual case, no error pending, needs no error kept aside
    if (!PyErr_Occurred()) {
        free_handle(handle, is_struct);
        if (PyErr_Occurred()) PyErr_WriteUnraisable(context);
        return;
    }
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    free_handle(handle, is_struct);
    if (PyErr_Occurred()) PyErr_WriteUnraisable(context);
    PyErr_Restore(type, value, traceback);
}

extern "C" {

int fn_register_sealed_wrapper_type(PyTypeObject* type) {
    if (type->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PySealTpObject))) {
        PyErr_Format(PyExc_SystemError, "the instances of '%.200s' are too small for a managed object wrapper",
                     type->tp_name);
        return -1;
    }
    if (sealed_types().emplace(type, RecordLayout::sealed).second) Py_INCREF(type);
    return 0;
}

bool fn_is_sealed_wrapper_type(PyTypeObject* type) {
    RecordLayout layout;
    return sealed_layout(type, &layout);
}

int fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* obj, void** handle) {
    void* found;
    int32_t kind;
    if (!extract_handle(obj, true, &found, &kind)) return 0;
    *handle = found;
    return 1;
}

int fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* obj, VariantArg* out) {
    void* found;
    int32_t kind;
    if (!extract_handle(obj, false, &found, &kind)) return 0;
    out->kind = kind;
    out->value = found;
    return 1;
}

int fn_conv_py_obj_to_clr_gen_handle(PyObject* obj, VariantArg* out) {
    if (obj == Py_None) {
        out->kind = 0;
        out->value = nullptr;
        return 1;
    }
    return fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out);
}

int fn_get_clr_obj_handle_from_attr(PyObject* obj, void** handle) {
    // An error pending on entry (repr() while an exception is handled) must survive
    // the lookup, whose own failure is cleared.
    if (fn_is_plain_value(obj)) return 0;
    PyObject *pending_type, *pending_value, *pending_traceback;
    PyErr_Fetch(&pending_type, &pending_value, &pending_traceback);
    void* found = nullptr;
    PyObject* name = PyShValue_Name(PyWrpIdMarkattr_Handle);
    PyObject* attribute = nullptr;
    if (name != nullptr) PyShCompat_LookupAttr(obj, name, &attribute);
    if (attribute != nullptr) {
        found = is_borrowable_safe_handle(attribute) ? fn_safe_target_handle_value(attribute) : nullptr;
        Py_DECREF(attribute);
    }
    PyErr_Clear();
    PyErr_Restore(pending_type, pending_value, pending_traceback);
    if (found == nullptr) return 0;
    *handle = found;
    return 1;
}

bool fn_is_refobj_has_host_markattr(PyObject* obj) { return own_host_marker(obj) == Py_None; }

bool fn_is_instance_has_host_markattr(PyObject* obj, int* kind) {
    PyObject* marker = own_host_marker(obj);
    if (marker == Py_None) {
        *kind = 0;
        return true;
    }
    if (marker == Py_Ellipsis) {
        *kind = 1;
        return true;
    }
    return false;
}

int fn_set_obj_type_host_markattr(PyTypeObject* type) {
    return set_type_marker(type, PyWrpIdMarkattr_ZorvikClrHost, Py_None) == 0 ? 1 : 0;
}

int fn_set_stc_type_host_markattr(PyTypeObject* type) {
    return set_type_marker(type, PyWrpIdMarkattr_ZorvikClrHost, Py_Ellipsis) == 0 ? 1 : 0;
}

int fn_set_fnlt_handle_markattr(PyTypeObject* type) { return set_type_marker(type, PyWrpIdMarkattr_Handle, Py_Ellipsis); }

PyObject* fn_conv_clr_sealtp_to_py_sealtp(void* handle, PyTypeObject* type) {
    if (handle == nullptr) Py_RETURN_NONE;
    if (!fn_is_sealed_wrapper_type(type)) {
        PyErr_Format(PyExc_TypeError, "'%.200s' is not a wrapper type of managed objects", type->tp_name);
        fn_release_handle_keeping_error(handle, false, nullptr);
        return nullptr;
    }
    return fn_conv_clr_sealtp_to_py_own_sealtp(handle, type);
}

PyObject* fn_conv_clr_sealtp_to_py_own_sealtp(void* handle, PyTypeObject* type) {
    if (handle == nullptr) Py_RETURN_NONE;
    PyObject* obj = new_instance(type);
    // An instance of `type` itself needs no second look; a creation slot may give another type.
    if (obj != nullptr && Py_TYPE(obj) != type && !fn_is_sealed_wrapper_type(Py_TYPE(obj))) {
        PyErr_Format(PyExc_TypeError, "the creation slot of '%.200s' returned a '%.200s' object", type->tp_name,
                     Py_TYPE(obj)->tp_name);
        Py_CLEAR(obj);
    }
    if (obj == nullptr) {
        fn_release_handle_keeping_error(handle, false, nullptr);
        return nullptr;
    }
    reinterpret_cast<PySealTpObject*>(obj)->handle = handle;
    return obj;
}

PyObject* fn_conv_clr_derivltp_to_py_derivltp(void* handle, PyTypeObject* type) {
    if (handle == nullptr) Py_RETURN_NONE;
    PyObject* name = PyShValue_Name(PyWrpIdMarkattr_Handle);
    if (name == nullptr || !fn_tethra_capsule_ready()) {
        fn_release_handle_keeping_error(handle, false, nullptr);
        return nullptr;
    }
    PyObject* safe_handle = PyShSafeTargetHandle_New(handle);
    if (safe_handle == nullptr) {
        fn_release_handle_keeping_error(handle, false, nullptr);
        return nullptr;
    }
    // From here on the safe target handle is the only owner of the handle.
    PyObject* obj = new_instance(type);
    if (obj == nullptr) {
        Py_DECREF(safe_handle);
        return nullptr;
    }
    if (PyObject_SetAttr(obj, name, safe_handle) < 0) {
        Py_DECREF(obj);
        Py_DECREF(safe_handle);
        return nullptr;
    }
    Py_DECREF(safe_handle);
    return obj;
}

PyObject* fn_conv_clr_twinorgntp_to_py_twinorgntp(const VariantArg& value, PyTypeObject* type) {
    if (carries_python_object(value)) return python_object_of(value);
    if (refuse_unknown_kind(value)) return nullptr;
    return fn_conv_clr_derivltp_to_py_derivltp(value.value, type);
}

PyObject* fn_conv_clr_twinorgntp_to_py_twinorgntp_of_externtp(const VariantArg& value, PyTypeObject* type) {
    if (carries_python_object(value)) return python_object_of(value);
    if (refuse_unknown_kind(value)) return nullptr;
    if (type->tp_flags & Py_TPFLAGS_HEAPTYPE) return fn_conv_clr_derivltp_to_py_derivltp(value.value, type);
    return fn_conv_clr_sealtp_to_py_sealtp(value.value, type);
}

PyObject* fn_conv_clr_icnpt_to_py_icnpt(const VariantArg& value, PyTypeObject* type) {
    if (carries_python_object(value)) return python_object_of(value);
    if (refuse_unknown_kind(value)) return nullptr;
    return fn_conv_clr_sealtp_to_py_sealtp(value.value, type);
}

void PyShWrp_FreeGcHandlePtr(void* handle) { fn_release_handle_keeping_error(handle, false, nullptr); }

void PyShWrp_FreeTwinOriginObj(const VariantArg* value) {
    if (value == nullptr) return;
    if (value->kind == 0) {
        fn_release_handle_keeping_error(value->value, false, nullptr);
    } else if (value->kind == 6) {
        Py_XDECREF(static_cast<PyObject*>(value->value));
    }
}

}  // extern "C"
