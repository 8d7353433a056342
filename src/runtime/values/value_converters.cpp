/*
 * Converts GUIDs, version tuples and list-based out and by-reference parameters between Python
 * objects and plain records. GUIDs travel in both directions as the 16 bytes of `bytes_le`, and
 * versions as a count with up to four parts, where -1 stands for None. For a list parameter, a
 * converter first checks the list and stores a borrowed pointer to it; after the managed call
 * fn_push_parbyref_outvalue puts the result into that list. The list must therefore stay alive
 * from the first step to the last.
 */
#include "runtime/values/value_converters.h"

#include <climits>
#include <cstring>

#include "runtime/errors/import_helpers.h"
#include "runtime/values/scalar_converters.h"

namespace {

constexpr Py_ssize_t kGuidSize = 16;
constexpr Py_ssize_t kMaxVersionParts = 4;

// Returns a new reference that the caller releases, or null with an exception set.
PyObject* import_uuid_type() {
    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_Uuid);
    PyObject* type_name = PyShValue_Name(PyWrpIdTypeName_Uuid);
    if (module_name == nullptr || type_name == nullptr) return nullptr;
    return PyShImport_ImportType(module_name, type_name);
}

int read_version_part(PyObject* item, int32_t* out) {
    // Subclasses of int pass too, so True is read as 1.
    if (!PyLong_Check(item)) {
        PyErr_Format(PyExc_ValueError, "an element of a version number tuple must be integer, not %.200s",
                     Py_TYPE(item)->tp_name);
        return 0;
    }
    long value = PyLong_AsLong(item);
    // -1 is both the error mark and a possible value. An item of 2**70 leaves an OverflowError
    // pending and stops here, while a real -1 goes on to the negative test.
    if (value == -1 && PyErr_Occurred()) return 0;
    if (value < 0) {
        PyErr_Format(PyExc_ValueError, "an element of a version number tuple must be greater or equal zero, not %zd",
                     static_cast<Py_ssize_t>(value));
        return 0;
    }
    // A C long is 64 bits wide here: a part beyond the managed 32 bits must not wrap.
    if (value > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "an element of a version number tuple must be at most %d, not %ld",
                     INT32_MAX, value);
        return 0;
    }
    *out = static_cast<int32_t>(value);
    return 1;
}

}  // namespace

