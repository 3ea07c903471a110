// App processes: each app runs as one virtual-OS thread "SIMAPP" whose process id is the app id.
#include "host/ovsys_process_mgr.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovsys_resource_mgr.h"

namespace {

constexpr uint32_t kAppIdFirst = 1;
constexpr uint16_t kAppStackSize = 1408;
constexpr uint16_t kAppPriority = 14;
constexpr uint8_t kAppFlag = 1;
// "apps/%d/" and the decimal id texts: an id has at most 3 digits.
constexpr size_t kAppIdTextSize = 4;
constexpr size_t kAppFolderSize = 16;
constexpr const char *kAppCurrentDir = "/private/data/";

// The process id is set just before each start; only the launcher starts apps, one at a time.
sOvVosThreadDesc s_app_desc = {0,
                               "SIMAPP",
                               Ovsys_ProcessMgr_AppThread,
                               kAppStackSize,
                               kAppPriority,
                               (uint8_t)kOvAppIdNone,
                               kAppFlag};

std::atomic<uint32_t> s_exit_queue{0};
std::atomic<tOvProcessMgrAppRunner> s_runner{nullptr};
std::atomic<tOvProcessMgrAbandonHook> s_abandon_hook{nullptr};
// Launch generation per app id: a thread whose generation is no longer current was abandoned.
std::atomic<uint32_t> s_generation[kOvAppIdNone + 1];
// The threads that run each app id, abandoned ones included, until they have returned.
std::mutex s_threads_lock;
std::condition_variable s_threads_ended;
uint32_t s_threads[kOvAppIdNone + 1];

// Handed to the new thread, which frees it: the app id, the argument count and the texts.
struct StartRecord {
    uint32_t app_id;
    uint32_t generation;
    uint32_t argc;
    char **argv;
};

// The start record of the launch the calling app thread runs.
thread_local const StartRecord *t_record = nullptr;

char *prv_copy_text(const char *text) {
    size_t length = strlen(text);
    char *copy = (char *)malloc(length + 1);
    OV_ASSERT_FATAL(copy != nullptr);
    memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

uint32_t Ovsys_ProcessMgr_LaunchApp(uint32_t app_id, void *, const char *const *args,
                                    int16_t *out_app_id) {
    OV_ASSERT_FATAL(app_id >= kAppIdFirst && app_id < kOvAppIdNone);
    uint32_t given = 0;
    while (args && args[given]) given++;
    StartRecord *record = (StartRecord *)malloc(sizeof *record);
    OV_ASSERT_FATAL(record != nullptr);
    record->app_id = app_id;
    record->generation = s_generation[app_id].load();
    record->argc = given + 1;
    // One more pointer than texts: argument vectors end with a null, as the runner expects.
    record->argv = (char **)calloc(record->argc + 1, sizeof(char *));
    OV_ASSERT_FATAL(record->argv != nullptr);
    char id_text[kAppIdTextSize];
    snprintf(id_text, sizeof id_text, "%u", (unsigned)app_id);
    record->argv[0] = prv_copy_text(id_text);
    for (uint32_t i = 0; i < given; i++) record->argv[i + 1] = prv_copy_text(args[i]);

    {
        std::lock_guard<std::mutex> guard(s_threads_lock);
        s_threads[app_id]++;
    }
    s_app_desc.process_id = (uint8_t)app_id;
    eOvStatus status = Ov_Vos_ThreadCreate(&s_app_desc, record, nullptr);
    s_app_desc.process_id = (uint8_t)kOvAppIdNone;
    OV_ASSERT_FATAL(status == kov_ok);
    if (out_app_id) *out_app_id = (int16_t)app_id;
    return kov_ok;
}

void Ovsys_ProcessMgr_AppThread(void *start_record) {
    StartRecord *record = (StartRecord *)start_record;
    srand((unsigned)time(nullptr));
    char app_folder[kAppFolderSize];
    snprintf(app_folder, sizeof app_folder, "apps/%u/", (unsigned)record->app_id);
    Ov_Vfs_Init(app_folder, kAppCurrentDir);
    t_record = record;

    tOvProcessMgrAppRunner runner = s_runner.load();
    if (runner)
        runner((int)record->argc, record->argv);
    else
        OV_LOGE("App %u cannot run: no app runner is registered", (unsigned)record->app_id);

    // Everything the app still holds (queues, channels, stores, ...) is freed before the
    // launcher hears of the end, so a relaunch never meets the old app's resources. An abandoned
    // thread was cleaned up when it was abandoned; a later launch owns the id now.
    bool abandoned = s_generation[record->app_id].load() != record->generation;
    if (!abandoned) Ovsys_ResourceMgr_AppExited(record->app_id);
    uint32_t queue = abandoned ? 0 : s_exit_queue.load();
    if (queue != 0) {
        sOvProcessExitNotice notice = {record->app_id, 0};
        eOvStatus sent = Ov_Vos_MsgQueueSend(queue, kov_msg_process, 0, Ov_Vos_TimeGetMs(), &notice,
                                             kOvProcessExitNoticeSize);
        OV_ASSERT_FATAL(sent == kov_ok);
    }
    t_record = nullptr;
    uint32_t app_id = record->app_id;
    for (uint32_t i = 0; i < record->argc; i++) free(record->argv[i]);
    free(record->argv);
    free(record);
    std::lock_guard<std::mutex> guard(s_threads_lock);
    s_threads[app_id]--;
    s_threads_ended.notify_all();
}

uint32_t Ovsys_ProcessMgr_RegisterExitQueue(uint32_t queue) {
    uint32_t none = 0;
    OV_ASSERT_FATAL(s_exit_queue.compare_exchange_strong(none, queue));
    return kov_ok;
}

uint32_t Ovsys_ProcessMgr_UnregisterExitQueue(uint32_t queue) {
    uint32_t expected = queue;
    OV_ASSERT_FATAL(s_exit_queue.compare_exchange_strong(expected, 0));
    return kov_ok;
}

uint32_t Ovsys_ProcessMgr_AbandonApp(uint32_t app_id) {
    if (app_id < kAppIdFirst || app_id >= kOvAppIdNone) return kov_invalid_param;
    s_generation[app_id].fetch_add(1);
    Ovsys_ResourceMgr_AppExited(app_id);
    tOvProcessMgrAbandonHook hook = s_abandon_hook.load();
    if (hook) hook(app_id);
    return kov_ok;
}

void Ovsys_ProcessMgr_SetAbandonHook(tOvProcessMgrAbandonHook hook) {
    s_abandon_hook.store(hook);
}

bool Ovsys_ProcessMgr_IsCurrentLaunchAbandoned() {
    const StartRecord *record = t_record;
    return record && s_generation[record->app_id].load() != record->generation;
}

bool Ovsys_ProcessMgr_WaitAppEnded(uint32_t app_id, uint32_t timeout_ms) {
    if (app_id < kAppIdFirst || app_id >= kOvAppIdNone) return true;
    std::unique_lock<std::mutex> guard(s_threads_lock);
    return s_threads_ended.wait_for(guard, std::chrono::milliseconds(timeout_ms),
                                    [app_id] { return s_threads[app_id] == 0; });
}

void Ovsys_ProcessMgr_SetAppRunner(tOvProcessMgrAppRunner runner) {
    s_runner.store(runner);
}
