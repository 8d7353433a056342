// Iterator, collection, list, sequence and type-lookup callbacks over Python objects.
//
// Status codes: element access 0 done, -2 index out of range (IndexError pending),
// -1 other error; search the index, -1 absent (no error), -2 error; membership
// 1, 0, -1; iteration 0 item, 1 end, 2 error. Objects passed in are borrowed,
// values passed into the list and sequence callbacks are consumed.
#include <climits>
#include <cstdint>

#include "runtime/callbacks/callback_tables.h"
#include "runtime/objects/handles.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/objects/tethra_capsule.h"
#include "runtime/values/variant_classification.h"

extern "C" {
// The registered type-name arrays that `fn_gettpextrabind_of` indexes: each entry is
// a null-terminated array of names (module, type, nested types), and the table ends
// with a null entry. No type is registered yet, so it holds only that end.
extern ORBYTE_EXPORT_DATA PyObject** const* PyWrpIdUcsbTpNamesGlobAreaSign;
}

namespace {

PyObject** const kNoRegisteredTypeNames[1] = {nullptr};

constexpr char kExtraBindMethod[] = "_zrvsc2p_gettpextrabind";
constexpr char kExtraTieMethod[] = "_zrvsc2p_gettpextratie";

int32_t length_in_range(Py_ssize_t length) {
    if (length < 0) return -1;
    if (length > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", length);
        return -1;
    }
    return static_cast<int32_t>(length);
}

// -2 for an index out of range, -1 for any other pending error.
int access_failure() { return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1; }

// The managed side hands None as a null object now and then; a null must never
// reach a list slot or a comparison.
PyObject* value_or_none(PyObject* value) { return value != nullptr ? value : Py_NewRef(Py_None); }

PyObject* call_list_method(PyObject* list, PyObject*& name_slot, PyObject* argument) {
    PyObject* name = PyShValue_Name(name_slot);
    if (name == nullptr) return nullptr;
    return PyObject_CallMethodObjArgs(list, name, argument, nullptr);
}

// A wrapper handed out by handle (kinds 0 and 1) must outlive the callback, since
// the managed side reads the handle after it returns. A sequence that keeps its
// items keeps the wrapper alive; one that makes its items on demand leaves the
// callback the only owner, and the wrapper is then parked until the next call of
// the callback on the same thread (the managed side has taken the object behind
// the handle by then). The slot lives in the thread state's dictionary: a call
// nested in `__getitem__`, or another thread running while `__getitem__` runs,
// parks its own wrapper without losing this one, and the interpreter releases
// what a thread left parked when the thread ends.
constexpr char kParkedItemKey[] = "zorvik.orbyte.parked_sequence_item";

PyObject* parked_item_key() {
    static PyObject* key = PyUnicode_InternFromString(kParkedItemKey);
    return key;
}

// The calling thread's parking slot (borrowed dictionary), or null with an error.
PyObject* parking_dict() {
    PyObject* dict = PyThreadState_GetDict();
    if (dict == nullptr && !PyErr_Occurred()) {
        PyErr_SetString(PyExc_RuntimeError, "no thread state to park a sequence item in");
    }
    return dict;
}

// Lets the wrapper an earlier call of this thread parked go; whatever the release
// raises is reported, and an error pending on entry is kept.
void release_parked_item() {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyObject* dict = PyThreadState_GetDict();
    PyObject* key = parked_item_key();
    if (dict != nullptr && key != nullptr) {
        if (PyDict_GetItemWithError(dict, key) != nullptr) {
            if (PyDict_DelItem(dict, key) < 0) PyErr_WriteUnraisable(key);
        }
    }
    PyErr_Clear();
    PyErr_Restore(type, value, traceback);
}

// 0, or -1 with an error pending (the item is released then: the managed side
// is told the read failed and never looks at its handle).
int release_handle_item(PyObject* item) {
    if (Py_REFCNT(item) > 1) {
        Py_DECREF(item);
        return 0;
    }
    PyObject* dict = parking_dict();
    PyObject* key = parked_item_key();
    // replaces, and so releases, what a nested call of this thread parked
    int stored = dict != nullptr && key != nullptr ? PyDict_SetItem(dict, key, item) : -1;
    Py_DECREF(item);
    return stored;
}

// The comparison of the sequence callbacks; null items raise "item is null".
int item_equals(PyObject* sequence, Py_ssize_t index, PyObject* value) {
    PyObject* item = PySequence_GetItem(sequence, index);
    if (item == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_IndexError, "item is null");
        return -1;
    }
    int equal = PyObject_RichCompareBool(item, value, Py_EQ);
    Py_DECREF(item);
    return equal;
}

