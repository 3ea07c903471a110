// GUI thread and system app: the window manager's loop on "GUIQ", and the "GuiSystemApp" thread
// that hosts the launcher on its queue "appq70".
#include "gui/ov_gui.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "gui/ov_gui_app.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "gui/ovgui_popupmgr_host.h"
#include "host/ov_service_sdl.h"
#include "host/sim/ovsys_power_down.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr uint32_t kInitBitGui = 1;
constexpr int16_t kGuiQueueDepth = 20;
constexpr uint8_t kGuiQueuePayload = 32;
constexpr int16_t kSystemQueueDepth = 50;
constexpr uint32_t kLatencyThresholdMs = 100;
constexpr int16_t kShutDown = 102;
constexpr uint32_t kInitPollMs = 10;
constexpr uint32_t kShutdownPollMs = 10;
constexpr uint32_t kSystemAppNotStarted = 8;

std::atomic<uint32_t> s_gui_queue{0};
std::atomic<uint32_t> s_frame_delay{0};
std::atomic<uint32_t> s_system_thread{0};
std::atomic<bool> s_system_running{false};
// The console stops the system app alone (and may start it again): the process goes on.
std::atomic<bool> s_stop_only{false};
// The font engine starts with the first system app and serves every later one.
std::atomic<bool> s_fonts_started{false};
// Set when the system app starts taking its messages: its endpoints (the popups' show events among
// them) are registered by then, so what is sent to them from then on reaches them.
std::mutex s_up_mutex;
std::condition_variable s_up_changed;
bool s_system_up = false;
const AppDescriptor *s_switcher_descriptor;
AppDescriptor s_system_descriptor;
void (*s_switcher_create)(AppCommon *);

void *prv_allocate(uint64_t size) {
    return malloc(size);
}

// The system app's own descriptor while no switcher registers one: no view, no hooks.
AppDescriptor prv_plain_system_app() {
    AppDescriptor descriptor = {};
    descriptor.allocate = prv_allocate;
    return descriptor;
}

void prv_system_create(AppCommon *ctx) {
    Ov_Gui_Launcher_Start(ctx->queue);
    if (s_switcher_create) s_switcher_create(ctx);
    Ovgui_Popupmgr_Host_Start(ctx);
}

void prv_set_system_up(bool up) {
    {
        std::lock_guard<std::mutex> lock(s_up_mutex);
        s_system_up = up;
    }
    s_up_changed.notify_all();
}

