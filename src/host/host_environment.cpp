/*
 * Starts the .NET runtime once per process, or joins one already there, through a wrapper library
 * whose exported functions are bound here. The path runs from folder resolution to loading the
 * wrapper, having it load the runtime, and creating the domain. Whether this host was the first to
 * load the wrapper decides the rest: the first loader creates the domain and later shuts it down,
 * while a joiner only asks whether a domain exists. A failure after the runtime load was attempted
 * is remembered and shapes every later attempt.
 */
#include "host_environment.h"

#include <stdexcept>

#include "core_clr_init_exception.h"
#include "fork_guard.h"
#include "host_trace.h"
#include "pal.h"

const char* ZorvikDomainName = "ZorvikCLRHostDomain";

namespace {

constexpr char kWrapperName[] = "libzorvik.embed.coreclrwrap.so";
constexpr char kWrapperDebugName[] = "libzorvik.embed.coreclrwrap.debug.so";
constexpr char kRuntimeName[] = "libcoreclr.so";
constexpr char kRuntimeDirVariable[] = "NETCORE_WRAPPER_NETCORE_DIR";
constexpr char kAssemblyDirVariable[] = "NETCORE_WRAPPER_ASSEMBLY_DIR";

// Fn must match the exported function's real signature, since the cast cannot check it. The error
// thrown here carries no loader reason, so reason_of gives an empty string for it.
template <class Fn>
Fn require_symbol(void* library, const char* name) {
    void* symbol = pal::get_symbol(library, name);
    if (symbol == nullptr) throw std::runtime_error(std::string("No such symbol: ") + name);
    return reinterpret_cast<Fn>(symbol);
}

// Why the wrapper library could not load the runtime: the loader's account its own load
// left (the runtime's file or a library it needs), else the file's absence.
std::string runtime_load_reason(const std::string& runtime_path) {
    // Taking the account is only meaningful because initialize discards any older one just before
    // the load.
    std::string reason = pal::take_load_error();
    if (reason.empty() && !pal::is_file_exists(runtime_path)) reason = runtime_path + ": no such file";
    return reason;
}

std::string reason_of(const std::exception& failure) {
    const auto* load = dynamic_cast<const LoadFailure*>(&failure);
    return load != nullptr ? load->reason() : std::string();
}

// A null suffix means the variable is not consulted at all. With the suffix "X" and the base
// NETCORE_WRAPPER_NETCORE_DIR, the name read is NETCORE_WRAPPER_NETCORE_DIR_X.
bool read_suffixed_variable(const char* base, const char* suffix, std::string& value) {
    if (suffix == nullptr) return false;
    return pal::getenv((std::string(base) + "_" + suffix).c_str(), value);
}

}  // namespace

// The arguments count only for an attempt that goes through initialize: a started host is returned
// whatever they say, and a joining attempt reuses the wrapper path of the failed start.
HostEnvironment& HostEnvironment::instance(bool debug, const char* suffix, const char* runtime_folder,
                                           const char* assembly_folder) {
    static HostEnvironment host;
    if (host.is_started()) return host;
    // Once the wrapper library was asked to load the runtime, a failed start cannot
    // be undone: the library stays in the process with whatever it loaded. A later
    // attempt asks that library whether a domain exists by now (the failed start got
    // that far, or another user of the library made one) and joins it; without one,
    // joining would give a runtime that never got its domain, so the first failure
    // is reported again.
    const bool joining = !host.lasting_failure_.empty();
    if (joining && (host.failed_start_probe_ == nullptr || host.failed_start_probe_() == 0)) {
        if (!host.lasting_reason_.empty()) throw LoadFailure(host.lasting_failure_, host.lasting_reason_);
        throw std::runtime_error(host.lasting_failure_);
    }
    pal::keep_standard_descriptors();
    trace::initialize();
    try {
        if (joining) {
            host.load_wrapper(host.failed_wrapper_path_);
        } else {
            host.initialize(debug, suffix, runtime_folder, assembly_folder);
        }
        // When joining, the wrapper is still in the process from the failed start, so the load
        // finds it there, the first-load flag is false and no second domain is created.
        if (host.wrapper_.is_first_load()) {
            host.create_default_app_domain();
        } else {
            host.domain_ready_ = host.is_domain_initialized_() != 0;
        }
    } catch (const std::exception& e) {
        // Must come before reset, which clears the domain probe that is saved here.
        host.remember_lasting_failure(e.what(), reason_of(e));
        host.reset();
        throw;
    } catch (...) {
        host.remember_lasting_failure("the .NET runtime failed to start", std::string());
        host.reset();
        throw;
    }
    host.lasting_failure_.clear();
    host.lasting_reason_.clear();
    // a joined runtime is as unusable in a forked child as one this host created
    fork_guard::install();
    return host;
}

