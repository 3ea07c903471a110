// The always-on display popups.
#include "popups/popup_aod_private.h"

#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "popups/popup_system_common_private.h"
#include "services/ovsys_goals.h"
#include "services/settings/ov_system_settings.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "vos/ov_vos_queue.h"

namespace {

constexpr uint32_t kAodSize = 40;
constexpr uint32_t kStyleAnalog = 4;
constexpr uint8_t kFlagDials = 0x01, kFlagStatus = 0x02;
constexpr uint32_t kAppTickMs = 1000, kClockTickMs = 1500;
constexpr uint32_t kChargerCharging = 2;
constexpr uint32_t kAodLeft = 21;
constexpr const char *kIconFolder = "./Resources/popups/images/aod_clock/";

// Mirrors the stored setting byte for byte: five 4-byte words, the flags at offset 20, then 19
// bytes that bring it to 40. A changed order or width here would shift every later field, and the
// assert below catches only a changed total.
struct sAodSetting {
    uint32_t on;
    uint32_t style;
    uint32_t spare;
    uint32_t dial1;
    uint32_t dial2;
    uint8_t flags;
    uint8_t rest[19];
};
static_assert(sizeof(sAodSetting) == kAodSize, "setting 36");

// Can be null, so the popup's callbacks test the result before using it.
sOvAodClockData *prv_data(PopupContext *context) {
    return (sOvAodClockData *)PopupSys_Data(context);
}

// The struct is zeroed first, so fields that the read leaves alone hold 0 and not stack garbage.
// Callers test the result before they trust a field.
bool prv_read_aod(sAodSetting *out) {
    *out = {};
    return OvSystemSettings_Get(kov_system_setting_aod_enabled, out, sizeof *out) == kov_ok;
}

bool prv_app_available() {
    return OvSystemSettings_Get_Primitive(kov_system_setting_aod_app_available) == 1;
}

// The invalidation marks the window for repainting, and opening the gate lets system draws
// through, since AodClock_GetGuiPath and notice 80 close it.
void prv_redraw() {
    Ov_Gui_Glue_InvalidateAppWindow(Ovgui_Popupmgr_GetHostContext());
    Ov_WM_GateSystemDraws(true);
}

// Ms to the next whole minute of the wall clock.
uint32_t prv_to_next_minute() {
    // At 12:34:56.250 this gives 60000 - 56000 - 250 = 3750. Exactly on a minute it gives 60000
    // and not 0, so the timer isn't armed with an empty delay.
    struct timeval now = {};
    gettimeofday(&now, nullptr);
    time_t seconds = now.tv_sec;
    struct tm local = {};
    localtime_r(&seconds, &local);
    uint32_t ms = (uint32_t)(now.tv_usec / 1000);
    return 60000u - (uint32_t)local.tm_sec * 1000u - ms;
}

struct sStat {
    const char *icon;
    uint32_t goal;
};

// Statistic numbers and goal numbers are separate series: 4 maps to goal 1 and 5 to goal 4. Any
// value not listed falls back to steps, goal 0.
sStat prv_stat(uint32_t statistic) {
    switch (statistic) {
    case 2:
        return {"gauge_stats_distance_icon.png", 2};
    case 3:
        return {"gauge_stats_floors_icon.png", 3};
    case 4:
        return {"gauge_stats_calories_icon.png", 1};
    case 5:
        return {"gauge_stats_activemin_icon.png", 4};
    default:
        return {"gauge_stat_steps_icon.png", 0};
    }
}

// Statistic 0 means no dial: the element is left as the view file has it, neither enabled nor
// given an icon.
void prv_dial(svgml *view, int32_t element, uint32_t statistic) {
    if (statistic == 0) return;
    sStat stat = prv_stat(statistic);
    gravuAnimateWidget(view, element, kEvEnable, 3);
    gravuSetWidgetValue(view, element, (int32_t)Ovsys_Goals_GetProgress(stat.goal), 3);
    // The copies below are unbounded. The longest path now is 36 + 30 characters plus the
    // terminator, so a longer folder or icon name must still fit in 128.
    char path[128];
    strcpy(path, kIconFolder);
    strcat(path, stat.icon);
    gravuSetWidgetImage(view, element, path);
}

void prv_clock_face(svgml *view, const sOvAodClockData *data) {
    time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    int32_t angle = AodClock_MinuteAngle(local.tm_min);
    int32_t status_bar = PopupSys_Find(view, 0, "status-bar");
    // Walks the elements in view order and stops at the status bar, so a dial or minute arc placed
    // after it would not be filled in.
    for (int32_t at = view->first; ev_in_view(view, at); at = ev_next(view, at, false)) {
        if (at == status_bar) break;
        const char *name = gravuGetElementName(view, at);
        if (!name) continue;
        if (strcmp(name, "dial-1") == 0) {
            prv_dial(view, at, data->dial1Stat);
        } else if (strcmp(name, "dial-2") == 0) {
            prv_dial(view, at, data->dial2Stat);
        } else if ((strcmp(name, "m0") == 0 || strcmp(name, "m1") == 0 || strcmp(name, "m2") == 0 ||
                    strcmp(name, "m3") == 0) &&
                   ev_code(view, at) == kElemArc) {
            // All the arcs get the same angle. The type check above keeps the sweep attribute off
            // an element that shares the name but is no arc.
            ev_set_number(view, at, kAttrSweepAngle, angle);
        }
    }
}

} // namespace

