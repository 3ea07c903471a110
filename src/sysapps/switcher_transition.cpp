// The switcher's app launch and exit transitions: the cover animation in the app's colour, the
// launch once the cover is complete, the uncover when the app is in front, the exit animation,
// and the small operations that move the container between the clock and the grid pages.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "sysapps/switcher_private.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Runs app launches and exits as a state machine whose state is a set of bits in the shared app
// data: an event is combined with the current state and the result picks the case that acts. A
// start function first aborts what is running, then stores the app, then sends the starting event;
// later events carry the transition through its cover or exit animation to its end. Steps that
// need a loaded view or a lit display fall through when these are missing, so the app is still
// started or closed. The remaining functions set the container's page and lock state and supply
// the covers' colours and icons.
constexpr uint32_t kDefaultColour = 0x00AA00;
constexpr uint32_t kPinPadShortcut = 1;
constexpr int32_t kModeAtOnce = 3;
constexpr int32_t kModeAnimated = 0;

// An app that the switcher shows as a popup by its shortcut number. Its colour and icon come from
// this table and not from the app manager.
struct PopupApp {
    uint32_t app_id;
    uint16_t shortcut;
    uint32_t colour;
    const char *icon;
};

const PopupApp kPopupApps[] = {
    {kSwitcherPaymentsApp, 5, 0x67E55D, "/Resources/switcher/icons/icn_wallet.png"},
    {kSwitcherVoiceAssistantApp, 3, 0xFEFE05, "/Resources/switcher/icons/icn_veyla.png"},
};

// A null result marks an ordinary app, which goes through the launcher; callers use this as the
// test as well as the lookup.
const PopupApp *prv_popup_app(uint32_t app_id) {
    for (const PopupApp &p : kPopupApps)
        if (p.app_id == app_id) return &p;
    return nullptr;
}

bool prv_display_on() {
    return Ov_WM_IsDisplayOn();
}

// Gives 0 both for an unloaded view and for a name that is not found. The two helpers below ignore
// element 0, so their callers can pass the result straight on.
int32_t prv_find(tOvSwitcherAppData *data, const char *name) {
    return data->view_loaded ? gravuFindElement(data->view, 0, 0, name) : 0;
}

void prv_animate(tOvSwitcherAppData *data, int32_t element, int32_t code, uint32_t flags) {
    if (element) gravuAnimateWidget(data->view, element, code, flags);
}

// The cover elements are drawn only while their transition runs.
void prv_show(tOvSwitcherAppData *data, int32_t element, bool shown) {
    if (!data->view_loaded || !element) return;
    uint8_t *rec = ev_record(data->view, element);
    if (rec) svgml_set_u8(rec, kPosDisplay, shown ? kKwInline : kKwNone);
}

// Packs the point where the exit animation ends as x in the upper and y in the lower 16 bits:
// reason 1 gives 286 << 16 | 75, which is 0x011E004B. A reason above 5 gives 0, the point (0, 0).
uint32_t prv_exit_point(uint32_t reason) {
    static const uint32_t kPoints[6][2] = {{0, 150},   {286, 75}, {286, 299},
                                           {150, 299}, {150, 0},  {150, 150}};
    if (reason > 5) return 0;
    return kPoints[reason][0] << 16 | kPoints[reason][1];
}

// Ends a launch whether or not a cover was drawn: the state and the app are cleared even without a
// view. A popup app's cover gets its own animation code instead of the collapse.
void prv_uncover(AppCommon *context, tOvSwitcherAppData *data) {
    data->clock_launch_attempts = 0;
    if (data->view_loaded && data->launch_element) {
        if (prv_popup_app(data->launching_app)) {
            prv_animate(data, data->launch_element, kEvCustom, 0);
            OV_LOGD("Animation '%s' solid background triggered for popup app launch.\r\n",
                    "app-launch");
        } else {
            prv_animate(data, data->launch_element, kEvCollapse, 0);
            OV_LOGD("Animation '%s' uncover triggered for app launch.\r\n", "app-launch");
        }
        prv_show(data, data->launch_element, false);
    }
    OV_LOGD("Switcher_Transition: App launch transition ended.");
    data->launching_app = kSwitcherAppNone;
    data->transition_state = 0;
    (void)context;
}

