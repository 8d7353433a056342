/*
 * Turns load failures and escaped managed exceptions into Python errors, keeping the failure
 * behind a load error as its cause. The functions with fixed ImportError texts go through one
 * variadic helper, which chains onto a pending exception or raises a plain one when nothing is
 * pending. Chaining first asks PyShlErr_IsInterruption; if it says yes, the pending exception
 * stays and the new text is dropped. That answer comes from the exception's class, then from a
 * walk over its traceback. The state shared here is the interpreter's error indicator, so callers
 * must hold the GIL.
 */
#include "runtime/errors/errors.h"

#include <cstdarg>

#include <frameobject.h>

namespace {

// Takes the pending exception out of the indicator, raises the new one, takes that out too, links
// the two and puts the new one back. With nothing pending, value stays null and the new exception
// is raised without a link.
void chain_format_v(PyObject* exception_class, const char* format, va_list args) {
    if (PyShlErr_IsInterruption()) return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    PyErr_NormalizeException(&type, &value, &traceback);
    // Fetching hands the traceback over separately from the value. It has to be attached here, or
    // the cause could be shown without the place it came from.
    if (traceback != nullptr && value != nullptr) {
        PyException_SetTraceback(value, traceback);
    }
    // Only the traceback and type are released; the reference to value is kept for the linking
    // below.
    Py_XDECREF(traceback);
    Py_XDECREF(type);

    PyErr_FormatV(exception_class, format, args);

    PyObject *new_type, *new_value, *new_traceback;
    PyErr_Fetch(&new_type, &new_value, &new_traceback);
    PyErr_NormalizeException(&new_type, &new_value, &new_traceback);
    if (new_value != nullptr && value != nullptr) {
        // Both setters steal a reference and only one was fetched, so a second is taken. Without
        // it the old exception would be freed while the new one still points to it.
        Py_INCREF(value);
        PyException_SetCause(new_value, value);
        PyException_SetContext(new_value, value);  // takes the fetched reference
    } else {
        Py_XDECREF(value);
    }
    // PyErr_Restore takes over all three references, so none is released here.
    PyErr_Restore(new_type, new_value, new_traceback);
}

// Raises ImportError with the formatted text, chained to a pending exception if any.
void raise_import_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    // PyErr_FormatV alone would replace a pending exception and lose the reason the import failed.
    if (PyErr_Occurred()) {
        chain_format_v(PyExc_ImportError, format, args);
    } else {
        PyErr_FormatV(PyExc_ImportError, format, args);
    }
    va_end(args);
}

}  // namespace

void PyShlErr_ChainFormat(PyObject* exception_class, const char* format, ...) {
    va_list args;
    va_start(args, format);
    chain_format_v(exception_class, format, args);
    va_end(args);
}

void PyShlErr_ModuleInitializationInternalError(int code) {
    raise_import_error("Module initialization internal error (%i)", code);
}

void PyShlErr_ModuleInitializationInternalError(int code, const char* text) {
    raise_import_error("Module initialization internal error (%i) <%s>", code, text);
}

// With code 7 and texts "a" and "b" the message ends in "(7) <a,b>".
void PyShlErr_ModuleInitializationInternalError(int code, const char* text1, const char* text2) {
    raise_import_error("Module initialization internal error (%i) <%s,%s>", code, text1, text2);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* type_name) {
    raise_import_error("Type initialization internal error (%i) <%s>", code, type_name);
}

void PyShlErr_TypeInitializationInternalError(int code, const char* text1, const char* text2) {
    raise_import_error("Type initialization internal error (%i) <%s,%s>", code, text1, text2);
}

void PyShlErr_ModulePyInitError(const char* module_name, int code) {
    raise_import_error("One or more errors occurred while loading the module '%s' (%i)", module_name, code);
}