bool has_type_names(PyObject* const* names) {
    if (names != nullptr && names[0] != nullptr && names[1] != nullptr) return true;
    PyErr_SetString(PyExc_ValueError, "a type name array needs a module name and a type name");
    return false;
}

// The extra-binding handle of a Python type: its method `method_text` returns a
// safe target handle, whose handle is returned (kept alive by `*out`). Whatever
// the method returned goes to the managed side in `*out`, which releases it.
// `flag` non-zero asks for a quiet lookup: import and call failures (the capsule
// import included) and a result of the wrong kind give null with no error.
void* type_extra_handle(PyObject* const* names, int32_t flag, PyObject** out, PyObject*& method_slot,
                        const char* method_text) {
    *out = nullptr;
    if (!has_type_names(names)) return nullptr;
    PyObject* method = PyShValue_Name(method_slot);
    if (method == nullptr) return nullptr;

    PyObject* result = nullptr;
    if (fn_tethra_capsule_ready()) {
        PyObject* type = PyShImport_ImportTypeEx(names);
        if (type != nullptr) {
            result = PyObject_CallMethodObjArgs(type, method, nullptr);
            Py_DECREF(type);
        }
    }
    if (result == nullptr) {
        if (flag != 0) PyErr_Clear();
        return nullptr;
    }
    *out = result;
    if (!fn_is_safe_target_handle(result)) {
        if (flag == 0) {
            PyErr_Format(PyExc_TypeError, "The %s method is expected to return a target object safe handle, not '%.200s'",
                         method_text, Py_TYPE(result)->tp_name);
        }
        return nullptr;
    }
    void* handle = fn_safe_target_handle_value(result);
    if (handle == nullptr && flag != 0) {
        PyErr_Format(PyExc_ValueError, "The method '%s' returned a handle that is not set to an object instance (NULL)",
                     method_text);
    }
    return handle;
}

}  // namespace

extern "C" {

PyObject** const* PyWrpIdUcsbTpNamesGlobAreaSign = kNoRegisteredTypeNames;

// ---- iteration

int fn_clbk_iter_next(PyObject* iterator, PyObject** item, VariantArg* value) {
    *item = nullptr;
    // PyIter_Next calls the next slot without looking: a non-iterator would crash it
    if (!PyIter_Check(iterator)) {
        PyErr_Format(PyExc_TypeError, "'%.200s' object is not an iterator", Py_TYPE(iterator)->tp_name);
        return 2;
    }
    PyObject* next = PyIter_Next(iterator);
    if (next == nullptr) return PyErr_Occurred() ? 2 : 1;
    if (!fn_conv_py_variant_to_clr_variant(next, value)) {
        Py_DECREF(next);
        return 2;
    }
    *item = next;
    return 0;
}

// ---- collections

int32_t fn_clbk_ucol_list_length(PyObject* list) { return length_in_range(PyList_Size(list)); }

int fn_clbk_ucol_remove_at(PyObject* list, int32_t index) {
    // list.pop counts a negative index from the end; for the managed side it is
    // simply out of range
    if (index < 0) {
        PyErr_SetString(PyExc_IndexError, "pop index out of range");
        return -2;
    }
    PyObject* position = PyLong_FromLong(index);
    if (position == nullptr) return -1;
    PyObject* removed = call_list_method(list, PyWrpIdList_Pop, position);
    Py_DECREF(position);
    if (removed == nullptr) return access_failure();
    Py_DECREF(removed);
    return 0;
}

int fn_clbk_ucol_clear(PyObject* list) {
    PyObject* name = PyShValue_Name(PyWrpIdList_Clear);
    if (name == nullptr) return -1;
    PyObject* result = PyObject_CallMethodObjArgs(list, name, nullptr);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

int32_t fn_clbk_ucol_sequence_length(PyObject* sequence) { return length_in_range(PySequence_Size(sequence)); }

PyObject* fn_clbk_ucol_get_enumerator(PyObject* iterable) {
    PyObject* iterator = PyObject_GetIter(iterable);
    if (iterator != nullptr && PyIter_Check(iterator)) return iterator;
    Py_XDECREF(iterator);
    if (iterator != nullptr || !PyErr_Occurred()) {
        PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(iterable)->tp_name);
    }
    return nullptr;
}

int32_t fn_clbk_ucol_object_length(PyObject* obj) { return length_in_range(PyObject_Size(obj)); }

int fn_clbk_ucol_get_unicode_bytes(PyObject* str, PyObject** holder, int32_t* count, const uint16_t** units) {
    if (!PyUnicode_Check(str)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(str)->tp_name);
        return 0;
    }
    if (PyShUnicode_Ready(str) < 0) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    PyObject* encoded = PyUnicode_AsUTF16String(str);
    if (encoded == nullptr) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        return 0;
    }
    if (!PyBytes_Check(encoded)) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'", Py_TYPE(encoded)->tp_name);
        Py_DECREF(encoded);
        return 0;
    }
    // the encoding starts with a two-byte byte-order mark
    int32_t unit_count = length_in_range((PyBytes_GET_SIZE(encoded) - 2) / 2);
    if (unit_count < 0) {
        Py_DECREF(encoded);
        return 0;
    }
    *holder = encoded;
    *count = unit_count;
    *units = reinterpret_cast<const uint16_t*>(PyBytes_AS_STRING(encoded) + 2);
    return 1;
}