// The cover is complete: the app is started now (a popup app shows its popup instead).
bool prv_cover_done(AppCommon *context, tOvSwitcherAppData *data, uint32_t value) {
    uint32_t state = 0;
    Ov_Gui_Launcher_GetAppState(data->launching_app, &state);
    uint32_t launch = 0;
    // State 0 means that the launcher does not have the app yet, so only then is it launched. An
    // app already on its way is not launched twice; the transition just goes on to wait for it.
    if (state == 0) {
        const PopupApp *popup = prv_popup_app(data->launching_app);
        // A popup app never reaches the launcher, so no later event would end its transition.
        // Setting the failed state sends it through the ending below, which brings the clock back
        // and removes the cover at once.
        if (popup) {
            Ovgui_Popupmgr_ShowShortcut(popup->shortcut, 0);
            state = kLauncherCreationFailed;
        } else {
            launch = (uint32_t)Ov_Gui_Launcher_LaunchApp(data->launching_app, 0,
                                                         kOvLaunchSourceSwitcher, 0, nullptr);
            // The clock is killed only after the launcher has accepted the launch, at once or as
            // pending. A refused launch takes the failure path instead.
            if (launch == kov_ok || launch == kOvLauncherPending)
                Switcher_KillClock(context);
            else
                state = kLauncherCreationFailed;
        }
    }
    // An app that is in front already, or whose creation failed, leaves nothing to wait for, so
    // the transition ends here and false tells the caller so.
    if (state >= kLauncherForeground) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        Switcher_LaunchClock(context);
        prv_uncover(context, data);
        return false;
    }
    data->transition_state = value;
    Switcher_RequestRedraw(data);
    return true;
}

} // namespace

namespace {

bool prv_transition(AppCommon *context, uint32_t event);

} // namespace

bool Switcher_Transition(AppCommon *context, uint32_t event) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    // The state before and after is compared so that the limit is armed on entering 5 or 6. A
    // repeated event that leaves the state at 5 does not start the time again.
    uint32_t before = data->transition_state;
    bool running = prv_transition(context, event);
    uint32_t after = data->transition_state;
    // Waiting for the cover or exit animation: its end is not waited for beyond a limit.
    if ((after == 5 || after == 6) && after != before) Switcher_ArmCoverTimer(0);
    return running;
}

