// The toolkit's built-in widget classes: every handler has the widget handler signature
// (view, source, element, time, code, a1, a2, a3) and answers a toolkit status.
#pragma once

#include <cstdint>

#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"

#define GRAVU_WIDGET(name)                                                                         \
    int name(svgml *view, int32_t source, int32_t element, int64_t time, int32_t code,             \
             intptr_t a1, intptr_t a2, intptr_t a3)

// Base behaviour: text, image, state animations, change notices to the parent, links.
GRAVU_WIDGET(default_widget_event);
// Buttons.
GRAVU_WIDGET(push_button_event);
GRAVU_WIDGET(longpress_button_event);
GRAVU_WIDGET(command_button_event);
GRAVU_WIDGET(panoramaview_button_event);
GRAVU_WIDGET(swipeback_button_event);
GRAVU_WIDGET(check_button_event);
GRAVU_WIDGET(radio_button_event);
GRAVU_WIDGET(delay_button_event);
// Clocks and times.
GRAVU_WIDGET(clock_widget_event);
GRAVU_WIDGET(clock_indicator_event);
GRAVU_WIDGET(timer_widget_event);
GRAVU_WIDGET(time_text_event);
GRAVU_WIDGET(date_text_event);
// Progress and scroll indicators.
GRAVU_WIDGET(progress_bar_event);
GRAVU_WIDGET(scroll_indicator_pages_event);
GRAVU_WIDGET(scroll_indicator_scrollbar_event);
// Text, layout and containers.
GRAVU_WIDGET(dynamic_text_event);
GRAVU_WIDGET(dynamic_textarea_event);
GRAVU_WIDGET(horizontal_spring_event);
GRAVU_WIDGET(aligned_content_event);
GRAVU_WIDGET(popup_dialog_event);
GRAVU_WIDGET(application_widget_event);
GRAVU_WIDGET(null_type_event);
GRAVU_WIDGET(widget_container_event);
GRAVU_WIDGET(sprite_image_event);
GRAVU_WIDGET(inline_text_event);
// Sets an inline item's x after the preceding item of its focus scope.
void inline_text_flow(svgml *view, int32_t element);
// The event callback of the view an inline item's link opened (its client data is the item's
// view).
int inline_link_view_event(svgml *view, int32_t element, int32_t target, int64_t time, int32_t code,
                           intptr_t a1, intptr_t a2, intptr_t a3);
GRAVU_WIDGET(mixed_text_event);
// The baseview family.
GRAVU_WIDGET(baseview_event);
GRAVU_WIDGET(baseview_item_event);
GRAVU_WIDGET(baseview_animated_header_event);

// Registers "mixed-text" for the instance: 0 or the registry's error.
int register_mixed_text(GravuInstance *instance);

// Helpers shared by the widget classes.
// Reports the failure through the glue's error hook and answers it.
int widget_fail(int error, GravuCaller where = GravuCaller::here());
// A critically damped spring (rate 16 per 1024 ms) advanced by the elapsed ms.
void spring_step(int32_t *out_position, int32_t *out_velocity, int32_t position, int32_t velocity,
                 int64_t elapsed_ms);
int32_t scale_by_0217(int32_t value);
bool is_scroll_indicator(svgml *view, int32_t element);
int send_setvalue_record(svgml *view, int32_t source, int32_t target, int64_t time,
                         int32_t position, int32_t visible, int32_t total, intptr_t a2);
// Replaces the frame digits of "walk_001.png"-style names: the new length, 0 without digits.
int sprite_frame_name(char *name, size_t size, int32_t number);
// The byte length of the UTF-8 character that starts at `at`, reading at most `count` bytes;
// for a negative count, of the one that ends right before `at`, reading at most -count bytes
// back. 0 when no whole, well-formed character lies there.
int32_t utf8_char_length(const char *at, int32_t count);
// Move one whole UTF-8 character from one end of the buffer's `length` bytes to the other:
// 0, or 22 for a missing buffer, an empty one or a broken sequence at that end.
int utf8_rotate_first_to_end(char *buffer, int32_t length);
int utf8_rotate_last_to_front(char *buffer, int32_t length);
// The parent of the element, or APPLICATION when it has none.
int32_t widget_parent_or_app(svgml *view, int32_t element);
// True when the source lies inside the element's subtree (the element excluded).
bool source_inside(svgml *view, int32_t source, int32_t element);
// The wall clock the clocks read (seconds since 1970); tests may replace it.
typedef int64_t (*GravuWallClock)();
void set_widget_wall_clock(GravuWallClock clock);
int64_t widget_wall_seconds();
// Sets a text through the default widget (or, with `send`, as settext to the element).
int widget_set_text(svgml *view, int32_t source, int32_t element, int64_t time, const char *text,
                    intptr_t a2, bool send);

// The scroll record a scrolling widget hands to its indicators.
struct GravuScrollValue {
    uint32_t tag; // 0x00010010
    int32_t position;
    int32_t visible;
    int32_t total;
};
constexpr uint32_t kGravuScrollTag = 0x00010010;