// ---- lists of objects

int fn_refuse_vanished_list_item(int32_t index) {
    PyErr_Format(PyExc_RuntimeError, "the list item %d was taken out of the list while it was read",
                 static_cast<int>(index));
    return -1;
}

int fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* out) {
    PyObject* item = PyList_GetItem(list, index);  // borrowed; negative indexes are out of range
    if (item == nullptr) return access_failure();
    // The classification runs Python code (isinstance, the handle lookup) that may
    // take the item out of the list; every kind of value borrows from the item.
    Py_INCREF(item);
    int status = fn_conv_py_variant_to_clr_variant(item, out) ? 0 : -1;
    if (status == 0 && Py_REFCNT(item) == 1) status = fn_refuse_vanished_list_item(index);
    Py_DECREF(item);
    return status;
}

int fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* value) {
    // takes over the value whether it succeeds or not
    if (PyList_SetItem(list, index, value_or_none(value)) < 0) return access_failure();
    return 0;
}

int fn_clbk_olist_add(PyObject* list, PyObject* value) {
    value = value_or_none(value);
    int appended = PyList_Append(list, value);
    Py_DECREF(value);
    if (appended < 0) return -1;
    return length_in_range(PyList_GET_SIZE(list));
}

int fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* value) {
    value = value_or_none(value);
    // as list.insert: a negative position counts from the end, positions beyond
    // the ends insert at the ends
    int inserted = PyList_Insert(list, index, value);
    Py_DECREF(value);
    return inserted < 0 ? -1 : 0;
}

int fn_clbk_olist_remove(PyObject* list, PyObject* value) {
    value = value_or_none(value);
    PyObject* result = call_list_method(list, PyWrpIdList_Remove, value);
    Py_DECREF(value);
    if (result == nullptr) return -1;
    Py_DECREF(result);
    return 0;
}

int fn_clbk_olist_contains(PyObject* list, PyObject* value) {
    value = value_or_none(value);
    PyObject* result = call_list_method(list, PyWrpIdList_Index, value);
    Py_DECREF(value);
    if (result == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError) || PyShlErr_IsInterruption()) return -1;
        PyErr_Clear();
        return 0;
    }
    Py_DECREF(result);
    return 1;
}

int fn_clbk_olist_index_of(PyObject* list, PyObject* value) {
    value = value_or_none(value);
    PyObject* result = call_list_method(list, PyWrpIdList_Index, value);
    Py_DECREF(value);
    if (result == nullptr) {
        if (!PyErr_ExceptionMatches(PyExc_ValueError) || PyShlErr_IsInterruption()) return -2;
        PyErr_Clear();
        return -1;
    }
    Py_ssize_t index;
    int converted = fn_conv_py_obj_to_ssize_t(result, &index);
    Py_DECREF(result);
    if (!converted) return -2;
    if (index < INT32_MIN || index > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", index);
        return -2;
    }
    // a negative answer would read as "absent" or "error" on the managed side
    if (index < 0) {
        PyErr_Format(PyExc_ValueError, "index() answered a negative position (%zi)", index);
        return -2;
    }
    return static_cast<int>(index);
}

// ---- read-only sequences of objects

int fn_clbk_oseq_get_item(PyObject* sequence, int32_t index, VariantArg* out) {
    release_parked_item();
    // PySequence_GetItem would count a negative index from the end
    if (index < 0) {
        PyErr_SetString(PyExc_IndexError, "sequence index out of range");
        return -2;
    }
    PyObject* item = PySequence_GetItem(sequence, index);
    if (item == nullptr) return access_failure();
    if (!fn_conv_py_variant_to_clr_variant(item, out)) {
        Py_DECREF(item);
        return -1;
    }
    // Kinds 2 and up hand the new reference over with the value itself; the
    // managed side releases it through the object-API table.
    if ((out->kind == 0 || out->kind == 1) && release_handle_item(item) < 0) return -1;
    return 0;
}

int fn_clbk_oseq_contains(PyObject* sequence, PyObject* value) {
    value = value_or_none(value);
    int result = 0;
    for (Py_ssize_t i = 0;; ++i) {
        Py_ssize_t size = PySequence_Size(sequence);  // read again: the comparison may change it
        if (size < 0) {
            result = -1;
            break;
        }
        if (i >= size) break;
        int equal = item_equals(sequence, i, value);
        if (equal != 0) {
            result = equal;
            break;
        }
    }
    Py_DECREF(value);
    return result;
}

