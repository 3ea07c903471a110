// The quick settings popup: four brightness choices and five toggles, each writing its system
// setting at once, with a helper line and first-use explanations inside the popup.
#include "popups/popup_quick_settings_private.h"

#include <cstdio>
#include <cstring>

#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher_settings.h"
#include "toolkit/event/event_elements.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr const char *kView = "./Resources/popups/popup_quick_settings.gui";

// One event on its way through the dispatcher. Handlers may rewrite event, element, id and index
// to redirect it, so the record lives for one dispatch only; what must last between events belongs
// in data.
struct sOvQuickSettingsEvent {
    svgml *view;
    int32_t element;
    const char *id;
    int32_t event;
    intptr_t a3;
    PopupContext *context;
    sOvQuickSettingsData *data;
    // The row in QuickSettingsElementTable, -1 until the dispatcher has matched the id.
    int32_t index;
};

typedef void (*tElementHandler)(sOvQuickSettingsEvent *record);

// Ties an element name to its handler. For the toggles it also holds the event that opens the
// first-use explanation, the bit that records it as seen, and the two texts of the splash.
struct sElementRow {
    const char *id;
    tElementHandler handler;
    uint32_t trigger;
    uint16_t bit;
    uint32_t title;
    uint32_t explanation;
};

void prv_BrightnessToggle(sOvQuickSettingsEvent *r);
void prv_PopupElement(sOvQuickSettingsEvent *r);
void prv_FtuElement(sOvQuickSettingsEvent *r);
void prv_SplashButton(sOvQuickSettingsEvent *r);
void prv_DndToggle(sOvQuickSettingsEvent *r);
void prv_SleepToggle(sOvQuickSettingsEvent *r);
void prv_ScreenWakeToggle(sOvQuickSettingsEvent *r);
void prv_TheaterToggle(sOvQuickSettingsEvent *) {}
void prv_AodToggle(sOvQuickSettingsEvent *r);

// Index of the first toggle row. Rows before it have no explanation of their own, so moving or
// inserting rows in the table means changing this number.
constexpr int32_t kFirstToggle = 7;
constexpr int32_t kBrightnessCount = 4;
// The order matters: the first four rows must stay the brightness elements, because their index
// also selects from kBrightnessLevel and kBrightnessText. Names are compared exactly, so they must
// match the layout.
const sElementRow QuickSettingsElementTable[] = {
    {"brightness-toggle-dim", prv_BrightnessToggle, 0, 0, 0, 0},
    {"brightness-toggle-normal", prv_BrightnessToggle, 0, 0, 0, 0},
    {"brightness-toggle-max", prv_BrightnessToggle, 0, 0, 0, 0},
    {"brightness-toggle-auto", prv_BrightnessToggle, 0, 0, 0, 0},
    {"popup", prv_PopupElement, 0, 0, 0, 0},
    {"FTU", prv_FtuElement, 0, 0, 0, 0},
    {"splash-button", prv_SplashButton, 0, 0, 0, 0},
    {"DND-toggle", prv_DndToggle, kEvSelect, 0x0001, 138134606, 937289169},
    {"sleep-toggle", prv_SleepToggle, kEvSelect, 0x0002, 650003634, 738682421},
    {"screen-wake-toggle", prv_ScreenWakeToggle, kEvUnselect, 0x0004, 348839075, 358321789},
    {"theater-toggle", prv_TheaterToggle, kEvSelect, 0x0010, 930135055, 762502546},
    {"aod-toggle", prv_AodToggle, kEvSelect, 0x0008, 860012879, 668245776},
};
constexpr int32_t kRowCount =
    sizeof QuickSettingsElementTable / sizeof QuickSettingsElementTable[0];

