// Popup manager internals shared by its modules: the context and manager records and the steps
// the queue, the views and the requests call of each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/ovgui_popupmgr.h"

constexpr int kPopupContexts = 7;
constexpr int kPopupQueueLength = 5;
constexpr uint32_t kPopupPrivateBytes = 704;

struct PopupContext {
    uint8_t privateData[kPopupPrivateBytes]; // first: a context pointer is its private data
    const PopupDescriptor *descriptor;       // none marks a free slot
    svgml *view;
    svgml *preloadedView;
    uint32_t flags;
    uint8_t priority;
    uint32_t dismissAt; // the remaining ms instead while held or suppressed
    uint32_t noticeAt;
};

// State word bits.
enum : uint32_t {
    kPmDisplayOn = 1u << 1,
    kPmDeviceLocked = 1u << 2,
    kPmOffWrist = 1u << 3,
    kPmPowerGood = 1u << 4,
    kPmExercise = 1u << 5,
    kPmRelax = 1u << 6,
    kPmAppRunning = 1u << 7,
    kPmSleepDetected = 1u << 8,
    kPmNotifSuppressed = 1u << 9,
    kPmTouchTimeout = 1u << 10,
    kPmVoltageLow = 1u << 11,
    kPmNotifDisabled = 1u << 12,
    kPmSuppressExercise = 1u << 13,
    kPmSuppressSleep = 1u << 14,
    kPmFocusSuppression = 1u << 15,
    kPmDnd = 1u << 16,
    kPmSetting44 = 1u << 17,
    kPmSleepMode = 1u << 18,
    kPmInNotice = 1u << 24,
    kPmPassRequested = 1u << 25,
    kPmViewsShown = 1u << 26,
    kPmViewsCover = 1u << 27,
    kPmArrange = 1u << 28,
    kPmActionsPending = 1u << 29,
    kPmBusy = 1u << 31,
};

constexpr uint32_t kPopupViewActions =
    kPopupActionRefresh | kPopupActionReplaceOver | kPopupActionReplaceUnder | kPopupActionSignal;
constexpr uint32_t kPopupHeldOrSuppressed = kPopupFlagHeld | kPopupFlagSuppressed;

struct PopupmgrManager {
    PopupContext contexts[kPopupContexts];
    PopupContext *preloaded;
    PopupContext *queue[kPopupQueueLength];
    PopupContext *preparing;
    PopupContext *active;
    PopupContext *pending;
    uint8_t pendingIndex;
    uint32_t timer;
    int32_t window;
    uint32_t processId;
    uint32_t state;
    GravuInstance *host;
    AppCommon *app;
    svgml *baseView;
    svgml *deletingView;
    uint32_t deletingSince;
    uint32_t armedDeadline;
    uint32_t activeSince;
    int32_t enableCount;
    int32_t noticeDefault;
    bool started;
};

extern PopupmgrManager g_popupmgr;

// ---- the queue (ovgui_popupmgr.cpp)
uint32_t Pm_Now();
// A deadline computed as now + ms, 1 when that is 0.
uint32_t Pm_Deadline(uint32_t ms);
bool Pm_TimeReached(uint32_t deadline, uint32_t now);
void Pm_Rearm(uint32_t deadline);
// Freezes a running auto-dismiss deadline of a context that stops being shown (dismissAt
// becomes the remaining ms): false when the deadline has passed and the popup is to go.
bool Pm_FreezeDismiss(PopupContext *context);
// The registry's descriptor of an id (none without one) and the id of a descriptor (0).
const PopupDescriptor *Pm_PopupById(uint32_t id);
uint32_t Pm_PopupId(const PopupDescriptor *descriptor);
const char *Pm_Name(const PopupContext *context);
int Pm_PositionOf(const PopupContext *context);
// The first context, positions 0 to 4 and then preparing, neither held nor suppressed.
PopupContext *Pm_FirstUnheld();
// The popup manager's diagnostic event record: the popup, its priority, the event's value and,
// for events 8 and 9, the notice's sub-kind, packed as the record was always laid out.
struct __attribute__((packed)) sPmEventRecord {
    uint32_t popup_id;
    uint8_t priority;
    uint32_t value;
    uint16_t sub_kind;
    uint8_t spare[2];
};
static_assert(sizeof(sPmEventRecord) == 13 && offsetof(sPmEventRecord, value) == 5 &&
                  offsetof(sPmEventRecord, sub_kind) == 9,
              "an event record is 13 bytes");
void Pm_ReportEvent(uint32_t type, const PopupContext *context, const PopupDescriptor *descriptor,
                    uint32_t value, uint16_t sub_kind);
// (context or none, descriptor, kind, type, sub-kind, data, default) -> result.
uint32_t Pm_DeliverNotice(PopupContext *context, const PopupDescriptor *descriptor, uint32_t kind,
                          uint32_t type, uint16_t sub_kind, uintptr_t data,
                          uint32_t default_action);
// The handler's result is ignored (kinds 4, 0x3x, 56 and 80).
void Pm_CallNotice(const PopupDescriptor *descriptor, uint32_t kind, PopupContext *context,
                   uint32_t type, uint16_t sub_kind, uintptr_t data);
uint32_t Pm_AddQueuePopup(const PopupDescriptor *descriptor, uint32_t kind, uint32_t type,
                          uint16_t sub_kind, uintptr_t data, uint8_t priority, bool on_top,
                          bool hold);
void Pm_DiscardPopup(PopupContext *context);
// Flushes the pending slot into the queue; true when a context was flushed.
bool Pm_FlushPending();
// The entry protocol's checks and busy bit: false before the start (the caller returns 16).
bool Pm_Enter();
// The pass; clears the busy bit at its end.
void Pm_ProcessQueueActions();
// Clears a context slot whole.
void Pm_ClearContext(PopupContext *context);
void Pm_AssertContext(const PopupContext *context);

// ---- views, focus and suppression (ovgui_popupmgr_views.cpp)
void Pm_ArrangeViews();
void Pm_UnloadView(svgml *view, uint32_t type);
void Pm_DeleteView(svgml *view);
void Pm_SetupPreloadedPopup(PopupContext *context);
bool Pm_IsViewVisible(svgml *view, bool check_display, bool use_rect);
// The area of a view's svg or use root, resolved against its document and clipped to it: false
// for a view without such a root.
bool Pm_ViewArea(svgml *view, int32_t *x, int32_t *y, int32_t *w, int32_t *h);
void Pm_ActivatePopup();
void Pm_DeactivatePopup();
void Pm_SignalView(svgml *view, int32_t signal);
void Pm_MoveQueuePopup(PopupContext *context, int position);
void Pm_ClearPopupFlags(PopupContext *context, uint32_t mask);
void Pm_SetPopupFocusStep(PopupContext *context);
void Pm_ClearPopupFocusStep(PopupContext *context);
// The focus bookkeeping while the popups behind a discarded one move forward.
void Pm_DiscardFocus(int position, PopupContext *context);
// Runs the view update of the host's update request (busy bit handled by the caller).
void Pm_UpdateViewsBody();
// Unload types.
enum : uint32_t {
    kPmUnloadNormal = 1,
    kPmUnloadNow = 2,
    kPmUnloadReplacedUnder = 3,
    kPmUnloadReplacedOver = 4,
};

// ---- the host of the system app (ovgui_popupmgr_host.cpp)
// Raises the host window above the apps while popup views show and gives it back afterwards.
void Pm_HostViewsChanged();
