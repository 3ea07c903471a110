// Scratch files and folders of the tests: made in the system's temporary folder (TMPDIR when it
// is set) and removed when the test program ends, so that a run leaves nothing behind there.
#pragma once

#include <ftw.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

namespace ovscratch {

// The system's temporary folder.
inline std::string temp_root() {
    const char *root = getenv("TMPDIR");
    return root && *root ? root : "/tmp";
}

// A mkdtemp or mkstemp pattern in the temporary folder: the tag followed by six Xs.
inline std::string pattern(const char *tag) {
    return temp_root() + "/" + tag + "XXXXXX";
}

inline int prv_remove_entry(const char *path, const struct stat *, int, struct FTW *) {
    return remove(path);
}

// Removes a file or a folder with everything below it (links are removed, not followed).
inline void remove_tree(const std::string &path) {
    if (!path.empty()) nftw(path.c_str(), prv_remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

struct prv_registry {
    std::mutex lock;
    std::vector<std::string> paths;
};

inline prv_registry &prv_registered() {
    static prv_registry *registry = new prv_registry; // outlives every static destructor
    return *registry;
}

inline void prv_remove_registered() {
    prv_registry &registry = prv_registered();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The working folder may be one of them: step out first.
    if (chdir(temp_root().c_str()) != 0) return;
    for (const std::string &path : registry.paths) remove_tree(path);
    registry.paths.clear();
}

// Removes the path, with all below it, when the program exits.
inline void remove_at_exit(const std::string &path) {
    prv_registry &registry = prv_registered();
    std::lock_guard<std::mutex> guard(registry.lock);
    if (registry.paths.empty()) atexit(prv_remove_registered);
    registry.paths.push_back(path);
}

// A new folder in the temporary folder, removed when the program exits; empty on failure.
inline std::string make_folder(const char *tag) {
    std::string folder = pattern(tag);
    if (!mkdtemp(folder.data())) return "";
    char resolved[PATH_MAX];
    if (realpath(folder.c_str(), resolved)) folder = resolved;
    remove_at_exit(folder);
    return folder;
}

// A run folder of the test's own, removed when the program exits: the build's Resources tree
// copied from the run folder, without the state a watch run there keeps (key-value stores and
// switchboard records), so tests neither see nor change the user's watch. Empty on failure.
inline std::string make_run_folder(const char *tag, const char *build_run_folder) {
    std::string folder = make_folder(tag);
    if (folder.empty()) return "";
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path from = fs::path(build_run_folder) / "Resources";
    fs::path to = fs::path(folder) / "Resources";
    fs::create_directory(to, error);
    for (const fs::directory_entry &entry : fs::directory_iterator(from, error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("lattix_em_kv_", 0) == 0 || name == "switchboard") continue;
        fs::copy(entry.path(), to / name, fs::copy_options::recursive, error);
        if (error) return "";
    }
    return error ? "" : folder;
}

} // namespace ovscratch
