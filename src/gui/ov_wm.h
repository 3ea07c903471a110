// Window manager: windows, frames, touch input, buttons and the display states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_status.h"

struct WM_TouchRecord;

// The watch's screen is square: this many pixels each way.
constexpr int32_t kWmScreenSize = 300;

// A window's rectangle: i16 x, i16 y, u16 w, u16 h; the toolkit glue's rectangle has the same
// layout.
struct WM_Rect {
    int16_t x;
    int16_t y;
    uint16_t w;
    uint16_t h;
};
static_assert(sizeof(WM_Rect) == sizeof(OvGuiGlueRect), "the glue reads window rectangles");

// Window message kinds (the 32-byte payload of queue type 73, subtype 0).
enum WM_MsgType : int32_t {
    kWmMsgPaint = 0,
    kWmMsgPaintDone = 1,
    kWmMsgUpdate = 2,
    kWmMsgUpdateDone = 3,
    kWmMsgHidden = 4,
    kWmMsgShown = 5,
    kWmMsgDeleted = 7,
    kWmMsgRemoved = 8,
    kWmMsgTouch = 13,
    kWmMsgButton = 14,
    kWmMsgKey = 15,
    kWmMsgFocus = 16,
    kWmMsgInputReply = 18,
    kWmMsgSnapshotDone = 19,
    kWmMsgAodEnter = 20,
    kWmMsgAodLeave = 21,
    kWmMsgAppEvent = 4096,
};

struct WM_Message {
    int32_t type;
    int32_t target;
    int32_t source;
    int32_t spare;
    uint8_t payload[16];
};
static_assert(sizeof(WM_Message) == 32, "window messages are 32 bytes");

// The payload of a touch message (kWmMsgTouch): the point in screen pixels, the touch kind
// (kOvWmTouch*) and the time in ms.
struct WM_TouchPayload {
    int16_t x;
    int16_t y;
    uint32_t kind;
    uint32_t time;
};
static_assert(sizeof(WM_TouchPayload) == 12 && offsetof(WM_TouchPayload, kind) == 4 &&
                  offsetof(WM_TouchPayload, time) == 8,
              "a touch payload is x, y, kind and time in 12 bytes");

// The payload of a button message (kWmMsgButton): the button event code (the button in bits 0-1,
// the event in bits 3-6) and the mask of the buttons held.
struct __attribute__((packed)) WM_ButtonPayload {
    uint32_t code;
    uint16_t held;
};
static_assert(sizeof(WM_ButtonPayload) == 6 && offsetof(WM_ButtonPayload, held) == 4,
              "a button payload is the code and the held mask in 6 bytes");

// The payload of the snapshot's end (kWmMsgSnapshotDone): the window taken, the surface it was
// drawn into and 1 when it was taken.
struct __attribute__((packed)) WM_SnapshotDonePayload {
    uint32_t window;
    uint32_t surface;
    uint8_t success;
};
static_assert(sizeof(WM_SnapshotDonePayload) == 9 && offsetof(WM_SnapshotDonePayload, success) == 8,
              "a snapshot's end is the window, the surface and the result in 9 bytes");

// The typed payload of a message, and a message's payload from one: copies, since the payload
// bytes carry no alignment of their own.
template <typename T> T WM_GetPayload(const WM_Message *message) {
    static_assert(sizeof(T) <= sizeof message->payload, "the payload fits the message");
    T value;
    memcpy(&value, message->payload, sizeof value);
    return value;
}
template <typename T> void WM_SetPayload(WM_Message *message, const T &value) {
    static_assert(sizeof(T) <= sizeof message->payload, "the payload fits the message");
    memcpy(message->payload, &value, sizeof value);
}

// The payload of the edge swipe the system app is sent (type 109; subtype 2 down, 3 up, from
// the screen's top edge): the point the swipe has reached, in screen pixels.
struct sOvWmEdgeSwipe {
    int32_t x;
    int32_t y;
};
static_assert(sizeof(sOvWmEdgeSwipe) == 8, "an edge swipe is the point in two words");

// Queue subtype of type 73 that tells an owner its window's slide ended (no payload).
constexpr int16_t kWmSlideEndedSubtype = 11;

// Touch kinds of injected touches and of touch messages.
enum : uint32_t {
    kOvWmTouchDown = 1,
    kOvWmTouchUp = 2,
    kOvWmTouchMove = 4,
    kOvWmTouchSwipeUp = 32,
    kWmTouchKindHover = 512,
    kOvWmTouchCancel = 1024,
};

