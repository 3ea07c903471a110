// The popup's tie to its switchboard record.
#include "popups/popup_switchboard_common_private.h"

#include <cstring>

#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Ties a popup to its switchboard record through a small state machine. Initialize pins the record
// and notes its event lists, Shown sends the show events and drops the pin, and Dismissed sends
// the hide events and zeroes the tie for its next use. From showing to dismissal nothing is
// pinned, so code that needs the record then takes a brief reference and reads a failure as the
// record being gone. The state alone tells whether a reference is held, so state and reference
// must change together.
constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint32_t kAssertModuleTie = 26;

// The location and function name passed on are those of this helper, whoever calls it. The log
// line that each caller writes right after it tells which check failed.
void prv_report() {
    ASSERT_Log(kAssertModuleTie, OV_HERE(), __FILE__, __LINE__, __func__, "false");
}

} // namespace

// Ends either Initialised with one reference held or Idle with none, since every failing path
// returns before the state is set. A failed tie can still carry section and record ids, so go by
// the state, not the ids.
uint32_t Ov_PopupSwitchboardCommon_Initialize(sOvPopupSwitchboardCommon *tie, uint32_t section_id) {
    if (tie->state != kPopupTieIdle) {
        prv_report();
        OV_LOGW("Initializing popup in unexpected state [%d]", (int)tie->state);
        // Only Initialised owns a reference. Shown and Deleted have already given theirs back, so
        // a release for them would be one more than was taken.
        if (tie->state == kPopupTieInitialised) RefCount_Release(tie->recordId, kOwner);
        memset(tie, 0, sizeof *tie);
    }
    OV_LOGI("Initializing popup for Switchboard PopupExpression section %u", section_id);
    tie->sectionId = section_id;
    uint32_t type = 0;
    eOvStatus status = Ov_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (status != kov_ok) {
        OV_LOGE("PopupExpression section %u not found, err=%d", section_id, (int)status);
        return kov_not_found;
    }
    if (type != kSwbSectionPopupExpression) {
        OV_LOGE("Section %u is not a PopupExpression (type=%u)", section_id, type);
        return kov_not_found;
    }
    status = Ov_Switchboard_DataAccess_GetSectionRecordId(section_id, &tie->recordId);
    if (status != kov_ok) {
        OV_LOGE("Failed getting record for PopupExpression section %u, err=%d", section_id,
                (int)status);
        return kov_not_found;
    }
    status = RefCount_Take(tie->recordId, kOwner);
    if (status != kov_ok) {
        OV_LOGE("Failed to reference PopupExpression section %u:%u, err=%d", tie->recordId,
                section_id, (int)status);
        return kov_not_found;
    }
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    status = Ov_Switchboard_DataAccess_OpenSection(section_id, &record_id, &file, &length, kOwner);
    bool parsed = false;
    if (status == kov_ok) {
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
        // The event lists are read again from the body when they are dispatched.
        Ov_Switchboard_EventRefFromStream(&stream, PopupExpression_show_events_tag,
                                          &tie->showEvents);
        Ov_Switchboard_EventRefFromStream(&stream, PopupExpression_hide_events_tag,
                                          &tie->hideEvents);
        // Only the success of this decode is used, as proof that the body parses; the decoded
        // message itself is dropped.
        PopupExpression expression = PopupExpression_init_zero;
        parsed = pb_decode(&stream, PopupExpression_fields, &expression);
        fclose(file);
        // Gives back the reference that came with opening the section. The one the tie took above
        // stays.
        RefCount_Release(record_id, kOwner);
    }
    // Also reached when the section did not open: the log then carries that status, while a body
    // that opened but did not decode is logged as kov_invalid_handle.
    if (!parsed) {
        OV_LOGE("Failed to parse Show/Hide events for PopupExpression section %u:%u, err=%d",
                tie->recordId, section_id, (int)(status == kov_ok ? kov_invalid_handle : status));
        RefCount_Release(tie->recordId, kOwner);
        return kov_invalid_handle;
    }
    tie->state = kPopupTieInitialised;
    return kov_ok;
}

