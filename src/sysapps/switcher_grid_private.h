// The switcher's app grid: four tiles to a page, pages side by side, and the long-press drag
// that reorders the tiles.
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/svgml/svgml.h"

struct GravuInstance;

constexpr int16_t kSwitcherGridDataSize = 168;
constexpr int16_t kSwitcherGridPageDataSize = 28;
constexpr int16_t kSwitcherGridItemDataSize = 16;
constexpr int16_t kSwitcherGridObserverDataSize = 4;

// Registers "switcher-grid", "grid-item", "grid-page" and the grid's scroll observer: 0 or 22.
int SwitcherGrid_RegisterWidgets(GravuInstance *instance);
// Makes the next tile from the view's templates while the view loads (a new page every four
// tiles): copies named "<template>-<n>" of the page and tile templates; the new tile or 0.
int32_t SwitcherGrid_AddItem(svgml *view, int32_t grid, const char *page_template,
                             const char *tile_template);
int SwitcherGrid_Init(svgml *view, int32_t grid, int32_t scroll_view, int32_t content,
                      GravuWidgetHandler handler, int32_t handler_source);
// Lays the tiles out on their pages (what the grid does on load).
int SwitcherGrid_Layout(svgml *view, int32_t grid);
int32_t SwitcherGrid_GetFirstItem(svgml *view, int32_t grid);
int32_t SwitcherGrid_GetNextItem(svgml *view, int32_t grid, int32_t tile);
int32_t SwitcherGrid_FindItemByValue(svgml *view, int32_t grid, int32_t value);
bool SwitcherGrid_IsReordering(svgml *view, int32_t grid);
// The grid's pointer handler while it holds the pointer grab of a reorder.
int SwitcherGrid_PointerHandler(svgml *view, int32_t element, void *user_data, int64_t time,
                                int32_t code, intptr_t x, intptr_t y, intptr_t phase);
