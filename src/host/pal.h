// Platform layer of the runtime host: paths, environment, folder scans and the
// dynamic loader, over POSIX and glibc.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace pal {

// Target of /proc/self/exe, or empty when the link cannot be read.
std::string get_entry_point_exe();

// Everything before the last "/"; empty when there is none.
std::string path_get_directory(const std::string& path);

// False with `out` empty when unset; true only for a set, non-empty value.
bool getenv(const char* name, std::string& out);

bool is_file_exists(const std::string& path);

// An empty path becomes `part`; otherwise "/" and `part` are appended.
void path_append(std::string& path, const std::string& part);

template <class... Parts>
std::string build_path(std::string base, const Parts&... parts) {
    (path_append(base, std::string(parts)), ...);
    return base;
}

std::string join(const std::vector<std::string>& items, char separator);

// Appends the product assembly folders found under `folder` to `out`: every
// sub-folder, in reverse listing order, with "canvora" last.
void get_app_folders(const std::string& folder, bool debug, std::vector<std::string>& out);

// The highest "netcore<major>.<minor>" sub-folder of `folder` that holds `file_name`.
bool get_major_netcore_path(const std::string& folder, const std::string& file_name, std::string& out);

// Dynamic loader.
bool get_module(const char* path, void** out);  // already loaded in the process?
void* load_library(const char* path);
void* get_symbol(void* handle, const char* name);
void free_library(void* handle);
// The loader's account of its last failure in this thread (the file it could not open, the
// library or symbol missing), empty when there is none; reading it clears it.
std::string take_load_error();

// Opens the null device on each of descriptors 0, 1 and 2 that is closed, as shells and
// daemons do, so that no file opened later (the runtime's own pipes among them) takes a
// standard descriptor's number and receives what is meant for standard output.
void keep_standard_descriptors();

// Writes the formatted text, then "\r\n", to standard output.
void out_vprintf(const char* format, va_list args);

int to_int(const char* text);

}  // namespace pal
