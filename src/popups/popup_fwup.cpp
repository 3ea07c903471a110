// The firmware-update popup over the progress announcements of the update (message class 63,
// sub-kind = the update state, data = the percent).
//
// The states are the progress module's: 1 start, 2 transfer, 3 success, 4 invalid image and 5
// failure. Only 3 is a success; an invalid image is a failed update and shows the failure view.
#include "popups/popup_fwup_private.h"

#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_fwup.h"
#include "popups/popup_system_common_private.h"
#include "services/ovsys_app_idle.h"

namespace {

constexpr uint32_t kSuccessDismissMs = 2;
constexpr uint32_t kFailureDismissMs = 3000;
// Drawing slows down while the update writes, so that the transfer keeps the processor.
constexpr uint32_t kUpdateFrameDelayMs = 50;

sOvFwupData *prv_data(PopupContext *context) {
    return (sOvFwupData *)PopupSys_Data(context);
}

bool prv_failed(uint32_t state) {
    return state > kFwupSuccess;
}

void prv_take(sOvFwupData *data, uint16_t state, uintptr_t payload) {
    if (!data) return;
    data->fwupState = state;
    uint32_t percent = 0;
    if (payload) memcpy(&percent, (const void *)payload, sizeof percent);
    data->percent = percent;
}

void prv_show_updating() {
    PopupSys_VibeIfAllowed(kPopupVibeNudge);
    Ovsys_AppIdle_EnableDisplay(true);
    Ov_Gui_SetFrameDelay(kUpdateFrameDelayMs);
}

} // namespace

const char *Fwup_GetGuiPath(PopupContext *context, svgml *) {
    sOvFwupData *data = prv_data(context);
    return data && prv_failed(data->fwupState) ? "./Resources/popups/popup_failure.gui"
                                               : "./Resources/popups/popup_fwup.gui";
}

uint32_t Fwup_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                           uintptr_t payload) {
    sOvFwupData *data = prv_data(context);
    switch (kind) {
    case 17: {
        if (type != (uint32_t)kOvMsgFwupProgress) {
            POPUP_SYS_REPORT("NoticeAction", "false");
            return kPopupActionDiscard;
        }
        prv_take(data, sub_kind, payload);
        if (sub_kind < kFwupSuccess) return kPopupActionRefresh;
        uint32_t answer = kPopupActionRefresh;
        if (sub_kind == kFwupSuccess) {
            Ovsys_AppIdle_EnableDisplay(true);
            Ovgui_Popupmgr_SetDismissTimeout(context, kSuccessDismissMs);
        } else {
            PopupSys_VibeIfAllowed(kPopupVibeNudge);
            Ovgui_Popupmgr_SetDismissTimeout(context, kFailureDismissMs);
            answer = kPopupActionReload;
        }
        // The update is over: the idle time-out and the drawing pace go back to normal.
        Ovsys_AppIdle_ModifyTimeout(true, 0);
        Ov_Gui_SetFrameDelay(0);
        return answer;
    }
    case 49:
        if (type == (uint32_t)kOvMsgFwupProgress) prv_take(data, sub_kind, payload);
        prv_show_updating();
        return kPopupActionRefresh;
    case 50:
    case 52:
        prv_show_updating();
        return kPopupActionRefresh;
    default:
        return kPopupActionRefresh;
    }
}

int Fwup_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                   intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    if (!context) return 0;
    sOvFwupData *data = prv_data(context);
    if (data && data->fwupState <= kFwupSuccess && (event == kEvKeyPress || event == kEvActivate))
        return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (data && name && strcmp(name, "progress-bar") == 0 && a3 == 2) {
        if (event == kEvReload) {
            gravuSetWidgetValue(view, element, (int32_t)data->percent, 0);
            if (data->percent == 100) gravuAnimateWidget(view, element, kEvHighlight, 0);
        } else if (event == kEvLoad) {
            gravuAnimateWidget(view, element, kEvEnable, 0);
            gravuAnimateWidget(view, element, kEvCustom, 0);
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
