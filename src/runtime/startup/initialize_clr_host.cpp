#include "runtime/startup/initialize_clr_host.h"

#include <sys/resource.h>

#include <cstring>
#include <exception>
#include <string>

#include "runtime/callbacks/callback_tables.h"
#include "runtime/errors/errors.h"
#include "host/exchange_host.h"
#include "host/fork_guard.h"
#include "host/host_environment.h"
#include "host/object_host.h"

namespace {
template <class Fn>
void* as_pointer(Fn* fn) {
    return reinterpret_cast<void*>(fn);
}

// A host's text as a str. It may carry folder and file names, which need not be valid
// UTF-8: they are decoded as the file system's names are, so that undecodable bytes survive
// as surrogate escapes.
PyObject* decoded(const char* text) {
    PyObject* decoded_text = PyUnicode_DecodeFSDefault(text);
    if (decoded_text != nullptr) return decoded_text;
    PyErr_Clear();
    return PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::strlen(text)), "surrogateescape");
}

// TypeError with the text of a failed start.
void raise_start_failure(const char* text) {
    PyObject* message = decoded(text);
    if (message == nullptr) return;
    PyErr_SetObject(PyExc_TypeError, message);
    Py_DECREF(message);
}

// Chains the exception `make` returns (made with the pending error set aside) to the pending
// error as its cause; an exception that cannot be made leaves the pending error as it was.
template <class Make>
void chain_cause(Make make) {
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    PyObject* cause = make();
    if (cause != nullptr && value != nullptr) {
        Py_INCREF(cause);
        PyException_SetCause(value, cause);
        PyException_SetContext(value, cause);  // takes the second reference
    } else {
        Py_XDECREF(cause);
        PyErr_Clear();
    }
    PyErr_Restore(type, value, traceback);
}

// A start that failed for want of memory (the runtime's code for it, its first failure or
// that failure reported again) under an address-space limit (RLIMIT_AS, `ulimit -v`): the
// failure's own text stays as it is, the limit becomes its cause, as a MemoryError.
void add_address_space_cause(const char* text) {
    static const char kOutOfMemory[] = "coreclr_initialize failed (0x8007000e)";
    rlimit limit;
    if (std::strncmp(text, kOutOfMemory, sizeof kOutOfMemory - 1) != 0 || getrlimit(RLIMIT_AS, &limit) != 0 ||
        limit.rlim_cur == RLIM_INFINITY || !PyErr_Occurred())
        return;
    chain_cause([&limit] {
        return PyObject_CallFunction(
            PyExc_MemoryError, "s",
            (std::string("the address space is too small for the .NET runtime: the process may map ") +
             std::to_string(static_cast<unsigned long long>(limit.rlim_cur)) +
             " bytes at most (RLIMIT_AS, ulimit -v)").c_str());
    });
}

// A library the start could not load: the failure's own text stays as it is, the loader's
// account of why (which names the file or the library it needs that is missing) becomes its
// cause, as an OSError.
void add_load_cause(const std::string& reason) {
    if (reason.empty() || !PyErr_Occurred()) return;
    chain_cause([&reason] {
        PyObject* text = decoded(reason.c_str());
        PyObject* cause = text != nullptr ? PyObject_CallFunctionObjArgs(PyExc_OSError, text, nullptr) : nullptr;
        Py_XDECREF(text);
        return cause;
    });
}
}  // namespace

void raise_forked_child_refusal() { PyErr_SetString(PyExc_RuntimeError, fork_guard::kRefusalMessage); }

int initialize_clr_host(const char* assembly, bool debug, const char* suffix) {
    fork_guard::set_refusal_reporter(&raise_forked_child_refusal);
    try {
        HostEnvironment::instance(debug, suffix, nullptr, nullptr);
    } catch (const LoadFailure& e) {
        raise_start_failure(e.what());
        add_load_cause(e.reason());
        return -1;
    } catch (const std::exception& e) {
        raise_start_failure(e.what());
        add_address_space_cause(e.what());
        return -1;
    }

    ExchangeHost& exchange = ExchangeHost::get_instance();
    if (!exchange.initialize(assembly)) {
        raise_start_failure(exchange.error_msg().c_str());
        return -1;
    }
    // The registration order is part of the contract; it differs from the binding order.
    exchange.set_exception_callback(as_pointer(&on_clr_exception));
    exchange.set_catch_and_clear_error_callback(as_pointer(&fn_catch_and_clear_py_error));
    exchange.set_u16_bytes_builder_callback(as_pointer(&fn_create_u16_buffer));
    exchange.set_py_str_builder_callback(as_pointer(&fn_conv_clr_string_to_py_string));
    exchange.set_py_unraisable_str_builder(as_pointer(&fn_conv_clr_string_to_py_unraisable));
    exchange.set_py_obj_api_callbacks(m_py_obj_api_callbacks);
    exchange.set_py_static_callbacks(m_all_statconceptp_pytocsfx);
    exchange.set_py_generic_callbacks(m_all_genconcptp_pytocsfx);
    exchange.set_regltp_pytocsfx(m_all_regltp_pytocsfx);
    exchange.set_py_bytes_builder_callback(as_pointer(&fn_conv_clr_bytes_to_py_bytes));
    exchange.init_services();

    ObjectHost& objects = ObjectHost::get_instance();
    if (objects.is_not_valid()) {
        raise_start_failure(objects.error_msg().c_str());
        return -1;
    }
    return 0;
}
