// Clock-face management of the switcher: which clock face runs, its launch with a bounded
// number of attempts, its end when the choice changes, the no-clock and install views, and the
// app manager's install and removal events that wait for the switcher.
#include <cstdio>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_gui_fwup.h"
#include "gui/ovgui_popupmgr.h"
#include "services/ov_service_display.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "util/ovutil_uuid.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

// Keeps one clock face chosen, launched and tracked in the switcher's shared app data.
// UpdateClockID picks a candidate into next_clock_id, Switcher_LaunchClock hands it to the
// launcher, and the launched, foregrounded and terminated notices then move running_clock_id and
// the attempt counter. Switcher_AppMgr feeds the same state from install and removal events: it
// marks an app in awaiting_termination, which bars it from selection, and holds back the app
// manager's answer until Switcher_AppMgr_AppTerminated sees that app end. install_view_state
// records which no-clock or install view applies and decides which changes of view are accepted.
constexpr uint8_t kMaxClockAttempt = 3;
constexpr uint32_t kAnimateEnable = 26;
constexpr uint32_t kAnimateDisable = 27;

// Fills the bit set of installed local ids; callers may read the set only when this returns true.
bool prv_installed_set(tOvUtilBits128 *out_set) {
    if (Ovsys_Appmgr_GetInstalledApps(out_set) != kov_ok) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return false;
    }
    return true;
}

// The local id of the app whose UUID a clock setting holds; 127 when it maps to none.
uint32_t prv_setting_clock(OvSystemSettingId setting) {
    OvUuid uuid = {};
    if (OvSystemSettings_Get(setting, &uuid, sizeof uuid) != kov_ok) return kSwitcherAppNone;
    uint32_t app = kSwitcherAppNone;
    // A zeroed UUID counts as no choice, and so does a UUID the app manager cannot map to a local
    // id, for instance after that app was removed.
    if (OvUtil_Uuid_IsNullOrZero(&uuid) || Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app) != kov_ok)
        return kSwitcherAppNone;
    return app;
}

// Built-in apps of the JavaScript runtime's own type carry no clock face of their own: they
// host sideloaded code and have nothing to show when launched bare.
bool prv_runnable_clock(uint32_t app_id, bool builtin_only) {
    if (!Switcher_IsAppClock(app_id)) return false;
    // Both start at zero, so if a query leaves its output unwritten the app counts as not built in
    // and of type 0.
    uint8_t builtin = 0, type = 0;
    Ovsys_Appmgr_IsBuiltin(app_id, &builtin);
    Ovsys_Appmgr_GetAppType(app_id, &type);
    if (builtin && type == kOvAppTypeRuntime) return false;
    return !builtin_only || builtin;
}

// Returns the lowest installed id that can run as a clock, passing over the app that must not be
// launched now. The search covers ids 1 to 126: zero or a negative result ends it, and 127 is the
// value that stands for no app.
uint32_t prv_first_clock(const tOvUtilBits128 &set, uint32_t awaiting, bool builtin_only) {
    for (int32_t id = OvUtil_Bits128_FindNextSet(&set, 1); id > 0 && id < 127;
         id = OvUtil_Bits128_FindNextSet(&set, id + 1)) {
        if ((uint32_t)id == awaiting) continue;
        if (prv_runnable_clock((uint32_t)id, builtin_only)) return (uint32_t)id;
    }
    return kSwitcherAppNone;
}

void prv_set_next(tOvSwitcherAppData *data, uint32_t next) {
    if (next == data->next_clock_id) return;
    OV_LOGD("Switcher_Clock: Next clock changed from %u to %u", data->next_clock_id, next);
    data->next_clock_id = next;
}

// Apps of the runtime type count as clocks too, since they may be sideloaded clock faces. Events
// for them therefore take the clock path in Switcher_AppMgr and leave the grid alone; the built-in
// ones are filtered out later by prv_runnable_clock.
bool prv_clock_type(uint8_t type) {
    return type == kOvAppTypeRuntime || type == kOvAppTypeClockFace;
}

