// The widget-type registry: the 41 built-in widget types sorted by name, the one empty
// extension row, and the 38 custom slots of an instance with their name pool.
#include "toolkit/event/register_widget_type.h"

#include <cstring>

#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/add_name.h"
#include "toolkit/widgets/gravu_widgets.h"

namespace {

constexpr uint32_t kCallerTag = 0x57524547; // "WREG"

struct Row {
    const char *name;
    GravuWidgetHandler handler;
};

// Sorted by name in byte order: the lookup is a binary search.
const Row kBuiltin[kWidgetBuiltinRows] = {
    {"aligned-content", aligned_content_event},
    {"application-widget", application_widget_event},
    {"baseview", baseview_event},
    {"baseview-animated-header", baseview_animated_header_event},
    {"baseview-background", null_type_event},
    {"baseview-command", push_button_event},
    {"baseview-header", baseview_item_event},
    {"baseview-item", baseview_item_event},
    {"check-button", check_button_event},
    {"clock-indicator", clock_indicator_event},
    {"clock-widget", clock_widget_event},
    {"command-bar", default_widget_event},
    {"command-button", command_button_event},
    {"date-text", date_text_event},
    {"default-widget", default_widget_event},
    {"delay-button", delay_button_event},
    {"dynamic-text", dynamic_text_event},
    {"dynamic-textarea", dynamic_textarea_event},
    {"horizontal-spring", horizontal_spring_event},
    {"layout", radio_button_event},
    {"link-text", push_button_event},
    {"longpress-button", longpress_button_event},
    {"longtap-button", longpress_button_event},
    {"null-type", null_type_event},
    {"panoramaview-button", panoramaview_button_event},
    {"popup-dialog", popup_dialog_event},
    {"progress-bar", progress_bar_event},
    {"push-button", push_button_event},
    {"radio-button", radio_button_event},
    {"scroll-indicator-pages", scroll_indicator_pages_event},
    {"scroll-indicator-pages-item", default_widget_event},
    {"scroll-indicator-scrollbar", scroll_indicator_scrollbar_event},
    {"sprite-image", sprite_image_event},
    {"static-image", default_widget_event},
    {"static-text", default_widget_event},
    {"static-textarea", default_widget_event},
    {"swipeback-button", swipeback_button_event},
    {"time-text", time_text_event},
    {"timer-widget", timer_widget_event},
    {"toggle-button", check_button_event},
    {"widget-container", widget_container_event},
};

// The extension row: an empty name is never looked up, so nothing ever finds it.
const Row kExtension[1] = {{"", nullptr}};

int prv_search(const Row *rows, int count, const char *name) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = strcmp(rows[mid].name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

GravuEventLoop *prv_loop(GravuInstance *instance) {
    return gravu_instance_valid(instance) ? instance->event_loop : nullptr;
}

} // namespace

uint16_t lookup_widget_type(GravuEventLoop *loop, const char *name, GravuWidgetHandler *out) {
    if (out) *out = nullptr;
    if (!name || !*name) return 0;
    int row = prv_search(kBuiltin, kWidgetBuiltinRows, name);
    if (row >= 0) {
        if (out) *out = kBuiltin[row].handler;
        return (uint16_t)(kWidgetRefBuiltin + row);
    }
    row = prv_search(kExtension, 1, name);
    if (row >= 0) return (uint16_t)(kWidgetRefExtension + row);
    if (!loop) return 0;
    for (int slot = 0; slot < kGravuCustomTypes; slot++) {
        const GravuWidgetTypeSlot &s = loop->types[slot];
        if (s.name && strcmp(s.name, name) == 0) {
            if (out) *out = s.handler;
            return (uint16_t)(kWidgetRefCustom + slot);
        }
    }
    return 0;
}

uint16_t widget_type_name_lookup(GravuInstance *instance, const char *name, void *out_handler) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!loop) {
        Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
        return 0;
    }
    return lookup_widget_type(loop, name, (GravuWidgetHandler *)out_handler);
}

