/*
 * Implements the slots shared by wrappers of managed objects: sealed wrappers keep an owned handle
 * in their own record, while derivable ones look theirs up as an attribute when a slot runs. The
 * slots pass the handle to `ObjectHost`, then consult the Python error indicator before they trust
 * the answer, since a managed failure arrives as a pending exception. The reference and value type
 * variants run the same helpers and differ in an `is_struct` flag that picks the host call. Small
 * sealed instances are recycled through a process-wide list that `free_instance` fills and
 * `PySealTp_Alloc` empties. The last functions forward `repr`, `hash`, comparison and `__init__`
 * of Python subclasses to the class that follows the interface's own bases in the method
 * resolution order.
 */
#include "runtime/objects/wrapper_base.h"

#include <structmember.h>

#include <cstddef>

#include "host/object_host.h"
#include "runtime/objects/handles.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/values/scalar_converters.h"

namespace {

constexpr char kNotBound[] = "the method cannot be invoked on an object that is not bound to the clr object";

void* sealed_handle(PyObject* self) { return reinterpret_cast<PySealTpObject*>(self)->handle; }

// The string form shared by the three string slots. It may run while an exception
// is propagating (a traceback printer asking for the text of an object): that
// exception must come out of the call untouched.
PyObject* string_form(PyObject* self, void* handle, bool is_struct) {
    PyObject *kept_type = nullptr, *kept_value = nullptr, *kept_traceback = nullptr;
    bool kept = PyErr_Occurred() != nullptr;
    PyObject* context = nullptr;
    if (kept) {
        // Fetching also clears the indicator, so the error test after the host call sees only what
        // that call raised.
        PyErr_Fetch(&kept_type, &kept_value, &kept_traceback);
        context = PyShValue_Name(PyWrpIdTraceBack_FormatExceptionWarning);
        // A failed name lookup must not leave an error that would pass for a managed failure. The
        // report below also works with a null context.
        if (context == nullptr) PyErr_Clear();
    }

    PyObject* text = nullptr;
    ObjectHost& host = ObjectHost::get_instance();
    int32_t status = is_struct ? host.to_string_of_stc(handle, &text) : host.to_string_of_obj(handle, &text);
    PyObject* result;
    // There are three outcomes: an error gives null, and the text counts as ours to drop only with
    // status 1; status 1 with a text hands that reference to the caller; anything else falls back
    // to the interpreter's usual "<name object at address>" form.
    if (PyErr_Occurred()) {
        if (status == 1) Py_XDECREF(text);
        result = nullptr;
    } else if (status == 1 && text != nullptr) {
        result = text;
    } else {
        result = PyUnicode_FromFormat("<%s object at %p>", Py_TYPE(self)->tp_name, static_cast<void*>(self));
    }

    if (kept) {
        // Two exceptions cannot be pending at once, so the new one is reported as unraisable,
        // which clears it, before the earlier one is put back. The restore takes over the three
        // fetched references, so they are not released here.
        if (PyErr_Occurred()) PyErr_WriteUnraisable(context);
        PyErr_Restore(kept_type, kept_value, kept_traceback);
    }
    return result;
}

// A hash slot may not answer -1 without an error: the interpreter would take it
// for a failure and raise SystemError.
Py_hash_t hash_from_managed(int32_t code) {
    // The error test comes first because a managed hash of -1 is legitimate when nothing was
    // raised. It becomes -2, which a real -2 shares; equal hashes for unequal objects are allowed.
    if (PyErr_Occurred()) return -1;
    return code == -1 ? -2 : static_cast<Py_hash_t>(code);
}

// Compares through the managed equality. Ordering operators, and operands the converter refuses,
// answer NotImplemented, which lets the interpreter try the other operand's comparison.
PyObject* equality_of_handle(void* handle, PyObject* other, int op, bool is_struct) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    VariantArg variant{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_handle(other, &variant)) Py_RETURN_NOTIMPLEMENTED;
    ObjectHost& host = ObjectHost::get_instance();
    bool equal = is_struct ? host.equals_of_stc(handle, &variant) : host.equals_of_obj(handle, &variant);
    if (PyErr_Occurred()) return nullptr;
    // One expression serves both operators: for `!=` with unequal values, false == false gives
    // True; for `==` with the same values, true == false gives False.
    return PyBool_FromLong((op == Py_EQ) == equal);
}