void HostEnvironment::remember_lasting_failure(const char* text, const std::string& reason) {
    // The first lasting failure wins, so later attempts report the original cause. Failures before
    // the runtime load, such as a missing wrapper file, are not kept, and the next call starts
    // over with its own arguments.
    if (!runtime_load_attempted_ || !lasting_failure_.empty()) return;
    lasting_failure_ = text;
    lasting_reason_ = reason;
    failed_wrapper_path_ = wrapper_path_;
    // The copied pointer stays callable after reset because the wrapper library is never unloaded.
    failed_start_probe_ = is_domain_initialized_;
}

// The host is a function-local static, so this runs at process exit; the shutdown does nothing if
// the host never got a domain or only joined one.
HostEnvironment::~HostEnvironment() { try_shutdown_default_app_domain(); }

void HostEnvironment::reset() {
    // The wrapper library cannot be freed any more: dropping the handle leaves it loaded.
    wrapper_ = DynamicLibrary();
    initialize_ = nullptr;
    create_delegate_ = nullptr;
    shutdown_ = nullptr;
    is_domain_initialized_ = nullptr;
    domain_ready_ = false;
}

const char* HostEnvironment::get_libcoreclr_wrap_name() const {
    return debug_ ? kWrapperDebugName : kWrapperName;
}

// Adds the runtime folder unless it is already listed. The comparison is by exact text, so "/rt"
// and "/rt/" count as two folders.
void HostEnvironment::complete_app_folders(std::vector<std::string>& folders,
                                           const std::string& runtime_folder) {
    for (const std::string& folder : folders) {
        if (folder == runtime_folder) return;
    }
    folders.push_back(runtime_folder);
}

// An explicit folder wins and is not checked here. Next comes the suffixed variable, if a matching
// runtime folder is found below it, and last the directory of the executable.
std::string HostEnvironment::resolve_runtime_folder(const char* suffix, const char* runtime_folder) const {
    if (runtime_folder != nullptr) return runtime_folder;
    std::string base;
    if (read_suffixed_variable(kRuntimeDirVariable, suffix, base)) {
        std::string found;
        if (pal::get_major_netcore_path(base, kWrapperName, found)) return found;
    }
    return pal::path_get_directory(executable_path_);
}

// The order of choice is the argument, the suffixed variable, then the executable's directory. A
// variable that is set rules out the executable's directory even if it yields no folders. For
// example, the argument "/app" with the runtime folder "/rt" gives "/app:/rt".
std::string HostEnvironment::resolve_assembly_folders(const char* suffix, const char* assembly_folder,
                                                      const std::string& runtime_folder) const {
    std::vector<std::string> folders;
    std::string base;
    if (assembly_folder != nullptr) {
        folders.push_back(assembly_folder);
    } else if (read_suffixed_variable(kAssemblyDirVariable, suffix, base)) {
        pal::get_app_folders(base, debug_, folders);
    } else {
        folders.push_back(pal::path_get_directory(executable_path_));
    }
    complete_app_folders(folders, runtime_folder);
    return pal::join(folders, ':');
}

void HostEnvironment::initialize(bool debug, const char* suffix, const char* runtime_folder,
                                 const char* assembly_folder) {
    trace::info("Initializing .NET Core host...");
    executable_path_ = pal::get_entry_point_exe();
    debug_ = debug;

    runtime_folder_ = resolve_runtime_folder(suffix, runtime_folder);
    trace::info("NETCORE_DIR: '%s'", runtime_folder_.c_str());
    assembly_folders_ = resolve_assembly_folders(suffix, assembly_folder, runtime_folder_);
    trace::info("PRODUCT_ASSEMBLY_DIR: '%s'", assembly_folders_.c_str());

    load_wrapper(pal::build_path(runtime_folder_, get_libcoreclr_wrap_name()));

    // A wrapper that was already in the process is not asked to load a runtime again.
    if (wrapper_.is_first_load()) {
        auto load = require_symbol<load_fn>(wrapper_.handle(), "coreclr_wrap_load");
        std::string runtime_path = pal::build_path(runtime_folder_, kRuntimeName);
        trace::verbose("Loading2: '%s'", runtime_path.c_str());
        // Set before the call, so that a failure of the load itself already counts as lasting.
        runtime_load_attempted_ = true;
        pal::take_load_error();  // an earlier failure's account is not this load's
        if (load(runtime_path.c_str()) == 0) {
            throw LoadFailure("init coreclr wap", runtime_load_reason(runtime_path));
        }
    }
    trace::info(".NET Core host ready.");
}

