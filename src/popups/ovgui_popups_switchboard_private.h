// Routing of the host queue's system messages to the popups, and the switchboard's show events
// resolved to the popup kind that a record's PopupExpression asks for.
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"
#include "services/ov_switchboard_router.h"

// Switchboard section types read by the popups.
constexpr uint32_t kSwbSectionPopupExpression = 34;
constexpr uint32_t kSwbSectionNotificationCommon = 36;
constexpr uint32_t kSwbSectionNotificationCenter = 37;

// 8 consumed, 12 when no popup took the message.
uint32_t Ovgui_Popups_RouteSystemMessage(int16_t type, int16_t subtype, const void *payload);
// The popup for a show event (event 48), or none (the event's record reference is then released).
const PopupDescriptor *Ovgui_Popups_ResolveShowEvent(const sOvSwbRouterMsg *event);
void Ovgui_Popups_SendSwitchboardMessage(int16_t subtype, const sOvSwbRouterMsg *message,
                                         bool queued_only);
// 0 with the message filled and a record reference taken; 1 null argument, 3 iterator error, 14
// none found.
uint32_t Ovgui_Popups_FindRecordForPopup(const PopupDescriptor *descriptor,
                                         sOvSwbRouterMsg *out_message);
// The charger state (0 unplugged, 1 connected, 2 charging, 3 voltage fault) into the popup
// manager's state and the charger popups; `force` shows "Battery" again for an unchanged state.
void Ovgui_Popups_HandleChargerState(uint32_t state, bool force);
