// Test support for app management: a started system on a temporary host root (with the switcher
// answering the app manager, as at start-up), ZIP bundles made with Info-ZIP's zip, and a
// listener that records the app manager's events.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "sysapps/switcher.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace apptest {

// A started system: virtual OS, stores, package manager, install results, settings and app
// manager in the start-up's order, on the temporary root of vfs_test_support; every start of the
// app manager brings the switcher up, as the program's start-up registers it.
class SystemEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        Ov_Vos_Init();
        Ov_Kv_Init();
        Ovsys_PkgMgr_Init();
        Ovsys_PkgMgr_ResultsInit();
        Ov_SettingsMgr_Init();
        Ovsys_Appmgr_SetStartHook(Switcher_Start);
        Ovsys_Appmgr_Init();
    }
};

inline bool install_system() {
    ovtest::install_vfs_root();
    ::testing::AddGlobalTestEnvironment(new SystemEnvironment);
    return true;
}

// Returns once the switcher has handled every app-manager event sent so far: it answers the
// list-changed event, and its queue hands it the events in the order they were sent. A start of
// the app manager must not find it still reading the database of the last one.
inline void settle_listeners() {
    Ovsys_Appmgr_NotifyAppListChanged();
}

// The app manager as after a first start: appman_info is dropped, so start-up removes every app
// and registers the built-in one again.
inline void fresh_database() {
    settle_listeners();
    Ov_Kv_Delete(Ovsys_Appmgr_GetKvStore(), kOvAppmgrInfoKey);
    Ovsys_Appmgr_Init();
}

inline std::string shell_quote(const std::string &text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

using Files = std::vector<std::pair<std::string, std::string>>;

// A ZIP archive of the files (in that order) made by zip in a scratch folder; zip_options go to
// zip as they are (-0 stores every entry). The host path of the archive.
inline std::string make_zip(const std::string &host_path, const Files &files,
                            const std::string &zip_options = "") {
    std::string scratch = ovtest::make_temp_folder("zipsrc");
    std::string names;
    for (const auto &file : files) {
        std::string path = scratch + "/" + file.first;
        std::string folder = path.substr(0, path.rfind('/'));
        std::string command = "mkdir -p " + shell_quote(folder);
        EXPECT_EQ(system(command.c_str()), 0);
        EXPECT_TRUE(ovtest::write_file(path, file.second)) << path;
        names += " " + shell_quote(file.first);
    }
    unlink(host_path.c_str());
    std::string command = "cd " + shell_quote(scratch) + " && zip -q -X " + zip_options + " " +
                          shell_quote(host_path) + names;
    EXPECT_EQ(system(command.c_str()), 0) << command;
    ovtest::remove_tree(scratch);
    return host_path;
}

// Bundles live in the staging folder of the device file system: its device path and host path.
struct Bundle {
    std::string device;
    std::string host;
};

inline Bundle bundle_paths(const std::string &name) {
    mkdir(ovtest::host("staging").c_str(), 0777);
    return {"/system/staging/" + name + ".zip", ovtest::host("staging/" + name + ".zip")};
}

inline Bundle make_bundle(const std::string &name, const Files &files,
                          const std::string &zip_options = "") {
    Bundle bundle = bundle_paths(name);
    make_zip(bundle.host, files, zip_options);
    return bundle;
}

inline std::string manifest(const std::string &uuid, const std::string &build_id,
                            const std::string &extra = "", const std::string &name = "Demo") {
    std::string text =
        "{\"name\":\"" + name + "\",\"uuid\":\"" + uuid + "\",\"buildId\":\"" + build_id + "\"";
    if (!extra.empty()) text += "," + extra;
    return text + "}";
}

// Replaces every occurrence of a byte string of the same length in a file (names in the local
// and central headers, flags), to make archives zip would not write.
inline void patch_file(const std::string &host_path, const std::string &from,
                       const std::string &to) {
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = ovtest::read_file(host_path);
    size_t count = 0;
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1)) {
        bytes.replace(at, from.size(), to);
        count++;
    }
    ASSERT_GT(count, 0u);
    ASSERT_TRUE(ovtest::write_file(host_path, bytes));
}