// An object equals itself here without a managed call, whatever the managed equality would have
// said.
PyObject* sealed_richcompare(PyObject* self, PyObject* other, int op, bool is_struct) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    if (other == self) return PyBool_FromLong(op == Py_EQ);
    return equality_of_handle(sealed_handle(self), other, op, is_struct);
}

// Released instances of the plain sealed types, for the next one made: wrappers of
// results are made and dropped at the rate of the calls that return them.
#if PYSH_HAS_INSTANCE_FREE_LIST
constexpr int kMostFreeInstances = 32;
// Entries are dead objects with no handle and no counted reference to their type. All types that
// pass `plain_sealed_type` share the list, so an entry may come back as an instance of another
// type.
PyObject* g_free_instances[kMostFreeInstances];
int g_free_instance_count = 0;

// These conditions make the memory interchangeable: same size, no items, no collector header in
// front, and the standard allocator at both ends. Heap types are excluded because their instances
// own a reference to the type, which the list would not release.
bool plain_sealed_type(PyTypeObject* type) {
    return type->tp_basicsize == static_cast<Py_ssize_t>(sizeof(PySealTpObject)) && type->tp_itemsize == 0 &&
           (type->tp_flags & (Py_TPFLAGS_HAVE_GC | Py_TPFLAGS_HEAPTYPE)) == 0 &&
           type->tp_alloc == PyType_GenericAlloc && type->tp_free == PyObject_Del;
}
#endif

void free_instance(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
#if PYSH_HAS_INSTANCE_FREE_LIST
    // With 32 entries held, the next instance released goes to `tp_free` as usual.
    if (g_free_instance_count < kMostFreeInstances && plain_sealed_type(type)) {
        g_free_instances[g_free_instance_count++] = self;
        return;
    }
#endif
    type->tp_free(self);
}

// The handle is taken out of the record first, so a recycled record never carries one. The memory
// is given up last: until then it is not on the free list, and a wrapper created while the handle
// is being released cannot take it over.
void sealed_dealloc(PyObject* self, bool is_struct) {
    auto* record = reinterpret_cast<PySealTpObject*>(self);
    void* handle = record->handle;
    record->handle = nullptr;
    // the type, not the dying object, names the failure: the object's own string
    // form would need the handle just released
    fn_release_handle_keeping_error(handle, is_struct, reinterpret_cast<PyObject*>(Py_TYPE(self)));
    free_instance(self);
}

// The managed run-time type as a Type object of the companion. A type handle that
// arrives together with a failure is released rather than left behind.
PyObject* run_time_type(void* handle, bool is_struct) {
    void* type_handle = nullptr;
    ObjectHost& host = ObjectHost::get_instance();
    if (is_struct) {
        host.get_stc_type(handle, &type_handle);
    } else {
        host.get_obj_type(handle, &type_handle);
    }
    if (PyErr_Occurred()) {
        PyShWrp_FreeGcHandlePtr(type_handle);
        return nullptr;
    }
    return wrpPye_tran_clr_to_py_FFFFFFF_Type(type_handle);
}

// On false, NotImplementedError is set and `*handle` must not be used, so callers return their
// failure value at once.
bool derivable_bound_handle(PyObject* self, void** handle) {
    if (fn_get_clr_obj_handle_from_attr(self, handle)) return true;
    PyErr_SetString(PyExc_NotImplementedError, kNotBound);
    return false;
}

