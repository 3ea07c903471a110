// The goal celebration popup: the goal display and the choice of celebration.
#include "popups/popup_goals_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovpub_settings.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_user_profile.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/ovsys_goals.h"
#include "sysapps/lib/ov_apps_lib_locale.h"

namespace {

// Shows the goal that was met inside one of two celebration views. Goals_NoticeAction decodes the
// payload into a goal number, keeps it in the popup's private data and sets the dismiss time,
// while Goals_GetGuiPath picks the view by lot. Goals_ViewEvent fills in value, unit and pictures
// from that number when the popup element is set up, and otherwise hands events to the rainbow or
// fireworks code by the view's name. The runState in the same data decides the answer to notice
// 21.
constexpr uint32_t kDismissMs = 30000;
constexpr uint32_t kGoalCount = 5;
constexpr uint32_t kNumberSize = 10;

// The unit is a text id; 0 marks the distance row, whose label SetGoalDisplay picks by measurement
// type.
struct sGoalRow {
    uint32_t unitText;
    const char *image;
    const char *spinImage;
};
// Indexed by goal number, so the order of the rows must match the bit order that prv_goal_of
// decodes.
const sGoalRow kGoalRows[kGoalCount] = {
    {148711762, "./Resources/shared/goal_icons/icn_steps.png",
     "./Resources/shared/icn_spins/icn_spin_steps_01.png"},
    {944737044, "./Resources/shared/goal_icons/icn_calories.png",
     "./Resources/shared/icn_spins/icn_spin_calories_01.png"},
    {0, "./Resources/shared/goal_icons/icn_distance.png",
     "./Resources/shared/icn_spins/icn_spin_distance_01.png"},
    {984559284, "./Resources/shared/goal_icons/icn_floors.png",
     "./Resources/shared/icn_spins/icn_spin_floors_01.png"},
    {437006908, "./Resources/shared/goal_icons/icn_activity.png",
     "./Resources/shared/icn_spins/icn_spin_activity_01.png"},
};
// Distance units: one unit and more, by the measurement type (1 metric).
constexpr uint32_t kTextKmOne = 605999687, kTextMileOne = 423526365;
constexpr uint32_t kTextKms = 79130070, kTextMiles = 205593452;

sOvGoalsCelebrationData *prv_data(PopupContext *context) {
    return (sOvGoalsCelebrationData *)PopupSys_Data(context);
}

// The payload points to a word with a single goal bit: 8 is 1 << 3 and gives goal 3. A null
// payload or a zero word counts as goal 0, while 3 (two bits) or 32 (past the table) is refused
// and leaves out_goal untouched.
bool prv_goal_of(uintptr_t payload, uint32_t *out_goal) {
    uint32_t word = 0;
    if (payload) memcpy(&word, (const void *)payload, sizeof word);
    if (word == 0) {
        *out_goal = 0;
        return true;
    }
    for (uint32_t goal = 0; goal < kGoalCount; goal++) {
        if (word == 1u << goal) {
            *out_goal = goal;
            return true;
        }
    }
    return false;
}

// A failed read or an answer of the wrong size falls back to 1, so the caller still has a type to
// format with.
uint32_t prv_measurement_type() {
    uint32_t type = 1, length = 0;
    if (Ovpub_Settings_GetMeasurementType(&type, sizeof type, &length) != kov_ok ||
        length != sizeof type) {
        POPUP_SYS_REPORT("SetGoalDisplay", "false");
        return 1;
    }
    return type;
}

void prv_set_text(svgml *view, const char *name, const char *text) {
    int32_t element = PopupSys_Find(view, 0, name);
    if (element && text) gravuSetElementText(view, element, (int32_t)strlen(text), text);
}

void prv_set_image(svgml *view, const char *name, const char *path) {
    int32_t element = PopupSys_Find(view, 0, name);
    if (element && path) gravuSetElementImage(view, element, (int32_t)strlen(path), path);
}

} // namespace

// Adding half the divisor rounds to nearest: target 1000 at rate 250 is 2.5 and gives 3. The
// product needs 64 bits, as 3,000,000 at rate 2,000 is already 6,000,000,000; the result is
// 60,000.
uint32_t Goals_CaloriesShown(uint32_t target, uint16_t bmr_rate) {
    return (uint32_t)(((uint64_t)target * bmr_rate + 50000) / 100000);
}

