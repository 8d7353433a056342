// Version of a runtime folder name such as "netcore10.0".
#pragma once

#include <cstdint>
#include <string>

struct NetcoreVersion {
    int32_t major = 0;
    int32_t minor = 0;

    bool operator<(const NetcoreVersion& other) const {
        return major != other.major ? major < other.major : minor < other.minor;
    }
};

struct NetcoreFolder {
    NetcoreVersion version;
    std::string name;

    bool operator<(const NetcoreFolder& other) const { return version < other.version; }
};