// The object is untracked first, so a collection started by the releases below cannot traverse it
// half torn down. `type` is read beforehand because `self` is gone after `tp_free`, and its
// reference is dropped last because the instance may have been what kept the type alive.
void derivable_dealloc(PyObject* self, bool release_type) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    auto* record = reinterpret_cast<PyDerivlTpObject*>(self);
    Py_CLEAR(record->dict);
    if (record->weaklist != nullptr) PyObject_ClearWeakRefs(self);
    type->tp_free(self);
    if (release_type) Py_DECREF(type);
}

// A bound method of the rightmost-super proxy, or null with an error.
PyObject* rightmost_super_method(PyTypeObject* type, PyObject* obj, PyObject*& name_slot) {
    PyObject* name = PyShValue_Name(name_slot);
    if (name == nullptr) return nullptr;
    PyObject* proxy = super_rightmost_of(type, obj);
    if (proxy == nullptr) return nullptr;
    PyObject* method = PyObject_GetAttr(proxy, name);
    Py_DECREF(proxy);
    return method;
}

// Indexed by the comparison code, Py_LT (0) to Py_GE (5), so the order must not change; code 2
// selects the `EQ` name. The entries are addresses of the name slots, which are read when a
// comparison runs.
PyObject** const kRichCompareNames[] = {
    &PyWrpIdObject_LT, &PyWrpIdObject_LE, &PyWrpIdObject_EQ, &PyWrpIdObject_NE, &PyWrpIdObject_GT, &PyWrpIdObject_GE,
};

}  // namespace

PyObject* PySealTp_Alloc(PyTypeObject* type) {
#if PYSH_HAS_INSTANCE_FREE_LIST
    if (g_free_instance_count > 0 && plain_sealed_type(type)) {
        PyObject* self = g_free_instances[--g_free_instance_count];
        auto* record = reinterpret_cast<PySealTpObject*>(self);
        // `tp_alloc` returns zeroed fields, but a recycled record still has its old ones, so both
        // are reset here. `PyObject_Init` then sets the type and a reference count of 1.
        record->handle = nullptr;
        record->struct_flag = 0;
        return PyObject_Init(self, type);
    }
#endif
    return type->tp_alloc(type, 0);
}

