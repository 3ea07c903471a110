// The notification centre's list: which switchboard records are listed and in what order, the
// tiles of the centre's virtual tile list, and the tap, swipe and clear-all on them.
#include "popups/popup_notif_center_list_private.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_notif_common_private.h"
#include "services/ov_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_router.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kOwner = kov_swb_owner_notification_center;
// Index changes of a rebuilt list slide the tiles in and out.
constexpr uint32_t kAnimatedChange = 0x30003;
constexpr uint32_t kSwipedAway = 0x10000;
constexpr int32_t kClearTile = 0;

sOvNotifListEntry s_list[kNotifListSize];
uint32_t s_count;
bool s_ready;

void prv_ready() {
    if (s_ready) return;
    for (sOvNotifListEntry &e : s_list) e = {0, 0, 0, 0, kNotifEntryFree};
    s_count = 0;
    s_ready = true;
}

bool prv_free(const sOvNotifListEntry &e) {
    return e.time == kNotifEntryFree;
}

// The id a tile of the entry carries: its common section, else its alert section.
uint32_t prv_tile_id(const sOvNotifListEntry &e) {
    return e.commonSectionId ? e.commonSectionId : e.alertSectionId;
}

// The entry shown in tile i (1..n), null outside.
sOvNotifListEntry *prv_entry_of_tile(int32_t i) {
    if (i < 1 || (uint32_t)i > s_count) return nullptr;
    return &s_list[s_count - (uint32_t)i];
}

// Decodes a section's message with the centre's reference; 0, 3 for a decode failure, or the
// open status.
uint32_t prv_decode(uint32_t section_id, const pb_msgdesc_t *fields, void *record) {
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status =
        Ov_Switchboard_DataAccess_OpenSection(section_id, &record_id, &file, &length, kOwner);
    if (status != kov_ok) return (uint32_t)status;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    bool ok = pb_decode(&stream, fields, record);
    fclose(file);
    RefCount_Release(record_id, kOwner);
    return ok ? 0u : 3u;
}

// Fills the entry from its centre section s of record r; false when the section could not be
// used.
bool prv_fill(sOvNotifListEntry *entry, uint32_t s, uint32_t r) {
    NotificationCenterExpression centre = NotificationCenterExpression_init_zero;
    uint32_t rc = prv_decode(s, NotificationCenterExpression_fields, &centre);
    if (rc != 0) {
        OV_LOGE("%s:%d ERROR! | populating center_section_id %d failed! rc: %d.",
                "BuildNotifIdList", __LINE__, (int)s, (int)rc);
        OV_ASSERT_REPORT(kPopupAssertModule, "false");
        return false;
    }
    if (centre.has_common_section_id && centre.common_section_id) {
        NotificationCommonExpression common = NotificationCommonExpression_init_zero;
        if (prv_decode(centre.common_section_id, NotificationCommonExpression_fields, &common) != 0)
            return false;
        if (!common.has_timestamp) OV_ASSERT_REPORT(kPopupAssertModule, "n_cmn_exp.has_timestamp");
        *entry = {r, centre.common_section_id, 0, s, common.has_timestamp ? common.timestamp : 0};
        return true;
    }
    if (centre.has_trigger_section_id && centre.trigger_section_id) {
        TriggerExpression trigger = TriggerExpression_init_zero;
        if (prv_decode(centre.trigger_section_id, TriggerExpression_fields, &trigger) != 0)
            return false;
        if (!trigger.has_timestamp) OV_ASSERT_REPORT(kPopupAssertModule, "trigger.has_timestamp");
        *entry = {r, 0, centre.trigger_section_id, s,
                  trigger.has_timestamp ? trigger.timestamp : 0};
        return true;
    }
    OV_ASSERT_REPORT(kPopupAssertModule, "false");
    return false;
}

// Valid entries first, newest first; equal times put the larger centre section first.
bool prv_before(const sOvNotifListEntry &a, const sOvNotifListEntry &b) {
    if (prv_free(a) != prv_free(b)) return !prv_free(a);
    if (a.time != b.time) return a.time > b.time;
    return a.centerSectionId > b.centerSectionId;
}

void prv_report_glue() {
    Ov_Gui_Glue_ReportError(22, kNotifCenterGlueTag);
}

int32_t prv_list(sOvNotifCenterData *data) {
    return data->listElement;
}

