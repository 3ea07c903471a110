// Window manager internals shared by its modules: the window record, the context and the locks.
#pragma once

#include <cstdint>

#include "gui/ov_wm.h"
#include "host/ov_service_sdl.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_mutex.h"

constexpr int kWmMaxWindows = 6;
constexpr uint32_t kWmLockTimeoutMs = 10000;
constexpr int32_t kWmReplyTimeoutMs = 10000;
constexpr int kWmDelayedOps = 20;
constexpr int kWmButtons = 3;
constexpr int kWmLatencyMarks = 14;
constexpr uint8_t kWmHandleType = 1;

// GUI-queue events (type 11).
constexpr int16_t kGuiFrameTick = 0;
constexpr int16_t kGuiWake = 1;
constexpr int16_t kGuiTouchReady = 2;
constexpr int16_t kGuiButtonReady = 3;
// Timer subtypes on the GUI queue.
constexpr int16_t kWmTimerDelayed = 11;
constexpr int16_t kWmTimerSlide = 73;

// "WM Flags".
constexpr uint32_t kWmFlagsDisplayOff = 0x1;
constexpr uint32_t kWmFlagsFrameDone = 0x2;
constexpr uint32_t kWmFlagsTickBit2 = 0x4;
constexpr uint32_t kWmFlagsSnapshotDone = 0x8;
constexpr uint32_t kWmFlagsTouchEnabled = 0x10;
constexpr uint32_t kWmFlagsAod = 0x20;
constexpr uint32_t kWmFlagsTransitionDone = 0x40;
constexpr uint32_t kWmFlagsTouchTaken = 0x80; // the GUI thread took the touch group being filled

struct WM_Window;

struct WM_FrameCopy {
    WM_Rect rect;
    WM_Rect visible;
    WM_Rect dirty;
    uint32_t focus;
    uint8_t flags;
    uint8_t alpha;
    uint32_t surface;
    WM_Window *firstChild, *lastChild, *nextSibling, *prevSibling, *parent;
};

struct WM_Window {
    int16_t serial;
    tOvHandle handle;
    char name[10];
    uint64_t userData;
    uint32_t ownerQueue;
    uint32_t ownerThread;
    uint32_t ownerProcess;
    WM_Window *next, *prev;
    WM_Rect rect;
    WM_Rect visible;
    WM_Rect dirty;
    uint32_t focus;
    uint8_t flags;
    uint8_t alpha;
    uint32_t surface;
    WM_Window *firstChild, *lastChild, *nextSibling, *prevSibling, *parent;
    WM_FrameCopy frame;
    uint8_t clipEnabled;
    WM_Rect clip;
};

struct WM_DelayedOp {
    int32_t key; // the deadline; -1 for a free entry, which sorts last
    WM_Window *window;
    WM_Rect rect; // window coordinates
    uint32_t deadline;
};

// Phases of a touch record (bits 13-14 of its flags).
enum : uint32_t { kPhaseNone = 0, kPhaseDown = 1, kPhaseMove = 2, kPhaseUp = 3 };
// The touch kind of a record's phase (0 for none), and the phase a kind is recorded with (none
// for the kinds no record carries). One table holds both ways.
uint32_t WM_TouchKindOfPhase(uint32_t phase);
uint32_t WM_TouchPhaseOfKind(uint32_t kind);

// One touch sample as the touch group keeps it.
struct WM_TouchEntry {
    uint32_t time;
    int16_t value;
    uint8_t cover;
    uint16_t flags;
    int16_t x, y;
    uint8_t spare[2];
    int16_t extra;
};

struct WM_TouchGroup {
    uint8_t count;
    WM_TouchEntry entries[2];
};

