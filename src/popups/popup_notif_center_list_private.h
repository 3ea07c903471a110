// The notification centre's list: the switchboard records it lists (newest last, a clear-all
// tile in front), the tiles of its virtual tile list, and what a tap, a swipe or clear-all does.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "popups/popup_notif_center_private.h"

constexpr uint32_t kNotifListSize = 30;
constexpr uint64_t kNotifEntryFree = 0xFFFFFFFF;

struct sOvNotifListEntry {
    uint32_t recordId;
    uint32_t commonSectionId; // 0 for an alert
    uint32_t alertSectionId;  // 0 for a notification
    uint32_t centerSectionId;
    uint64_t time; // UTC seconds; kNotifEntryFree marks a free entry
};

uint32_t PruneNotifList();
uint32_t BuildNotifIdList();
// The listed entries, valid ones first and newest first.
uint32_t NotifCenter_ListCount();
const sOvNotifListEntry *NotifCenter_ListEntry(uint32_t i);
// True when one of the entries lists the record.
bool NotifCenter_ListHasRecord(uint32_t record_id);
// Empties the list (a fresh start of the popups).
void NotifCenter_ListReset();

bool NotifCenter_RefreshList(svgml *view, sOvNotifCenterData *data, PopupContext *context);
int NotifCenter_TileCallback(svgml *view, int32_t list, int32_t index, uint64_t context);
int PopulateNotificationTile(svgml *view, int32_t tile, int32_t index, uint64_t context);
uint32_t GetNotifCenterSectionFromWidget(svgml *view, int32_t element, sOvNotifCenterData *data,
                                         int32_t *out_index);
int TileListButtonEvent(svgml *view, int32_t element, PopupContext *context);
int TileListSwipeEvent(svgml *view, int32_t element, PopupContext *context, int32_t event);
void NC_ClearAllButtonEvent(svgml *view, int32_t element, PopupContext *context, int32_t event);
uint32_t SetupViewData(svgml *view, sOvNotifCenterData *data, PopupContext *context);
// Lets the tray hold the last realized tile.
void NotifCenter_TrayFollows(svgml *view, sOvNotifCenterData *data);
// Dispatches the events of a section's event-list field for its record (owner: the centre).
uint32_t NotifCenter_DispatchSectionEvents(uint32_t section_id, uint32_t field);
// The section fields whose events a tap and a dismissal dispatch.
constexpr uint32_t kNotifCenterOpenEventsField = 2;
constexpr uint32_t kNotifCenterDismissEventsField = 3;
// The centre's caller tag in glue error reports, which do not stop the program ("NC").
constexpr uint32_t kNotifCenterGlueTag = 0x4e43;
