/*
 * Fills the records through which the managed side reads a str, buffer, character or path, and
 * turns a single UTF-16 code unit back into a str. The string and path routes end in
 * fn_conv_py_string_to_clr_string_value, which points the record at the characters inside the str,
 * so that str must outlive the record's use. A path is first decoded to a new str, which the
 * record then holds as its temporary. Buffers are held through a Py_buffer: `acquired` becomes 1
 * as soon as the view is taken, and from then on the caller must release it, even when a later
 * check fails.
 */
#include "runtime/values/string_converters.h"

#include <climits>
#include <cstring>

#include "runtime/errors/errors.h"
#include "runtime/errors/import_helpers.h"
#include "runtime/values/scalar_converters.h"

namespace {

constexpr Py_ssize_t kMaxBufferLength = INT32_MAX;

#if !PYSH_HAS_FSPATH_PROTOCOL
// Without os.PathLike, a pathlib path is taken by its str().
PyObject* decode_path_without_fspath(PyObject* obj) {
    // Bytes are decoded by the file system encoding. PyUnicode_FSDecoder is itself an "O&"
    // converter: 0 means failure with the exception set, and otherwise `decoded` holds a new
    // reference.
    if (PyBytes_Check(obj)) {
        PyObject* decoded = nullptr;
        if (!PyUnicode_FSDecoder(obj, &decoded)) return nullptr;
        return decoded;
    }
    PyObject* module_name = PyShValue_Name(PyWrpIdModuleName_PathLib);
    PyObject* type_name = PyShValue_Name(PyWrpIdTypeName_PurePath);
    if (module_name == nullptr || type_name == nullptr) return nullptr;
    PyObject* pure_path = PyShImport_ImportType(module_name, type_name);
    if (pure_path == nullptr) return nullptr;
    int is_path = PyObject_IsInstance(obj, pure_path);
    Py_DECREF(pure_path);
    // PyObject_IsInstance answers -1 with its own exception pending, which must not be replaced by
    // the TypeError below.
    if (is_path < 0) return nullptr;
    if (is_path == 0) {
        PyErr_Format(PyExc_TypeError, "path should be string, bytes, or os.PathLike, not %.200s",
                     Py_TYPE(obj)->tp_name);
        return nullptr;
    }
    return PyObject_Str(obj);
}
#endif

// Returns a new reference to a str, or null with an exception set. With the os.PathLike protocol
// PyUnicode_FSDecoder handles bytes and `__fspath__` alike, so no pathlib import is needed.
PyObject* decode_path(PyObject* obj) {
#if PYSH_HAS_FSPATH_PROTOCOL
    PyObject* decoded = nullptr;
    if (!PyUnicode_FSDecoder(obj, &decoded)) return nullptr;
    return decoded;
#else
    return decode_path_without_fspath(obj);
#endif
}

// The exporters whose item read gives exactly the value of each item of their buffer
// as a Python int or float (numpy's own floats are float subclasses; its integers are
// not ints, which the element converters refuse). Only C types qualify: a Python
// subclass may read its items its own way.
bool is_c_type(PyTypeObject* type) {
    // A type without the heap flag is defined statically in C. A heap type may come from a Python
    // `class` statement or from C; only the immutable flag tells them apart, so where that flag
    // does not exist every heap type is refused.
    if (!(type->tp_flags & Py_TPFLAGS_HEAPTYPE)) return true;
#ifdef Py_TPFLAGS_IMMUTABLETYPE
    return (type->tp_flags & Py_TPFLAGS_IMMUTABLETYPE) != 0;
#else
    return false;
#endif
}

bool reads_items_as_buffer(PyObject* obj, char kind) {
    if (PyMemoryView_Check(obj)) return true;
    PyTypeObject* type = Py_TYPE(obj);
    if (!is_c_type(type)) return false;
    // The name comparison is sound only after is_c_type: a Python class can choose its own name,
    // but it does not pass that test.
    if (std::strcmp(type->tp_name, "array.array") == 0) return true;
    return kind == 'f' && std::strcmp(type->tp_name, "numpy.ndarray") == 0;
}

// The kind ('i' signed, 'u' unsigned, 'f' floating) and size of a struct format of one
// item in the native byte order, or kind 0. `native` admits the native sizes alone (a
// memoryview reads no item of another format).
char format_kind(const char* format, bool native, Py_ssize_t* size) {
    // The buffer protocol defines a null format as unsigned bytes.
    if (format == nullptr) format = "B";
    bool standard = false;
    switch (*format) {
        case '@':
            ++format;
            break;
        case '=':
#if PY_BIG_ENDIAN
        case '>':
        case '!':
#else
        case '<':
#endif
            // '=' and the explicit order marks select the standard sizes, so a memoryview is
            // refused here even when the byte order matches.
            if (native) return 0;
            standard = true;
            ++format;
            break;
        default:
            break;
    }
    // Exactly one item code may remain: "i" passes, while "2i", "ii" and an empty format give 0.
    // The first test also keeps format[1] from being read past the end of an empty string.
    if (format[0] == '\0' || format[1] != '\0') return 0;
    switch (format[0]) {
        case 'b': *size = 1; return 'i';
        case 'B': *size = 1; return 'u';
        case 'h': *size = 2; return 'i';
        case 'H': *size = 2; return 'u';
        case 'i': *size = 4; return 'i';
        case 'I': *size = 4; return 'u';
        // The size of 'l' depends on the prefix: "=l" is 4 bytes, while "l" and "@l" follow the C
        // long, which is 8 bytes on 64-bit Linux and 4 on Windows.
        case 'l': *size = standard ? 4 : static_cast<Py_ssize_t>(sizeof(long)); return 'i';
        case 'L': *size = standard ? 4 : static_cast<Py_ssize_t>(sizeof(unsigned long)); return 'u';
        case 'q': *size = 8; return 'i';
        case 'Q': *size = 8; return 'u';
        // 'n' and 'N' exist only with native sizes, so after a standard prefix the kind is 0
        // although `size` has been written.
        case 'n': *size = static_cast<Py_ssize_t>(sizeof(Py_ssize_t)); return standard ? 0 : 'i';
        case 'N': *size = static_cast<Py_ssize_t>(sizeof(size_t)); return standard ? 0 : 'u';
        case 'f': *size = 4; return 'f';
        case 'd': *size = 8; return 'f';
        default: return 0;
    }
}

}  // namespace

