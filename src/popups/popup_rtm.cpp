// The hourly activity popup and the nudge popup.
#include "popups/popup_rtm_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ov_event_log.h"
#include "host/sim/ov_sim_rtm.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/i18n/uifwk_utf8.h"

namespace {

// prv_pattern tells the views apart by these pointers, not by their text, so viewPath has to be
// set from these constants and not from a copy of the path.
constexpr const char *kAlertView = "./Resources/popups/popup_rtm_alert.gui";
constexpr const char *kGoalMetView = "./Resources/popups/popup_rtm_goal_met.gui";
constexpr const char *kPerfectDayView = "./Resources/popups/popup_rtm_perfect_day.gui";
constexpr uint32_t kEventCategory = 45;
// Logged under kEventCategory when NoticeAction turns a notice down.
constexpr uint32_t kReasonOffWrist = 1, kReasonAsleep = 2, kReasonExercising = 3;
constexpr uint32_t kTextTitle = 155080318;
constexpr uint32_t kTextPerfectMiddle = 995642564, kTextPerfectEnd = 232571087;
constexpr uint32_t kTextLeftHead = 22768739, kTextLeftTail = 622551023;
constexpr uint32_t kTextOneLeftHead = 25128038, kTextOneLeftTail = 152789743;
constexpr uint32_t kMarkerCount = 14;
// Transform values left as they are, and a scale of 1 in the toolkit's 16.16 fixed point.
constexpr int32_t kUnset = (int32_t)0x80000000;
constexpr int32_t kScaleOne = 0x10000;
constexpr uint32_t kMinGoalHours = 4;
constexpr size_t kTextSize = 64;
// Six characters and the terminator.
constexpr size_t kNumberSize = 7;
constexpr int kNumberFlags = 2;

sOvRtmData *prv_data(PopupContext *context) {
    return (sOvRtmData *)PopupSys_Data(context);
}

// Compares addresses. The alert view and a null path both end up with the ping.
uint32_t prv_pattern(const char *path) {
    if (path == kGoalMetView) return kPopupVibeNudge;
    if (path == kPerfectDayView) return kPopupVibeCelebrationShort;
    return kPopupVibePing;
}

bool prv_may_alert() {
    return !PopupSys_IsQuiet() && PopupSys_MayAlert();
}

// An empty string stands in for a missing text, because the results go straight to snprintf's %s,
// which must not get a null pointer.
const char *prv_text(svgml *view, uint32_t id) {
    const char *text = PopupSys_Text(view, id);
    return text ? text : "";
}

// Falls back to plain digits when the locale formatter reports an error; either way the output is
// limited to kNumberSize bytes.
void prv_number(char *out, int32_t value) {
    if (Ovapps_Lib_LocaleFormatInt(out, kNumberSize, value, kNumberFlags) != 0)
        snprintf(out, kNumberSize, "%d", (int)value);
}

namespace {

// Cuts the text to the byte budget at a character boundary, with "…" at the cut.
void prv_cut(char *text, uint32_t budget) {
    // Text that fits the budget is left alone, without an ellipsis.
    if (strlen(text) <= budget) return;
    bool cut = false;
    uint32_t kept = truncate_utf8(text, budget, UINT32_MAX, &cut);
    if (cut) {
        // The ellipsis takes three bytes in UTF-8. PopupEvent's buffer holds 256 bytes, so even
        // with 63 kept there is room for it and the terminator.
        memcpy(text + kept, "\xE2\x80\xA6", 3);
        kept += 3;
    }
    text[kept] = 0;
}

} // namespace

// Fills the header text while the view loads or reloads. One handler serves all three views, and
// the root's name decides which texts and numbers are put together; the shared tail cuts the
// result and writes it.
void PopupEvent(svgml *view, int32_t element, PopupContext *context, int32_t event, intptr_t a3) {
    if ((event != kEvLoad && event != kEvReload) || a3 != 2) return;
    const char *root = gravuGetViewName(view);
    // Built whole, then kept to the popup's 63 bytes: a text cut there ends in an ellipsis
    // rather than in the middle of a word (a longer language needs more than 63 bytes).
    char text[kTextSize * 4] = "";
    char a[kNumberSize] = "", b[kNumberSize] = "";
    if (root && strcmp(root, "rtm-goal-met") == 0) {
        prv_number(a, (int32_t)Ov_Rtm_GetHourlyStepGoal());
        // The goal stands on both sides of the slash, so a goal of 250 reads "250/250" however
        // many steps were taken beyond it.
        snprintf(text, sizeof text, "%s\n%s/%s", prv_text(view, kTextTitle), a, a);
    } else if (root && strcmp(root, "rtm-perfect-day") == 0) {
        uint32_t hours = Ov_Rtm_GetGoalHoursMet();
        setupPerfectDayArc(view, hours);
        prv_number(a, (int32_t)hours);
        snprintf(text, sizeof text, "%s\n%s%s%s", prv_text(view, kTextTitle),
                 prv_text(view, kTextPerfectMiddle), a, prv_text(view, kTextPerfectEnd));
    } else if (root && strcmp(root, "rtm-alert") == 0) {
        uint32_t goal = Ov_Rtm_GetHourlyStepGoal(), steps = Ov_Rtm_GetStepsThisHour();
        int32_t dial = PopupSys_Find(view, 0, "progress-dial");
        if (dial) gravuSetWidgetValue(view, dial, Rtm_DialPercent(steps, goal), 3);
        // The values are unsigned, so the comparison has to come before the subtraction: goal 250
        // and steps 180 leave 70, while 260 steps give 0 instead of wrapping round to a huge
        // number.
        int32_t left = goal > steps ? (int32_t)(goal - steps) : 0;
        prv_number(b, left);
        // Exactly one step left has its own pair of texts; 0 uses the general pair.
        bool one = left == 1;
        snprintf(text, sizeof text, "%s%s%s",
                 prv_text(view, one ? kTextOneLeftHead : kTextLeftHead), b,
                 prv_text(view, one ? kTextOneLeftTail : kTextLeftTail));
    } else {
        // A root with another name, or none, has no text to show, so the popup is discarded and
        // the header stays as it is.
        POPUP_SYS_REPORT("PopupEvent", "false");
        if (context) Ovgui_Popupmgr_RequestDiscard(context);
        return;
    }
    prv_cut(text, kTextSize - 1);
    int32_t status = PopupSys_Find(view, element, "status-text");
    // The header is looked up inside "status-text", so a "header" elsewhere in the view is not
    // touched. If either is missing, no text is set.
    int32_t header = status ? PopupSys_Find(view, status, "header") : 0;
    if (header) gravuSetWidgetText(view, header, (int32_t)strlen(text), text);
}

// Kind 1 can turn the popup down, 17 and 49 choose the view from sub_kind, 50 and 52 go straight
// to the goal-met view, and 22 may repeat the vibration. The chosen path is kept in the private
// data, where Rtm_GetGuiPath picks it up.
uint32_t NoticeAction(uint32_t kind, PopupContext *context, uint32_t, uint16_t sub_kind,
                      uintptr_t data) {
    sOvRtmData *rtm = prv_data(context);
    switch (kind) {
    case 1: {
        // The first match wins, so one reason is logged even if several hold: off the wrist comes
        // before exercising, and exercising before asleep.
        uint32_t reason = Ovgui_Popupmgr_IsOffWrist()             ? kReasonOffWrist
                          : Ovgui_Popupmgr_IsExerciseInProgress() ? kReasonExercising
                          : Ovgui_Popupmgr_IsSleepDetected()      ? kReasonAsleep
                                                                  : 0;
        if (reason) {
            Ov_EventLog_Record(nullptr, kEventCategory, reason, nullptr, 0);
            return 0;
        }
        return kPopupActionDefault;
    }
    case 17:
    case 49: {
        // sub_kind indexes the three views below, so a larger value has to be rejected first.
        if (sub_kind > 2) {
            POPUP_SYS_REPORT("NoticeAction", "false");
            return kPopupActionDiscard;
        }
        const char *const views[] = {kAlertView, kGoalMetView, kPerfectDayView};
        // Stored before the reload is returned, since Rtm_GetGuiPath answers with this path.
        if (rtm) rtm->viewPath = views[sub_kind];
        // Quiet times suppress the vibration and the poke but not the popup: the timeout and the
        // return value are the same either way.
        if (prv_may_alert()) {
            Ov_Vibe_PlayPattern(prv_pattern(views[sub_kind]));
            PopupSys_PokeIfAod();
        }
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
        return kPopupActionReload;
    }
    case 50:
    case 52:
        if (rtm) rtm->viewPath = kGoalMetView;
        if (prv_may_alert()) {
            Ov_Vibe_PlayPattern(kPopupVibeNudge);
            PopupSys_PokeIfAod();
        }
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
        return kPopupActionDefault;
    case 22:
        // Once relax has ended or focus is released, the vibration of the current view is played.
        // This path checks for quiet but not PopupSys_MayAlert.
        if (!PopupSys_IsQuiet() &&
            (data == kPopupChangeRelaxEnded || data == kPopupChangeFocusReleased))
            Ov_Vibe_PlayPattern(prv_pattern(rtm ? rtm->viewPath : kAlertView));
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

const char *prv_nudge_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_kel_nudge.gui";
}

} // namespace

// The closing 8 equals the size of sOvRtmData, the private data behind prv_data; the nudge's entry
// has 0 and its callbacks use no private data.
const PopupDescriptor kRtmDescriptor = {"RTM", NoticeAction, Rtm_GetGuiPath, Rtm_ViewEvent, 9, 8};
const PopupDescriptor kKelNudgeDescriptor = {
    "KelNudge", KelNudge_NoticeAction, prv_nudge_path, KelNudge_ViewEvent, 8, 0};

int32_t Rtm_MarkerAngle(uint32_t index, uint32_t hours) {
    // One hour has no span to spread over: its marker stays at the start.
    if (hours < 2) return 0;
    // Divides by the gaps between markers, not by the markers, so the first sits at 0 and the last
    // at the far end. Five hours give a step of 45, and index 3 lands at 135. The early return
    // keeps hours - 1 from being 0, or from wrapping when hours is 0.
    float step = 180.0f / (float)(hours - 1);
    return (int32_t)((float)index * step);
}

int32_t Rtm_DialPercent(uint32_t steps, uint32_t goal) {
    if (goal == 0) return 0;
    // Computed in double, so steps * 100 cannot overflow 32 bits. 180 of 250 gives 72; fractions
    // are dropped. The result is not capped: 300 of 250 gives 120.
    return (int32_t)((double)steps * 100.0 / (double)goal);
}

void setupPerfectDayArc(svgml *view, uint32_t hours) {
    if (hours <= kMinGoalHours)
        POPUP_SYS_REPORT("setupPerfectDayArc", "num_goals >= MIN_NUM_GOALS");
    for (uint32_t i = 0; i < kMarkerCount; i++) {
        char name[16];
        snprintf(name, sizeof name, "marker[%u]", (unsigned)i);
        int32_t marker = PopupSys_Find(view, 0, name);
        // A view may lack some markers; the others are still set up.
        if (!marker) continue;
        // Markers below hours are turned to their place on the arc and the rest are disabled. For
        // 5 hours, markers 0 to 4 are spread out and 5 to 13 disabled.
        if (i < hours) {
            int32_t xform = PopupSys_Find(view, marker, "rotation-xform");
            if (xform)
                gravuSetGroupTransform(view, xform, kUnset, kUnset, kUnset, kScaleOne, kScaleOne,
                                       kUnset, Rtm_MarkerAngle(i, hours), kUnset, kUnset, kUnset);
        } else {
            gravuSetWidgetState(view, marker, kEvDisable, 0);
        }
    }
}

const char *Rtm_GetGuiPath(PopupContext *context, svgml *) {
    sOvRtmData *data = prv_data(context);
    // Until a notice has stored a path, or without private data, the reminder view is used.
    return data && data->viewPath ? data->viewPath : kAlertView;
}

int Rtm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                  intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    if (!context) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    // Events of the "popup" element go to PopupEvent, so the activation signal changes the timeout
    // when it comes to another element or to none. Either way the event then goes on to the
    // default callback.
    if (name && strcmp(name, "popup") == 0)
        PopupEvent(view, element, context, event, a3);
    else if (event == kEvSignal && a1 == kPopupSignalActivated)
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupShownDismissMs);
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// The top band is for exactly 100: 99 gives 2, 89 gives 1 and 49 gives 0. The result indexes the
// four-entry text tables in KelNudge_ViewEvent, so a new band needs a new entry in both.
uint32_t KelNudge_Band(uint32_t value) {
    if (value == 100) return 3;
    if (value >= 90) return 2;
    if (value >= 50) return 1;
    return 0;
}

