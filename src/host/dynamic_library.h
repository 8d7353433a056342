// Owner of one handle of the dynamic loader.
#pragma once

#include <string>

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    // Releases this handle (by the free rule), then takes the other's handle and
    // first-load flag; the can-free flag stays this object's own.
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    ~DynamicLibrary();

    // A loaded library, or std::runtime_error("DynamicLibrary::load").
    static DynamicLibrary load(const std::string& path);
    // Probes the process for an already loaded library first, then loads it.
    static bool try_load(const std::string& path, DynamicLibrary& out);

    // Closes the handle when there is one and freeing is allowed.
    void free();
    void set_can_free(bool can_free) { can_free_ = can_free; }
    bool is_first_load() const { return first_load_; }
    bool is_loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }

private:
    bool can_free_ = true;
    void* handle_ = nullptr;
    bool first_load_ = false;
};
