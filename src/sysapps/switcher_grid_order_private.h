// The app grid's order: local app ids in the user's order, kept as a file of app UUIDs.
#pragma once

#include <cstdint>

#include "util/ovutil_bits.h"

constexpr uint32_t kSwitcherGridOrderMax = 100;
// The user's order is switcher state: it lives in the system app's private data, away from the
// Resources tree that the resource monitor refreshes. The default order ships with Resources.
constexpr const char *kSwitcherGridOrderPath = "/private/data/switcher/grid_order.cfg";
constexpr const char *kSwitcherGridOrderDefaultPath =
    "/mnt/assets/Resources/switcher/grid_order_default.cfg";

struct tOvSwitcherGridOrder {
    uint8_t count;
    uint8_t app_id[kSwitcherGridOrderMax];
};

// Fills the list from the order file (or the default file when there is none); an app listed
// twice keeps its first place only.
void Switcher_GridOrder_Load(tOvSwitcherGridOrder *list);
// Replaces the order file with the list's UUIDs, one a line.
void Switcher_GridOrder_Save(const tOvSwitcherGridOrder *list);
// Drops ids not in the set and appends the set's other ids in ascending order.
void Switcher_GridOrder_Reconcile(tOvSwitcherGridOrder *list, const tOvUtilBits128 *apps);
uint8_t Switcher_GridOrder_GetCount(const tOvSwitcherGridOrder *list);
// 0, or 1 when the index is not below the count.
uint32_t Switcher_GridOrder_GetAppId(const tOvSwitcherGridOrder *list, uint8_t index,
                                     uint32_t *out_app_id);
void Switcher_GridOrder_Clear(tOvSwitcherGridOrder *list);
// 0, or 1 when the list already holds 100 ids.
uint32_t Switcher_GridOrder_Append(tOvSwitcherGridOrder *list, uint32_t app_id);
