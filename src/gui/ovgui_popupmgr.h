// The popup manager: the queue of system popups, their actions and deadlines, their views above
// the host's base view, focus and suppression, the system state and the direct requests.
#pragma once

#include <cstdint>

#include "toolkit/svgml/svgml.h"

struct AppCommon;
struct GravuInstance;
struct PopupContext;

// ---- popup kinds (the popup registry owns the table)

// (kind, context or none, message type, sub-kind, data) -> the actions to apply.
typedef uint32_t (*PopupNoticeAction)(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data);
// (context, the view below which the popup view will go, or none) -> a ".gui" path or none.
typedef const char *(*PopupViewPathGetter)(PopupContext *context, svgml *below);

struct PopupDescriptor {
    const char *name;
    PopupNoticeAction noticeAction; // may be absent
    PopupViewPathGetter viewPath;
    GravuViewEventCallback viewEvent; // the view's client data is the popup context
    uint8_t defaultPriority;          // 0 to 15, smaller is more important
    uint64_t privateSize;             // at most 700
};

// The popup registry and the services the manager calls; the start-up of the layers above
// registers them. Without a registry the popup table is empty and no message is routed.
struct sOvguiPopupsHooks {
    const PopupDescriptor *(*get_popup_by_id)(uint32_t id);
    uint32_t (*get_popup_id)(const PopupDescriptor *descriptor);
    const PopupDescriptor *(*get_shortcut)(uint32_t index);
    // 8 consumed, 12 when no popup takes the message
    uint32_t (*route_system_message)(int16_t type, int16_t subtype, const void *message);
    uint32_t (*product_init)(AppCommon *host);
    void (*product_uninit)(AppCommon *host);
    // the idle service's display request and the user tutorial's state
    void (*enable_display)(bool on);
    void (*tutorial_state)(uint32_t state);
};
// The table must outlive its use; null clears it.
void Ovgui_Popupmgr_SetPopupsHooks(const sOvguiPopupsHooks *hooks);
// The registered table; none before the registry is registered.
const sOvguiPopupsHooks *Ovgui_Popupmgr_GetPopupsHooks();

// ---- notice kinds, actions, flags and states
enum : uint32_t {
    kPopupNoticeSend = 1,
    kPopupNoticeShortcut = 2,
    kPopupNoticeRefused = 4,
    kPopupNoticeQueued = 0x10,
    kPopupNoticeTimer = 20,
    kPopupNoticeOutOfLine = 21,
    kPopupNoticeState = 22,
    kPopupNoticeInserted = 0x30,
    kPopupNoticeShowById = 0x34,
    kPopupNoticePrepare = 56,
    kPopupNoticeDiscard = 80,
};

// The data of a state notice (22): the state bits that changed, with bit 0 set when they were
// cleared (0x80000 marks the bits that the suppression of notifications is derived from); or
// the suppression itself, or a focus holder above that released focus.
enum : uint32_t {
    kPopupChangeUnlocked = 0x5,
    kPopupChangePowerGoodSet = 0x10,
    kPopupChangePowerGoodCleared = 0x11,
    kPopupChangeTouchTimeout = 0x400,
    kPopupChangeVoltageLowSet = 0x800,
    kPopupChangeVoltageLowCleared = 0x801,
    kPopupChangeRelaxStarted = 0x80040,
    kPopupChangeRelaxEnded = 0x80041,
    kPopupChangeSuppressed = 512,
    kPopupChangeUnsuppressed = 513,
    kPopupChangeFocusReleased = 0x8000,
};

enum : uint32_t {
    kPopupActionPriorityMask = 0xf000,
    kPopupActionShow = 0x10000,
    kPopupActionRefresh = 0x20000,
    kPopupActionResort = 0x40000,
    kPopupActionReload = 0x80000,
    kPopupActionShowOnTop = 0x100000,
    kPopupActionReplaceOver = 0x200000,
    kPopupActionReplaceUnder = 0x400000,
    kPopupActionSignal = 0x800000,
    kPopupActionToggle = 0x1100000,
    kPopupActionHold = 0x2000000,
    kPopupActionEndHold = 0x6000000,
    kPopupActionTakeFocus = 0x8000000,
    kPopupActionReleaseFocus = 0x10000000,
    kPopupActionDiscard = 0x20000000,
    kPopupActionMask = 0x3ffff000,
    // a notice result at or above this is the notice's default action plus the low 16 bits
    kPopupActionDefault = 0xffff0000,
};

