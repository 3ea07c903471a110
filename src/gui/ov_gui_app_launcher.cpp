// The launcher: the running and pending app slots, the launch state machine, the one-second
// watchdog and the state notices to the switcher, the app and the control peer.
#include "gui/ov_gui_app_launcher.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_hooks.h"
#include "host/ovsys_process_mgr.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// A wait for the lock that lasts longer than this ends in a fatal assert in prv_lock, so no lock
// holder may block for anything near ten seconds.
constexpr uint32_t kLockTimeoutMs = 10000;
constexpr uint32_t kTickMs = 1000;
constexpr int16_t kTickSubtype = 1;
// Counted in watchdog ticks, so about ten seconds without an answer. Ticks 1 to 3 pass quietly, 4
// to 9 each raise an assert report, and the tenth terminates the app.
constexpr uint8_t kUnresponsiveTicks = 10;
constexpr uint8_t kReportFromTick = 4;
// Launches by uuid that an app may ask for within one window; the fourth inside kRateWindowS is
// refused.
constexpr uint32_t kRateLimit = 3;
constexpr uint32_t kRateWindowS = 30;
constexpr uint32_t kInstalledLast = 111;

constexpr eOvStatus kNotStarted = kov_not_ready;
// ProcessEvent returns this for the shut-down message in place of kOvMsgConsumed, so its caller
// can tell a shutdown from an ordinary handled message.
constexpr uint32_t kShutDownAnswer = 5;

// The one app that has a process. The fields mean something only while inUse is set;
// prv_free_running empties the slot as a whole.
struct RunningAppSlot {
    uint32_t appId;
    int16_t processId;
    // Compared by range as well as by value: Backgrounding to Foreground must stay contiguous, and
    // so must Created to ExitRequested. A new state placed inside either range changes who may be
    // asked to exit and what counts as running.
    uint32_t state;
    uint32_t mode;
    uint32_t launchSource;
    uint32_t animation;
    uint32_t exitReason;
    uint32_t window;
    // Stays 0 from process creation until the app's created notice brings it. While it is 0,
    // prv_set_state sends the app nothing and GetAppQueue finds no queue.
    uint32_t queue;
    // Watchdog ticks since the app last answered. The created, foreground-done and background-done
    // messages set it back to 0, and a keep-alive does so once.
    uint8_t ticks;
    uint8_t keepAliveUsed;
    uint8_t inUse;
    uint32_t launchTime;
    uint32_t exitRequestTime;
};

// The single launch that waits for the running slot to empty. A later request replaces it, unless
// that request comes from the switcher.
struct PendingAppSlot {
    uint32_t appId;
    uint32_t mode;
    uint32_t launchSource;
    uint32_t animation;
    uint8_t inUse;
    uint32_t requestTime;
    // A deep copy owned by the slot, or null; release it with prv_free_argv.
    char **argv;
};

// State of the launcher as a whole. Start and Stop both wipe it, so timings, rate counters and the
// launch serial do not carry over a restart.
struct Launcher {
    bool started;
    uint32_t queue;
    uint32_t timer;
    RunningAppSlot running;
    PendingAppSlot pending;
    // Holds an exit asked for while the app was in kLauncherCreated, when it had no queue to be
    // told through. prv_on_created carries it out.
    uint32_t rememberedExit; // app id, 0 none
    uint32_t launchDuration;
    uint32_t exitDuration;
    uint32_t rateStart;
    uint32_t rateCount;
    uint32_t appTimeout;
    // Counts the launches into the running slot (0 is never used): the close and exit-request
    // messages the launcher posts to itself carry the launch they are aimed at, so one that
    // arrives after that launch ended never reaches a later launch of the same app.
    uint32_t launchSerial;
    // True from kLauncherCreated to kLauncherTerminated. The asserts in prv_set_state use it to
    // prove that no second process is created before the first has been reported as ended.
    bool creating;
    bool firstFrameDrawn;
    bool shuttingDown;
};

Launcher s_l;
// Guards s_l. The prv_ helpers expect the caller to hold it, apart from prv_move, which takes it
// itself. Hooks reached from those helpers run with the lock held.
sOvVosMutex s_lock;

// Falls back to an empty table when no hooks are registered, so callers need to test only the
// single hook they want and never the table.
const sOvGuiHooks *prv_hooks() {
    static const sOvGuiHooks none = {};
    const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
    return hooks ? hooks : &none;
}

void prv_lock() {
    if (Ov_Vos_MutexLock(&s_lock, kLockTimeoutMs) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, "Launcher", "LAUNCHER lock", 0);
}

void prv_unlock() {
    Ov_Vos_MutexUnlock(&s_lock);
}

// Frees the strings up to the null terminator and then the array. Null is accepted, which lets
// slots without arguments take the same path.
void prv_free_argv(char **argv) {
    if (!argv) return;
    for (char **a = argv; *a; a++) free(*a);
    free(argv);
}

// A null list stays null, so "no arguments" remains distinct from an empty list. Running out of
// memory is fatal, and the result is never a partial copy.
char **prv_copy_argv(const char *const *argv) {
    if (!argv) return nullptr;
    size_t n = 0;
    while (argv[n]) n++;
    // One extra zeroed entry serves as the terminator that prv_free_argv looks for: for {"a",
    // "b"}, n is 2 and three pointers are allocated.
    char **copy = (char **)calloc(n + 1, sizeof(char *));
    OV_ASSERT_FATAL(copy != nullptr);
    for (size_t i = 0; i < n; i++) {
        copy[i] = strdup(argv[i]);
        OV_ASSERT_FATAL(copy[i] != nullptr);
    }
    return copy;
}

