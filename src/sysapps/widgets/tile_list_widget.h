// The tile list: a vertically scrolling list of tiles with spring scrolling, tap-to-reveal,
// flings and long-press reordering with a saved order, as five custom widget classes.
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/svgml/svgml.h"

constexpr int32_t kTileListDataSize = 344;
constexpr int32_t kTileListItemDataSize = 128;
constexpr int32_t kTileListPoolDataSize = 16;

// List flags.
enum : uint32_t {
    kTileListConfigured = 0x1,
    kTileListReorder = 0x2,
    kTileListPeek = 0x4,
    kTileListAlign = 0x8,
    kTileListInPointer = 0x10,
    kTileListPressed = 0x20,
    kTileListGrab = 0x40,
    kTileListUndecided = 0x80,
    kTileListSpring = 0x100,
    kTileListDragging = 0x200,
    kTileListAutoHeld = 0x400,
    kTileListDeferred = 0x800,
    kTileListTicking = 0x1000,
    kTileListRegrab = 0x2000,
    kTileListRequest = 0x4000,
    kTileListLayoutPending = 0x8000,
    kTileListInsertAt = 0x10000,
    // The options of a pending index insertion, stored inverted.
    kTileListInsertNoAnim = 0x20000, // option 2 was clear
    kTileListInsertLayout = 0x40000, // option 0x20000 was clear
    kTileListInsertScroll = 0x80000, // option 0x10000 was clear
};

// Tile flags.
enum : uint32_t {
    kTileSelected = 0x1,
    kTileAnchor = 0x4,
    kTileShowing = 0x8,
    kTileHiding = 0x10,
    kTileDeferredShow = 0x100,
    kTileRemoving = 0x400,
};

// Operation options.
enum : uint32_t {
    kTileListOptNoAnim = 2,
    kTileListOptKeepView = 0x10000,
    kTileListOptNoLayout = 0x20000,
};

#pragma pack(push, 4)
struct tOvTileListAnimSpec {
    uint32_t duration;
    uint32_t spare;
    int32_t easing[4];
};

struct tOvTileListTrack {
    uint64_t start;
    int32_t from;
    int32_t to;
};

typedef void (*tOvTileListOverscroll)(svgml *view, int32_t list, int32_t x, int32_t y,
                                      int32_t overscroll, int32_t *consume);
typedef int (*tOvTileListTileCallback)(svgml *view, int32_t list, int32_t index, uint64_t user);
typedef int (*tOvTileListConfigure)(svgml *view, int32_t tile, int32_t index, uint64_t user);

struct tOvTileListData {
    uint64_t spring_start;
    uint64_t last_auto_tick;
    uint64_t deadline;
    tOvTileListAnimSpec curves[5]; // reveal, show, hide, lift, make-room
    uint32_t flags;
    int32_t scroll;
    int32_t anchor_pos, anchor_target;
    int32_t spring_applied;
    int32_t press_x, press_y, latest_x, latest_y;
    int32_t spring_x, spring_v;
    int32_t current;
    int32_t centre, first_visible, last_visible;
    int32_t count;
    int32_t virtual_length, margin, base, realized_top, realized_bottom, requested, direction;
    tOvTileListTileCallback tile_callback;
    uint64_t tile_user;
    int32_t head, tail;
    int32_t first_pool;
    uint32_t names[4]; // header, item, footer, pool
    int32_t pressed;
    int32_t dragged, header_before, header_after, pick_centre, auto_acc, auto_applied, drop,
        drop_correction;
    int32_t sep_top, sep_bottom;
    tOvTileListOverscroll overscroll;
    int32_t max_velocity;
    uint8_t spare[8];
};

struct tOvTileListItemData {
    tOvTileListTrack tracks[6]; // reveal, scale, x, y, make-room, opacity
    int32_t reveal;
    int32_t make_room;
    int32_t saved_layer;
    int32_t next, prev;
    int32_t owner;
    uint32_t flags;
    uint32_t spare;
};

struct tOvTileListPoolData {
    uint32_t count;
    int32_t next_pool;
    int32_t head, tail;
};
#pragma pack(pop)

static_assert(sizeof(tOvTileListData) == kTileListDataSize, "list record layout");
static_assert(sizeof(tOvTileListItemData) == kTileListItemDataSize, "tile record layout");
static_assert(sizeof(tOvTileListPoolData) == kTileListPoolDataSize, "pool record layout");