int fn_clbk_oseq_index_of(PyObject* sequence, PyObject* value) {
    value = value_or_none(value);
    int result = -1;
    Py_ssize_t size = PySequence_Size(sequence);
    if (size < 0) result = -2;
    for (Py_ssize_t i = 0; i < size; ++i) {
        int equal = item_equals(sequence, i, value);
        if (equal < 0) {
            result = -2;
            break;
        }
        if (equal > 0) {
            if (i > INT32_MAX) {
                PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", i);
                result = -2;
            } else {
                result = static_cast<int>(i);
            }
            break;
        }
    }
    Py_DECREF(value);
    return result;
}

// ---- Python types named by the managed side

void* fn_gettpextrabind_of(int32_t index, int32_t flag, PyObject** out) {
    *out = nullptr;
    PyObject** const* table = PyWrpIdUcsbTpNamesGlobAreaSign;
    Py_ssize_t count = 0;
    while (table != nullptr && table[count] != nullptr) ++count;
    // Whatever the flag, an index the table does not have means the two sides
    // disagree about the registered types: that is never answered quietly.
    if (index < 0 || index >= count) {
        PyErr_Format(PyExc_IndexError, "the type index (%d) is out of range: %zd type name arrays are registered",
                     static_cast<int>(index), count);
        return nullptr;
    }
    return type_extra_handle(table[index], flag, out, PyWrpIdCastMeth_GetTpExtraBind, kExtraBindMethod);
}

void* fn_gettpextratie(PyObject* const* names, int32_t flag, PyObject** out) {
    return type_extra_handle(names, flag, out, PyWrpIdCastMeth_GetTpExtraTie, kExtraTieMethod);
}

PyObject* fn_from_obj_and_pytype(PyObject* const* names, VariantArg* value) {
    if (value == nullptr) Py_RETURN_NONE;
    PyObject* type = has_type_names(names) ? PyShImport_ImportTypeEx(names) : nullptr;
    if (type == nullptr) {
        PyShWrp_FreeTwinOriginObj(value);
        return nullptr;
    }
    PyObject* result =
        fn_conv_clr_twinorgntp_to_py_twinorgntp_of_externtp(*value, reinterpret_cast<PyTypeObject*>(type));
    Py_DECREF(type);
    return result;
}

PyObject* fn_from_enum_and_pytype(PyObject* const* names, PyObject* value) {
    value = value_or_none(value);
    PyObject* type = has_type_names(names) ? PyShImport_ImportTypeEx(names) : nullptr;
    PyObject* member = nullptr;
    if (type != nullptr) {
        member = PyObject_CallFunctionObjArgs(type, value, nullptr);
        Py_DECREF(type);
    }
    Py_DECREF(value);
    return member;
}

callback_t m_py_iter_callbacks[1] = {
    reinterpret_cast<callback_t>(&fn_clbk_iter_next),
};

callback_t m_py_ucol_callbacks[7] = {
    reinterpret_cast<callback_t>(&fn_clbk_ucol_list_length),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_remove_at),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_clear),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_sequence_length),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_get_enumerator),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_object_length),
    reinterpret_cast<callback_t>(&fn_clbk_ucol_get_unicode_bytes),
};

callback_t m_py_olist_callbacks[7] = {
    reinterpret_cast<callback_t>(&fn_clbk_olist_get_item),
    reinterpret_cast<callback_t>(&fn_clbk_olist_set_item),
    reinterpret_cast<callback_t>(&fn_clbk_olist_add),
    reinterpret_cast<callback_t>(&fn_clbk_olist_insert),
    reinterpret_cast<callback_t>(&fn_clbk_olist_remove),
    reinterpret_cast<callback_t>(&fn_clbk_olist_contains),
    reinterpret_cast<callback_t>(&fn_clbk_olist_index_of),
};

callback_t m_py_oseq_callbacks[3] = {
    reinterpret_cast<callback_t>(&fn_clbk_oseq_get_item),
    reinterpret_cast<callback_t>(&fn_clbk_oseq_contains),
    reinterpret_cast<callback_t>(&fn_clbk_oseq_index_of),
};

callback_t m_py_tpfuncs_callbacks[4] = {
    reinterpret_cast<callback_t>(&fn_gettpextrabind_of),
    reinterpret_cast<callback_t>(&fn_gettpextratie),
    reinterpret_cast<callback_t>(&fn_from_obj_and_pytype),
    reinterpret_cast<callback_t>(&fn_from_enum_and_pytype),
};

}  // extern "C"
