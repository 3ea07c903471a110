// The mode-button choice popup: a list of what the mode button's long press opens, a list of
// exercise types for the exercise shortcut, and a confirmation once saved.
#include "popups/popup_mode_hold_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "host/sim/ov_sim_pay.h"
#include "popups/popup_system_common_private.h"
#include "services/settings/ov_system_settings.h"
#include "util/ovutil_uuid.h"

namespace {

// Lets the user choose what a long press of the mode button opens. ModeHold_NoticeAction
// preselects a choice, ModeHold_GetGuiPath turns the flags in the private data and the stored
// settings into one of four views, and ModeHold_ViewEvent reacts to the elements by name. A step
// that needs another view changes saved or exerciseMode and then asks for a replacement through
// prv_reload_under. Choices stay in the private data until the save button writes them to the
// settings.
constexpr const char *kRadioPrefix = "radio-button-";
constexpr const char *kExercisePrefix = "exercise-type-";
constexpr const char *kAgendaUuid = "9646a9da-fdef-47ba-81a2-a1f6f82c101c";
constexpr uint32_t kTextSubtextSet = 98370696;
constexpr uint32_t kTextSubtextUnset = 497013288;
constexpr uint32_t kTextExerciseOther = 1018477597;

struct sKey {
    const char *key;
    int32_t value;
};
// A key is both the tail of a radio button's element name and the text kept in the selection; the
// value is what the long-press setting stores. Renaming a button in the view therefore needs the
// same change here.
const sKey kKeys[] = {{"wallet", 2},        {"veyla", 1},  {"exercise", 6}, {"music", 4},
                      {"stopwatch", 7},     {"relax", 8},  {"timer", 9},    {"settings", 3},
                      {"notifications", 5}, {"coach", 10}, {"agenda", 11}};

// Text ids of the exercise-shortcut values 0 to 38.
const uint32_t kExerciseTexts[] = {
    785188624,  1018477597, 49991490,   49991490,   516489851,  151262084,  1018477597, 1018477597,
    1018477597, 1018477597, 1018477597, 1018477597, 1018477597, 1018477597, 1018477597, 1018477597,
    1018477597, 1018477597, 1018477597, 1018477597, 1018477597, 997334082,  239250190,  994581564,
    996173691,  313797707,  198319695,  407936693,  306691,     1004339985, 853455613,  412246662,
    226268346,  601672185,  994581564,  994581564,  611459906,  702618194,  934556235};
constexpr uint32_t kExerciseTextCount = sizeof kExerciseTexts / sizeof kExerciseTexts[0];

sOvModeHoldData *prv_data(PopupContext *context) {
    return (sOvModeHoldData *)PopupSys_Data(context);
}

// Both words start at 1, so a read that writes nothing counts as status 1. Elsewhere 1 preselects
// \"veyla\" and 0 hides its row.
uint32_t prv_va_status() {
    uint32_t status[2] = {1, 1};
    OvSystemSettings_Get(kov_system_setting_va_status, status, sizeof status);
    return status[0];
}

// The lookup runs only once the text has parsed, so it is not handed an unfilled uuid.
bool prv_agenda_installed() {
    OvUuid uuid;
    uint32_t app = 0;
    return OvUtil_Uuid_FromString(kAgendaUuid, &uuid) &&
           Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app) == kov_ok;
}

// A null key clears the selection. The field holds 24 characters and a terminator; the longest key
// of the table, \"notifications\", takes 13.
void prv_set_selection(sOvModeHoldData *data, const char *key) {
    snprintf(data->selection, sizeof data->selection, "%s", key ? key : "");
}

// Returns a pointer into the element name, not a copy: \"radio-button-wallet\" gives \"wallet\". A
// null name or another prefix gives null.
const char *prv_key_of(const char *name) {
    size_t n = strlen(kRadioPrefix);
    return name && strncmp(name, kRadioPrefix, n) == 0 ? name + n : nullptr;
}

