// The event loop record of a toolkit instance: event codes, the posted-event ring, pointer
// samples, pointer grabs, long-press and key state, element timers and the widget-type slots.
#pragma once

#include <cstdint>

#include "toolkit/event/register_widget_type.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/svgml.h"

// Event codes: the DOM-like events 1-41 and the widget events 0, 33, 34, 42-63.
enum : int32_t {
    kEvNull = 0,
    kEvReset = 1,
    kEvKeyDown = 2,
    kEvKeyUp = 3,
    kEvKeyPress = 4,
    kEvMouseMove = 5,
    kEvMouseDown = 6,
    kEvMouseUp = 7,
    kEvMouseOver = 8,
    kEvMouseOut = 9,
    kEvClick = 10,
    kEvLongPress = 11,
    kEvActivate = 17,
    kEvFocusIn = 18,
    kEvFocusOut = 19,
    kEvSelect = 20,
    kEvUnselect = 21,
    kEvHighlight = 22,
    kEvUnhighlight = 23,
    kEvExpand = 24,
    kEvCollapse = 25,
    kEvEnable = 26,
    kEvDisable = 27,
    kEvForward = 28,
    kEvBackward = 29,
    kEvCustom = 30,
    kEvPreload = 33,
    kEvFinish = 34,
    kEvLoad = 35,
    kEvUnload = 36,
    kEvReload = 37,
    kEvOrientate = 38,
    kEvContextMenu = 39,
    kEvPause = 40,
    kEvResume = 41,
    kEvAnimationStart = 42,
    kEvAnimationEnd = 43,
    kEvAnimationIteration = 44,
    kEvError = 48,
    kEvSignal = 49,
    kEvTimer = 50,
    kEvPaint = 51,
    kEvChange = 52,
    kEvSetPosition = 53,
    kEvSetSize = 54,
    kEvSetState = 55,
    kEvSetValue = 56,
    kEvGetValue = 57,
    kEvSetText = 58,
    kEvGetText = 59,
    kEvSetImage = 60,
    kEvGetImage = 61,
    kEvSetMode = 62,
    kEvGetMode = 63,
};

// Sources and targets besides element offsets.
constexpr int32_t kEvSystem = -1;
constexpr int32_t kEvApplication = -2;
// An event argument that carries nothing.
constexpr int64_t kEvUnset = -2147483648LL;
// "Now" as an event time.
constexpr int64_t kEvNow = INT64_MIN;

// Key codes the event core acts on.
enum : int32_t {
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyCancel = 0x1b,
    kKeySelect = 0x20,
    kKeyBack = 0x207f,
    kKeyMenu = 0x2020,
    kKeyBacktab = 0x1029,
    kKeyLeft = 0xf51,
    kKeyRight = 0xf53,
    kKeyF1 = 0xfbe,
    kKeyF8 = 0xfc5,
    kKeyShift = 0x1000,
    kKeyCtrl = 0x2000,
    kKeyAlt = 0x4000,
};

// Pointer phases carried as a3 of the pointer events.
enum : int32_t {
    kPhaseHover = 0,
    kPhasePressed = 1,
    kPhaseSecondary = 2,
    kPhaseLongMove = 5,
    kPhaseLongFired = 6,
    kPhaseLongRelease = 7,
};

// One posted event.
struct GravuEvent {
    svgml *view;
    int32_t source;
    int32_t target;
    int64_t time;
    int32_t code;
    int64_t a1, a2, a3;
};

// A plain grab callback: (view, SYSTEM, element offset or 0, user data, time, code, x, y, a3).
typedef int (*GravuGrabCallback)(svgml *view, int32_t source, int32_t element, void *user_data,
                                 int64_t time, int16_t code, intptr_t x, intptr_t y, intptr_t a3);
// A grab handler in widget form: (view, element, user data, time, code, x, y, a3).
typedef int (*GravuGrabHandler)(svgml *view, int32_t element, void *user_data, int64_t time,
                                int32_t code, intptr_t x, intptr_t y, intptr_t a3);

struct GravuGrab {
    svgml *view;
    GravuHandle element;
    void *user_data;
    GravuGrabCallback callback;
    GravuGrabHandler handler;
};

struct GravuElementTimer {
    uint64_t due;
    svgml *view;
    int64_t argument;
    int32_t element;
    int32_t wakeup_armed;
};

struct GravuWidgetTypeSlot {
    const char *name;
    GravuWidgetHandler handler;
};

constexpr int kGravuRingSize = 40;
constexpr int kGravuGrabSlots = 10;
constexpr int kGravuTimerSlots = 256;
constexpr int kGravuCustomTypes = 38;
constexpr int kGravuTypePoolSize = 544;
constexpr int kGravuPointerSamples = 4;

// Loop flag bits.
enum : uint32_t {
    kLoopInside = 1,
    kLoopAnimate = 2,
    kLoopRescan = 4,
};

struct GravuEventLoop {
    GravuInstance *instance;
    svgml *input_view;
    uint64_t wakeup_time;
    uint64_t last_pass;
    int32_t pointer_x, pointer_y, pointer_down;
    uint32_t flags;
    uint64_t sample_time[kGravuPointerSamples];
    int16_t sample_x[kGravuPointerSamples];
    int16_t sample_y[kGravuPointerSamples];
    int32_t sample_index;
    int32_t grab_level;
    GravuGrab grabs[kGravuGrabSlots];
    uint64_t longpress_deadline; // 0 none, 1 fired, else due
    uint32_t longpress_timer_armed;
    int16_t press_x, press_y;
    int32_t pending_key;
    uint64_t pending_key_time;
    int32_t pending_key_state;
    int32_t outstanding_keydown;
    int32_t utf8_accumulator;
    int32_t utf8_expected;
    GravuElementTimer timers[kGravuTimerSlots];
    uint32_t frame_counter;
    int32_t ring_write, ring_read, nesting;
    GravuEvent ring[kGravuRingSize];
    GravuWidgetTypeSlot types[kGravuCustomTypes];
    char type_pool[kGravuTypePoolSize];
};

// The event loop of the view's instance, null (with 22 reported when `report`) without one.
GravuEventLoop *view_event_loop(svgml *view, bool report = true,
                                GravuCaller where = GravuCaller::here());
// A fresh zeroed event loop for the instance (the creation routine hosts may use): 0, 12 or 22.
int create_event_loop(GravuInstance *instance);
void destroy_event_loop(GravuInstance *instance);
// The instance time in ms (frozen while the debug clock is paused).
int64_t event_time_now(GravuInstance *instance);