extern "C" {

// The interpreter recognises these two names when it builds a type from a specification and takes
// their offsets as the places of the instance dictionary and the weak reference list.
PyMemberDef wrapPyDerivlTp_tp_members[] = {
    {const_cast<char*>("__dictoffset__"), T_PYSSIZET, offsetof(PyDerivlTpObject, dict), READONLY, nullptr},
    {const_cast<char*>("__weaklistoffset__"), T_PYSSIZET, offsetof(PyDerivlTpObject, weaklist), READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

// ---- reference types

void wrapClrObject_tp_dealloc(PyObject* self) { sealed_dealloc(self, false); }

PyObject* wrapClrObject_tp_str(PyObject* self) { return string_form(self, sealed_handle(self), false); }

Py_hash_t wrapClrObject_tp_hash(PyObject* self) { return wrapClrObject_get_hash(sealed_handle(self)); }

Py_hash_t wrapClrObject_get_hash(void* handle) {
    return hash_from_managed(ObjectHost::get_instance().get_hash_code_of_obj(handle));
}

PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return sealed_richcompare(self, other, op, false);
}

PyObject* wrapClrObject_get_tp_richcompare(void* handle, PyObject* other, int op) {
    return equality_of_handle(handle, other, op, false);
}

// Calling the type from Python runs `tp_new` and then this slot, whose -1 makes the call fail.
// Instances made directly with `PySealTp_Alloc` do not pass through here.
int wrapClrObject_tp_init_fault(PyObject*, PyObject*, PyObject*) {
    PyErr_SetString(PyExc_TypeError, "type has no available constructor");
    return -1;
}

PyObject* wrapClrObject_get_type(PyObject* self, PyObject*) { return run_time_type(sealed_handle(self), false); }

PyObject* wrapPySealTp_zrvsc2p_asserttp(PyObject*, PyObject*) { Py_RETURN_TRUE; }

// ---- value types

void wrapClrStruct_tp_dealloc(PyObject* self) { sealed_dealloc(self, true); }

PyObject* wrapClrStruct_tp_str(PyObject* self) { return string_form(self, sealed_handle(self), true); }

Py_hash_t wrapClrStruct_tp_hash(PyObject* self) {
    return hash_from_managed(ObjectHost::get_instance().get_hash_code_of_stc(sealed_handle(self)));
}

PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op) {
    return sealed_richcompare(self, other, op, true);
}

PyObject* wrapClrStruct_get_type(PyObject* self, PyObject*) { return run_time_type(sealed_handle(self), true); }

// ---- derivable interface types

#if PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
void wrapPyDerivlTp_tp_dealloc(PyObject* self) { derivable_dealloc(self, true); }
#endif

// The weak reference list is not visited, because the object does not own the references in it.
int wrapPyDerivlTp_tp_traverse(PyObject* self, visitproc visit, void* arg) {
#if PYSH_HEAPTYPE_TRAVERSE_VISITS_TYPE
    Py_VISIT(Py_TYPE(self));
#endif
    Py_VISIT(reinterpret_cast<PyDerivlTpObject*>(self)->dict);
    return 0;
}

// Only the dictionary can be dropped to break a cycle; the reference to the type has to last until
// deallocation.
int wrapPyDerivlTp_tp_clear(PyObject* self) {
    Py_CLEAR(reinterpret_cast<PyDerivlTpObject*>(self)->dict);
    return 0;
}

Py_hash_t wrapPyDerivlTp_tp_hash(PyObject* self) {
    void* handle;
    if (!derivable_bound_handle(self, &handle)) return -1;
    return wrapClrObject_get_hash(handle);
}

PyObject* wrapPyDerivlTp_tp_str(PyObject* self) {
    void* handle;
    if (!derivable_bound_handle(self, &handle)) return nullptr;
    return string_form(self, handle, false);
}

PyObject* wrapPyDerivlTp_tp_richcompare(PyObject* self, PyObject* other, int op) {
    if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
    void* handle;
    // The binding is checked before identity, so even `x == x` raises NotImplementedError for an
    // unbound object, while `x < x` has already answered NotImplemented.
    if (!derivable_bound_handle(self, &handle)) return nullptr;
    if (other == self) return PyBool_FromLong(op == Py_EQ);
    return equality_of_handle(handle, other, op, false);
}

// ---- forwarding for Python subclasses

PyObject* super_rightmost_of(PyTypeObject* type, PyObject* obj) {
    PyObject* start = reinterpret_cast<PyObject*>(type);
    PyObject* instance_order = Py_TYPE(obj)->tp_mro;
    PyObject* type_order = type->tp_mro;
    if (instance_order != nullptr && type_order != nullptr && PyTuple_Check(instance_order) &&
        PyTuple_Check(type_order)) {
        Py_ssize_t m_len = PyTuple_GET_SIZE(instance_order);
        Py_ssize_t b_len = PyTuple_GET_SIZE(type_order);
        Py_ssize_t j = -1;
        // The search skips index 0, the instance's own class, and the last entry, `object`. For an
        // instance of exactly `type`, j therefore stays -1 and `start` remains `type`.
        for (Py_ssize_t i = 1; i <= m_len - 2; ++i) {
            if (PyTuple_GET_ITEM(instance_order, i) == start) {
                j = i;
                break;
            }
        }
        if (j != -1 && j != m_len - 2 && b_len > 2) {
            Py_ssize_t k = 1;
            // Walks both orders in step while they agree. With an instance order of (Sub, I, B,
            // Mixin, object) and a type order of (I, B, object), j is 1, B matches at k = 1, and k
            // stops at 2. `start` becomes B, so super(B, obj) looks in Mixin next. If nothing
            // matches, k stays 1 and `start` is `type` itself.
            while (j + k < m_len - 1 && k < b_len - 1 &&
                   PyTuple_GET_ITEM(instance_order, j + k) == PyTuple_GET_ITEM(type_order, k)) {
                ++k;
            }
            start = PyTuple_GET_ITEM(type_order, k - 1);
        }
    }

    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_Builtins);
    PyObject* function_name = PyShValue_Name(PyWrpIdFuncName_Super);
    if (module_name == nullptr || function_name == nullptr) return nullptr;
    PyObject* super = PyShImport_ImportFunction(module_name, function_name);
    if (super == nullptr) return nullptr;
    PyObject* proxy = PyObject_CallFunctionObjArgs(super, start, obj, nullptr);
    Py_DECREF(super);
    return proxy;
}

