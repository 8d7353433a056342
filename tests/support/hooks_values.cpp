// Hooks over the value converters: each converter and builder is called directly
// with the records a generated wrapper or the managed side would pass.
#include <cstring>

#include "hooks_registry.h"
#include "runtime/values/datetime_converters.h"
#include "runtime/values/decimal_converters.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/values/string_converters.h"
#include "runtime/values/value_converters.h"

namespace {

using testing_hooks::as_cfunction;

// ------------------------------------------------------------------ scalars

template <class T, int (*Convert)(PyObject*, T*)>
PyObject* convert_signed(PyObject*, PyObject* obj) {
    // The converter is a template argument, so each instantiation is a separate plain function
    // that fits a method table. A zero result means failure with the Python error already set, and
    // null passes that error on. Widening to long long keeps the value of the signed types used in
    // the table.
    T value{};
    if (!Convert(obj, &value)) return nullptr;
    return PyLong_FromLongLong(static_cast<long long>(value));
}

// Goes through unsigned long long so that the top half of the uint64 range survives:
// 18446744073709551615 comes back as itself, where the signed path would give -1.
template <class T, int (*Convert)(PyObject*, T*)>
PyObject* convert_unsigned(PyObject*, PyObject* obj) {
    T value{};
    if (!Convert(obj, &value)) return nullptr;
    return PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
}

template <class T, int (*Convert)(PyObject*, T*)>
PyObject* convert_floating(PyObject*, PyObject* obj) {
    T value{};
    if (!Convert(obj, &value)) return nullptr;
    return PyFloat_FromDouble(static_cast<double>(value));
}

PyObject* conv_bool(PyObject*, PyObject* obj) {
    bool value = false;
    if (!fn_conv_py_bool_to_clr_bool(obj, &value)) return nullptr;
    return PyBool_FromLong(value);
}

PyObject* conv_ssize_t(PyObject*, PyObject* obj) {
    Py_ssize_t value = 0;
    if (!fn_conv_py_obj_to_ssize_t(obj, &value)) return nullptr;
    return PyLong_FromSsize_t(value);
}

// (args tuple, default) -> the value left in the slot
PyObject* conv_optional_ssize_t(PyObject*, PyObject* args) {
    PyObject* tuple;
    Py_ssize_t value;
    if (!PyArg_ParseTuple(args, "O!n", &PyTuple_Type, &tuple, &value)) return nullptr;
    // `value` already holds the caller's default at this point. If the converter accepts the tuple
    // but writes nothing, that default is what comes back.
    if (!fn_conv_py_optional_to_ssize_t(tuple, &value)) return nullptr;
    return PyLong_FromSsize_t(value);
}

PyObject* long_check(PyObject*, PyObject* obj) {
    // Three-way result: negative is an error, and zero or a positive number is the answer. It is
    // returned as an int and not a bool, so different positive answers stay distinguishable.
    int result = PyShLong_Check(obj);
    if (result < 0) return nullptr;
    return PyLong_FromLong(result);
}

// (answer, pending exception or None): the error is taken so both can be seen.
PyObject* read_bool(PyObject*, PyObject* obj) {
    // The reader returns a plain bool, so a failure can be noticed only through the error
    // indicator checked below.
    bool answer = fn_read_py_bool(obj);
    PyObject* pending = Py_None;
    Py_INCREF(pending);
    if (PyErr_Occurred()) {
        PyObject *type, *value, *traceback;
        // Fetching also clears the indicator. That is needed because a function that returns a
        // result with an exception still set makes the interpreter raise SystemError. Normalizing
        // turns the fetched value into a real exception instance.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        Py_DECREF(pending);
        // The reference fetched for `value` moves into `pending`, and "N" below hands it to the
        // tuple, so it is not released here.
        pending = value;
        Py_XDECREF(type);
        Py_XDECREF(traceback);
    }
    return Py_BuildValue("(NN)", PyBool_FromLong(answer), pending);
}

PyObject* read_vers_long(PyObject*, PyObject* obj) {
    // A recognizable preset: if the reader reports success without writing, the test gets
    // 1515870810 back instead of a plausible zero.
    int64_t value = 0x5A5A5A5A;
    int code = fn_read_py_vers_long(obj, &value);
    // Code 0 is the failure. Other codes are handed to the test together with the value, since
    // they tell how the argument was read.
    if (code == 0) return nullptr;
    return Py_BuildValue("(iL)", code, static_cast<long long>(value));
}

PyObject* read_double(PyObject*, PyObject* obj) {
    double value = 0;
    if (!fn_read_py_double(obj, &value)) return nullptr;
    return PyFloat_FromDouble(value);
}

// ------------------------------------------------------------------ strings

constexpr int32_t kUntouched = 0x7777;
// Compared by address and not by content: a view whose `chars` still equals this array was not
// given a new pointer.
const char kUntouchedChars[] = "untouched";

// (length, unit size, chars point into the argument, text read back from the view)
PyObject* describe_view(PyObject* obj, const PyStringArg& view) {
    // PyUnicode_DATA is valid for str objects only, so the type check must come first. True means
    // the view borrows the string's own buffer and is usable only while that string lives.
    bool inside = PyUnicode_Check(obj) && view.chars == PyUnicode_DATA(obj);
    if (view.length < 0) {
        // With a negative length there is no text to read, and the third item changes meaning: it
        // tells whether `chars` still has its preset. An untouched unit size shows as 30583.
        return Py_BuildValue("(iiOO)", view.length, view.unit_size, view.chars == kUntouchedChars ? Py_True : Py_False,
                             Py_None);
    }
    // The unit size serves as the Unicode kind (1, 2 or 4 bytes per character) and the length
    // counts characters: length 3 with unit size 2 reads 6 bytes. Other unit sizes raise an error.
    // The text is a copy, independent of the view.
    PyObject* text = PyUnicode_FromKindAndData(view.unit_size, view.chars, view.length);
    if (text == nullptr) return nullptr;
    return Py_BuildValue("(iiON)", view.length, view.unit_size, inside ? Py_True : Py_False, text);
}

template <int (*Convert)(PyObject*, PyStringArg*)>
PyObject* conv_string(PyObject*, PyObject* obj) {
    // If a converter reported success and wrote nothing, length and unit size would both be 30583.
    // That is no valid kind, so describe_view raises an error instead of returning a plausible
    // text.
    PyStringArg view{kUntouched, kUntouched, kUntouchedChars};
    if (!Convert(obj, &view)) return nullptr;
    return describe_view(obj, view);
}

PyObject* conv_char(PyObject*, PyObject* obj) {
    uint16_t unit = 0;
    if (!fn_conv_py_string_to_clr_char(obj, &unit)) return nullptr;
    return PyLong_FromLong(unit);
}

PyObject* char_to_py(PyObject*, PyObject* args) {
    unsigned int unit;
    if (!PyArg_ParseTuple(args, "I", &unit)) return nullptr;
    // The "I" format does no overflow check and the cast keeps the low 16 bits, so 0x10041 arrives
    // as 0x0041, the letter A.
    return fn_conv_clr_char_to_py_string(static_cast<uint16_t>(unit));
}

PyObject* write_char(PyObject*, PyObject* args) {
    unsigned int unit;
    if (!PyArg_ParseTuple(args, "I", &unit)) return nullptr;
    return fn_write_py_char(static_cast<uint16_t>(unit));
}

// (length, unit size, a temporary was made, text); the temporary is released here.
PyObject* conv_strorpath(PyObject*, PyObject* obj) {
    // `temporary` starts as a non-null pointer that is not a Python object. The converter must
    // therefore overwrite it on success, with null when no temporary was needed, because the code
    // below dereferences and releases whatever is there. After a failure it is not touched.
    PyEphStrArg arg{{kUntouched, kUntouched, kUntouchedChars}, reinterpret_cast<PyObject*>(&arg)};
    if (!fn_conv_py_strorpath_to_clr_string(obj, &arg)) return nullptr;
    // When a temporary was made, the characters belong to it and not to `obj`, so the view is
    // described against the temporary.
    PyObject* described = describe_view(arg.temporary != nullptr ? arg.temporary : obj, arg.view);
    PyObject* result = nullptr;
    if (described != nullptr) {
        // Replaces the "points into the argument" item with "a temporary was made". "O" takes new
        // references to the borrowed tuple items, so `described` can be released right after.
        result = Py_BuildValue("(OOOO)", PyTuple_GET_ITEM(described, 0), PyTuple_GET_ITEM(described, 1),
                               arg.temporary != nullptr ? Py_True : Py_False, PyTuple_GET_ITEM(described, 3));
        Py_DECREF(described);
    }
    // Must stay behind describe_view, which reads the characters out of the temporary; released
    // earlier, `view.chars` would dangle.
    Py_XDECREF(arg.temporary);
    return result;
}

// (length, data copied, data points into the view) with the view released; on a
// failure the exception carries `acquired`, the flag the caller found.
PyObject* conv_bytes(PyObject*, PyObject* obj) {
    Py_buffer view;
    // The hook owns the Py_buffer and the record just points at it. Both start zeroed, so
    // `acquired` reads 0 unless the converter sets it.
    std::memset(&view, 0, sizeof(view));
    PyBytesArg arg{};
    arg.view = &view;
    if (!fn_conv_py_bytes_to_clr_bytes(obj, &arg)) {
        int acquired = arg.acquired;
        // A converter can fail after it has taken the view. `acquired` equal to 1 then leaves the
        // release to the caller; without it the exporter would stay locked, as a bytearray with an
        // open view refuses to resize.
        if (acquired == 1) PyBuffer_Release(&view);
        PyObject *type, *value, *traceback;
        // The exception is taken out before attributes are set, because Python code should not run
        // with one pending. Normalizing gives an instance that can carry `acquired`.
        PyErr_Fetch(&type, &value, &traceback);
        PyErr_NormalizeException(&type, &value, &traceback);
        PyObject* flag = PyLong_FromLong(acquired);
        // If the flag cannot be attached, that second error is dropped so that the converter's own
        // error is the one restored below.
        if (flag == nullptr || PyObject_SetAttrString(value, "acquired", flag) < 0) PyErr_Clear();
        Py_XDECREF(flag);
        // Takes over the three fetched references, so none of them is released here.
        PyErr_Restore(type, value, traceback);
        return nullptr;
    }
    PyObject* result;
    // No view was taken, so there is nothing to release. The last item now tells whether `data` is
    // null, not whether it points into the view.
    if (arg.acquired == 0) {
        result = Py_BuildValue("(iLOO)", arg.acquired, static_cast<long long>(arg.length), Py_None,
                               arg.data == nullptr ? Py_True : Py_False);
    } else {
        // a huge view of the fixture exporter has no memory behind it
        PyObject* data = arg.length <= 4096 ? PyBytes_FromStringAndSize(static_cast<const char*>(arg.data),
                                                                        static_cast<Py_ssize_t>(arg.length))
                                            : Py_NewRef(Py_None);
        // Equality with `view.buf` shows that the converter passed the exporter's memory on
        // without copying. "N" gives the `data` reference to the tuple.
        result = data == nullptr ? nullptr
                                 : Py_BuildValue("(iLNO)", arg.acquired, static_cast<long long>(arg.length), data,
                                                 arg.data == view.buf ? Py_True : Py_False);
        // Comes last because the bytes are copied from the view's memory and `view.buf` is
        // compared above; after the release neither may be relied on.
        PyBuffer_Release(&view);
    }
    return result;
}

// A buffer exporter that answers any request with the view it was made with, strided
// or too long included, and counts the views it has out.
struct FixtureExporter {
    PyObject_HEAD
    Py_ssize_t length;
    int contiguous;
    // Raised by exporter_getbuffer and lowered by exporter_releasebuffer, so it returns to 0 once
    // the views taken from this object are released.
    Py_ssize_t exports;
    // Py_buffer holds pointers to shape and strides, not the values, so they live in the exporter,
    // which the view's reference keeps alive. A further request rewrites them with the same
    // values, since length and contiguous stay as make_exporter set them.
    Py_ssize_t shape;
    Py_ssize_t strides;
    char data[16];
};

// The request flags are ignored, so even a caller that asked for a simple buffer gets the strided
// view and has to notice that itself.
int exporter_getbuffer(PyObject* self, Py_buffer* view, int) {
    auto* exporter = reinterpret_cast<FixtureExporter*>(self);
    std::memset(view, 0, sizeof(*view));
    // The view owns this reference. PyBuffer_Release drops it after calling the release function.
    view->obj = Py_NewRef(self);
    view->buf = exporter->data;
    view->len = exporter->length;
    view->itemsize = 1;
    view->readonly = 1;
    view->ndim = 1;
    // A length of 8 without contiguity gives 4 items at stride 2, at offsets 0, 2, 4 and 6. A
    // contiguous exporter has one item per byte.
    exporter->shape = exporter->contiguous ? exporter->length : exporter->length / 2;
    exporter->strides = 2;
    view->shape = &exporter->shape;
    // Null strides stand for tightly packed items, which is how a consumer recognizes the
    // contiguous case.
    view->strides = exporter->contiguous ? nullptr : &exporter->strides;
    ++exporter->exports;
    return 0;
}

// Lowers the count and nothing else: PyBuffer_Release itself drops the reference to the exporter,
// so releasing it here would drop it twice.
void exporter_releasebuffer(PyObject* self, Py_buffer*) { --reinterpret_cast<FixtureExporter*>(self)->exports; }

PyBufferProcs g_exporter_buffer = {exporter_getbuffer, exporter_releasebuffer};
PyTypeObject g_exporter_type = {PyVarObject_HEAD_INIT(nullptr, 0)};

PyObject* make_exporter(PyObject*, PyObject* args) {
    Py_ssize_t length;
    int contiguous;
    if (!PyArg_ParseTuple(args, "np", &length, &contiguous)) return nullptr;
    // tp_name doubles as the "not set up yet" mark. It is put back to null when PyType_Ready
    // fails, so the next call tries the setup again.
    if (g_exporter_type.tp_name == nullptr) {
        g_exporter_type.tp_name = "_orbyte_testing.FixtureExporter";
        g_exporter_type.tp_basicsize = sizeof(FixtureExporter);
        g_exporter_type.tp_flags = Py_TPFLAGS_DEFAULT;
        g_exporter_type.tp_as_buffer = &g_exporter_buffer;
        if (PyType_Ready(&g_exporter_type) < 0) {
            g_exporter_type.tp_name = nullptr;
            return nullptr;
        }
    }
    // PyObject_New leaves the fields after the object header uninitialized, so they are set by
    // hand below. Shape and strides wait for the first buffer request.
    auto* exporter = PyObject_New(FixtureExporter, &g_exporter_type);
    if (exporter == nullptr) return nullptr;
    exporter->length = length;
    exporter->contiguous = contiguous;
    exporter->exports = 0;
    // Copies exactly 16 characters; the literal's terminating zero does not fit and is left out.
    std::memcpy(exporter->data, "0123456789abcdef", sizeof(exporter->data));
    return reinterpret_cast<PyObject*>(exporter);
}

PyObject* exporter_exports(PyObject*, PyObject* obj) {
    // METH_O accepts an object of whatever type, so this check is what makes the cast below valid.
    if (!PyObject_TypeCheck(obj, &g_exporter_type)) {
        PyErr_SetString(PyExc_TypeError, "a fixture exporter is required");
        return nullptr;
    }
    return PyLong_FromSsize_t(reinterpret_cast<FixtureExporter*>(obj)->exports);
}

// ---------------------------------------------------- guid, version, out, by-ref

PyObject* conv_guid(PyObject*, PyObject* obj) {
    uint8_t bytes[16] = {};
    if (!fn_conv_py_uuid_to_clr_guid(obj, bytes)) return nullptr;
    // Returned as the raw 16 bytes in the order the converter wrote them, so the test can check
    // the byte layout itself.
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

PyObject* guid_value(PyObject*, PyObject* obj) {
    uint8_t bytes[16] = {};
    if (!fn_conv_py_uuid_to_clr_guid_value(obj, bytes)) return nullptr;
    return PyBytes_FromStringAndSize(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

PyObject* guid_to_py(PyObject*, PyObject* args) {
    const char* data;
    Py_ssize_t size;
    if (!PyArg_ParseTuple(args, "y#", &data, &size)) return nullptr;
    // fn_write_py_guid receives a bare pointer without a length, so the size has to be checked
    // before the call.
    if (size != 16) {
        PyErr_SetString(PyExc_ValueError, "16 bytes expected");
        return nullptr;
    }
    return fn_write_py_guid(reinterpret_cast<const uint8_t*>(data));
}

// (count, (parts...)) with the untouched parts showing their preset -7.
PyObject* conv_version(PyObject*, PyObject* obj) {
    // The count has its own preset, so a count that was not written shows as 30583.
    PySysVersionArg version{kUntouched, {-7, -7, -7, -7}};
    if (!fn_conv_py_tuple_to_clr_version(obj, &version)) return nullptr;
    return Py_BuildValue("(i(iiii))", version.count, version.parts[0], version.parts[1], version.parts[2],
                         version.parts[3]);
}

PyObject* write_sysversion(PyObject*, PyObject* args) {
    PySysVersionArg version{};
    // The count and the parts go to the writer as given, negative numbers included, so a test can
    // try records that no valid version would produce.
    if (!PyArg_ParseTuple(args, "iiiii", &version.count, &version.parts[0], &version.parts[1], &version.parts[2],
                          &version.parts[3])) {
        return nullptr;
    }
    return fn_write_py_sysversion(&version);
}

PyObject* conv_orefpar(PyObject*, PyObject* obj) {
    PyObject* list = nullptr;
    if (!fn_conv_py_orefpar_to_clr_orefpar(obj, &list)) return nullptr;
    // `list` is treated as borrowed, so the result needs a reference of its own. A converter that
    // reports success must have set it, as Py_NewRef does not accept null.
    return Py_NewRef(list);
}

// (list, value): stores a new reference to value the way a method stores an out value.
PyObject* push_outvalue(PyObject*, PyObject* args) {
    PyObject *list, *value;
    if (!PyArg_ParseTuple(args, "O!O", &PyList_Type, &list, &value)) return nullptr;
    // The argument tuple keeps its own reference, and the extra one is given away. It is not
    // released here on failure either, so the hook counts on the callee taking it over in both
    // outcomes.
    if (fn_push_parbyref_outvalue(list, Py_NewRef(value)) < 0) return nullptr;
    Py_RETURN_NONE;
}

// Adapts the typed converter to the untyped signature that PyParamByRef holds; `out` must point to
// an int32_t.
int int32_converter(PyObject* obj, void* out) { return fn_conv_py_long_to_clr_int32(obj, static_cast<int32_t*>(out)); }

// (the record holds the argument, the converted first item)
PyObject* conv_parbyref_int32(PyObject*, PyObject* obj) {
    int32_t value = -7;
    // The list field starts null so that the identity test below proves the call stored it. The -7
    // in `value` remains if the item converter was not run.
    PyParamByRef ref{nullptr, int32_converter, &value};
    if (!fn_conv_py_parbyref_to_clr_parbyref(obj, &ref)) return nullptr;
    return Py_BuildValue("(Oi)", ref.list == obj ? Py_True : Py_False, value);
}

// ------------------------------------------------------------ date and time

constexpr long long kUnwritten = 0x0BADBADBADBADBAD;

PyObject* conv_datetime(PyObject*, PyObject* obj) {
    int64_t value = kUnwritten;
    if (!fn_conv_py_datetime_to_clr_datetime(obj, &value)) return nullptr;
    return PyLong_FromLongLong(value);
}

PyObject* conv_datetimeoffset(PyObject*, PyObject* obj) {
    // Both slots are preset, so a converter that fills just one of them leaves a recognizable
    // number in the other.
    int64_t out[2] = {kUnwritten, kUnwritten};
    if (!fn_conv_py_datetime_to_clr_datetimeoffset(obj, out)) return nullptr;
    return Py_BuildValue("(LL)", static_cast<long long>(out[0]), static_cast<long long>(out[1]));
}

PyObject* conv_timespan(PyObject*, PyObject* obj) {
    int64_t ticks = kUnwritten;
    if (!fn_conv_py_datetimedelta_to_clr_timespan(obj, &ticks)) return nullptr;
    return PyLong_FromLongLong(ticks);
}

// (code, out[0], out[1]); a slot left unwritten shows as None.
template <int (*Read)(PyObject*, int64_t*)>
PyObject* read_pair(PyObject*, PyObject* obj) {
    int64_t out[2] = {kUnwritten, kUnwritten};
    int code = Read(obj, out);
    if (code == 0) return nullptr;
    // A slot that still equals the preset becomes None, so the test sees which slots the returned
    // code goes with. A real result therefore must not equal the preset.
    PyObject* first = out[0] == kUnwritten ? Py_NewRef(Py_None) : PyLong_FromLongLong(out[0]);
    PyObject* second = out[1] == kUnwritten ? Py_NewRef(Py_None) : PyLong_FromLongLong(out[1]);
    return Py_BuildValue("(iNN)", code, first, second);
}

// For readers that fill a single slot. Unlike read_pair it drops the nonzero code and does not
// turn an unwritten slot into None.
template <int (*Read)(PyObject*, int64_t*)>
PyObject* read_ticks(PyObject*, PyObject* obj) {
    int64_t ticks = kUnwritten;
    if (!Read(obj, &ticks)) return nullptr;
    return PyLong_FromLongLong(ticks);
}

PyObject* datetime_to_py(PyObject*, PyObject* args) {
    long long record[2];
    if (!PyArg_ParseTuple(args, "LL", &record[0], &record[1])) return nullptr;
    // "L" parses into long long, while the writer takes int64_t, which is a different type of the
    // same size on some platforms. Copying the values avoids a pointer cast between the two.
    int64_t values[2] = {record[0], record[1]};
    return fn_write_py_date_time(values);
}

PyObject* datetimeoffset_to_py(PyObject*, PyObject* args) {
    long long record[2];
    if (!PyArg_ParseTuple(args, "LL", &record[0], &record[1])) return nullptr;
    int64_t values[2] = {record[0], record[1]};
    return fn_write_py_date_time_offset(values);
}

PyObject* timespan_to_py(PyObject*, PyObject* args) {
    long long ticks;
    if (!PyArg_ParseTuple(args, "L", &ticks)) return nullptr;
    return fn_write_py_datetimedelta(ticks);
}

// (UTF-16-LE name bytes or None, offset ticks[, explicit length])
PyObject* write_timezone(PyObject*, PyObject* args) {
    PyObject* name;
    long long offset;
    // -2 marks "length not given". It differs from -1 because -1 is a length the hook itself
    // passes with a null name, and a test may pass it explicitly too.
    int length = -2;
    if (!PyArg_ParseTuple(args, "OL|i", &name, &offset, &length)) return nullptr;
    if (name == Py_None) return fn_write_py_timezone(nullptr, length == -2 ? -1 : length, offset);
    if (!PyBytes_Check(name)) {
        PyErr_SetString(PyExc_TypeError, "UTF-16-LE bytes or None expected");
        return nullptr;
    }
    // Two bytes make one UTF-16 unit, so the 6 bytes of "UTC" give length 3. An explicit length is
    // passed on unchanged instead.
    if (length == -2) length = static_cast<int>(PyBytes_GET_SIZE(name) / 2);
    // The bytes are read as native 16-bit units, which matches UTF-16-LE on a little-endian
    // machine.
    return fn_write_py_timezone(reinterpret_cast<const uint16_t*>(PyBytes_AS_STRING(name)), length, offset);
}

// ------------------------------------------------------------------ decimal

template <int (*Convert)(PyObject*, uint32_t*)>
PyObject* conv_decimal(PyObject*, PyObject* obj) {
    // A word the converter does not write comes back as 57005, so a partly filled record is
    // visible.
    uint32_t out[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
    if (!Convert(obj, out)) return nullptr;
    return Py_BuildValue("(IIII)", out[0], out[1], out[2], out[3]);
}

// (decimal, the record as it is after the call)
PyObject* decimal_to_py(PyObject*, PyObject* args) {
    uint32_t record[4];
    if (!PyArg_ParseTuple(args, "IIII", &record[0], &record[1], &record[2], &record[3])) return nullptr;
    PyObject* decimal = fn_write_py_decimal(record);
    if (decimal == nullptr) return nullptr;
    // The record is read after the call, so a change the writer made to it shows up beside the
    // decimal.
    return Py_BuildValue("(N(IIII))", decimal, record[0], record[1], record[2], record[3]);
}

// The function arrives bare or in parentheses. Template instances with two arguments need the
// parentheses, because the preprocessor would otherwise split them at the comma. METH_O hands the
// object over as it is, even when it is a tuple.
#define HOOK_O(name, fn) {name, as_cfunction(fn), METH_O, nullptr}
// For functions that unpack their arguments with PyArg_ParseTuple: METH_VARARGS guarantees the
// tuple that call requires.
#define HOOK_VA(name, fn) {name, as_cfunction(fn), METH_VARARGS, nullptr}

// The outer braces call the HookRegistration constructor and the inner ones form its list. The
// entries are copied into the registry, so the list itself may go away afterwards.
testing_hooks::HookRegistration g_values{{
    HOOK_O("conv_bool", conv_bool),
    HOOK_O("conv_int8", (convert_signed<int8_t, fn_conv_py_long_to_clr_int8>)),
    HOOK_O("conv_uint8", (convert_unsigned<uint8_t, fn_conv_py_ulong_to_clr_uint8>)),
    HOOK_O("conv_int16", (convert_signed<int16_t, fn_conv_py_long_to_clr_int16>)),
    HOOK_O("conv_uint16", (convert_unsigned<uint16_t, fn_conv_py_ulong_to_clr_uint16>)),
    HOOK_O("conv_int32", (convert_signed<int32_t, fn_conv_py_long_to_clr_int32>)),
    HOOK_O("conv_uint32", (convert_unsigned<uint32_t, fn_conv_py_ulong_to_clr_uint32>)),
    HOOK_O("conv_int64", (convert_signed<int64_t, fn_conv_py_long_to_clr_int64>)),
    HOOK_O("conv_uint64", (convert_unsigned<uint64_t, fn_conv_py_ulong_to_clr_uint64>)),
    HOOK_O("conv_float", (convert_floating<float, fn_conv_py_float_to_clr_float>)),
    HOOK_O("conv_double", (convert_floating<double, fn_conv_py_float_to_clr_double>)),
    HOOK_O("conv_ssize_t", conv_ssize_t),
    HOOK_VA("conv_optional_ssize_t", conv_optional_ssize_t),
    HOOK_O("long_check", long_check),
    HOOK_O("read_bool", read_bool),
    HOOK_O("read_vers_long", read_vers_long),
    HOOK_O("read_double", read_double),
    HOOK_O("conv_string", (conv_string<fn_conv_py_string_to_clr_string>)),
    HOOK_O("conv_string_value", (conv_string<fn_conv_py_string_to_clr_string_value>)),
    HOOK_O("read_string", (conv_string<fn_read_py_string>)),
    HOOK_O("conv_char", conv_char),
    HOOK_VA("char_to_py", char_to_py),
    HOOK_VA("write_char", write_char),
    HOOK_O("conv_strorpath", conv_strorpath),
    HOOK_O("conv_bytes", conv_bytes),
    HOOK_VA("make_exporter", make_exporter),
    HOOK_O("exporter_exports", exporter_exports),
    HOOK_O("conv_guid", conv_guid),
    HOOK_O("guid_value", guid_value),
    HOOK_VA("guid_to_py", guid_to_py),
    HOOK_O("conv_version", conv_version),
    HOOK_VA("write_sysversion", write_sysversion),
    HOOK_O("conv_orefpar", conv_orefpar),
    HOOK_VA("push_outvalue", push_outvalue),
    HOOK_O("conv_parbyref_int32", conv_parbyref_int32),
    HOOK_O("conv_datetime", conv_datetime),
    HOOK_O("conv_datetimeoffset", conv_datetimeoffset),
    HOOK_O("conv_timespan", conv_timespan),
    HOOK_O("read_vers_datetime", (read_pair<fn_read_py_vers_datetime>)),
    HOOK_O("read_vers_time", (read_pair<fn_read_py_vers_time>)),
    HOOK_O("read_vers_date", (read_ticks<fn_read_py_vers_date>)),
    HOOK_O("read_datetimedelta", (read_ticks<fn_read_py_datetimedelta>)),
    HOOK_VA("datetime_to_py", datetime_to_py),
    HOOK_VA("datetimeoffset_to_py", datetimeoffset_to_py),
    HOOK_VA("timespan_to_py", timespan_to_py),
    HOOK_VA("write_timezone", write_timezone),
    HOOK_O("conv_decimal", (conv_decimal<fn_conv_py_decimal_to_clr_decimal>)),
    HOOK_O("conv_decimal_tuple", (conv_decimal<fn_read_py_decimal_tuple>)),
    HOOK_VA("decimal_to_py", decimal_to_py),
}};

}  // namespace
