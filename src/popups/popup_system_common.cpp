// Helpers shared by the system popups: context lookup, alerting conditions and texts.
#include "popups/popup_system_common_private.h"

#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_fwup.h"
#include "gui/ov_wm.h"
#include "host/sim/ov_sim_autodetect.h"
#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_music_private.h"
#include "services/ov_i18n.h"
#include "services/ov_service_display.h"
#include "services/ovsys_goals.h"
#include "sysapps/lib/ov_apps_lib_battery.h"
#include "sysapps/widgets/system_widgets.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"

namespace {

// The popup manager's state bit set while a popup holds focus.
constexpr uint32_t kFocusHeldBit = 1u << 15;
// The path is fixed, so loading does not depend on the current locale.
constexpr const char *kTextTable = "/Resources/popups/lang/en_US.bin";
// Larger than any table the popups ship; a bigger file is refused.
constexpr int64_t kTextTableMax = 256 * 1024;
constexpr uint32_t kGoalsMask = 31;
// Run detection: stop (4) and run (16) events.
constexpr uint32_t kRunDetectMask = 20;
constexpr uint32_t kBatteryEvents = kOvLibBatteryEventLevel | kOvLibBatteryEventCharger;

// 0 means not registered. Together with the flags below it tells Ovgui_Popups_SystemUninit which
// registrations succeeded and have to be undone.
uint32_t s_goals_client;
bool s_fwup_client, s_pay_client, s_autodetect_client, s_battery_client;

// Passes on the charger state alone, for level events too. Registering and unregistering must name
// this same function.
void prv_battery_event(uint8_t, uint32_t charger_state, void *) {
    Ovgui_Popups_OnBatteryEvent(charger_state);
}

} // namespace

// The document's client data is an untyped pointer, so the popup manager has to recognise it as a
// context before the cast.
PopupContext *PopupSys_ContextOf(svgml *view) {
    void *data = view && view->doc ? view->doc->client_data : nullptr;
    return Ovgui_Popupmgr_IsPopupContext(data) ? (PopupContext *)data : nullptr;
}