void prv_exercise_subtitle(svgml *view, int32_t element) {
    uint32_t value = OvSystemSettings_Get_Primitive(kov_system_setting_exercise_shortcut);
    const char *text = PopupSys_Text(view, ModeHold_ExerciseText(value));
    int32_t subtitle = PopupSys_Find(view, element, "subtitle");
    if (subtitle && text) gravuSetWidgetText(view, subtitle, (int32_t)0x80000000, text);
}

// The parent gets a size event after the row is disabled, as the row's own event does not address
// it.
void prv_hide(svgml *view, int32_t element) {
    gravuAnimateWidget(view, element, kEvDisable, 0);
    int32_t parent = gravuGetParentElement(view, element);
    if (parent) gravuSendWidgetEvent(view, parent, kEvSetSize, 0, 0, 0);
}

// Each choice is a group of its own (it takes the view's load events), so the toolkit does not
// clear the other choices of the list: the popup does.
void prv_unselect_others(svgml *view, const char *key) {
    for (const sKey &k : kKeys) {
        if (strcmp(k.key, key) == 0) continue;
        char name[40];
        snprintf(name, sizeof name, "%s%s", kRadioPrefix, k.key);
        int32_t other = PopupSys_Find(view, 0, name);
        if (other) gravuSetWidgetValue(view, other, 0, 3);
    }
}

// Used after a change to the flags that ModeHold_GetGuiPath reads, so the flags must be set before
// the call.
void prv_reload_under(PopupContext *context) {
    Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceUnder);
}

} // namespace

// The caller must check for -1, which a null key also yields, before storing the result:
// \"exercise\" gives 6.
int32_t ModeHold_ValueOfKey(const char *key) {
    for (const sKey &k : kKeys)
        if (key && strcmp(k.key, key) == 0) return k.value;
    return -1;
}

// The table covers 0 to 38; 39 and above get the text used for other exercises.
uint32_t ModeHold_ExerciseText(uint32_t value) {
    return value < kExerciseTextCount ? kExerciseTexts[value] : kTextExerciseOther;
}

// The preselection is \"veyla\" when the status is 1, else \"wallet\" where supported, else
// \"settings\". Other kinds leave the selection as it is.
uint32_t ModeHold_NoticeAction(uint32_t kind, PopupContext *context, uint32_t, uint16_t,
                               uintptr_t) {
    sOvModeHoldData *data = prv_data(context);
    if (data && (kind == 49 || kind == 50 || kind == 52)) {
        prv_set_selection(data, prv_va_status() == 1         ? "veyla"
                                : Ov_Pay_IsWalletSupported() ? "wallet"
                                                             : "settings");
    }
    return kPopupActionDefault;
}

// The first match wins: the confirmation goes before everything else, and a long-press setting of
// 1 with a status other than 1 goes before both lists.
const char *ModeHold_GetGuiPath(PopupContext *context, svgml *) {
    sOvModeHoldData *data = prv_data(context);
    if (data && data->saved) return "./Resources/popups/popup_mode_hold_select_confirmation.gui";
    if (OvSystemSettings_Get_Primitive(kov_system_setting_mode_btn_long_press) == 1 &&
        prv_va_status() != 1)
        return "./Resources/popups/popup_mode_hold_change.gui";
    return data && data->exerciseMode
               ? "./Resources/popups/popup_mode_hold_select_exercise_type.gui"
               : "./Resources/popups/popup_mode_hold_select_main.gui";
}