extern "C" {

// Reads the attribute without testing the type of `obj`; fn_conv_py_uuid_to_clr_guid adds that
// test. `out` must have room for 16 bytes and is written only once the attribute has proved to be
// bytes of that size.
int fn_conv_py_uuid_to_clr_guid_value(PyObject* obj, uint8_t* out) {
    PyObject* name = PyShValue_Name(PyWrpIdUuid_BytesLe);
    if (name == nullptr) return 0;
    PyObject* bytes = PyObject_GetAttr(obj, name);
    if (bytes == nullptr) return 0;
    char* data;
    Py_ssize_t size;
    if (PyBytes_AsStringAndSize(bytes, &data, &size) < 0) {
        Py_DECREF(bytes);
        return 0;
    }
    if (size != kGuidSize) {
        PyErr_Format(PyExc_ValueError, "the value of 'bytes_le' must be %zd bytes long, not %zd", kGuidSize, size);
        Py_DECREF(bytes);
        return 0;
    }
    // Copy before the release: `data` points into `bytes`, which may be freed by the next line.
    std::memcpy(out, data, kGuidSize);
    Py_DECREF(bytes);
    return 1;
}

int fn_conv_py_uuid_to_clr_guid(PyObject* obj, uint8_t* out) {
    PyObject* uuid_type = import_uuid_type();
    if (uuid_type == nullptr) return 0;
    int is_uuid = PyObject_IsInstance(obj, uuid_type);
    Py_DECREF(uuid_type);
    if (is_uuid < 0) return 0;
    if (is_uuid == 0) {
        PyErr_Format(PyExc_TypeError, "can't build Guid from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    return fn_conv_py_uuid_to_clr_guid_value(obj, out);
}

// The result is dropped, so a caller has to look for a pending exception; after a failure the
// bytes at `out` are unwritten.
void fn_read_py_guid(PyObject* obj, uint8_t* out) { fn_conv_py_uuid_to_clr_guid_value(obj, out); }

PyObject* fn_conv_clr_guid_to_py_uuid(const uint8_t* bytes) {
    PyObject* keyword = PyShValue_Name(PyWrpIdUuid_BytesLe);
    if (keyword == nullptr) return nullptr;
    PyObject* uuid_type = import_uuid_type();
    if (uuid_type == nullptr) return nullptr;
    PyObject* result = nullptr;
    // Makes the call uuid.UUID(bytes_le=value). The positional tuple is empty because `bytes_le`
    // has to go by keyword. The three objects are tested together, so the clean-up below must
    // accept nulls.
    PyObject* args = PyTuple_New(0);
    PyObject* kwargs = PyDict_New();
    PyObject* value = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes), kGuidSize);
    if (args != nullptr && kwargs != nullptr && value != nullptr && PyDict_SetItem(kwargs, keyword, value) == 0) {
        result = PyObject_Call(uuid_type, args, kwargs);
    }
    Py_XDECREF(value);
    Py_XDECREF(kwargs);
    Py_XDECREF(args);
    Py_DECREF(uuid_type);
    return result;
}

PyObject* fn_write_py_guid(const uint8_t* bytes) { return fn_conv_clr_guid_to_py_uuid(bytes); }

int fn_conv_py_tuple_to_clr_version(PyObject* obj, PySysVersionArg* out) {
    if (obj == Py_None) {
        out->count = -1;
        return 1;
    }
    if (!PyTuple_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "a tuple or None is required, not '%.200s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    Py_ssize_t size = PyTuple_GET_SIZE(obj);
    if (size < 2 || size > kMaxVersionParts) {
        PyErr_Format(PyExc_ValueError,
                     "a version number tuple must contains at least 2 and at most %zd elements (%zd given)",
                     kMaxVersionParts, size);
        return 0;
    }
    // Parts are gathered locally so that a bad item leaves `out` untouched. The zero fill covers
    // the absent ones: (3, 11) gives count 2 and parts 3, 11, 0, 0.
    int32_t parts[kMaxVersionParts] = {};
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (!read_version_part(PyTuple_GET_ITEM(obj, i), &parts[i])) return 0;
    }
    out->count = static_cast<int32_t>(size);
    std::memcpy(out->parts, parts, sizeof(parts));
    return 1;
}

PyObject* fn_write_py_sysversion(const PySysVersionArg* version) {
    if (version->count == -1) Py_RETURN_NONE;
    // This range test keeps the loop below within the four entries of `parts`. A count of 0 passes
    // and gives an empty tuple.
    if (version->count < 0 || version->count > kMaxVersionParts) {
        PyErr_Format(PyExc_ValueError, "a version number has from 0 to 4 parts, not %d", version->count);
        return nullptr;
    }
    PyObject* tuple = PyTuple_New(version->count);
    if (tuple == nullptr) return nullptr;
    for (int32_t i = 0; i < version->count; ++i) {
        PyObject* part = PyLong_FromLong(version->parts[i]);
        if (part == nullptr) {
            // Releasing a partly filled tuple is allowed: its unset slots are null and the parts
            // already stored are freed with it.
            Py_DECREF(tuple);
            return nullptr;
        }
        // Takes over the reference to `part`, so there is no release in the loop.
        PyTuple_SET_ITEM(tuple, i, part);
    }
    return tuple;
}

int fn_conv_py_orefpar_to_clr_orefpar(PyObject* obj, PyObject** out) {
    if (!PyList_CheckExact(obj)) {
        PyErr_Format(PyExc_TypeError, "argument should be empty list, not '%.200s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    *out = obj;
    return 1;
}

// Runs the nested converter on the first item and writes through `out->out`, so both of those
// fields must be set beforehand. `out->list` is borrowed, and it is already set if the conversion
// then fails.
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* obj, PyParamByRef* out) {
    if (!PyList_CheckExact(obj) || PyList_GET_SIZE(obj) == 0) {
        PyErr_Format(PyExc_TypeError, "argument should be list contains default value, not '%.200s'",
                     Py_TYPE(obj)->tp_name);
        return 0;
    }
    out->list = obj;
    // The converter may run Python code that changes the list: hold the item meanwhile.
    PyObject* item = Py_NewRef(PyList_GET_ITEM(obj, 0));
    int converted = out->converter(item, out->out);
    Py_DECREF(item);
    // Only an answer of exactly 1 counts as success, so a nested converter may not signal it with
    // another nonzero value.
    return converted == 1 ? 1 : 0;
}

// Returns 0, or -1 with an exception set. The size is read at this moment because the list may
// have changed during the call: [] becomes [v], and [a, b] becomes [v, b].
int fn_push_parbyref_outvalue(PyObject* list, PyObject* value) {
    // PyList_SetItem takes over `value` even when it fails, whereas PyList_Append adds its own
    // reference, hence the release on that path alone.
    if (PyList_GET_SIZE(list) > 0) return PyList_SetItem(list, 0, value);
    int appended = PyList_Append(list, value);
    Py_DECREF(value);
    return appended;
}

}  // extern "C"