namespace {

bool prv_transition(AppCommon *context, uint32_t event) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    uint32_t state = data->transition_state;
    if (event == kTransitionQuery) return state != 0;
    uint32_t value = 0;
    if (event == kTransitionLaunch || event == kTransitionExit) {
        uint32_t kept = 0;
        // A start during a running transition aborts that one first, but keeps the mark that a
        // frame was drawn. A launch over state 13 thus begins with 4 and is handled as 5: the
        // cover starts without waiting for another frame.
        if (state != 0) {
            prv_transition(context, kTransitionAbort);
            kept = state & kTransitionFrameReady;
        }
        // Only a launch is timed, and its report uses this launch's stamps alone: an exit
        // timed as a launch was reported with the leaving app's old foreground stamp, a
        // difference that wrapped below zero.
        data->launch_start_ms = event == kTransitionLaunch ? Switcher_TickNonZero() : 0;
        data->launch_foregrounded_ms = data->launch_first_visible_ms = 0;
        state = data->transition_state = kept;
        value = event | state;
    } else if (state == 0) {
        // With no transition running, the end of an app still has to bring the clock back; other
        // events are ignored here.
        if (event == kTransitionAppEnded) Switcher_LaunchClock(context);
        return false;
    } else if (event == kTransitionAbort) {
        OV_LOGD("Switcher_Transition: Abort transition. State being discarded:0x%02X).", state);
        // Only the launch or exit bit survives, and all progress is dropped. States 5, 13 and 21
        // therefore end in case 65, and 6 and 38 in case 66.
        value = (state & 3u) | kTransitionAbort;
        data->launch_start_ms = 0;
    } else {
        // Events add up: a launch normally passes through 1, 5 once a frame is drawn, 13 once the
        // cover is complete, and 29 when the app is in front.
        value = event | state;
    }
    bool on = prv_display_on();
    switch (value) {
    // Waits for a drawn frame before the cover starts. Without a view or with the display off no
    // frame is waited for, and the launch falls on to the next step.
    case 1:
        if (data->view_loaded && on) {
            data->transition_state = value;
            Switcher_RequestRedraw(data);
            return true;
        }
        [[fallthrough]];
    case 5:
        // The frame event can come again while the cover runs; returning here keeps the animation
        // from starting over.
        if (state == 5) return true;
        if (data->view_loaded) {
            prv_animate(data, prv_find(data, "pagination-bar"), kEvDisable, 3);
            if (data->launch_element) {
                prv_show(data, data->launch_element, true);
                prv_animate(data, data->launch_element, kEvExpand, 0);
                OV_LOGD("Animation '%s' cover triggered for app launch. App is popup: '%d'\r\n",
                        "app-launch", prv_popup_app(data->launching_app) ? 1 : 0);
                // With the display off the cover is still put in place, but its end is not waited
                // for: control falls to case 13 and the app is launched now.
                if (on) {
                    data->transition_state = 5;
                    Switcher_RequestRedraw(data);
                    return true;
                }
            }
        }
        [[fallthrough]];
    case 13:
        if (state == 13) return true;
        return prv_cover_done(context, data, 13);
    // An animation ended before this launch had a frame, so it was not this launch's cover. The
    // state stays at 1 and the launch goes on waiting.
    case 9:
        OV_LOGD("Got app launch and old anim done flag");
        return true;
    // The app came to the front (21) or ended (38) while the animation still runs. The state only
    // remembers this, and the animation's end then makes it 29 or 46. Clearing the app here means
    // that case 46 closes nothing.
    case 21:
    case 38:
        data->launching_app = kSwitcherAppNone;
        data->transition_state = value;
        Switcher_RequestRedraw(data);
        return true;
    // The app ended before it was in front, or the launch was aborted, so the clock is needed
    // again before the cover goes.
    case 37:
    case 45:
    case 65:
        Switcher_LaunchClock(context);
        [[fallthrough]];
    case 17:
        // 17: the app came to the front before the switcher drew a frame for the cover; it
        // is in front already, so the launch ends as after its cover rather than aborting.
    case 29:
        prv_uncover(context, data);
        Switcher_RequestRedraw(data);
        return false;
    case 2:
        if (data->view_loaded && on) {
            data->transition_state = value;
            Switcher_RequestRedraw(data);
            return true;
        }
        [[fallthrough]];
    case 6: {
        // As in case 5, a repeated frame event must not restart the animation.
        if (state == 6) return true;
        // Without an exit element, and for the swipe-up app, there is no exit animation, and the
        // app is closed at once by the case below.
        int32_t exit = prv_find(data, "app-exit");
        if (data->view_loaded && exit &&
            data->launching_app != Switcher_BuiltinLocalId(kBuiltinSwipeUpApp)) {
            prv_show(data, exit, true);
            prv_animate(data, exit, kEvCollapse, 0);
            if (on) {
                data->transition_state = 6;
                Switcher_RequestRedraw(data);
                return true;
            }
        }
    }
        [[fallthrough]];
    case 14:
    case 46:
    case 66: {
        // The exit animation is over: the leaving app is closed now. The launcher refuses the
        // close (7) unless the app is still the one whose exit it requested.
        if (data->launching_app >= 1 && data->launching_app < kSwitcherAppNone)
            Ov_Gui_Launcher_CloseApp(data->launching_app);
        data->launching_app = kSwitcherAppNone;
        Switcher_LaunchClock(context);
        // Undoes the collapse and hides the element, so that the next exit starts from the
        // expanded shape.
        prv_animate(data, prv_find(data, "app-exit"), kEvExpand, 0);
        prv_show(data, prv_find(data, "app-exit"), false);
        OV_LOGD("Switcher_Transition: App exit transition ended.");
        data->transition_state = 0;
        Switcher_RequestRedraw(data);
        return false;
    }
    // A combination that no case lists is reported and then ended as an abort, which leads to 65
    // or 66 for a launch or an exit.
    default:
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return prv_transition(context, kTransitionAbort);
    }
}

} // namespace

