/*
 * Builds folder paths and hexadecimal text as new strings, keeping no state.
 */
#include "str_utils.h"

#include <cstdio>

namespace str_utils {

std::string join_folder(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') return folder + name;
    // An empty folder lands here too: "" and "x" give "/x".
    return folder + "/" + name;
}

std::string to_hex(int32_t value) {
    char buffer[16];
    // The unsigned cast makes -1 print as "ffffffff".
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(value));
    return buffer;
}

}  // namespace str_utils
