// The class-wrapper template's call machinery driven with a native stand-in for a
// managed entry point, where what the test checks is the template's own work
// (out parameters, result release), not a managed member.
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

testing_hooks::HookRegistration g_registration{
    {"call_with_outs", call_with_outs, METH_VARARGS,
     "Run the template's call with two out parameters: (enum type, raise during call, (value, list, list))."},
};

}  // namespace