void Switcher_StartAppLaunch(svgml *calling_view, AppCommon *context, uint32_t app_id, uint32_t x,
                             uint32_t y) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (data->transition_state & kTransitionLaunch) {
        // A second request for the app being launched leaves its cover running instead of starting
        // it again.
        if (data->launching_app == app_id) return;
        // A launch from outside while another one runs: the running one is given up for it,
        // never a broken invariant.
        OV_LOGD("Switcher_Transition: Launch of app_id %u replaces that of app_id %u", app_id,
                data->launching_app);
    }
    // The abort must come before the new app is stored: ending an old exit closes whatever app is
    // stored, and ending either kind clears it.
    Switcher_Transition(context, kTransitionAbort);
    data->launching_app = app_id;
    data->launch_element = 0;
    if (data->view_loaded) {
        // The swipe-up app has its own cover element, which gets neither the app's colour nor a
        // starting point.
        bool swipe_up = app_id == Switcher_BuiltinLocalId(kBuiltinSwipeUpApp);
        int32_t element = prv_find(data, swipe_up ? "skeleton-tile" : "app-launch");
        if (element && !swipe_up) {
            gravuSetViewportFill(data->view, element, Switcher_GetAppColour(app_id));
            // The point is packed as in the exit: x 150 and y 299 give 150 << 16 | 299.
            gravuSetWidgetValue(data->view, element, (int32_t)(x << 16 | y), kModeAtOnce);
        }
        if (element) {
            // Stored only when the element was found. While it is 0, the launch skips the cover
            // and starts the app directly.
            data->launch_element = element;
            char icon[256];
            Switcher_GetAppIconPath(app_id, icon);
            int32_t image = gravuFindElement(data->view, element, 0, "image");
            int rc =
                image ? gravuSetElementImage(data->view, image, (int32_t)strlen(icon), icon) : 0;
            if (rc != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "(0 == rc)");
            char name[kOvAppmgrNameSize] = {};
            const char *text = name;
            // A name that cannot be read becomes empty text, so the label does not keep the name
            // of the app launched before.
            if (Ovsys_Appmgr_GetDisplayName(app_id, name) != kov_ok) name[0] = 0;
            // This app's name comes from the calling view's texts. A launch without a view, such
            // as the one by swipe, keeps the app manager's name.
            if (app_id == kSwitcherPaymentsApp && calling_view)
                text = Ov_Gui_App_GetViewText(calling_view, kSwitcherPaymentsNameText);
            int32_t label = gravuFindElement(data->view, element, 0, "text");
            rc = label ? gravuSetElementText(data->view, label, (int32_t)strlen(text), text) : 0;
            if (rc != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "(0 == rc)");
        }
    }
    Switcher_Transition(context, kTransitionLaunch);
}

void Switcher_StartAppExit(AppCommon *context, uint32_t app_id, uint32_t reason) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    int32_t exit = prv_find(data, "app-exit");
    if (exit) {
        gravuSetViewportFill(data->view, exit, Switcher_GetAppColour(app_id));
        gravuSetWidgetValue(data->view, exit, (int32_t)prv_exit_point(reason), kModeAtOnce);
    }
    // Aborted first for the same reason as in a launch: an earlier exit must close its own app,
    // not the one stored next.
    Switcher_Transition(context, kTransitionAbort);
    data->launching_app = app_id;
    Switcher_Transition(context, kTransitionExit);
}

void Switcher_LaunchFromView(svgml *calling_view, AppCommon *context, uint32_t app_id, uint32_t x,
                             uint32_t y) {
    // Callers must pass a real app id; 0 and the "none" value are fatal here, not ignored.
    OV_ASSERT_FATAL(app_id >= 1 && app_id < kSwitcherAppNone);
    if (Switcher_AppMgr_IsAppPending(context, app_id)) return;
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (data->view_loaded) prv_animate(data, data->switcher_element, kEvHighlight, 2);
    Switcher_StartAppLaunch(calling_view, context, app_id, x, y);
}

int Switcher_SetContainerShown(tOvSwitcherAppData *data, bool shown) {
    // An unloaded view counts as success, so SetVisible reports nothing for it.
    if (!data->view_loaded) return 0;
    int rc = gravuSetWidgetState(data->view, data->switcher_element, shown ? 26 : 27, 0);
    // Shown or hidden at once, whatever the markup animates on the states.
    prv_show(data, data->switcher_element, shown);
    Switcher_RequestRedraw(data);
    return rc;
}

void SetVisible(AppCommon *context, bool visible) {
    if (Switcher_SetContainerShown(Switcher_GetData(context), visible) != 0)
        OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
}

void Switcher_ExitToClock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return;
    SetVisible(context, true);
    OV_ASSERT_FATAL(gravuSetWidgetValue(data->view, data->switcher_element, 0, kModeAtOnce) == 0);
    // The container is already shown and on page 0 when the front app is asked to go. The running
    // clock is left alone, as it is what should remain.
    uint32_t front = Ov_Gui_Launcher_GetForegroundAppId();
    if (front >= 1 && front < kSwitcherAppNone && front != data->running_clock_id)
        OV_ASSERT_FATAL(Ov_Gui_Launcher_RequestAppExit(front, kOvExitReasonRequested) == kov_ok);
}