struct tOvTileListPosition {
    int32_t index;
    int32_t offset;
    int32_t spare[2];
};

// Registers "tile-list", "tile-list-item", "tile-list-header", "tile-list-footer" and
// "tile-list-pool" with the instance.
int TileListWidget_Register(GravuInstance *instance);

int TileListWidget_ListHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3);
int TileListWidget_ItemHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3);
int TileListWidget_PoolHandler(svgml *view, int32_t source, int32_t element, int64_t time,
                               int32_t code, intptr_t a1, intptr_t a2, intptr_t a3);

// Operations for clients. Lists and tiles are element offsets; 0 stands for none.
int32_t TileListWidget_GetLength(svgml *view, int32_t list);
int32_t TileListWidget_GetItemAtIndex(svgml *view, int32_t list, int32_t index);
int32_t TileListWidget_FindItemByName(svgml *view, int32_t list, const char *name,
                                      int32_t *out_index);
int32_t TileListWidget_GetFirstItem(svgml *view, int32_t list, int32_t *out_index);
int32_t TileListWidget_GetNextItem(svgml *view, int32_t list, int32_t tile);
int32_t TileListWidget_GetDraggedItem(svgml *view, int32_t list, int32_t *out_index);
int TileListWidget_AlignItem(svgml *view, int32_t list, int32_t tile, int32_t alignment,
                             uint32_t options);
int TileListWidget_FindFromElement(svgml *view, int32_t *out_list, int32_t *out_tile,
                                   int32_t *out_index, int32_t element);
int32_t TileListWidget_GetIndexFromElement(svgml *view, int32_t list, int32_t element);
int TileListWidget_Redraw(svgml *view, int32_t list);
int TileListWidget_GetVisibleRange(svgml *view, int32_t list, int32_t *out_first,
                                   int32_t *out_last);
int TileListWidget_SetOverscrollCallback(svgml *view, int32_t list, tOvTileListOverscroll callback);
int TileListWidget_GetPosition(svgml *view, int32_t list, tOvTileListPosition *out);
int TileListWidget_SetPosition(svgml *view, int32_t list, const tOvTileListPosition *position);

// Tile animations: insert (or move), remove, show and hide with the standard animation.
int TileListWidget_InsertItem(svgml *view, int32_t list, int32_t tile, int32_t index,
                              int32_t alignment, uint32_t options);
int TileListWidget_RemoveItem(svgml *view, int32_t list, int32_t tile, uint32_t options);
int TileListWidget_ShowItem(svgml *view, int32_t list, int32_t tile, int32_t alignment,
                            uint32_t options);
int TileListWidget_HideItem(svgml *view, int32_t list, int32_t tile, uint32_t options);

// Virtual lists: a length and a tile callback; tiles come from the list's pools.
int TileListWidget_SetVirtualLength(svgml *view, int32_t list, int32_t length, int32_t start,
                                    tOvTileListTileCallback callback, uint64_t user);
int TileListWidget_ProvidePoolTile(svgml *view, int32_t list, int32_t index, const char *pool_id,
                                   tOvTileListConfigure configure, uint64_t user);
int32_t TileListWidget_ObtainTile(svgml *view, int32_t list, const char *pool_id);
int TileListWidget_InsertIndex(svgml *view, int32_t list, int32_t index, uint32_t options);
int TileListWidget_RemoveIndex(svgml *view, int32_t list, int32_t index, uint32_t options);
int TileListWidget_GetRealizedRange(svgml *view, int32_t list, int32_t *out_base,
                                    int32_t *out_count);

// The saved order.
constexpr int32_t kTileListMaxIdLength = 54;
// Tile ids in an order file are read back whole up to this length; longer ones are not saved.
constexpr int32_t kTileListMaxTileIdLength = 255;
// "/private/data/" + a 54-character id + "-order.csv" and its terminator.
constexpr size_t kTileListPathSize = 80;
int TileListWidget_OrderFilePath(svgml *view, int32_t list, char *out, size_t size);
int TileListWidget_SaveOrder(svgml *view, int32_t list);

// The spring: displacement and velocity at `dt` ms from a start displacement and velocity.
void TileListWidget_SpringAt(int32_t x0, int32_t v0, int64_t dt, int32_t *out_x, int32_t *out_v);