// Shares the 16-bit firstUseSeen with the toggle bits 0x0001 to 0x0010, so a new toggle needs a
// bit outside both.
constexpr uint16_t kGeneralFirstUseBit = 0x0020;
// Brightness: the setting value and the helper text of each element, by element index.
constexpr uint32_t kBrightnessLevel[kBrightnessCount] = {1, 2, 3, 0};
constexpr uint32_t kBrightnessText[kBrightnessCount] = {210096982, 499500978, 77777770, 1042307918};
constexpr uint32_t kTextBrightnessTitle = 209731539;
// "Setting unavailable" (the text named "popup_setting_unavailable").
constexpr uint32_t kTextSettingUnavailable = 665782390;
constexpr uint32_t kTextTurnedOn = 311141011;
constexpr uint32_t kTextTurnedOff = 128289800;
constexpr uint32_t kTextScreenWakeOn = 937245628;
constexpr uint32_t kTextScreenWakeOff = 752198426;
constexpr uint32_t kTextAodOn = 421167166;
// The locked texts name sleep mode's effect on one control; kTextBatteryLow is used instead when
// sleep is off and the battery is the cause.
constexpr uint32_t kTextLockedBrightness = 664806661;
constexpr uint32_t kTextLockedAod = 638296454;
constexpr uint32_t kTextLockedScreenWake = 574096755;
constexpr uint32_t kTextBatteryLow = 130816950;
// The battery range in which brightness and the always-on display are locked.
constexpr uint8_t kLowBatteryMin = 1;
// Both ends are included: a level of 7 locks the controls, 8 does not.
constexpr uint8_t kLowBatteryMax = 7;

constexpr OvSystemSettingId kSettingBacklight = kov_system_setting_backlight;
constexpr OvSystemSettingId kSettingAod = kov_system_setting_aod_enabled;
constexpr OvSystemSettingId kSettingDnd = kov_system_setting_dnd_enabled;
constexpr OvSystemSettingId kSettingSleep = kov_system_setting_sleepmode_enabled;
// Record sizes in bytes passed to the settings calls. kAodSize also sizes the shared buffers
// below, so it must remain the largest of them.
constexpr uint32_t kAodSize = 40;
constexpr uint32_t kSleepSize = 20;

// A setting that cannot be read or written is reported and shown as the helper's locked line;
// the control keeps its previous look and the popup goes on.
void prv_setting_failed(sOvQuickSettingsEvent *r, const char *step, OvSystemSettingId id,
                        eOvStatus status) {
    OV_LOGE("%s: setting %u failed: %d", step, (unsigned)id, (int)status);
    POPUP_SYS_REPORT(step, "kov_ok == status");
    // Callers may come without a record or view; the failure is then still logged and reported,
    // just not shown.
    if (r && r->view) {
        PopupSys_Animate(r->view, 0, "default-title", kEvHighlight, 0);
        PopupSys_SetTextById(r->view, 0, "shortcut-helper-title", kTextSettingUnavailable);
    }
}

// Reads a whole settings record but returns its first word. On failure the helper already shows
// the error and the output is untouched, so callers just stop or use their default.
bool prv_get_word(sOvQuickSettingsEvent *r, OvSystemSettingId id, uint32_t size, uint32_t *out) {
    // Ten words, enough for the 40-byte record; a size above that would overrun the buffer.
    uint32_t buffer[kAodSize / 4] = {};
    eOvStatus status = OvSystemSettings_Get(id, buffer, size);
    if (status != kov_ok) {
        prv_setting_failed(r, "prv_GetSetting", id, status);
        return false;
    }
    *out = buffer[0];
    return true;
}

// Writes the first word of the setting, keeping the rest of its record as read.
void prv_put_word(sOvQuickSettingsEvent *r, OvSystemSettingId id, uint32_t size, uint32_t word) {
    uint32_t buffer[kAodSize / 4] = {};
    eOvStatus status = OvSystemSettings_Get(id, buffer, size);
    if (status != kov_ok) {
        prv_setting_failed(r, "prv_PutSetting", id, status);
        return;
    }
    // An unchanged value is not written, so repeated events for the same state cost a read and no
    // write.
    if (buffer[0] == word) return;
    buffer[0] = word;
    status = OvSystemSettings_Put(id, buffer, size);
    if (status != kov_ok) prv_setting_failed(r, "prv_PutSetting", id, status);
}

void prv_set_screen_wake(sOvQuickSettingsEvent *r, uint32_t on) {
    eOvStatus status = Switcher_Settings_SetScreenWake(on);
    if (status != kov_ok)
        prv_setting_failed(r, "prv_ScreenWakeToggle", kov_system_setting_wrist_flip, status);
}