// Results of an input reply.
enum : uint32_t {
    kWmInputNotTaken = 0,
    kWmInputTaken = 1,
    kWmInputMonitor = 2,
};

// Window flags.
enum : uint8_t {
    kWmFlagDeleted = 0x01,
    kWmFlagActive = 0x02,
    kWmFlagDirty = 0x04,
    kWmFlagVisible = 0x08,
    kWmFlagOnTop = 0x10,
    kWmFlagSystem = 0x20,
    kWmFlagCovered = 0x40,
    kWmFlagPixelAlpha = 0x80,
};

// ---- start-up and the GUI thread's handler
// Creates the locks, the handle table "Wm", the desktop owned by the GUI queue and the timers,
// and registers the frame-tick and touch callbacks. Any failure is fatal.
void Ov_WM_Init(uint32_t gui_queue);
// The GUI queue's messages; also runs while the GUI thread waits for a window's reply.
void Ov_WM_ProcessMessage(int16_t type, int16_t subtype, uint32_t value, const void *payload);

// ---- windows (every call resolves handles for the calling process)
// The new handle; -1 for a parent that does not resolve, -2 when no memory or handle is left.
int32_t Ov_WM_CreateWindow(const char *name, const WM_Rect *rect, int32_t parent, uint32_t queue,
                           bool system);
int32_t Ov_WM_CreateAppWindow(const char *name, const WM_Rect *rect, int32_t parent,
                              uint32_t queue);
// Marks the window deleted; the GUI thread removes it before the next frame. 7 for a bad handle
// or the desktop, 6 for another process's window.
uint32_t Ov_WM_DestroyWindow(int32_t window);
bool Ov_WM_IsWindow(int32_t window);
int32_t Ov_WM_GetDesktopWindow();
bool Ov_WM_IsAvailable();
uint32_t Ov_WM_SetWindowRect(int32_t window, const WM_Rect *rect);
uint32_t Ov_WM_SetWindowPosition(int32_t window, int16_t x, int16_t y);
uint32_t Ov_WM_SetWindowSize(int32_t window, uint16_t w, uint16_t h);
uint32_t Ov_WM_MoveWindowBy(int32_t window, int16_t dx, int16_t dy);
// 0 and the window's rectangle relative to its parent; 7 for a bad handle or the desktop.
uint32_t Ov_WM_GetWindowRect(int32_t window, WM_Rect *out_rect);
uint32_t Ov_WM_GetWindowScreenRect(int32_t window, WM_Rect *out_rect);
uint32_t Ov_WM_SetWindowVisible(int32_t window, bool visible, bool notify);
uint32_t Ov_WM_ShowWindow(int32_t window, bool visible);
uint32_t Ov_WM_IsWindowShown(int32_t window, bool with_ancestors, bool *out_shown);
uint32_t Ov_WM_SetWindowActive(int32_t window, bool active);
uint32_t Ov_WM_IsWindowActive(int32_t window, bool *out_active);
uint32_t Ov_WM_IsWindowDirty(int32_t window, bool *out_dirty);
uint32_t Ov_WM_SetWindowFocus(int32_t window, uint32_t state);
uint32_t Ov_WM_SetWindowOnTop(int32_t window, bool on_top);
uint32_t Ov_WM_IsWindowOnTop(int32_t window, bool *out_on_top);
uint32_t Ov_WM_RaiseWindow(int32_t window);
uint32_t Ov_WM_LowerWindow(int32_t window);
uint32_t Ov_WM_SetWindowUserData(int32_t window, uint64_t value);
uint32_t Ov_WM_GetWindowUserData(int32_t window, uint64_t *out_value);
// The window is drawn from the surface, which must be at least the window's size and of a
// format with bit 0x10 or 0x40 (else 1); per-pixel alpha unless the format is 16. 0 detaches
// (alpha 255, no per-pixel alpha).
uint32_t Ov_WM_SetWindowSurface(int32_t window, uint32_t surface);
// The surface handle, -7 for a bad window handle.
int32_t Ov_WM_GetWindowSurface(int32_t window);
// Any alpha but 255 needs a surface: 1.
uint32_t Ov_WM_SetWindowAlpha(int32_t window, uint8_t alpha);
uint32_t Ov_WM_GetWindowAlpha(int32_t window, uint8_t *out_alpha);
// Per-pixel alpha (flag 0x80): the window does not hide the windows beneath it. Clearing it is
// refused with 1 while a surface is attached; 7 for an unknown window.
uint32_t Ov_WM_SetWindowPixelAlpha(int32_t window, bool on);
uint32_t Ov_WM_GetWindowPixelAlpha(int32_t window, bool *out_on);
// The switcher's name for per-pixel alpha: a covered window no longer hides the app beneath.
uint32_t Ov_WM_SetWindowCovered(int32_t window, bool covered);
// A point in window coordinates to screen coordinates and back.
struct WM_Point {
    int16_t x;
    int16_t y;
};
uint32_t Ov_WM_WindowToScreen(int32_t window, int16_t x, int16_t y, WM_Point *out);
uint32_t Ov_WM_ScreenToWindow(int32_t window, int16_t x, int16_t y, WM_Point *out);
// The parent's handle, 0 for the desktop.
uint32_t Ov_WM_GetWindowParent(int32_t window, int32_t *out_parent);
// The clip of the window's drawing commands (window coordinates), none to clear it.
uint32_t Ov_WM_SetWindowClip(int32_t window, const WM_Rect *clip);
uint32_t Ov_WM_GetWindowClip(int32_t window, WM_Rect *out_clip);
uint32_t Ov_WM_IsWindowClipped(int32_t window, bool *out_clipped);
// True when the window and its ancestors are active, shown, not transparent and not empty in
// the last frame, and the window is not covered.
uint32_t Ov_WM_IsWindowOnScreen(int32_t window, bool *out_on_screen);
// The desktop is painted from the image surface while one is set; nothing is invalidated.
uint32_t Ov_WM_SetDesktopImage(uint32_t surface, uint8_t alpha);
// Asks for a snapshot of a window (0: the screen) into a surface at the next normal frame; not
// on the GUI thread. 18 while the display is off or going off or a snapshot is pending, 1 for
// no surface. With a requester window it returns at once and the window gets message 19
// {u32 window, u32 surface, u8 success}; without one it waits for the snapshot. No surface
// resolves on this system, so every snapshot ends without success.
uint32_t Ov_WM_RequestSnapshot(int32_t window, uint32_t surface, int32_t requester);
uint32_t Ov_WM_ClearDesktopImage();
uint32_t Ov_WM_SetInputReady(bool on);
// Runs a 2-D command queue for the window being painted (7 for any other window).
uint32_t Ovpub_WM_Execute(int32_t window, int32_t command_queue);
// Calls the function with every window's handle, in list order (0) or tree pre-order (1).
uint32_t Ov_WM_ForEachWindow(void (*function)(int32_t window, const char *name), uint32_t order);