// Accepts a null context, so the result of PopupSys_ContextOf can be passed straight in.
void *PopupSys_Data(PopupContext *context) {
    return context ? Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

// Do-not-disturb and sleep mode are not looked at here, nor in PopupSys_VibeIfAllowed; a caller
// that must respect them also asks PopupSys_IsQuiet.
bool PopupSys_MayAlert() {
    return !Ovgui_Popupmgr_IsRelaxInProgress() && (Ovgui_Popupmgr_GetState() & kFocusHeldBit) == 0;
}

bool PopupSys_IsQuiet() {
    return Ovgui_Popupmgr_IsModeSuppressingNotifs() || Ovgui_Popupmgr_IsSleepMode();
}

void PopupSys_VibeIfAllowed(uint32_t pattern) {
    if (PopupSys_MayAlert()) Ov_Vibe_PlayPattern(pattern);
}

void PopupSys_PokeIfAod() {
    if (Ov_WM_IsAodActive()) Ov_ServiceDisplay_Poke();
}

const char *PopupSys_Text(svgml *view, uint32_t text_id) {
    if (!view || text_id == 0) return nullptr;
    const char *text = Ov_Gui_App_GetViewText(view, text_id);
    // The lookup can answer with these placeholder strings instead of a text. Turning them into
    // null keeps them off the screen.
    if (!text || strcmp(text, "NO TRANS") == 0 || strcmp(text, "NO SVGML") == 0) return nullptr;
    return text;
}

// The 0 returned for a missing element means the whole view when used as a start, so check a
// result before searching below it.
int32_t PopupSys_Find(svgml *view, int32_t start, const char *name) {
    return view && name ? gravuFindElement(view, start, 4, name) : 0;
}

// Null text leaves the element as it is, whereas an empty string is set and blanks it.
void PopupSys_SetText(svgml *view, int32_t start, const char *name, const char *text) {
    int32_t element = PopupSys_Find(view, start, name);
    if (element && text) gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
}

// An id without a text comes back as null from PopupSys_Text, so the element keeps the placeholder
// it has.
void PopupSys_SetTextById(svgml *view, int32_t start, const char *name, uint32_t text_id) {
    PopupSys_SetText(view, start, name, PopupSys_Text(view, text_id));
}

void PopupSys_Animate(svgml *view, int32_t start, const char *name, int32_t trigger,
                      uint32_t flags) {
    int32_t element = PopupSys_Find(view, start, name);
    if (element) gravuAnimateWidget(view, element, trigger, flags);
}

void PopupSys_LoadTexts(AppCommon *host) {
    // A table already on the host is kept. After a failed load the pointer is still null, so a
    // later call tries again.
    if (!host || host->langTable) return;
    FILE *file = Ov_Vfs_Fopen(kTextTable, "rb");
    if (!file) {
        OV_LOGW("Popups: no language table at %s", kTextTable);
        return;
    }
    long size = fseek(file, 0, SEEK_END) == 0 ? ftell(file) : -1;
    // Stays null when the size is unknown, zero or above the limit, when the file cannot be
    // rewound, or when memory runs out. The read is then skipped and the check below rejects the
    // load.
    uint8_t *table = size > 0 && size <= kTextTableMax && fseek(file, 0, SEEK_SET) == 0
                         ? (uint8_t *)malloc((size_t)size)
                         : nullptr;
    size_t read = table ? fread(table, 1, (size_t)size, file) : 0;
    fclose(file);
    // The order matters: a null table or a short read is caught before validation looks at the
    // bytes. The size fits 32 bits because of the limit above.
    if (!table || read != (size_t)size || Ov_I18n_ValidateTable(table, (uint32_t)size) != kov_ok) {
        OV_LOGE("Popups: the language table %s is not usable", kTextTable);
        free(table);
        return;
    }
    // The buffer now belongs to the host and is not freed here. Pointer and capacity are both set
    // before the table is shared.
    host->langTable = table;
    host->langTableCapacity = (uint64_t)size;
    appCommon_ShareLang(host);
}

// Needs a valid host, whose queue and instance are used directly. Each registration stands alone,
// so a failure is logged and the next one still runs.
void Ovgui_Popups_SystemInit(AppCommon *host) {
    PopupSys_LoadTexts(host);
    uint32_t queue = host->queue;
    s_goals_client = Ovsys_Goals_RegisterClient(queue, kGoalsMask);
    // Both values count as a refusal and are folded into 0, the one value that
    // Ovgui_Popups_SystemUninit tests.
    if (s_goals_client == 0 || s_goals_client == 0xFFFFFFFFu) {
        OV_LOGE("Popups: the goals service refused the host queue");
        s_goals_client = 0;
    }
    s_fwup_client = Ov_Gui_Fwup_RegisterClient(queue) == kov_ok;
    if (!s_fwup_client) OV_LOGE("Popups: no firmware-update progress for the popups");
    eOvStatus pay = Ov_Pay_RegisterClient((int32_t)queue);
    s_pay_client = pay == kov_ok;
    // A wallet that is not ready is left out of the error log, but it still counts as unregistered
    // and is not tried again here.
    if (pay != kov_ok && pay != kov_not_ready) OV_LOGE("Popups: the wallet refused the host queue");
    s_autodetect_client = Ov_Autodetect_RegisterClient((int32_t)queue, kRunDetectMask) == kov_ok;
    if (!s_autodetect_client) OV_LOGE("Popups: no run detection for the popups");
    // The battery library belongs to the host app; without it no charger popup comes up.
    s_battery_client = Ovapps_Lib_BatteryRegisterCallback(host->instance, prv_battery_event,
                                                          nullptr, kBatteryEvents, true) == kov_ok;
    if (!s_battery_client) OV_LOGW("Popups: no battery library on the host app");
    int status = Ovgui_Popups_RegisterSystemWidgets(host->instance);
    if (status != 0) OV_LOGE("Popups: a widget class was not registered: %d", status);
}

// The classes popup views use, in the host's order: the music popup's own classes ("spinner",
// "text-toggle", then "music-tray-anim") come between the battery indicator and the square
// toggle; "spinner" and the tile lists are registered twice, which the toolkit takes as a no-op.
// The PIN pad's keypad comes last.
int Ovgui_Popups_RegisterSystemWidgets(GravuInstance *instance) {
    int (*const kClasses[])(GravuInstance *) = {PairingScreenWidget_Register,
                                                ComboButtonWidget_Register,
                                                TileListWidget_Register,
                                                SpinnerWidget_Register,
                                                MarqueeTextWidget_Register,
                                                register_mixed_text,
                                                BatteryIndicatorWidget_Register,
                                                SpinnerWidget_Register,
                                                TextToggleWidget_Register,
                                                MusicTrayAnimWidget_Register,
                                                SquareButtonToggleWidget_Register,
                                                DynamicResizeWidget_Register,
                                                PopupTrayWidget_Register,
                                                SwipeRightWidget_Register,
                                                ElapsedTimeValueWidget_Register,
                                                SpinnerWidget_Register,
                                                TileListWidget_Register,
                                                TextResizeWidget_Register,
                                                VoiceAssistantWidget_Register,
                                                StatusBarWidget_Register,
                                                KeypadWidget_Register};
    int first = 0;
    for (auto register_class : kClasses) {
        int status = register_class(instance);
        // A failure does not stop the loop, so the remaining classes still get registered. With
        // results 0, 5, 0, 7 the function returns 5.
        if (status != 0 && first == 0) first = status;
    }
    return first;
}

// The host must still have the queue and instance it had at start, since they identify the clients
// to remove. The language table and the widget classes stay in place.
void Ovgui_Popups_SystemUninit(AppCommon *host) {
    if (s_goals_client) Ovsys_Goals_UnregisterClient((int32_t)s_goals_client);
    if (s_fwup_client) Ov_Gui_Fwup_UnregisterClient(host->queue);
    if (s_pay_client) Ov_Pay_UnregisterClient((int32_t)host->queue);
    if (s_autodetect_client) Ov_Autodetect_UnregisterClient();
    if (s_battery_client)
        Ovapps_Lib_BatteryUnregisterCallback(host->instance, prv_battery_event, nullptr);
    // Clearing the records makes a second call do nothing.
    s_goals_client = 0;
    s_fwup_client = s_pay_client = s_autodetect_client = s_battery_client = false;
}