enum : uint32_t {
    kPopupFlagHasView = 0x1,
    kPopupFlagLoadedBefore = 0x2,
    kPopupFlagActive = 0x4,
    kPopupFlagActivatedBefore = 0x8,
    kPopupFlagTimedOut = 0x10,
    kPopupFlagLoadFailed = 0x20,
    kPopupFlagHeld = 0x40,
    kPopupFlagPreloaded = 0x80,
    kPopupFlagQueued = 0x100,
    kPopupFlagFocus = 0x200,
    kPopupFlagSuppressed = 0x400,
    kPopupFlagInHandler = 0x800,
};

// Signals sent to popup views (widget event 49, first argument).
enum : int32_t {
    kPopupSignalLoaded = 11,
    kPopupSignalLoadedFirst = 12,
    kPopupSignalActivated = 13,
    kPopupSignalDeactivated = 14,
    kPopupSignalReactivated = 15,
    kPopupSignalUnloadNow = 16,
    kPopupSignalUnload = 17,
    kPopupSignalReplacedOver = 18,
    kPopupSignalPreloaded = 19,
    kPopupSignalTimer = 20,
};

// Results besides 0.
enum : uint32_t {
    kPopupmgrNotInserted = 2,
    kPopupmgrNoContext = 7,
    kPopupmgrConsumed = 8,
    kPopupmgrNoPopup = 12,
    kPopupmgrNotStarted = 16,
    kPopupmgrNothingToDo = 18,
};

// The manager's own timer on the host queue: {13, 1010}.
constexpr int16_t kPopupmgrTimerSubtype = 1010;
// The app event the manager posts to itself to run its pass later.
constexpr uint64_t kPopupmgrPassEvent = 32;
constexpr uint32_t kPopupmgrPrivateSize = 700;

// ---- start and host (host thread)
uint32_t Ovgui_Popupmgr_Init(AppCommon *app);
uint32_t Ovgui_Popupmgr_Enable(AppCommon *app, svgml *base_view);
uint32_t Ovgui_Popupmgr_Uninit(AppCommon *app);
uint32_t Ovgui_Popupmgr_HandleMessage(int16_t type, int16_t subtype, const void *message);
void Ovgui_Popupmgr_RunRequestedPass();
GravuInstance *Ovgui_Popupmgr_GetHostContext();
int32_t Ovgui_Popupmgr_GetHostWindow(PopupContext *context);
// On every update request of the host window, before it is drawn.
void Ovgui_Popupmgr_UpdateViews();
uint32_t Ovgui_Popupmgr_DumpViews();
// The view event callback of every popup view; the popup context is the document's client data.
int PopupViewEventCallback(svgml *view, int32_t source, int32_t target, int64_t time, int32_t event,
                           intptr_t a1, intptr_t a2, intptr_t a3);

// ---- notices
uint32_t Ovgui_Popupmgr_SendNotice(const PopupDescriptor *descriptor, uint32_t type,
                                   uint16_t sub_kind, uintptr_t data);
uint32_t Ovgui_Popupmgr_SendNoticeToPosition(uint32_t position, uint32_t type, uint16_t sub_kind,
                                             uintptr_t data);

// ---- context operations (from popup handlers)
uint32_t Ovgui_Popupmgr_ApplyActions(PopupContext *context, uint32_t mask);
uint32_t Ovgui_Popupmgr_SetActionFlags(PopupContext *context, uint32_t mask);
uint32_t Ovgui_Popupmgr_RequestDiscard(PopupContext *context);
uint32_t Ovgui_Popupmgr_ActionWithPriority(uint32_t mask, uint32_t priority);
uint32_t Ovgui_Popupmgr_SetPopupFocus(PopupContext *context, uint32_t notice_ms, uint32_t priority,
                                      bool take);
uint32_t Ovgui_Popupmgr_SetDismissTimeout(PopupContext *context, uint32_t ms);
uint32_t Ovgui_Popupmgr_SetTimerNotice(PopupContext *context, uint32_t ms);
uint32_t Ovgui_Popupmgr_GetDismissTimeRemaining(PopupContext *context);

