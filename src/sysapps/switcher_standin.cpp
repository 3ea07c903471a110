// Stand-in for the switcher until it is built: answers the app manager's waiting events.
#include <atomic>
#include <mutex>

#include "appmgmt/ovpub_app.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "sysapps/switcher.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int16_t kQueueDepth = 16;
constexpr uint32_t kPollMs = 10;
// An app that is asked to end gets this long before the switcher answers all the same: the app
// manager's caller (an install or a removal) must not wait on an app that hangs.
constexpr uint32_t kAppExitWaitMs = 3000;
constexpr uint32_t kExitReasonAppChange = 5;
constexpr uint8_t kAppTypeRuntime = 17;
constexpr uint8_t kAppTypeClockFace = 19;

std::atomic<uint32_t> s_queue{0};
std::once_flag s_started;

bool prv_is_running(uint32_t app_id) {
    uint32_t running = kOvAppIdNone;
    return Ov_Gui_Launcher_GetRunningAppId(0, &running) == kov_ok && running == app_id;
}

// Ends the app when it is the running one and waits until the launcher has let it go.
void prv_end_app(uint32_t app_id) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast || !prv_is_running(app_id)) return;
    eOvStatus status = Ov_Gui_Launcher_RequestAppExit(app_id, kExitReasonAppChange);
    if (status != kov_ok) {
        OV_LOGE("Switcher: app %u cannot be asked to end: %d", app_id, (int)status);
        return;
    }
    uint32_t waited = 0;
    while (prv_is_running(app_id) && waited < kAppExitWaitMs) {
        Ov_Vos_ThreadSleep(kPollMs);
        waited += kPollMs;
    }
    if (prv_is_running(app_id)) OV_LOGE("Switcher: app %u has not ended; answering anyway", app_id);
}

void prv_answer(int16_t event) {
    eOvStatus status = Ov_Vos_MsgQueueSend(Ovsys_Appmgr_GetQueue(), kOvAppmgrAnswerType, event,
                                           Ov_Vos_TimeGetMs(), nullptr, 0);
    if (status != kov_ok) OV_LOGE("Switcher: answer to app event %d not posted: %d", event, status);
}

void prv_thread(void *) {
    while (true) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        OvAppEvent event = {};
        if (Ov_Vos_MsgQueueReceive(s_queue.load(), -1, &type, &subtype, &value, &event,
                                   sizeof event, &length) != kov_ok)
            continue;
        if (type != kov_msg_appmgr) continue;
        switch (subtype) {
        case kOvAppmgrEventInstallStarting:
        case kOvAppmgrEventRemoving:
            prv_end_app(event.app_id);
            prv_answer(subtype);
            break;
        case kOvAppmgrEventListChanged:
            prv_answer(subtype);
            break;
        default:
            // 0, 4 and 6 are ignored; 1, 5, 7 and 8 need nothing of the stand-in.
            break;
        }
    }
}

} // namespace

eOvStatus Switcher_GetQueueHandle(uint32_t *out_queue) {
    uint32_t queue = s_queue.load();
    if (!out_queue || queue == 0) return kov_fail;
    *out_queue = queue;
    return kov_ok;
}

bool Switcher_IsAppClock(uint32_t app_id) {
    uint8_t type = 0;
    if (Ovsys_Appmgr_GetAppType(app_id, &type) != kov_ok) return false;
    return type == kAppTypeRuntime || type == kAppTypeClockFace;
}

void Switcher_Start() {
    std::call_once(s_started, [] {
        int32_t queue = Ov_Vos_MsgQueueCreate("SwitcherQ", kQueueDepth, sizeof(OvAppEvent));
        if (queue <= 0) {
            OV_LOGE("Switcher: its queue cannot be created");
            return;
        }
        s_queue.store((uint32_t)queue);
        static const sOvVosThreadDesc kThread = {0, "Switcher", prv_thread, 2048, 14, 112, 1};
        if (Ov_Vos_ThreadCreate(&kThread, nullptr, nullptr) != kov_ok) {
            OV_LOGE("Switcher: its thread cannot be started");
            Ov_Vos_MsgQueueDelete((uint32_t)queue);
            s_queue.store(0);
            return;
        }
        Ovpub_App_SetClockFaceTest(Switcher_IsAppClock);
    });
    uint32_t queue = s_queue.load();
    if (queue && Ovsys_Appmgr_RegisterListener(queue) != kov_ok)
        OV_LOGE("Switcher: cannot listen to the app manager");
}