// ---- messages
// An inactive window takes no message but its removal (8).
constexpr eOvStatus kWmWindowInactive = kov_wrong_state;
// Posts the message to the target's owner; 7 when the target does not resolve, 6 when neither
// side is a system process and they differ, kWmWindowInactive for an inactive target.
uint32_t Ov_WM_SendMessage(const WM_Message *message);
typedef void (*tOvWmMessageHandler)(int16_t type, int16_t subtype, uint32_t value,
                                    const void *payload);
// GUI thread only: sends and waits for the reply kind from the target; 0, 7 when the target was
// deleted meanwhile, 259 at the time-out, or the send's status.
uint32_t Ov_WM_SendMessageWaitReply(const WM_Message *message, int32_t reply_type,
                                    WM_Message *reply, int32_t timeout_ms,
                                    tOvWmMessageHandler handler);
uint32_t Ov_WM_ReplyDefault(const WM_Message *received);
uint32_t Ov_WM_ReplyInputResult(const WM_Message *received, uint32_t result);
uint32_t Ov_WM_BroadcastMessage(const WM_Message *message, bool only_visible);

// Marks the rectangle (window coordinates; the whole window for none) as needing a redraw,
// after the delay when it is not 0. 0; 2 when 20 delayed invalidations already wait.
uint32_t Ov_WM_InvalidateWindow(int32_t window, const WM_Rect *rect, uint32_t delay_ms);

// ---- frames
// Draws a frame; the union of the painted dirty rectangles (empty when nothing was drawn).
WM_Rect Ov_WM_DrawFrame(int32_t root, uint32_t target, bool full, bool clear);
// Tells the frame machinery that there may be work (wake: post {11, 1} to the GUI queue).
uint32_t WM_RequestRedraw(bool wake);
void WM_FrameTickCallback(uint32_t bits);
uint32_t Ov_WM_GateSystemDraws(bool on);
// Runs the function while no frame is being drawn (under the frame lock), for code that draws
// and presents the frame buffer itself.
uint32_t Ov_WM_RunBetweenFrames(void (*function)(void *user), void *user);
// The GUI loop's idle pass: removes every window marked deleted.
void WM_RemoveDeletedWindows();

