/*
 * Reads a version out of a runtime folder name by checking the prefix, splitting the rest at its
 * dot and converting both parts.
 */
#include "netcore_version_parser.h"

#include <climits>
#include <cstdlib>
#include <stdexcept>

namespace netcore_version_parser {

namespace {
constexpr char kPrefix[] = "netcore";
// sizeof also counts the terminating zero: 8 - 1 = 7 characters.
constexpr size_t kPrefixLength = sizeof kPrefix - 1;
}  // namespace

bool split(const std::string& text, std::string& first, std::string& second) {
    size_t dot = text.find('.');
    if (dot == std::string::npos || text.find('.', dot + 1) != std::string::npos) return false;
    first = text.substr(0, dot);
    second = text.substr(dot + 1);
    return true;
}

bool try_parse_int(const std::string& text, int32_t& value) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    long parsed = std::strtol(text.c_str(), nullptr, 10);  // saturates on overflow
    // The digit check has ruled out a sign, so only the upper bound needs testing.
    if (parsed > INT_MAX) throw std::out_of_range("stoi");
    value = static_cast<int32_t>(parsed);
    return true;
}

bool try_parse(const std::string& name, NetcoreVersion& version) {
    if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
    std::string major, minor;
    // "netcore10.0" leaves "10.0", split into "10" and "0"; "netcore3.1.4" has a second dot and is
    // rejected.
    if (!split(name.substr(kPrefixLength), major, minor)) return false;
    // Filled locally so that a bad minor part leaves the caller's version unchanged.
    NetcoreVersion parsed;
    if (!try_parse_int(major, parsed.major) || !try_parse_int(minor, parsed.minor)) return false;
    version = parsed;
    return true;
}

}  // namespace netcore_version_parser
