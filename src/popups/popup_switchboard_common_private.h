// The tie of a record-driven popup to its switchboard record: the record stays pinned while the
// popup waits to be shown, its show events go out once, its hide events at dismissal, and a
// deleted record is noticed.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "services/ov_switchboard.h"

enum : uint32_t {
    kPopupTieIdle = 0,
    kPopupTieInitialised = 1, // one record reference held
    kPopupTieShown = 2,       // no reference held
    kPopupTieDeleted = 3,
};

struct sOvPopupSwitchboardCommon {
    uint32_t state;
    uint32_t recordId;
    uint32_t sectionId;
    OvSwbEventRef showEvents;
    OvSwbEventRef hideEvents;
};

// 0; 14 when the section is not a PopupExpression or no reference could be taken; 7 when the
// events could not be read.
uint32_t Ov_PopupSwitchboardCommon_Initialize(sOvPopupSwitchboardCommon *tie, uint32_t section_id);
void Ov_PopupSwitchboardCommon_Shown(sOvPopupSwitchboardCommon *tie, PopupContext *popup);
void Ov_PopupSwitchboardCommon_Dismissed(sOvPopupSwitchboardCommon *tie);
// 5 when the popup's record is gone, else 0.
uint32_t Ov_PopupSwitchboardCommon_CheckIfDeleted(sOvPopupSwitchboardCommon *tie,
                                                  const sOvSwbRouterMsg *message);
// 0 with a reference taken for the caller to release; 5 (and the popup discarded) otherwise.
uint32_t Ov_PopupSwitchboardCommon_TryReferenceRecord(sOvPopupSwitchboardCommon *tie,
                                                      PopupContext *popup);
