// Owner of one handle of the dynamic loader.
#pragma once

#include <stdexcept>
#include <string>

// A start's failure to load a library: its text is the fixed one callers match, the
// loader's own account of why (which names the missing file) travels beside it.
class LoadFailure : public std::runtime_error {
public:
    LoadFailure(const std::string& text, std::string reason)
        : std::runtime_error(text), reason_(std::move(reason)) {}
    // empty when the loader gave none
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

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

    // A loaded library, or LoadFailure("DynamicLibrary::load") with the loader's reason.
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
