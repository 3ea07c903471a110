// The switcher's app grid widget: tile layout on pages of four, the tile order list, and the
// long-press drag that swaps tiles under the dragged one and reports the new order.
#include "sysapps/switcher_grid.h"

#include <cstdio>
#include <cstring>

#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vos/ov_assert.h"

namespace {

constexpr uint32_t kNone = 0x80000000u;
constexpr uint32_t kSlotCount = 4;
constexpr int32_t kDefaultSwapDistance = 150;
constexpr int32_t kDefaultPaginationMargin = 50;
constexpr int32_t kDefaultPaginationDelayMs = 500;
// A slot is a rect's x at this offset of its record and its y right after.
constexpr uint32_t kRectX = 48;
constexpr uint32_t kRectY = 52;

enum : uint32_t {
    kFlagBusy = 1u << 0,
    kFlagGrab = 1u << 1,
    kFlagPickUp = 1u << 2,
    kFlagDragging = 1u << 3,
    kFlagScrolling = 1u << 4,
};

struct GridData {
    int64_t pagination_deadline;
    GravuWidgetHandler handler;
    uint32_t handler_source;
    uint32_t flags;
    int32_t pickup_x, pickup_y;
    int32_t pointer_x, pointer_y;
    int32_t tile_count;
    int32_t slot_x[kSlotCount * 2]; // {x, y} by slot number
    uint32_t first_page, first_tile;
    uint32_t scroll_view, content;
    uint32_t page_transform;
    int32_t width, height;
    int32_t screen_dx, screen_dy;
    uint32_t dragged;
    int32_t dragged_x, dragged_y;
    int32_t current_page;
    uint32_t settle_page;
    int32_t grab_x, grab_y;
    int32_t swap_distance, pagination_margin, pagination_delay;
    int32_t hole_quadrant;
    uint32_t hole_page;
    uint8_t slot_by_quadrant[4];
    uint8_t quadrant_by_slot[4];
};
static_assert(sizeof(GridData) == kSwitcherGridDataSize, "the grid's record is 168 bytes");

struct PageData {
    uint32_t next, previous;
    int32_t index;
    uint32_t tiles[4]; // by quadrant
};
static_assert(sizeof(PageData) == kSwitcherGridPageDataSize, "a page's record is 28 bytes");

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

template <typename T> bool prv_get(svgml *view, int32_t element, T *out, bool report = true) {
    uint8_t *area = prv_area(view, element, (int16_t)sizeof(T), report);
    if (!area) return false;
    memcpy(out, area, sizeof(T));
    return true;
}

template <typename T> void prv_put(svgml *view, int32_t element, const T &value) {
    uint8_t *area = prv_area(view, element, (int16_t)sizeof(T), false);
    if (area) memcpy(area, &value, sizeof(T));
}

void prv_defaults(GridData *g) {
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

bool prv_grid(svgml *view, int32_t grid, GridData *g) {
    if (!prv_get(view, grid, g)) return false;
    if (g->flags == kNone) {
        prv_defaults(g);
        if (ev_value(view, grid) == (int32_t)kNone) ev_set_value(view, grid, 0);
        prv_put(view, grid, *g);
    }
    return true;
}

int32_t prv_resolve(int32_t length, int32_t reference) {
    if (length == (int32_t)kNone) return 0;
    return (int16_t)(length & 0xffff) + ((length >> 16) & 0xfff) * reference / 100;
}

// A pixel value in the length form that position attributes hold.
int32_t prv_length(int32_t pixels) {
    return (int32_t)((uint32_t)pixels & 0xffffu);
}

int32_t prv_quadrant(const GridData &g, int32_t x, int32_t y) {
    return (x >= g.width / 2 ? 1 : 0) + (y >= g.height / 2 ? 2 : 0);
}

// The direct children of an element in document order.
template <typename F> void prv_children(svgml *view, int32_t parent, F visit) {
    int32_t end = ev_subtree_end(view, parent);
    for (int32_t at = ev_next(view, parent, false); at < end && ev_in_view(view, at);
         at = ev_subtree_end(view, at)) {
        if (ev_parent(view, at) == parent) visit(at);
    }
}

bool prv_is_type(svgml *view, int32_t element, const char *type) {
    return strcmp(ev_type_name(view, element), type) == 0;
}

void prv_set_displayed(svgml *view, int32_t element, bool shown) {
    uint8_t *rec = ev_record(view, element);
    if (rec) svgml_set_u8(rec, kPosDisplay, shown ? kKwInline : kKwNone);
}

int prv_notice(svgml *view, const GridData &g, int32_t code, intptr_t a3) {
    if (!g.handler) return 0;
    int r = g.handler(view, (int32_t)g.handler_source, (int32_t)(intptr_t)view->doc->client_data,
                      gravuGetTime(view), code, 0, 0, a3);
    return r ? widget_fail(kGravuInvalid) : 0;
}

void prv_place(svgml *view, const GridData &g, uint32_t tile, int32_t page_index, int32_t slot) {
    int32_t x = page_index * g.width + g.slot_x[slot * 2];
    int32_t y = g.slot_x[slot * 2 + 1];
    gravuSetPosition(view, (int32_t)tile, prv_length(x), prv_length(y));
}

// The page record with that index along the page list, and its element.
bool prv_page_at(svgml *view, const GridData &g, int32_t index, uint32_t *out_element,
                 PageData *out) {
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

int32_t prv_page_count(const GridData &g) {
    return (g.tile_count + 3) / 4;
}

void prv_rebuild_order(svgml *view, GridData *g) {
    uint32_t last = kNone;
    g->first_tile = kNone;
    for (uint32_t p = g->first_page; p != kNone;) {
        PageData page;
        if (!prv_get(view, (int32_t)p, &page)) return;
        for (uint32_t slot = 0; slot < kSlotCount; slot++) {
            uint32_t tile = page.tiles[g->quadrant_by_slot[slot]];
            if (tile == kNone) break;
            ItemData item;
            if (!prv_get(view, (int32_t)tile, &item)) return;
            item.next = kNone;
            prv_put(view, (int32_t)tile, item);
            if (last == kNone) {
                g->first_tile = tile;
            } else {
                ItemData previous;
                prv_get(view, (int32_t)last, &previous);
                previous.next = tile;
                prv_put(view, (int32_t)last, previous);
            }
            last = tile;
        }
        p = page.next;
    }
}

int prv_drop(svgml *view, int32_t grid, GridData *g) {
    if (g->dragged != kNone) {
        gravuAnimateWidget(view, (int32_t)g->dragged, kEvUnhighlight, 0);
        uint32_t page_element = kNone;
        PageData page;
        if (!prv_page_at(view, *g, (int32_t)g->hole_page, &page_element, &page) ||
            page.tiles[g->hole_quadrant] != kNone)
            return widget_fail(kGravuInvalid);
        page.tiles[g->hole_quadrant] = g->dragged;
        prv_put(view, (int32_t)page_element, page);
        prv_place(view, *g, g->dragged, page.index, g->slot_by_quadrant[g->hole_quadrant]);
    }
    g->flags &= ~(kFlagPickUp | kFlagDragging | kFlagGrab);
    g->dragged = g->hole_page = kNone;
    g->pagination_deadline = INT64_MIN;
    prv_rebuild_order(view, g);
    prv_put(view, grid, *g);
    return prv_notice(view, *g, kEvDisable, 0);
}

// The dragged tile follows the pointer; a tile under the pointer moves into the free place.
int prv_drag_step(svgml *view, int32_t grid, GridData *g, int32_t x, int32_t y) {
    gravuSetPosition(view, (int32_t)g->dragged, prv_length(x + g->dragged_x - g->pickup_x),
                     prv_length(y + g->dragged_y - g->pickup_y));
    int32_t count = prv_page_count(*g);
    int32_t page_index = x < 0 ? 0 : x / g->width;
    if (page_index >= count) page_index = count - 1;
    int32_t px = x - page_index * g->width, py = y < 0 ? 0 : y >= g->height ? g->height - 1 : y;
    px = px < 0 ? 0 : px >= g->width ? g->width - 1 : px;
    int32_t quadrant = prv_quadrant(*g, px, py);
    uint32_t page_element = kNone;
    PageData page;
    if (!prv_page_at(view, *g, page_index, &page_element, &page)) return 0;
    uint32_t other = page.tiles[quadrant];
    if (other == kNone || other == g->dragged || page_index != (int32_t)g->hole_page) {
        prv_put(view, grid, *g);
        return 0;
    }
    int32_t cx = (quadrant & 1 ? g->width * 3 / 4 : g->width / 4);
    int32_t cy = (quadrant & 2 ? g->height * 3 / 4 : g->height / 4);
    int32_t dx = px - cx, dy = py - cy;
    if (dx * dx + dy * dy >= g->swap_distance * g->swap_distance) {
        prv_put(view, grid, *g);
        return 0;
    }
    page.tiles[quadrant] = kNone;
    page.tiles[g->hole_quadrant] = other;
    prv_put(view, (int32_t)page_element, page);
    prv_place(view, *g, other, page.index, g->slot_by_quadrant[g->hole_quadrant]);
    g->hole_quadrant = quadrant;
    prv_put(view, grid, *g);
    return 0;
}

int prv_pick_up(svgml *view, int32_t grid, GridData *g, int32_t x, int32_t y) {
    int32_t count = prv_page_count(*g);
    if (x < 0 || y < 0 || y >= g->height || g->width <= 0 || x / g->width >= count) return 0;
    int32_t page_index = x / g->width;
    uint32_t page_element = kNone;
    PageData page;
    if (!prv_page_at(view, *g, page_index, &page_element, &page)) return 0;
    int32_t quadrant = prv_quadrant(*g, x - page_index * g->width, y);
    uint32_t tile = page.tiles[quadrant];
    if (tile == kNone) return 0;
    gravuGetPosition(view, (int32_t)tile, &g->dragged_x, &g->dragged_y);
    g->dragged_x = prv_resolve(g->dragged_x, g->width);
    g->dragged_y = prv_resolve(g->dragged_y, g->height);
    g->dragged = tile;
    g->hole_page = (uint32_t)page_index;
    g->hole_quadrant = quadrant;
    g->current_page = page_index;
    page.tiles[quadrant] = kNone;
    prv_put(view, (int32_t)page_element, page);
    gravuAnimateWidget(view, (int32_t)tile, kEvHighlight, 0);
    g->pickup_x = x;
    g->pickup_y = y;
    g->flags |= kFlagPickUp | kFlagDragging;
    prv_put(view, grid, *g);
    return prv_notice(view, *g, kEvEnable, 0);
}

GRAVU_WIDGET(prv_grid_event) {
    GridData g;
    if (!prv_grid(view, element, &g)) return kGravuInvalid;
    if (code >= kEvAnimationStart && code <= kEvAnimationIteration) return kGravuOk;
    if (source_inside(view, source, element))
        return post_event(view, source, widget_parent_or_app(view, element), time, code, a1, a2,
                          a3);
    if (code == kEvLoad && a3 == 1) SwitcherGrid_Layout(view, element);
    if (code == kEvLoad && a3 == 2)
        post_event(view, element, widget_parent_or_app(view, element), time, kEvSetSize,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    return default_widget_event(view, source, element, time, code, a1, a2, a3);
}

GRAVU_WIDGET(prv_item_event) {
    ItemData item;
    if (!prv_get(view, element, &item)) return kGravuInvalid;
    if (source_inside(view, source, element)) {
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

GRAVU_WIDGET(prv_observer_event) {
    uint32_t grid = kNone;
    if (!prv_get(view, element, &grid)) return kGravuInvalid;
    GridData g;
    if (grid == kNone || !prv_grid(view, (int32_t)grid, &g)) return kGravuOk;
    bool start = code == kEvEnable || (code == kEvSetState && a3 == kEvEnable);
    bool stop = code == kEvDisable || (code == kEvSetState && a3 == kEvDisable);
    if (start) g.flags |= kFlagScrolling;
    if (stop) g.flags &= ~kFlagScrolling;
    if (start || stop) prv_put(view, (int32_t)grid, g);
    (void)source, (void)time, (void)a1, (void)a2;
    return kGravuOk;
}

} // namespace

int SwitcherGrid_RegisterWidgets(GravuInstance *instance) {
    static const struct {
        const char *name;
        GravuWidgetHandler handler;
    } kTypes[] = {{"switcher-grid", prv_grid_event},
                  {"grid-item", prv_item_event},
                  {"grid-page", prv_page_event},
                  {"scroll-indicator-grid-scroll-observer", prv_observer_event}};
    for (const auto &t : kTypes)
        if (register_widget_type(instance, t.name, t.handler) != 0) return kGravuInvalid;
    return 0;
}

int32_t SwitcherGrid_AddItem(svgml *view, int32_t grid, const char *page_template,
                             const char *tile_template) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return 0;
    char name[64];
    if (g.tile_count % 4 == 0) {
        snprintf(name, sizeof name, "%s-%d", page_template, g.tile_count / 4 + 1);
        int32_t page = gravuFindElement(view, grid, 0, name);
        if (!page) {
            widget_fail(kGravuInvalid);
            return 0;
        }
        prv_set_displayed(view, page, true);
    }
    snprintf(name, sizeof name, "%s-%d", tile_template, g.tile_count + 1);
    int32_t tile = gravuFindElement(view, grid, 0, name);
    if (!tile) {
        widget_fail(kGravuInvalid);
        return 0;
    }
    prv_set_displayed(view, tile, true);
    g.tile_count++;
    prv_put(view, grid, g);
    return tile;
}

int SwitcherGrid_Init(svgml *view, int32_t grid, int32_t scroll_view, int32_t content,
                      GravuWidgetHandler handler, int32_t handler_source) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    int32_t observer = gravuFindElement(view, scroll_view, 0, "grid-scroll-observer");
    if (observer) prv_put(view, observer, (uint32_t)grid);
    g.scroll_view = (uint32_t)scroll_view;
    g.content = (uint32_t)content;
    get_element_size(view, scroll_view, &g.width, &g.height);
    uint32_t seen = 0;
    bool bad = false;
    prv_children(view, grid, [&](int32_t at) {
        int number = 0;
        if (seen == 0xf || ev_code(view, at) != kElemRect ||
            sscanf(ev_id(view, at), "slot-%d", &number) != 1)
            return;
        if (number < 1 || number > 4) {
            bad = true;
            return;
        }
        const uint8_t *rec = ev_record(view, at);
        int32_t x = prv_resolve(svgml_i32(rec, kRectX), g.width);
        int32_t y = prv_resolve(svgml_i32(rec, kRectY), g.height);
        if (x < 0 || y < 0 || x >= g.width || y >= g.height) widget_fail(kGravuInvalid);
        uint32_t slot = (uint32_t)number - 1;
        g.slot_x[slot * 2] = x;
        g.slot_x[slot * 2 + 1] = y;
        int32_t q = prv_quadrant(g, x, y);
        g.slot_by_quadrant[q] = (uint8_t)slot;
        g.quadrant_by_slot[slot] = (uint8_t)q;
        seen |= 1u << slot;
    });
    if (bad || seen != 0xf) return widget_fail(kGravuInvalid);
    g.handler = handler;
    g.handler_source = (uint32_t)handler_source;
    prv_put(view, grid, g);
    return 0;
}

int SwitcherGrid_Layout(svgml *view, int32_t grid) {
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    if (g.width <= 0 || g.height <= 0) return widget_fail(kGravuInvalid);
    g.flags = 0;
    g.first_page = g.first_tile = kNone;
    uint32_t last_page = kNone, last_tile = kNone;
    int32_t pages = 0, tiles = 0;
    bool failed = false;
    prv_children(view, grid, [&](int32_t at) {
        if (!ev_displayed(view, at)) return;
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
            int32_t transform = gravuFindElement(view, at, 0, "item-transform");
            if (transform && ev_code(view, transform) == kElemG) item.item_transform = transform;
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
    for (uint32_t t = g.first_tile; t != kNone && !failed; c++) {
        int32_t page_index = c / 4;
        uint32_t page_element = kNone;
        PageData page;
        if (!prv_page_at(view, g, page_index, &page_element, &page)) {
            failed = true;
            break;
        }
        if (c % 4 == 0) {
            gravuSetPosition(view, (int32_t)page_element, prv_length(page_index * g.width), 0);
            gravuSetSize(view, (int32_t)page_element, g.width, g.height);
        }
        uint32_t slot = (uint32_t)(c % 4);
        uint32_t quadrant = g.quadrant_by_slot[slot];
        if (page.tiles[quadrant] != kNone) {
            failed = true;
            break;
        }
        page.tiles[quadrant] = t;
        prv_put(view, (int32_t)page_element, page);
        prv_place(view, g, t, page_index, (int32_t)slot);
        ItemData item;
        prv_get(view, (int32_t)t, &item);
        t = item.next;
    }
    int32_t width = (pages > 0 ? pages : 1) * g.width;
    gravuSetSize(view, grid, width, g.height);
    int32_t parent = gravuGetParentElement(view, grid);
    if (parent > 0) gravuSetSize(view, parent, width, g.height);
    prv_put(view, grid, g);
    return failed ? widget_fail(kGravuInvalid) : 0;
}

int32_t SwitcherGrid_GetFirstItem(svgml *view, int32_t grid) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return 0;
    return g.first_tile == kNone ? 0 : (int32_t)g.first_tile;
}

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
        if (ev_value(view, t) == value) return t;
    }
    return 0;
}

bool SwitcherGrid_IsReordering(svgml *view, int32_t grid) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return false;
    return (g.flags & (kFlagPickUp | kFlagDragging)) != 0;
}

int32_t SwitcherGrid_ItemAt(svgml *view, int32_t grid, int32_t x, int32_t y) {
    GridData g;
    if (!prv_grid(view, grid, &g) || g.width <= 0 || x < 0 || y < 0 || y >= g.height) return 0;
    uint32_t page_element = kNone;
    PageData page;
    if (!prv_page_at(view, g, x / g.width, &page_element, &page)) return 0;
    uint32_t tile = page.tiles[prv_quadrant(g, x % g.width, y)];
    return tile == kNone ? 0 : (int32_t)tile;
}

int SwitcherGrid_LongPress(svgml *view, int32_t grid, int64_t, int32_t x, int32_t y,
                           int32_t phase) {
    OV_ASSERT_FATAL(view != nullptr);
    GridData g;
    if (!prv_grid(view, grid, &g)) return kGravuInvalid;
    if (g.flags & kFlagBusy) return 0;
    bool held = (g.flags & (kFlagPickUp | kFlagDragging)) != 0;
    g.pointer_x = x;
    g.pointer_y = y;
    switch (phase) {
    case kPhaseLongFired:
        if (held) return 0;
        return prv_pick_up(view, grid, &g, x, y);
    case kPhaseLongMove:
        if (!held || g.dragged == kNone) return 0;
        return prv_drag_step(view, grid, &g, x, y);
    case kPhaseLongRelease:
        if (!held) return 0;
        return prv_drop(view, grid, &g);
    default:
        return 0;
    }
}
