/*
 * Gives the managed side reference counting, interning, conversion of its strings and bytes to
 * Python objects, and the turning of a pending exception into text. fn_catch_and_clear_py_error
 * tries the traceback module first, then a plain name-and-value text, then a fixed name and last a
 * null string, so a failure while formatting never hides that an exception was pending. The arrays
 * at the end publish the entry points as untyped addresses: one holds the object functions, the
 * other gathers nine callback tables.
 */
#include "runtime/callbacks/callback_tables.h"
#include "runtime/errors/errors.h"
#include "runtime/names/interned_names.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/values/string_converters.h"

#include <cstdlib>
#include <cstring>

namespace {

PyObject* format_callback_context() {
    static PyObject* context = PyUnicode_InternFromString("FormatCallbackException");
    return context;
}

// The text of the traceback module's formatting, or null with an error pending.
PyObject* formatted_exception(PyObject* type, PyObject* value, PyObject* traceback) {
    PyObject* module = PyImport_ImportModule("traceback");
    if (module == nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_SetString(PyExc_ImportError,
                            "Unable to import the specified module traceback. The module not found or "
                            "errors occurred while initializing it.");
        }
        return nullptr;
    }
    // The two functions take different arguments: format_exception needs the traceback as a third
    // one, format_exception_only takes just type and value. The choice here must match the calls
    // below.
    PyObject* format = PyObject_GetAttrString(module, traceback ? "format_exception" : "format_exception_only");
    Py_DECREF(module);
    if (format == nullptr) return nullptr;
    PyObject* text = nullptr;
    if (PyCallable_Check(format)) {
        PyObject* lines = traceback ? PyObject_CallFunctionObjArgs(format, type, value, traceback, nullptr)
                                    : PyObject_CallFunctionObjArgs(format, type, value, nullptr);
        if (lines != nullptr) {
            PyObject* empty = PyUnicode_FromString("");
            if (empty != nullptr) {
                text = PyUnicode_Join(empty, lines);
                Py_DECREF(empty);
            }
            Py_DECREF(lines);
        }
    }
    Py_DECREF(format);
    return text;
}

// "<qualname>: <str(value)>", or "<qualname>:" without a value.
PyObject* fallback_text(PyObject* type, PyObject* value) {
    PyObject* name = PyObject_GetAttrString(type, "__qualname__");
    // The %U conversions below accept only str objects, so a missing or non-string __qualname__ is
    // dropped along with its error and replaced by str(type).
    if (name == nullptr || !PyUnicode_Check(name)) {
        Py_XDECREF(name);
        PyErr_Clear();
        name = PyObject_Str(type);
        if (name == nullptr) return nullptr;
    }
    PyObject* text = nullptr;
    if (value != nullptr) {
        PyObject* value_text = PyObject_Str(value);
        if (value_text != nullptr) {
            text = PyUnicode_FromFormat("%U: %U", name, value_text);
            Py_DECREF(value_text);
        }
    } else {
        text = PyUnicode_FromFormat("%U:", name);
    }
    Py_DECREF(name);
    return text;
}

}  // namespace

extern "C" {

PyObject* fn_get_py_none() { Py_RETURN_NONE; }

void fn_xinc_ref(PyObject* obj) { Py_XINCREF(obj); }

void fn_xdec_ref(PyObject* obj) { Py_XDECREF(obj); }

PyObject* fn_intern_from_string(const char* text) { return PyUnicode_InternFromString(text); }

PyObject* fn_conv_clr_string_to_py_string(const uint16_t* units, int32_t count) {
    // Without surrogates every code unit is one code point, and the string is built
    // in one allocation of its final form; the decoder (pairs, refused lone
    // surrogates) makes the same string with a growing buffer. The units are read in
    // the host's order, which is the decoder's only on a little-endian host.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (count > 0 && units != nullptr) {
        bool surrogates = false;
        // The mask keeps the top five bits, which are equal for the whole surrogate range 0xD800
        // to 0xDFFF: 0xDC00 gives 0xD800 and counts, 0xE000 stays 0xE000 and does not. The scan
        // stops at the first hit.
        for (int32_t i = 0; i < count && !surrogates; ++i) surrogates = (units[i] & 0xF800) == 0xD800;
        if (!surrogates) return PyUnicode_FromKindAndData(PyUnicode_2BYTE_KIND, units, count);
    }
#endif
    // An explicit order also makes the decoder keep a leading U+FEFF as a character; with 0 it
    // would be taken as a byte-order mark and dropped.
    int byteorder = -1;  // little endian
    return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units), static_cast<Py_ssize_t>(count) * 2,
                                 nullptr, &byteorder);
}