// Frees the argument copy too. A caller that wants to keep the arguments must take the pointer and
// null it in the slot first, as prv_run_pending does.
void prv_free_pending() {
    prv_free_argv(s_l.pending.argv);
    s_l.pending = PendingAppSlot{};
    s_l.pending.appId = kOvAppIdNone;
}

void prv_free_running() {
    s_l.running = RunningAppSlot{};
    s_l.running.appId = kOvAppIdNone;
}

// Sends a lifecycle message to the running app's queue and returns the send status. It does not
// touch the state: callers decide whether to call prv_set_state.
eOvStatus prv_send_lifecycle(int16_t subtype) {
    eOvStatus status = Ov_Vos_MsgQueueSend(s_l.running.queue, kov_msg_launcher, subtype,
                                           Ov_Vos_TimeGetMs(), nullptr, 0);
    if (status == kov_queue_full) {
        OV_LOGA("App %u has a full message queue", s_l.running.appId);
        if (prv_hooks()->devbridge_initialised && prv_hooks()->devbridge_initialised() &&
            prv_hooks()->devbridge_console_error)
            prv_hooks()->devbridge_console_error(
                "App msg queue full, see https://dev.orvek.example/docs/app-queues for "
                "recommendations.");
    } else if (status == kov_invalid_param) {
        // The queue was rejected, so the app cannot be reached and should exit. The request is
        // posted to the launcher's own queue rather than carried out here, because callers may set
        // a new state right after this returns and would overwrite kLauncherExitRequested. The
        // serial keeps it from hitting a later launch.
        sOvLauncherExitRequest request = {s_l.running.appId, kOvExitReasonRequested,
                                          s_l.launchSerial};
        Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kOvLauncherMsgRequestExit,
                            Ov_Vos_TimeGetMs(), &request, sizeof request);
    }
    return status;
}

// The common path for state changes: it stores the state, then tells the system queue, the app and
// the hook. The notices copy from the slot, so set animation, exitReason and launchSource before
// calling, and free the slot only afterwards.
void prv_set_state(uint32_t state) {
    RunningAppSlot &r = s_l.running;
    // Setting the current state again sends no notices, so listeners see real changes only.
    if (r.state == state) return;
    r.state = state;
    // The last field depends on the state: the exit reason for kLauncherExitRequested, the launch
    // source for the others.
    sOvLauncherStateNotice notice = {r.appId, state, r.animation,
                                     state == kLauncherExitRequested ? r.exitReason
                                                                     : r.launchSource};
    // The switcher runs on the system app's queue.
    Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kAppLifecycleStateNotice, Ov_Vos_TimeGetMs(),
                        &notice, sizeof notice);
    if (r.queue) {
        // The app learns only the new state; the id, animation and reason fields stay 0.
        sOvLauncherStateNotice app_notice = {0, state, 0, 0};
        Ov_Vos_MsgQueueSend(r.queue, kov_msg_launcher, kAppLifecycleStateNotice, Ov_Vos_TimeGetMs(),
                            &app_notice, sizeof app_notice);
    }
    if (prv_hooks()->notify_app_state) prv_hooks()->notify_app_state(r.appId, state);
    if (state == kLauncherCreated) {
        OV_ASSERT_FATAL(!s_l.creating);
        s_l.creating = true;
    }
    if (state == kLauncherTerminated) {
        // When an app launched with the startup source ends, the launcher shuts down with it. This
        // is posted, so it is handled after the current termination has emptied the slot.
        if (r.launchSource == kOvLaunchSourceStartup) {
            Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kOvLauncherMsgShutDown,
                                Ov_Vos_TimeGetMs(), nullptr, 0);
        }
        OV_ASSERT_FATAL(s_l.creating);
        s_l.creating = false;
        // During a shutdown the system queue is told to close only once the running app has ended.
        // The shut-down handler sends the same message itself when there was no app to wait for.
        if (s_l.shuttingDown)
            OV_ASSERT_FATAL(Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kAppLifecycleClose,
                                                Ov_Vos_TimeGetMs(), nullptr, 0) == kov_ok);
    }
}

const char *prv_reason_text(uint32_t reason) {
    switch (reason) {
    case kOvExitReasonUnresponsive:
        return "Unresponsive";
    case kOvExitReasonMemoryFault:
        return "Memory fault (stack overflow?)";
    case kOvExitReasonBadSyscall:
        return "Bad syscall";
    case kOvExitReasonUnknown:
        return "Unknown error";
    default:
        return "Unresponsive";
    }
}

