/*
 * Composes the entire failure text in the constructor, so what() only hands out a stored string:
 * the status in hex, the domain, the executable, then keys[i] paired with values[i]; every C
 * string passed must be non-null.
 */
#include "core_clr_init_exception.h"

#include <cstdint>

#include "str_utils.h"

CoreClrInitException::CoreClrInitException(int code, const std::string& executable_path,
                                           const char* domain_name, int property_count,
                                           const char* const* keys, const char* const* values) {
    message_ = "coreclr_initialize failed (0x" + str_utils::to_hex(static_cast<int32_t>(code)) + ")";
    message_ += " [<APP_DOMAIN_NAME>='";
    message_ += domain_name;
    message_ += "',<HOST_EXE_PATH>='" + executable_path + "'";
    for (int i = 0; i < property_count; ++i) {
        message_ += ",<";
        message_ += keys[i];
        message_ += ">='";
        message_ += values[i];
        message_ += "'";
    }
    message_ += "]";
}