void SetGoalDisplay(svgml *view, const sOvGoalsCelebrationData *data) {
    // A number outside the table is shown as goal 0 instead of reading past the rows.
    uint32_t goal = data->goal < kGoalCount ? data->goal : 0;
    const sGoalRow &row = kGoalRows[goal];
    uint32_t target = Ovsys_Goals_GetTarget(goal);
    char value[kNumberSize + 8] = "";
    uint32_t unit_text = row.unitText;
    switch (goal) {
    case 1:
        Ovapps_Lib_LocaleFormatUint(value, kNumberSize,
                                    Goals_CaloriesShown(target, Ov_UserProfile_GetBmr()), 0);
        break;
    case 2: {
        uint32_t type = prv_measurement_type();
        Ovapps_Lib_LocaleFormatDistance(value, sizeof value, (int32_t)target, 0, type);
        // Asked with the same target and type as the formatting, so that singular or plural agrees
        // with the number shown.
        bool one = Ovapps_Lib_LocaleIsDistanceOneUnit((int32_t)target, type);
        // The label names the unit the number was formatted in.
        bool km = type == kOvLibLocaleUnitKm;
        unit_text = one ? (km ? kTextKmOne : kTextMileOne) : (km ? kTextKms : kTextMiles);
        break;
    }
    case 3:
        // Integer division drops the remainder: a target of 125 shows 12.
        Ovapps_Lib_LocaleFormatUint(value, kNumberSize, target / 10, 0);
        break;
    default:
        Ovapps_Lib_LocaleFormatUint(value, kNumberSize, target, 0);
        break;
    }
    prv_set_text(view, "goal-value", value);
    prv_set_text(view, "goal-unit", PopupSys_Text(view, unit_text));
    prv_set_image(view, "goal-image", row.image);
    prv_set_image(view, "goal-spin-image", row.spinImage);
}

uint32_t Goals_NoticeAction(uint32_t kind, PopupContext *context, uint32_t, uint16_t,
                            uintptr_t payload) {
    sOvGoalsCelebrationData *data = prv_data(context);
    switch (kind) {
    case 1:
        return Ovgui_Popupmgr_IsSleepDetected() ? 0u : (uint32_t)kPopupActionDefault;
    case 17:
    case 49:
    case 50:
    case 52: {
        uint32_t goal = 0;
        // Checked before anything is stored or timed, so a refused payload changes neither the
        // goal nor the time-out.
        if (!prv_goal_of(payload, &goal)) {
            POPUP_SYS_REPORT("NoticeAction", "false");
            return kPopupActionDiscard;
        }
        if (data) data->goal = goal;
        // Set ahead of the alert check, so the popup also times out when it may not alert.
        Ovgui_Popupmgr_SetDismissTimeout(context, kDismissMs);
        if (!PopupSys_MayAlert()) return kPopupActionDefault;
        // Quiet drops the vibration and the poke, but the view is still reloaded.
        if (!PopupSys_IsQuiet()) {
            Ov_Vibe_PlayPattern(kPopupVibeCelebrationLong);
            PopupSys_PokeIfAod();
        }
        return kPopupActionReload;
    }
    case 21:
        return data && data->runState == kGoalsStopped ? (uint32_t)kPopupActionDefault
                                                       : (uint32_t)kPopupActionDiscard;
    case 22:
        if (!PopupSys_IsQuiet() &&
            (payload == kPopupChangeRelaxEnded || payload == kPopupChangeFocusReleased))
            Ov_Vibe_PlayPattern(kPopupVibeCelebrationLong);
        return kPopupActionDefault;
    case 80:
        Ov_Vibe_Stop();
        if (Ovgui_Popupmgr_IsDisplayOn()) Ovsys_AppIdle_EnableDisplay(true);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The lot is drawn afresh on each call, so two calls for one popup can name different views.
const char *Goals_GetGuiPath(PopupContext *, svgml *) {
    return (rand() & 1) ? "./Resources/popups/popup_celebrate_rainbow.gui"
                        : "./Resources/popups/popup_celebrate_fireworks.gui";
}

int Goals_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                    intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvGoalsCelebrationData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    const char *root = gravuGetViewName(view);
    // On this pass the celebration code is skipped, since the branches exclude each other; the
    // default callback still runs.
    if (PopupSys_IsSetupPass(event, a3) && name && strcmp(name, "popup") == 0) {
        SetGoalDisplay(view, data);
    } else if (root && strcmp(root, "rainbow-celebration") == 0) {
        Rainbow_HandleEvent(view, context, data, time, event, a1);
    } else if (root && strcmp(root, "fireworks-celebration") == 0) {
        Fireworks_HandleEvent(view, context, data, time, event, a1);
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