// The answer carries the code of the event it belongs to. A message that cannot be queued is
// fatal, because the app manager waits for this answer before it goes on.
void prv_answer_appmgr(int16_t code) {
    OV_ASSERT_FATAL(Ov_Vos_MsgQueueSend(Ovsys_Appmgr_GetQueue(), kOvAppmgrAnswerType, code,
                                        Ov_Vos_TimeGetMs(), nullptr, 0) == kov_ok);
}

// Joins the app's assets path and icon name into the path under which the view knows the icon, and
// has the view refresh it. An upgrade can leave a different picture behind the same path. Does
// nothing if either part is unavailable or the view is not loaded.
void prv_release_icon(uint32_t app_id) {
    char assets[kOvAppmgrPathSize] = {}, icon[kOvAppmgrPathSize] = {};
    if (Ovsys_Appmgr_GetAssetsPath(app_id, assets) != kov_ok ||
        Ovsys_Appmgr_GetIconFile(app_id, icon) != kov_ok)
        return;
    OV_ASSERT_FATAL(strlen(assets) < kOvAppmgrPathSize);
    // Twice the size of one part: two strings of at most kOvAppmgrPathSize - 1 characters and one
    // terminator always fit.
    char path[2 * kOvAppmgrPathSize];
    snprintf(path, sizeof path, "%s%s", assets, icon);
    OV_LOGD("Switcher_AppMgr: Releasing path: '%s'", path);
    tOvSwitcherAppData *data = Switcher_GetData(Switcher_GetContext());
    if (data && data->view_loaded) gravuRefreshAsset(data->view, path);
}

void prv_delete_preview(tOvSwitcherAppData *data, const OvUuid *uuid) {
    if (OvUtil_Uuid_IsNullOrZero(uuid)) return;
    // 36 characters of UUID text and the terminator.
    char text[37];
    OvUtil_Uuid_ToString(uuid, text);
    // The fixed parts and the UUID take 89 characters and the id at most 11, so the longest path
    // is 100 characters plus the terminator.
    char path[160];
    snprintf(path, sizeof path, "%s%d%s%s%s", "system/apps/", (int)data->picker_app_id,
             "/assets/resources/watchface_switcher/", text, ".txi");
    // The result is ignored, so a clock without a stored preview does not hold up its removal.
    Ovpub_File_remove(path);
}

// The tile of an install that failed, dimmed when it started: a failed upgrade has put the
// installed build back, so its tile is lit again at once rather than at the view's next load.
// A failed first install leaves no app behind its tile, which stays as it is.
void prv_enable_tile_after_failure(tOvSwitcherAppData *data, uint32_t app_id) {
    if (!data->view_loaded) return;
    tOvUtilBits128 installed = {};
    if (!prv_installed_set(&installed) || !OvUtil_Bits128_Test(&installed, app_id)) return;
    // Tiles carry the app's local id as their value, and zero means that the grid has no tile for
    // it.
    int32_t tile = SwitcherGrid_FindItemByValue(data->view, data->grid_element, (int32_t)app_id);
    if (tile) gravuAnimateWidget(data->view, tile, kAnimateEnable, 3);
}

// Reloads the main view so that its grid is built again from the installed apps.
void prv_rebuild_grid(AppCommon *context, tOvSwitcherAppData *data) {
    if (!data->view_loaded) return;
    if (Switcher_ReloadMainView(context) != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "false");
}

} // namespace

bool Switcher_IsAppClock(uint32_t app_id) {
    uint8_t type = 0;
    // An app whose type cannot be read is treated as no clock, so callers pass over it rather than
    // launch it.
    if (Ovsys_Appmgr_GetAppType(app_id, &type) != kov_ok) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        OV_LOGI("Switcher_Clock: app_id %d type is unknown.", (int)app_id);
        return false;
    }
    return prv_clock_type(type);
}