int ModeHold_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvModeHoldData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    const char *key = prv_key_of(name);
    size_t exercise_prefix = strlen(kExercisePrefix);
    if (key) {
        if (event == kEvLoad && a3 == 2) {
            if (strcmp(key, data->selection) == 0) gravuSetWidgetValue(view, element, 1, 3);
            // A status of 0 alone hides \"veyla\"; other statuses keep the row.
            bool hidden = (strcmp(key, "veyla") == 0 && prv_va_status() == 0) ||
                          (strcmp(key, "wallet") == 0 && !Ov_Pay_IsWalletSupported()) ||
                          (strcmp(key, "agenda") == 0 && !prv_agenda_installed());
            if (hidden) prv_hide(view, element);
            if (strcmp(key, "exercise") == 0) prv_exercise_subtitle(view, element);
        } else if (event == kEvReload && a3 == 2 && strcmp(key, "exercise") == 0) {
            // The exercise type may have been saved since the row was loaded, so its subtitle is
            // read again.
            prv_exercise_subtitle(view, element);
        } else if (event == kEvSelect) {
            prv_set_selection(data, key);
            prv_unselect_others(view, key);
        }
    } else if (name && strncmp(name, kExercisePrefix, exercise_prefix) == 0) {
        // \"exercise-type-21\" gives 21; a tail that is no number gives 0.
        int32_t number = atoi(name + exercise_prefix);
        if (event == kEvLoad && a3 == 2 &&
            (uint32_t)number ==
                OvSystemSettings_Get_Primitive(kov_system_setting_exercise_shortcut))
            gravuSetWidgetValue(view, element, 1, 3);
        else if (event == kEvSelect) {
            data->exerciseType = number > 0 ? (uint32_t)number : 0;
            // Tries the names of all 39 values and passes over those that the view does not have.
            for (uint32_t other = 0; other < kExerciseTextCount; other++) {
                if (other == data->exerciseType) continue;
                char other_name[24];
                snprintf(other_name, sizeof other_name, "%s%u", kExercisePrefix, (unsigned)other);
                int32_t button = PopupSys_Find(view, 0, other_name);
                if (button) gravuSetWidgetValue(view, button, 0, 3);
            }
        }
    } else if (name && strcmp(name, "save-button") == 0 && event == kEvActivate) {
        // Saving takes two stages. In the exercise list it stores the type and goes back to the
        // main list; in the main list it stores the long-press value and leads to the
        // confirmation.
        if (data->exerciseMode) {
            data->exerciseMode = 0;
            OvSystemSettings_Put_Primitive(kov_system_setting_exercise_shortcut,
                                           (int32_t)data->exerciseType);
        } else {
            int32_t value = ModeHold_ValueOfKey(data->selection);
            if (value >= 0)
                OvSystemSettings_Put_Primitive(kov_system_setting_mode_btn_long_press, value);
            data->saved = 1;
        }
        prv_reload_under(context);
    } else if (name && strcmp(name, "item-button") == 0 && event == kEvActivate) {
        // The button carries no key of its own, so the key comes from the name of the radio button
        // around it.
        int32_t parent = gravuGetParentElement(view, element);
        const char *parent_key = prv_key_of(parent ? gravuGetElementName(view, parent) : nullptr);
        if (parent_key) {
            prv_set_selection(data, parent_key);
            if (strcmp(parent_key, "exercise") == 0) {
                // Opening the exercise list also selects the exercise choice, so that saving the
                // main list afterwards stores 6.
                gravuSetWidgetValue(view, parent, 1, 0);
                data->exerciseMode = 1;
                prv_reload_under(context);
            }
        }
    } else if (name && strcmp(name, "sub-text") == 0 && PopupSys_IsSetupPass(event, a3)) {
        uint32_t value = OvSystemSettings_Get_Primitive(kov_system_setting_exercise_shortcut);
        PopupSys_SetText(view, 0, "sub-text",
                         PopupSys_Text(view, value != 0 ? kTextSubtextSet : kTextSubtextUnset));
    }
    // Back in the exercise list returns to the main list without writing the exercise setting.
    if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack && data->exerciseMode) {
        data->exerciseMode = 0;
        prv_reload_under(context);
        a1 = 0; // the popup stays: the key is no longer the back key
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
