// Stand-in runtime-wrapper library: a thin layer over the real libcoreclr.so.
//
// The runtime state (library handle, host handle, domain id) lives here, in the
// library, so every module of the process that loads this library shares one
// runtime. Test switches are environment variables read by this library only:
//
//   ORBYTE_STANDIN_BIND_LOG=<file>    append "assembly\ttype\tmember\tcode" per
//                                     create-delegate request, in call order
//   ORBYTE_STANDIN_REFUSE=<rules>     "type:member=code" rules separated by ";":
//                                     refuse that member with that code
//   ORBYTE_STANDIN_LOAD_FAIL=1        coreclr_wrap_load answers 0
//   ORBYTE_STANDIN_INIT_CODE=<code>   coreclr_wrap_initialize answers <code>
//                                     without starting anything
//   ORBYTE_STANDIN_INIT_CODE_AFTER_START=<code>
//                                     coreclr_wrap_initialize starts the runtime,
//                                     then answers <code> all the same

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define WRAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// CoreCLR's public hosting entry points, as the runtime exports them.
using coreclr_initialize_fn = int (*)(const char* exe_path, const char* app_domain_friendly_name,
                                      int property_count, const char** property_keys,
                                      const char** property_values, void** host_handle,
                                      unsigned int* domain_id);
using coreclr_create_delegate_fn = int (*)(void* host_handle, unsigned int domain_id,
                                           const char* assembly_name, const char* type_name,
                                           const char* method_name, void** delegate);
using coreclr_shutdown_2_fn = int (*)(void* host_handle, unsigned int domain_id,
                                      int* latched_exit_code);

constexpr int kNotLoaded = static_cast<int>(0x80004005u);  // generic failure
constexpr int kNoDomain = static_cast<int>(0x8000ffffu);   // unexpected: no runtime yet

struct Runtime {
    void* library = nullptr;
    coreclr_initialize_fn initialize = nullptr;
    coreclr_create_delegate_fn create_delegate = nullptr;
    coreclr_shutdown_2_fn shutdown = nullptr;
    void* host_handle = nullptr;
    unsigned int domain_id = 0;
    bool domain_ready = false;
};

Runtime g_runtime;

// A process forked after the start holds a copy of the runtime's memory but none
// of its threads: the domain is not there for it.
bool g_forked_child = false;

void mark_forked_child() { g_forked_child = true; }

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// Returns true and the code when a refusal rule names this type and member.
bool refused(const char* type, const char* member, int* code) {
    const char* rules = std::getenv("ORBYTE_STANDIN_REFUSE");
    if (rules == nullptr) return false;
    std::string all(rules);
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(';', start);
        if (end == std::string::npos) end = all.size();
        std::string rule = all.substr(start, end - start);
        size_t colon = rule.rfind(':');
        size_t eq = rule.rfind('=');
        if (colon != std::string::npos && eq != std::string::npos && colon < eq) {
            if (rule.compare(0, colon, type) == 0 && std::strlen(type) == colon &&
                rule.compare(colon + 1, eq - colon - 1, member) == 0 &&
                std::strlen(member) == eq - colon - 1) {
                *code = static_cast<int>(std::strtol(rule.c_str() + eq + 1, nullptr, 0));
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

void log_bind(const char* assembly, const char* type, const char* member, int code) {
    const char* path = std::getenv("ORBYTE_STANDIN_BIND_LOG");
    if (path == nullptr || *path == '\0') return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\t%s\t%s\t%d\n", assembly, type, member, code);
        std::fclose(f);
    }
}

// The garbage collector's settings of the hosted runtime, what an application's
// runtime configuration would give it; a key the host passes itself wins. Pixel
// buffers of a few MiB are made and dropped at the rate of the calls that carry
// images: with regions large enough to hold them, they stay in the young
// generation, whose memory is reused at once, instead of the large-object heap,
// which gives back and asks again for fresh pages of the system on every cycle.
const char* const kGcSettings[][2] = {
    {"System.GC.RegionSize", "33554432"},    // 32 MiB
    {"System.GC.LOHThreshold", "16777216"},  // 16 MiB
};

// The library reads and writes numbers with the invariant culture and orders and matches
// text by code point: it needs no culture data, and without this the runtime maps the
// system's locale libraries (tens of MB) at the first use of a culture, and ends the
// process when that load fails, as it does once an address-space limit is near.
const char* const kInvariantGlobalization[2] = {"System.Globalization.Invariant", "true"};

// Under an address-space limit (RLIMIT_AS, `ulimit -v`) the runtime sizes its reservations
// by the limit: half of it for the collector's regions, a fifth of what is left for code;
// and each of its threads that allocates gets an arena of the C library's own, 64 MiB
// reserved apiece. What remains is too little for the assemblies, libraries and code
// mappings it makes later, and some of those failures end the process. There, the regions
// get what the limit leaves past 1 GiB, or a quarter of it where that is more, and half of it
// at most, as the runtime would give them under a limit (in regions of
// the runtime's default size, so that a smaller range still holds enough of them), the C library's arenas are two at most
// unless the environment chose (MALLOC_ARENA_MAX), and a start in less room than the runtime
// needs to run is refused before anything starts, with the code of a failed reservation.
constexpr uint64_t kMiB = 1024 * 1024;
constexpr uint64_t kLeastRoomMiB = 384;
constexpr uint64_t kLeastRoom = kLeastRoomMiB * kMiB;
constexpr uint64_t kRegionAlignment = 4 * kMiB;
constexpr uint64_t kLeftBesideRegions = 1024 * kMiB;
constexpr int kOutOfMemory = static_cast<int>(0x8007000eu);

// The bytes the process may still map under its address-space limit; UINT64_MAX without one.
uint64_t address_space_room() {
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    uint64_t mapped = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        unsigned long long pages = 0;
        if (std::fscanf(f, "%llu", &pages) == 1) mapped = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        std::fclose(f);
    }
    uint64_t cap = static_cast<uint64_t>(limit.rlim_cur);
    return mapped < cap ? cap - mapped : 0;
}

}  // namespace