uint32_t Switcher_GetRunningClockId(AppCommon *context) {
    return Switcher_GetData(context)->running_clock_id;
}

// The user's choice (setting 34) comes first, so that a developer's sideloaded clock face runs
// even beside a built-in one; then a built-in clock face, the last clock that ran (setting 35)
// and any installed clock face.
uint32_t UpdateClockID(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    tOvUtilBits128 set = {};
    uint32_t next = kSwitcherAppNone;
    // If the installed set cannot be read, the steps that depend on it are skipped and only the
    // last clock's setting is left to go by.
    bool have_set = prv_installed_set(&set);
    if (have_set) {
        next = prv_setting_clock(kov_system_setting_user_selected_clockface);
        // A stored choice is dropped for this pass if its app is being installed or removed, or
        // cannot run as a clock; the setting itself is not changed. With choice 9 and built-in
        // clock face 5 installed, the result is 9, but 5 while 9 is awaited.
        if (next != kSwitcherAppNone &&
            (next == data->awaiting_termination || !prv_runnable_clock(next, false)))
            next = kSwitcherAppNone;
        if (next == kSwitcherAppNone) next = prv_first_clock(set, data->awaiting_termination, true);
    }
    if (next == kSwitcherAppNone) {
        next = prv_setting_clock(kov_system_setting_active_clockface);
        // With a readable set the last clock must pass the same checks as the user's choice.
        // Without one it is kept unchecked, as there is nothing better to fall back on.
        if (next != kSwitcherAppNone &&
            (next == data->awaiting_termination || !prv_runnable_clock(next, false) || !have_set))
            next = have_set ? kSwitcherAppNone : next;
    }
    if (next == kSwitcherAppNone && have_set)
        next = prv_first_clock(set, data->awaiting_termination, false);
    prv_set_next(data, next);
    return next;
}

// Brings running_clock_id back in line with what the launcher reports, so that callers decide on
// the real state even if a notice was missed. A running app that is not a clock counts as no
// clock. Call it before relying on running_clock_id to launch or kill.
void VerifyClockId(tOvSwitcherAppData *data) {
    uint32_t running = Switcher_RunningAppId();
    uint32_t clock =
        running != kSwitcherAppNone && Switcher_IsAppClock(running) ? running : kSwitcherAppNone;
    if (clock != data->running_clock_id) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "app_id == app_data->running_clock_id");
        data->running_clock_id = clock;
    }
}

// Returns early if a clock already runs. Otherwise it starts with next_clock_id, or failing that
// the last clock that ran, and calls on UpdateClockID for a new candidate after each failure.
void Switcher_LaunchClock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    VerifyClockId(data);
    if (data->running_clock_id != kSwitcherAppNone) return;
    uint32_t candidate = data->next_clock_id;
    if (candidate == kSwitcherAppNone) {
        candidate = prv_setting_clock(kov_system_setting_active_clockface);
        if (candidate != kSwitcherAppNone) data->next_clock_id = candidate;
    }
    // The counter is tested before it is raised, so from zero the loop runs at counts 0, 1, 2 and
    // 3 and makes up to four launch calls. It lives in the app data, so launches that never reach
    // the foreground add up over separate calls.
    while (data->clock_launch_attempts <= kMaxClockAttempt) {
        if (candidate == kSwitcherAppNone) candidate = UpdateClockID(context);
        if (candidate == kSwitcherAppNone || candidate == data->awaiting_termination) break;
        data->clock_launch_attempts++;
        if (data->clock_launch_attempts > 1) Ov_ServiceDisplay_Poke();
        eOvStatus status =
            Ov_Gui_Launcher_LaunchApp(candidate, 0, kOvLaunchSourceSwitcher, 0, nullptr);
        // A pending launch counts as a success: the launcher has accepted it and will report
        // through its notices.
        if (status == kov_ok || status == kOvLauncherPending) {
            OV_LOGD("Switcher_Clock: Launch of clock_id %u succeeded. attempt %u", candidate,
                    data->clock_launch_attempts);
            return;
        }
        OV_LOGD("Switcher_Clock: Launch of clock_id %u failed. attempt %u", candidate,
                data->clock_launch_attempts);
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        // Clearing the choice makes the next pass select afresh. UpdateClockID keeps no record of
        // failures and may return the same app again, so it is the attempt counter that ends the
        // loop.
        prv_set_next(data, kSwitcherAppNone);
        candidate = kSwitcherAppNone;
    }
    // The wanted clock is itself being installed or removed, so the progress view is shown instead
    // of the no-clock view.
    if (candidate != kSwitcherAppNone && candidate == data->awaiting_termination &&
        data->install_view_state != kInstallViewInProgress) {
        Switcher_UpdateClockInstallView(data, kInstallViewInProgress);
    } else if (candidate == kSwitcherAppNone && data->install_view_state != kInstallViewNoClock &&
               data->install_view_state != kInstallViewInProgress) {
        OV_LOGD("Switcher_UpdateClockInstallView: No launchable clock!");
        Switcher_ShowNoClockView(data, true);
        data->install_view_state = kInstallViewNoClock;
    }
}

