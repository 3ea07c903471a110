// App processes: the "SIMAPP" thread, its process id and folders, clean-up and the exit message.
#include <cstring>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "host/ov_kv.h"
#include "host/ovsys_process_mgr.h"
#include "support/capture.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"

namespace {

// Launches apps through the process manager and checks what they see and when they count as ended.
// The first test installs an app body that records its id, arguments, paths and an open store
// handle in s_seen, then waits for the exit message before comparing them. The second keeps an app
// body blocked on a condition variable to watch WaitAppEnded from launch to return. The last
// breaks the exit queue's pairing rule in captured runs, because a breach aborts.
struct ProcessEnvironment : ::testing::Environment {
    void SetUp() override {
        Ov_Vos_Init();
        Ov_Kv_Init();
    }
};
// Runs before main, during static initialisation. The && registers the environment only once the
// root is installed, and googletest then owns the object and calls its SetUp before the first
// test.
const bool s_installed = ovtest::install_vfs_root() &&
                         ::testing::AddGlobalTestEnvironment(new ProcessEnvironment) != nullptr;

// What the app body saw on its own thread.
struct Seen {
    uint32_t process_id = 0;
    std::vector<std::string> args;
    std::string thread_name_match;
    std::string device_path;
    std::string host_path;
    int32_t store_handle = 0;
};
// Written on the app thread and read by the test without a lock. That works because the test reads
// it only after the exit message has come, when the body has returned.
Seen s_seen;

int prv_app_body(int argc, char **argv) {
    s_seen.process_id = Ov_Vos_ProcessGetCurrentId();
    for (int i = 0; i < argc; i++) s_seen.args.push_back(argv[i]);
    uint32_t handle = 0;
    // Finding the name is not enough: the handle must also be the current thread's. Otherwise the
    // field stays empty and the test's comparison fails.
    if (Ov_Vos_ThreadFindByName("SIMAPP", &handle) == kov_ok &&
        handle == Ov_Vos_ThreadGetCurrent()) {
        s_seen.thread_name_match = "SIMAPP";
    }
    char device[kOvVfsPathSize], host[kOvVfsPathSize];
    if (Ov_Vfs_GetDevicePath("x", device)) s_seen.device_path = device;
    Ov_Vfs_MapPathWithOverlay("x", host, nullptr);
    s_seen.host_path = host;
    // Left open on purpose: the app's end must free it.
    Ov_Kv_Open((int32_t)s_seen.process_id, &s_seen.store_handle);
    return 0;
}

TEST(Process, AppThreadRunsAsTheAppAndReportsItsEnd) {
    int32_t exit_queue = Ov_Vos_MsgQueueCreate("TestExitQ", 4, 4);
    ASSERT_GT(exit_queue, 0);
    ASSERT_EQ(Ovsys_ProcessMgr_RegisterExitQueue((uint32_t)exit_queue), 0u);
    Ovsys_ProcessMgr_SetAppRunner(prv_app_body);

    // The list ends with a null pointer and leaves out the app id. The launch puts the id in
    // front, so the body sees "7", "--debug", "main.js".
    const char *args[] = {"--debug", "main.js", nullptr};
    int16_t launched = 0;
    ASSERT_EQ(Ovsys_ProcessMgr_LaunchApp(7, nullptr, args, &launched), 0u);
    EXPECT_EQ(launched, 7);

    int16_t type = 0, subtype = -1;
    uint32_t value = 0, length = 0, app_id = 0;
    ASSERT_EQ(Ov_Vos_MsgQueueReceive((uint32_t)exit_queue, 10000, &type, &subtype, &value, &app_id,
                                     sizeof app_id, &length),
              kov_ok);
    EXPECT_EQ(type, kov_msg_process);
    EXPECT_EQ(subtype, 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(app_id, 7u);

    EXPECT_EQ(s_seen.process_id, 7u);
    EXPECT_EQ(s_seen.thread_name_match, "SIMAPP");
    EXPECT_EQ(s_seen.args, (std::vector<std::string>{"7", "--debug", "main.js"}));
    EXPECT_EQ(s_seen.device_path, "/private/data/x");
    EXPECT_EQ(s_seen.host_path, ovtest::host("apps/7/private/data/x"));
    const char *folders[] = {"assets/cache", "private/data",   "transfer",        "stage",
                             "pending",      "outgoing/stage", "outgoing/pending"};
    for (const char *folder : folders) {
        EXPECT_TRUE(ovtest::is_folder(ovtest::host(std::string("apps/7/") + folder))) << folder;
    }
    // The app's resources were freed before the launcher heard of its end.
    ASSERT_GT(s_seen.store_handle, 0);
    uint16_t read_length;
    char buffer[4];
    EXPECT_EQ(Ov_Kv_Read(s_seen.store_handle, 0, 4, &read_length, buffer),
              (uint32_t)kov_invalid_param);

    // The queue is unregistered before it is deleted, so the process manager is not left with the
    // id of a deleted queue.
    EXPECT_EQ(Ovsys_ProcessMgr_UnregisterExitQueue((uint32_t)exit_queue), 0u);
    Ovsys_ProcessMgr_SetAppRunner(nullptr);
    EXPECT_EQ(Ov_Vos_MsgQueueDelete((uint32_t)exit_queue), kov_ok);
}

// An app thread held until the test lets it return.
std::mutex s_hold_lock;
std::condition_variable s_hold_changed;
bool s_hold = true;

int prv_held_body(int, char **) {
    std::unique_lock<std::mutex> guard(s_hold_lock);
    // The predicate is tested before sleeping, so a release that comes before this wait is not
    // lost, and a spurious wake-up does not end the app early.
    s_hold_changed.wait(guard, [] { return !s_hold; });
    return 0;
}

TEST(Process, AnAppHasEndedOnlyOnceItsThreadHasReturnedAbandonedOrNot) {
    s_hold = true;
    Ovsys_ProcessMgr_SetAppRunner(prv_held_body);
    // A timeout of 0 only asks; an app that was never launched counts as ended.
    EXPECT_TRUE(Ovsys_ProcessMgr_WaitAppEnded(9, 0)) << "not running";
    int16_t launched = 0;
    ASSERT_EQ(Ovsys_ProcessMgr_LaunchApp(9, nullptr, nullptr, &launched), 0u);
    EXPECT_FALSE(Ovsys_ProcessMgr_WaitAppEnded(9, 50));
    // Abandoned, its thread still runs the app and may still write its files.
    ASSERT_EQ(Ovsys_ProcessMgr_AbandonApp(9), 0u);
    EXPECT_FALSE(Ovsys_ProcessMgr_WaitAppEnded(9, 50));
    {
        // The inner scope drops the lock before the notify, so the woken app thread can take it at
        // once.
        std::lock_guard<std::mutex> guard(s_hold_lock);
        s_hold = false;
    }
    s_hold_changed.notify_all();
    EXPECT_TRUE(Ovsys_ProcessMgr_WaitAppEnded(9, 10000));
    EXPECT_TRUE(Ovsys_ProcessMgr_WaitAppEnded(0, 0)) << "ids beyond the apps' run nothing";
    Ovsys_ProcessMgr_SetAppRunner(nullptr);
}

TEST(Process, OneExitQueueAtATime) {
    ovtest::Captured twice = ovtest::run_captured([] {
        Ovsys_ProcessMgr_RegisterExitQueue(11);
        Ovsys_ProcessMgr_RegisterExitQueue(12);
    });
    EXPECT_TRUE(twice.aborted());
    EXPECT_NE(twice.err.find("Calling OV_Assert_Fatal:"), std::string::npos);
    // Unregistering must name the registered queue: 12 against a registered 11 aborts too.
    ovtest::Captured other = ovtest::run_captured([] {
        Ovsys_ProcessMgr_RegisterExitQueue(11);
        Ovsys_ProcessMgr_UnregisterExitQueue(12);
    });
    EXPECT_TRUE(other.aborted());
    ovtest::Captured in_turn = ovtest::run_captured([] {
        Ovsys_ProcessMgr_RegisterExitQueue(11);
        Ovsys_ProcessMgr_UnregisterExitQueue(11);
        Ovsys_ProcessMgr_RegisterExitQueue(12);
    });
    EXPECT_TRUE(in_turn.exited_ok());
}

} // namespace
