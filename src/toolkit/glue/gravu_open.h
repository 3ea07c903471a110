// The toolkit's event loop inside its host app: the start of an instance, the host callbacks
// that enter the loop, the end-of-message processing, element timers, long press and key timing,
// and the system commands.
#pragma once

#include <cstdint>

#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_lattix_ctx.h"

// Starts an instance on its placeholder view: definitions view, then the views of the list
// (null-terminated), read bottom up. 0 or the first error.
int gravuOpen(svgml *placeholder, const char *name, int32_t width, int32_t height, int32_t depth,
              int32_t option_a, int32_t option_b, void *client_data,
              GravuViewEventCallback view_event, GravuViewEventCallback view_filter,
              GravuTraceHook trace_hook, const char *definitions, ...);

// 0 inside the event loop; else logs "Invalid call from outside GRAVU event loop to" and
// answers 13 (reported). 22 without an instance or loop.
int check_event_loop_call(svgml *view, const char *call);
// Arms (or re-arms) the element timer of (view, element, argument): 0, 16 with all 256 in use.
int set_element_timer(svgml *view, int32_t element, int64_t delay_ms, int64_t argument);
void free_view_timers(svgml *view);
// Posts an app event with the code (1 or 2) to the host; 22 for other codes.
int request_host_reload(GravuInstance *instance, int code);
// Ends and destroys every closing view; answers the topmost input view.
svgml *finish_closing_views(GravuInstance *instance);
// The end-of-message processing: posted events, closing, destroying, resetting and deferred
// views, the input view, and the next frame wake-up.
void process_event_loop(GravuInstance *instance, GravuEventLoop *loop, int64_t time);

// The host callbacks as registered with the glue (tests and hosts may call them directly).
int gravu_on_teardown(GravuInstance *instance, uint32_t tick);
int gravu_on_system_command(GravuInstance *instance, uint32_t tick, uint64_t code);
int gravu_on_draw_frame(GravuInstance *instance, uint32_t time);
int gravu_on_text_input(GravuInstance *instance, uint32_t tick, uint32_t byte, uint32_t, uint32_t);
int gravu_on_character_key_up(GravuInstance *instance, uint32_t tick, uint32_t byte, uint32_t x,
                              uint32_t y);
int gravu_on_key_down(GravuInstance *instance, uint32_t tick, uint32_t key, uint32_t, uint32_t);
int gravu_on_key_up(GravuInstance *instance, uint32_t tick, uint32_t key, uint32_t, uint32_t);
int gravu_on_pointer_button(GravuInstance *instance, uint32_t time, uint32_t button, uint32_t state,
                            int32_t x, int32_t y);
int gravu_on_pointer_drag(GravuInstance *instance, uint32_t time, int32_t x, int32_t y);
int gravu_on_pointer_move(GravuInstance *instance, uint32_t time, int32_t x, int32_t y);
int gravu_on_screen_size(GravuInstance *instance, int32_t width, int32_t height);
int gravu_on_run_in_loop(GravuInstance *instance, uint32_t tick, tOvGuiGlueRunFunction function,
                         void *argument);
int gravu_on_orientation(GravuInstance *instance, uint32_t tick);

// Long press: the deadline after a press and the move tolerance that cancels it.
constexpr int64_t kLongPressMs = 500;
constexpr int32_t kLongPressTolerance = 10;
// Button keys held this long give their long form (alt bit).
constexpr int64_t kButtonLongMs = 400;