// A tile comes back from the pool as it was left: a row swiped away stands off to the right and
// frozen. It returns to its place and follows the finger again.
void prv_row_in_place(svgml *view, int32_t tile) {
    int32_t row = gravuFindElement(view, tile, 4, "common");
    int32_t x = 0, y = 0;
    if (!row || gravuGetPosition(view, row, &x, &y) != 0 || (int16_t)(x & 0xffff) == 0) return;
    gravuSetPosition(view, row, 0, y);
    gravuSetWidgetState(view, row, kEvEnable, 3);
}

} // namespace

uint32_t NotifCenter_ListCount() {
    prv_ready();
    return s_count;
}

const sOvNotifListEntry *NotifCenter_ListEntry(uint32_t i) {
    prv_ready();
    return i < kNotifListSize ? &s_list[i] : nullptr;
}

bool NotifCenter_ListHasRecord(uint32_t record_id) {
    prv_ready();
    for (uint32_t i = 0; i < s_count; i++)
        if (s_list[i].recordId == record_id) return true;
    return false;
}

void NotifCenter_ListReset() {
    s_ready = false;
    prv_ready();
}

uint32_t PruneNotifList() {
    prv_ready();
    bool seen[kNotifListSize] = {};
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus ret = Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, 0, 0,
                                                                  kSwbSectionNotificationCenter);
    if (ret != kov_ok) {
        OV_ASSERT_REPORT(kPopupAssertModule, "ret == kov_ok");
        return 22;
    }
    uint32_t walked = 0;
    uint32_t status = 0;
    while (walked < kNotifListSize) {
        uint32_t section = 0, record = 0;
        eOvStatus rc = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &section, &record);
        if (rc == kov_ok) {
            walked++;
            for (uint32_t i = 0; i < kNotifListSize; i++)
                if (!prv_free(s_list[i]) && s_list[i].recordId == record) seen[i] = true;
            continue;
        }
        if (rc == 8) break;
        if (rc == 20) {
            // The cache changed under the walk: start again with a fresh budget.
            OV_ASSERT_REPORT(kPopupAssertModule, "false");
            Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
            iterator = {};
            memset(seen, 0, sizeof seen);
            walked = 0;
            if (Ov_Switchboard_DataAccess_SectionIteratorInit(
                    &iterator, 0, 0, kSwbSectionNotificationCenter) != kov_ok) {
                OV_ASSERT_REPORT(kPopupAssertModule, "ret == kov_ok");
                return 22;
            }
            continue;
        }
        OV_ASSERT_REPORT(kPopupAssertModule, "false");
        status = 22;
        break;
    }
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    if (status != 0) return status;
    for (uint32_t i = 0; i < kNotifListSize; i++)
        if (!seen[i]) s_list[i] = {0, 0, 0, 0, kNotifEntryFree};
    return 0;
}

uint32_t BuildNotifIdList() {
    if (PruneNotifList() != 0) return 22;
    OvSwitchboardSectionIterator iterator = {};
    eOvStatus rc = Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, 0, 0,
                                                                 kSwbSectionNotificationCenter);
    if (rc != kov_ok) {
        OV_LOGE("%s:%d ERROR! | failed to create iterator! rc: %d.", "BuildNotifIdList", __LINE__,
                (int)rc);
        return 22;
    }
    uint32_t taken = 0;
    uint32_t status = 0;
    while (taken < kNotifListSize) {
        uint32_t s = 0, r = 0;
        rc = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &s, &r);
        if (rc == 8) break;
        if (rc == 20) {
            OV_ASSERT_REPORT(kPopupAssertModule, "false");
            Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
            iterator = {};
            taken = 0;
            if (Ov_Switchboard_DataAccess_SectionIteratorInit(
                    &iterator, 0, 0, kSwbSectionNotificationCenter) != kov_ok) {
                OV_LOGE("%s:%d ERROR! | failed to create iterator! rc: %d.", "BuildNotifIdList",
                        __LINE__, 20);
                return 22;
            }
            continue;
        }
        if (rc != kov_ok) {
            OV_LOGE("%s:%d ERROR! | iteration failed! rc %d.", "BuildNotifIdList", __LINE__,
                    (int)rc);
            status = 22;
            break;
        }
        sOvNotifListEntry *entry = nullptr;
        for (sOvNotifListEntry &e : s_list)
            if (!prv_free(e) && e.recordId == r) entry = &e;
        for (sOvNotifListEntry &e : s_list)
            if (!entry && prv_free(e)) entry = &e;
        if (!entry) continue;
        if (prv_free(*entry) || entry->centerSectionId != s) {
            sOvNotifListEntry filled = *entry;
            if (!prv_fill(&filled, s, r)) continue;
            *entry = filled;
        }
        taken++;
    }
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    if (status != 0) return status;
    std::stable_sort(s_list, s_list + kNotifListSize, prv_before);
    s_count = 0;
    while (s_count < kNotifListSize && !prv_free(s_list[s_count])) s_count++;
    return 0;
}