// Ends the running launch at once: it reports the state, then empties the slot. It does not start
// the pending app; prv_run_pending does that at the end of the next ProcessEvent, or of the
// current one if called from there.
void prv_terminate(uint32_t reason) {
    RunningAppSlot &r = s_l.running;
    // Makes a repeated call, or one without a running app, do nothing, so the notices and the
    // creating assert in prv_set_state are reached once for each launch.
    if (!r.inUse || r.state == kLauncherTerminated) return;
    uint32_t app = r.appId;
    if (prv_hooks()->is_js_app && prv_hooks()->is_js_app(app) && prv_hooks()->devbridge_app_closed)
        prv_hooks()->devbridge_app_closed(app);
    // An app ended from here (not by its own exit) still runs: it is abandoned and everything
    // it holds is freed now, so its thread can never answer for a later launch and a relaunch
    // finds no window, queue or timer of the old one.
    bool still_running = reason == kOvExitReasonUnresponsive || reason == kOvExitReasonTerminated;
    // Must come before prv_free_running, since the notices and the startup check read the app id
    // and launch source from the slot.
    prv_set_state(kLauncherTerminated);
    // Only failures are logged and shown on the developer console. Normal, requested and forced
    // ends pass without a message.
    if (reason == kOvExitReasonUnresponsive || reason == kOvExitReasonMemoryFault ||
        reason == kOvExitReasonBadSyscall || reason == kOvExitReasonUnknown) {
        OV_LOGA("Terminating app_id %u: %s", app, prv_reason_text(reason));
        if (prv_hooks()->devbridge_initialised && prv_hooks()->devbridge_initialised() &&
            prv_hooks()->devbridge_console_error) {
            char text[96];
            snprintf(text, sizeof text, "Terminating app: %s", prv_reason_text(reason));
            prv_hooks()->devbridge_console_error(text);
        }
    }
    s_l.exitDuration = Ov_Vos_TimeGetMs() - r.exitRequestTime;
    if (still_running) Ovsys_ProcessMgr_AbandonApp(app);
    prv_free_running();
    s_l.rememberedExit = 0;
}

// A launch serial of 0 aims at whatever launch of the app is running or pending; any other
// only at the running launch with that serial.
void prv_request_exit(uint32_t app, uint32_t time, uint32_t reason, uint32_t serial = 0) {
    if (app < 1 || app > kOvAppIdSystemLast) return;
    RunningAppSlot &r = s_l.running;
    // Example: an exit is posted for launch 7, the app then ends and is started again as launch 8.
    // The ids match but 7 is not 8, so the new launch keeps running.
    if (serial != 0 && !(r.inUse && r.appId == app && s_l.launchSerial == serial)) {
        OV_LOGD("Launcher: exit request for an ended launch of app_id %u dropped", app);
        return;
    }
    if (r.inUse && r.appId == app) {
        // For an app that is already exiting this is the only effect: the reason is updated, and
        // no second notice is sent.
        r.exitReason = reason;
        if (r.state >= kLauncherBackgrounding && r.state <= kLauncherForeground) {
            r.exitRequestTime = time;
            // The switcher closes the app (Ov_Gui_Launcher_CloseApp) once its exit animation
            // has run; should it not, the watchdog asks the app to close after a second.
            prv_set_state(kLauncherExitRequested);
        } else if (r.state == kLauncherCreated) {
            // The app has no queue yet and cannot be closed. Only the id is kept, and
            // prv_on_created acts on it as soon as the app reports in.
            s_l.rememberedExit = app;
            r.exitRequestTime = time;
        }
    } else if (s_l.pending.inUse && s_l.pending.appId == app) {
        // A launch that has not begun has no process to end, so asking it to exit just cancels it.
        prv_free_pending();
    }
}

