// Small string helpers of the runtime host.
#pragma once

#include <cstdint>
#include <string>

namespace str_utils {

// A folder and an entry name joined by one "/" (none added when the folder ends with one).
std::string join_folder(const std::string& folder, const std::string& name);

// Lower-case hexadecimal of the 32-bit value taken unsigned, without leading zeros.
std::string to_hex(int32_t value);

}  // namespace str_utils
