// The calibration popup: takes the wearer through calibrating the on-wrist sensor, which needs
// the watch on its charger.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

// The state numbers are shared by the transitions and the view table in the source file, which is
// indexed by them, so a new or moved state needs the table changed with it. The popup's private
// data holds just this one number.
enum eOvCalibState : uint32_t {
    // Doubles as the target of a button that closes the popup, and has no view.
    kCalibNone = 0,
    kCalibStart = 1,
    kCalibInstructions = 2,
    kCalibCalibrating = 3,
    kCalibSuccess = 4,
    kCalibFailure = 5,
    kCalibError = 6,
};

struct sOvCalibrateData {
    uint32_t calibState;
};

void Calibrate_SetState(PopupContext *context, uint32_t state);
uint32_t Calibrate_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t data);
const char *Calibrate_GetGuiPath(PopupContext *context, svgml *below);
int Calibrate_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kCalibrateDescriptor = {
    "Calibrate", Calibrate_NoticeAction, Calibrate_GetGuiPath, Calibrate_ViewEvent, 7, 4};