// Starts the app, changes the state of a running one, or queues the request. The loop serves
// relaunches: the first pass asks the running app to exit, which sets kLauncherExitRequested, and
// the second pass then finds it exiting, stores the request as pending and returns
// kOvLauncherPending.
eOvStatus prv_launch(uint32_t app, uint32_t mode, uint32_t source, uint32_t time,
                     uint32_t animation, const char *const *argv) {
    for (;;) {
        if (app < 1 || app > kOvAppIdSystemLast) return kov_invalid_param;
        // Once a shutdown has begun nothing new may start, pending launches included. Otherwise
        // the system would wait on an app that nobody closes.
        if (s_l.shuttingDown) return kNotStarted;
        RunningAppSlot &r = s_l.running;
        // The slot is taken by another app, or by this one on its way out, so the request has to
        // wait.
        if (r.inUse && (r.appId != app || r.state == kLauncherExitRequested)) {
            // A request from the switcher never displaces a launch that already waits, whereas
            // other sources replace it.
            if (s_l.pending.inUse && source == kOvLaunchSourceSwitcher) return kOvLauncherPending;
            if (s_l.pending.inUse) {
                OV_ASSERT_LOG(kOvGuiAssertType, s_l.pending.appId == app);
                prv_free_pending();
            }
            s_l.pending.appId = app;
            s_l.pending.mode = mode;
            s_l.pending.launchSource = source;
            s_l.pending.animation = animation;
            s_l.pending.requestTime = time;
            // The caller's array is only borrowed for this call, while the pending launch outlives
            // it.
            s_l.pending.argv = prv_copy_argv(argv);
            s_l.pending.inUse = 1;
            return kOvLauncherPending;
        }
        if (r.inUse && r.appId == app) {
            switch (r.state) {
            case kLauncherCreating:
                break;
            case kLauncherCreated:
                OV_LOGI("Launcher: Already launching app (app_id %u) with animation %hhu'\r\n", app,
                        (uint8_t)animation);
                // The process exists but has not reported in. Updating the slot is enough, because
                // prv_on_created reads the mode to choose between foreground and background.
                r.mode = mode;
                r.animation = animation;
                return kov_ok;
            case kLauncherForegrounding:
            case kLauncherForeground:
                if (mode == 1) {
                    OV_LOGI("Launcher: Backgrounding foregrounding app (app_id %u) with animation "
                            "%hhu'\r\n",
                            app, (uint8_t)animation);
                    eOvStatus status = prv_send_lifecycle(kAppLifecycleBackground);
                    prv_set_state(kLauncherBackgrounding);
                    return status;
                }
                OV_LOGI("Launcher: Relaunch foreground app (app_id %u) with animation %hhu'\r\n",
                        app, (uint8_t)animation);
                prv_request_exit(app, time, kOvExitReasonRequested);
                continue;
            case kLauncherBackgrounding:
            case kLauncherBackground:
                if (mode == 1) {
                    prv_request_exit(app, time, kOvExitReasonRequested);
                    OV_LOGI(
                        "Launcher: Relaunch background app (app_id %u) with animation %hhu'\r\n",
                        app, (uint8_t)animation);
                    continue;
                }
                OV_LOGI("Launcher: Foregrounding background app (app_id %u) with animation "
                        "%hhu'\r\n",
                        app, (uint8_t)animation);
                {
                    eOvStatus status = prv_send_lifecycle(kAppLifecycleForeground);
                    prv_set_state(kLauncherForegrounding);
                    return status;
                }
            default:
                OV_Assert_Fatal(__FILE__, __LINE__, "LaunchApp", "state", 0);
            }
        } else {
            // Clears what the previous launch left behind, above all window, queue and ticks,
            // which remain 0 until the created notice arrives.
            r = RunningAppSlot{};
            r.appId = app;
            r.state = kLauncherCreating;
            r.launchSource = source;
            r.exitReason = kOvExitReasonRequested;
            r.inUse = 1;
            r.launchTime = time;
            // Skips 0 when the counter wraps: after 4294967295 the next serial is 1. A serial of 0
            // in an exit request means whichever launch of the app there is, so no launch may
            // carry it.
            if (++s_l.launchSerial == 0) s_l.launchSerial = 1;
            s_l.firstFrameDrawn = false;
            s_l.appTimeout = 0;
        }
        r.mode = mode;
        r.animation = animation;
        // A launch that did not come from an app gives apps a fresh allowance for the rate limit
        // in LaunchAppByUuid.
        if (source != kOvLaunchSourceApp) {
            s_l.rateCount = 0;
            s_l.rateStart = Ov_Vos_TimeGetSeconds();
        }
        uint32_t begin = Ov_Vos_TimeGetMs();
        int16_t pid = 0;
        // The arguments must not be needed once this returns, since prv_run_pending frees its copy
        // right after prv_launch.
        uint32_t status = Ovsys_ProcessMgr_LaunchApp(app, nullptr, argv, &pid);
        OV_LOGD("Launcher: Process creation of app_id %u took %ums. Status:%d.", app,
                Ov_Vos_TimeGetMs() - begin, (int)status);
        if (status == kov_ok) {
            r.processId = pid;
            OV_LOGD("Sending app launch notification for app_id %u", app);
            // Created means only that the process exists. Foreground or background follows when
            // the app's created notice arrives.
            prv_set_state(kLauncherCreated);
            return kov_ok;
        }
        OV_ASSERT_REPORT(kOvGuiAssertType, "false && kov_app_state_creation_failed");
        // The notices go out while the slot still holds the app id; the slot is then emptied so
        // the next launch can use it.
        prv_set_state(kLauncherCreationFailed);
        prv_free_running();
        return (eOvStatus)status;
    }
}

// Starts the waiting launch once the running slot is empty. ProcessEvent calls it after every
// event, whatever emptied the slot.
void prv_run_pending() {
    if (s_l.running.inUse || !s_l.pending.inUse) return;
    PendingAppSlot p = s_l.pending;
    // Moves ownership of the arguments to the local copy, so that prv_free_pending does not free
    // them before the launch uses them. They are freed at the end, whether or not the launch took
    // place.
    s_l.pending.argv = nullptr;
    prv_free_pending();
    // The app may have been removed while it waited; its launch is then dropped. Without the hook,
    // apps count as installed.
    bool installed = !prv_hooks()->is_installed || prv_hooks()->is_installed(p.appId);
    // Passes the original request time, so the launch duration includes the wait. Requested at
    // 1000 ms, started at 1400 and reported created at 1600 gives 600 ms.
    if (installed) prv_launch(p.appId, p.mode, p.launchSource, p.requestTime, p.animation, p.argv);
    prv_free_argv(p.argv);
}

// Filters messages that name their sender: one from an app that is not in the running slot raises
// assert reports and must be ignored by the caller.
bool prv_is_running_app(uint32_t app) {
    if (app < 1 || app > kInstalledLast || !s_l.running.inUse || s_l.running.appId != app) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "0");
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return false;
    }
    return true;
}

void prv_on_created(const sOvLauncherCreatedNotice &notice) {
    RunningAppSlot &r = s_l.running;
    // Accepts the notice only as the answer to a fresh process, so a repeated one cannot replace
    // the window and queue of an app already in use.
    if (r.state != kLauncherCreated) return;
    r.window = notice.window;
    r.queue = notice.queue;
    r.ticks = 0;
    r.keepAliveUsed = 0;
    s_l.launchDuration = Ov_Vos_TimeGetMs() - r.launchTime;
    if (s_l.rememberedExit == r.appId) {
        s_l.rememberedExit = 0;
        // prv_request_exit acts only on states from Backgrounding to Foreground. Left in
        // kLauncherCreated, the request would merely be remembered again and the app would never
        // exit.
        r.state = kLauncherForeground; // no message to the app
        prv_request_exit(r.appId, Ov_Vos_TimeGetMs(), kOvExitReasonRequested);
        return;
    }
    if (r.mode == 1) {
        // The state moves only if the message was sent. If not, the app stays in kLauncherCreated
        // and the watchdog goes on counting against it.
        if (prv_send_lifecycle(kAppLifecycleBackground) == kov_ok)
            prv_set_state(kLauncherBackgrounding);
    } else if (prv_send_lifecycle(kAppLifecycleForeground) == kov_ok) {
        prv_set_state(kLauncherForegrounding);
    }
}

