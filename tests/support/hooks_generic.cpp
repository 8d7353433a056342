// Hooks over the generic conversions, most of which no generated member uses yet:
// the enumerable, list-interface, List and array converters and the optional values
// (this module's copy, bound to the runtime the product started).
#include <cstring>
#include <string>

#include "generated/generic_declarations.h"
#include "hooks_handles.h"
#include "hooks_registry.h"
#include "runtime/values/records.h"

namespace {

using testing_hooks::handle_to_python;

// Ties the name a test passes to one converter. The converters share this signature, and a return
// of 0 is taken as failure with a Python error already set.
struct ArgumentConverter {
    const char* name;
    int (*convert)(PyObject*, VariantArg*);
};

// Searched from the top by generic_argument, where the first equal name wins, so a name must stay
// unique. Tests pass these strings as they stand, and changing one turns their call into a
// ValueError.
const ArgumentConverter kArgumentConverters[] = {
    {"iterable_690D13E3", wrpPygn_conv_py_to_clr_iterable_690D13E3},
    {"iterable_A8761733", wrpPygn_conv_py_to_clr_iterable_A8761733},
    {"array_422E2CC8", wrpPygn_conv_py_to_clr_array_422E2CC8},
    {"array_690D13E3", wrpPygn_conv_py_to_clr_array_690D13E3},
    {"array_A987E49E", wrpPygn_conv_py_to_clr_array_A987E49E},
    {"array_FAEE3A42", wrpPygn_conv_py_to_clr_array_FAEE3A42},
    {"list_289FE3BD", wrpPygn_conv_py_to_clr_list_289FE3BD},
    {"list_3F98BF94", wrpPygn_conv_py_to_clr_list_3F98BF94},
    {"list_B3A70401", wrpPygn_conv_py_to_clr_list_B3A70401},
    {"array_1C150A13", wrpPygn_conv_py_to_clr_array_1C150A13},
    {"array_A8761733", wrpPygn_conv_py_to_clr_array_A8761733},
    {"ilist_1C150A13", wrpPygn_conv_py_to_clr_ilist_1C150A13},
    {"ilist_6FDAD6C7", wrpPygn_conv_py_to_clr_ilist_6FDAD6C7},
    {"ilist_BA8236A1", wrpPygn_conv_py_to_clr_ilist_BA8236A1},
    {"ilist_E2EB6BB6", wrpPygn_conv_py_to_clr_ilist_E2EB6BB6},
};

// (converter name, Python object) -> what a list-interface or collection result
// converter makes of a record of kind 2 carrying that object (None: a null handle)
PyObject* generic_result(PyObject*, PyObject* args) {
    const char* name;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &name, &obj)) return nullptr;
    // The record borrows obj without adding a reference; the args tuple keeps it alive for the
    // length of the call.
    VariantArg value = obj == Py_None ? VariantArg{0, nullptr} : VariantArg{2, obj};
    std::string which(name);
    if (which == "ilist_BA8236A1") return wrpPygn_conv_clr_to_py_ilist_BA8236A1(value);
    if (which == "icol_DBF101DE") return wrpPygn_conv_clr_to_py_icol_DBF101DE(value);
    // This converter and the next take a bare pointer instead of a record, so the hook offers them
    // for null only. A call such as ("array_1C150A13", []) matches no branch and ends in the
    // ValueError below.
    if (which == "array_1C150A13" && obj == Py_None) return wrpPygn_conv_clr_to_py_array_1C150A13(nullptr);
    if (which == "list_BA8236A1" && obj == Py_None) return wrpPygn_conv_clr_to_py_list_BA8236A1(nullptr);
    PyErr_Format(PyExc_ValueError, "no result hook for %s", name);
    return nullptr;
}

// (converter name, object) -> (kind, the object itself for kinds 2 and 3, else the handle)
PyObject* generic_argument(PyObject*, PyObject* args) {
    const char* name;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &name, &obj)) return nullptr;
    for (const ArgumentConverter& converter : kArgumentConverters) {
        if (std::strcmp(converter.name, name) != 0) continue;
        // Starts as kind 0 with null, so a converter that reports success without writing the
        // record shows up as (0, None).
        VariantArg out{0, nullptr};
        if (!converter.convert(obj, &out)) return nullptr;
        // "O" gives the tuple a reference of its own, unlike the "N" below, which hands over the
        // new int made for the handle.
        if (out.kind == 2 || out.kind == 3) return Py_BuildValue("(iO)", out.kind, static_cast<PyObject*>(out.value));
        PyObject* handle = handle_to_python(out.value);
        if (handle == nullptr) return nullptr;
        return Py_BuildValue("(iN)", out.kind, handle);
    }
    PyErr_Format(PyExc_ValueError, "unknown generic converter %s", name);
    return nullptr;
}