// On failure the error is reported and cleared here, so the caller gets null with no exception
// pending.
PyObject* fn_conv_clr_string_to_py_unraisable(const uint16_t* units, int32_t count) {
    PyObject* str = fn_conv_clr_string_to_py_string(units, count);
    if (str == nullptr) PyErr_WriteUnraisable(format_callback_context());
    return str;
}

// The result is a bytearray, a mutable copy of the data, and not a bytes object.
PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t length) {
    return PyByteArray_FromStringAndSize(reinterpret_cast<const char*>(data), length);
}

// The buffer is allocated with malloc: whoever receives it releases it with free.
char16_t* fn_create_u16_buffer(const uint16_t* units, int32_t count) {
    // Null units are accepted only with a count of 0, which yields a buffer holding just the
    // terminator.
    if (count < 0 || (count > 0 && units == nullptr)) return nullptr;
    // The cast comes before the addition, so a count of INT32_MAX does not overflow int. A count
    // of 3 allocates 4 units, 8 bytes.
    auto* buffer = static_cast<char16_t*>(std::malloc((static_cast<size_t>(count) + 1) * sizeof(char16_t)));
    if (buffer == nullptr) return nullptr;
    if (count > 0) std::memcpy(buffer, units, static_cast<size_t>(count) * sizeof(char16_t));
    buffer[count] = u'\0';
    return buffer;
}

// Returns -1 with both outputs untouched when nothing is pending, otherwise 0 with the exception
// consumed. The caller then owns the reference in text_out, which may be null.
int fn_catch_and_clear_py_error(PyObject** text_out, PyStringArg* view) {
    if (!PyErr_Occurred()) return -1;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    // A fetched value can be null or a bare argument; normalizing makes it an exception instance,
    // as the formatting functions expect.
    PyErr_NormalizeException(&type, &value, &traceback);

    PyObject* text = nullptr;
    PyObject *aside_type = nullptr, *aside_value = nullptr, *aside_traceback = nullptr;
    if (value != nullptr) {
        text = formatted_exception(type, value, traceback);
        // The formatting error is set aside so that fallback_text starts with no exception
        // pending.
        if (text == nullptr) PyErr_Fetch(&aside_type, &aside_value, &aside_traceback);
    }
    if (text == nullptr) text = fallback_text(type, value);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);

    if (text != nullptr && fn_conv_py_string_to_clr_string_value(text, view) != 1) Py_CLEAR(text);
    // Only one error can be reported below: one raised by a later step takes precedence, and the
    // one set aside is then just released.
    if (aside_type != nullptr) {
        if (!PyErr_Occurred()) {
            PyErr_Restore(aside_type, aside_value, aside_traceback);
        } else {
            Py_XDECREF(aside_type);
            Py_XDECREF(aside_value);
            Py_XDECREF(aside_traceback);
        }
    }
    if (PyErr_Occurred()) PyErr_WriteUnraisable(format_callback_context());

    // An exception was pending: answering -1 would tell the managed side that the
    // Python call succeeded, so a text is given whatever failed above.
    if (text == nullptr) {
        // The new reference makes text_out an owned one here too, as it is for a formatted text.
        text = Py_XNewRef(PyShValue_Name(PyWrpIdTraceBack_Unknown));
        if (text != nullptr && fn_conv_py_string_to_clr_string_value(text, view) != 1) Py_CLEAR(text);
        if (text == nullptr) {
            PyErr_Clear();
            // the null string: still an error, described by nothing
            view->length = -1;
            view->unit_size = 1;
            view->chars = nullptr;
        }
    }
    *text_out = text;
    return 0;
}

int32_t fn_py_error_is_interruption() { return PyShlErr_IsInterruption() ? 1 : 0; }

// The casts drop the signatures, so the compiler cannot notice a mismatch: a change to parameters
// or return type has to be made on the managed side too.
callback_t m_py_obj_api_callbacks[5] = {
    reinterpret_cast<callback_t>(&fn_get_py_none),
    reinterpret_cast<callback_t>(&fn_xinc_ref),
    reinterpret_cast<callback_t>(&fn_xdec_ref),
    reinterpret_cast<callback_t>(&fn_intern_from_string),
    reinterpret_cast<callback_t>(&fn_py_error_is_interruption),
};

callback_t* m_all_statconceptp_pytocsfx[9] = {
    m_py_read_callbacks,  m_py_write_callbacks, m_py_buffer_callbacks,
    m_py_iter_callbacks,  m_py_ucol_callbacks,  m_py_olist_callbacks,
    m_py_oseq_callbacks,  m_py_rawio_callbacks, m_py_tpfuncs_callbacks,
};

}  // extern "C"
