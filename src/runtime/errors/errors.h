// Errors raised while the module loads, chained raising, and the managed-exception callback.
#pragma once

#include "runtime/py_compat.h"

// Raises a new exception of `exception_class` whose cause and context are the
// exception pending on entry (which must exist); an interruption pending on entry
// (PyShlErr_IsInterruption) stays pending instead, as itself.
void PyShlErr_ChainFormat(PyObject* exception_class, const char* format, ...);

void PyShlErr_ModuleInitializationInternalError(int code);
void PyShlErr_ModuleInitializationInternalError(int code, const char* text);
void PyShlErr_ModuleInitializationInternalError(int code, const char* text1, const char* text2);
void PyShlErr_TypeInitializationInternalError(int code, const char* type_name);
void PyShlErr_TypeInitializationInternalError(int code, const char* text1, const char* text2);
void PyShlErr_ModulePyInitError(const char* module_name, int code);

extern "C" {
// Registered with the managed side: a managed exception escaped a managed call.
// Raises RuntimeError "Proxy error(<first>): <second>"; consumes both references.
void on_clr_exception(PyObject* first, PyObject* second);
}

void PyShlErr_DependencyImportError(PyObject* module_name);
void PyShlErr_UnableToImportModule(PyObject* module_name);
void PyShlErr_UnableToImportType(PyObject* type_name, PyObject* module_name);
void PyShlErr_UnableToImportNestedType(const char* container_name, PyObject* nested_name);
void PyShlErr_UnableToImportFunction(PyObject* function_name, PyObject* module_name);
void PyShlErr_CapsuleImportError(const char* capsule_name);

// Raises `exception_class` with `text` taken literally, chained to a pending exception if any.
void PyShlErr_ChainOrFormat(PyObject* exception_class, const char* text);

// Raises TypeError `message` (chained to a pending exception if any), then chains
// ImportError "enum type '<type_name>' is not initialized" to it.
void PyShlErr_EnumTypeInitialization(const char* message, const char* type_name);

// True when the pending error is no failure of what ran but what stopped it, which
// passes as itself: matching arguments ends with it rather than try the next overload
// or make it a refusal, and no error is chained over it (an import that Ctrl-C stops
// raises KeyboardInterrupt, not ImportError). That is an exception that is no
// Exception (KeyboardInterrupt, SystemExit, GeneratorExit), MemoryError, or one that
// a signal handler raised while Python code ran: a frame of its traceback was called
// with its caller's frame among its arguments, as Python calls every handler, whatever
// its shape (a function, a bound method, a callable object, a functools.partial) and
// whether or not it is still the signal's handler when it raises.
bool PyShlErr_IsInterruption();