// (tag, object) -> (has value, value handed to the managed side)
PyObject* optional_in(PyObject*, PyObject* args) {
    const char* tag;
    PyObject* obj;
    if (!PyArg_ParseTuple(args, "sO", &tag, &obj)) return nullptr;
    std::string which(tag);
    if (which == "1C150A13") {
        int32_t value = 0;
        // The view points at the local variable, and the converter fills both through it. Starting
        // from zeros makes the result predictable: if neither is written, the test sees (0, 0).
        PyNullableGenArg view{0, &value};
        if (!wrpPygn_conv_py_to_clr_NullBlittPyToCsArg_1C150A13(obj, &view)) return nullptr;
        return Py_BuildValue("(il)", view.has_value, static_cast<long>(value));
    }
    if (which == "422E2CC8") {
        bool value = false;
        PyNullableGenArg view{0, &value};
        if (!wrpPygn_conv_py_to_clr_NullBlittPyToCsArg_422E2CC8(obj, &view)) return nullptr;
        return Py_BuildValue("(ii)", view.has_value, value ? 1 : 0);
    }
    if (which == "67DCD58E") {
        int64_t value = 0;
        PyNullableGenArg view{0, &value};
        if (!wrpPygn_conv_py_to_clr_NullBlittPyToCsArg_67DCD58E(obj, &view)) return nullptr;
        // "L" takes a long long, so the 64-bit value survives on platforms where long has 32 bits.
        // The cast keeps the argument's size in step with the format.
        return Py_BuildValue("(iL)", view.has_value, static_cast<long long>(value));
    }
    PyErr_Format(PyExc_ValueError, "no optional value hook for %s", tag);
    return nullptr;
}

// (tag, has value, value) -> the converted result; a DateTime value is an object
// whose reference the record hands over.
PyObject* optional_out(PyObject*, PyObject* args) {
    const char* tag;
    int has_value;
    PyObject* value;
    // The flag and the value are parsed independently, so a test can also pass a value together
    // with a flag of 0.
    if (!PyArg_ParseTuple(args, "siO", &tag, &has_value, &value)) return nullptr;
    std::string which(tag);
    if (which == "1C150A13") {
        long number = PyLong_AsLong(value);
        // PyLong_AsLong returns -1 both for a real -1 and for a failure; only the error indicator
        // tells them apart. Without the second test, passing -1 would return null with no
        // exception set.
        if (number == -1 && PyErr_Occurred()) return nullptr;
        return wrpPygn_conv_clr_to_py_NullBlittCsToPyArg_1C150A13({has_value, static_cast<int32_t>(number)});
    }
    if (which == "422E2CC8") {
        long number = PyLong_AsLong(value);
        if (number == -1 && PyErr_Occurred()) return nullptr;
        // The flag travels as a byte, so a test can pass 2 as well as 0 or 1 and see how the
        // converter reads it.
        return wrpPygn_conv_clr_to_py_NullBlittCsToPyArg_422E2CC8({has_value, static_cast<uint8_t>(number)});
    }
    if (which == "67DCD58E") {
        PyObject* held = value == Py_None ? nullptr : value;
        // The value parsed from args is borrowed, so the reference that the record gives away must
        // be added first. With a flag of 0 none is added, which relies on the converter leaving
        // the pointer alone in that case. None has become null by now, hence the X form.
        if (has_value) Py_XINCREF(held);  // the record's reference
        return wrpPygn_conv_clr_to_py_NullBlittCsToPyArg_67DCD58E({has_value, held});
    }
    PyErr_Format(PyExc_ValueError, "no optional value hook for %s", tag);
    return nullptr;
}

// This namespace-scope object is built from the rows during static initialisation. The hooks
// unpack an argument tuple themselves, so METH_VARARGS has to stay in step with their
// PyArg_ParseTuple calls.
testing_hooks::HookRegistration g_hooks({
    {"generic_argument", generic_argument, METH_VARARGS, "A generic collection argument converter by name."},
    {"generic_result", generic_result, METH_VARARGS, "A generic collection result converter by name."},
    {"optional_in", optional_in, METH_VARARGS, "wrpPygn_conv_py_to_clr_NullBlittPyToCsArg_<tag>."},
    {"optional_out", optional_out, METH_VARARGS, "wrpPygn_conv_clr_to_py_NullBlittCsToPyArg_<tag>."},
});

}  // namespace