// A setting that cannot be read counts as sleep off, so a failure does not lock the controls.
bool prv_sleep_on(sOvQuickSettingsEvent *r) {
    uint32_t word = 0;
    return prv_get_word(r, kSettingSleep, kSleepSize, &word) && word == 1;
}

bool prv_low_battery() {
    uint8_t level = Ov_Battery_GetLevel();
    return level >= kLowBatteryMin && level <= kLowBatteryMax;
}

// Sleep mode or a low battery locks brightness and the always-on display. Screen wake is locked by
// sleep alone and therefore tests prv_sleep_on directly.
bool prv_locked(sOvQuickSettingsEvent *r) {
    return prv_sleep_on(r) || prv_low_battery();
}

// A choice can be missing from the layout or switched off in it. The null test comes first so the
// element calls get a real element.
bool prv_available(svgml *view, int32_t element) {
    return element && ev_is_container(view, element) && ev_mode(view, element) != 0;
}

int32_t prv_element(svgml *view, int32_t index) {
    return PopupSys_Find(view, 0, QuickSettingsElementTable[index].id);
}

// Reads the bit set stored low byte first. A missing or short file leaves firstUseSeen as it was.
void prv_load_first_use(sOvQuickSettingsData *data) {
    FILE *file = Ov_Vfs_Fopen(kQuickSettingsFirstUseFile, "rb");
    if (!file) return;
    uint8_t bytes[2];
    if (fread(bytes, 1, sizeof bytes, file) == sizeof bytes)
        data->firstUseSeen = (uint16_t)(bytes[0] | bytes[1] << 8);
    fclose(file);
}

void prv_save_first_use(const sOvQuickSettingsData *data) {
    FILE *file = Ov_Vfs_Fopen(kQuickSettingsFirstUseFile, "wb");
    if (!file) {
        OV_LOGE("prv_SplashButton: %s cannot be written", kQuickSettingsFirstUseFile);
        return;
    }
    // Splitting into bytes fixes the order in the file whatever the processor: 0x0025, DND, screen
    // wake and the general bit, is stored as 25 00.
    uint8_t bytes[2] = {(uint8_t)(data->firstUseSeen & 0xff), (uint8_t)(data->firstUseSeen >> 8)};
    bool written = fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    // Closing flushes buffered bytes and can fail even after a full fwrite, so both results count.
    // The file is closed in either case.
    if (fclose(file) != 0 || !written)
        OV_LOGE("prv_SplashButton: %s was not written whole", kQuickSettingsFirstUseFile);
}

// A missing id, a text number of 0, an absent element or an unknown text leaves the helper
// unchanged, without an error.
void prv_SetHelperText(sOvQuickSettingsEvent *r, const char *id, uint32_t text_id, int locked) {
    if (!id || text_id == 0) return;
    int32_t element = PopupSys_Find(r->view, 0, id);
    const char *text = element ? PopupSys_Text(r->view, text_id) : nullptr;
    if (!text) return;
    gravuSetWidgetText(r->view, element, (int32_t)strlen(text), text);
    gravuAnimateWidget(r->view, element, locked ? kEvUnhighlight : kEvHighlight, 0);
}

void prv_show_helper(sOvQuickSettingsEvent *r, uint32_t title, uint32_t explanation) {
    if (!r->view) return;
    PopupSys_Animate(r->view, 0, "default-title", kEvHighlight, 0);
    prv_SetHelperText(r, "shortcut-helper-title", title, 0);
    prv_SetHelperText(r, "shortcut-helper-copy", explanation, 0);
}

// Replaces only the title, not the explanation line, and animates with the opposite trigger to
// prv_show_helper.
void prv_show_locked(sOvQuickSettingsEvent *r, uint32_t title) {
    PopupSys_Animate(r->view, 0, "default-title", kEvUnhighlight, 0);
    prv_SetHelperText(r, "shortcut-helper-title", title, 1);
}