// Chooses again and acts on the result: nothing if the chosen clock already runs, a launch if no
// clock runs, or a kill if another one does. The attempt counter restarts because a new choice
// deserves its full number of tries.
void Switcher_UpdateClock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    UpdateClockID(context);
    data->clock_launch_attempts = 0;
    VerifyClockId(data);
    uint32_t running = Switcher_RunningAppId();
    // After VerifyClockId a difference here means that an app other than a clock is running. It is
    // left alone; the new choice stays in next_clock_id, where Switcher_LaunchClock looks first.
    if (running != kSwitcherAppNone && running != data->running_clock_id) return;
    if (data->next_clock_id == data->running_clock_id && data->running_clock_id != kSwitcherAppNone)
        return;
    if (data->running_clock_id == kSwitcherAppNone) {
        Switcher_LaunchClock(context);
    } else {
        // Switcher_KillClock marks the end as a deliberate kill. The mark is cleared right after
        // it, so that Switcher_ClockTerminated returns false for a mere change of clock.
        Switcher_KillClock(context);
        // The launcher's end notice relaunches with the new choice.
        data->clock_killed = 0;
    }
    Ov_ServiceDisplay_Poke();
}

// Only requests the exit: running_clock_id keeps its value until Switcher_ClockTerminated clears
// it. A refused request is fatal.
void Switcher_KillClock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    VerifyClockId(data);
    if (data->running_clock_id == kSwitcherAppNone) return;
    OV_LOGD("Switcher_Clock: Killing clock_id %d", (int)data->running_clock_id);
    data->clock_launch_attempts = 0;
    OV_ASSERT_FATAL(
        Ov_Gui_Launcher_RequestAppExit(data->running_clock_id, kOvExitReasonRequested) == kov_ok);
    data->clock_killed = 1;
}

void Switcher_ClockLaunched(AppCommon *context, uint32_t clock_id) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OV_LOGD("Switcher_Clock: Clock_id %u launched", clock_id);
    if (data->running_clock_id != kSwitcherAppNone)
        OV_ASSERT_REPORT(kOvGuiAssertType, "OVAPPID_INVALID == app_data->running_clock_id");
    // The launched app becomes both the running and the next clock, so a later
    // Switcher_UpdateClock sees a difference only if the choice really changes.
    data->running_clock_id = clock_id;
    prv_set_next(data, clock_id);
}

