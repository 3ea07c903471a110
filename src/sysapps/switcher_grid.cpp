// The switcher's app grid widget: pages of four tiles made from the view's templates, the tile
// order list, the tile moves that the markup animates, and the long-press drag that swaps tiles
// under the dragged one, turns pages at the screen edges and reports the new order.
#include "sysapps/switcher_grid_private.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "gui/ov_wm.h"
#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/event/cancel_pointer_press.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_assert.h"

namespace {

// Stands for "no element" and "not set" in the records. As an int32_t it is the lowest value there
// is, so signed fields such as pickup_x and current_page use the same marker through a cast.
constexpr uint32_t kNone = 0x80000000u;
// Other places rely on four tiles without naming this constant: tile_count / 4, the 0xf mask in
// prv_read_slots and the quadrant arithmetic. Changing the number here alone does not change the
// page layout.
constexpr uint32_t kSlotCount = 4;
// In pixels, as is the pagination margin below; the delay is in milliseconds. SwitcherGrid_Layout
// starts from these three defaults and replaces them with the values of the grid's
// "tile-swap-distance", "pagination-margin" and "pagination-delay-ms" vars where those are set.
constexpr int32_t kDefaultSwapDistance = 150;
constexpr int32_t kDefaultPaginationMargin = 50;
constexpr int32_t kDefaultPaginationDelayMs = 500;
// A pagination delay this short is taken as due at once.
constexpr int32_t kImmediateMs = 20;
// The edge rule measures against the watch's screen, whatever the grid's size.
// While the scroll view moves, the grid looks this often whether it came to rest.
// A rect keeps its x at this offset of its record and its y right after.
constexpr uint32_t kRectX = 48;
constexpr uint32_t kRectY = 52;
// An animation keeps its to-value here.
constexpr uint32_t kAnimateTo = 88;
// Element timer arguments of the grid.
constexpr int64_t kTimerPagination = 0;
// Trigger flags: the animations' end state at once.
constexpr uint32_t kModeAtOnce = 3;
constexpr uint32_t kModeAnimated = 0;

// A tile is held while kFlagPickUp or kFlagDragging is set: the first from the long press until
// the pop animation ends, the second from then until the drop. kFlagBusy keeps prv_pointer from
// being entered again, and kFlagScrolling stops swaps and page turns while the scroll view moves.
enum : uint32_t {
    kFlagBusy = 1u << 0,
    kFlagGrab = 1u << 1,
    kFlagPickUp = 1u << 2,
    kFlagDragging = 1u << 3,
    kFlagScrolling = 1u << 4,
    kFlagEdgeSuppressed = 1u << 12,
    kFlagRightEdge = 1u << 13,
    kFlagLeftEdge = 1u << 14,
};

// The grid's state lives in its element's data area, and the code works on local copies of it.
// prv_grid reads a copy and prv_put writes it back; a change that is not put back is lost. Some
// functions that take a GridData pointer, such as prv_held_move, leave that write to their caller.
struct GridData {
    // INT64_MIN means that no page turn is pending. Any other value is the time at which a tile
    // held at an edge turns the page.
    int64_t pagination_deadline;
    GravuWidgetHandler handler;
    uint32_t handler_source;
    uint32_t flags;
    // The pick-up point is kept in grid coordinates and the pointer in screen coordinates.
    // prv_drag_step converts the pointer afresh at each step, so a scrolled page counts as
    // movement of the tile.
    int32_t pickup_x, pickup_y;
    int32_t pointer_x, pointer_y;
    int32_t tile_count;
    int32_t slot_x[kSlotCount * 2]; // {x, y} by slot number
    uint32_t first_page, first_tile;
    uint32_t scroll_view, content;
    uint32_t page_transform;
    int32_t width, height;
    int32_t screen_dx, screen_dy;
    // While a tile is held it stands in no page's tiles array. The hole, given by hole_page and
    // hole_quadrant, is the free place it will drop into.
    uint32_t dragged;
    // The tile's own position at pick-up, in grid coordinates; the drag adds the pointer's travel
    // to it.
    int32_t dragged_x, dragged_y;
    int32_t current_page;
    // This is an element number, while hole_page below is a page index. The two must not be
    // compared or exchanged.
    uint32_t settle_page;
    // Offset from the tile's origin to the point that decides which tile lies underneath: the
    // centre of the tile's image, or the origin itself when there is no image.
    int32_t grab_x, grab_y;
    int32_t swap_distance, pagination_margin, pagination_delay;
    int32_t hole_quadrant;
    uint32_t hole_page;
    // These two tables are inverses of each other, filled by prv_read_slots. Slots give the
    // reading order that the markup numbers; quadrants are places on the page: 0 top left, 1 top
    // right, 2 bottom left, 3 bottom right.
    uint8_t slot_by_quadrant[4];
    uint8_t quadrant_by_slot[4];
};
// prv_area compares sizes exactly, so a new field here also needs a new size constant and a new
// data size in the markup, or every read of the record fails.
static_assert(sizeof(GridData) == kSwitcherGridDataSize, "the grid's record is 168 bytes");

// Pages form a doubly linked list of element numbers, with index counting from 0 along it. A free
// quadrant holds kNone.
struct PageData {
    uint32_t next, previous;
    int32_t index;
    uint32_t tiles[4]; // by quadrant
};
static_assert(sizeof(PageData) == kSwitcherGridPageDataSize, "a page's record is 28 bytes");

// The next links run through the tiles of all pages in their order. The other three fields are
// kNone when the tile's markup lacks that element, and the code then falls back or skips the tile.
struct ItemData {
    uint32_t next;
    uint32_t item_transform, move_x, move_y;
};
static_assert(sizeof(ItemData) == kSwitcherGridItemDataSize, "a tile's record is 16 bytes");

// The element's data area when it is an svg or use element declaring exactly that size.
uint8_t *prv_area(svgml *view, int32_t element, int16_t size, bool report) {
    uint8_t *rec = ev_record(view, element);
    if (!rec || !ev_is_container(view, element)) {
        if (report) widget_fail(kGravuInvalid);
        return nullptr;
    }
    int16_t declared = svgml_i16(rec, kPosDataSize);
    // The exact size also serves as a type check: a tile has 16 bytes, a page 28 and the grid 168,
    // so reading one as another fails instead of yielding a wrong record.
    if (declared != size) {
        if (report) {
            log_printf("ERROR: Switcher: element \"%s\" has data size %d, expected %d",
                       ev_id(view, element), declared, size);
            widget_fail(kGravuInvalid);
        }
        return nullptr;
    }
    return rec + kPosDataBlock;
}

// Copies the record out with memcpy, so the data area needs no particular alignment. On failure
// the output is left untouched and, unless report is false, an error is raised.
template <typename T> bool prv_get(svgml *view, int32_t element, T *out, bool report = true) {
    uint8_t *area = prv_area(view, element, (int16_t)sizeof(T), report);
    if (!area) return false;
    memcpy(out, area, sizeof(T));
    return true;
}

// Writes nothing and raises no error when the element has no data area of this size. Callers
// normally have read the same record before.
template <typename T> void prv_put(svgml *view, int32_t element, const T &value) {
    uint8_t *area = prv_area(view, element, (int16_t)sizeof(T), false);
    if (area) memcpy(area, &value, sizeof(T));
}

void prv_defaults(GridData *g) {
    // Clearing everything first also sets flags to 0, which is what marks the record as set up for
    // prv_grid.
    memset(g, 0, sizeof *g);
    g->pagination_deadline = INT64_MIN;
    g->first_page = g->first_tile = g->scroll_view = g->content = g->page_transform = kNone;
    g->dragged = g->settle_page = g->hole_page = kNone;
    g->pickup_x = g->pickup_y = g->pointer_x = g->pointer_y = (int32_t)kNone;
    g->screen_dx = g->screen_dy = g->dragged_x = g->dragged_y = (int32_t)kNone;
    g->current_page = g->hole_quadrant = (int32_t)kNone;
    g->swap_distance = kDefaultSwapDistance;
    g->pagination_margin = kDefaultPaginationMargin;
    g->pagination_delay = kDefaultPaginationDelayMs;
}

// A record whose flags equal kNone counts as never used and gets its defaults here, once, before
// the caller sees it. That value is bit 31 alone, so no flag may ever take that bit.
bool prv_grid(svgml *view, int32_t grid, GridData *g) {
    if (!prv_get(view, grid, g)) return false;
    if (g->flags == kNone) {
        prv_defaults(g);
        if (ev_value(view, grid) == (int32_t)kNone) ev_set_value(view, grid, 0);
        prv_put(view, grid, *g);
    }
    return true;
}

// A pixel value in the length form that position attributes hold.
int32_t prv_length(int32_t pixels) {
    // Keeps the low 16 bits, so -10 becomes 0xfff6. prv_pixels turns it back by sign extension,
    // which limits positions to -32768 through 32767.
    return (int32_t)((uint32_t)pixels & 0xffffu);
}

// Bit 0 is the right half and bit 1 the lower half; a point on a middle line belongs to the right
// or lower side. On a 320 by 320 page, (160, 40) gives 1 and (0, 160) gives 2.
int32_t prv_quadrant(const GridData &g, int32_t x, int32_t y) {
    return (x >= g.width / 2 ? 1 : 0) + (y >= g.height / 2 ? 2 : 0);
}

// The direct children of an element in document order.
template <typename F> void prv_children(svgml *view, int32_t parent, F visit) {
    int32_t end = ev_subtree_end(view, parent);
    // Steps from one subtree's end to the next, so grandchildren are passed over. The end is taken
    // once before the loop, so the visitor must not add or remove elements.
    for (int32_t at = ev_next(view, parent, false); at < end && ev_in_view(view, at);
         at = ev_subtree_end(view, at)) {
        if (ev_parent(view, at) == parent) visit(at);
    }
}

bool prv_is_type(svgml *view, int32_t element, const char *type) {
    return strcmp(ev_type_name(view, element), type) == 0;
}

// Returns 0 when the name is not found or belongs to an element of another kind, so callers test
// the result as a yes or no.
int32_t prv_find_code(svgml *view, int32_t start, const char *name, GravuElementCode code) {
    int32_t at = gravuFindElement(view, start, 0, name);
    return at && ev_code(view, at) == code ? at : 0;
}

// Tells the registered handler about the reorder: kEvEnable at pick-up, kEvSetValue with the new
// page index at a page turn, kEvDisable after the drop. Without a handler this succeeds silently;
// a nonzero answer becomes kGravuInvalid's failure.
int prv_notice(svgml *view, const GridData &g, int32_t code, intptr_t a3) {
    if (!g.handler) return 0;
    int r = g.handler(view, (int32_t)g.handler_source, (int32_t)(intptr_t)view->doc->client_data,
                      gravuGetTime(view), code, 0, 0, a3);
    return r ? widget_fail(kGravuInvalid) : 0;
}

int32_t prv_page_count(const GridData &g) {
    // Rounds up: 4 tiles need 1 page, 5 need 2, and none need 0.
    return (g.tile_count + 3) / 4;
}

// The page record with that index along the page list, and its element.
bool prv_page_at(svgml *view, const GridData &g, int32_t index, uint32_t *out_element,
                 PageData *out) {
    // Also ends with false when a record along the way cannot be read, so the caller sees the same
    // result as for an index past the last page.
    for (uint32_t p = g.first_page; p != kNone;) {
        PageData page;
        if (!prv_get(view, (int32_t)p, &page)) return false;
        if (page.index == index) {
            *out_element = p;
            *out = page;
            return true;
        }
        p = page.next;
    }
    return false;
}

// The page and quadrant under a grid point: x is clamped to the pages (to page `only` when it
// is not negative) and y to the page's height.
bool prv_locate(svgml *view, const GridData &g, int32_t x, int32_t y, int32_t only,
                uint32_t *out_page, PageData *out, int32_t *out_quadrant) {
    int32_t count = prv_page_count(g);
    if (count <= 0 || g.width <= 0) return false;
    int32_t low = only >= 0 ? only * g.width : 0;
    int32_t high = only >= 0 ? (only + 1) * g.width - 1 : count * g.width - 1;
    // After the clamp x is never negative, which the division and remainder below depend on. With
    // two pages of 320, x = 700 becomes 639, which is page 1 at 319 within the page.
    x = x < low ? low : x > high ? high : x;
    y = y < 0 ? 0 : y >= g.height ? g.height - 1 : y;
    if (!prv_page_at(view, g, x / g.width, out_page, out)) return false;
    *out_quadrant = prv_quadrant(g, x % g.width, y);
    return true;
}

// Starts the tile's markup move to a slot of a page: mode 0 animates, mode 3 puts it there.
int prv_move_tile(svgml *view, const GridData &g, uint32_t tile, int32_t page_index, int32_t slot,
                  uint32_t mode) {
    ItemData item;
    if (!prv_get(view, (int32_t)tile, &item)) return kGravuInvalid;
    // Tiles are placed in the grid's coordinates and not in their page's, so the page offset is
    // added: slot x 160 on page 1 of width 320 gives 480.
    int32_t x = page_index * g.width + g.slot_x[slot * 2];
    int32_t y = g.slot_x[slot * 2 + 1];
    if (item.move_x == kNone || item.move_y == kNone) {
        // Without its moves the tile is put in place.
        gravuSetPosition(view, (int32_t)tile, prv_length(x), prv_length(y));
        return kGravuOk;
    }
    // The order matters: the moves are first put back at once, then get their new targets, and
    // only then run forward. Writing the targets after the forward trigger would start the run
    // with the old ones.
    gravuAnimateWidget(view, (int32_t)tile, kEvBackward, kModeAtOnce);
    svgml_set_u32(ev_record(view, (int32_t)item.move_x), kAnimateTo, (uint32_t)prv_length(x));
    svgml_set_u32(ev_record(view, (int32_t)item.move_y), kAnimateTo, (uint32_t)prv_length(y));
    gravuAnimateWidget(view, (int32_t)tile, kEvForward, mode);
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    return kGravuOk;
}

// Takes a tile out of one page quadrant and moves it into another.
int prv_tile_move(svgml *view, const GridData &g, uint32_t from_page, int32_t from_quadrant,
                  uint32_t to_page, int32_t to_quadrant, uint32_t mode) {
    // The target quadrant must be free, since its entry is overwritten without a check. An empty
    // source quadrant is no error and changes nothing.
    PageData from, to;
    if (!prv_get(view, (int32_t)from_page, &from)) return kGravuInvalid;
    uint32_t tile = from.tiles[from_quadrant];
    if (tile == kNone) return kGravuOk;
    from.tiles[from_quadrant] = kNone;
    prv_put(view, (int32_t)from_page, from);
    // The target page is read only after the source was written, because both may be the same
    // page. Read earlier, its copy would still hold the tile in the old quadrant and the write
    // would put it there a second time.
    if (!prv_get(view, (int32_t)to_page, &to)) return kGravuInvalid;
    to.tiles[to_quadrant] = tile;
    prv_put(view, (int32_t)to_page, to);
    return prv_move_tile(view, g, tile, to.index, g.slot_by_quadrant[to_quadrant], mode);
}

// Sends one trigger to the grid, its pages and its tiles, leaving out the dragged one, which has
// its own highlight animations. The drag start uses it with kEvCollapse and the drop with
// kEvExpand.
void prv_trigger_all(svgml *view, int32_t grid, const GridData &g, int32_t code) {
    gravuAnimateWidget(view, grid, code, 0);
    for (uint32_t p = g.first_page; p != kNone;) {
        PageData page;
        if (!prv_get(view, (int32_t)p, &page)) break;
        gravuAnimateWidget(view, (int32_t)p, code, 0);
        p = page.next;
    }
    for (uint32_t t = g.first_tile; t != kNone;) {
        ItemData item;
        if (!prv_get(view, (int32_t)t, &item)) break;
        if (t != g.dragged) gravuAnimateWidget(view, (int32_t)t, code, 0);
        t = item.next;
    }
}

// Relinks the tiles from what the pages hold, page by page and in slot order. It therefore has to
// run after the dropped tile is back in its page.
void prv_rebuild_order(svgml *view, GridData *g) {
    uint32_t last = kNone;
    g->first_tile = kNone;
    for (uint32_t p = g->first_page; p != kNone;) {
        PageData page;
        if (!prv_get(view, (int32_t)p, &page)) return;
        for (uint32_t slot = 0; slot < kSlotCount; slot++) {
            uint32_t tile = page.tiles[g->quadrant_by_slot[slot]];
            // A page's tiles have to fill its slots from the first without a gap: whatever stands
            // behind an empty slot is not linked. prv_turn_page picks the hole so that this holds.
            if (tile == kNone) break;
            ItemData item;
            if (!prv_get(view, (int32_t)tile, &item)) return;
            item.next = kNone;
            prv_put(view, (int32_t)tile, item);
            if (last == kNone) {
                g->first_tile = tile;
            } else {
                ItemData previous;
                // The previous tile's record is read again and only its next link changed, so its
                // transform and move elements stay as they are.
                prv_get(view, (int32_t)last, &previous);
                previous.next = tile;
                prv_put(view, (int32_t)last, previous);
            }
            last = tile;
        }
        p = page.next;
    }
}

// Where the grid lies on the screen: the positions of the grid and its containers added up
// (the content element's part changes as the scroll view moves).
void prv_screen_offset(svgml *view, int32_t grid, int32_t *out_x, int32_t *out_y) {
    int32_t x = 0, y = 0;
    for (int32_t at = grid; ev_in_view(view, at); at = ev_parent(view, at)) {
        // Only containers carry a position that counts here, and the root, which has no parent,
        // has no size to resolve against.
        if (!ev_is_container(view, at) || ev_parent(view, at) == (int32_t)kNone) continue;
        int32_t w = 0, h = 0, px = 0, py = 0;
        int32_t parent = ev_parent(view, at);
        get_element_size(view, parent, &w, &h);
        gravuGetPosition(view, at, &px, &py);
        x += sw_resolve(px, w);
        y += sw_resolve(py, h);
    }
    *out_x = x;
    *out_y = y;
}

// Subtracts the grid's present place on the screen. With the content scrolled to -320, screen x
// 100 is grid x 420, so the same pointer means another grid point once the view has moved.
void prv_to_grid(svgml *view, int32_t grid, GridData *g, int32_t sx, int32_t sy, int32_t *out_x,
                 int32_t *out_y) {
    int32_t ox = 0, oy = 0;
    prv_screen_offset(view, grid, &ox, &oy);
    if (g->screen_dx == (int32_t)kNone) {
        g->screen_dx = ox;
        g->screen_dy = oy;
    }
    *out_x = sx - ox;
    *out_y = sy - oy;
}

void prv_arm_timer(svgml *view, int32_t grid, GridData *g, int64_t now) {
    // A short delay becomes 0, which makes the deadline equal to now; prv_drag_step can then turn
    // the page within the same step.
    int64_t delay = g->pagination_delay <= kImmediateMs ? 0 : g->pagination_delay;
    g->pagination_deadline = now + delay;
    set_element_timer(view, grid, delay, kTimerPagination);
}

// The edge rule: the left and right screen margins count only once the pointer has been
// outside both since the pick-up.
void prv_edge_rule(GridData *g) {
    int32_t x = g->pointer_x, m = g->pagination_margin;
    uint32_t edge = x < m                    ? (uint32_t)kFlagLeftEdge
                    : x >= kWmScreenSize - m ? (uint32_t)kFlagRightEdge
                                             : 0u;
    // Pick-up sets the suppression, so a tile lifted inside a margin does not turn the page by
    // itself. With a margin of 50, an x of 50 is already outside the left one and lifts the
    // suppression.
    if (!edge) g->flags &= ~kFlagEdgeSuppressed;
    // Both edge flags are cleared first, so at most one is set afterwards and neither outlives the
    // pointer's leaving the margin.
    g->flags &= ~(kFlagLeftEdge | kFlagRightEdge);
    if (!(g->flags & kFlagEdgeSuppressed)) g->flags |= edge;
}

// Moves the tile of one slot of a page record into another slot (the record is written by the
// caller).
void prv_shift(svgml *view, const GridData &g, PageData *page, int32_t from_slot, int32_t to_slot,
               uint32_t mode) {
    int32_t from_q = g.quadrant_by_slot[from_slot], to_q = g.quadrant_by_slot[to_slot];
    // Doing nothing for an empty source or a taken target lets the loops in prv_turn_page run over
    // partly filled pages without losing a tile.
    if (page->tiles[from_q] == kNone || page->tiles[to_q] != kNone) return;
    page->tiles[to_q] = page->tiles[from_q];
    page->tiles[from_q] = kNone;
    prv_move_tile(view, g, page->tiles[to_q], page->index, to_slot, mode);
}

// The drag turns to the neighbouring page: the neighbour's tile in the entering slot comes over
// to this page's leaving slot, this page's hole travels there first, and on the neighbour the
// free slot travels toward the one under the pointer and becomes the hole.
int prv_turn_page(svgml *view, int32_t grid, GridData *g, int32_t direction, uint32_t here_el,
                  PageData here, int32_t pointer_quadrant, int32_t new_index) {
    uint32_t there_el = direction < 0 ? here.previous : here.next;
    PageData there;
    if (there_el == kNone || !prv_get(view, (int32_t)there_el, &there))
        return widget_fail(kGravuInvalid);
    // Going right, the neighbour is entered at its first slot and this page is left at its last;
    // going left it is the other way round. The neighbour gives up one tile, which makes room
    // there for the dragged one.
    int32_t entering = direction < 0 ? 3 : 0, leaving = direction < 0 ? 0 : 3;
    // From here prv_drag_step only lets the tile follow the pointer, until prv_scroll_stopped
    // clears the flag. Without it the drag would swap tiles or turn again while the pages still
    // move.
    g->flags |= kFlagScrolling;
    g->pagination_deadline = INT64_MIN;
    int32_t enter_q = g->quadrant_by_slot[entering];
    uint32_t taken = there.tiles[enter_q];
    there.tiles[enter_q] = kNone;
    if (taken != kNone) gravuAnimateWidget(view, (int32_t)taken, kEvCustom, kModeAtOnce);
    if (g->hole_page == (uint32_t)here.index) {
        // The hole walks to the leaving slot one tile at a time. Going right with the hole in slot
        // 1, the tile of slot 2 moves to 1 and that of slot 3 to 2, which leaves slot 3 free for
        // the neighbour's tile.
        int32_t hole_slot = g->slot_by_quadrant[g->hole_quadrant];
        for (int32_t s = hole_slot; s != leaving; s += direction)
            prv_shift(view, *g, &here, s + direction, s, kModeAnimated);
    }
    int32_t leave_q = g->quadrant_by_slot[leaving];
    if (taken != kNone) {
        // The walk above frees this slot when the hole was on this page. If it is still taken,
        // going on would overwrite a tile.
        if (here.tiles[leave_q] != kNone) return widget_fail(kGravuInvalid);
        here.tiles[leave_q] = taken;
        prv_move_tile(view, *g, taken, here.index, leaving, kModeAtOnce);
    }
    // The same walk on the neighbour, from the entering slot to the one under the pointer. Going
    // right to slot 2, the tile of slot 1 moves to 0 and that of slot 2 to 1, so slot 2 becomes
    // free.
    int32_t under = g->slot_by_quadrant[pointer_quadrant];
    for (int32_t s = entering; s != under; s += direction)
        prv_shift(view, *g, &there, s + direction, s, kModeAtOnce);
    // The first free slot is searched for because the walk can end early on a partly filled page.
    // With tiles in slots 0 and 1 only and the pointer over slot 3, one tile moves from 1 to 0 and
    // the hole is slot 1, which keeps the page without a gap.
    int32_t hole = -1;
    for (uint32_t s = 0; s < kSlotCount && hole < 0; s++)
        if (there.tiles[g->quadrant_by_slot[s]] == kNone) hole = g->quadrant_by_slot[s];
    if (hole < 0) return widget_fail(kGravuInvalid);
    // Both page records are written only after the last check, so a failure above leaves the
    // stored pages unchanged.
    prv_put(view, (int32_t)here_el, here);
    prv_put(view, (int32_t)there_el, there);
    g->hole_quadrant = hole;
    g->hole_page = (uint32_t)there.index;
    g->settle_page = there_el;
    g->current_page = new_index;
    // The grid's record goes out before the handler is told the new page, so that anything the
    // handler reads from the grid already shows the turn.
    prv_put(view, grid, *g);
    return prv_notice(view, *g, kEvSetValue, new_index);
}

// The dragged tile follows the pointer; a tile under its grab point moves into the hole, and
// held at an edge the drag turns the page once the pagination delay has passed.
int prv_drag_step(svgml *view, int32_t grid, GridData *g, int64_t now) {
    // Works on the caller's copy of the grid: the new hole and deadline reach the record only when
    // the caller puts it, except on a page turn, which writes it itself.
    if (g->dragged == kNone) return 0;
    int32_t x = 0, y = 0;
    prv_to_grid(view, grid, g, g->pointer_x, g->pointer_y, &x, &y);
    // Both points are in grid coordinates. A tile at 20 picked up at 100 stands at 340 once the
    // pointer is at 420, whether the pointer moved or the content scrolled beneath it.
    int32_t tx = x + g->dragged_x - g->pickup_x, ty = y + g->dragged_y - g->pickup_y;
    gravuSetPosition(view, (int32_t)g->dragged, prv_length(tx), prv_length(ty));
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
    if (g->flags & kFlagScrolling) return 0;
    int32_t gx = tx + g->grab_x, gy = ty + g->grab_y;
    uint32_t page_el = kNone;
    PageData page;
    int32_t quadrant = 0;
    if (!prv_locate(view, *g, gx, gy, -1, &page_el, &page, &quadrant)) return 0;
    uint32_t other = page.tiles[quadrant];
    bool edge = (g->flags & (kFlagLeftEdge | kFlagRightEdge)) != 0;
    // Swaps happen only on the page with the hole. On another page the tile under the grab point
    // would have to leave its page, which is the work of prv_turn_page.
    if (other != kNone && other != g->dragged && g->hole_page == (uint32_t)page.index) {
        // The centre of the quadrant in grid coordinates: on page 1 of width 320, quadrant 1 has
        // its centre at 320 + 80 + 160 = 560.
        int32_t cx = page.index * g->width + g->width / 4 + (quadrant & 1 ? g->width / 2 : 0);
        int32_t cy = g->height / 4 + (quadrant & 2 ? g->height / 2 : 0);
        // The squares are taken in 64 bits so they cannot overflow, and comparing squares needs no
        // root: a distance of 150 gives a limit of 22500.
        int64_t dx = gx - cx, dy = gy - cy;
        int64_t limit = (int64_t)g->swap_distance * g->swap_distance;
        // At an edge the distance does not count, since the pointer's closeness to the screen's
        // side may keep the grab point from ever getting near the quadrant's centre.
        if (dx * dx + dy * dy < limit || edge) {
            prv_tile_move(view, *g, page_el, quadrant, page_el, g->hole_quadrant, kModeAnimated);
            // The tile went into the old hole, so the quadrant it came from is the new one. Page
            // record and hole have to change together, or the drop would find its place taken.
            g->hole_quadrant = quadrant;
            if (!prv_get(view, (int32_t)page_el, &page)) return kGravuInvalid;
        }
    }
    // Leaving the margin cancels the pending turn; coming back starts the full delay again.
    if (!edge) {
        g->pagination_deadline = INT64_MIN;
        return 0;
    }
    int32_t direction = (g->flags & kFlagLeftEdge) ? -1 : 1;
    int32_t current = g->current_page == (int32_t)kNone ? page.index : g->current_page;
    int32_t next = current + direction;
    // On the first page going left and on the last going right there is nothing to turn to, so no
    // timer is left waiting.
    if (next < 0 || next >= prv_page_count(*g)) {
        g->pagination_deadline = INT64_MIN;
        return 0;
    }
    // The first step at an edge only starts the wait. With a delay of at most kImmediateMs the
    // code goes on instead, as the deadline is already reached.
    if (g->pagination_deadline == INT64_MIN) {
        prv_arm_timer(view, grid, g, now);
        if (g->pagination_delay > kImmediateMs) return 0;
    }
    if (now < g->pagination_deadline) return 0;
    uint32_t here_el = kNone;
    PageData here;
    if (!prv_page_at(view, *g, current, &here_el, &here)) return 0;
    // When the grab point lies on another page than the current one, its quadrant says nothing
    // about this turn. The far slot is taken then, 0 going left and 3 going right, so the free
    // slot crosses the whole neighbour.
    int32_t here_q = page.index == current ? quadrant : g->quadrant_by_slot[direction < 0 ? 0 : 3];
    return prv_turn_page(view, grid, g, direction, here_el, here, here_q, next);
}

int prv_drop(svgml *view, int32_t grid, GridData *g) {
    // The flag is set only if the grab was really pushed, so the pop matches a push.
    if (g->flags & kFlagGrab) {
        pop_event_grab(view, grid);
        g->flags &= ~kFlagGrab;
    }
    if (g->dragged != kNone) {
        gravuAnimateWidget(view, (int32_t)g->dragged, kEvUnhighlight, 0);
        uint32_t page_el = kNone;
        PageData page;
        // The hole must still be free on a page that exists; otherwise putting the tile there
        // would drop another one from the page.
        if (!prv_page_at(view, *g, (int32_t)g->hole_page, &page_el, &page) ||
            page.tiles[g->hole_quadrant] != kNone)
            return widget_fail(kGravuInvalid);
        page.tiles[g->hole_quadrant] = g->dragged;
        prv_put(view, (int32_t)page_el, page);
        prv_move_tile(view, *g, g->dragged, page.index, g->slot_by_quadrant[g->hole_quadrant],
                      kModeAnimated);
        g->hole_page = kNone;
    }
    // Runs while dragged is still set, so the tile just dropped is left out of the expand trigger.
    prv_trigger_all(view, grid, *g, kEvExpand);
    g->flags &=
        ~(kFlagPickUp | kFlagDragging | kFlagLeftEdge | kFlagRightEdge | kFlagEdgeSuppressed);
    g->pagination_deadline = INT64_MIN;
    g->pickup_x = g->pickup_y = g->pointer_x = g->pointer_y = (int32_t)kNone;
    g->dragged = kNone;
    g->dragged_x = g->dragged_y = (int32_t)kNone;
    // The order follows pages and slots.
    prv_rebuild_order(view, g);
    // The flags, the page and the new order are all written before the notice. The handler can
    // thus walk the tiles with SwitcherGrid_GetNextItem and sees SwitcherGrid_IsReordering return
    // false.
    prv_put(view, grid, *g);
    return prv_notice(view, *g, kEvDisable, 0);
}

int prv_pick_up(svgml *view, int32_t grid, GridData *g, int32_t sx, int32_t sy) {
    int32_t x = 0, y = 0;
    prv_to_grid(view, grid, g, sx, sy, &x, &y);
    int32_t count = prv_page_count(*g);
    // A press outside the pages is refused here, since prv_locate would clamp it to the nearest
    // tile and pick that up.
    if (x < 0 || y < 0 || y >= g->height || g->width <= 0 || x / g->width >= count) return 0;
    uint32_t page_el = kNone;
    PageData page;
    int32_t quadrant = 0;
    if (!prv_locate(view, *g, x, y, -1, &page_el, &page, &quadrant)) return 0;
    uint32_t tile = page.tiles[quadrant];
    if (tile == kNone) return 0;
    // The moves are put back before the position is read, because that position is the base of the
    // whole drag.
    gravuAnimateWidget(view, (int32_t)tile, kEvBackward, kModeAtOnce);
    int32_t px = 0, py = 0;
    gravuGetPosition(view, (int32_t)tile, &px, &py);
    g->dragged_x = sw_resolve(px, g->width);
    g->dragged_y = sw_resolve(py, g->height);
    if (!(g->flags & kFlagGrab)) {
        // The busy flag has to be in the record and not just in this copy: should cancelling the
        // press bring a pointer event back to the grid, prv_pointer reads the flag there and
        // ignores the event.
        g->flags |= kFlagBusy;
        prv_put(view, grid, *g);
        cancel_pointer_press(view);
        g->flags &= ~kFlagBusy;
        // The grab sends the pointer's further events to SwitcherGrid_PointerHandler. If it fails
        // the drag goes on without it, relying on the events the grid widget itself receives.
        if (push_event_grab(view, grid, nullptr, SwitcherGrid_PointerHandler) == 0)
            g->flags |= kFlagGrab;
    }
    g->dragged = tile;
    // The place the tile came from is the first hole, so a drop without any swap puts it back
    // there.
    g->hole_page = (uint32_t)page.index;
    g->hole_quadrant = quadrant;
    g->current_page = page.index;
    page.tiles[quadrant] = kNone;
    prv_put(view, (int32_t)page_el, page);
    // The highlight starts the pick-up animation. The end of "reordered-item-pop" reaches
    // prv_grid_event, which calls prv_picked_up to begin the drag.
    gravuAnimateWidget(view, (int32_t)tile, kEvHighlight, 0);
    g->pickup_x = x;
    g->pickup_y = y;
    g->pointer_x = sx;
    g->pointer_y = sy;
    // Suppression is set before the edge rule runs, so the rule can lift it at once when the tile
    // was picked up away from both margins.
    g->flags |= kFlagPickUp | kFlagEdgeSuppressed;
    prv_edge_rule(g);
    prv_put(view, grid, *g);
    return prv_notice(view, *g, kEvEnable, 0);
}

// The end of the pick-up animation: the drag begins.
int prv_picked_up(svgml *view, int32_t grid, GridData *g, int64_t time) {
    // The tile may have been dropped before the animation ended; both flags are then clear and the
    // late end event is ignored.
    if (!(g->flags & (kFlagPickUp | kFlagDragging))) return 0;
    g->flags &= ~kFlagPickUp;
    if (g->dragged == kNone) {
        g->flags &= ~kFlagDragging;
        prv_put(view, grid, *g);
        return 0;
    }
    g->pagination_deadline = INT64_MIN;
    int32_t image = prv_find_code(view, (int32_t)g->dragged, "image", kElemImage);
    g->grab_x = g->grab_y = 0;
    if (image) {
        // The image's centre relative to the tile, both measured from the view's root.
        int32_t ix = 0, iy = 0, iw = 0, ih = 0, tx = 0, ty = 0, tw = 0, th = 0;
        get_element_bounds(view, image, &ix, &iy, &iw, &ih);
        get_element_bounds(view, (int32_t)g->dragged, &tx, &ty, &tw, &th);
        // With the tile at 20 and an image at 50 that is 60 wide, the offset is 50 - 20 + 30 = 60.
        g->grab_x = ix - tx + iw / 2;
        g->grab_y = iy - ty + ih / 2;
    }
    g->flags |= kFlagDragging;
    prv_trigger_all(view, grid, *g, kEvCollapse);
    // Moves that came during the pick-up animation only stored the pointer. This step brings the
    // tile to it without waiting for the next move.
    int status = prv_drag_step(view, grid, g, time);
    prv_put(view, grid, *g);
    return status;
}

int prv_held_move(svgml *view, int32_t grid, GridData *g, int64_t time, intptr_t x, intptr_t y) {
    g->pointer_x = (int32_t)x;
    g->pointer_y = (int32_t)y;
    // Until the drag begins only the pointer is remembered. The caller, prv_pointer, writes it to
    // the record.
    if (!(g->flags & kFlagDragging)) return kGravuOk;
    prv_edge_rule(g);
    return prv_drag_step(view, grid, g, time);
}

// The single entry for pointer events, whether they come through the grab or to the widget. It
// decides by phase whether a tile is picked up, moved or dropped.
int prv_pointer(svgml *view, int32_t grid, int64_t time, int32_t code, intptr_t a1, intptr_t a2,
                intptr_t a3) {
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    if (g.flags & kFlagBusy) return kGravuOk;
    bool held = (g.flags & (kFlagPickUp | kFlagDragging)) != 0;
    // The flag is written before any work and cleared with the final put. That put writes this
    // function's copy, so changes made to the grid's record by others in between are replaced.
    g.flags |= kFlagBusy;
    prv_put(view, grid, g);
    int status = kGravuOk;
    // Mouse-up and the long press's release can both end a drag. Whichever comes first drops the
    // tile, and the other then finds nothing held.
    if (code == kEvMouseUp && held) {
        status = prv_drop(view, grid, &g);
    } else if (code == kEvLongPress) {
        if (a3 == kPhaseLongFired && !held) {
            status = prv_pick_up(view, grid, &g, (int32_t)a1, (int32_t)a2);
        } else if (a3 == kPhaseLongMove && held) {
            status = prv_held_move(view, grid, &g, time, a1, a2);
        } else if (a3 == kPhaseLongRelease && held) {
            status = prv_drop(view, grid, &g);
        }
    } else if (code == kEvMouseMove && held) {
        // Under the grab the toolkit may hand the moves of the held press on as plain moves.
        status = prv_held_move(view, grid, &g, time, a1, a2);
    }
    g.flags &= ~kFlagBusy;
    prv_put(view, grid, g);
    return status;
}
// A click on a tile starts it: the tile itself reports the activation.
void prv_click(svgml *view, int32_t grid, int64_t time, int32_t sx, int32_t sy) {
    GridData g;
    // A click that arrives during a reorder must not start the tile under it.
    if (!prv_grid(view, grid, &g) || (g.flags & (kFlagPickUp | kFlagDragging))) return;
    int32_t x = 0, y = 0;
    prv_to_grid(view, grid, &g, sx, sy, &x, &y);
    if (x < 0 || y < 0 || y >= g.height || g.width <= 0 || x / g.width >= prv_page_count(g)) return;
    uint32_t page_el = kNone;
    PageData page;
    int32_t quadrant = 0;
    if (!prv_locate(view, g, x, y, -1, &page_el, &page, &quadrant)) return;
    uint32_t tile = page.tiles[quadrant];
    if (tile == kNone) return;
    // The tile is named as the source while the event goes to the grid's parent widget or the app,
    // so the receiver can tell which tile was chosen.
    post_event(view, (int32_t)tile, widget_parent_or_app(view, grid), time, kEvActivate, sx, sy,
               (intptr_t)kEvUnset);
}

// The scroll view came to rest: the page the drag turned to settles, and a tile still held at
// an edge waits for the next turn.
int prv_scroll_stopped(svgml *view, int32_t grid, GridData *g, int64_t time) {
    // Cleared before the drag step below, which would otherwise return as soon as it had moved the
    // tile.
    g->flags &= ~kFlagScrolling;
    if (g->settle_page != kNone) {
        // The page the drag came to: its tiles are put where their slots are.
        PageData page;
        if (prv_get(view, (int32_t)g->settle_page, &page))
            for (int32_t q = 0; q < 4; q++)
                if (page.tiles[q] != kNone)
                    prv_move_tile(view, *g, page.tiles[q], page.index, g->slot_by_quadrant[q],
                                  kModeAtOnce);
        g->settle_page = kNone;
    }
    // The wait starts anew after each turn, so a tile kept at the edge goes on page by page with
    // the full delay between them.
    if ((g->flags & kFlagDragging) && (g->flags & (kFlagLeftEdge | kFlagRightEdge)))
        prv_arm_timer(view, grid, g, time);
    int status = (g->flags & kFlagDragging) ? prv_drag_step(view, grid, g, time) : 0;
    prv_put(view, grid, *g);
    return status;
}

// The drag step turns the page if the deadline has come, and thereby resets it. A timer left from
// a cancelled wait finds INT64_MIN and moves nothing.
int prv_timer(svgml *view, int32_t grid, int64_t time, intptr_t) {
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    int status = kGravuOk;
    if (g.pagination_deadline != INT64_MIN) status = prv_drag_step(view, grid, &g, time);
    if (!(g.flags & kFlagScrolling) && g.pagination_deadline != INT64_MIN) {
        // A timer that fires early is set again for the rest: a deadline of 1500 at time 1200
        // gives 300. With less than 20 left, as at 1490, the deadline is pulled to now, so the
        // next firing is surely due.
        int64_t left = g.pagination_deadline - time;
        if (left < kImmediateMs) {
            g.pagination_deadline = time;
            left = 0;
        }
        set_element_timer(view, grid, left, kTimerPagination);
    }
    prv_put(view, grid, g);
    return status;
}

// The look the markup animates on the "page-transform" group: translation in pixels, scale in
// 16.16 (unset: 1) and opacity in 1/256 with the toolkit's inherit markers.
struct PageLook {
    int32_t tx, ty, sx, sy;
    uint16_t opacity;
};

// 1.0 in 16.16 fixed point.
constexpr int32_t kScaleOne = 1 << 16;

// The reverse of prv_length: 0xfff6 reads as -10. An unset length counts as 0.
int32_t prv_pixels(uint32_t length) {
    return length == kNone ? 0 : (int16_t)(length & 0xffffu);
}

bool prv_page_look(svgml *view, const GridData &g, PageLook *out) {
    const uint8_t *rec =
        g.page_transform == kNone ? nullptr : ev_record(view, (int32_t)g.page_transform);
    if (!rec) return false;
    out->tx = prv_pixels(svgml_u32(rec, kPosTransform));
    out->ty = prv_pixels(svgml_u32(rec, kPosTransform + 4));
    uint32_t sx = svgml_u32(rec, kPosTransform + 28), sy = svgml_u32(rec, kPosTransform + 32);
    out->sx = sx == kNone ? kScaleOne : (int32_t)sx;
    // An unset vertical scale follows the horizontal one, so a template that gives a single factor
    // scales evenly.
    out->sy = sy == kNone ? out->sx : (int32_t)sy;
    out->opacity = svgml_u16(rec, kPosOpacity);
    return true;
}

int32_t prv_scaled(int32_t value, int32_t scale) {
    // The product is formed in 64 bits before the shift. A value of 320 at a scale of 49152, which
    // is 0.75, gives 240.
    return (int32_t)(((int64_t)value * scale) >> 16);
}

// The tile drawn scaled by the template's factor about the centre of its page: the scale and the
// translation that go on its "item-transform".
void prv_scale_tile(svgml *view, const GridData &g, const PageLook &look, uint32_t tile) {
    ItemData item;
    // The dragged tile keeps its own look, and a tile without an "item-transform" group has
    // nothing to carry the scale.
    if (tile == g.dragged || !prv_get(view, (int32_t)tile, &item) || item.item_transform == kNone)
        return;
    int32_t x = 0, y = 0, w = 0, h = 0;
    gravuGetPosition(view, (int32_t)tile, &x, &y);
    gravuGetSize(view, (int32_t)tile, &w, &h);
    x = (int16_t)(x & 0xffff), y = (int16_t)(y & 0xffff);
    // The page under the tile's centre.
    int32_t page = g.width > 0 ? (x + (int16_t)(w & 0xffff) / 2) / g.width : 0;
    // Each page shrinks about its own centre, so the pivot depends on the page on which the tile's
    // centre lies at this moment, even in mid-move.
    int32_t cx = page * g.width + g.width / 2, cy = g.height / 2;
    // The translation makes up for scaling about the tile's own origin. On page 0 of width 320 a
    // tile at 20 with scale 0.75 should appear at 160 - 105 = 55, so it is shifted by 35, plus the
    // template's own translation.
    int32_t tx = look.tx + cx + prv_scaled(x - cx, look.sx) - x;
    int32_t ty = look.ty + cy + prv_scaled(y - cy, look.sy) - y;
    gravuSetGroupTransform(view, (int32_t)item.item_transform, prv_length(tx), prv_length(ty),
                           (int32_t)kNone, look.sx, look.sy, (int32_t)kNone, (int32_t)kNone,
                           (int32_t)kNone, (int32_t)kNone, (int32_t)kNone);
}

// Copies the template's scale ("page-scale") or opacity ("page-fade") onto the pages and the
// tiles, all but the dragged tile.
void prv_apply_page_look(svgml *view, const GridData &g, bool scale) {
    PageLook look;
    if (!prv_page_look(view, g, &look)) return;
    if (scale) {
        // Pages get a real size and position where tiles get a transform. At scale 0.75 a page of
        // 320 becomes 240 wide and moves in by (320 - 240) / 2 = 40 to stay centred.
        int32_t w = prv_scaled(g.width, look.sx), h = prv_scaled(g.height, look.sy);
        for (uint32_t p = g.first_page; p != kNone;) {
            PageData page;
            if (!prv_get(view, (int32_t)p, &page)) break;
            gravuSetPosition(view, (int32_t)p,
                             prv_length(page.index * g.width + look.tx + (g.width - w) / 2),
                             prv_length(look.ty + (g.height - h) / 2));
            gravuSetSize(view, (int32_t)p, w, h);
            p = page.next;
        }
    }
    for (uint32_t t = g.first_tile; t != kNone;) {
        ItemData item;
        if (!prv_get(view, (int32_t)t, &item)) break;
        if (scale) {
            // Scale and opacity come from separate animations, so each event updates just its own
            // part and leaves the other as it was last set.
            prv_scale_tile(view, g, look, t);
        } else if (t != g.dragged && item.item_transform != kNone) {
            uint8_t *rec = ev_record(view, (int32_t)item.item_transform);
            if (rec) svgml_set_u16(rec, kPosOpacity, look.opacity);
        }
        t = item.next;
    }
    Ov_Gui_Glue_InvalidateAppWindow(view->instance);
}

// Animations are recognised by element id alone, so these names are fixed parts of the markup.
bool prv_is_grid_animation(svgml *view, int32_t source) {
    static const char *const kNames[] = {"page-scale", "page-fade", "reordered-item-pop", "move-x",
                                         "move-y"};
    const char *id = ev_in_view(view, source) ? ev_id(view, source) : "";
    for (const char *name : kNames)
        if (strcmp(id, name) == 0) return true;
    return false;
}

// The order of the tests matters: the grid's own animations come first, since their elements also
// lie inside the grid and would otherwise be passed on to the parent with the other events from
// within.
GRAVU_WIDGET(prv_grid_event) {
    GridData g;
    if (!prv_grid(view, element, &g)) return kGravuInvalid;
    if (code >= kEvAnimationStart && code <= kEvAnimationIteration &&
        prv_is_grid_animation(view, source)) {
        const char *name = ev_id(view, source);
        if (code == kEvAnimationEnd && strcmp(name, "reordered-item-pop") == 0)
            return prv_picked_up(view, element, &g, time);
        if (code == kEvAnimationStart) return kGravuOk;
        if (strcmp(name, "page-scale") == 0 || strcmp(name, "page-fade") == 0) {
            // The sixth letter tells the two names apart: 's' in "page-scale", 'f' in "page-fade".
            prv_apply_page_look(view, g, name[5] == 's');
        } else if (strncmp(name, "move-", 5) == 0) {
            // A tile that moves keeps the pages' scale about its page's centre.
            PageLook look;
            // The move element's parent is taken as the tile. prv_scale_tile reads a tile record
            // from it and does nothing when there is none.
            int32_t tile = gravuGetParentElement(view, source);
            if (tile > 0 && prv_page_look(view, g, &look))
                prv_scale_tile(view, g, look, (uint32_t)tile);
        }
        return kGravuOk;
    }
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    // The slots are read here a second time because positions and sizes resolve only now; the
    // values from SwitcherGrid_Init may still be based on a size of 0.
    if (code == kEvLoad && a3 == 1) SwitcherGrid_Layout(view, element);
    if (code == kEvLoad && a3 == 2)
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    if (code == kEvTimer) return prv_timer(view, element, time, a3);
    // The range test depends on the order of the event codes, with the pointer events lying
    // between mouse move and long press.
    if ((code >= kEvMouseMove && code <= kEvLongPress) || code == kEvContextMenu) {
        // The held state is noted before and read again after prv_pointer. An event that starts or
        // ends a reorder is held on one of the two sides and so does not also move the pages.
        bool held = (g.flags & (kFlagPickUp | kFlagDragging)) != 0;
        int status = prv_pointer(view, element, time, code, a1, a2, a3);
        if (code == kEvClick) prv_click(view, element, time, (int32_t)a1, (int32_t)a2);
        // A press that does not become a reorder moves the pages: the scroll view gets it.
        GridData after;
        // prv_pointer works on its own copy, so g is out of date here and the record has to be
        // read again.
        prv_grid(view, element, &after);
        bool now_held = (after.flags & (kFlagPickUp | kFlagDragging)) != 0;
        if (!held && !now_held && after.scroll_view != kNone && code != kEvClick)
            send_event(view, kEvSystem, (int32_t)after.scroll_view, time, code, a1, a2, a3);
        return status;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(prv_item_event) {
    ItemData item;
    if (!prv_get(view, element, &item)) return kGravuInvalid;
    if (source_inside(view, source, element)) {
        // The button inside the tile is presented as the tile itself, so an activation looks the
        // same to the receiver as one posted by prv_click. Other events keep their source.
        int32_t from = code == kEvActivate && strcmp(ev_id(view, source), "start-button") == 0
                           ? element
                           : source;
        return post_event(view, from, widget_parent_or_app(view, element), time, code, a1, a2, a3);
    }
    if (code == kEvGetValue) {
        if (a3) *(int32_t *)a3 = ev_value(view, element);
        return kGravuOk;
    }
    if (code == kEvSetValue) {
        ev_set_value(view, element, (int32_t)a3);
        return kGravuOk;
    }
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(prv_page_event) {
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

// Links the scroll view to the grid. The observer's four data bytes hold the grid's element
// number, written by SwitcherGrid_Init; until then it is kNone and events are ignored.
GRAVU_WIDGET(prv_observer_event) {
    uint32_t grid = kNone;
    if (!prv_get(view, element, &grid)) return kGravuInvalid;
    GridData g;
    if (grid == kNone || !prv_grid(view, (int32_t)grid, &g)) return kGravuOk;
    // Start and stop are taken in two forms, as the plain event or as a state change that carries
    // it in a3.
    bool start = code == kEvEnable || (code == kEvSetState && a3 == kEvEnable);
    bool stop = code == kEvDisable || (code == kEvSetState && a3 == kEvDisable);
    if (start) {
        g.flags |= kFlagScrolling;
        prv_put(view, (int32_t)grid, g);
        return kGravuOk;
    }
    if (stop) return prv_scroll_stopped(view, (int32_t)grid, &g, time);
    // Each position report repeats the drag step: the pointer may be still, but the content moves
    // under it, and the tile has to be placed again to stay beneath the pointer.
    if (code == kEvSetValue && (g.flags & (kFlagPickUp | kFlagDragging))) {
        // The scroll view tells its position while it moves; its start and stop come as the
        // indicator's enable and disable.
        int status = kGravuOk;
        if (g.flags & kFlagDragging) status = prv_drag_step(view, (int32_t)grid, &g, time);
        prv_put(view, (int32_t)grid, g);
        return status;
    }
    (void)source, (void)a1, (void)a2;
    return kGravuOk;
}

} // namespace

int SwitcherGrid_PointerHandler(svgml *view, int32_t element, void *, int64_t time, int32_t code,
                                intptr_t x, intptr_t y, intptr_t phase) {
    return prv_pointer(view, element, time, code, x, y, phase);
}

int SwitcherGrid_RegisterWidgets(GravuInstance *instance) {
    static const struct {
        const char *name;
        GravuWidgetHandler handler;
    } kTypes[] = {{"switcher-grid", prv_grid_event},
                  {"grid-item", prv_item_event},
                  {"grid-page", prv_page_event},
                  {"scroll-indicator-grid-scroll-observer", prv_observer_event}};
    // Stops at the first type that cannot be registered; those before it stay registered.
    for (const auto &t : kTypes)
        if (register_widget_type(instance, t.name, t.handler) != 0) return kGravuInvalid;
    return 0;
}

// Returns the new tile's element, or 0 on failure. The tile is only counted here: it joins a page
// and the tile order when SwitcherGrid_Layout next runs.
int32_t SwitcherGrid_AddItem(svgml *view, int32_t grid, const char *page_template,
                             const char *tile_template) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return 0;
    // Names are copied out: each copy may move the view's name buffer.
    char grid_name[64], after[64], name[64];
    snprintf(grid_name, sizeof grid_name, "%s", ev_id(view, grid));
    // The copies go after the grid's last child, so that pages and tiles keep the order they
    // were made in.
    int32_t last = 0;
    prv_children(view, grid, [&](int32_t at) { last = at; });
    // The grid needs an id and at least one child, because the copies are placed by parent name
    // and by the name of the sibling before them.
    if (!last || !grid_name[0]) {
        widget_fail(kGravuInvalid);
        return 0;
    }
    snprintf(after, sizeof after, "%s", ev_id(view, last));
    // Each fourth tile opens a page first. With 4 tiles present the names end in "-2" for the page
    // and "-5" for the tile, as both count from 1.
    if (g.tile_count % 4 == 0) {
        snprintf(name, sizeof name, "%s-%d", page_template, g.tile_count / 4 + 1);
        if (gravuCopyElement(view, after, grid_name, name, view, page_template, kFindDescendants,
                             false) != 0) {
            widget_fail(kGravuInvalid);
            return 0;
        }
        // The tile then follows its new page and not the former last child.
        snprintf(after, sizeof after, "%s", name);
    }
    snprintf(name, sizeof name, "%s-%d", tile_template, g.tile_count + 1);
    if (gravuCopyElement(view, after, grid_name, name, view, tile_template, kFindDescendants,
                         false) != 0) {
        widget_fail(kGravuInvalid);
        return 0;
    }
    int32_t tile = gravuFindElement(view, grid, 0, name);
    if (!tile) {
        widget_fail(kGravuInvalid);
        return 0;
    }
    if (!prv_grid(view, grid, &g)) return 0;
    g.tile_count++;
    prv_put(view, grid, g);
    return tile;
}

namespace {

// W and H from the scroll view and the four slots from the grid's "slot-%d" rects; 22 when a
// slot is numbered outside 1 to 4 or missing.
int prv_read_slots(svgml *view, int32_t grid, GridData *g) {
    // Without a scroll view the previous width and height stay in use.
    if (g->scroll_view != kNone)
        get_element_size(view, (int32_t)g->scroll_view, &g->width, &g->height);
    uint32_t seen = 0;
    bool bad = false;
    prv_children(view, grid, [&](int32_t at) {
        int number = 0;
        // Children that are not rects or whose id does not match are passed over, and nothing more
        // is read once all four slots are found.
        if (seen == 0xf || ev_code(view, at) != kElemRect ||
            sscanf(ev_id(view, at), "slot-%d", &number) != 1)
            return;
        if (number < 1 || number > 4) {
            bad = true;
            return;
        }
        const uint8_t *rec = ev_record(view, at);
        int32_t x = sw_resolve(svgml_i32(rec, kRectX), g->width);
        int32_t y = sw_resolve(svgml_i32(rec, kRectY), g->height);
        // The range is not checked while the width is still 0, as it can be before the view is
        // laid out.
        if (g->width > 0 && (x < 0 || y < 0 || x >= g->width || y >= g->height))
            widget_fail(kGravuInvalid);
        uint32_t slot = (uint32_t)number - 1;
        g->slot_x[slot * 2] = x;
        g->slot_x[slot * 2 + 1] = y;
        // The four rects must lie in four different quadrants for the two tables to be inverses.
        // On a 320 by 320 page, "slot-2" at (160, 0) becomes slot 1 in quadrant 1.
        int32_t q = prv_quadrant(*g, x, y);
        g->slot_by_quadrant[q] = (uint8_t)slot;
        g->quadrant_by_slot[slot] = (uint8_t)q;
        seen |= 1u << slot;
    });
    return bad || seen != 0xf ? widget_fail(kGravuInvalid) : 0;
}

} // namespace

// Has to come before the layout, which takes the page size from the scroll view stored here. If
// the slots are incomplete, the grid's record is not written and the handler is not set.
int SwitcherGrid_Init(svgml *view, int32_t grid, int32_t scroll_view, int32_t content,
                      GravuWidgetHandler handler, int32_t handler_source) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    int32_t observer = gravuFindElement(view, scroll_view, 0, "grid-scroll-observer");
    // Stored as a uint32_t, since prv_observer_event reads it back with that exact size.
    if (observer) prv_put(view, observer, (uint32_t)grid);
    g.scroll_view = (uint32_t)scroll_view;
    g.content = (uint32_t)content;
    // Sizes resolve once the view is laid out: the grid reads the slots again when it loads.
    if (prv_read_slots(view, grid, &g) != 0) return kGravuInvalid;
    g.handler = handler;
    g.handler_source = (uint32_t)handler_source;
    prv_put(view, grid, g);
    return 0;
}

// Rebuilds all links and positions from the document. A reorder in progress is forgotten, while
// the handler, the scroll view and the content element stay as set by SwitcherGrid_Init.
int SwitcherGrid_Layout(svgml *view, int32_t grid) {
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    g.flags = 0;
    g.first_page = g.first_tile = kNone;
    g.dragged = g.settle_page = g.hole_page = kNone;
    g.pagination_deadline = INT64_MIN;
    g.screen_dx = g.screen_dy = (int32_t)kNone;
    g.swap_distance = kDefaultSwapDistance;
    g.pagination_margin = kDefaultPaginationMargin;
    g.pagination_delay = kDefaultPaginationDelayMs;
    struct Param {
        const char *name;
        int32_t *out;
    } params[] = {{"tile-swap-distance", &g.swap_distance},
                  {"pagination-margin", &g.pagination_margin},
                  {"pagination-delay-ms", &g.pagination_delay}};
    for (const Param &p : params) {
        // A var that is missing or has no value leaves the default in place.
        int32_t var = prv_find_code(view, grid, p.name, kElemVar);
        if (var && ev_value(view, var) != (int32_t)kNone) *p.out = ev_value(view, var);
    }
    int32_t transform = prv_find_code(view, grid, "page-transform", kElemG);
    g.page_transform = transform ? (uint32_t)transform : kNone;
    if (prv_read_slots(view, grid, &g) != 0) {
        prv_put(view, grid, g);
        return kGravuInvalid;
    }
    // A page size is needed before any tile can be placed, and the "page-transform" group is
    // required here even though prv_page_look copes without it.
    if (g.width <= 0 || g.height <= 0 || !transform) {
        prv_put(view, grid, g);
        return widget_fail(kGravuInvalid);
    }
    uint32_t last_page = kNone, last_tile = kNone;
    int32_t pages = 0, tiles = 0;
    bool failed = false;
    // The first pass only links pages and tiles in document order, which is the order
    // SwitcherGrid_AddItem made them in. The second pass below needs the complete page list to
    // place the tiles.
    prv_children(view, grid, [&](int32_t at) {
        if (prv_is_type(view, at, "grid-page")) {
            PageData page = {kNone, last_page, pages++, {kNone, kNone, kNone, kNone}};
            prv_put(view, at, page);
            if (last_page == kNone) {
                g.first_page = (uint32_t)at;
            } else {
                PageData previous;
                prv_get(view, (int32_t)last_page, &previous);
                previous.next = (uint32_t)at;
                prv_put(view, (int32_t)last_page, previous);
            }
            last_page = (uint32_t)at;
        } else if (prv_is_type(view, at, "grid-item")) {
            ItemData item = {kNone, kNone, kNone, kNone};
            int32_t item_transform = prv_find_code(view, at, "item-transform", kElemG);
            if (item_transform) item.item_transform = (uint32_t)item_transform;
            for (auto [name, out] : {std::pair<const char *, uint32_t *>{"move-x", &item.move_x},
                                     {"move-y", &item.move_y}}) {
                int32_t move = gravuFindElement(view, at, 0, name);
                // Checks that the element is an animation of the expected kind, because
                // prv_move_tile later writes straight into its record at a fixed offset.
                if (move && (ev_code(view, move) & 0xf00) == (kElemAnimate & 0xf00) &&
                    (ev_code(view, move) & kKindBitAnimation))
                    *out = (uint32_t)move;
            }
            prv_put(view, at, item);
            if (last_tile == kNone) {
                g.first_tile = (uint32_t)at;
            } else {
                ItemData previous;
                prv_get(view, (int32_t)last_tile, &previous);
                previous.next = (uint32_t)at;
                prv_put(view, (int32_t)last_tile, previous);
            }
            last_tile = (uint32_t)at;
            tiles++;
        }
    });
    g.tile_count = tiles;
    int32_t c = 0;
    int32_t width = g.width;
    // Tile c goes to page c / 4 and slot c % 4, so the sixth tile, c = 5, lands on page 1 in slot
    // 1. Running out of pages ends the pass as a failure.
    for (uint32_t t = g.first_tile; t != kNone && !failed; c++) {
        int32_t page_index = c / 4;
        uint32_t page_el = kNone;
        PageData page;
        if (!prv_page_at(view, g, page_index, &page_el, &page)) {
            failed = true;
            break;
        }
        if (c % 4 == 0) {
            gravuSetPosition(view, (int32_t)page_el, prv_length(page_index * g.width), 0);
            gravuSetSize(view, (int32_t)page_el, g.width, g.height);
            width = (page_index + 1) * g.width;
        }
        uint32_t slot = (uint32_t)(c % 4);
        uint32_t quadrant = g.quadrant_by_slot[slot];
        // A quadrant already filled means that two slots share it, as each page is filled from
        // empty by four different slots.
        if (page.tiles[quadrant] != kNone) {
            failed = true;
            break;
        }
        page.tiles[quadrant] = t;
        prv_put(view, (int32_t)page_el, page);
        int32_t x = page_index * g.width + g.slot_x[slot * 2], y = g.slot_x[slot * 2 + 1];
        gravuSetPosition(view, (int32_t)t, prv_length(x), prv_length(y));
        ItemData item;
        prv_get(view, (int32_t)t, &item);
        t = item.next;
    }
    // The grid becomes as wide as its used pages, 640 for 5 tiles at a width of 320, and stays one
    // page wide without tiles. The parent container gets the same size.
    gravuSetSize(view, grid, width, g.height);
    int32_t parent = gravuGetParentElement(view, grid);
    if (parent > 0 && ev_is_container(view, parent)) gravuSetSize(view, parent, width, g.height);
    prv_put(view, grid, g);
    return failed ? widget_fail(kGravuInvalid) : 0;
}

int32_t SwitcherGrid_GetFirstItem(svgml *view, int32_t grid) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return 0;
    return g.first_tile == kNone ? 0 : (int32_t)g.first_tile;
}

// Passing 0 starts the walk and getting 0 ends it. The order is that of the last layout or drop.
int32_t SwitcherGrid_GetNextItem(svgml *view, int32_t grid, int32_t tile) {
    OV_ASSERT_FATAL(view != nullptr);
    if (tile == 0) return SwitcherGrid_GetFirstItem(view, grid);
    ItemData item;
    if (!prv_get(view, tile, &item)) return 0;
    return item.next == kNone ? 0 : (int32_t)item.next;
}

int32_t SwitcherGrid_FindItemByValue(svgml *view, int32_t grid, int32_t value) {
    OV_ASSERT_FATAL(view != nullptr);
    for (int32_t t = SwitcherGrid_GetFirstItem(view, grid); t;
         t = SwitcherGrid_GetNextItem(view, grid, t)) {
        int32_t v = 0;
        // The first match in tile order wins, and a tile whose value cannot be read is skipped.
        if (gravuGetWidgetValue(view, t, &v) == 0 && v == value) return t;
    }
    return 0;
}

bool SwitcherGrid_IsReordering(svgml *view, int32_t grid) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return false;
    // True from the pick-up on, including the time before the tile begins to follow the pointer.
    return (g.flags & (kFlagPickUp | kFlagDragging)) != 0;
}
