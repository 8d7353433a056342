// The process-wide .NET runtime host: loads the runtime-wrapper library, starts
// or joins the runtime, and hands out managed function pointers by name.
#pragma once

#include <string>
#include <vector>

#include "dynamic_library.h"

#define ORBYTE_EXPORT __attribute__((visibility("default")))

extern "C" ORBYTE_EXPORT const char* ZorvikDomainName;

class HostEnvironment {
public:
    // The one host; the first call that finds it unstarted starts it with these
    // arguments (either folder may be null), later calls return it unchanged.
    // A failed start throws and leaves the host unstarted. Once the failure came
    // after the wrapper library was asked to load the runtime, a later call joins
    // the domain that library has by then, and throws the first failure's text
    // again when it has none.
    static HostEnvironment& instance(bool debug = false, const char* suffix = nullptr,
                                     const char* runtime_folder = nullptr,
                                     const char* assembly_folder = nullptr);

    // 0 with `*out` set, or the wrapper library's non-zero code. Started host only.
    int try_create_delegate(const char* assembly, const char* type, const char* member,
                            void** out) const;

    bool is_started() const { return wrapper_.is_loaded(); }
    bool is_domain_ready() const { return domain_ready_; }
    const std::string& runtime_folder() const { return runtime_folder_; }
    const std::string& product_assembly_folders() const { return assembly_folders_; }

    static void complete_app_folders(std::vector<std::string>& folders, const std::string& runtime_folder);

    HostEnvironment(const HostEnvironment&) = delete;
    HostEnvironment& operator=(const HostEnvironment&) = delete;

private:
    using initialize_fn = int (*)(const char*, const char*, int, const char**, const char**);
    using create_delegate_fn = int (*)(const char*, const char*, const char*, void**);
    using shutdown_fn = int (*)();
    using is_domain_initialized_fn = int (*)();
    using load_fn = int (*)(const char*);

    HostEnvironment() = default;
    ~HostEnvironment();

    void initialize(bool debug, const char* suffix, const char* runtime_folder, const char* assembly_folder);
    void load_wrapper(const std::string& wrapper_path);
    void remember_lasting_failure(const char* text, const std::string& reason);
    void create_default_app_domain();
    int try_shutdown_default_app_domain();
    const char* get_libcoreclr_wrap_name() const;
    std::string resolve_runtime_folder(const char* suffix, const char* runtime_folder) const;
    std::string resolve_assembly_folders(const char* suffix, const char* assembly_folder,
                                         const std::string& runtime_folder) const;
    void reset();

    std::string executable_path_;
    std::string runtime_folder_;
    std::string assembly_folders_;
    DynamicLibrary wrapper_;
    initialize_fn initialize_ = nullptr;
    create_delegate_fn create_delegate_ = nullptr;
    shutdown_fn shutdown_ = nullptr;
    is_domain_initialized_fn is_domain_initialized_ = nullptr;
    bool domain_ready_ = false;
    bool debug_ = false;
    bool runtime_load_attempted_ = false;  // the wrapper library was asked to load the runtime
    std::string wrapper_path_;
    std::string lasting_failure_;          // the failure of a start that got that far
    std::string lasting_reason_;           // and the loader's reason for it, if any
    std::string failed_wrapper_path_;      // the wrapper library that start left in the process
    is_domain_initialized_fn failed_start_probe_ = nullptr;  // and its domain probe
};