void Switcher_ClockForegrounded(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OV_LOGD("Switcher_Clock: Clock_id %u foregrounded", data->running_clock_id);
    // Reset here and not at launch: a clock that starts but ends before it is shown still uses up
    // an attempt.
    data->clock_launch_attempts = 0;
    uint32_t s = data->install_view_state;
    // A clock on screen ends each of these views, but not an install in progress, which may
    // concern another app and has to finish first.
    if (s == kInstallViewNoClock || s == kInstallViewSuccess || s == kInstallViewFailure ||
        s == kInstallViewFinished) {
        OV_LOGD("Switcher_UpdateClockInstallView: Clock now running!");
        Switcher_ShowNoClockView(data, false);
        data->install_view_state = kInstallViewClockRunning;
    }
    OvUuid uuid;
    // The UUID is stored rather than the local id; prv_setting_clock maps it back when the last
    // clock is needed.
    if (Ovsys_Appmgr_GetAppUuid(data->running_clock_id, &uuid) == kov_ok)
        OvSystemSettings_Put(kov_system_setting_active_clockface, &uuid, sizeof uuid);
    // Prepaint starts over for the new clock unless a transition is under way, whose state must
    // not be disturbed.
    if (!(data->prepaint_state & kPrePaintTransition)) {
        data->prepaint_state = kPrePaintUndecided;
        Switcher_RequestRedraw(data);
    }
}

// Returns whether the end was asked for as a kill. The flag is read before it is cleared, so it
// applies to this one termination and not to the next.
bool Switcher_ClockTerminated(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data) return false;
    OV_LOGD("Switcher_Clock: Clock_id %d terminated, was_killed:%d.", (int)data->running_clock_id,
            (int)data->clock_killed);
    bool killed = data->clock_killed != 0;
    data->running_clock_id = kSwitcherAppNone;
    data->clock_killed = 0;
    return killed;
}

// Combines the clock view's offset with whether the view is at rest. At rest: 1 at offset 0, 2
// when a full width or more away, 0 in between. Moving: 3 while part of it still overlaps, 4 when
// fully away. With width 200, an offset of -200 gives 2 at rest and 4 in motion, and -50 gives 0
// and 3. An unloaded view or a failed geometry query also gives 0.
uint32_t Switcher_GetClockState(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return 0;
    int32_t x = 0, width = 0;
    if (Switcher_GetClockGeometry(data->view, data->switcher_element, &x, nullptr, &width,
                                  nullptr) != 0) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return 0;
    }
    int idle = gravuIsBaseviewIdle(data->view, data->clock_view_element);
    int32_t away = x < 0 ? -x : x;
    if (idle != 0) return x == 0 ? 1 : away >= width ? 2 : 0;
    return away < width ? 3 : 4;
}

bool Switcher_IsClockShown(AppCommon *context) {
    if (Switcher_GetData(context)->running_clock_id == kSwitcherAppNone) return false;
    return Switcher_GetClockState(context) == 1;
}

// Moves the install view to a new state and runs that state's entry action once; asking for the
// current state does nothing.
void Switcher_UpdateClockInstallView(tOvSwitcherAppData *data, uint32_t state) {
    uint32_t current = data->install_view_state;
    if (state == current) return;
    // While an install is in progress, launches and terminations of clocks must not replace its
    // view. Only success, failure or the finished state lead out of it.
    if (current == kInstallViewInProgress &&
        (state == kInstallViewClockRunning || state == kInstallViewNoClock))
        return;
    switch (state) {
    case kInstallViewClockRunning:
        OV_LOGD("Switcher_UpdateClockInstallView: Clock now running!");
        Switcher_ShowNoClockView(data, false);
        break;
    case kInstallViewNoClock:
        OV_LOGD("Switcher_UpdateClockInstallView: No launchable clock!");
        Switcher_ShowNoClockView(data, true);
        break;
    case kInstallViewInProgress:
        OV_LOGD("Switcher_UpdateClockInstallView: Clock install in progress!");
        Ov_Gui_Fwup_Begin();
        break;
    case kInstallViewSuccess:
        OV_LOGD("Switcher_UpdateClockInstallView: Clock install success!");
        Ov_Gui_Fwup_End(kFwupSuccess);
        break;
    case kInstallViewFailure:
        OV_LOGD("Switcher_UpdateClockInstallView: Clock install failure!");
        Ov_Gui_Fwup_End(kFwupFailure);
        break;
    case kInstallViewFinished:
        OV_LOGD("Switcher_UpdateClockInstallView: Clock install finished!");
        // The progress view is still open, so no success or failure closed it. The outcome is
        // judged by whether the last clock's setting still maps to an installed app. After an
        // explicit success or failure this state is merely recorded.
        if (current == kInstallViewInProgress) {
            if (prv_setting_clock(kov_system_setting_active_clockface) != kSwitcherAppNone) {
                Ov_Gui_Fwup_End(kFwupSuccess);
            } else {
                Ov_Gui_Fwup_End(kFwupFailure);
                Switcher_ShowNoClockView(data, true);
            }
        }
        break;
    default:
        break;
    }
    data->install_view_state = state;
}