void prv_handle_tick(int16_t subtype) {
    if (subtype != kTickSubtype) return;
    // Armed again before the early returns below, so the ticking goes on while no app runs and
    // after one has been terminated.
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_l.timer, kTickMs) == kov_ok);
    RunningAppSlot &r = s_l.running;
    if (!r.inUse) return;
    r.ticks++;
    if (r.ticks >= kUnresponsiveTicks) {
        prv_terminate(kOvExitReasonUnresponsive);
        return;
    }
    if (r.ticks >= kReportFromTick) OV_ASSERT_REPORT(kOvGuiAssertType, "false");
    // Repeats the message that fits the current state every second. A live app answers with
    // foreground-done or background-done, which resets the ticks; this doubles as the check that
    // it still responds.
    if (r.state == kLauncherBackgrounding || r.state == kLauncherBackground)
        prv_send_lifecycle(kAppLifecycleBackground);
    else if (r.state == kLauncherForegrounding || r.state == kLauncherForeground)
        prv_send_lifecycle(kAppLifecycleForeground);
    else if (r.state == kLauncherExitRequested)
        prv_send_lifecycle(kAppLifecycleClose);
}

} // namespace

// Takes the system app's queue, which receives the timer ticks, the process exits and the
// launcher's messages to itself. Calling it while started is fatal.
void Ov_Gui_Launcher_Start(uint32_t queue) {
    OV_ASSERT_FATAL(!s_l.started);
    s_l = Launcher{};
    prv_free_running();
    prv_free_pending();
    s_l.queue = queue;
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "LAUNCHER") == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&s_l.timer, (int32_t)queue, kTickSubtype) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelNow(s_l.timer, kTickMs) == kov_ok);
    OV_ASSERT_FATAL(Ovsys_ProcessMgr_RegisterExitQueue(queue) == kov_ok);
    // Set last, so that the public calls turn requests away until the lock, the timer and the exit
    // registration exist.
    s_l.started = true;
}

// Releases what Start acquired; calling it when not started does nothing. A running app is not
// ended, its slot is merely forgotten, so close it beforehand if it must be gone.
void Ov_Gui_Launcher_Stop() {
    if (!s_l.started) return;
    prv_lock();
    s_l.started = false;
    Ov_Vos_TimerDelete(s_l.timer);
    Ovsys_ProcessMgr_UnregisterExitQueue(s_l.queue);
    prv_free_pending();
    prv_unlock();
    Ov_Vos_MutexDelete(&s_lock);
    s_l = Launcher{};
}

