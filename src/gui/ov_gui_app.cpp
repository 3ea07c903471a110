// The app framework: app creation, the main loop and the handling of launcher, window-manager
// and setting messages.
#include "gui/ov_gui_app.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "host/ov_service_key.h"
#include "host/ov_service_sdl.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/svgml.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

// The key service posts its hover as a touch message in a record of its own: both views agree.
static_assert(offsetof(sOvPointerMessage, x) ==
                      offsetof(WM_Message, payload) + offsetof(WM_TouchPayload, x) &&
                  offsetof(sOvPointerMessage, y) ==
                      offsetof(WM_Message, payload) + offsetof(WM_TouchPayload, y) &&
                  offsetof(sOvPointerMessage, touch_kind) ==
                      offsetof(WM_Message, payload) + offsetof(WM_TouchPayload, kind) &&
                  offsetof(sOvPointerMessage, time_ms) ==
                      offsetof(WM_Message, payload) + offsetof(WM_TouchPayload, time),
              "the pointer message is a touch message");

namespace {

constexpr uint32_t kPostFailed = 4;
constexpr int kCreatedPosts = 3;
constexpr uint32_t kCreatedRetryMs = 50;
constexpr uint64_t kHostCommandResume = 3;
constexpr uint64_t kHostCommandReload = 5;
constexpr int16_t kSettingLocale = 1;
constexpr size_t kUnopenedTextSize = 96;
// The toolkit event the views of an app receive when its window is hidden.
constexpr int32_t kAppEventPause = 40;

uint32_t prv_notify(int16_t subtype, const void *payload, uint32_t length) {
    uint32_t queue = Ov_Gui_SystemApp_GetQueue();
    if (!queue) return kPostFailed;
    uint32_t status =
        Ov_Vos_MsgQueueSend(queue, kov_msg_launcher, subtype, Ov_Vos_TimeGetMs(), payload, length);
    return status == kov_ok ? kov_ok : kPostFailed;
}

// An app that the launcher ended from outside (unresponsive or terminated) had its queue, its
// window and every other handle freed while its thread still ran; a later launch of the same app
// may own new ones by now. Such a thread only leaves, touching none of them.
bool prv_abandoned(const AppCommon *ctx) {
    return ctx->queue == 0 || !Ov_Vos_MsgQueueCanAccess(ctx->queue, Ov_Vos_ProcessGetCurrentId());
}

void prv_close_window(AppCommon *ctx) {
    if (ctx->exiting || ctx->closing) return;
    uint32_t status = Ov_WM_DestroyWindow(ctx->window);
    if (status == kov_ok)
        ctx->closing = 1;
    else if (status == kov_invalid_handle)
        ctx->exiting = 1;
}

void prv_notify_launcher(AppCommon *ctx) {
    OV_ASSERT_FATAL(!ctx->unmanaged);
    uint32_t status = kov_ok;
    switch (ctx->lifeState) {
    case kAppLifeForeground:
        status = Ov_Gui_App_NotifyForegroundDone();
        break;
    case kAppLifeBackground:
        status = Ov_Gui_App_NotifyBackgroundDone();
        break;
    case kAppLifeClosing:
        status = Ov_Gui_App_RequestExit(kOvExitReasonRequested);
        break;
    default:
        OV_Assert_Fatal(__FILE__, __LINE__, "NotifyLauncher", "life state", 0);
    }
    OV_ASSERT_LOG(kOvGuiAssertType, kov_ok == status);
}

uint32_t prv_call_message_hook(AppCommon *ctx, int16_t type, int16_t subtype, const void *p) {
    const AppDescriptor *d = ctx->descriptor;
    return d && d->onMessage ? d->onMessage(ctx, type, subtype, p) : kOvMsgNotConsumed;
}

uint32_t prv_call_system_hook(AppCommon *ctx, int16_t type, int16_t subtype, const void *p) {
    // View debug commands are answered by the toolkit glue for every app; a command character
    // the glue does not know goes on to the app's own hooks (the switcher's popup commands).
    if (type == kov_msg_view_debug &&
        Ov_Gui_Glue_HandleDebugCommand(ctx, (uint8_t)subtype, p) == (int)kOvMsgConsumed)
        return kOvMsgConsumed;
    const AppDescriptor *d = ctx->descriptor;
    return d && d->onSystemMessage ? d->onSystemMessage(ctx, type, subtype, p) : kOvMsgNotConsumed;
}

// The app ends at its first foreground; the developer hears why rather than meeting an app
// that never shows.
void prv_report_unopened(AppCommon *ctx, uint32_t status) {
    char text[kUnopenedTextSize];
    snprintf(text, sizeof text, "The app's view cannot be opened (error %u): the app is ended",
             (unsigned)status);
    OV_LOGE("App %u: %s", (unsigned)ctx->processId, text);
    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    if (hooks && hooks->send_console_message)
        hooks->send_console_message(0, nullptr, 0, 0, kOvGuiGlueConsoleKindError, text);
}

void prv_call(void (*hook)(AppCommon *), AppCommon *ctx) {
    if (hook) hook(ctx);
}

// The toolkit draws straight into the shared frame with no offset of its own, so the views
// follow the window: the root `svg` of every view, from the bottom up to the first view that is
// being destroyed, takes the window's position (relative to its parent) as its x and y.
void prv_place_views(AppCommon *ctx) {
    WM_Rect rect = {};
    if (Ov_WM_GetWindowRect(ctx->window, &rect) != kov_ok) {
        OV_ASSERT_FATAL(prv_abandoned(ctx));
        return;
    }
    for (svgml *view = get_view_list(ctx->instance); view; view = view->above) {
        if (view->state & kStateFailed) break;
        if (!view->doc || view->end <= view->first) continue;
        uint8_t *root = get_element(view, view->first, 0);
        if (!root || element_code(root) != kElemSvg) continue;
        // Pixel lengths: the signed pixel count in the low half, no percentage above it.
        svgml_set_u32(root, kPosBoxX, (uint32_t)(uint16_t)rect.x);
        svgml_set_u32(root, kPosBoxY, (uint32_t)(uint16_t)rect.y);
    }
}

// The window message M; answers the result, or kOvMsgNotConsumed to go on to the app's hooks.
uint32_t prv_window_message(AppCommon *ctx, int16_t subtype, const WM_Message *m, uint32_t r,
                            bool *go_on) {
    const AppDescriptor *d = ctx->descriptor;
    if (subtype == kWmSlideEndedSubtype) return prv_call_message_hook(ctx, kov_msg_wm, subtype, m);
    if (ctx->closing) {
        if (m->type == kWmMsgRemoved) ctx->exiting = 1;
        if (m->type == kWmMsgRemoved) ctx->closing = 0;
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
    uint32_t input_result = r == 0 ? kWmInputMonitor : kWmInputTaken;
    switch (m->type) {
    case kWmMsgPaint:
        prv_place_views(ctx);
        Ov_Gui_Glue_Paint(ctx->instance);
        if (!ctx->unmanaged && !ctx->firstFrameSent) {
            Ov_Gui_App_NotifyFirstFrame();
            ctx->firstFrameSent = 1;
        }
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    case kWmMsgUpdate:
        Ov_Gui_Glue_RunTimers(ctx->instance);
        prv_call(d->onUpdate, ctx);
        if (ctx->paused) Ov_Gui_Glue_SendSystemCommand(ctx->instance, kHostCommandResume);
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    case kWmMsgHidden:
        OV_LOGD("App informed of window pause");
        if (!ctx->paused && get_view_list(ctx->instance))
            dispatch_pointer_event(get_view_list(ctx->instance),
                                   Ov_Gui_Glue_GetTimeMs(ctx->instance), kAppEventPause, 0, 0, 0);
        prv_call(d->onPause, ctx);
        ctx->paused = 1;
        return kOvMsgConsumed;
    case kWmMsgShown:
        OV_LOGD("App informed of window resume");
        prv_call(d->onResume, ctx);
        if (!ctx->unmanaged && ctx->paused)
            Ov_Gui_Glue_SendSystemCommand(ctx->instance, kHostCommandResume);
        ctx->paused = 0;
        return kOvMsgConsumed;
    case kWmMsgRemoved:
        ctx->exiting = 1;
        ctx->closing = 0;
        return kOvMsgConsumed;
    case kWmMsgTouch: {
        const WM_TouchPayload touch = WM_GetPayload<WM_TouchPayload>(m);
        const int16_t x = touch.x, y = touch.y;
        const uint32_t kind = touch.kind, time = touch.time;
        bool known = kind == kOvWmTouchDown || kind == kOvWmTouchMove || kind == kOvWmTouchUp ||
                     kind == kWmTouchKindHover || kind == kOvWmTouchCancel;
        if (!ctx->inputDisabled) {
            const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
            const sOvGuiTouchRecord record = {(uint8_t)kind, {}, x, y};
            if (hooks && hooks->record_event) hooks->record_event(1, 2, &record, sizeof record);
            if (kind == kOvWmTouchDown || kind == kOvWmTouchMove)
                Ov_Gui_Glue_PointerDownOrDrag(ctx->instance, time, x, y);
            else if (kind == kOvWmTouchUp)
                Ov_Gui_Glue_PointerUp(ctx->instance, time, x, y);
            else if (kind == kWmTouchKindHover)
                Ov_Gui_Glue_PointerMove(ctx->instance, time, x, y);
            else if (kind == kOvWmTouchCancel)
                Ov_Gui_Glue_PointerCancel(ctx->instance);
        }
        // A managed app captures every touch it is offered (r is 12 there).
        if (known)
            Ov_WM_ReplyInputResult(m, input_result);
        else
            Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
    case kWmMsgButton: {
        const uint32_t code = WM_GetPayload<WM_ButtonPayload>(m).code;
        static const uint16_t kKeys[3] = {kOvGuiGlueKeyUp, kOvGuiGlueKeyBack, kOvGuiGlueKeyDown};
        bool press = code >= 8 && code <= 10, release = code >= 64 && code <= 66;
        if (press || release) {
            if (!ctx->inputDisabled) {
                uint16_t key = kKeys[code & 3u];
                if (press)
                    Ov_Gui_Glue_KeyDown(ctx->instance, key, 0);
                else
                    Ov_Gui_Glue_KeyUp(ctx->instance, key, 0);
            }
            Ov_WM_ReplyInputResult(m, input_result);
        } else {
            Ov_WM_ReplyDefault(m);
        }
        return kOvMsgConsumed;
    }
    case kWmMsgKey: {
        // The key service's own view of the message it posts.
        sOvKeyMessage key;
        static_assert(sizeof key == sizeof *m, "a key message is a window message");
        memcpy(&key, m, sizeof key);
        const uint32_t event = (uint32_t)key.event, code = (uint32_t)key.key_code,
                       modifiers = (uint32_t)key.modifiers;
        if (event != 9 && event != 65) return kOvMsgConsumed;
        if (!ctx->inputDisabled) {
            Ov_ServiceSdl_AcquireGl();
            if (event == 9)
                Ov_Gui_Glue_KeyDown(ctx->instance, (uint16_t)code, modifiers);
            else
                Ov_Gui_Glue_KeyUp(ctx->instance, (uint16_t)code, modifiers);
            Ov_ServiceSdl_ReleaseGl();
        }
        *go_on = true;
        return kOvMsgNotConsumed;
    }
    case kWmMsgFocus: {
        uint32_t state = 0;
        memcpy(&state, m->payload, 4);
        static const char *const kFocus[3] = {"active", "frozen", "inactive"};
        OV_ASSERT_FATAL(state <= 2);
        OV_LOGD("App focus changed to %s.", kFocus[state]);
        *go_on = true;
        return kOvMsgNotConsumed;
    }
    case kWmMsgAodEnter:
    case kWmMsgAodLeave:
        OV_LOGD("App informed of AOD mode %s.", m->type == kWmMsgAodEnter ? "enter" : "exit");
        *go_on = true;
        return kOvMsgNotConsumed;
    case kWmMsgAppEvent: {
        uint64_t value = 0;
        memcpy(&value, m->payload, sizeof value);
        Ov_Gui_Glue_SendSystemCommand(ctx->instance, value);
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
    default:
        Ov_WM_ReplyDefault(m);
        return kOvMsgConsumed;
    }
}

struct RunArgs {
    AppCommon *ctx;
    int16_t type, subtype;
};

// Inside the toolkit's event loop once the toolkit runs one for the instance; a native app
// without views has none, and the handler runs directly.
int prv_run_in_loop(AppCommon *ctx, tOvGuiGlueRunFunction function, void *argument) {
    if (ctx->lattix.callbacks.run) return gravuRunInEventLoop(ctx->instance, function, argument);
    return function(ctx->instance, argument);
}

int prv_run_message(GravuInstance *, void *argument) {
    RunArgs *args = (RunArgs *)argument;
    return (int)Ov_Gui_App_HandleMessage(args->ctx, args->type, args->subtype,
                                         args->ctx->messageBuffer);
}

} // namespace

uint32_t Ov_Gui_App_HandleMessage(AppCommon *ctx, int16_t type, int16_t subtype,
                                  const void *payload) {
    uint32_t r = kOvMsgNotConsumed;
    if (ctx->unmanaged) {
        if (prv_call_system_hook(ctx, type, subtype, payload) == kOvMsgConsumed)
            return kOvMsgConsumed;
        r = prv_call_message_hook(ctx, type, subtype, payload);
        if (r == kOvMsgConsumed) return kOvMsgConsumed;
    }
    uint32_t result = r;
    bool handled = false;
    const AppDescriptor *d = ctx->descriptor;
    if (type == kov_msg_launcher &&
        (subtype == kAppLifecycleForeground || subtype == kAppLifecycleBackground ||
         subtype == kAppLifecycleClose)) {
        if (!ctx->unmanaged) prv_call_message_hook(ctx, type, subtype, payload);
        handled = true;
        result = kOvMsgConsumed;
        if (subtype == kAppLifecycleForeground) {
            if (ctx->lifeState != kAppLifeForeground && ctx->lifeState != kAppLifeClosing) {
                prv_call(d->onForeground, ctx);
                ctx->lifeState = kAppLifeForeground;
            }
            if (!ctx->unmanaged) prv_notify_launcher(ctx);
        } else if (subtype == kAppLifecycleBackground) {
            if (ctx->lifeState != kAppLifeBackground && ctx->lifeState != kAppLifeClosing) {
                prv_call(d->onBackground, ctx);
                ctx->lifeState = kAppLifeBackground;
            }
            if (!ctx->unmanaged) prv_notify_launcher(ctx);
        } else {
            prv_close_window(ctx);
        }
    } else if (type == kov_msg_wm && payload) {
        WM_Message m;
        memcpy(&m, payload, sizeof m);
        bool go_on = false;
        result = prv_window_message(ctx, subtype, &m, r, &go_on);
        handled = !go_on;
        if (go_on) result = r;
    } else if (type == kov_msg_setting_changed && subtype == 0 && payload) {
        uint16_t setting = 0;
        memcpy(&setting, payload, sizeof setting);
        if (setting == kSettingLocale) {
            appCommon_InitLang(ctx, (const AppLangInfo *)d->lang, &ctx->langTableCapacity,
                               &ctx->langTable);
            appCommon_ShareLang(ctx);
            prv_call(d->onLocaleChanged, ctx);
            Ov_Gui_Glue_SendSystemCommand(ctx->instance, kHostCommandReload);
            handled = true;
            result = kOvMsgConsumed;
        }
    }
    if (ctx->unmanaged) return handled ? kOvMsgConsumed : result;
    if (result != kOvMsgConsumed) {
        result = prv_call_system_hook(ctx, type, subtype, payload);
        if (result != kOvMsgConsumed && type != kov_msg_launcher)
            result = prv_call_message_hook(ctx, type, subtype, payload);
    }
    // A hidden app draws no frames, so its closing views end now rather than after their
    // unload animations.
    if (ctx->paused && get_event_loop(ctx->instance)) finish_closing_views(ctx->instance);
    return result;
}

uint32_t Ov_Gui_App_ProcessEvent(AppCommon *ctx, int16_t type, int16_t subtype,
                                 const void *payload) {
    if (payload != ctx->messageBuffer) {
        memcpy(ctx->messageBuffer, payload, ctx->payloadSize);
    }
    RunArgs args = {ctx, type, subtype};
    return (uint32_t)prv_run_in_loop(ctx, prv_run_message, &args);
}

AppCommon *OnCreate(const AppDescriptor *descriptor, uint8_t unmanaged) {
    AppCommon *ctx = appCommon_InitContext(descriptor);
    ctx->unmanaged = unmanaged;
    Ov_Gui_App_EnableToolkitOption12(ctx);
    if (descriptor->mainViewPath) Ov_Gui_App_CreateBaseView(ctx);
    // The key service serves one client, the app in front: the system app, which has no use
    // for desktop keys while it hosts no switcher view, leaves it to the apps.
    if (!unmanaged) OV_ASSERT_FATAL(Ov_ServiceKey_RegisterClient(ctx->queue) == kov_ok);
    char name[10];
    snprintf(name, sizeof name, "app%x", (unsigned)ctx->processId);
    WM_Rect rect = {0, 0, 300, 300};
    ctx->window = Ov_WM_CreateAppWindow(name, &rect, Ov_WM_GetDesktopWindow(), ctx->queue);
    OV_ASSERT_FATAL(ctx->window > 0);
    ctx->lattix.window = ctx->window;
    Ov_WM_ShowWindow(ctx->window, true);
    Ov_WM_SetWindowUserData(ctx->window, (uint64_t)(uintptr_t)ctx->instance);
    Ov_ServiceSdl_SetSnapshotContext(ctx->instance);
    Ov_WM_SetWindowActive(ctx->window, false);
    prv_call(descriptor->onCreate, ctx);
    // A native app (no view paths) draws through the glue callbacks its create hook set.
    bool loaded = descriptor->mainViewPath == nullptr;
    if (!loaded) {
        uint32_t status = Ov_Gui_App_OpenViews(ctx);
        loaded = status == kov_ok;
        if (!loaded) prv_report_unopened(ctx, status);
    }
    if (loaded) {
        // As after the toolkit's first frame: the next touch down is a press.
        ctx->lattix.pointer_released = 1;
        Ov_WM_SetWindowActive(ctx->window, true);
        ctx->lifeState = kAppLifeLoaded;
        if (unmanaged) return ctx;
    } else {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        if (unmanaged) {
            prv_close_window(ctx);
            return ctx;
        }
        ctx->lifeState = kAppLifeClosing;
    }
    for (int attempt = 1; attempt <= kCreatedPosts; attempt++) {
        uint32_t status = Ov_Gui_App_NotifyCreated(ctx->window, ctx->queue);
        if (status == kov_ok) return ctx;
        Ov_Vos_ThreadSleep(kCreatedRetryMs);
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
    }
    prv_close_window(ctx);
    return ctx;
}

void Ov_Gui_App_RunEventLoop(AppCommon *ctx) {
    while (!ctx->exiting) {
        if (prv_abandoned(ctx)) {
            ctx->exiting = 1;
            break;
        }
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        memset(ctx->messageBuffer, 0, ctx->payloadSize);
        uint32_t status =
            Ov_Vos_MsgQueueReceive(ctx->queue, -1, &type, &subtype, &value, ctx->messageBuffer,
                                   (uint32_t)ctx->payloadSize, &length);
        if (status != kov_ok) {
            // A queue that no longer exists was freed by the launcher ending this app.
            if (ctx->exiting || !Ov_Vos_MsgQueueIsValid(ctx->queue)) {
                ctx->exiting = 1;
                break;
            }
            OV_Assert_Fatal(__FILE__, __LINE__, "Ov_Gui_App_RunEventLoop", "receive", 0);
        }
        RunArgs args = {ctx, type, subtype};
        prv_run_in_loop(ctx, prv_run_message, &args);
        Ov_Vos_ThreadKeepAlive();
    }
}

void Ov_Gui_App_OnDestroy(AppCommon *ctx) {
    if (!ctx) return;
    // An app ended from outside had its queue and key channel freed already, and the window
    // service's snapshot instance may be a later launch's now.
    if (!prv_abandoned(ctx)) {
        if (!ctx->unmanaged) OV_ASSERT_FATAL(Ov_ServiceKey_UnregisterClient(ctx->queue) == kov_ok);
        Ov_ServiceSdl_SetSnapshotContext(nullptr);
    }
    Ov_Gui_App_ReleaseContext(ctx);
}

void Ov_Gui_App_Main(const AppDescriptor *descriptor) {
    AppCommon *ctx = OnCreate(descriptor, 0);
    Ov_Gui_App_RunEventLoop(ctx);
    Ov_Gui_App_OnDestroy(ctx);
}

void Ov_Gui_App_SetInputEnabled(AppCommon *ctx, bool on) {
    if (ctx) ctx->inputDisabled = on ? 0 : 1;
}

uint32_t Ov_Gui_App_Exit(AppCommon *ctx) {
    return Ov_Gui_App_ExitWithReason(ctx, kOvExitReasonNormal);
}

uint32_t Ov_Gui_App_ExitWithReason(AppCommon *ctx, uint32_t reason) {
    OV_ASSERT_FATAL(ctx != nullptr);
    if (ctx->unmanaged) return kov_ok;
    OV_ASSERT_FATAL(Ov_Gui_App_RequestExit(reason) == kov_ok);
    return kov_ok;
}

uint32_t Ov_Gui_App_StartWindowSlide(AppCommon *ctx, uint32_t duration_ms) {
    if (!ctx) return kov_invalid_param;
    return Ov_WM_StartWindowSlide(ctx->window, duration_ms);
}

uint32_t Ov_Gui_App_CallMessageHook(AppCommon *ctx, int16_t type, int16_t subtype,
                                    const void *payload) {
    return ctx ? prv_call_message_hook(ctx, type, subtype, payload) : kOvMsgNotConsumed;
}

uint32_t Ov_Gui_App_CallSystemHook(AppCommon *ctx, int16_t type, int16_t subtype,
                                   const void *payload) {
    return ctx ? prv_call_system_hook(ctx, type, subtype, payload) : kOvMsgNotConsumed;
}

uint32_t Ov_Gui_App_EnableToolkitOption12(AppCommon *ctx) {
    if (!ctx || !ctx->instance) return kov_invalid_param;
    set_instance_flag(ctx->instance, 12, true);
    return kov_ok;
}

uint32_t Ov_Gui_App_NotifyCreated(int32_t window, uint32_t queue) {
    sOvLauncherCreatedNotice notice = {Ov_Vos_ProcessGetCurrentId(), (uint32_t)window, queue};
    return prv_notify(kOvLauncherMsgCreated, &notice, sizeof notice);
}

uint32_t Ov_Gui_App_NotifyForegroundDone() {
    sOvLauncherAppNotice notice = {Ov_Vos_ProcessGetCurrentId()};
    return prv_notify(kOvLauncherMsgForegroundDone, &notice, sizeof notice);
}

uint32_t Ov_Gui_App_NotifyBackgroundDone() {
    sOvLauncherAppNotice notice = {Ov_Vos_ProcessGetCurrentId()};
    return prv_notify(kOvLauncherMsgBackgroundDone, &notice, sizeof notice);
}

uint32_t Ov_Gui_App_RequestExit(uint32_t reason) {
    sOvLauncherExitRequest request = {Ov_Vos_ProcessGetCurrentId(), reason, 0};
    return prv_notify(kOvLauncherMsgRequestExit, &request, kOvLauncherAppExitRequestSize);
}

uint32_t Ov_Gui_App_RequestKeepAlive() {
    sOvLauncherAppNotice notice = {Ov_Vos_ProcessGetCurrentId()};
    return prv_notify(kOvLauncherMsgKeepAlive, &notice, sizeof notice);
}

uint32_t Ov_Gui_App_NotifyFirstFrame() {
    sOvLauncherAppNotice notice = {Ov_Vos_ProcessGetCurrentId()};
    return prv_notify(kOvLauncherMsgFirstFrame, &notice, sizeof notice);
}
