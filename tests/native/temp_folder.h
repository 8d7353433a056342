// A scratch folder under /tmp for tests that scan real directories; it and
// everything below it are removed when the object goes away.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace host_test {

class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/host-native-test-XXXXXX";
        if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);  // does not follow links
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string at(const std::string& relative) const { return path_ + "/" + relative; }

    void make_dir(const std::string& relative) const { std::filesystem::create_directories(at(relative)); }

    void make_file(const std::string& relative) const {
        std::filesystem::path file(at(relative));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }

    // `target` is relative to the scratch folder; the link points at its absolute path.
    void make_link(const std::string& target, const std::string& relative) const {
        std::filesystem::create_directory_symlink(at(target), at(relative));
    }

private:
    std::string path_;
};

// Entry names of `folder` in the order the file system lists them.
inline std::vector<std::string> listing_order(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

// The scans rely on the entry type the listing reports; some file systems
// report none, and there the scans find nothing by design.
inline bool listing_reports_types(const std::string& scratch) {
    std::filesystem::create_directory(scratch + "/type-probe");
    bool reported = false;
    DIR* dir = opendir(scratch.c_str());
    if (dir == nullptr) return false;
    while (const dirent* entry = readdir(dir)) {
        if (std::string(entry->d_name) == "type-probe") reported = entry->d_type == DT_DIR;
    }
    closedir(dir);
    std::filesystem::remove(scratch + "/type-probe");
    return reported;
}

inline size_t open_descriptor_count() {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace host_test