// Opens, installs with the developer bridge's client id and closes a bundle, holding "PkgMgr"
// as the callers of the pipeline do.
inline eOvStatus install(const Bundle &bundle) {
    OvAppBundle handle;
    memset(&handle, 0, sizeof handle);
    eOvStatus status = Ov_AppBundle_Open(bundle.device.c_str(), &handle);
    if (status != kov_ok) return status;
    Ovsys_PkgMgr_Lock();
    status =
        Ovsys_PkgMgr_InstallBundle(&handle, Ovsys_PkgMgr_AppBundleType(), kOvPkgMgrClientSideload);
    Ovsys_PkgMgr_Unlock();
    Ov_AppBundle_Close(&handle);
    return status;
}

inline OvUuid uuid_of(const char *text) {
    OvUuid uuid;
    OvUtil_Uuid_FromString(text, &uuid);
    return uuid;
}

inline uint32_t id_of(const char *uuid_text) {
    OvUuid uuid = uuid_of(uuid_text);
    uint32_t id = kOvAppIdNone;
    Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &id);
    return id;
}

inline OvAppmgrInfo info() {
    OvAppmgrInfo record;
    EXPECT_EQ(Ovsys_Appmgr_ReadInfo(&record), kov_ok);
    return record;
}

// A listener queue on a thread of its own that records every app-manager event. It never
// answers: the switcher does.
class Listener {
  public:
    struct Event {
        int16_t code;
        uint32_t app_id;
        OvUuid uuid;
    };

    Listener() {
        int32_t queue = Ov_Vos_MsgQueueCreate("TestLsnr", 32, sizeof(OvAppEvent));
        EXPECT_GT(queue, 0);
        queue_ = (uint32_t)queue;
        static const sOvVosThreadDesc desc = {0, "TestLsnr", prv_run, 0, 0, 112, 1};
        EXPECT_EQ(Ov_Vos_ThreadCreate(&desc, this, nullptr), kov_ok);
        EXPECT_EQ(Ovsys_Appmgr_RegisterListener(queue_), kov_ok);
    }
    ~Listener() {
        Ovsys_Appmgr_UnregisterListener(queue_);
        Ov_Vos_MsgQueueSend(queue_, kQuit, 0, 0, nullptr, 0);
        std::unique_lock<std::mutex> hold(lock_);
        done_.wait(hold, [this] { return stopped_; });
        hold.unlock();
        Ov_Vos_MsgQueueDelete(queue_);
    }
    // Everything posted so far: a marker goes through the queue behind the events, and once the
    // thread has seen it every earlier event is recorded.
    std::vector<Event> take() {
        std::unique_lock<std::mutex> hold(lock_);
        uint32_t marker = ++markers_sent_;
        hold.unlock();
        Ov_Vos_MsgQueueSend(queue_, kMarker, 0, marker, nullptr, 0);
        hold.lock();
        done_.wait(hold, [&] { return markers_seen_ >= marker; });
        std::vector<Event> taken;
        taken.swap(events_);
        return taken;
    }
    static std::vector<int16_t> codes(const std::vector<Event> &events) {
        std::vector<int16_t> result;
        for (const Event &event : events) result.push_back(event.code);
        return result;
    }

  private:
    static constexpr int16_t kQuit = 0x7FF0;
    static constexpr int16_t kMarker = 0x7FF1;

    static void prv_run(void *argument) {
        Listener *self = (Listener *)argument;
        while (true) {
            int16_t type = 0, subtype = 0;
            uint32_t value = 0, length = 0;
            OvAppEvent event;
            if (Ov_Vos_MsgQueueReceive(self->queue_, -1, &type, &subtype, &value, &event,
                                       sizeof event, &length) != kov_ok)
                continue;
            if (type == kQuit) break;
            if (type == kMarker) {
                std::lock_guard<std::mutex> hold(self->lock_);
                self->markers_seen_ = value;
                self->done_.notify_all();
                continue;
            }
            std::lock_guard<std::mutex> hold(self->lock_);
            self->events_.push_back({subtype, event.app_id, event.uuid});
        }
        std::lock_guard<std::mutex> hold(self->lock_);
        self->stopped_ = true;
        self->done_.notify_all();
    }

    uint32_t queue_ = 0;
    std::mutex lock_;
    std::condition_variable done_;
    bool stopped_ = false;
    uint32_t markers_sent_ = 0;
    uint32_t markers_seen_ = 0;
    std::vector<Event> events_;
};

} // namespace apptest