void Switcher_ShowLock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return;
    Ovgui_Popupmgr_SetDeviceLocked(1);
    if (data->lock_element) gravuSetWidgetState(data->view, data->lock_element, 26, kModeAtOnce);
    // During an exercise the device is locked, but the app in front stays there.
    if (!Ovgui_Popupmgr_IsExerciseInProgress()) Switcher_ExitToClock(context);
}

// Lifts only the lock; the app or page that was shown before locking is not brought back.
void Switcher_HideLock(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return;
    Ovgui_Popupmgr_SetDeviceLocked(0);
    if (data->lock_element) gravuSetWidgetState(data->view, data->lock_element, 27, kModeAtOnce);
}

void Switcher_ShowPinPad(AppCommon *context) {
    if (Switcher_GetData(context)->view_loaded) Ovgui_Popupmgr_ShowShortcut(kPinPadShortcut, 0);
}

void Switcher_GoToPage(AppCommon *context, uint32_t page) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return;
    // Scrolling is animated only when the display is on; otherwise the page is set in one step.
    int32_t mode = prv_display_on() ? kModeAnimated : kModeAtOnce;
    if (gravuSetWidgetValue(data->view, data->switcher_element, (int32_t)page, mode) != 0)
        OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
    Switcher_RequestRedraw(data);
}

void Switcher_ReturnToClock(AppCommon *context) {
    Switcher_GoToPage(context, 0);
}

// Page 0 is the clock, but 0 is also the answer for an unloaded view, a failed read or a negative
// value.
uint32_t Switcher_GetCurrentPage(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data->view_loaded) return 0;
    int32_t page = 0;
    if (gravuGetWidgetValue(data->view, data->switcher_element, &page) != 0) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
        return 0;
    }
    return page < 0 ? 0 : (uint32_t)page;
}

// The caller's buffer must hold 256 bytes; a longer path is cut to fit. An app without a folder or
// icon name gets the icon for unknown apps.
void Switcher_GetAppIconPath(uint32_t app_id, char *out_path) {
    const PopupApp *popup = prv_popup_app(app_id);
    if (popup) {
        snprintf(out_path, 256, "%s", popup->icon);
        return;
    }
    char assets[kOvAppmgrPathSize] = {}, icon[kOvAppmgrPathSize] = {};
    if (Ovsys_Appmgr_GetAssetsPath(app_id, assets) != kov_ok ||
        Ovsys_Appmgr_GetIconFile(app_id, icon) != kov_ok || !icon[0]) {
        snprintf(out_path, 256, "%s", "/Resources/switcher/icons/icn_unknown.png");
        return;
    }
    OV_ASSERT_FATAL(strlen(assets) < kOvAppmgrPathSize);
    // The two parts are joined as they are, with no separator added between them.
    snprintf(out_path, 256, "%s%s", assets, icon);
}

uint32_t Switcher_ParseWipeColour(const char *text) {
    if (!text || text[0] != '#') return kDefaultColour;
    char digits[8] = {};
    // For example "#67E55D" is reordered to "5DE567" and gives 0x5DE567.
    if (strlen(text) == 7) {
        // #RRGGBB becomes BBGGRR before the digits are read.
        digits[0] = text[5], digits[1] = text[6], digits[2] = text[3], digits[3] = text[4];
        digits[4] = text[1], digits[5] = text[2];
    } else {
        // Any other length is read in the order written, at most seven digits of it: "#FFF" gives
        // 0xFFF.
        snprintf(digits, sizeof digits, "%s", text + 1);
    }
    char *end = nullptr;
    unsigned long value = strtoul(digits, &end, 16);
    // Text without digits, or with anything after them, gives the default colour rather than a
    // partly read number.
    if (end == digits || *end != 0) return kDefaultColour;
    return (uint32_t)value;
}

uint32_t Switcher_GetAppColour(uint32_t app_id) {
    // The table's colours are returned as they stand, without the parser's change of byte order.
    const PopupApp *popup = prv_popup_app(app_id);
    if (popup) return popup->colour;
    // Holds exactly "#RRGGBB" and its terminating zero.
    char text[8] = {};
    if (Ovsys_Appmgr_GetWipeColor(app_id, text) != kov_ok) return kDefaultColour;
    return Switcher_ParseWipeColour(text);
}