uint16_t lookup_widget_type_ref(GravuInstance *instance, const char *name, void *out_handler) {
    return widget_type_name_lookup(instance, name, out_handler);
}

const char *widget_type_ref_lookup(GravuInstance *instance, uint16_t reference) {
    if (reference >= kWidgetRefBuiltin && reference < kWidgetRefBuiltin + kWidgetBuiltinRows)
        return kBuiltin[reference - kWidgetRefBuiltin].name;
    if (reference == kWidgetRefExtension) return kExtension[0].name;
    if (reference >= kWidgetRefCustom && reference < kWidgetRefCustom + kGravuCustomTypes) {
        GravuEventLoop *loop = prv_loop(instance);
        return loop ? loop->types[reference - kWidgetRefCustom].name : nullptr;
    }
    return nullptr;
}

GravuWidgetHandler widget_handler_for(svgml *view, uint16_t reference) {
    if (reference == 0 || reference == 0xffff) return nullptr;
    if (reference >= kWidgetRefBuiltin && reference < kWidgetRefBuiltin + kWidgetBuiltinRows)
        return kBuiltin[reference - kWidgetRefBuiltin].handler;
    if (reference == kWidgetRefExtension) return nullptr;
    if (reference >= kWidgetRefCustom && reference < kWidgetRefCustom + kGravuCustomTypes) {
        GravuEventLoop *loop = prv_loop(view->instance);
        return loop ? loop->types[reference - kWidgetRefCustom].handler : nullptr;
    }
    // A plain name: the type was unknown when the view was read, so it has no handler.
    return nullptr;
}

GravuWidgetHandler builtin_widget_handler(const char *name) {
    int row = name ? prv_search(kBuiltin, kWidgetBuiltinRows, name) : -1;
    return row >= 0 ? kBuiltin[row].handler : nullptr;
}

int register_widget_type(GravuInstance *instance, const char *name, GravuWidgetHandler handler) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!name || !*name || !handler || !loop) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    int free_slot = -1;
    for (int slot = kGravuCustomTypes - 1; slot >= 0; slot--) {
        GravuWidgetTypeSlot &s = loop->types[slot];
        if (!s.name) {
            free_slot = slot;
            continue;
        }
        if (s.handler && strcmp(s.name, name) == 0)
            return s.handler == handler ? kGravuOk : Ov_Gui_Glue_Fail(17, kCallerTag);
    }
    if (free_slot < 0) return Ov_Gui_Glue_Fail(kGravuNoMemory, kCallerTag);
    GravuWidgetHandler existing = nullptr;
    if (lookup_widget_type(loop, name, &existing) && existing)
        return existing == handler ? kGravuOk : Ov_Gui_Glue_Fail(17, kCallerTag);
    // The used part of the pool ends at the first pair of zero bytes.
    int end = 0;
    while (end + 1 < kGravuTypePoolSize &&
           !(loop->type_pool[end] == 0 && loop->type_pool[end + 1] == 0))
        end++;
    size_t length = strlen(name);
    int start = end + 1;
    if ((size_t)start + length + 1 > (size_t)kGravuTypePoolSize)
        return Ov_Gui_Glue_Fail(kGravuNoMemory, kCallerTag);
    memcpy(loop->type_pool + start, name, length + 1);
    loop->types[free_slot].name = loop->type_pool + start;
    loop->types[free_slot].handler = handler;
    return kGravuOk;
}

int unregister_widget_type(GravuInstance *instance, const char *name) {
    GravuEventLoop *loop = prv_loop(instance);
    if (!name || !*name || !loop) return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
    for (GravuWidgetTypeSlot &s : loop->types) {
        if (s.name && strcmp(s.name, name) == 0) {
            s = GravuWidgetTypeSlot{};
            return kGravuOk;
        }
    }
    return Ov_Gui_Glue_Fail(kGravuInvalid, kCallerTag);
}