uint32_t NotifCenter_DispatchSectionEvents(uint32_t section_id, uint32_t field) {
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status =
        Ov_Switchboard_DataAccess_OpenSection(section_id, &record_id, &file, &length, kOwner);
    if (status != kov_ok) return (uint32_t)status;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    OvSwbEventRef events = {};
    Ov_Switchboard_EventRefFromStream(&stream, field, &events);
    fclose(file);
    status = Ov_Switchboard_DispatchEvents(record_id, &events);
    RefCount_Release(record_id, kOwner);
    return (uint32_t)status;
}

int PopulateNotificationTile(svgml *view, int32_t tile, int32_t index, uint64_t user) {
    PopupContext *context = (PopupContext *)(uintptr_t)user;
    sOvNotifCenterData *data = NotifCenter_Data(context);
    if (!data || (data->ncFlags & kNcDiscarding)) {
        ev_set_value(view, tile, 0);
        return 0;
    }
    prv_row_in_place(view, tile);
    sOvNotifListEntry *entry = prv_entry_of_tile(index);
    if (!entry) {
        PopupNotifPopulate(view, tile, 0);
        ev_set_value(view, tile, 0);
        return 0;
    }
    if (entry->commonSectionId) {
        if (PopupNotifPopulate(view, tile, entry->commonSectionId) != 0)
            OV_ASSERT_REPORT(kPopupAssertModule, "status == kov_ok");
        ev_set_value(view, tile, (int32_t)entry->commonSectionId);
    } else if (entry->alertSectionId) {
        if (PopupAlertPopulate(view, tile, entry->alertSectionId, nullptr, nullptr) != 0)
            OV_ASSERT_REPORT(kPopupAssertModule, "status == kov_ok");
        ev_set_value(view, tile, (int32_t)entry->alertSectionId);
    } else {
        OV_ASSERT_REPORT(kPopupAssertModule, "0");
    }
    // The toast's show events go out once its tile is on screen.
    data = NotifCenter_Data(context);
    if (data->tie.state == kPopupTieInitialised && data->tie.recordId == entry->recordId)
        Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
    return 0;
}

int NotifCenter_TileCallback(svgml *view, int32_t list, int32_t index, uint64_t user) {
    PopupContext *context = (PopupContext *)(uintptr_t)user;
    sOvNotifCenterData *data = NotifCenter_Data(context);
    int status;
    if (index == kClearTile && s_count > 0)
        status = TileListWidget_ProvidePoolTile(view, list, index, "clear-button-pool", nullptr, 0);
    else
        status = TileListWidget_ProvidePoolTile(view, list, index, "notif-pool",
                                                PopulateNotificationTile, user);
    if (data) data->ncFlags |= kNcTrayFollows;
    return status != 0 ? 22 : 0;
}

void NotifCenter_TrayFollows(svgml *view, sOvNotifCenterData *data) {
    if (!data->trayElement || !data->listElement) return;
    int32_t base = 0, count = 0;
    if (TileListWidget_GetRealizedRange(view, data->listElement, &base, &count) != 0 || count < 1)
        return;
    int32_t item = TileListWidget_GetItemAtIndex(view, data->listElement, base + count - 1);
    if (item) PopupTrayWidget_SetContent(view, data->trayElement, item);
    data->ncFlags &= ~kNcTrayFollows;
}

