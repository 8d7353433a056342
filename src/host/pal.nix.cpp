/*
 * Implements the host's file, environment and loader access directly on POSIX calls. The folder
 * scans share one directory filter; the runtime scan also parses and sorts versions before probing
 * for the wanted file. Failures mostly come back as empty or false results, but an oversized
 * version number in a folder name escapes as an exception.
 */
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "netcore_version_parser.h"
#include "pal.h"
#include "str_utils.h"

namespace pal {

namespace {

bool is_dot_entry(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Only entries the listing reports as directories count: links and entries of
// unknown type are skipped on purpose, without a further stat.
bool is_listed_directory(const dirent* entry) {
    return entry->d_type == DT_DIR && !is_dot_entry(entry->d_name);
}

}  // namespace

std::string get_entry_point_exe() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length < 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

void keep_standard_descriptors() {
    for (int number = 0; number <= 2; number++) {
        // EBADF is what marks a descriptor as closed; one that is open, or fails otherwise, is
        // left alone.
        if (fcntl(number, F_GETFD) >= 0 || errno != EBADF) continue;
        // the lowest free number is taken: the closed one, as the lower ones are open by now
        int fd = open("/dev/null", number == 0 ? O_RDONLY : O_WRONLY);
        // Getting another number means the wanted one was not filled by this open, so the extra
        // descriptor is given back.
        if (fd >= 0 && fd != number) close(fd);
    }
}

std::string path_get_directory(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    // "/usr/bin/app" gives "/usr/bin", while "/app" gives an empty string, just as a path without
    // a slash does.
    return path.substr(0, slash);
}

bool getenv(const char* name, std::string& out) {
    const char* value = std::getenv(name);
    if (value == nullptr) {
        out.clear();
        return false;
    }
    out = value;
    return !out.empty();
}

bool is_file_exists(const std::string& path) {
    // Opening for reading means an unreadable file counts as absent. A directory opens too, which
    // the debug folder check in get_app_folders relies on.
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

void path_append(std::string& path, const std::string& part) {
    if (path.empty()) {
        path = part;
        return;
    }
    path += "/";
    path += part;
}

std::string join(const std::vector<std::string>& items, char separator) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i != 0) joined += separator;
        joined += items[i];
    }
    return joined;
}

void get_app_folders(const std::string& folder, bool debug, std::vector<std::string>& out) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (!is_listed_directory(entry)) continue;
        std::string path = str_utils::join_folder(folder, entry->d_name);
        if (debug) {
            path = str_utils::join_folder(path, "debug");
            if (!is_file_exists(path)) continue;
        }
        if (std::strcmp(entry->d_name, "canvora") == 0) {
            out.push_back(path);
        } else {
            // Inserting at the front reverses the listing: a, canvora, b ends as b, a, canvora.
            // Entries already in the caller's list end up behind these.
            out.insert(out.begin(), path);
        }
    }
    closedir(dir);
}

bool get_major_netcore_path(const std::string& folder, const std::string& file_name, std::string& out) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    std::vector<NetcoreFolder> found;
    // Parsing throws for a name such as "netcore99999999999.0"; the directory must be closed
    // before the exception travels on.
    try {
        while (const dirent* entry = readdir(dir)) {
            if (!is_listed_directory(entry)) continue;
            NetcoreFolder candidate;
            if (netcore_version_parser::try_parse(entry->d_name, candidate.version)) {
                candidate.name = entry->d_name;
                found.push_back(candidate);
            }
        }
    } catch (...) {
        closedir(dir);
        throw;
    }
    closedir(dir);
    // Versions compare as numbers, so netcore10.0 ranks above netcore9.0, which a text sort would
    // reverse.
    std::sort(found.begin(), found.end());
    // Walks from the highest version down, so a newer folder lacking the file falls back to the
    // next lower one.
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
        std::string candidate = str_utils::join_folder(folder, it->name);
        if (is_file_exists(str_utils::join_folder(candidate, file_name))) {
            out = candidate;
            return true;
        }
    }
    return false;
}

bool get_module(const char* path, void** out) {
    // RTLD_NOLOAD finds a library without loading it, yet success still adds a reference that
    // free_library must release.
    void* handle = dlopen(path, RTLD_NOLOAD | RTLD_NOW);
    if (handle == nullptr) return false;
    *out = handle;
    return true;
}

// RTLD_GLOBAL offers the library's symbols to those loaded later; RTLD_NOW makes unresolved
// functions fail here instead of at their first call.
void* load_library(const char* path) { return dlopen(path, RTLD_GLOBAL | RTLD_NOW); }

void* get_symbol(void* handle, const char* name) { return dlsym(handle, name); }

void free_library(void* handle) { dlclose(handle); }

std::string take_load_error() {
    const char* text = dlerror();
    return text != nullptr ? text : "";
}

void out_vprintf(const char* format, va_list args) {
    std::vfprintf(stdout, format, args);
    std::fputs("\r\n", stdout);
    // Flushed per message, so the text is not left in the buffer if the process then dies.
    std::fflush(stdout);
}

int to_int(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace pal