PyObject* PyShRightmostSuper_Repr(PyTypeObject* type, PyObject* obj) {
    PyObject* method = rightmost_super_method(type, obj, PyWrpIdObject_Repr);
    if (method == nullptr) return nullptr;
    PyObject* result = PyObject_CallObject(method, nullptr);
    Py_DECREF(method);
    return result;
}

Py_hash_t PyShRightmostSuper_Hash(PyTypeObject* type, PyObject* obj) {
    PyObject* method = rightmost_super_method(type, obj, PyWrpIdObject_Hash);
    if (method == nullptr) return -1;
    // A class that defines `__eq__` without `__hash__` gets `__hash__` set to None. Calling None
    // would give a misleading error, so the usual "unhashable type" TypeError is raised instead.
    if (method == Py_None) {
        Py_DECREF(method);
        return PyObject_HashNotImplemented(obj);
    }
    PyObject* result = PyObject_CallObject(method, nullptr);
    Py_DECREF(method);
    if (result == nullptr) return -1;
    Py_ssize_t value = PyLong_AsSsize_t(result);
    Py_DECREF(result);
    if (value == -1 && PyErr_Occurred()) return -1;
    // as for the managed hash: -1 is reserved for failures
    return value == -1 ? -2 : static_cast<Py_hash_t>(value);
}

PyObject* PyShRightmostSuper_RichCompare(PyTypeObject* type, PyObject* obj, PyObject* other, int op) {
    // The range test also guards the index into the name table. A NotImplemented result of the
    // method is passed on unchanged, so the interpreter can still try the other operand.
    if (op < Py_LT || op > Py_GE) Py_RETURN_NOTIMPLEMENTED;
    PyObject* method = rightmost_super_method(type, obj, *kRichCompareNames[op]);
    if (method == nullptr) return nullptr;
    PyObject* result = PyObject_CallFunctionObjArgs(method, other, nullptr);
    Py_DECREF(method);
    return result;
}

int PyShRightmostSuper_Init(PyTypeObject* type, PyObject* obj, PyObject* args, PyObject* kwargs) {
    PyObject* method = rightmost_super_method(type, obj, PyWrpIdObject_Init);
    if (method == nullptr) return -1;
    PyObject* empty = nullptr;
    // `PyObject_Call` needs a tuple even when there are no arguments, while `kwargs` may be null.
    // `empty` records the tuple made here, so the caller's `args` is never released.
    if (args == nullptr) {
        empty = PyTuple_New(0);
        if (empty == nullptr) {
            Py_DECREF(method);
            return -1;
        }
        args = empty;
    }
    PyObject* result = PyObject_Call(method, args, kwargs);
    Py_XDECREF(empty);
    Py_DECREF(method);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

}  // extern "C"

#if !PYSH_HEAPTYPE_DEALLOC_RELEASES_TYPE
void wrapPyDerivlTp_tp_dealloc(PyObject* self, PyTypeObject* interface_type) {
    // The test is for the exact type, not for a subtype: releasing the type here for a subclass
    // instance as well would drop one reference too many.
    derivable_dealloc(self, Py_TYPE(self) == interface_type);
}
#endif