// Dispatches the messages of the system app's queue that concern the launcher and drives most
// state changes. The return value tells the caller whether the message was used up.
uint32_t Ov_Gui_Launcher_ProcessEvent(int16_t type, int16_t subtype, const void *payload,
                                      uint32_t length) {
    if (!s_l.started) return kOvMsgNotConsumed;
    uint32_t answer = kOvMsgNotConsumed;
    prv_lock();
    if (type == kov_msg_timer) {
        if (subtype == kTickSubtype) {
            prv_handle_tick(subtype);
            answer = kOvMsgConsumed;
        }
    } else if (type == kov_msg_process) {
        OV_ASSERT_LOG(kOvGuiAssertType, 0 == subtype);
        const auto notice = Ov_Vos_MsgPayload<sOvProcessExitNotice>(payload, length);
        // Only the exit of the app in the running slot ends a launch. The exit of another app is
        // reported and otherwise ignored.
        if (s_l.running.inUse && s_l.running.appId == notice.app_id) {
            // A notice too short to carry a status counts as 0, which maps to a normal exit.
            uint32_t status = length >= sizeof notice ? notice.status : 0;
            // Statuses without an entry here become a normal exit. Example: 12 becomes a memory
            // fault, which prv_terminate logs, while 11 becomes a requested exit and ends quietly.
            uint32_t reason = status == 10   ? kOvExitReasonBadSyscall
                              : status == 11 ? kOvExitReasonRequested
                              : status == 12 ? kOvExitReasonMemoryFault
                                             : kOvExitReasonNormal;
            prv_terminate(reason);
        } else {
            OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        }
        answer = kOvMsgConsumed;
    } else if (type == kov_msg_launcher) {
        answer = kOvMsgConsumed;
        // Every launcher message that carries a payload starts with the app's id.
        const uint32_t app = Ov_Vos_MsgPayload<sOvLauncherAppNotice>(payload, length).app_id;
        switch (subtype) {
        case kOvLauncherMsgClose: {
            // A close posted for a launch that has ended since (its process exit came first and
            // a new launch of the app may hold the slot now) has nothing left to close.
            const auto close = Ov_Vos_MsgPayload<sOvLauncherCloseNotice>(payload, length);
            if (s_l.running.inUse && s_l.running.appId == app &&
                close.launch_serial != s_l.launchSerial) {
                OV_LOGD("Launcher: close of an ended launch of app_id %u dropped", app);
            } else if (prv_is_running_app(app)) {
                // CloseApp posts this message only in kLauncherExitRequested, and a launch leaves
                // that state only by ending. With a matching serial, any other state means the
                // state machine is broken.
                OV_ASSERT_FATAL(s_l.running.state == kLauncherExitRequested);
            }
            break;
        }
        case kOvLauncherMsgShutDown:
            s_l.shuttingDown = true;
            // With a live app the shutdown first asks it to exit, and prv_set_state sends the
            // final close at termination. Without one, the close is sent here directly.
            if (s_l.running.inUse && s_l.running.state != kLauncherCreating &&
                s_l.running.state != kLauncherTerminated) {
                prv_request_exit(s_l.running.appId, Ov_Vos_TimeGetMs(), kOvExitReasonRequested);
            } else {
                OV_ASSERT_FATAL(Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kAppLifecycleClose,
                                                    Ov_Vos_TimeGetMs(), nullptr, 0) == kov_ok);
            }
            answer = kShutDownAnswer;
            break;
        case kOvLauncherMsgCreated:
            if (prv_is_running_app(app))
                prv_on_created(Ov_Vos_MsgPayload<sOvLauncherCreatedNotice>(payload, length));
            break;
        case kOvLauncherMsgForegroundDone:
            if (prv_is_running_app(app)) {
                // The state changes only on the first answer. Later answers to the watchdog's
                // repeated messages find kLauncherForeground already set and just reset the ticks.
                if (s_l.running.state == kLauncherForegrounding) prv_set_state(kLauncherForeground);
                s_l.running.ticks = 0;
            }
            break;
        case kOvLauncherMsgBackgroundDone:
            if (prv_is_running_app(app)) {
                if (s_l.running.state == kLauncherBackgrounding) prv_set_state(kLauncherBackground);
                s_l.running.ticks = 0;
            }
            break;
        case kOvLauncherMsgRequestExit: {
            // An app's own request leaves the serial 0.
            const auto request = Ov_Vos_MsgPayload<sOvLauncherExitRequest>(payload, length);
            prv_request_exit(request.app_id, Ov_Vos_TimeGetMs(), request.exit_reason,
                             request.launch_serial);
            break;
        }
        case kOvLauncherMsgKeepAlive:
            // Works once per launch: an app at tick 9 that sends it gets ten more ticks, but a
            // second keep-alive changes nothing. An app therefore cannot hold off the watchdog by
            // this message alone.
            if (prv_is_running_app(app) && !s_l.running.keepAliveUsed) {
                s_l.running.ticks = 0;
                s_l.running.keepAliveUsed = 1;
            }
            answer = kOvMsgNotConsumed;
            break;
        case kOvLauncherMsgFirstFrame:
            if (prv_is_running_app(app)) s_l.firstFrameDrawn = true;
            break;
        default:
            answer = kOvMsgNotConsumed;
            break;
        }
    }
    // Runs after the event, since that may just have emptied the running slot, and under the same
    // lock, so no other launch can slip in ahead of the pending one.
    prv_run_pending();
    prv_unlock();
    return answer;
}

// Mode 0 launches to the foreground and 1 to the background. kOvLauncherPending is not a failure:
// the launch waits for the running app to end.
eOvStatus Ov_Gui_Launcher_LaunchApp(uint32_t app_id, uint32_t mode, uint32_t launch_source,
                                    uint32_t animation, const char *const *argv) {
    if (mode > 1 || app_id < 1 || app_id > kOvAppIdSystemLast) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    prv_lock();
    eOvStatus status = prv_launch(app_id, mode, launch_source, Ov_Vos_TimeGetMs(), animation, argv);
    prv_unlock();
    return status;
}

// Launches on behalf of an app: it looks up the uuid, applies the rate limit, queues the launch
// and asks the running app to make room.
eOvStatus Ov_Gui_Launcher_LaunchAppByUuid(const char *uuid, const char *const *argv, bool force) {
    if (!s_l.started) return kNotStarted;
    uint32_t app = kOvAppIdNone;
    if (!prv_hooks()->local_id_by_uuid) return kov_not_found;
    eOvStatus status = (eOvStatus)prv_hooks()->local_id_by_uuid(uuid, &app);
    if (status != kov_ok) return status;
    // An app may not launch itself this way unless the call is forced.
    if (app == Ov_Vos_ProcessGetCurrentId() && !force) return kov_invalid_param;
    // A forced launch is the system starting the calling app again for a new locale, however
    // often the locale changes: no request of the app's, so the limit neither counts nor
    // refuses it (refused, the app would keep running with its script's texts lost).
    if (!force) {
        prv_lock();
        if (s_l.rateCount == 0) s_l.rateStart = Ov_Vos_TimeGetSeconds();
        s_l.rateCount++;
        uint32_t elapsed = Ov_Vos_TimeGetSeconds() - s_l.rateStart;
        // Example: calls at 0, 5 and 10 s make the count 1, 2 and 3 and pass; one at 20 s makes it
        // 4 and fails. One at 31 s is past the window, so it passes and resets the count.
        if (s_l.rateCount > kRateLimit && elapsed <= kRateWindowS) {
            prv_unlock();
            return kov_fail;
        }
        if (elapsed > kRateWindowS) {
            s_l.rateCount = 0;
            s_l.rateStart = Ov_Vos_TimeGetSeconds();
        }
        prv_unlock();
    }
    // Only a queued launch goes on to the exit request below. Every other answer, kov_ok included,
    // is returned as kOvLauncherNotQueued.
    if (Ov_Gui_Launcher_LaunchApp(app, 0, kOvLaunchSourceApp, 0, argv) != kOvLauncherPending)
        return kOvLauncherNotQueued;
    prv_lock();
    uint32_t state = s_l.running.state;
    uint32_t running = s_l.running.appId;
    prv_unlock();
    if (state == kLauncherCreating || state == kLauncherTerminated ||
        state == kLauncherCreationFailed)
        return kOvLauncherNoApp;
    // Ends the running app so that the queued one gets its slot. The lock is released first
    // because RequestAppExit takes it itself.
    return Ov_Gui_Launcher_RequestAppExit(running, kOvExitReasonRequested);
}