void prv_system_app_main(void *) {
    Ovsys_InitTracking_WaitAll();
    Ov_Vfs_Init("apps/112/", "/private/data/");
    while (!Ovsys_InitTracking_NoInitThread()) Ov_Vos_ThreadSleep(kInitPollMs);
    s_system_descriptor = s_switcher_descriptor ? *s_switcher_descriptor : prv_plain_system_app();
    if (s_system_descriptor.queueDepth < kSystemQueueDepth)
        s_system_descriptor.queueDepth = kSystemQueueDepth;
    s_switcher_create = s_system_descriptor.onCreate;
    s_system_descriptor.onCreate = prv_system_create;
    // The queue is known before the create hook starts the launcher, so apps can report to it.
    AppCommon *ctx = OnCreate(&s_system_descriptor, 1);
    Ov_Gui_SystemApp_SetQueue(ctx->queue);
    int32_t flags = 0;
    OV_ASSERT_FATAL(Ovsys_PowerDown_RegisterParticipant(0, (int32_t)ctx->queue, kov_msg_launcher,
                                                        kShutDown, &flags) == kov_ok &&
                    flags != 0);
    const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
    // A switcher launches the start-up app or the clock face itself once its view is loaded.
    if (!s_switcher_descriptor && hooks && hooks->startup_app) {
        bool clock = false;
        uint32_t app = hooks->startup_app(&clock);
        if (app != kOvAppIdNone && !clock)
            Ov_Gui_Launcher_LaunchApp(app, 0, kOvLaunchSourceStartup, 0, nullptr);
    }
    prv_set_system_up(true);
    while (!ctx->exiting) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        memset(ctx->messageBuffer, 0, ctx->payloadSize);
        uint32_t status =
            Ov_Vos_MsgQueueReceive(ctx->queue, -1, &type, &subtype, &value, ctx->messageBuffer,
                                   (uint32_t)ctx->payloadSize, &length);
        if (status != kov_ok) {
            if (ctx->exiting) break;
            OV_Assert_Fatal(__FILE__, __LINE__, "ProcessEvents", "receive", 0);
        }
        if (type == kov_msg_timer && Ov_Vos_TimeGetMs() - value > kLatencyThresholdMs)
            OV_ASSERT_REPORT(2, "Ov_Vos_TimeLe(latency, SYSAPP_MSG_LATENCY_THRESHOLD)");
        if (Ov_Gui_Launcher_ProcessEvent(type, subtype, ctx->messageBuffer, length) ==
            kOvMsgConsumed)
            continue;
        // A switcher sees the messages before the popup manager and hands on what it leaves;
        // window messages go to the popup host first (its arrangement runs before each frame).
        if (s_switcher_descriptor && type != kov_msg_wm) {
            if (Ov_Gui_App_ProcessEvent(ctx, type, subtype, ctx->messageBuffer) != kOvMsgConsumed)
                Ovgui_Popupmgr_Host_ProcessEvent(ctx, type, subtype, ctx->messageBuffer);
            continue;
        }
        if (Ovgui_Popupmgr_Host_ProcessEvent(ctx, type, subtype, ctx->messageBuffer) ==
            kOvMsgConsumed)
            continue;
        Ov_Gui_App_ProcessEvent(ctx, type, subtype, ctx->messageBuffer);
        Ov_Vos_ThreadKeepAlive();
    }
    prv_set_system_up(false);
    Ov_Gui_Launcher_Stop();
    Ov_Gui_SystemApp_SetQueue(0);
    if (s_stop_only.load()) {
        // Everything the system app made goes, so that a later start begins afresh; the
        // console and the window go on.
        Ovgui_Popupmgr_Host_Stop(ctx);
        Ov_Gui_App_OnDestroy(ctx);
        s_system_running.store(false);
        return;
    }
    s_system_running.store(false);
    // The whole process ends with the system app; other threads still run, so no exit handlers.
    // A console command (the "quit" that asked for this end) gets to write its result first.
    if (const sOvGuiHooks *hooks = Ov_Gui_GetHooks(); hooks && hooks->console_flush)
        hooks->console_flush();
    fflush(nullptr);
    _exit(0);
}

const sOvVosThreadDesc kSystemAppThread = {0, "GuiSystemApp", prv_system_app_main, 5000, 14, 112,
                                           1};

} // namespace

void Ov_Gui_SystemApp_SetSwitcher(const AppDescriptor *descriptor) {
    s_switcher_descriptor = descriptor;
}

void Ov_Gui_SetFrameDelay(uint32_t ms) {
    s_frame_delay.store(ms);
}

void Ov_Gui_GetFrameStats(uint32_t *a, uint32_t *b, uint32_t *c, uint32_t *d) {
    for (uint32_t *out : {a, b, c, d})
        if (out) *out = 0;
}

void Ov_Gui_SystemApp_Launch() {
    if (!s_fonts_started.exchange(true)) OV_ASSERT_FATAL(Ov_Gui_FontInit() == kov_ok);
    // The locale's families stand behind the aliases and the empty family (the default face),
    // and its fall-back faces draw what a face lacks: without them such texts draw nothing.
    OV_ASSERT_FATAL(Ov_Gui_FontSetLocale(Uifwk_I18n_SysLocaleGet()) == kov_ok);
    uint32_t handle = 0;
    s_stop_only.store(false);
    s_system_running.store(true);
    if (Ov_Vos_ThreadCreate(&kSystemAppThread, nullptr, &handle) != kov_ok) {
        OV_Assert_Fatal(__FILE__, __LINE__, "Ov_Gui_SystemApp_Launch", "thread", 0);
    }
    s_system_thread.store(handle);
}

