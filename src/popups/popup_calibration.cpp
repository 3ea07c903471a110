// The calibration popup: start, instructions (put the watch on the charger), calibrating,
// success, failure and error, driven by the charger and the sensor's answers.
#include "popups/popup_calibration_private.h"

#include <cstring>

#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"

namespace {

// A small state machine whose one stored word, calibState, also selects the view. Notices and
// button presses move it: start leads to instructions, calibrating or success, depending on the
// sensor and the charger, and calibrating ends in success or failure. A change of view is asked
// for with the replace-over action after the new state is stored, because the path getter reads
// that word. The state none means that there is no view and, when a button asks for it, that the
// popup is discarded.
constexpr uint32_t kResultDelayMs = 60000;
// Calibrating gets 20 seconds, after which the sensor is asked for its result; the result views
// use the full minute above.
constexpr uint32_t kCalibratingMs = 20000;

// Indexed by the calibration state, so the order must match eOvCalibState. Entry 0 is null because
// kCalibNone shows nothing.
const char *const kViews[] = {
    nullptr,
    "./Resources/popups/popup_calibration_start.gui",
    "./Resources/popups/popup_calibration_instructions.gui",
    "./Resources/popups/popup_calibration_status.gui",
    "./Resources/popups/popup_success.gui",
    "./Resources/popups/popup_failure.gui",
    "./Resources/popups/popup_calibration_error.gui",
};

sOvCalibrateData *prv_data(PopupContext *context) {
    return (sOvCalibrateData *)PopupSys_Data(context);
}

// A failed query is reported and counts as unplugged, so the popup asks for the charger and does
// not start calibrating on an unknown state. Any nonzero charger state counts as plugged.
bool prv_IsPlugged() {
    uint32_t state = 0;
    eOvStatus status = Ov_Charger_GetState(&state);
    if (status != kov_ok) {
        POPUP_SYS_REPORT("prv_IsPlugged", "kov_ok == status");
        return false;
    }
    return state != 0;
}

// A failed query is reported and counts as not calibrated, so an error here leads to the failure
// view and never to a false success.
bool prv_IsCalibrated() {
    uint8_t calibrated = 0;
    eOvStatus status = Ov_OffWrist_IsCalibrated(&calibrated);
    if (status != kov_ok) {
        POPUP_SYS_REPORT("prv_IsCalibrated", "kov_ok == status");
        return false;
    }
    return calibrated != 0;
}

// The short form of the notices: the buzz and the state, no timers.
void prv_enter(sOvCalibrateData *data, uint32_t state) {
    PopupSys_VibeIfAllowed(kPopupVibeNudge);
    if (data) data->calibState = state;
}

} // namespace

// Enters a state with its timers and its buzz. Without private data nothing happens, not even a
// timer. Asking for the view to be replaced is left to the caller.
void Calibrate_SetState(PopupContext *context, uint32_t state) {
    sOvCalibrateData *data = prv_data(context);
    if (!data) return;
    if (state == kCalibFailure) Ovgui_Popupmgr_SetTimerNotice(context, kResultDelayMs);
    if (state == kCalibSuccess) Ovgui_Popupmgr_SetDismissTimeout(context, kResultDelayMs);
    if (state == kCalibCalibrating) Ovgui_Popupmgr_SetTimerNotice(context, kCalibratingMs);
    // Instructions buzz only when they interrupt a running calibration, as the wearer then has to
    // act; reaching them from the start button is silent. The test needs the old state, so
    // calibState must be written after it.
    bool buzz = state == kCalibStart || state == kCalibCalibrating || state == kCalibSuccess ||
                state == kCalibFailure ||
                (state == kCalibInstructions && data->calibState == kCalibCalibrating);
    if (buzz) PopupSys_VibeIfAllowed(kPopupVibeNudge);
    data->calibState = state;
}