// Does more than end the app: the message also sets shuttingDown, after which launches are refused
// until the launcher is started again.
eOvStatus Ov_Gui_Launcher_ExitForegroundApp() {
    if (!s_l.started) return kNotStarted;
    return Ov_Vos_MsgQueueSendWaiting(s_l.queue, kov_msg_launcher, kOvLauncherMsgShutDown,
                                      Ov_Vos_TimeGetMs(), nullptr, 0, kOvLauncherShutDownWaitMs);
}

eOvStatus Ov_Gui_Launcher_RequestAppExit(uint32_t app_id, uint32_t exit_reason) {
    if (!s_l.started) return kNotStarted;
    // The request aims at the launch of the app that runs as it is asked: should that launch end
    // before the request is read, a later launch under the same id is not ended by it.
    prv_lock();
    // Serial 0 is used for an app that is not running, which lets the request cancel its pending
    // launch.
    uint32_t serial = s_l.running.inUse && s_l.running.appId == app_id ? s_l.launchSerial : 0;
    prv_unlock();
    sOvLauncherExitRequest request = {app_id, exit_reason, serial};
    return Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kOvLauncherMsgRequestExit,
                               Ov_Vos_TimeGetMs(), &request, sizeof request);
}

// Second half of an exit: it is valid only after the state has become kLauncherExitRequested, and
// returns kov_invalid_handle otherwise. The app receives its close message here.
eOvStatus Ov_Gui_Launcher_CloseApp(uint32_t app_id) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    prv_lock();
    eOvStatus status = kov_invalid_handle;
    if (s_l.running.inUse && s_l.running.appId == app_id &&
        s_l.running.state == kLauncherExitRequested) {
        sOvLauncherCloseNotice close = {app_id, s_l.launchSerial};
        OV_ASSERT_FATAL(Ov_Vos_MsgQueueSend(s_l.queue, kov_msg_launcher, kOvLauncherMsgClose,
                                            Ov_Vos_TimeGetMs(), &close, sizeof close) == kov_ok);
        status = prv_send_lifecycle(kAppLifecycleClose);
    }
    prv_unlock();
    return status;
}

// Ends the app without asking it. It counts as still running, so prv_terminate abandons its
// process.
eOvStatus Ov_Gui_Launcher_TerminateApp(uint32_t app_id) {
    if (!s_l.started) return kNotStarted;
    prv_lock();
    eOvStatus status = kov_not_found;
    if (s_l.running.inUse && s_l.running.appId == app_id) {
        prv_terminate(kOvExitReasonTerminated);
        status = kov_ok;
    }
    prv_unlock();
    return status;
}

// Only a completed move counts: an app still in kLauncherForegrounding yields kOvAppIdNone.
uint32_t Ov_Gui_Launcher_GetForegroundAppId() {
    if (!s_l.started) return kOvAppIdNone;
    prv_lock();
    uint32_t app = s_l.running.inUse && s_l.running.state == kLauncherForeground ? s_l.running.appId
                                                                                 : kOvAppIdNone;
    prv_unlock();
    return app;
}

// Selector 0 is the only one accepted. An app counts as running from kLauncherCreated to
// kLauncherExitRequested; if there is none, the output is left untouched.
eOvStatus Ov_Gui_Launcher_GetRunningAppId(uint32_t selector, uint32_t *out_app_id) {
    if (!s_l.started) return kNotStarted;
    if (selector != 0) return kov_invalid_param;
    if (!out_app_id) return kov_fail;
    prv_lock();
    uint32_t state = s_l.running.state;
    bool running =
        s_l.running.inUse && state >= kLauncherCreated && state <= kLauncherExitRequested;
    if (running) *out_app_id = s_l.running.appId;
    prv_unlock();
    return running ? kov_ok : kOvLauncherNoApp;
}

eOvStatus Ov_Gui_Launcher_GetAppQueue(uint32_t app_id, uint32_t *out_queue) {
    if (!out_queue) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    // The system app never occupies the running slot, so it is answered from the launcher's own
    // queue.
    if (app_id == kOvGuiSystemAppId) {
        *out_queue = s_l.queue;
        return kov_ok;
    }
    prv_lock();
    eOvStatus status = kov_invalid_handle;
    if (s_l.running.inUse && s_l.running.appId == app_id && s_l.running.queue) {
        *out_queue = s_l.running.queue;
        status = kov_ok;
    }
    prv_unlock();
    return status;
}

// Succeeds for apps that are not running too: their state is 0, also while their launch is
// pending. The system app always reads as foreground.
eOvStatus Ov_Gui_Launcher_GetAppState(uint32_t app_id, uint32_t *out_state) {
    if (!out_state || app_id < 1 || app_id > kOvAppIdSystemLast) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    prv_lock();
    *out_state = app_id == kOvGuiSystemAppId                          ? kLauncherForeground
                 : (s_l.running.inUse && s_l.running.appId == app_id) ? s_l.running.state
                                                                      : 0;
    prv_unlock();
    return kov_ok;
}

