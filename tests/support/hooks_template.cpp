// The class-wrapper template's call machinery driven with a native stand-in for a
// managed entry point, where what the test checks is the template's own work
// (out parameters, result release), not a managed member.
#include <cstring>

#include "hooks_registry.h"
#include "host/host_environment.h"
#include "wrappers/template/calls.h"

namespace wt = wrapper_template;

namespace {

PyObject* g_enum_type = nullptr;  // converts the first out value
bool g_raise_during_call = false;

PyObject* to_enum_member(int32_t value) {
    PyObject* number = PyLong_FromLong(value);
    if (number == nullptr) return nullptr;
    PyObject* member = PyObject_CallFunctionObjArgs(g_enum_type, number, nullptr);
    Py_DECREF(number);
    return member;
}

void* new_managed_object() {
    static void* (*fn)() = nullptr;
    if (fn == nullptr) {
        void* slot = nullptr;
        if (HostEnvironment::instance().try_create_delegate("WrpInterop.Zorvik.Orbyte", "Zorvik.Tesmar.Testing.Probe",
                                                            "NewObject", &slot) != 0) {
            return nullptr;
        }
        fn = reinterpret_cast<void* (*)()>(slot);
    }
    return fn();
}

using EnumOut = wt::EnumResult<int32_t, to_enum_member>;
using ObjectOut = wt::HandleResult<wrpPye_tran_clr_to_py_FFFFFFF_Object>;

// The entry point: fills both out slots and returns a fresh managed object.
void* entry_point(int32_t value, int32_t* enum_out, void** object_out) {
    *enum_out = value;
    *object_out = new_managed_object();
    if (g_raise_during_call) PyErr_SetString(PyExc_RuntimeError, "raised during the call");
    return new_managed_object();
}

const char* const kKeywords[] = {"value", "first", "second", nullptr};

// call_with_outs(enum_type, raise_during_call, value, first_list, second_list)
PyObject* call_with_outs(PyObject*, PyObject* args) {
    PyObject* call_args;
    int raise_during_call;
    if (!PyArg_ParseTuple(args, "OpO!", &g_enum_type, &raise_during_call, &PyTuple_Type, &call_args)) return nullptr;
    g_raise_during_call = raise_during_call != 0;
    wt::Arguments<wt::Int32Arg, wt::OutArg<EnumOut>, wt::OutArg<ObjectOut>> arguments;
    if (!arguments.parse(call_args, nullptr, kKeywords)) return nullptr;
    return wt::invoke<ObjectOut>(entry_point, arguments);
}

// A kind whose converter refuses the integer 0 without setting an error.
struct SilentRefusalArg {
    struct storage {
        PyObject* value = nullptr;
    };
    static int convert(PyObject* obj, void* out) {
        if (PyLong_CheckExact(obj) && PyLong_AsLong(obj) == 0) return 0;
        static_cast<storage*>(out)->value = obj;
        return 1;
    }
    static PyObject* pass(storage& s) { return s.value; }
    static void release(storage&) {}
};

const char* const kSilentKeywords[] = {"value", nullptr};
const char* const kBytesStrKeywords[] = {"data", "text", nullptr};

// parse_arguments(form, args, kwargs or None) -> True, or the parse error. Forms:
// "silent" (one parameter refusing 0 silently), "bytes_str" (a byte array, then a str).
PyObject* parse_arguments(PyObject*, PyObject* args) {
    const char* form;
    PyObject* call_args;
    PyObject* call_kwargs;
    if (!PyArg_ParseTuple(args, "sO!O", &form, &PyTuple_Type, &call_args, &call_kwargs)) return nullptr;
    if (call_kwargs == Py_None) call_kwargs = nullptr;
    bool parsed;
    if (std::strcmp(form, "silent") == 0) {
        wt::Arguments<SilentRefusalArg> arguments;
        parsed = arguments.parse(call_args, call_kwargs, kSilentKeywords);
    } else if (std::strcmp(form, "bytes_str") == 0) {
        wt::Arguments<wt::BytesArg, wt::StrArg> arguments;
        parsed = arguments.parse(call_args, call_kwargs, kBytesStrKeywords);
    } else {
        PyErr_Format(PyExc_ValueError, "no form %s", form);
        return nullptr;
    }
    if (!parsed) return nullptr;
    Py_RETURN_TRUE;
}

testing_hooks::HookRegistration g_registration{
    {"parse_arguments", parse_arguments, METH_VARARGS,
     "Parse (args, kwargs) with the template's argument parsing for a form: True or the parse error."},
    {"call_with_outs", call_with_outs, METH_VARARGS,
     "Run the template's call with two out parameters: (enum type, raise during call, (value, list, list))."},
};

}  // namespace