// Either text may be null and is then shown as <unknown>: a null first with second "x" gives
// "Proxy error(<unknown>): x". Unlike the import errors, this replaces a pending exception instead
// of chaining to it.
extern "C" void on_clr_exception(PyObject* first, PyObject* second) {
    PyObject* unknown = nullptr;
    if (first == nullptr || second == nullptr) {
        unknown = PyUnicode_InternFromString("<unknown>");
        // When even the placeholder cannot be made, the error from that attempt stays pending in
        // place of the RuntimeError, and both references are still consumed.
        if (unknown == nullptr) {
            Py_XDECREF(first);
            Py_XDECREF(second);
            return;
        }
    }
    PyErr_Format(PyExc_RuntimeError, "Proxy error(%U): %U", first ? first : unknown, second ? second : unknown);
    Py_XDECREF(first);
    Py_XDECREF(second);
    Py_XDECREF(unknown);
}

// The formats follow PyUnicode_FromFormat: %U needs a str object, while %s needs a C string.
// Mixing them up compiles but reads the wrong kind of pointer.
void PyShlErr_DependencyImportError(PyObject* module_name) {
    raise_import_error("Unable to import module dependencies. Cannot import the %U module. The module not found "
                       "or errors occurred while initializing it.",
                       module_name);
}

void PyShlErr_UnableToImportModule(PyObject* module_name) {
    raise_import_error("Unable to import the specified module %U. The module not found or errors occurred while "
                       "initializing it.",
                       module_name);
}

void PyShlErr_UnableToImportType(PyObject* type_name, PyObject* module_name) {
    raise_import_error("Unable to import the specified type %U from the module %U. The type not found or errors "
                       "occurred while initializing it.",
                       type_name, module_name);
}

void PyShlErr_UnableToImportNestedType(const char* container_name, PyObject* nested_name) {
    raise_import_error("%s does not contain nested type %U", container_name, nested_name);
}

void PyShlErr_UnableToImportFunction(PyObject* function_name, PyObject* module_name) {
    raise_import_error("Unable to import the specified function %U from the module %U. The function not found.",
                       function_name, module_name);
}

void PyShlErr_CapsuleImportError(const char* capsule_name) {
    raise_import_error("can't import capsule '%s'", capsule_name);
}

void PyShlErr_ChainOrFormat(PyObject* exception_class, const char* text) {
    if (PyErr_Occurred()) {
        // Passing the text through "%s" keeps a percent sign in it from being read as a directive.
        PyShlErr_ChainFormat(exception_class, "%s", text);
    } else {
        PyErr_SetString(exception_class, text);
    }
}

// The first call leaves an exception pending, which the second one needs. If an interruption was
// pending on entry, both calls leave it alone.
void PyShlErr_EnumTypeInitialization(const char* message, const char* type_name) {
    PyShlErr_ChainOrFormat(PyExc_TypeError, message);
    PyShlErr_ChainFormat(PyExc_ImportError, "enum type '%s' is not initialized", type_name);
}