struct WM_Context {
    bool initialised;
    WM_Window *desktop;
    int windowCount;
    int16_t nextSerial;
    WM_Window *paintWin;
    uint32_t paintTarget;
    WM_Window *touchCaptureWin;
    WM_Window *touchMonitorWin;
    WM_Window *pressOwner[kWmButtons];
    WM_DelayedOp delayed[kWmDelayedOps]; // sorted by deadline, free entries last
    uint32_t delayedTimer;
    uint32_t slideTimer;
    bool removalPending;
    bool treeChanged;
    int dirtyCount;
    bool drawing;
    // While a frame's update requests are out, an app that answered its own may go on and
    // invalidate its window (a notice that asks for a new arrangement): the frame's end would
    // wipe that mark with the others, so such windows are marked dirty again for the next frame.
    bool updating;
    WM_Window *updatingWin; // whose update request is out
    int32_t lateDirty[kWmMaxWindows + 1];
    int lateDirtyCount;
    bool tick;
    bool windowShown; // a frame has drawn a window other than the desktop
    uint8_t gate;     // 0 off, 2 armed, 1 gated
    uint32_t guiQueue;
    uint32_t guiThread;
    // touch
    WM_TouchGroup groups[2];
    uint8_t ring;
    uint8_t trackedFinger; // 128 none
    bool touchPending;
    bool coverActive;
    bool coverHandling;
    bool inputReady;
    bool swipeCandidate;
    int16_t swipeX, swipeY;
    bool swipeActive;
    uint32_t inputNotifyQueue;
    int32_t inputFirstWin; // asked about every touch and button before the others; 0 none
    // buttons (under "WM Button")
    uint32_t pending[kWmButtons];
    uint32_t recorded[kWmButtons];
    uint16_t heldMask;
    uint8_t overrides[2][3];
    // display transitions (under "WM")
    bool offRequested, onRequested, aodRequested;
    // slide
    bool slideRunning;
    int32_t slideWindow;
    uint32_t slideStart, slideDuration;
    uint32_t latency[kWmLatencyMarks];
    // the desktop painted from an image surface instead of its fill while above 0
    uint32_t desktopImage;
    uint8_t desktopImageAlpha;
    // a screen snapshot asked for and not yet taken (under "WM")
    bool snapshotPending;
    int32_t snapshotWindow;
    uint32_t snapshotSurface;
    int32_t snapshotRequester;
};

extern WM_Context g_wm;
extern sOvVosMutex g_wm_lock;        // "WM"
extern sOvVosMutex g_wm_frame_lock;  // "WM Frame"
extern sOvVosMutex g_wm_button_lock; // "WM Button"
extern sOvVosMutex g_wm_touch_lock;  // "WM Touch"
extern sOvVosFlags g_wm_flags;       // "WM Flags"
extern sOvHandleTable g_wm_handles;  // "Wm"

// Creates the locks, the flag group and the handle table once (the display state is kept before
// the window manager starts).
void WM_CreatePrimitives();
void WM_Lock();
void WM_Unlock();
void WM_LockOther(sOvVosMutex *mutex);
// The live window a handle names for the calling process; null when it does not resolve.
WM_Window *WM_Resolve(int32_t handle);
bool WM_RectEmpty(const WM_Rect &r);
WM_Rect WM_Intersect(const WM_Rect &a, const WM_Rect &b);
WM_Rect WM_Union(const WM_Rect &a, const WM_Rect &b);
bool WM_RectContains(const WM_Rect &r, int x, int y);
uint32_t WM_SendMessage(WM_Window *window, WM_Window *source, WM_Message *message);
WM_Rect WM_AddDirtyRect(WM_Window *window, const WM_Rect &rect);
// Marks dirty again the windows invalidated late in the frame just drawn (see `updating`).
void WM_RestoreLateDirty();
void WM_InvalidateArea(WM_Window *window, const WM_Rect &rect);
uint32_t WM_ProcessDelayedOps();
void WM_RemoveWindow(WM_Window *window);
void WM_UpdateFrameCopy();
bool WM_IsRectCovered(const WM_Rect &rect, WM_Window *first, bool use_dirty);
WM_Window *WM_NextInFrameTree(WM_Window *window, WM_Window *start);
// The top-down walk over shown windows of the frame copy (touch capture and buttons).
WM_Window *WM_NextTopDown(WM_Window *window);
WM_Window *WM_FindWindowAt(WM_Window *previous, int x, int y);
void WM_ProcessTouchGroup();
bool WM_TouchRecordInsert(WM_TouchGroup *group, const WM_TouchRecord *record, uint32_t cover,
                          uint32_t value, uint32_t time);
float WM_SlideEase(float t);
void WM_ProcessButtons();
void WM_ResetTouchState();
void WM_InputInit();
bool WM_DisplayIsOnOrAod();
bool WM_TransitionPending();
void WM_SlideStep();
// Resets the whole window manager; for tests that start it more than once in one process.
void WM_ResetForTest();
