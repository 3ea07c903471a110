// Test support: a fresh host root in a temporary folder, and code run as a given process.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

#include "support/scratch.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_vos_thread.h"

namespace ovtest {

inline std::string make_temp_folder(const char *tag) {
    return ovscratch::make_folder(("ov_" + std::string(tag) + "_").c_str());
}

inline void remove_tree(const std::string &folder) {
    ovscratch::remove_tree(folder);
}

// The program's host root: a temporary working folder set up the way start-up does it (the
// system's shared folders), then the system app's own folders.
class VfsRootEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        root_ = make_temp_folder("vfs");
        ASSERT_FALSE(root_.empty());
        ASSERT_EQ(chdir(root_.c_str()), 0);
        Ov_Vos_ProcessSetDefaultId(112);
        Ov_Vfs_Init(nullptr, nullptr);
        struct stat st;
        system_app_folder_before_ = stat((root_ + "/apps/112").c_str(), &st) == 0;
        Ov_Vfs_Init("apps/112/", "/private/data/");
    }
    void TearDown() override {
        if (chdir(ovscratch::temp_root().c_str()) == 0) remove_tree(root_);
    }
    static VfsRootEnvironment *instance;
    std::string root_;
    bool system_app_folder_before_ = false;
};
inline VfsRootEnvironment *VfsRootEnvironment::instance = nullptr;

// Registers the environment; call from a static initialiser of each test program.
inline bool install_vfs_root() {
    VfsRootEnvironment::instance = new VfsRootEnvironment;
    ::testing::AddGlobalTestEnvironment(VfsRootEnvironment::instance);
    return true;
}

inline const std::string &root() {
    return VfsRootEnvironment::instance->root_;
}
inline std::string host(const std::string &relative) {
    return root() + "/" + relative;
}

// Runs body on a VOS thread with the given process id and waits until it has returned. An app
// process first gets its folders as an app thread does.
inline void run_as(uint8_t process_id, const std::function<void()> &body, bool init_app = true) {
    struct Context {
        const std::function<void()> *body;
        uint8_t process_id;
        bool init_app;
        std::promise<void> done;
    };
    Context context{&body, process_id, init_app, {}};
    sOvVosThreadDesc desc = {0,
                             "TestProc",
                             [](void *argument) {
                                 Context *c = (Context *)argument;
                                 if (c->init_app && c->process_id < 112) {
                                     char folder[16];
                                     snprintf(folder, sizeof folder, "apps/%u/", c->process_id);
                                     Ov_Vfs_Init(folder, "/private/data/");
                                 }
                                 (*c->body)();
                                 c->done.set_value();
                             },
                             0,
                             0,
                             process_id,
                             1};
    std::future<void> finished = context.done.get_future();
    ASSERT_EQ(Ov_Vos_ThreadCreate(&desc, &context, nullptr), kov_ok);
    finished.wait();
}

inline bool write_file(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
    return (bool)out;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

inline bool exists(const std::string &path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline bool is_folder(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace ovtest
