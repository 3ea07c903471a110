// The Bluetooth pairing popup: the code the phone asks for, shown while the companion service
// says it may be, with the PIN keypad in front when the device is locked.
#include "popups/popup_pairing_private.h"

#include <cstdio>
#include <cstring>

#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"

namespace {

// Brings up the pairing code and takes it down again. The notice handler admits a show-code notice
// while the pairing secret is active, then wakes the display at full brightness and asks for the
// keypad if the device is locked. The keypad's answer comes back through the same handler and
// decides whether the popup stays. The view handler reads the secret itself when the screen is set
// up, so no code is kept in between.
constexpr uint16_t kBtShowCode = 0;
constexpr uint8_t kDefaultBrightness = 255;
constexpr uint8_t kFullBrightness = 100;

// The keypad tells the popups below it whether it left the wallet unlocked; a pairing popup
// whose keypad was answered stays, and goes otherwise.
uint32_t prv_handback(uint32_t type, uint16_t sub_kind, uintptr_t data, bool *answered) {
    *answered = false;
    // Anything but the keypad's query leaves answered false, and the caller then judges the notice
    // itself.
    if (type != kPopupRequestType || sub_kind != kPopupRequestQueryBelow || !data) return 0;
    PopupRequest *request = (PopupRequest *)data;
    *answered = true;
    const uint8_t *unlocked = (const uint8_t *)request->data;
    // A null pointer counts as still locked, so the popup is discarded with result 18.
    if (unlocked && *unlocked) {
        request->result = 0;
        return kPopupActionEndHold;
    }
    request->result = 18;
    return kPopupActionDiscard;
}

// Returns the caller's answer unless the device is locked. Then a keypad request that gives 0
// turns the answer into a hold, 18 lets the answer through, and any other result discards the
// popup.
uint32_t prv_bring_up(PopupContext *context, uint32_t answer) {
    Ov_Vibe_PlayPattern(kPopupVibeNudge);
    Ovsys_AppIdle_EnableDisplay(true);
    Ov_ServiceDisplay_ForceBacklightBrightness(kFullBrightness);
    if (Ovgui_Popupmgr_IsDeviceLocked()) {
        uint32_t result = Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, 0, 0, nullptr);
        if (result == 0) return kPopupActionHold;
        if (result != 18) return kPopupActionDiscard;
    }
    return answer;
}

uint32_t NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                      uintptr_t data) {
    switch (kind) {
    case 1:
    case 17: {
        bool answered = false;
        uint32_t answer = prv_handback(type, sub_kind, data, &answered);
        if (answered) {
            if (answer == kPopupActionDiscard) return answer;
        } else if (type == 4 && sub_kind == kBtShowCode) {
            // The view repeats this check, because the secret can lapse between the notice and the
            // setup of the screen.
            if (!Ov_AppComm_IsPairingSecretActive()) {
                POPUP_SYS_REPORT("NoticeAction", "false");
                printf("popup_paring NoticeAction: kov_bt_event_paircode_show received but secret "
                       "is not active!\r\n");
                return kPopupActionDiscard;
            }
            answer = kPopupActionReload;
        } else {
            return kPopupActionDiscard;
        }
        return prv_bring_up(context, answer);
    }
    case 22:
        return 0;
    // Undoes the forced brightness of prv_bring_up and releases the keypad it may have requested.
    case 80:
        Ov_ServiceDisplay_ForceBacklightBrightness(kDefaultBrightness);
        Ovgui_Popups_ReleasePopup(context, kPopupIdPinPad, nullptr);
        return kPopupActionDefault;
    // The secret is not checked on this path; the view's own check keeps a lapsed code off the
    // screen.
    case 49:
    case 50:
    case 52:
        return prv_bring_up(context, kPopupActionDefault);
    default:
        return kPopupActionDefault;
    }
}

const char *prv_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_pairing.gui";
}

} // namespace

// The last value is the private data size: 0, as nothing is stored between calls.
const PopupDescriptor kPairingDescriptor = {"Pairing", NoticeAction, prv_path, Pairing_ViewEvent, 0,
                                            0};

int Pairing_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!PopupSys_ContextOf(view)) return 0;
    int32_t screen = PopupSys_Find(view, 0, "pairing-screen");
    if (PopupSys_IsSetupPass(event, a3) && element == screen && screen) {
        // PairingScreenEvent: the code goes to the widget only while it may be shown.
        if (!Ov_AppComm_IsPairingSecretActive()) {
            POPUP_SYS_REPORT("PairingScreenEvent", "false");
            printf("popup_paring PairingScreenEvent: secret is not active!\r\n");
        } else {
            gravuSetWidgetValue(view, screen, (int32_t)(Ov_AppComm_GetPairingSecret() & 0xffff), 2);
        }
    } else if (event == kEvSignal && a1 == kPopupSignalActivated && element != screen && screen) {
        gravuSetWidgetState(view, screen, kEvSelect, 0);
    }
    // The key press stops here and does not reach the default callback; other events go on to it,
    // even those handled above.
    if (event == kEvKeyPress) return 0;
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