bool Ov_Gui_SystemApp_WaitUp(uint32_t timeout_ms) {
    std::unique_lock<std::mutex> lock(s_up_mutex);
    return s_up_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [] { return s_system_up; });
}

uint32_t Ov_Gui_SystemApp_IsRunning(uint8_t *out_running) {
    if (!out_running) return kov_invalid_param;
    *out_running = s_system_running.load() ? 1 : 0;
    return s_system_thread.load() ? kov_ok : kSystemAppNotStarted;
}

uint32_t Ov_Gui_SystemApp_Shutdown(uint32_t wait_ms) {
    if (!s_system_thread.load()) return kSystemAppNotStarted;
    uint32_t started = Ov_Vos_TickGetMs();
    if (s_system_running.load()) {
        // A system app that is still starting has no launcher yet to take the shut-down
        // message: it is given the wait to come up first.
        Ov_Gui_SystemApp_WaitUp(wait_ms);
        s_stop_only.store(true);
        // A shut-down message that did not reach the system app (its queue stayed full) would
        // leave it running while the caller waits for its end.
        eOvStatus posted = Ov_Gui_Launcher_ExitForegroundApp();
        if (posted != kov_ok && s_system_running.load()) {
            s_stop_only.store(false);
            OV_ASSERT_REPORT(14, "Ov_Gui_Launcher_ExitForegroundApp() == kov_ok");
            return posted;
        }
    }
    while (s_system_running.load() && Ov_Vos_TickGetMs() - started < wait_ms)
        Ov_Vos_ThreadSleep(kShutdownPollMs);
    if (s_system_running.load()) {
        OV_ASSERT_REPORT(14, "false");
        return kov_timeout;
    }
    s_system_thread.store(0);
    return kSystemAppNotStarted;
}

void Ov_Gui_RunLoop(uint32_t queue) {
    uint8_t payload[kGuiQueuePayload];
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint32_t status = Ov_Vos_MsgQueueReceive(queue, 0, &type, &subtype, &value, payload,
                                                 sizeof payload, &length);
        if (status == kov_ok) {
            Ov_WM_ProcessMessage(type, subtype, value, payload);
            continue;
        }
        OV_ASSERT_FATAL(status == kov_queue_empty);
        Ov_WM_CompleteDisplayTransition();
        WM_RemoveDeletedWindows();
        if (Ov_WM_IsDisplayOn() || Ov_WM_IsAodActive()) {
            Ov_WM_RecordLatencyMark(7);
            // A frame is drawn and presented in one hold of the frame lock: whoever draws on
            // the frame buffer between frames (Ov_WM_RunBetweenFrames) never sees it half done.
            WM_LockOther(&g_wm_frame_lock);
            WM_Rect r = Ov_WM_DrawFrame(0, Ov_ServiceSdl_GetFrameBufferId(), false, true);
            if (r.w != 0 && r.h != 0) {
                Ov_WM_RecordLatencyMark(8);
                Ov_ServiceSdl_PresentFrame(&r);
                Ov_WM_RecordLatencyMark(9);
            }
            Ov_Vos_MutexUnlock(&g_wm_frame_lock);
            uint32_t delay = s_frame_delay.load();
            if (delay) Ov_Vos_ThreadSleep(delay);
        }
        WM_RequestRedraw(false);
        Ov_Vos_ThreadKeepAlive();
        status = Ov_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &value, payload, sizeof payload,
                                        &length);
        OV_ASSERT_FATAL(status == kov_ok);
        Ov_WM_ProcessMessage(type, subtype, value, payload);
    }
}

void Ov_Gui_ThreadMain(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("GUIQ", kGuiQueueDepth, kGuiQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    s_gui_queue.store((uint32_t)queue);
    Ov_WM_Init((uint32_t)queue);
    OV_ASSERT_FATAL(Ovsys_InitTracking_MarkDone(kInitBitGui) == kov_ok);
    Ovsys_InitTracking_WaitAll();
    Ov_Gui_SystemApp_Launch();
    Ov_Gui_RunLoop((uint32_t)queue);
}

void Ov_Gui_Thread(void *argument) {
    Ov_Gui_ThreadMain(argument);
}