void Ov_PopupSwitchboardCommon_Shown(sOvPopupSwitchboardCommon *tie, PopupContext *popup) {
    if (tie->state == kPopupTieShown) {
        OV_LOGW("Popup already shown");
        // A repeated call sends the show events again. The first call gave the reference back, so
        // a new one is needed to balance the release at the end.
        eOvStatus status = RefCount_Take(tie->recordId, kOwner);
        if (status != kov_ok) {
            OV_LOGE("Failed to reference PopupExpression section %u:%u, err=%d", tie->recordId,
                    tie->sectionId, (int)status);
            Ovgui_Popupmgr_RequestDiscard(popup);
            return;
        }
    } else if (tie->state != kPopupTieInitialised) {
        prv_report();
        OV_LOGE("Popup shown in unexpected state [%d]", (int)tie->state);
        Ovgui_Popupmgr_RequestDiscard(popup);
        return;
    }
    OV_LOGI("Dispatching Popup Show events for record %u:%u", tie->recordId, tie->sectionId);
    eOvStatus status = Ov_Switchboard_DispatchEvents(tie->recordId, &tie->showEvents);
    if (status != kov_ok) OV_LOGE("Failed to dispatch Popup Show events, err:%d", (int)status);
    RefCount_Release(tie->recordId, kOwner);
    // Set even when the dispatch failed, because the reference is gone by now; left at
    // Initialised, the tie would be released a second time at dismissal.
    tie->state = kPopupTieShown;
}

void Ov_PopupSwitchboardCommon_Dismissed(sOvPopupSwitchboardCommon *tie) {
    if (tie->state < kPopupTieInitialised || tie->state > kPopupTieDeleted) {
        prv_report();
        OV_LOGW("Popup dismissed in unexpected state [%d]", (int)tie->state);
    }
    OV_LOGI("Dismissed popup for Switchboard PopupExpression section %u:%u", tie->recordId,
            tie->sectionId);
    // Hide events go out only for a popup that was shown. One still waiting just gives its pin
    // back, and a Deleted tie has neither events to send nor a reference to release.
    if (tie->state == kPopupTieShown) {
        eOvStatus status = RefCount_Take(tie->recordId, kOwner);
        if (status != kov_ok) {
            OV_LOGW("Unable to dispatch Hide events for PopupExpression %u:%u, err=%d",
                    tie->recordId, tie->sectionId, (int)status);
        } else {
            OV_LOGI("Dispatching Popup Hide events for record %u:%u", tie->recordId,
                    tie->sectionId);
            status = Ov_Switchboard_DispatchEvents(tie->recordId, &tie->hideEvents);
            if (status != kov_ok)
                OV_LOGE("Failed to dispatch Popup Hide events, err:%d", (int)status);
            RefCount_Release(tie->recordId, kOwner);
        }
    } else if (tie->state == kPopupTieInitialised) {
        RefCount_Release(tie->recordId, kOwner);
    }
    memset(tie, 0, sizeof *tie);
}

// A missing message counts as record 0, a deletion of many records. For a shown popup of record 7,
// a message for 9 returns 0, one for 7 returns 5, and one for 0 tests whether record 7 can still
// be referenced.
uint32_t Ov_PopupSwitchboardCommon_CheckIfDeleted(sOvPopupSwitchboardCommon *tie,
                                                  const sOvSwbRouterMsg *message) {
    uint32_t r = message ? message->record_id : 0;
    if (tie->state == kPopupTieInitialised) {
        // Still queued: only the deletion of its own record concerns it; the reference it holds
        // keeps a many-record deletion (record 0) from taking its record.
        if (r != tie->recordId) return 0;
        RefCount_Release(tie->recordId, kOwner);
    } else if (tie->state != kPopupTieShown) {
        prv_report();
        OV_LOGW("Popup delete check in unexpected state [%d]", (int)tie->state);
        return 5;
    } else {
        if (r != 0 && r != tie->recordId) return 0;
        // The reference serves only as a probe: if it can be taken, the record survived, and it is
        // given back at once.
        if (r == 0 && RefCount_Take(tie->recordId, kOwner) == kov_ok) {
            RefCount_Release(tie->recordId, kOwner);
            return 0;
        }
    }
    OV_LOGI("PopupExpression section %u:%u deleted", tie->recordId, tie->sectionId);
    tie->state = kPopupTieDeleted;
    return 5;
}

// Works only in the Shown state; in the others the popup is discarded even if the tie still pins
// its record. The tie does not note the reference handed out, so the caller must release it.
uint32_t Ov_PopupSwitchboardCommon_TryReferenceRecord(sOvPopupSwitchboardCommon *tie,
                                                      PopupContext *popup) {
    if (tie->state == kPopupTieShown) {
        eOvStatus status = RefCount_Take(tie->recordId, kOwner);
        if (status == kov_ok) return 0;
        OV_LOGI("Failed to reference PopupExpression %u:%u, err=%d, discarding popup",
                tie->recordId, tie->sectionId, (int)status);
    } else {
        prv_report();
        OV_LOGW("Popup record reference in unexpected state [%d]", (int)tie->state);
    }
    Ovgui_Popupmgr_RequestDiscard(popup);
    return 5;
}