// ---- queries
// What the position and priority queries answer for a popup that has none.
constexpr uint8_t kPopupNoPosition = 255;
void *Ovgui_Popupmgr_GetUserData(PopupContext *context);
void *Ovgui_Popupmgr_GetUserDataChecked(void *pointer);
bool Ovgui_Popupmgr_IsPopupContext(const void *pointer);
const PopupDescriptor *Ovgui_Popupmgr_GetPopupDescriptor(PopupContext *context);
uint8_t Ovgui_Popupmgr_GetPopupPriority(PopupContext *context);
bool Ovgui_Popupmgr_TestPopupFlags(PopupContext *context, uint32_t mask);
uint32_t Ovgui_Popupmgr_GetFlagsByDescriptor(const PopupDescriptor *descriptor);
uint8_t Ovgui_Popupmgr_GetQueuePosition(const PopupDescriptor *descriptor);
uint32_t Ovgui_Popupmgr_GetQueueEntryFlags(uint32_t position);
uint32_t Ovgui_Popupmgr_GetQueueEntry(uint32_t position, const PopupDescriptor **out_descriptor,
                                      uint16_t *out_flags, uint8_t *out_priority);
int32_t Ovgui_Popupmgr_GetNoticeArgument();
bool Ovgui_Popupmgr_IsQueueNotEmpty();
bool Ovgui_Popupmgr_IsTopPopupUrgent();
// The context's view, none without one (for the host and the tests).
svgml *Ovgui_Popupmgr_GetPopupView(PopupContext *context);

// ---- system state
uint32_t Ovgui_Popupmgr_UpdateSystemState(uint32_t flags, uint32_t default_action);
uint32_t Ovgui_Popupmgr_SetDisplayOn(uint32_t v);
uint32_t Ovgui_Popupmgr_SetDeviceLocked(uint32_t v);
uint32_t Ovgui_Popupmgr_SetOffWrist(uint32_t v);
uint32_t Ovgui_Popupmgr_SetPowerGood(uint32_t v);
uint32_t Ovgui_Popupmgr_SetExerciseInProgress(uint32_t v);
uint32_t Ovgui_Popupmgr_SetRelaxInProgress(uint32_t v);
uint32_t Ovgui_Popupmgr_SetAppRunning(uint32_t v);
uint32_t Ovgui_Popupmgr_SetSleepDetected(uint32_t v);
uint32_t Ovgui_Popupmgr_SetTouchTimeout();
uint32_t Ovgui_Popupmgr_SetVoltageLow(uint32_t v);
uint32_t Ovgui_Popupmgr_SetNotifDisabled(uint32_t v);
uint32_t Ovgui_Popupmgr_SetNotifSuppressedExercise(uint32_t v);
uint32_t Ovgui_Popupmgr_SetNotifSuppressedSleep(uint32_t v);
uint32_t Ovgui_Popupmgr_SetDndMode(uint32_t v);
uint32_t Ovgui_Popupmgr_SetSetting44Mode(uint32_t v);
uint32_t Ovgui_Popupmgr_SetSleepMode(uint32_t v);
bool Ovgui_Popupmgr_IsDisplayOn();
bool Ovgui_Popupmgr_IsDeviceLocked();
bool Ovgui_Popupmgr_IsOffWrist();
bool Ovgui_Popupmgr_IsPowerGood();
bool Ovgui_Popupmgr_IsExerciseInProgress();
bool Ovgui_Popupmgr_IsRelaxInProgress();
bool Ovgui_Popupmgr_IsAppRunning();
bool Ovgui_Popupmgr_IsSleepDetected();
bool Ovgui_Popupmgr_IsNotifSuppressed();
bool Ovgui_Popupmgr_IsVoltageLow();
bool Ovgui_Popupmgr_IsPopupSuppressionActive();
bool Ovgui_Popupmgr_IsSleepMode();
bool Ovgui_Popupmgr_IsPopupViewShown();
bool Ovgui_Popupmgr_IsBaseViewCovered();
// Bit 27, kept with bit 26 after each pass: a shown popup view covers the base view.
bool Ovgui_Popupmgr_IsCoveringPopup();
bool Ovgui_Popupmgr_IsModeSuppressingNotifs();
// The whole state word.
uint32_t Ovgui_Popupmgr_GetState();

// ---- direct requests
uint32_t Ovgui_Popupmgr_ShowShortcut(uint32_t index, uintptr_t value);
uint32_t Ovgui_Popupmgr_ShowById(uint32_t id, bool show);
uint32_t Ovgui_Popupmgr_PreloadById(uint32_t id);
uint32_t Ovgui_Popupmgr_ClearQueue();
