// App processes: each app runs as one virtual-OS thread "SIMAPP" whose process id is the app id.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/ov_status.h"

// Starts the app's thread with the argument list {the app id in decimal, the given texts...}
// (args null-terminated, or null); out_app_id gets the app id. Any failure is fatal. 0.
uint32_t Ovsys_ProcessMgr_LaunchApp(uint32_t app_id, void *unused, const char *const *args,
                                    int16_t *out_app_id);
// The body of an app process: its folders, the app runner, the resource clean-up and the
// process-exit message {54, 0, ms time, u32 app id} to the exit queue.
void Ovsys_ProcessMgr_AppThread(void *start_record);
// The payload of the process-exit message. The launcher, the one reader, also takes an exit
// status word after the id (10, 11, 12: a bad call, a request, a memory fault), which the desktop
// never sends: its apps' ends carry the id alone.
struct sOvProcessExitNotice {
    uint32_t app_id;
    uint32_t status;
};
static_assert(sizeof(sOvProcessExitNotice) == 8, "a process exit is the id and a status word");
constexpr uint32_t kOvProcessExitNoticeSize = offsetof(sOvProcessExitNotice, status); // the id
// The launcher's queue that learns of ended apps; one at a time (a second registration, or
// unregistering another queue, is fatal). 0.
uint32_t Ovsys_ProcessMgr_RegisterExitQueue(uint32_t queue);
uint32_t Ovsys_ProcessMgr_UnregisterExitQueue(uint32_t queue);

// Ends an app whose thread no longer answers: everything the app holds is freed now and its
// thread is abandoned, so that when it ever returns it neither cleans up nor reports an exit
// for a later launch of the same app. 0.
uint32_t Ovsys_ProcessMgr_AbandonApp(uint32_t app_id);
// Told of every abandoned app (on the abandoning thread, after its resources were freed), so the
// runner can make a thread that still runs the app stop. Null for none.
typedef void (*tOvProcessMgrAbandonHook)(uint32_t app_id);
void Ovsys_ProcessMgr_SetAbandonHook(tOvProcessMgrAbandonHook hook);
// Whether the launch the calling app thread runs has been abandoned (false on other threads).
bool Ovsys_ProcessMgr_IsCurrentLaunchAbandoned();
// Waits until no thread runs the app any more, an abandoned one included (it goes on until its
// runner has stopped it, and may write the app's files meanwhile): true when none runs by the
// time-out. What replaces or removes an app's files waits for this.
bool Ovsys_ProcessMgr_WaitAppEnded(uint32_t app_id, uint32_t timeout_ms);

// The body every app thread runs until its app ends: the program registers the JavaScript app
// runner (which lives above the host); tests and programs with native apps register their own.
// Without a runner an app ends at once with a log line.
typedef int (*tOvProcessMgrAppRunner)(int argc, char **argv);
void Ovsys_ProcessMgr_SetAppRunner(tOvProcessMgrAppRunner runner);
