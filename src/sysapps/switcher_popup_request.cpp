// Popup requests from the system apps: the popup registry sits above them and registers its
// request function at start-up.
#include "sysapps/switcher_popup_request.h"

#include <atomic>

#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"

namespace {

std::atomic<tSwitcherPopupRequest> s_hook{nullptr};

} // namespace

void Switcher_SetPopupRequestHook(tSwitcherPopupRequest hook) {
    s_hook.store(hook);
}

uint32_t Switcher_RequestPopup(void *caller, uint8_t target, uint8_t value, uint8_t priority,
                               void *data) {
    tSwitcherPopupRequest hook = s_hook.load();
    if (!hook) {
        Ov_DebugLog_Log(30, "Popup %u requested, but no popup registry runs", target);
        return kov_fail;
    }
    return hook(caller, target, value, priority, data);
}