void Switcher_ShowNoClockView(tOvSwitcherAppData *data, bool show) {
    if (data->view_loaded) {
        int32_t element = gravuFindElement(data->view, 0, 0, "no-clock");
        if (element) {
            gravuSetWidgetState(data->view, element, show ? 26 : 27, 3);
            // Shown or hidden at once, whatever the markup animates on the states.
            uint8_t *rec = ev_record(data->view, element);
            if (rec) svgml_set_u8(rec, kPosDisplay, show ? kKwInline : kKwNone);
            Switcher_RequestRedraw(data);
        }
    }
    uint32_t next = data->next_clock_id;
    // An empty next clock is filled from the last clock's setting, whether the view is being shown
    // or hidden, so a later Switcher_LaunchClock may start with that app.
    if (next == kSwitcherAppNone) {
        next = prv_setting_clock(kov_system_setting_active_clockface);
        if (next != kSwitcherAppNone) data->next_clock_id = next;
    }
    OvUuid uuid;
    if (next == kSwitcherAppNone || Ovsys_Appmgr_GetAppUuid(next, &uuid) != kov_ok) {
        OV_LOGW("Switcher_ShowNoClockView: No Global UUID found!");
        return;
    }
    uint32_t number = 0;
    if (OvUtil_AppUuid_GetBuiltinId(&uuid, &number) != kov_ok)
        OV_LOGW("Switcher_ShowNoClockView: Somehow we have a Global UUID and couldn't convert it "
                "to short!");
}