namespace {

// True when `frame` was called with its caller's frame among its arguments, as Python
// calls a signal's handler (with the signal's number and the frame it interrupted): the
// first Python frame of a handler of any shape (a function, a bound method, an object's
// __call__, a functools.partial, a lambda taking *args) and whatever it did to the
// handlers before raising (a one-shot timeout that puts SIG_DFL back).
bool called_with_its_caller(PyObject* frame) {
    // Each lookup runs only if the one before it succeeded, so a non-null locals means that back,
    // code and names are usable too. The outermost frame has None as f_back and drops out at the
    // frame check.
    PyObject* back = PyObject_GetAttrString(frame, "f_back");
    PyObject* code = back != nullptr && PyFrame_Check(back) ? PyObject_GetAttrString(frame, "f_code") : nullptr;
    PyObject* names = code != nullptr ? PyObject_GetAttrString(code, "co_varnames") : nullptr;
    PyObject* locals = names != nullptr && PyTuple_Check(names) ? PyObject_GetAttrString(frame, "f_locals") : nullptr;
    // Stays at -1 when the signature cannot be read, so the loop below does not run.
    long arguments = -1;
    bool varargs = false;
    if (locals != nullptr) {
        PyObject* positional = PyObject_GetAttrString(code, "co_argcount");
        PyObject* keyword = PyObject_GetAttrString(code, "co_kwonlyargcount");
        PyObject* flags = PyObject_GetAttrString(code, "co_flags");
        if (positional != nullptr && keyword != nullptr && flags != nullptr) {
            varargs = (PyLong_AsLong(flags) & CO_VARARGS) != 0;
            // co_varnames starts with the positional parameters, then the keyword-only ones, then
            // *args. For def h(a, b, *rest) this gives 2 + 0 + 1 = 3, so indices 0 to 2 are looked
            // at and rest is the last.
            arguments = PyLong_AsLong(positional) + PyLong_AsLong(keyword) + (varargs ? 1 : 0);
        }
        Py_XDECREF(positional);
        Py_XDECREF(keyword);
        Py_XDECREF(flags);
        // PyLong_AsLong reports failure through the error indicator. The size test keeps the
        // unchecked tuple access below within bounds.
        if (PyErr_Occurred() || arguments > PyTuple_GET_SIZE(names)) arguments = -1;
    }
    bool found = false;
    for (long i = 0; i < arguments && !found; ++i) {
        PyObject* value = PyObject_GetItem(locals, PyTuple_GET_ITEM(names, i));
        if (value == nullptr) {
            PyErr_Clear();  // an argument the frame deleted
            continue;
        }
        // Identity is the right test: the reference held on back keeps its address from being
        // reused.
        found = value == back;
        // Only the last index can hold the *args tuple. A handler taking *args and called with (2,
        // frame) has the frame at k = 1 of it.
        if (!found && varargs && i == arguments - 1 && PyTuple_Check(value)) {
            for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(value) && !found; ++k) found = PyTuple_GET_ITEM(value, k) == back;
        }
        Py_DECREF(value);
    }
    Py_XDECREF(locals);
    Py_XDECREF(names);
    Py_XDECREF(code);
    Py_XDECREF(back);
    PyErr_Clear();  // a frame that cannot be read is no handler's
    return found;
}

// True when a frame of `traceback` is a signal handler's (called_with_its_caller). Read
// only on the way out of a failed conversion that ran Python code; anything that fails
// on the way answers false (the error stays a refusal).
bool raised_in_signal_handler(PyObject* traceback) {
    if (traceback == nullptr || !PyTraceBack_Check(traceback)) return false;
    bool found = false;
    PyObject* entry = traceback;
    Py_INCREF(entry);
    // The loop owns one reference to entry. It ends at None, at a failed lookup or at the first
    // match, and the release after it covers each case.
    while (entry != nullptr && entry != Py_None && !found) {
        PyObject* frame = PyObject_GetAttrString(entry, "tb_frame");
        found = frame != nullptr && PyFrame_Check(frame) && called_with_its_caller(frame);
        Py_XDECREF(frame);
        PyObject* next = PyObject_GetAttrString(entry, "tb_next");
        Py_DECREF(entry);
        entry = next;
    }
    Py_XDECREF(entry);
    PyErr_Clear();
    return found;
}

}  // namespace

bool PyShlErr_IsInterruption() {
    PyObject* type = PyErr_Occurred();
    if (type == nullptr) return false;
    // MemoryError derives from Exception, so it needs a test of its own.
    if (!PyErr_GivenExceptionMatches(type, PyExc_Exception) || PyErr_GivenExceptionMatches(type, PyExc_MemoryError))
        return true;
    PyObject *value, *traceback;
    // The walk below does lookups that set and clear errors, so the pending one is taken out first
    // and restored afterwards; the caller finds it still pending.
    PyErr_Fetch(&type, &value, &traceback);
    bool ends = raised_in_signal_handler(traceback);
    PyErr_Restore(type, value, traceback);
    return ends;
}
