// Iterator, collection, list, sequence and type-lookup callbacks over Python objects.
#include "callback_tables.h"

extern "C" {
callback_t m_py_iter_callbacks[1] = {};
callback_t m_py_ucol_callbacks[7] = {};
callback_t m_py_olist_callbacks[7] = {};
callback_t m_py_oseq_callbacks[3] = {};
callback_t m_py_tpfuncs_callbacks[4] = {};
}