uint32_t SetupViewData(svgml *view, sOvNotifCenterData *data, PopupContext *context) {
    data->trayElement = gravuFindElement(view, 0, 4, "popup");
    data->listElement =
        data->trayElement ? gravuFindElement(view, data->trayElement, 2, "content") : 0;
    if (!data->trayElement || !data->listElement) {
        OV_ASSERT_REPORT(kPopupAssertModule,
                         !data->trayElement ? "data->tray_widget" : "data->list_widget");
        OV_LOGE("%s:%d ERROR! | %s", "SetupViewData", 1279, "Data set FAILED!");
        Ovgui_Popupmgr_RequestDiscard(context);
        return 22;
    }
    NotifCenter_UpdateQuickControls(view);
    return 0;
}

bool NotifCenter_RefreshList(svgml *view, sOvNotifCenterData *data, PopupContext *context) {
    uint32_t m = s_count;
    if (BuildNotifIdList() != 0) {
        Ovgui_Popupmgr_RequestDiscard(context);
        return false;
    }
    int32_t n = (int32_t)s_count;
    int32_t list = prv_list(data);
    uint64_t user = (uint64_t)(uintptr_t)context;
    bool reset = m == 0 || n == 0;
    if (!reset) {
        int32_t base = 0, count = 0;
        if (TileListWidget_GetRealizedRange(view, list, &base, &count) != 0) {
            prv_report_glue();
            reset = true;
        } else if (count == 0) {
            reset = true;
        } else {
            // Reconcile the realized tiles with the rebuilt entries.
            for (int32_t i = std::max(base, 1); i < base + count && !reset;) {
                sOvNotifListEntry *entry = prv_entry_of_tile(i);
                int32_t item = TileListWidget_GetItemAtIndex(view, list, i);
                if (!item) break;
                uint32_t expected = entry ? prv_tile_id(*entry) : 0;
                uint32_t value = (uint32_t)ev_value(view, item);
                if (expected == value) {
                    i++;
                    continue;
                }
                bool listed = false;
                for (int32_t j = 0; j < n; j++)
                    if (s_list[j].commonSectionId == value || s_list[j].alertSectionId == value)
                        listed = true;
                if (listed) {
                    reset = true;
                    break;
                }
                if (TileListWidget_RemoveIndex(view, list, i, kAnimatedChange) != 0) reset = true;
                if (--count <= 0) break;
            }
            for (int guard = 0; !reset && guard < (int)kNotifListSize + 1; guard++) {
                int32_t length = TileListWidget_GetLength(view, list);
                if (length == n + 1) break;
                int status =
                    length < n + 1
                        ? TileListWidget_InsertIndex(view, list, length, kAnimatedChange)
                        : TileListWidget_RemoveIndex(view, list, length - 1, kAnimatedChange);
                if (status != 0) reset = true;
            }
            if (!reset) TileListWidget_Redraw(view, list);
        }
    }
    if (reset && TileListWidget_SetVirtualLength(view, list, n + 1, n, NotifCenter_TileCallback,
                                                 user) != 0) {
        Ovgui_Popupmgr_RequestDiscard(context);
        return false;
    }
    NotifCenter_TrayFollows(view, data);
    return true;
}

uint32_t GetNotifCenterSectionFromWidget(svgml *view, int32_t element, sOvNotifCenterData *data,
                                         int32_t *out_index) {
    int32_t list = prv_list(data);
    int32_t index = TileListWidget_GetIndexFromElement(view, list, element);
    if (out_index) *out_index = index;
    if (index == kClearTile) return 0;
    if (index == kSvgmlNone) {
        OV_ASSERT_REPORT(kPopupAssertModule, "false");
        return 0;
    }
    int32_t item = TileListWidget_GetItemAtIndex(view, list, index);
    if (!item) {
        OV_ASSERT_REPORT(kPopupAssertModule, "item");
        return 0;
    }
    sOvNotifListEntry *entry = prv_entry_of_tile(index);
    uint32_t expected = entry ? prv_tile_id(*entry) : 0;
    if (!entry || expected != (uint32_t)ev_value(view, item)) {
        OV_ASSERT_REPORT(kPopupAssertModule, "false");
        return 0;
    }
    return entry->centerSectionId;
}

