// Parser of runtime folder names: "netcore" + major + "." + minor.
#pragma once

#include <cstdint>
#include <string>

#include "netcore_version.h"

namespace netcore_version_parser {

bool try_parse(const std::string& name, NetcoreVersion& version);

// True when `text` holds exactly one ".": the parts before and after it.
bool split(const std::string& text, std::string& first, std::string& second);

// True for a non-empty text of ASCII digits only; throws std::out_of_range("stoi")
// when such a text exceeds the signed 32-bit range.
bool try_parse_int(const std::string& text, int32_t& value);

}  // namespace netcore_version_parser
