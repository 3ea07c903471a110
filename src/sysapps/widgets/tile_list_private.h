// The tile list's working record and the operations its modules share.
#pragma once

#include <cstdint>
#include <vector>

#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"

// Shared between the tile list's modules (the GUI thread only).
namespace tile_list {

constexpr int32_t kNone = kSvgmlNone;
constexpr uint64_t kNoTime = 0x8000000000000000ull;
constexpr int32_t kFix1 = 65536;

const char *const kClassNames[4] = {"tile-list-header", "tile-list-item", "tile-list-footer",
                                    "tile-list-pool"};
enum { kNameHeader = 0, kNameItem = 1, kNameFooter = 2, kNamePool = 3 };

// The tracks of a tile record, by position.
enum { kTrackReveal, kTrackScale, kTrackX, kTrackY, kTrackRoom, kTrackOpacity };

// The working record of one list.
struct Work {
    svgml *view;
    int32_t list;
    tOvTileListData *d;
    int32_t width, height; // kNone until measured
};

// ---- records and chains (tile_list_records)
int prv_fail(int error, GravuCaller where = GravuCaller::here());
tOvTileListData *prv_list_data(svgml *view, int32_t list);
tOvTileListItemData *prv_item(svgml *view, int32_t tile);
tOvTileListPoolData *prv_pool(svgml *view, int32_t pool);
// 0..2 for a tile class, 3 for a pool, -1 otherwise (by the names the list resolved).
int prv_class(const Work &w, int32_t element);
bool prv_is_tile(const Work &w, int32_t element);
int32_t prv_height(Work &w);
// The links of a chain node: the list, a pool or a tile.
bool prv_links(const Work &w, int32_t node, int32_t **next, int32_t **prev);
// Unlinks the tile and links it just before the node (the list itself puts it last).
void prv_move_before(const Work &w, int32_t tile, int32_t node);
// The next node after a tile or the list; kNone on a broken link (reported).
int32_t prv_next(const Work &w, int32_t node);
// The tiles of the list chain in order; stops at a broken link.
std::vector<int32_t> prv_chain(const Work &w);
// Checks every link and the tile count: 22 reported on a mismatch.
int prv_verify(const Work &w);
// The tile's "transform" group and its scale, offsets and opacity (16.16).
int32_t prv_group(svgml *view, int32_t tile);
int32_t prv_group_scale(svgml *view, int32_t g);
void prv_set_group_scale(svgml *view, int32_t g, int32_t scale);
void prv_set_group_offsets(svgml *view, int32_t g, int32_t x, int32_t y);
int32_t prv_group_offset(svgml *view, int32_t g, uint32_t at);
int32_t prv_group_opacity(svgml *view, int32_t g);
void prv_set_group_opacity(svgml *view, int32_t g, int32_t value);
void prv_init_item(svgml *view, int32_t tile, tOvTileListItemData *it);
int32_t prv_item_height(Work &w, int32_t tile);
int32_t prv_tile_y(Work &w, int32_t tile);
int32_t prv_var(svgml *view, int32_t list, const char *name, int32_t fallback);
// The tile at the index among the tiles not being removed (the index includes the base).
int32_t prv_tile_at_index(const Work &w, int32_t index, int32_t *out_position);
void prv_shift_indices(tOvTileListData *d, int32_t index, int32_t delta);
void prv_release_tile(Work &w, int32_t tile);
// The index of a tile of the chain (tiles being removed take the index of the next one).
int32_t prv_index_of(const Work &w, int32_t tile);
int prv_get(svgml *view, int32_t list, Work *out);
// Resolves the list; initialises the record at the first contact.
int prv_ready(svgml *view, int32_t list, Work *w);
int prv_op(svgml *view, int32_t list, Work *w);
int64_t prv_now(svgml *view);

// ---- loading (tile_list_loading)
void prv_load_first(Work &w);
void prv_load_second(Work &w, int64_t time);

// ---- layout (tile_list_layout)
// A tile placed by a layout pass.
struct Placed {
    int32_t tile;
    int32_t position;
    int32_t index;
    int32_t y, h;
    int32_t before; // heights of the tiles placed before it
    bool counted;   // not being removed and shown
};

// What a layout pass has placed and found on its way: the chain, the tiles at their first
// positions, the lifted tile of a reorder drag, and the correction the anchor, the edges and
// the drag ask for.
struct LayoutPass {
    std::vector<int32_t> chain;
    std::vector<Placed> placed;
    int32_t extra = 0, spring_part = 0;
    bool dragging = false;
    int32_t centre_line = 0;
    int32_t flow = 0, selected_seen = kNone, anchor_y = kNone;
    int32_t lifted = kNone, lifted_top = 0, hD = 0;
    int32_t correction = 0, overscroll = 0;
};

// Places the tiles; answers the content height. Options: 1 updates the selected tile, 2 posts
// no centre change, 0x20000 asks a virtual list for no tiles.
int32_t prv_layout(Work &w, int64_t time, int32_t extra, int32_t *applied, uint32_t options);
// Lays the list out now, or with option 0x20000 only marks it layout-pending.
void prv_layout_unless_deferred(Work &w, int64_t time, uint32_t options);
void prv_set_anchor(Work &w, int32_t tile, int32_t position);
int prv_align_to(Work &w, int64_t time, int32_t tile, int32_t alignment, uint32_t options);
int prv_scroll_to_index(Work &w, int64_t time, int32_t index, uint32_t options, int32_t alignment);

// ---- the spring and the tick (tile_list_spring)
int32_t prv_clamp_velocity(const Work &w, int32_t v);
void prv_spring_now(const Work &w, int64_t time, int32_t *x, int32_t *v);
void prv_arm_tick(Work &w, int64_t now);
// Folds the running spring into the scroll; answers its velocity.
int32_t prv_settle_spring(Work &w, int64_t time);
// Brings the content back inside its edges, with the spring unless it is already at rest.
void prv_settle(Work &w, int64_t time, uint32_t options);
void prv_tick(Work &w, int64_t time);

// ---- tile animations (tile_list_animations)
struct AnimSpec {
    uint32_t mode;
    int32_t reveal_from, reveal_to, scale_from, scale_to, opacity_from, opacity_to;
};
extern const AnimSpec kShow;
extern const AnimSpec kHide;
extern const AnimSpec kRemove;
void prv_run_track(tOvTileListTrack &t, int64_t start, int32_t from, int32_t to);
int prv_animate(Work &w, int32_t index, int32_t tile, int64_t time, const AnimSpec &a,
                int32_t alignment, uint32_t options, bool *removed);
// Advances every tile's tracks; true when anything moved.
bool prv_tick_tiles(Work &w, int64_t time);

// ---- gestures (tile_list_gestures)
int32_t prv_list_top(Work &w);
void prv_take_grab(Work &w);
void prv_drop_grab(Work &w);
int prv_pointer(Work &w, int64_t time, int32_t code, int32_t x, int32_t y, intptr_t a3);
int prv_grab_handler(svgml *view, int32_t element, void *user, int64_t time, int32_t code,
                     intptr_t x, intptr_t y, intptr_t a3);
// Shows the list the pointer events of a tile that takes them itself.
void prv_share_pointer(svgml *view, int32_t tile, int64_t time, int32_t code, intptr_t a1,
                       intptr_t a2, intptr_t a3);

// ---- reordering (tile_list_reorder)
void prv_pick_up(Work &w, int64_t time, int32_t x, int32_t y);
void prv_drop(Work &w, int64_t time);
// Scrolls the content while a dragged tile is held near the list's top or bottom.
void prv_auto_scroll(Work &w, int64_t time);
// Makes room under the lifted tile of a reorder drag and finds where it would drop.
void prv_make_room(Work &w, int64_t time, LayoutPass &pass);

// ---- virtual lists (tile_list_virtual)
int prv_request_tiles(Work &w, bool *provided);
int prv_reset_window(Work &w, int64_t time, int32_t index);

// ---- the saved order (tile_list_saved_order)
// Applies the saved order and then keeps "items-before-headers" (first load phase).
void prv_apply_order(Work &w);

} // namespace tile_list