// Codes 0, 4 and 6 return 0, which leaves them unconsumed; every other code is consumed. A null
// body gives a zeroed event. The context may be null, and the steps that need the running system
// app are then skipped.
uint32_t Switcher_AppMgr(AppCommon *context, int16_t code, const void *body) {
    if (code == 0 || code == 4 || code == 6) return 0;
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OvAppEvent event = {};
    if (body) memcpy(&event, body, sizeof event);
    OV_LOGD("Switcher_AppMgr: Received AppMgr message: subtype(%d), application_id(%d)", code,
            (int)event.app_id);
    if (code < 1 || code > 9) return kOvMsgConsumed;
    // The type comes from the event, so a removed app needs no lookup.
    bool clock = prv_clock_type((uint8_t)event.value);
    switch (code) {
    case kOvAppmgrEventInstalled:
    case kOvAppmgrEventUpgraded: {
        prv_release_icon(event.app_id);
        uint32_t number = 0;
        // The clock picker's local id is kept because prv_delete_preview builds its paths from it;
        // an install may assign a new one.
        if (OvUtil_AppUuid_GetBuiltinId(&event.uuid, &number) == kov_ok &&
            number == kBuiltinClockPicker)
            data->picker_app_id = event.app_id;
        if (clock && context) Switcher_UpdateClockInstallView(data, kInstallViewSuccess);
    }
        [[fallthrough]];
    case kOvAppmgrEventRemoved:
        // Must come before Switcher_UpdateClock below, since UpdateClockID passes over the awaited
        // app and would not choose the clock just installed.
        data->awaiting_termination = kSwitcherAppNone;
        if (code == kOvAppmgrEventRemoved && event.app_id == data->picker_app_id)
            data->picker_app_id = kSwitcherAppNone;
        // Before the system app runs there is no clock to change and no grid to rebuild.
        if (!context) return kOvMsgConsumed;
        if (clock)
            Switcher_UpdateClock(context);
        else
            prv_rebuild_grid(context, data);
        return kOvMsgConsumed;
    case kOvAppmgrEventInstallFailed:
        // The install it waited for has ended: the app (the build put back after a failed
        // upgrade) may be launched and chosen again.
        if (data->awaiting_termination == event.app_id)
            data->awaiting_termination = kSwitcherAppNone;
        if (clock && context) Switcher_UpdateClockInstallView(data, kInstallViewFailure);
        if (!clock && context) prv_enable_tile_after_failure(data, event.app_id);
        return kOvMsgConsumed;
    case kOvAppmgrEventListChanged:
        if (context) Switcher_UpdateClockInstallView(data, kInstallViewFinished);
        // Nothing has to end for a changed list, so the answer goes out at once.
        prv_answer_appmgr(code);
        return kOvMsgConsumed;
    case kOvAppmgrEventRemoving:
        if (clock) prv_delete_preview(data, &event.uuid);
        break;
    case kOvAppmgrEventInstallStarting:
        if (clock && context) Switcher_UpdateClockInstallView(data, kInstallViewInProgress);
        break;
    default:
        return kOvMsgConsumed;
    }
    // Install or removal starting: the app must have ended before the app manager goes on.
    if (!clock && data->view_loaded) {
        int32_t tile =
            SwitcherGrid_FindItemByValue(data->view, data->grid_element, (int32_t)event.app_id);
        if (tile) gravuAnimateWidget(data->view, tile, kAnimateDisable, 3);
    }
    // Set before the app's state is queried, so that from here on neither UpdateClockID nor
    // Switcher_AppMgr_IsAppPending treats the app as free to launch.
    data->awaiting_termination = event.app_id;
    uint32_t state = 0;
    Ov_Gui_Launcher_GetAppState(event.app_id, &state);
    if (state != 0 && state != kLauncherTerminated) {
        // The answer is owed from here on. The code is stored before the exit request, so
        // Switcher_AppMgr_AppTerminated finds it however soon the app ends.
        data->pending_appmgr_subtype = (uint32_t)code;
        OV_ASSERT_FATAL(Ov_Gui_Launcher_RequestAppExit(event.app_id, kOvExitReasonRequested) ==
                        kov_ok);
        // The end of a clock that is being removed counts as a kill; one that ends for an upgrade
        // is not marked.
        if (code == kOvAppmgrEventRemoving && clock) data->clock_killed = 1;
        OV_LOGD("Switcher_AppMgr: Waiting for app_id %d to terminate.", (int)event.app_id);
        return kOvMsgConsumed;
    }
    // The app is not running, so there is no termination to wait for.
    prv_answer_appmgr(code);
    return kOvMsgConsumed;
}

void Switcher_AppMgr_AppTerminated(AppCommon *context, uint32_t app_id) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    // A pending code of 0 means that no answer is owed; code 0 itself is turned away at the top of
    // Switcher_AppMgr and cannot be stored here.
    if (app_id == kSwitcherAppNone || app_id != data->awaiting_termination ||
        data->pending_appmgr_subtype == 0)
        return;
    OV_LOGD("Switcher_AppMgr: app_id %d has terminated", (int)app_id);
    prv_answer_appmgr((int16_t)data->pending_appmgr_subtype);
    // Cleared so that one event gets one answer. awaiting_termination stays set until the
    // installed, removed or failed event, which keeps the app from being relaunched while the app
    // manager works on it.
    data->pending_appmgr_subtype = 0;
}

// The check against 127 is needed because awaiting_termination holds that same value when no app
// is awaited, and the two would compare equal.
bool Switcher_AppMgr_IsAppPending(AppCommon *context, uint32_t app_id) {
    if (app_id == kSwitcherAppNone) return false;
    return Switcher_GetData(context)->awaiting_termination == app_id;
}