const PopupDescriptor kAodClockDescriptor = {
    "AodClock", AodClock_NoticeAction, AodClock_GetGuiPath, AodClock_ViewEvent, 0, 20};
const PopupDescriptor kAodOffHoursDescriptor = {
    "AOD Off Hours",
    [](uint32_t, PopupContext *, uint32_t, uint16_t, uintptr_t) -> uint32_t {
        return kPopupActionDefault;
    },
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_aod_off_hours.gui"; },
    Ovgui_Popups_DefaultCallback,
    11,
    0};

int32_t AodClock_MinuteAngle(int32_t minute) {
    // Runs from -360 at minute 0 up to -6 at minute 59; minute 15 gives 90 - 360 = -270.
    return minute * 6 - 360;
}

// With the flag set, do-not-disturb on, charging and level 80, the result is 3 + 4 + 1024 + (80 <<
// 14) = 1311751. The low bits stay below bit 14, so they can't run into the level.
int32_t AodClock_StatusValue(bool flag, bool dnd, uint32_t charger_state, uint8_t level) {
    if (!flag) return 0;
    return 3 | (dnd ? 4 : 0) | (charger_state == kChargerCharging ? 0x400 : 0) |
           ((int32_t)level << 14);
}

const char *AodClock_GetGuiPath(PopupContext *context, svgml *) {
    sOvAodClockData *data = prv_data(context);
    // System draws stay gated from here until the first timer notice (kind 20) opens them, so the
    // timer must be armed on every path through this method.
    Ov_WM_GateSystemDraws(false);
    bool available = data && data->aodAppAvailable;
    Ovgui_Popupmgr_SetTimerNotice(context, available ? kAppTickMs : kClockTickMs);
    if (data) data->ticking = 0;
    sAodSetting aod;
    // The cover is also the fallback when the setting can't be read or is not on, not just when an
    // always-on app is available.
    if (!prv_read_aod(&aod) || aod.on != 1 || available)
        return "./Resources/popups/popup_aod_app_cover.gui";
    // Remembered because notice 20 rechecks it to learn when the minimal face is no longer needed.
    if (data) data->appRunning = Ovgui_Popupmgr_IsAppRunning() ? 1 : 0;
    if (data && data->appRunning) return "./Resources/popups/popup_aod_clock_minimal.gui";
    return aod.style == kStyleAnalog ? "./Resources/popups/popup_aod_clock_analog.gui"
                                     : "./Resources/popups/popup_aod_clock_digital.gui";
}