// Returns 0 for an app that is not running or has not yet sent its created notice.
uint32_t Ov_Gui_Launcher_GetAppWindow(uint32_t app_id) {
    if (!s_l.started || app_id > kOvAppIdSystemLast) return 0;
    prv_lock();
    uint32_t window = s_l.running.inUse && s_l.running.appId == app_id ? s_l.running.window : 0;
    prv_unlock();
    return window;
}

// Refers to the current launch, because prv_launch clears the flag whenever it fills the slot.
bool Ov_Gui_Launcher_HasDrawnFirstFrame(uint32_t app_id) {
    if (!s_l.started) return false;
    prv_lock();
    bool drawn = s_l.running.inUse && s_l.running.appId == app_id && s_l.firstFrameDrawn;
    prv_unlock();
    return drawn;
}

// Either pointer may be null. The launch time runs from the launch request to the created notice.
void Ov_Gui_Launcher_GetLaunchTimes(uint32_t *out_launch_ms, uint32_t *out_exit_ms) {
    if (out_launch_ms) *out_launch_ms = s_l.launchDuration;
    if (out_exit_ms) *out_exit_ms = s_l.exitDuration;
}

// Puts an app straight into kLauncherForeground with no process, notices or serial change. Passing
// kOvAppIdNone just empties the slot.
void Ov_Gui_Launcher_SetRunningAppForTest(uint32_t app_id, uint32_t queue) {
    if (!s_l.started && s_l.queue == 0) {
        // A launcher without a system app: only the running slot is served.
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "LAUNCHER") == kov_ok);
        s_l.started = true;
    }
    prv_lock();
    prv_free_running();
    if (app_id != kOvAppIdNone) {
        s_l.running.appId = app_id;
        s_l.running.inUse = 1;
        s_l.running.state = kLauncherForeground;
        s_l.running.queue = queue;
    }
    prv_unlock();
}

namespace {

// Moves the running app between foreground and background: the request is sent from the
// states that allow it; `done_from`/`done_to` are the states that need nothing.
eOvStatus prv_move(uint32_t app_id, int16_t request, uint32_t next, uint32_t done_from,
                   uint32_t done_to, const uint32_t *allowed, int allowed_count) {
    if (app_id < 1 || app_id > kOvAppIdSystemLast) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    prv_lock();
    // Asking to move an app that is not running is fatal, not an error return, so callers must
    // know that the app holds the slot.
    OV_ASSERT_FATAL(s_l.running.inUse && s_l.running.appId == app_id);
    uint32_t state = s_l.running.state;
    eOvStatus status = kov_invalid_handle;
    if (state == done_from || state == done_to) status = kov_ok;
    for (int i = 0; i < allowed_count; i++) {
        // Compares with the state read at the start, not the live one, so a move made in this loop
        // cannot trigger another.
        if (state != allowed[i]) continue;
        status = prv_send_lifecycle(request);
        // A failed send leaves the state as it was and its status is returned, so the caller can
        // try again.
        if (status == kov_ok) prv_set_state(next);
    }
    prv_unlock();
    return status;
}

} // namespace

eOvStatus Ov_Gui_Launcher_ForegroundApp(uint32_t app_id) {
    static const uint32_t kFrom[] = {kLauncherCreated, kLauncherBackgrounding, kLauncherBackground};
    // Foregrounding is both the target and one of the states that need nothing, so a repeated call
    // returns kov_ok without a second message. An app that is exiting gets kov_invalid_handle.
    return prv_move(app_id, 0, kLauncherForegrounding, kLauncherForegrounding, kLauncherForeground,
                    kFrom, 3);
}

eOvStatus Ov_Gui_Launcher_BackgroundApp(uint32_t app_id) {
    static const uint32_t kFrom[] = {kLauncherCreated, kLauncherForegrounding, kLauncherForeground};
    // The mirror image of ForegroundApp. An app that is still in kLauncherCreated may be moved
    // from here as well.
    return prv_move(app_id, 1, kLauncherBackgrounding, kLauncherBackgrounding, kLauncherBackground,
                    kFrom, 3);
}

// The value belongs to the running launch: prv_launch sets it back to 0, so the next app does not
// inherit it.
eOvStatus Ov_Gui_Launcher_SetAppTimeout(uint32_t value) {
    if (!s_l.started) return kNotStarted;
    prv_lock();
    uint32_t state = s_l.running.state;
    bool running =
        s_l.running.inUse && state >= kLauncherCreated && state <= kLauncherExitRequested;
    if (running) s_l.appTimeout = value;
    prv_unlock();
    return running ? kov_ok : kOvLauncherNoApp;
}

eOvStatus Ov_Gui_Launcher_GetAppTimeout(uint32_t *out_value) {
    if (!out_value) return kov_invalid_param;
    if (!s_l.started) return kNotStarted;
    prv_lock();
    uint32_t state = s_l.running.state;
    bool running =
        s_l.running.inUse && state >= kLauncherCreated && state <= kLauncherExitRequested;
    // Without a running app the output stays untouched and kOvLauncherNoApp is returned, so a
    // timeout of 0 can be told from no app.
    if (running) *out_value = s_l.appTimeout;
    prv_unlock();
    return running ? kov_ok : kOvLauncherNoApp;
}
