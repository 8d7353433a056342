// Read, write and buffer callbacks: how the managed side reads and builds scalar Python values.
#include "runtime/callbacks/callback_tables.h"
#include "runtime/values/datetime_converters.h"
#include "runtime/values/decimal_converters.h"
#include "runtime/objects/reflection_bridges.h"
#include "runtime/values/scalar_converters.h"
#include "runtime/values/string_converters.h"
#include "runtime/values/value_converters.h"

namespace {
// Deduces the function type from its argument, so one helper serves entries with unrelated
// signatures; an overloaded name would leave the deduction ambiguous and fail to compile.
template <class Fn>
callback_t slot(Fn* fn) {
    // The cast drops the signature, so a caller must convert the entry back to the function's
    // exact type before calling it.
    return reinterpret_cast<callback_t>(fn);
}
}  // namespace

extern "C" {

// Position is the only key to an entry: inserting one ahead of fn_read_py_double would move it
// from 3 to 4 with no compile error.
callback_t m_py_read_callbacks[11] = {
    slot(&fn_read_py_string),          // 0
    slot(&fn_read_py_bool),            // 1
    slot(&fn_read_py_vers_long),       // 2
    slot(&fn_read_py_double),          // 3
    slot(&fn_read_py_decimal),         // 4
    slot(&fn_read_py_decimal_tuple),   // 5
    slot(&fn_read_py_vers_datetime),   // 6
    slot(&fn_read_py_vers_date),       // 7
    slot(&fn_read_py_vers_time),       // 8
    slot(&fn_read_py_datetimedelta),   // 9
    slot(&fn_read_py_guid),            // 10
};

// A sixteenth initializer is rejected until the bound grows, but a bound of 16 with these 15
// entries compiles and leaves index 15 zero.
callback_t m_py_write_callbacks[15] = {
    slot(&fn_write_py_sysobj),            // 0
    slot(&fn_write_py_bool),              // 1
    slot(&fn_write_py_long),              // 2
    slot(&fn_write_py_ulong),             // 3
    slot(&fn_write_py_longlong),          // 4
    slot(&fn_write_py_ulonglong),         // 5
    slot(&fn_write_py_double),            // 6
    slot(&fn_write_py_decimal),           // 7
    slot(&fn_write_py_date_time),         // 8
    slot(&fn_write_py_date_time_offset),  // 9
    slot(&fn_write_py_datetimedelta),     // 10
    slot(&fn_write_py_timezone),          // 11
    slot(&fn_write_py_guid),              // 12
    slot(&fn_write_py_char),              // 13
    slot(&fn_write_py_sysversion),        // 14
};

// Indexes are local to each table: 2 is fn_read_py_buffer here, but fn_read_py_vers_long among the
// read callbacks.
callback_t m_py_buffer_callbacks[5] = {
    slot(&fn_get_sizeof_py_byffer),  // 0
    slot(&fn_create_py_byffer),      // 1
    slot(&fn_read_py_buffer),        // 2
    slot(&fn_release_py_buffer),     // 3
    slot(&fn_read_py_item_buffer),   // 4
};

}  // extern "C"