void HostEnvironment::load_wrapper(const std::string& wrapper_path) {
    wrapper_path_ = wrapper_path;
    trace::verbose("Loading: '%s'", wrapper_path.c_str());
    wrapper_ = DynamicLibrary::load(wrapper_path);
    trace::info("wrap dll loaded");
    // Has to follow the assignment, which leaves this flag alone, and precede the symbol lookups:
    // if one of them throws, reset must drop the handle without unloading the library.
    wrapper_.set_can_free(false);

    void* library = wrapper_.handle();
    initialize_ = require_symbol<initialize_fn>(library, "coreclr_wrap_initialize");
    create_delegate_ = require_symbol<create_delegate_fn>(library, "coreclr_wrap_create_delegate");
    shutdown_ = require_symbol<shutdown_fn>(library, "coreclr_wrap_shutdown");
    is_domain_initialized_ = require_symbol<is_domain_initialized_fn>(library, "coreclr_wrap_is_domain_initialized");
}

void HostEnvironment::create_default_app_domain() {
    if (domain_ready_) return;
    trace::info("Creating default AppDomain...");
    const char* folders = assembly_folders_.c_str();
    trace::verbose("APP_PATH: '%s'", folders);
    trace::verbose("APP_NI_PATHS: '%s'", folders);
    trace::verbose("NATIVE_DLL_SEARCH_DIRECTORIES: '%s'", folders);

    const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS",
                          "NATIVE_DLL_SEARCH_DIRECTORIES", "AppDomainCompatSwitch"};
    // Entries match keys by position, and the count is taken from keys alone, so both arrays must
    // grow together.
    const char* values[] = {"", folders, folders, folders, "UseLatestBehaviorWhenTFMNotSpecified"};
    constexpr int count = sizeof keys / sizeof keys[0];

    trace::verbose("HOST_EXE_PATH: '%s'", executable_path_.c_str());
    // This also withdraws any earlier record. If the start fails, the second recording is never
    // reached, and a forked child then restores no handlers.
    fork_guard::record_signal_handlers_before_start();
    int code = initialize_(executable_path_.c_str(), ZorvikDomainName, count, keys, values);
    if (code != 0) throw CoreClrInitException(code, executable_path_, ZorvikDomainName, count, keys, values);
    fork_guard::record_signal_handlers_after_start();
    domain_ready_ = true;
    trace::info("Default AppDomain ready.");
}

// Returns 0 when the shutdown function was called, whatever code it gave, since that code is only
// traced; -1 means nothing was shut down. Clearing the ready flag makes a repeated call answer -1.
int HostEnvironment::try_shutdown_default_app_domain() {
    // the runtime's threads are not in a forked child: shutting down would wait for them forever
    if (fork_guard::in_forked_child()) return -1;
    if (shutdown_ == nullptr || !domain_ready_) return -1;
    // Only the host that brought the wrapper in ends the runtime; a joined one belongs to its
    // other user and is merely forgotten.
    if (wrapper_.is_loaded() && wrapper_.is_first_load()) {
        trace::info("Shutdowning .NET Core host...");
        int code = shutdown_();
        trace::info(".NET Core host is down: %d", code);
        domain_ready_ = false;
        return 0;
    }
    domain_ready_ = false;
    return -1;
}

// Passes on the wrapper's own status, and in the -1 case below leaves out untouched.
int HostEnvironment::try_create_delegate(const char* assembly, const char* type, const char* member,
                                         void** out) const {
    // never started, or a forked child: nothing can be bound
    if (create_delegate_ == nullptr || fork_guard::in_forked_child()) return -1;
    return create_delegate_(assembly, type, member, out);
}
