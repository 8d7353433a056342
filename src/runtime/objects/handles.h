// Managed handles behind Python objects: finding them, wrapping them into new
// Python objects, releasing them, and the type markers that tell wrapper types.
#pragma once

#include "runtime/py_compat.h"
#include "runtime/values/records.h"
#include "runtime/objects/wrapper_base.h"

extern "C" {

// ---- which objects have the sealed wrapper record
// Adds a sealed wrapper type (instances are PySealTpObject records) to the types
// whose instances handle extraction may read: 0, or -1 with an error when the
// type's instances are too small for the record.
__attribute__((visibility("default"))) int fn_register_sealed_wrapper_type(PyTypeObject* type);
// Whether instances of `type` hold a managed handle right after the object header:
// the type is a registered wrapper type (sealed records) or one of zorvik.vestrel's
// Type, Object and Enum (the handle only), or derives its layout from one.
bool fn_is_sealed_wrapper_type(PyTypeObject* type);

// ---- extraction; none raises: 0 means "not a managed object"
int fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* obj, void** handle);
int fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* obj, VariantArg* out);
// As above, and None gives kind 0 with a null handle.
int fn_conv_py_obj_to_clr_gen_handle(PyObject* obj, VariantArg* out);
// The non-null handle of the safe target handle in the attribute `_zrvsc2p_handle`.
int fn_get_clr_obj_handle_from_attr(PyObject* obj, void** handle);

// ---- type markers (the type's own dictionary only)
bool fn_is_refobj_has_host_markattr(PyObject* obj);
// kind 0: reference type (marker None), 1: value type (marker Ellipsis).
bool fn_is_instance_has_host_markattr(PyObject* obj, int* kind);
int fn_set_obj_type_host_markattr(PyTypeObject* type);
int fn_set_stc_type_host_markattr(PyTypeObject* type);
int fn_set_fnlt_handle_markattr(PyTypeObject* type);

// ---- wrapping; each consumes the handle (released at once when no wrapper results)
PyObject* fn_conv_clr_sealtp_to_py_sealtp(void* handle, PyTypeObject* type);
// As above for a type its caller registered itself (a generated type's own
// converter), which needs no look-up in the registry.
PyObject* fn_conv_clr_sealtp_to_py_own_sealtp(void* handle, PyTypeObject* type);
PyObject* fn_conv_clr_derivltp_to_py_derivltp(void* handle, PyTypeObject* type);
PyObject* fn_conv_clr_twinorgntp_to_py_twinorgntp(const VariantArg& value, PyTypeObject* type);
PyObject* fn_conv_clr_twinorgntp_to_py_twinorgntp_of_externtp(const VariantArg& value, PyTypeObject* type);
PyObject* fn_conv_clr_icnpt_to_py_icnpt(const VariantArg& value, PyTypeObject* type);

// ---- release; neither changes the Python error indicator (a failed release is
// reported through the unraisable hook)
void PyShWrp_FreeGcHandlePtr(void* handle);
void PyShWrp_FreeTwinOriginObj(const VariantArg* value);
}

// A value of a built-in scalar type (None, bool, int, float, str, exactly). Neither
// such a value nor its type takes new attributes, so it can carry no handle
// attribute and no type marker: handle extraction refuses it without looking.
inline bool fn_is_plain_value(PyObject* obj) {
    PyTypeObject* type = Py_TYPE(obj);
    return type == &PyUnicode_Type || type == &PyLong_Type || type == &PyFloat_Type || type == &PyBool_Type ||
           obj == Py_None;
}

// Releases a reference or value-type handle while keeping whatever Python error
// is pending; a failure of the release itself goes to the unraisable hook with
// `context` (may be null).
void fn_release_handle_keeping_error(void* handle, bool is_struct, PyObject* context);