// Answers the popup manager's notices. The state is read once at the top, and without private data
// it counts as none, so the transitions below do not match.
uint32_t Calibrate_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t data) {
    sOvCalibrateData *calib = prv_data(context);
    uint32_t state = calib ? calib->calibState : kCalibNone;
    switch (kind) {
    case 49:
    case 50:
    case 52:
        prv_enter(calib, kCalibStart);
        return kPopupActionDefault;
    case 17:
        // This message brings success directly from instructions or calibrating, without waiting
        // for the 20 seconds to pass. In other states it is ignored.
        if (type == 8 && sub_kind == 132 &&
            (state == kCalibInstructions || state == kCalibCalibrating)) {
            Ovgui_Popupmgr_SetDismissTimeout(context, kResultDelayMs);
            prv_enter(calib, kCalibSuccess);
            return kPopupActionReplaceOver;
        }
        return 0;
    case 20:
        // Failure moves on to the error view without a buzz and without a new timer. Calibrating
        // ends here too, with the sensor's answer deciding between success and failure.
        if (state == kCalibFailure) {
            if (calib) calib->calibState = kCalibError;
            return kPopupActionReplaceOver;
        }
        if (state == kCalibCalibrating) {
            Calibrate_SetState(context, prv_IsCalibrated() ? kCalibSuccess : kCalibFailure);
            return kPopupActionReplaceOver;
        }
        return kPopupActionDefault;
    case 22: {
        uint32_t change = (uint32_t)data;
        // The change only says that something about the power moved. The charger is asked for its
        // present state, and that answer decides the step.
        if (change == kPopupChangePowerGoodSet || change == kPopupChangePowerGoodCleared ||
            change == kPopupChangeVoltageLowSet || change == kPopupChangeVoltageLowCleared) {
            bool plugged = prv_IsPlugged();
            if (state == kCalibInstructions && plugged) {
                Ovgui_Popupmgr_SetTimerNotice(context, kCalibratingMs);
                prv_enter(calib, kCalibCalibrating);
                return kPopupActionReplaceOver;
            }
            // Taking the watch off the charger interrupts the calibration and goes back to the
            // instructions; plugging it in again starts a fresh 20 seconds.
            if (state == kCalibCalibrating && !plugged) {
                PopupSys_VibeIfAllowed(kPopupVibeNudge);
                if (calib) calib->calibState = kCalibInstructions;
                return kPopupActionReplaceOver;
            }
            return kPopupActionDefault;
        }
        // Repeats the buzz for the states that buzz on entry, once relaxing is over. Instructions
        // and error stay silent.
        if (change == kPopupChangeRelaxEnded &&
            (state == kCalibStart || state == kCalibCalibrating || state == kCalibSuccess ||
             state == kCalibFailure))
            PopupSys_VibeIfAllowed(kPopupVibeNudge);
        return kPopupActionDefault;
    }
    default:
        return kPopupActionDefault;
    }
}

const char *Calibrate_GetGuiPath(PopupContext *context, svgml *) {
    sOvCalibrateData *data = prv_data(context);
    uint32_t state = data ? data->calibState : kCalibNone;
    // The bound check guards the table: state 6 gives the error view, while 7 or more gives null,
    // as state 0 does.
    return state < sizeof kViews / sizeof kViews[0] ? kViews[state] : nullptr;
}

int Calibrate_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvCalibrateData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    bool activate = event == kEvActivate && name;
    // Minus one means that the event asks for no change. Zero cannot serve for that, because
    // kCalibNone is a real target that closes the popup.
    int32_t wanted = -1;
    if (activate && strcmp(name, "start-button") == 0) {
        // The sensor is asked first, so one that is already calibrated goes straight to success,
        // whether or not the watch is on the charger.
        wanted = prv_IsCalibrated() ? kCalibSuccess
                 : prv_IsPlugged()  ? kCalibCalibrating
                                    : kCalibInstructions;
    } else if (activate && strcmp(name, "later-button") == 0) {
        wanted = kCalibNone;
    } else if ((event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) ||
               (activate && strcmp(name, "primary-button") == 0)) {
        // The back key and the primary button act alike: failure leads to the error view,
        // calibrating stays where it is, and the other states close the popup.
        wanted = data->calibState == kCalibFailure       ? kCalibError
                 : data->calibState == kCalibCalibrating ? kCalibCalibrating
                                                         : kCalibNone;
    }
    if (wanted >= 0) {
        // When the target equals the present state the event is still consumed, which is how the
        // back key is swallowed during calibration. Calling Calibrate_SetState there would restart
        // the 20 seconds and buzz again.
        if ((uint32_t)wanted != data->calibState) {
            Calibrate_SetState(context, (uint32_t)wanted);
            if (wanted == kCalibNone)
                Ovgui_Popupmgr_RequestDiscard(context);
            else
                Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
        }
        return 0;
    }
    if (event == kEvLoad && a3 == 2 && name && strcmp(name, "popup") == 0)
        PopupSys_Animate(view, element, "spinner", kEvEnable, 0);
    // Only signals reach the default callback. Other events end here, so the default handling of
    // keys and buttons does not apply to this popup.
    if (event == kEvSignal)
        return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
    return 0;
}
