// Read, write and buffer callbacks: how the managed side reads and builds scalar Python values.
#include "callback_tables.h"

extern "C" {
callback_t m_py_read_callbacks[11] = {};
callback_t m_py_write_callbacks[15] = {};
callback_t m_py_buffer_callbacks[4] = {};
}
