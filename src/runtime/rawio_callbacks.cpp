// File-object operations the managed side performs on Python streams.
#include "callback_tables.h"

extern "C" {
callback_t m_py_rawio_callbacks[13] = {};
}
