// The native entry points handed to the managed side at start-up. Slot orders
// are a contract with the interop assembly: never move a slot.
#pragma once

#include <cstdint>

#include "runtime/py_compat.h"
#include "runtime/values/records.h"

using callback_t = void*;

extern "C" {

extern callback_t m_py_obj_api_callbacks[5];
extern callback_t m_py_read_callbacks[11];
extern callback_t m_py_write_callbacks[15];
extern callback_t m_py_buffer_callbacks[5];
extern callback_t m_py_iter_callbacks[1];
extern callback_t m_py_ucol_callbacks[7];
extern callback_t m_py_olist_callbacks[7];
extern callback_t m_py_oseq_callbacks[3];
extern callback_t m_py_rawio_callbacks[14];
extern callback_t m_py_tpfuncs_callbacks[4];
extern callback_t* m_all_statconceptp_pytocsfx[9];
extern __attribute__((visibility("default"))) callback_t* m_all_genconcptp_pytocsfx[38];  // from the element catalogue
extern callback_t m_all_regltp_pytocsfx[23];

int fn_catch_and_clear_py_error(PyObject** text, PyStringArg* view);
char16_t* fn_create_u16_buffer(const uint16_t* units, int32_t count);
PyObject* fn_conv_clr_string_to_py_string(const uint16_t* units, int32_t count);
PyObject* fn_conv_clr_string_to_py_unraisable(const uint16_t* units, int32_t count);
PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t length);

// -1 with RuntimeError: the list item `index` left the list while it was converted
// and only the reader still holds it, so a value borrowing from it would outlive it.
int fn_refuse_vanished_list_item(int32_t index);

PyObject* fn_get_py_none();
void fn_xinc_ref(PyObject* obj);
void fn_xdec_ref(PyObject* obj);
PyObject* fn_intern_from_string(const char* text);
// 1 when the pending error is an interruption (PyShlErr_IsInterruption), to be left pending as itself; else 0.
int32_t fn_py_error_is_interruption();
}