// Shows the explanation of the toggle in r->index. The texts are set before the element is
// enabled. Without an FTU element it returns early and the explanation does not count as seen.
void prv_ShowSplash(sOvQuickSettingsEvent *r) {
    int32_t ftu = PopupSys_Find(r->view, 0, "FTU");
    if (!ftu || r->index < kFirstToggle || r->index >= kRowCount) return;
    const sElementRow &row = QuickSettingsElementTable[r->index];
    PopupSys_SetTextById(r->view, PopupSys_Find(r->view, ftu, "splash-header"), "text", row.title);
    PopupSys_SetTextById(r->view, PopupSys_Find(r->view, ftu, "splash-copy"), "text",
                         row.explanation);
    gravuAnimateWidget(r->view, ftu, kEvEnable, 0);
    int32_t splash = PopupSys_Find(r->view, ftu, "splash-view");
    if (splash) gravuSetWidgetValue(r->view, splash, 0, 3);
    // Marked in memory at once, so replaying the same event from the splash button does not open
    // the splash again. The file is written later, in prv_finish_splash.
    r->data->firstUseSeen |= row.bit;
}

// Finds the row by name and runs its handler. False means the element is not in the table, and the
// caller then falls back to the default callback.
bool prv_DispatchElementEvent(sOvQuickSettingsEvent *r) {
    if (!r->element || !r->id) return false;
    int32_t index = -1;
    for (int32_t i = 0; i < kRowCount; i++) {
        if (strcmp(QuickSettingsElementTable[i].id, r->id) == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) return false;
    r->index = index;
    const sElementRow &row = QuickSettingsElementTable[index];
    if ((uint32_t)r->event == row.trigger &&
        (index < kFirstToggle || (r->data->firstUseSeen & row.bit) == 0)) {
        // Remembers the toggle and its event so prv_SplashButton can send the event again once the
        // explanation has been confirmed.
        r->data->pendingIndex = index;
        r->data->pendingEvent = r->event;
        prv_ShowSplash(r);
    }
    row.handler(r);
    // Events sent through prv_send come this way too and restart the timeout as well; unloading
    // does not.
    if (r->event != kEvUnload)
        Ovgui_Popupmgr_SetDismissTimeout(r->context, kQuickSettingsDismissMs);
    return true;
}

// Sends a synthetic event to another element of the table through the dispatcher.
void prv_send(sOvQuickSettingsEvent *r, const char *id, int32_t event, intptr_t a3) {
    int32_t element = PopupSys_Find(r->view, 0, id);
    if (!element) return;
    // Works on a copy, since the dispatcher and handlers change index, event and element; the
    // sender's own record must keep its values for the rest of its handler.
    sOvQuickSettingsEvent copy = *r;
    copy.element = element;
    copy.id = id;
    copy.event = event;
    copy.a3 = a3;
    prv_DispatchElementEvent(&copy);
}

// The inverse of kBrightnessLevel: level 0 is auto in row 3, and levels 1 to 3 are rows 0 to 2. An
// unknown stored level gives -1, which callers must test before indexing.
int32_t prv_brightness_index(uint32_t level) {
    switch (level) {
    case 0:
        return 3;
    case 1:
        return 0;
    case 2:
        return 1;
    case 3:
        return 2;
    default:
        return -1;
    }
}

void prv_brightness_select(sOvQuickSettingsEvent *r) {
    gravuAnimateWidget(r->view, r->element, kEvSelect, 0);
    // Tells prv_PopupElement that a choice is already shown, so it does not fall back to normal.
    r->data->brightnessSelected = 1;
}

// A tap moves to the next choice rather than picking the tapped one. Taps are first rewritten to
// kEvEnable, or to kEvCustom while locked, and then handled by the same switch as events sent from
// elsewhere.
void prv_BrightnessToggle(sOvQuickSettingsEvent *r) {
    if (r->index < 0 || r->index >= kBrightnessCount) return;
    if (r->event == kEvActivate) {
        if (prv_locked(r)) {
            r->event = kEvCustom;
        } else {
            int32_t next = r->index;
            // Looks at the other three choices in order with wrap-around. From max, row 2, it
            // tries auto, dim, then normal; if none is available, the current row stays.
            for (int32_t step = 1; step < kBrightnessCount; step++) {
                int32_t candidate = (r->index + step) % kBrightnessCount;
                if (prv_available(r->view, prv_element(r->view, candidate))) {
                    next = candidate;
                    break;
                }
            }
            // The record now stands for the new choice, so the level lookup and the selection
            // below act on that element.
            r->index = next;
            r->element = prv_element(r->view, next);
            r->id = QuickSettingsElementTable[next].id;
            prv_show_helper(r, kTextBrightnessTitle, kBrightnessText[next]);
            r->event = kEvEnable;
        }
    }
    // Read after the tap handling, because r->index may have moved to another row.
    uint32_t level = kBrightnessLevel[r->index];
    switch (r->event) {
    case kEvEnable: {
        uint32_t stored = 0;
        if (!prv_get_word(r, kSettingBacklight, 4, &stored)) return;
        // The old choice is unselected only when the level changes; otherwise old and new would be
        // the same element.
        if (stored != level) {
            int32_t old = prv_brightness_index(stored);
            int32_t old_element = old >= 0 ? prv_element(r->view, old) : 0;
            if (prv_available(r->view, old_element))
                gravuAnimateWidget(r->view, old_element, kEvUnselect, 0);
            prv_put_word(r, kSettingBacklight, 4, level);
        }
        prv_brightness_select(r);
        break;
    }
    case kEvCustom:
        // Sleep mode is named as the cause even when the battery is low too.
        prv_show_locked(r, prv_sleep_on(r) ? kTextLockedBrightness : kTextBatteryLow);
        break;
    case kEvLoad:
    case kEvReload: {
        if (prv_locked(r)) {
            // Locked: dim shows as the choice, whatever is stored.
            prv_send(r, "brightness-toggle-dim", kEvUnhighlight, r->a3);
            break;
        }
        uint32_t stored = 0;
        if (!prv_get_word(r, kSettingBacklight, 4, &stored)) return;
        // Each brightness element compares the stored level with its own, so at most one of them
        // selects itself.
        if (stored == level && prv_available(r->view, r->element))
            prv_brightness_select(r);
        else
            gravuAnimateWidget(r->view, r->element, kEvUnselect, 0);
        break;
    }
    // Sent to the dim element while locked. Dim is selected on screen, while the stored level is
    // kept for when the lock ends, provided its element is available.
    case kEvUnhighlight: {
        uint32_t stored = 0;
        if (!prv_get_word(r, kSettingBacklight, 4, &stored)) return;
        if (stored == 1) {
            prv_brightness_select(r);
            break;
        }
        int32_t current = prv_brightness_index(stored);
        int32_t current_element = current >= 0 ? prv_element(r->view, current) : 0;
        if (prv_available(r->view, current_element)) {
            gravuAnimateWidget(r->view, current_element, kEvUnselect, 0);
        } else {
            // The stored level has no usable element, so it is replaced with 2, normal.
            prv_put_word(r, kSettingBacklight, 4, 2);
        }
        prv_brightness_select(r);
        break;
    }
    default:
        break;
    }
}

// The start of a load: the transient fields reset and the explanations seen read again. The
// toolkit hands the first pass to the view's root before any element sees the second one.
void prv_begin_load(sOvQuickSettingsData *data) {
    data->brightnessSelected = 0;
    data->pendingIndex = -1;
    prv_load_first_use(data);
}

void prv_PopupElement(sOvQuickSettingsEvent *r) {
    if (r->event != kEvLoad) return;
    if (r->a3 == 1) {
        prv_begin_load(r->data);
    } else if (r->a3 == 2 && !r->data->brightnessSelected) {
        prv_send(r, "brightness-toggle-normal", kEvEnable, r->a3);
    }
}

// With no toggle explanation pending, the general one is shown until its bit has been set. With
// one pending, the splash is filled again for that toggle.
void prv_FtuElement(sOvQuickSettingsEvent *r) {
    if ((r->event != kEvLoad && r->event != kEvReload) || r->a3 != 2) return;
    if (r->data->pendingIndex == -1) {
        bool dismissed = (r->data->firstUseSeen & kGeneralFirstUseBit) != 0;
        gravuAnimateWidget(r->view, r->element, dismissed ? kEvDisable : kEvEnable, 0);
        return;
    }
    r->index = r->data->pendingIndex;
    prv_ShowSplash(r);
}

// Runs after a press and also on unload, so closing the popup stores the bits too. Clearing
// pendingIndex comes last and keeps a finished event from being replayed later.
void prv_finish_splash(sOvQuickSettingsEvent *r) {
    r->data->firstUseSeen |= kGeneralFirstUseBit;
    prv_save_first_use(r->data);
    r->data->pendingIndex = -1;
}

void prv_SplashButton(sOvQuickSettingsEvent *r) {
    if (r->event == kEvActivate) {
        // Copied to locals with the event, since the dispatches below work on the same shared
        // data.
        int32_t pending = r->data->pendingIndex;
        if (pending >= 0 && pending < kRowCount) {
            int32_t pending_event = r->data->pendingEvent;
            prv_send(r, "FTU", kEvReload, 2);
            // Replays the event that opened the explanation. Its bit is set by now, so it goes
            // straight to the toggle's handler.
            prv_send(r, QuickSettingsElementTable[pending].id, pending_event,
                     pending_event == kEvReload ? 2 : r->a3);
        }
        Ovgui_Popupmgr_SetActionFlags(r->context, kPopupActionRefresh);
        prv_finish_splash(r);
    } else if (r->event == kEvUnload) {
        prv_finish_splash(r);
    }
}

void prv_set_toggle(sOvQuickSettingsEvent *r, bool on) {
    gravuSetWidgetState(r->view, r->element, on ? kEvEnable : kEvDisable, 0);
    gravuSetWidgetValue(r->view, r->element, on ? 1 : 0, 3);
}

// Select and unselect come with a helper line and then fall through to the silent enable and
// disable, which other controls send through prv_send. Turning DND on switches sleep off, so the
// two are not left on together by this path.
void prv_DndToggle(sOvQuickSettingsEvent *r) {
    const sElementRow &row = QuickSettingsElementTable[r->index];
    switch (r->event) {
    case kEvSelect:
        prv_show_helper(r, row.title, kTextTurnedOn);
        [[fallthrough]];
    case kEvEnable:
        prv_put_word(r, kSettingDnd, 4, 1);
        prv_send(r, "sleep-toggle", kEvDisable, r->a3);
        prv_send(r, "theater-toggle", kEvDisable, r->a3);
        break;
    case kEvUnselect:
        prv_show_helper(r, row.title, kTextTurnedOff);
        [[fallthrough]];
    case kEvDisable:
        prv_put_word(r, kSettingDnd, 4, 0);
        break;
    case kEvLoad:
    case kEvReload: {
        uint32_t dnd = 0;
        bool read = prv_get_word(r, kSettingDnd, 4, &dnd);
        // While sleep mode is on the toggle shows off, even if the stored DND value is 1; the
        // setting itself is not changed.
        prv_set_toggle(r, !prv_sleep_on(r) && read && dnd == 1);
        break;
    }
    default:
        break;
    }
}

void prv_SleepToggle(sOvQuickSettingsEvent *r) {
    const sElementRow &row = QuickSettingsElementTable[r->index];
    switch (r->event) {
    case kEvSelect:
        prv_show_helper(r, row.title, kTextTurnedOn);
        [[fallthrough]];
    case kEvEnable:
        prv_put_word(r, kSettingSleep, kSleepSize, 1);
        prv_send(r, "theater-toggle", kEvDisable, r->a3);
        break;
    case kEvUnselect:
        prv_show_helper(r, row.title, kTextTurnedOff);
        [[fallthrough]];
    case kEvDisable:
        prv_put_word(r, kSettingSleep, kSleepSize, 0);
        break;
    case kEvLoad:
        // Sleep already on at load is applied again through the enable case, which finds the value
        // unchanged and disables theater. The copy keeps r->event as a load, and the enable case
        // does not recurse further.
        if (prv_sleep_on(r)) {
            sOvQuickSettingsEvent copy = *r;
            copy.event = kEvEnable;
            prv_SleepToggle(&copy);
        }
        [[fallthrough]];
    case kEvReload:
        prv_set_toggle(r, prv_sleep_on(r));
        break;
    default:
        break;
    }
}

void prv_ScreenWakeToggle(sOvQuickSettingsEvent *r) {
    const sElementRow &row = QuickSettingsElementTable[r->index];
    // During sleep an attempt to turn it on becomes the locked case, which changes no setting.
    // Turning it off is still allowed.
    if (r->event == kEvSelect && prv_sleep_on(r)) r->event = kEvCustom;
    switch (r->event) {
    case kEvSelect:
        prv_show_helper(r, row.title, kTextScreenWakeOn);
        [[fallthrough]];
    case kEvEnable:
        // Screen wake lives in the switcher's settings; its accessor writes the setting.
        if (!Switcher_Settings_IsScreenWakeOn()) prv_set_screen_wake(r, 1);
        break;
    case kEvUnselect:
        prv_show_helper(r, row.title, kTextScreenWakeOff);
        [[fallthrough]];
    case kEvDisable:
        if (Switcher_Settings_IsScreenWakeOn()) prv_set_screen_wake(r, 0);
        break;
    case kEvCustom:
        if (prv_sleep_on(r)) prv_show_locked(r, kTextLockedScreenWake);
        // Puts the control back to off, as the user's tap has already moved it while the setting
        // stays as it was.
        gravuSetWidgetValue(r->view, r->element, 0, 3);
        break;
    case kEvLoad:
    case kEvReload:
        prv_set_toggle(r, !prv_sleep_on(r) && Switcher_Settings_IsScreenWakeOn());
        break;
    default:
        break;
    }
}

// Locked by sleep mode or low battery when turning on; turning off still works. Select and
// unselect set the visible state first, then fall through to the write.
void prv_AodToggle(sOvQuickSettingsEvent *r) {
    const sElementRow &row = QuickSettingsElementTable[r->index];
    if (r->event == kEvSelect && prv_locked(r)) r->event = kEvCustom;
    switch (r->event) {
    case kEvSelect:
        gravuSetWidgetState(r->view, r->element, kEvEnable, 0);
        prv_show_helper(r, row.title, kTextAodOn);
        [[fallthrough]];
    case kEvEnable:
        prv_put_word(r, kSettingAod, kAodSize, 1);
        break;
    case kEvUnselect:
        gravuSetWidgetState(r->view, r->element, kEvDisable, 0);
        prv_show_helper(r, row.title, kTextTurnedOff);
        [[fallthrough]];
    case kEvDisable:
        prv_put_word(r, kSettingAod, kAodSize, 0);
        gravuSetWidgetValue(r->view, r->element, 0, 3);
        break;
    case kEvCustom:
        prv_show_locked(r, prv_sleep_on(r) ? kTextLockedAod : kTextBatteryLow);
        gravuSetWidgetValue(r->view, r->element, 0, 3);
        break;
    case kEvLoad:
    case kEvReload: {
        uint32_t word = 0;
        // A lock ends the test early, so the toggle shows off without the setting being read or
        // changed. Otherwise a nonzero first word counts as on.
        bool on = !prv_locked(r) && prv_get_word(r, kSettingAod, kAodSize, &word) && word != 0;
        prv_set_toggle(r, on);
        break;
    }
    default:
        break;
    }
}

} // namespace