WRAP_EXPORT int coreclr_wrap_load(const char* path) {
    if (env_set("ORBYTE_STANDIN_LOAD_FAIL")) return 0;
    if (g_runtime.library != nullptr) return 1;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return 0;
    auto init = reinterpret_cast<coreclr_initialize_fn>(dlsym(lib, "coreclr_initialize"));
    auto create = reinterpret_cast<coreclr_create_delegate_fn>(dlsym(lib, "coreclr_create_delegate"));
    auto shut = reinterpret_cast<coreclr_shutdown_2_fn>(dlsym(lib, "coreclr_shutdown_2"));
    if (init == nullptr || create == nullptr || shut == nullptr) {
        dlclose(lib);
        return 0;
    }
    g_runtime.library = lib;
    g_runtime.initialize = init;
    g_runtime.create_delegate = create;
    g_runtime.shutdown = shut;
    return 1;
}

WRAP_EXPORT int coreclr_wrap_initialize(const char* exe_path, const char* domain_name, int count,
                                        const char** keys, const char** values) {
    if (const char* forced = std::getenv("ORBYTE_STANDIN_INIT_CODE"); forced && *forced) {
        return static_cast<int>(std::strtol(forced, nullptr, 0));
    }
    if (g_runtime.initialize == nullptr) return kNotLoaded;
    if (g_runtime.domain_ready) return 0;

    const uint64_t room = address_space_room();
    if (room < kLeastRoom) return kOutOfMemory;
    std::string range;
    std::vector<const char*> settings_keys, settings_values;
    if (room == UINT64_MAX) {
        for (const auto& setting : kGcSettings) {
            settings_keys.push_back(setting[0]);
            settings_values.push_back(setting[1]);
        }
    } else {
        uint64_t regions = room / 4;
        if (room > kLeftBesideRegions && room - kLeftBesideRegions > regions) regions = room - kLeftBesideRegions;
        if (regions > room / 2) regions = room / 2;
        range = std::to_string(regions / kRegionAlignment * kRegionAlignment);
        if (!env_set("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 2);
        settings_keys.push_back("System.GC.RegionRange");
        settings_values.push_back(range.c_str());
    }
    settings_keys.push_back(kInvariantGlobalization[0]);
    settings_values.push_back(kInvariantGlobalization[1]);

    // a list the runtime would refuse goes on as it is, for the runtime's own answer
    std::vector<const char*> all_keys, all_values;
    if (count >= 0 && (count == 0 || (keys != nullptr && values != nullptr))) {
        all_keys.assign(keys, keys + count);
        all_values.assign(values, values + count);
        for (size_t i = 0; i < settings_keys.size(); ++i) {
            bool given = false;
            for (int k = 0; k < count; ++k) given = given || std::strcmp(keys[k], settings_keys[i]) == 0;
            if (given) continue;
            all_keys.push_back(settings_keys[i]);
            all_values.push_back(settings_values[i]);
        }
        count = static_cast<int>(all_keys.size());
        keys = all_keys.data();
        values = all_values.data();
    }
    int rc = g_runtime.initialize(exe_path, domain_name, count, keys, values, &g_runtime.host_handle,
                                  &g_runtime.domain_id);
    if (rc == 0) {
        g_runtime.domain_ready = true;
        pthread_atfork(nullptr, nullptr, &mark_forked_child);
        if (const char* late = std::getenv("ORBYTE_STANDIN_INIT_CODE_AFTER_START"); late && *late) {
            return static_cast<int>(std::strtol(late, nullptr, 0));
        }
    }
    return rc;
}

WRAP_EXPORT int coreclr_wrap_create_delegate(const char* assembly, const char* type,
                                             const char* member, void** out) {
    int code = 0;
    if (refused(type, member, &code)) {
        // a refusal never answers success
        if (code == 0) code = kNoDomain;
    } else if (!g_runtime.domain_ready || g_forked_child) {
        code = kNoDomain;
    } else {
        code = g_runtime.create_delegate(g_runtime.host_handle, g_runtime.domain_id, assembly, type,
                                         member, out);
    }
    log_bind(assembly, type, member, code);
    return code;
}

#ifndef ORBYTE_STANDIN_NO_SHUTDOWN
WRAP_EXPORT int coreclr_wrap_shutdown() {
    if (!g_runtime.domain_ready) return kNoDomain;
    int exit_code = 0;
    int rc = g_runtime.shutdown(g_runtime.host_handle, g_runtime.domain_id, &exit_code);
    g_runtime.domain_ready = false;
    return rc;
}
#endif

WRAP_EXPORT int coreclr_wrap_is_domain_initialized() { return g_runtime.domain_ready && !g_forked_child ? 1 : 0; }
