// Errors raised while the module loads, chained raising, and the managed-exception callback.
#pragma once

#include "py_compat.h"

// Raises a new exception of `exception_class` whose cause and context are the
// exception pending on entry (which must exist).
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