namespace {

// Two lengths added: pixels (low 16 bits) and percentages (the byte above) each on their own,
// the flag bits of either kept.
int32_t prv_add_lengths(int32_t a, int32_t b) {
    uint32_t ua = (uint32_t)a, ub = (uint32_t)b;
    uint32_t pixels = ((ua & 0xFFFFu) + (ub & 0xFFFFu)) & 0xFFFFu;
    uint32_t percent = (((ua >> 16) & 0xFFu) + ((ub >> 16) & 0xFFu)) & 0xFFu;
    return (int32_t)(pixels | (percent << 16) | ((ua | ub) & 0xFF000000u));
}

// Where the opened tile lies on the screen (its y in the list plus the list's y), left for the
// single notification, which goes back there when it closes.
void prv_leave_open_origin(svgml *view, sOvNotifCenterData *data, int32_t index) {
    int32_t list = prv_list(data);
    int32_t item = TileListWidget_GetItemAtIndex(view, list, index);
    int32_t x = 0, y = (int32_t)kSvgmlUnset32, list_y = (int32_t)kSvgmlUnset32;
    if (item) gravuGetPosition(view, item, &x, &y);
    if (y == (int32_t)kSvgmlUnset32) {
        OV_ASSERT_REPORT(kPopupAssertModule, "IS_DEFINED_LENGTH(y)");
        return;
    }
    if (gravuGetPosition(view, list, &x, &list_y) != 0) {
        OV_ASSERT_REPORT(kPopupAssertModule, "kov_ok == rc");
        return;
    }
    if (list_y == (int32_t)kSvgmlUnset32) {
        OV_ASSERT_REPORT(kPopupAssertModule, "IS_DEFINED_LENGTH(tray_y)");
        return;
    }
    PopupNotifCommon_ExchangeOpenOrigin(prv_add_lengths(y, list_y));
}

} // namespace

int TileListButtonEvent(svgml *view, int32_t element, PopupContext *context) {
    sOvNotifCenterData *data = NotifCenter_Data(context);
    int32_t index = kSvgmlNone;
    uint32_t s = GetNotifCenterSectionFromWidget(view, element, data, &index);
    if (s == 0) return 0;
    uint32_t rc = NotifCenter_DispatchSectionEvents(s, kNotifCenterOpenEventsField);
    if (rc != 0) return (int)rc;
    uint32_t record_id = 0;
    if (Ov_Switchboard_DataAccess_GetSectionRecordId(s, &record_id) == kov_ok)
        Ovgui_Popups_SetOpenedNotifRecord(record_id);
    prv_leave_open_origin(view, data, index);
    return 0;
}

int TileListSwipeEvent(svgml *view, int32_t element, PopupContext *context, int32_t event) {
    sOvNotifCenterData *data = NotifCenter_Data(context);
    int32_t i = kSvgmlNone;
    uint32_t s = GetNotifCenterSectionFromWidget(view, element, data, &i);
    if (s == 0) return 0;
    if (NotifCenter_DispatchSectionEvents(s, kNotifCenterDismissEventsField) != 0)
        OV_ASSERT_REPORT(kPopupAssertModule, "kov_ok == rc");
    if (event != kEvActivate) return 0;
    int32_t list = prv_list(data);
    gravuSetWidgetState(view, element, kEvDisable, 3);
    int32_t item = TileListWidget_GetItemAtIndex(view, list, i);
    if (item) ev_set_value(view, item, 0);
    if (i < 1 || (uint32_t)i > s_count) {
        prv_report_glue();
        OV_ASSERT_REPORT(kPopupAssertModule, "!rc");
        return 22;
    }
    uint32_t at = s_count - (uint32_t)i;
    for (uint32_t k = at; k + 1 < kNotifListSize; k++) s_list[k] = s_list[k + 1];
    s_list[kNotifListSize - 1] = {0, 0, 0, 0, kNotifEntryFree};
    s_count--;
    bool last = TileListWidget_GetLength(view, list) - 1 == i;
    if (TileListWidget_RemoveIndex(view, list, i, kSwipedAway) != 0)
        OV_ASSERT_REPORT(kPopupAssertModule, "!rc");
    if (last) NotifCenter_TrayFollows(view, data);
    return 0;
}

void NC_ClearAllButtonEvent(svgml *, int32_t, PopupContext *context, int32_t event) {
    if (event != kEvActivate) return;
    eOvStatus ret = Ov_SwitchboardRouter_DispatchEvent(0, SWBID_EVENT_DISMISS_ALL, 0);
    if (ret != kov_ok) OV_ASSERT_REPORT(kPopupAssertModule, "ret == kov_ok");
    Ovgui_Popupmgr_RequestDiscard(context);
}
