/*
 * Holds one loader handle and moves it between owners, leaving the source empty so that it is not
 * closed twice. A load first asks the process for the module and opens the file only if it is
 * absent; the first-load flag records which of the two happened.
 */
#include "dynamic_library.h"

#include <stdexcept>

#include "host_trace.h"
#include "pal.h"

// The can-free flag is not taken over: the new object starts with freeing allowed, so a ban must
// be set again after a move.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(other.handle_), first_load_(other.first_load_) {
    other.handle_ = nullptr;
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
    if (this != &other) {
        free();
        handle_ = other.handle_;
        first_load_ = other.first_load_;
        other.handle_ = nullptr;
    }
    return *this;
}

DynamicLibrary::~DynamicLibrary() { free(); }

void DynamicLibrary::free() {
    // With freeing forbidden the handle stays set and the library stays in the process.
    if (handle_ != nullptr && can_free_) {
        pal::free_library(handle_);
        handle_ = nullptr;
    }
}

bool DynamicLibrary::try_load(const std::string& path, DynamicLibrary& out) {
    out.free();
    out.first_load_ = false;  // true only when this very load brings the library in
    trace::info("Try get module...");
    void* handle = nullptr;
    if (pal::get_module(path.c_str(), &handle)) {
        out.handle_ = handle;
        trace::info("Using existed module...");
        return true;
    }
    trace::info("No existed module...");
    handle = pal::load_library(path.c_str());
    if (handle == nullptr) {
        trace::info("No module...");
        trace::verbose("No: '%s'", path.c_str());
        return false;
    }
    out.handle_ = handle;
    out.first_load_ = true;
    return true;
}

DynamicLibrary DynamicLibrary::load(const std::string& path) {
    DynamicLibrary library;
    if (!try_load(path, library)) throw LoadFailure("DynamicLibrary::load", pal::take_load_error());
    return library;
}
