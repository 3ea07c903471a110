// Debug keys and event traces: keyboard actions on the input view (print, reload, rotate,
// pause, resume, clock stepping, traces, PNG screenshots) and the two trace printers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/svgml/svgml.h"

// Event trace: one line per delivery, "GRAVU: %18s %30s --> %-30s (%s,%s,%s)".
void print_event_trace(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                       intptr_t a1, intptr_t a2, intptr_t a3);
// Callback trace: a block of lines per event handed to the view's event handler.
void print_callback_trace(svgml *view, int32_t element, int32_t target, int64_t time, int32_t code,
                          intptr_t a1, intptr_t a2, intptr_t a3);
// "UNDEF", "%d", "%04X" or "%04X:%04X".
void format_trace_value(int64_t value, char *out, size_t size);
// The event's name, or the default text for a code without one.
const char *event_code_name(int32_t code, const char *fallback);
// Acts on a debug key (alt stands for cmd): true when the key was one (it is then consumed).
bool debug_key_action(GravuInstance *instance, svgml *view, int32_t key);
// The screenshot of cmd + s: writes "Screen Shot ...png" into $HOME/Desktop (the current folder
// when HOME is unset or has no Desktop folder). 0 when the file was written; the path goes to
// `out_path` when given.
int save_screenshot(GravuInstance *instance, char *out_path, size_t size);