uint32_t KelNudge_NoticeAction(uint32_t, PopupContext *, uint32_t, uint16_t, uintptr_t) {
    return kPopupActionDefault;
}

int KelNudge_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3) {
    if (!PopupSys_ContextOf(view)) return 0;
    static const uint32_t kPrimary[4] = {554828766, 554894303, 554959840, 555025377};
    static const uint32_t kSecondary[4] = {521236279, 521301816, 521367353, 521432890};
    // Seeds the generator from the event's time on each call, before the event is tested, so the
    // value drawn below depends on that time alone.
    srand((unsigned)time);
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    // Unlike PopupEvent, this leaves kEvReload out, so a reload draws no new value.
    if (event == kEvLoad && a3 == 2 && name && strcmp(name, "popup") == 0) {
        // The remainder by 101 gives 0 to 100 inclusive, which makes the band for exactly 100
        // reachable.
        uint32_t value = (uint32_t)(rand() % 101);
        uint32_t band = KelNudge_Band(value);
        int32_t dial = PopupSys_Find(view, 0, "dial");
        if (dial) gravuSetWidgetValue(view, dial, (int32_t)value, 0);
        const char *primary = PopupSys_Text(view, kPrimary[band]);
        const char *secondary = PopupSys_Text(view, kSecondary[band]);
        int32_t p = PopupSys_Find(view, 0, "primary-info");
        if (p && primary) gravuSetElementText(view, p, (int32_t)strlen(primary), primary);
        int32_t info = PopupSys_Find(view, 0, "secondary-info");
        // The text element is looked up inside "secondary-info"; when either is missing, that text
        // is skipped and the rest of the popup still works.
        int32_t s = info ? PopupSys_Find(view, info, "text") : 0;
        if (s && secondary) gravuSetElementText(view, s, (int32_t)strlen(secondary), secondary);
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