extern "C" {

int fn_conv_py_string_to_clr_string_value(PyObject* str, PyStringArg* out) {
    if (PyShUnicode_Ready(str) < 0) {
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    int kind = static_cast<int>(PyUnicode_KIND(str));
    if (kind != PyUnicode_1BYTE_KIND && kind != PyUnicode_2BYTE_KIND && kind != PyUnicode_4BYTE_KIND) {
        PyErr_Format(PyExc_TypeError, "unknown unicode encoding '%i'", kind);
        return 0;
    }
    Py_ssize_t length = PyUnicode_GET_LENGTH(str);
    // The managed length is 32 bits wide.
    if (length > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", length);
        return 0;
    }
    // The length counts code points, not UTF-16 units, and the kind constants equal the bytes per
    // character. A str of "a" and one emoji gives length 2 and unit_size 4.
    out->length = static_cast<int32_t>(length);
    out->unit_size = kind;
    out->chars = PyUnicode_DATA(str);
    return 1;
}

int fn_conv_py_string_to_clr_string(PyObject* obj, PyStringArg* out) {
    if (obj == Py_None) {
        out->length = -1;
        return 1;
    }
    if (!PyUnicode_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "can't build String from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    return fn_conv_py_string_to_clr_string_value(obj, out);
}

int fn_read_py_string(PyObject* str, PyStringArg* out) { return fn_conv_py_string_to_clr_string_value(str, out); }

int32_t fn_get_sizeof_py_byffer() { return static_cast<int32_t>(sizeof(Py_buffer)); }

// A zeroed view has a null `obj`, for which PyBuffer_Release does nothing, so a view that was
// never filled can still be released.
void fn_create_py_byffer(Py_buffer* view) { std::memset(view, 0, sizeof(Py_buffer)); }

void fn_release_py_buffer(Py_buffer* view) { PyBuffer_Release(view); }

int fn_read_py_buffer(PyObject* obj, PyBytesArg* out) {
    if (PyObject_GetBuffer(obj, out->view, PyBUF_SIMPLE) < 0) {
        PyErr_Clear();
        PyErr_SetString(PyExc_BufferError, "can't get internal buffer");
        return 0;
    }
    // Set before the remaining checks, because the exporter is locked from here on and the caller
    // must release the view even if this function returns 0.
    out->acquired = 1;
    if (!PyBuffer_IsContiguous(out->view, 'C')) {
        PyErr_SetString(PyExc_BufferError, "buffer is not contiguous");
        return 0;
    }
    if (out->view->len > kMaxBufferLength) {
        PyErr_SetString(PyExc_BufferError, "buffer is too long");
        return 0;
    }
    out->data = out->view->buf;
    out->length = out->view->len;
    return 1;
}

int fn_read_py_item_buffer(PyObject* obj, int32_t kind, int32_t item_size, PyBytesArg* out) {
    if (!PyObject_CheckBuffer(obj) || !reads_items_as_buffer(obj, static_cast<char>(kind))) return 0;
    if (PyObject_GetBuffer(obj, out->view, PyBUF_RECORDS_RO) < 0) {
        // a Ctrl-C while an exporter's own code ran is the program's, not a refusal
        if (PyShlErr_IsInterruption()) return -1;
        PyErr_Clear();
        return 0;
    }
    out->acquired = 1;
    Py_buffer* view = out->view;
    Py_ssize_t format_size = 0;
    // The item size is checked twice: as the exporter states it and as the format implies it.
    // Suboffsets would mean that items are reached through pointers, so the block could not be
    // read straight through.
    if (view->ndim != 1 || view->shape == nullptr || view->suboffsets != nullptr || view->itemsize != item_size ||
        format_kind(view->format, PyMemoryView_Check(obj), &format_size) != kind || format_size != item_size)
        return 0;
    Py_ssize_t count = view->shape[0];
    // more than INT32_MAX items the item read refuses in its own words
    if (count < 0 || count > INT32_MAX || view->len != count * item_size) return 0;
    // The stride matters only between items, so it is ignored for zero or one. A memoryview of six
    // 4-byte integers sliced [::2] has count 3 and len 12, which passes the length test, but its
    // stride of 8 is refused here.
    if (count > 1 && view->strides != nullptr && view->strides[0] != item_size) return 0;
    out->data = view->buf;
    out->length = view->len;
    return 1;
}

int fn_conv_py_bytes_to_clr_bytes(PyObject* obj, PyBytesArg* out) {
    // The record stays as the caller zero-filled it: `acquired` remains 0, so there is no view to
    // release.
    if (obj == Py_None) return 1;
    if (!PyObject_CheckBuffer(obj)) {
        PyErr_Format(PyExc_TypeError, "can't build byte[] from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    return fn_read_py_buffer(obj, out);
}

int fn_conv_py_string_to_clr_char(PyObject* obj, uint16_t* out) {
    if (!PyUnicode_Check(obj)) {
        PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(obj)->tp_name);
        return 0;
    }
    if (PyShUnicode_Ready(obj) < 0) {
        PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
        return 0;
    }
    // Encoding with a byte-order mark makes the size tell the number of code units: "A" gives 2 +
    // 2 = 4 bytes, an empty str gives 2, and a character beyond U+FFFF gives 2 + 4 = 6 because it
    // needs a surrogate pair.
    PyObject* encoded = PyUnicode_AsUTF16String(obj);
    if (encoded == nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
        }
        return 0;
    }
    if (!PyBytes_Check(encoded)) {
        PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'",
                     Py_TYPE(encoded)->tp_name);
        Py_DECREF(encoded);
        return 0;
    }
    // byte-order mark, then exactly one code unit in the native order
    if (PyBytes_GET_SIZE(encoded) != 4) {
        Py_DECREF(encoded);
        PyErr_SetString(PyExc_TypeError, "string must contain one UTF-16 code unit");
        return 0;
    }
    uint16_t unit;
    std::memcpy(&unit, PyBytes_AS_STRING(encoded) + 2, sizeof(unit));
    Py_DECREF(encoded);
    *out = unit;
    return 1;
}

PyObject* fn_conv_clr_char_to_py_string(uint16_t unit) {
    // The bytes are laid out low first whatever the host order, to match the decoder's setting:
    // 0x20AC becomes AC 20. Naming the order also keeps U+FEFF as a character instead of dropping
    // it as a byte-order mark. A lone surrogate such as 0xD800 fails to decode and gives null with
    // the error set.
    const char bytes[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    int byteorder = -1;  // little endian
    return PyUnicode_DecodeUTF16(bytes, 2, nullptr, &byteorder);
}

PyObject* fn_write_py_char(uint16_t unit) { return fn_conv_clr_char_to_py_string(unit); }

int fn_conv_py_strorpath_to_clr_string(PyObject* obj, PyEphStrArg* out) {
    if (obj == Py_None) {
        out->view.length = -1;
        out->temporary = nullptr;
        return 1;
    }
    if (PyUnicode_Check(obj)) {
        // The view points into the caller's own str, so there is nothing to release afterwards.
        out->temporary = nullptr;
        return fn_conv_py_string_to_clr_string_value(obj, &out->view);
    }
    PyObject* decoded = decode_path(obj);
    if (decoded == nullptr) return 0;
    if (!fn_conv_py_string_to_clr_string_value(decoded, &out->view)) {
        Py_DECREF(decoded);
        return 0;
    }
    // Ownership of the decoded str passes to the record only on success; the failure path above
    // has already dropped it. Releasing it earlier than the end of the call would leave
    // `view.chars` dangling.
    out->temporary = decoded;
    return 1;
}

}  // extern "C"