// ---- touch
void Ov_WM_TouchCallback(WM_TouchRecord *record, uint32_t cover, uint32_t value, uint32_t time_ms);
// A touch from outside the window (the control client, the console): x and y in screen pixels.
// 0.
eOvStatus Ov_WM_InjectTouch(uint32_t kind, int16_t x, int16_t y, uint32_t time_ms);
// Waits, at most wait_ms, until a touch of the kind (as for Ov_WM_InjectTouch) can go into the
// group of samples being filled without merging away one handed in before it: until the group
// is empty, or holds only a press that the touch follows. An injector calls it first, so that
// every sample it hands in reaches the windows however seldom the GUI thread takes the samples
// on a loaded machine. 0; 259 when the time ran out (the touch then merges as a sample does).
eOvStatus Ov_WM_WaitTouchRoom(uint32_t kind, uint32_t wait_ms);
uint32_t Ov_WM_EnableTouchInput(bool on);
// Turns the reaction to a covered screen on or off. 0.
eOvStatus Ov_WM_SetTouchCoverHandling(bool on);
uint32_t Ov_WM_SetInputNotifyQueue(uint32_t queue);
// The window asked first about every touch down and button event, wherever it lies (the
// switcher, which arbitrates between itself and the app in front); 0 clears it. 0.
uint32_t Ov_WM_SetInputFirstWindow(int32_t window);
// Sends a cancel (kind 1024) to the capture window, and to the monitor window when asked.
void WM_TouchCancelCurrent(uint32_t time_ms, bool with_monitor);

// ---- buttons
// Records a button event (bits 0-1 index, bits 3-6 event); delivered at the next frame. 0.
uint32_t WM_ButtonCallback(uint32_t code);
uint32_t Ov_WM_InjectButton(uint32_t code);
// Button event overrides: event 0x08, 0x20 or 0x40 selects the byte, mode 0 or 2 the group;
// other events or modes read 0 and write nothing. 0.
eOvStatus Ov_WM_SetButtonEventOverride(uint8_t value, uint32_t mode, uint32_t event);
eOvStatus Ov_WM_GetButtonEventOverride(uint8_t *out_value, uint32_t mode, uint32_t event);
eOvStatus Ov_WM_ClearButtonEventOverrides();
// Whether the app claimed the event (press 0x08, click 0x20, release 0x40) of button 0 or 2
// through its override bytes; false for other buttons and events. 0.
eOvStatus Ov_WM_IsButtonClaimed(bool *out_claimed, uint32_t button, uint32_t event);

// ---- display states
// Display transitions asked for by the display service and the idle state machine; each waits
// up to 30 s for the GUI thread to carry it out. 0 when done, kWmAlreadyThere when already in that
// state, 18 when the transition did not reach it or one of the same kind is already pending.
constexpr eOvStatus kWmAlreadyThere = kov_wrong_state;
eOvStatus Ov_WM_DisplayOn();
eOvStatus Ov_WM_DisplayOff();
eOvStatus Ov_WM_EnterAod();
// Carries a pending transition out; the GUI loop's idle pass.
void Ov_WM_CompleteDisplayTransition();
bool Ov_WM_IsDisplayOn();
// True while the always-on display is active.
bool Ov_WM_IsAodActive();
// Writes 1 while the always-on display is active, else 0; 1 for a null out, else 0.
eOvStatus Ovpub_WM_GetAodState(uint8_t *out_active);
// Records the us time of a display-path milestone (index 0..13) for latency reports.
void Ov_WM_RecordLatencyMark(uint32_t index);
void Ov_WM_GetLatencyMarks(uint32_t out_marks[14], bool clear);
// Kinds of the wake events the console simulates, as the sensors would report them.
enum : uint32_t {
    kWmWakeGeneric = 1,
    kWmWakeQuickView = 2,
    kWmWakeWristUp = 3,
    kWmWakeWristDown = 4,
    kWmWakeDoubleTap = 5,
};
// Records the kind's latency mark and tells the display or idle service; other kinds do nothing.
void Ov_WM_SimulateWakeEvent(uint32_t kind);
uint32_t Ov_WM_StartWindowSlide(int32_t window, uint32_t duration_ms);