uint32_t AodClock_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                               uint16_t sub_kind, uintptr_t payload) {
    sOvAodClockData *data = prv_data(context);
    if (!data) return kPopupActionDefault;
    switch (kind) {
    case 17:
        if (type == kov_msg_charger && payload) {
            sOvAodChargerNotice notice;
            // Copied out instead of cast, so the payload needs no particular alignment.
            memcpy(&notice, (const void *)payload, sizeof notice);
            const uint8_t level = notice.level;
            const uint32_t charger = notice.chargerState;
            // A repeated notice with the same level and state ends here and costs no redraw.
            if (level == data->batteryLevel && charger == data->chargerState) return 0;
            data->batteryLevel = level;
            data->chargerState = charger;
            // Before the first tick no redraw is needed: that tick invalidates the window and
            // opens the gate itself.
            if (!data->aodAppAvailable && data->ticking) prv_redraw();
            return 0;
        }
        if (type == kov_msg_setting_changed && sub_kind == 0 && payload) {
            uint32_t id = 0;
            memcpy(&id, (const void *)payload, sizeof id);
            if (id == kov_system_setting_dnd_enabled) {
                if (data->aodAppAvailable && data->ticking) prv_redraw();
                return 0;
            }
            if (id == kov_system_setting_aod_app_available) {
                data->aodAppAvailable = prv_app_available() ? 1 : 0;
                // Only the app being available replaces this popup; when it is not, the flag is
                // updated and the popup stays.
                return data->aodAppAvailable ? (uint32_t)kPopupActionReplaceOver : 0u;
            }
            return 0;
        }
        if (type == kov_msg_wm && payload) {
            const auto message = Ov_Vos_MsgPayload<WM_Message>((const void *)payload);
            return (uint32_t)message.type == kAodLeft ? (uint32_t)kPopupActionDiscard : 0u;
        }
        return 0;
    // The timer is armed again on each tick, which keeps the clock going. Delays are worked out
    // from the wall clock, so lateness in one tick doesn't add up.
    case 20: {
        data->ticking = 1;
        uint32_t answer = 0;
        if (data->aodAppAvailable) {
            uint32_t timeout = 0;
            // A failed lookup or any timeout other than 1 falls back to minute ticks. With 1, a
            // tick at .250 s is followed by one 750 ms later, on the whole second.
            bool every_second = Ov_Gui_Launcher_GetAppTimeout(&timeout) == kov_ok && timeout == 1;
            struct timeval now = {};
            gettimeofday(&now, nullptr);
            Ovgui_Popupmgr_SetTimerNotice(context, every_second
                                                       ? 1000u - (uint32_t)(now.tv_usec / 1000)
                                                       : prv_to_next_minute());
        } else {
            // Checked only while the flag is set: once the running app has ended, the answer asks
            // for a reload, as the face is chosen in AodClock_GetGuiPath.
            if (data->appRunning) {
                data->appRunning = Ovgui_Popupmgr_IsAppRunning() ? 1 : 0;
                if (!data->appRunning) answer = kPopupActionReload;
            }
            Ovgui_Popupmgr_SetTimerNotice(context, prv_to_next_minute());
            Ov_Gui_Glue_InvalidateAppWindow(Ovgui_Popupmgr_GetHostContext());
        }
        Ov_WM_GateSystemDraws(true);
        return answer;
    }
    case 49:
    case 50:
    // These kinds take a snapshot of the settings that AodClock_GetGuiPath and the view events
    // then read from the shared data.
    case 52: {
        sAodSetting aod;
        bool read = prv_read_aod(&aod);
        bool dials = read && (aod.flags & kFlagDials);
        // With dials switched off or the setting unreadable, 0 is stored, which prv_dial skips.
        data->dial1Stat = dials ? aod.dial1 : 0;
        data->dial2Stat = dials ? aod.dial2 : 0;
        data->aodAppAvailable = prv_app_available() ? 1 : 0;
        data->appRunning = Ovgui_Popupmgr_IsAppRunning() ? 1 : 0;
        return kPopupActionDefault;
    }
    case 80:
        Ov_WM_GateSystemDraws(false);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

int AodClock_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvAodClockData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (name && strcmp(name, "status-bar") == 0) {
        if (PopupSys_IsSetupPass(event, a3)) {
            // Both at zero stands for "no charger notice yet", so the services are asked directly.
            // A notice that came before the view loaded is kept.
            if (data->batteryLevel == 0 && data->chargerState == 0) {
                uint32_t charger = 0;
                Ov_Charger_GetState(&charger);
                data->chargerState = charger;
                data->batteryLevel = Ov_Battery_GetLevel();
            }
            sAodSetting aod;
            bool flag = prv_read_aod(&aod) && (aod.flags & kFlagStatus);
            bool dnd = OvSystemSettings_Get_Primitive(kov_system_setting_dnd_enabled) == 1;
            gravuSetWidgetValue(
                view, element,
                AodClock_StatusValue(flag, dnd, data->chargerState, data->batteryLevel), 3);
        } else if (event == kEvUnload) {
            // Back to the "unknown" pair, so the next load asks for current values unless a notice
            // arrives first.
            data->batteryLevel = 0;
            data->chargerState = 0;
        }
    } else if (name && strcmp(name, "popup-aod-clock") == 0) {
        if (PopupSys_IsSetupPass(event, a3)) prv_clock_face(view, data);
    } else if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        // The Back key is answered here and doesn't reach the default callback, unlike the other
        // events.
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