// Plays the confirmation only when the notice argument is nonzero. A show request is accepted even
// without a PopupRequest; the result is written only if there is one.
uint32_t QuickSettings_NoticeAction(uint32_t kind, PopupContext *, uint32_t type, uint16_t sub_kind,
                                    uintptr_t data) {
    if (kind == 18) {
        if (Ovgui_Popupmgr_GetNoticeArgument() != 0) Ov_Vibe_PlayPattern(kPopupVibeConfirmation);
        return kPopupActionDefault;
    }
    if (kind == kPopupNoticeSend && type == kPopupRequestType && sub_kind == kPopupRequestShow) {
        if (data) ((PopupRequest *)data)->result = 0;
        return kPopupActionShow;
    }
    return kPopupActionDefault;
}

const char *QuickSettings_GetGuiPath(PopupContext *, svgml *) {
    return kView;
}

int QuickSettings_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    // The back key is handled before the dispatch, so it closes the popup whichever element has
    // the event.
    if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        if (context) Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    }
    sOvQuickSettingsData *data = (sOvQuickSettingsData *)PopupSys_Data(context);
    // Must run before the dispatch: later elements of the same load use pendingIndex,
    // brightnessSelected and the first-use bits that it resets or reads.
    if (data && event == kEvLoad && a3 == 1 && element == view->first) prv_begin_load(data);
    if (data) {
        sOvQuickSettingsEvent record = {
            view,  element, element ? gravuGetElementName(view, element) : nullptr,
            event, a3,      context,
            data,  -1};
        // Elements in the table do not reach the default callback, not even for events their
        // handler ignores.
        if (prv_DispatchElementEvent(&record)) return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
