// The switcher's core: its app descriptor and state record, start-up and teardown, and the
// message handler that the system app calls for every message the launcher leaves.
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "appmgmt/ovpub_app.h"
#include "appmgmt/ovpubdnt_app.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_host.h"
#include "host/ovpub_developer_bridge.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_config.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/i18n/switcher_i18n.h"
#include "sysapps/lib/ov_apps_lib_battery.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "sysapps/switcher.h"
#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_popup_request.h"
#include "sysapps/switcher_private.h"
#include "sysapps/switcher_settings.h"
#include "sysapps/switcher_store.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/font/ov_gui_font_ft.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr uint64_t kMaxPayload = 32;
constexpr uint64_t kGlyphCache = 314;
constexpr uint32_t kForceQuitMs = 2000;
// The switcher asks itself to open its main view once the popup host has started the toolkit.
constexpr int16_t kSelfMessageType = 120;
constexpr int16_t kSelfOpenView = 1;
constexpr const char *kAppTimeoutText =
    "App timeout triggered; app closing. An app that is to stay open while the display is off "
    "sets its time-out: see https://dev.orvek.example/docs/app-timeout";
// The vibration the watch gives when its system app has started.
constexpr uint32_t kStartVibePattern = 7;
// The voice-assistant app shows in the grid only with this app type (setting 46 on).
constexpr uint8_t kVoiceAssistantAppType = 16;
constexpr uint8_t kCriticalBatteryLevel = 7;
constexpr uint8_t kCriticalBatteryReminders = 3;
constexpr uint8_t kCriticalBatteryPopup = 33;
// The notification centre: kept preloaded, so that it opens at once.
constexpr uint32_t kNotifCenterPopup = 3;
constexpr uint32_t kDisplayOffAppMs = 120000;
constexpr uint64_t kAppEventRefresh = 3;
// The calibration reminder: first 5 minutes after start, then every evening at 20:00.
constexpr uint32_t kCalibrationStartupMs = 300000;
constexpr uint8_t kCalibrationHour = 20;
constexpr uint16_t kEveryDay = 255;
constexpr uint8_t kCalibratePopup = 15;
constexpr uint32_t kNoDailyTimer = 0xFFFFFFFFu;
constexpr int16_t kHeartRateCalibrated = 132;
// The off-wrist detector's notices: the watch came off the wrist, or back on.
constexpr int16_t kOffWristAbsent = 3, kOffWristPresent = 4;
// What setting 17 holds when it was never written: notifications on, suppressed while an
// exercise runs and in sleep.
constexpr uint32_t kNotificationsDefault[2] = {1, 3};
// Debug commands: the popup commands of the console, message 59 subtype 40.
constexpr int16_t kDebugCommandSubtype = 40;
constexpr uint32_t kDebugUnknown = 18;
constexpr uint32_t kDebugBadArgument = 1;
constexpr uint8_t kChargerStates = 4;
// Keys of the simulator's wallet on the main view.
constexpr uint32_t kKeyTriesLeft = 'c', kKeyTestPin = 'f', kKeyLocked = 'i', kKeyLock = 'l',
                   kKeyWrongPin = 'u';

enum : int16_t {
    kMsgSleep = 51,
    kMsgAppTimeout = 92,
    kMsgEdgeSwipe = 109,
};

uint32_t s_queue;
AppCommon *s_context;

// Until the system app runs the switcher (and in programs without a GUI), the switcher answers
// the app manager's waiting events on an early queue of its own, with the state record below;
// without a launcher no app runs, so every wait is answered at once.
constexpr int16_t kEarlyQueueDepth = 16;
std::atomic<uint32_t> s_early_queue{0};
std::once_flag s_early_started;
tOvSwitcherAppData s_early_data = [] {
    tOvSwitcherAppData d = {};
    d.running_clock_id = d.next_clock_id = d.picker_app_id = kSwitcherAppNone;
    d.launching_app = d.awaiting_termination = kSwitcherAppNone;
    d.install_view_state = kInstallViewSuccess;
    return d;
}();

void prv_early_thread(void *) {
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        OvAppEvent event = {};
        if (Ov_Vos_MsgQueueReceive(s_early_queue.load(), -1, &type, &subtype, &value, &event,
                                   sizeof event, &length) != kov_ok)
            continue;
        if (type == kov_msg_appmgr) Switcher_AppMgr(nullptr, subtype, &event);
    }
}

void prv_start_early() {
    int32_t queue = Ov_Vos_MsgQueueCreate("SwitcherQ", kEarlyQueueDepth, sizeof(OvAppEvent));
    if (queue <= 0) {
        OV_LOGE("Switcher: its early queue cannot be created");
        return;
    }
    s_early_queue.store((uint32_t)queue);
    static const sOvVosThreadDesc kThread = {0, "Switcher", prv_early_thread, 2048, 14, 112, 1};
    if (Ov_Vos_ThreadCreate(&kThread, nullptr, nullptr) != kov_ok) {
        OV_LOGE("Switcher: its early thread cannot be started");
        Ov_Vos_MsgQueueDelete((uint32_t)queue);
        s_early_queue.store(0);
    }
}

// The two text tables: one file per locale, named with the country in capitals; the rows carry
// the locale codes in lower case and each file's size, taken when the switcher registers.
const char *const kLocaleFiles[kUifwkLocaleCount] = {
    "ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN", "fi_FI", "id_ID", "da_DK",
    "zh_TW", "it_IT", "sv_SE", "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"};
constexpr const char *kSystemTableFolder = "/mnt/sysassets/system/lang/";
constexpr const char *kSwitcherTableFolder = "/mnt/sysassets/switcher/lang/";
constexpr size_t kLangPathSize = 64;

struct sLangRows {
    char codes[kUifwkLocaleCount][6];
    char paths[kUifwkLocaleCount][kLangPathSize];
    AppLangEntry rows[kUifwkLocaleCount];
    AppLangInfo info;
};
sLangRows s_system_lang;
sLangRows s_switcher_lang;
std::once_flag s_lang_prepared;
// The system table a locale change replaced: other threads may still read texts from it, so it
// is freed only at the change after.
uint8_t *s_retired_system_table;

void prv_prepare_rows(sLangRows *table, const char *folder, uint64_t largest) {
    for (uint32_t i = 0; i < kUifwkLocaleCount; i++) {
        for (uint32_t c = 0; c < 5; c++)
            table->codes[i][c] = (char)tolower((unsigned char)kLocaleFiles[i][c]);
        table->codes[i][5] = 0;
        snprintf(table->paths[i], kLangPathSize, "%s%s.bin", folder, kLocaleFiles[i]);
        struct stat st = {};
        // A missing file leaves its row without a size, so the row does not count.
        uint64_t size = Ov_Vfs_Stat(table->paths[i], &st) == 0 && S_ISREG(st.st_mode)
                            ? (uint64_t)st.st_size
                            : 0;
        table->rows[i] = {table->codes[i], size, table->paths[i]};
    }
    table->info = {largest, 0, kUifwkLocaleCount, table->rows};
}

void prv_prepare_lang() {
    prv_prepare_rows(&s_system_lang, kSystemTableFolder, kSwitcherSystemTableSize);
    prv_prepare_rows(&s_switcher_lang, kSwitcherTableFolder, kSwitcherTableSize);
}

// The current locale as its files name it ("en_US").
void prv_locale_text(char out[8]) {
    memset(out, 0, 8);
    Ovapps_Lib_LocaleCodeToText(Ov_Gui_Glue_SysLocaleGet(), out);
    out[3] = (char)toupper((unsigned char)out[3]);
    out[4] = (char)toupper((unsigned char)out[4]);
}

// Loads the system table of the current locale into a new block and installs it; a table
// that is missing or damaged leaves none installed (its texts answer none) and is logged.
void prv_load_system_table(AppCommon *context, tOvSwitcherAppData *data) {
    uint8_t *block = nullptr;
    uint64_t capacity = 0;
    appCommon_InitLang(context, &s_system_lang.info, &capacity, &block);
    Switcher_I18n_SetSystemTable(block);
    free(s_retired_system_table);
    s_retired_system_table = data->system_table;
    data->system_table = block;
    data->system_table_size = block ? capacity : 0;
    char locale[8];
    prv_locale_text(locale);
    if (block)
        OV_LOGD("Switcher: system text table for %s loaded", locale);
    else
        OV_LOGW("Switcher: no usable system text table for %s; system texts are missing", locale);
}

// The framework loads the switcher's own table into the context (from the descriptor's
// description); a failed load left none.
void prv_install_table(AppCommon *context) {
    Switcher_I18n_SetTable(context->langTable);
    char locale[8];
    prv_locale_text(locale);
    if (context->langTable) {
        OV_LOGD("Switcher: text table of the system app for %s loaded", locale);
    } else {
        OV_LOGW("Switcher: no usable text table of the system app for %s; its views show no "
                "translated texts",
                locale);
    }
}

// The framework gives the context block back with free(), so it comes from the heap.
void *prv_alloc_context(uint64_t size) {
    return malloc(size);
}

void prv_on_create(AppCommon *context);
void prv_on_destroy(AppCommon *context);
void prv_on_locale_changed(AppCommon *context);
uint32_t prv_on_message(AppCommon *context, int16_t type, int16_t subtype, const void *payload);

const AppDescriptor kDescriptor = [] {
    AppDescriptor d = {};
    // The main view opens beneath the popups once the system app's toolkit runs (see
    // Switcher_OpenMainView), so the framework opens none itself.
    d.mainViewPath = nullptr;
    d.viewEventHandler = (void *)Switcher_MainCallback;
    d.onCreate = prv_on_create;
    d.onUpdate = _onPrePaint;
    d.onDestroy = prv_on_destroy;
    d.onMessage = prv_on_message;
    d.onLocaleChanged = prv_on_locale_changed;
    d.lang = &s_switcher_lang.info;
    d.privateDataSize = sizeof(tOvSwitcherAppData);
    d.maxPayload = kMaxPayload;
    d.contextSize = 0;
    d.allocate = prv_alloc_context;
    d.glyphCacheCapacity = kGlyphCache;
    return d;
}();

void prv_report_status(eOvStatus status, const char *what) {
    if (status != kov_ok) OV_ASSERT_REPORT(kOvGuiAssertType, what);
}

void prv_create_timer(uint32_t *out_id, int16_t subtype) {
    prv_report_status(Ov_Vos_TimerCreate(out_id, (int32_t)s_queue, subtype), "status == kov_ok");
}

void prv_apply_notification_settings() {
    uint32_t words[2] = {0, 0};
    eOvStatus status = OvSystemSettings_Get(kov_system_setting_notifications, words, sizeof words);
    Switcher_ApplyNotificationWords(status, words);
}

void prv_apply_quiet_modes() {
    Ovgui_Popupmgr_SetDndMode(OvSystemSettings_Get_Primitive(kov_system_setting_dnd_enabled) == 1);
    Ovgui_Popupmgr_SetSetting44Mode(
        OvSystemSettings_Get_Primitive(kov_system_setting_exercise_dnd_enabled) == 1);
    uint32_t sleep[5] = {};
    OvSystemSettings_Get(kov_system_setting_sleepmode_enabled, sleep, sizeof sleep);
    Ovgui_Popupmgr_SetSleepMode(sleep[0] == 1);
}

// The popup manager's states that follow the charger and the settings. The system app starts
// the popup manager only after the switcher's create step, and a state given before it runs is
// dropped, so they are given here, on the switcher's first message.
void prv_apply_popup_states() {
    Ov_Vibe_PlayPattern(kStartVibePattern);
    uint8_t present = 0;
    if (Ov_OffWrist_GetPresence(&present) == kov_ok) Ovgui_Popupmgr_SetOffWrist(!present);
    uint32_t charger = 0;
    OV_ASSERT_FATAL(Ov_Charger_GetState(&charger) == kov_ok);
    Ovgui_Popupmgr_SetPowerGood(charger == 1 || charger == 2);
    Ovgui_Popupmgr_SetVoltageLow(charger == 3);
    // No sleep tracker runs on the simulator: the wearer is never detected asleep at start.
    Ovgui_Popupmgr_SetSleepDetected(0);
    Ovgui_Popupmgr_SetDeviceLocked(Ov_Pay_IsDeviceLocked());
    prv_apply_notification_settings();
    prv_apply_quiet_modes();
}

// The widget classes of the switcher's views, registered once the system app's toolkit runs.
void prv_register_widgets(AppCommon *context) {
    Ov_Gui_RegisterWidgetEventHandler(context, SwitcherWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, SwitcherGrid_RegisterWidgets);
    Ov_Gui_RegisterWidgetEventHandler(context, ScrollIndicatorWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, TapButtonWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, ApplicationPopupWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, CircleWipeViewWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, GpsWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, ElapsedTimeValueWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, KeypadWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, StatusBarWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, BatteryIndicatorWidget_Register);
    Ov_Gui_RegisterWidgetEventHandler(context, SkeletonTile_Register);
}

void prv_on_create(AppCommon *context) {
    OV_ASSERT_FATAL(context != nullptr);
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OV_ASSERT_FATAL(data != nullptr);
    memset(data, 0, sizeof *data);
    data->running_clock_id = data->picker_app_id = data->next_clock_id = kSwitcherAppNone;
    data->launching_app = data->awaiting_termination = kSwitcherAppNone;
    data->install_view_state = kInstallViewSuccess;
    data->prepaint_state = kPrePaintUndecided;
    data->calibration.startup_timer = -1;
    data->picker_app_id = Switcher_BuiltinLocalId(kBuiltinClockPicker);
    s_context = context;
    s_queue = context->queue;
    // The switcher is asked first about every touch and button, wherever its window lies.
    Ov_WM_SetInputFirstWindow(context->window);
    // The wearer's presence reaches the popup manager through the switcher's queue.
    Ov_OffWrist_RegisterSystemQueue(s_queue);
    // Above every app window: the switcher draws the transitions and the popups over them, and
    // is marked see-through while an app's window is to be seen (the pre-paint step).
    OV_ASSERT_LOG(kOvGuiAssertType, Ov_WM_SetWindowOnTop(context->window, true) == kov_ok);
    SwitcherStore_OnCreate(context);
    prv_create_timer(&data->display_off_timer, kSwitcherTimerDisplayOff);
    prv_create_timer(&data->return_to_clock_timer, kSwitcherTimerReturnToClock);
    prv_create_timer(&data->force_quit_timer, kSwitcherTimerForceQuit);
    prv_create_timer(&data->scheduler_timer, kSwitcherTimerScheduler);
    Switcher_Settings_Open(context);
    prv_report_status(settings_scheduler_Initialize(data->scheduler_timer, &data->scheduler),
                      "status == kov_ok");
    prv_load_system_table(context, data);
    prv_install_table(context);
    // The battery library subscribes the queue to the battery level and the charger; the
    // switcher registers no second battery client of its own, which would deliver every level
    // change twice.
    OV_ASSERT_FATAL(Ovapps_Lib_BatteryInit(context) == kov_ok);
    prv_CalibrationInit(context, data, s_queue);
    OV_ASSERT_FATAL(OvSystemSettings_Put_Primitive(kov_system_setting_exerciseStatus, 0) == kov_ok);
    OV_ASSERT_FATAL(OvSystemSettings_Put_Primitive(kov_system_setting_relaxStatus, 0) == kov_ok);
    if (s_early_queue.load()) Ovsys_Appmgr_UnregisterListener(s_early_queue.load());
    OV_ASSERT_FATAL(Ovsys_Appmgr_RegisterListener(s_queue) == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_MsgQueueSend(s_queue, kSelfMessageType, kSelfOpenView,
                                        Ov_Vos_TimeGetMs(), nullptr, 0) == kov_ok);
}

void prv_on_destroy(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data) return;
    // Every timer of the switcher goes with it: each lives on its queue, and the 32 timer slots
    // are shared by the whole system, so a stopped and started system app must give back what
    // it took.
    Ov_Vos_TimerDelete(data->display_off_timer);
    Ov_Vos_TimerDelete(data->force_quit_timer);
    Ov_Vos_TimerDelete(data->return_to_clock_timer);
    Ov_Vos_TimerDelete(data->scheduler_timer);
    prv_CalibrationStop(data);
    Switcher_DeleteCoverTimer();
    Ov_OffWrist_RegisterSystemQueue(0);
    OV_ASSERT_FATAL(Ovsys_Appmgr_UnregisterListener(s_queue) == kov_ok);
    Switcher_Settings_Close();
    Ovapps_Lib_HeartRateStop(context);
    Switcher_KillClock(context);
    OV_ASSERT_FATAL(Ovapps_Lib_BatteryUninit(context) == kov_ok);
    Switcher_I18n_SetSystemTable(nullptr);
    Switcher_I18n_SetTable(nullptr);
    free(data->system_table);
    free(s_retired_system_table);
    data->system_table = s_retired_system_table = nullptr;
    SwitcherStore_OnDestroy(context);
    Switcher_ClockTerminated(context);
    s_queue = 0;
    s_context = nullptr;
}

void prv_on_locale_changed(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (!data) return;
    // The framework has reloaded the switcher's own table into the context already.
    prv_load_system_table(context, data);
    prv_install_table(context);
    // The fonts follow the locale: its scripts and fall-back faces.
    OV_ASSERT_FATAL(
        Ov_Gui_FontSetLocale(OvSystemSettings_Get_Primitive(kov_system_setting_locale)) == kov_ok);
    Ovgui_Popupmgr_Enable(context, nullptr);
    if (data->view_loaded) Ov_Gui_Glue_SendSystemCommand(context->instance, 12);
}

// The launcher's state notice for the running clock face.
uint32_t prv_clock_notice(AppCommon *context, tOvSwitcherAppData *data, uint32_t app,
                          uint32_t state) {
    switch (state) {
    case kLauncherCreated:
        Switcher_ClockLaunched(context, app);
        return kOvMsgConsumed;
    case kLauncherForeground:
        Switcher_ClockForegrounded(context);
        data->launch_foregrounded_ms = Switcher_TickNonZero();
        return kOvMsgConsumed;
    case kLauncherExitRequested:
        // No exit animation for the clock face: it is closed at once. The launcher refuses the
        // close (7) unless this clock is the one whose exit it requested.
        Ov_Gui_Launcher_CloseApp(app);
        return kOvMsgConsumed;
    case kLauncherTerminated:
    case kLauncherCreationFailed:
        if (!Switcher_ClockTerminated(context)) Switcher_LaunchClock(context);
        Switcher_AppMgr_AppTerminated(context, app);
        _resetAfterAppExit(context);
        return kOvMsgConsumed;
    default:
        return kOvMsgNotConsumed;
    }
}

uint32_t prv_launcher_notice(AppCommon *context, const sOvLauncherStateNotice &notice) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    uint32_t app = notice.app_id, state = notice.state, animation = notice.animation,
             kind = notice.reason_or_source;
    if (app == data->running_clock_id) return prv_clock_notice(context, data, app, state);
    switch (state) {
    case kLauncherCreated: {
        if (Switcher_IsAppClock(app)) {
            Switcher_ClockLaunched(context, app);
            return kOvMsgConsumed;
        }
        if (kind == 0) return kOvMsgConsumed;
        if (kind == 1) {
            uint32_t x = 286, y = app == Switcher_BuiltinLocalId(kBuiltinLowerRightApp) ? 299 : 75;
            static const uint32_t kPoints[4][2] = {{150, 150}, {286, 299}, {14, 150}, {286, 1}};
            if (animation >= 1 && animation <= 4) {
                x = kPoints[animation - 1][0];
                y = kPoints[animation - 1][1];
            }
            OV_LOGI("%s: Launching app (app id: '%d' with animation : '%d' from coordicates(%d, "
                    "%d))",
                    "_handleLauncherMessage", (int)app, (int)animation, (int)x, (int)y);
            Switcher_StartAppLaunch(nullptr, context, app, x, y);
            return kOvMsgConsumed;
        }
        if (kind >= 2 && kind <= 6) {
            data->clock_launch_attempts = 0;
            Switcher_StartAppLaunch(nullptr, context, app, 150, 150);
            return kOvMsgConsumed;
        }
        OV_Assert_Fatal(__FILE__, __LINE__, "_handleLauncherMessage", "launch kind", 0);
    }
    case kLauncherForeground:
        Ovgui_Popupmgr_SetAppRunning(1);
        Switcher_Transition(context, kTransitionForeground);
        data->launch_foregrounded_ms = Switcher_TickNonZero();
        return kOvMsgConsumed;
    case kLauncherExitRequested:
        Switcher_StartAppExit(context, app, kind);
        return kOvMsgConsumed;
    case kLauncherTerminated:
    case kLauncherCreationFailed:
        Switcher_AppMgr_AppTerminated(context, app);
        Switcher_Transition(context, kTransitionAppEnded);
        Ovgui_Popupmgr_SetAppRunning(0);
        prv_CalibrationAppEnded(data);
        _resetAfterAppExit(context);
        if (app == data->picker_app_id) Switcher_ExitToClock(context);
        return kOvMsgConsumed;
    default:
        return kOvMsgNotConsumed;
    }
}

void prv_force_quit(AppCommon *context, tOvSwitcherAppData *data) {
    uint32_t running = Switcher_RunningAppId();
    if (running != kSwitcherAppNone) {
        OV_LOGI("Switcher: Force quitting app_id %u", running);
        // Through the launcher's exit path: an app that does not answer is ended by the
        // launcher's watchdog. Abandoning a running app thread at once frees what it still uses.
        Ov_Gui_Launcher_RequestAppExit(running, kOvExitReasonTerminated);
    }
    data->prepaint_state = kPrePaintUndecided;
    Switcher_Transition(context, kTransitionAbort);
    data->clock_launch_attempts = 0;
    Ovgui_Popupmgr_ClearQueue();
    Switcher_LaunchClock(context);
    Switcher_RequestRedraw(data);
}

uint32_t prv_timer_message(AppCommon *context, int16_t subtype) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    switch (subtype) {
    case kSwitcherTimerDisplayOff:
        if (!Switcher_AppRuns(data)) {
            Switcher_ReturnToClock(context);
        } else {
            // The display has stayed off past the app's time-out: the app is closed.
            if (Ovpub_DeveloperBridge_IsInitialized()) {
                OvDevBridgeConsoleMessage message = {};
                message.from_host = 1;
                message.kind = kOvDevBridgeConsoleInfo;
                message.message = const_cast<char *>(kAppTimeoutText);
                Ovpub_DeveloperBridge_SendConsoleMessage(&message);
            }
            Switcher_ExitToClock(context);
        }
        Ovgui_Popupmgr_SetTouchTimeout();
        data->saved_page = 0;
        return kOvMsgConsumed;
    case kSwitcherTimerForceQuit:
        prv_force_quit(context, data);
        return kOvMsgConsumed;
    case kSwitcherTimerScheduler:
        settings_scheduler_HandleTimerExpiration(data->scheduler_timer, &data->scheduler);
        return kOvMsgConsumed;
    case kSwitcherTimerReturnToClock:
        Switcher_ReturnToClock(context);
        return kOvMsgConsumed;
    case kSwitcherTimerCover:
        Switcher_CoverTimer(context);
        return kOvMsgConsumed;
    case kSwitcherTimerCalibrationStartup:
        prv_CalibrationHandleStartupTimer(data, s_queue);
        return kOvMsgConsumed;
    case kSwitcherTimerCalibrationDaily:
        prv_CalibrationHandleDailyTimer(data);
        return kOvMsgConsumed;
    default:
        return Switcher_PassOn(kov_msg_timer, subtype, nullptr);
    }
}

uint32_t prv_settings_message(AppCommon *context, uint16_t setting) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    settings_scheduler_HandleSettingsChange(setting, data->scheduler_timer, &data->scheduler);
    switch (setting) {
    case kov_system_setting_notifications:
        prv_apply_notification_settings();
        return kOvMsgNotConsumed;
    case kov_system_setting_device_lock:
        if (Ovgui_Popupmgr_IsDeviceLocked())
            Switcher_ShowLock(context);
        else
            Switcher_HideLock(context);
        return kOvMsgConsumed;
    case kov_system_setting_exerciseStatus: {
        bool exercise = OvSystemSettings_Get_Primitive(kov_system_setting_exerciseStatus) == 1;
        Ovgui_Popupmgr_SetExerciseInProgress(exercise);
        // The lock stays away during an exercise and comes back after it.
        if (!exercise && Ovgui_Popupmgr_IsDeviceLocked()) Switcher_ShowLock(context);
        return kOvMsgConsumed;
    }
    case kov_system_setting_relaxStatus: {
        bool relax = OvSystemSettings_Get_Primitive(kov_system_setting_relaxStatus) == 1;
        Ovgui_Popupmgr_SetRelaxInProgress(relax);
        if (relax) Ov_Vibe_Stop();
        return kOvMsgConsumed;
    }
    case kov_system_setting_user_selected_clockface:
        Switcher_UpdateClock(context);
        return kOvMsgNotConsumed;
    case kov_system_setting_aod_enabled:
        Ov_Gui_Glue_PostAppEvent(context->instance, kAppEventRefresh);
        return kOvMsgConsumed;
    case kov_system_setting_dnd_enabled:
    case kov_system_setting_exercise_dnd_enabled:
    case kov_system_setting_sleepmode_enabled:
        prv_apply_quiet_modes();
        Ov_Gui_Glue_PostAppEvent(context->instance, kAppEventRefresh);
        return kOvMsgNotConsumed;
    case kov_system_setting_va_status: {
        uint32_t status[2] = {};
        OvSystemSettings_Get(kov_system_setting_va_status, status, sizeof status);
        uint8_t type = status[0] ? kVoiceAssistantAppType : 0;
        if (Ovsys_Appmgr_SetAppType(kSwitcherVoiceAssistantApp, type) != kov_ok)
            OV_LOGW("Switcher: the voice assistant app (%u) takes no app type",
                    kSwitcherVoiceAssistantApp);
        // The grid is built anew, with or without the voice assistant's tile.
        if (Switcher_ReloadMainView(context) != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
        return kOvMsgNotConsumed;
    }
    default:
        Ov_Gui_Glue_PostAppEvent(context->instance, kAppEventRefresh);
        return kOvMsgNotConsumed;
    }
}

// The critical battery reminder: at most three times, once per drop below 8 %.
void prv_battery_level(uint16_t percent) {
    uint8_t shown = 0, count = 0;
    if (SwitcherStore_Get(kSwitcherStoreCriticalBatteryShown, &shown, 1) != kov_ok ||
        SwitcherStore_Get(kSwitcherStoreCriticalBatteryCount, &count, 1) != kov_ok)
        return;
    if (shown && percent > kCriticalBatteryLevel) {
        shown = 0;
        SwitcherStore_Set(kSwitcherStoreCriticalBatteryShown, &shown, 1);
    } else if (!shown && percent <= kCriticalBatteryLevel && count < kCriticalBatteryReminders) {
        shown = 1;
        count++;
        SwitcherStore_Set(kSwitcherStoreCriticalBatteryShown, &shown, 1);
        SwitcherStore_Set(kSwitcherStoreCriticalBatteryCount, &count, 1);
        Switcher_RequestPopup(nullptr, kCriticalBatteryPopup, 0, 0, nullptr);
    }
}

// The battery library answers a status; the switcher consumes what the library handled.
uint32_t prv_battery_event(AppCommon *context, int16_t type, int16_t subtype, const void *p) {
    eOvStatus status = Ovapps_Lib_BatteryEvent(context, type, (uint16_t)subtype, p);
    return status == kov_ok ? kOvMsgConsumed : kOvMsgNotConsumed;
}

uint32_t prv_on_message(AppCommon *context, int16_t type, int16_t subtype, const void *payload) {
    OV_ASSERT_FATAL(context != nullptr);
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OV_ASSERT_FATAL(data != nullptr);
    Switcher_Settings_HandleMessage(context, type, subtype, payload);
    uint32_t words[6] = {};
    if (payload) memcpy(words, payload, sizeof words);
    switch (type) {
    case kSelfMessageType:
        if (subtype != kSelfOpenView) return kOvMsgConsumed;
        prv_apply_popup_states();
        prv_register_widgets(context);
        if (Switcher_OpenMainView(context) != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        OV_ASSERT_FATAL(Ovgui_Popupmgr_PreloadById(kNotifCenterPopup) == kov_ok);
        return kOvMsgConsumed;
    case kov_msg_charger:
        return prv_battery_event(context, type, subtype, payload);
    case kov_msg_hrm:
        if (subtype == kHeartRateCalibrated) prv_CalibrationHandleSuccess(context, data);
        return kOvMsgNotConsumed;
    case kov_msg_view_debug: {
        if (subtype != kDebugCommandSubtype) return kOvMsgNotConsumed;
        sSwitcherDebugResult result;
        Switcher_RunDebugCommand(context, payload, &result);
        Ovpubdnt_App_DebugCommandResult(&result, sizeof result);
        return kOvMsgConsumed;
    }
    case kov_msg_battery: {
        uint16_t percent = 0;
        if (payload) memcpy(&percent, payload, sizeof percent);
        prv_battery_level(percent);
        return prv_battery_event(context, type, subtype, payload);
    }
    case kov_msg_launcher:
        if (subtype == 0 || subtype == 1) return kOvMsgConsumed;
        if (subtype == kAppLifecycleStateNotice)
            return prv_launcher_notice(context, Ov_Vos_MsgPayload<sOvLauncherStateNotice>(payload));
        return kOvMsgNotConsumed;
    case kov_msg_timer:
        return prv_timer_message(context, subtype);
    case kov_msg_alarm_event: // the time changed
        settings_scheduler_HandleTimeChange(data->scheduler_timer, &data->scheduler);
        Ov_Gui_Glue_PostAppEvent(context->instance, kAppEventRefresh);
        data->time_change_subscription[0] = 0;
        return kOvMsgConsumed;
    case kov_msg_appmgr:
        return Switcher_AppMgr(context, subtype, payload);
    case kov_msg_payments:
        if (subtype == 5 || subtype == 6) {
            Ovgui_Popupmgr_SetOffWrist(subtype == 5);
            return kOvMsgConsumed;
        }
        if (subtype == 7) Switcher_ShowLock(context);
        if (subtype == 8) Switcher_HideLock(context);
        return subtype == 7 || subtype == 8 ? kOvMsgConsumed : kOvMsgNotConsumed;
    case kov_msg_offwrist:
        if (subtype == kOffWristAbsent) Ovgui_Popupmgr_SetOffWrist(1);
        if (subtype == kOffWristPresent) Ovgui_Popupmgr_SetOffWrist(0);
        return kOvMsgNotConsumed;
    case kMsgSleep:
        Ovgui_Popupmgr_SetSleepDetected(subtype == 1);
        return kOvMsgConsumed;
    case kov_msg_setting_changed:
        if (subtype != 0 || !payload) return kOvMsgNotConsumed;
        return prv_settings_message(context, (uint16_t)(words[0] & 0xffff));
    case kov_msg_wm: {
        if (subtype != 0 || !payload) return kOvMsgNotConsumed;
        WM_Message message;
        memcpy(&message, payload, sizeof message);
        return _handleWMMessage(context, &message);
    }
    case kMsgAppTimeout:
        if (subtype == 2) Ov_Gui_Launcher_SetAppTimeout(words[0]);
        return kOvMsgNotConsumed;
    case kMsgEdgeSwipe:
        if ((subtype & 2) && !Switcher_Transition(context, kTransitionQuery) &&
            data->touch_decision != 1 && !Switcher_Settings_IsSwipeUpApp(Switcher_RunningAppId())) {
            OV_LOGI("Switcher: edge swipe down shows the notification centre");
            const uint32_t y = (uint32_t)Ov_Vos_MsgPayload<sOvWmEdgeSwipe>(payload).y;
            Ovgui_Popupmgr_ShowShortcut(kSwitcherShortcutNotifCenter, (subtype & 1) ? 0 : y);
        }
        return kOvMsgNotConsumed;
    default:
        return kOvMsgNotConsumed;
    }
}

} // namespace

const AppDescriptor *Switcher_GetAppDescriptor() {
    return &kDescriptor;
}

tOvSwitcherAppData *Switcher_GetData(AppCommon *context) {
    return context ? (tOvSwitcherAppData *)Ov_Gui_App_GetPrivateData(context) : &s_early_data;
}

AppCommon *Switcher_GetContext() {
    return s_context;
}

eOvStatus Switcher_GetQueueHandle(uint32_t *out_queue) {
    uint32_t queue = s_queue ? s_queue : s_early_queue.load();
    if (!Ov_Vos_MsgQueueIsValid(queue)) return kov_fail;
    if (out_queue) *out_queue = queue;
    return kov_ok;
}

void Switcher_Start() {
    Switcher_Register();
    // The app manager clears its listeners at each start; the switcher listens again, on the
    // system app's queue once it runs and on its early queue until then.
    if (!s_queue) {
        std::call_once(s_early_started, prv_start_early);
        if (!s_early_queue.load()) return;
    }
    if (Ovsys_Appmgr_RegisterListener(s_queue ? s_queue : s_early_queue.load()) != kov_ok)
        OV_LOGE("Switcher: cannot listen to the app manager");
}

void Switcher_Register() {
    // The text tables' file sizes are taken once, before the system app loads them.
    std::call_once(s_lang_prepared, prv_prepare_lang);
    Ovpub_App_SetClockFaceTest(Switcher_IsAppClock);
    Ov_Gui_SystemApp_SetSwitcher(&kDescriptor);
}

uint32_t Switcher_TickNonZero() {
    uint32_t now = Ov_Vos_TickGetMs();
    return now ? now : 1;
}

uint32_t Switcher_BuiltinLocalId(uint32_t builtin_number) {
    OvUuid uuid;
    uint32_t app = kSwitcherAppNone;
    if (OvUtil_AppUuid_FromBuiltinId(builtin_number, &uuid) != kov_ok) return kSwitcherAppNone;
    if (Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app) != kov_ok) return kSwitcherAppNone;
    return app;
}

uint32_t Switcher_RunningAppId() {
    uint32_t app = kSwitcherAppNone;
    if (Ov_Gui_Launcher_GetRunningAppId(0, &app) != kov_ok) return kSwitcherAppNone;
    return app;
}

bool Switcher_AppRuns(const tOvSwitcherAppData *data) {
    uint32_t app = Switcher_RunningAppId();
    return app >= 1 && app < kSwitcherAppNone && app != data->running_clock_id;
}

uint32_t Switcher_PassOn(int16_t, int16_t, const void *) {
    // The system app hands every message the switcher leaves unconsumed to the popup manager.
    return kOvMsgNotConsumed;
}

void Switcher_RequestRedraw(tOvSwitcherAppData *data) {
    if (s_context) Ov_Gui_Glue_InvalidateAppWindow(s_context->instance);
    (void)data;
}

void _resetAfterAppExit(AppCommon *context) {
    (void)context;
    if (Ovgui_Popupmgr_IsExerciseInProgress()) {
        OV_ASSERT_FATAL(OvSystemSettings_Put_Primitive(kov_system_setting_exerciseStatus, 0) ==
                        kov_ok);
        Ovgui_Popupmgr_SetExerciseInProgress(0);
    }
    if (Ovgui_Popupmgr_IsRelaxInProgress())
        OV_ASSERT_FATAL(OvSystemSettings_Put_Primitive(kov_system_setting_relaxStatus, 0) ==
                        kov_ok);
    OV_ASSERT_FATAL(OvSystemSettings_Put_Primitive(kov_system_setting_aod_app_available, 0) ==
                    kov_ok);
    Ov_WM_SetTouchCoverHandling(true);
    Ov_WM_ClearButtonEventOverrides();
}

void _startForceQuitTimer(tOvSwitcherAppData *data) {
    if (Ov_Vos_TimerIsActive(data->force_quit_timer)) return;
    OV_LOGD("Switcher: force-quit hold started");
    prv_report_status(Ov_Vos_TimerEnableRelNow(data->force_quit_timer, kForceQuitMs),
                      "status == kov_ok");
}

void _stopForceQuitTimer(tOvSwitcherAppData *data) {
    if (!Ov_Vos_TimerIsActive(data->force_quit_timer)) return;
    OV_LOGD("Switcher: force-quit hold ended");
    prv_report_status(Ov_Vos_TimerDisable(data->force_quit_timer), "status == kov_ok");
}

uint32_t Switcher_DisplayOffAppMs() {
    return kDisplayOffAppMs;
}

void _applyNotificationSettings() {
    prv_apply_notification_settings();
}

void Switcher_ApplyNotificationWords(eOvStatus read_status, const uint32_t words[2]) {
    uint32_t value[2] = {words[0], words[1]};
    if (read_status != kov_ok) {
        // A store without the value must neither stop the watch nor silence it.
        OV_LOGW("_applyNotificationSettings: setting 17 could not be read (status %u); its "
                "default applies",
                (unsigned)read_status);
        value[0] = kNotificationsDefault[0];
        value[1] = kNotificationsDefault[1];
    }
    Ovgui_Popupmgr_SetNotifDisabled(value[0] == 0);
    Ovgui_Popupmgr_SetNotifSuppressedExercise(value[1] & 1u);
    Ovgui_Popupmgr_SetNotifSuppressedSleep((value[1] >> 1) & 1u);
}

// ---- the calibration reminder

uint8_t prv_IsCalibrated(uint8_t *calibrated) {
    if (*calibrated == 0) {
        uint8_t value = 0;
        if (Ov_OffWrist_IsCalibrated(&value) == kov_ok) *calibrated = value;
    }
    return *calibrated;
}

namespace {

// Asks for the calibration popup unless the user sleeps; while an app runs the reminder waits
// for that app to end.
void prv_calibration_remind(tOvSwitcherAppData *data) {
    tOvSwitcherCalibration &c = data->calibration;
    if (Ovgui_Popupmgr_IsSleepDetected()) {
        c.deferred = 0;
        return;
    }
    c.deferred = Ovgui_Popupmgr_IsAppRunning() ? 1 : 0;
    if (c.deferred) return;
    OV_LOGD("Switcher: calibration reminder");
    Switcher_RequestPopup(nullptr, kCalibratePopup, 0, kSwitcherPopupDefaultPriority, nullptr);
}

} // namespace

void prv_CalibrationInit(AppCommon *context, tOvSwitcherAppData *data, uint32_t queue) {
    tOvSwitcherCalibration &c = data->calibration;
    c.calibrated = c.deferred = 0;
    c.startup_timer = -1;
    c.daily_timer = kNoDailyTimer;
    if (prv_IsCalibrated(&c.calibrated)) return;
    prv_report_status(Ovapps_Lib_HeartRateInit(context), "status == kov_ok");
    prv_report_status(Ovapps_Lib_HeartRateStart(context), "status == kov_ok");
    uint32_t timer = 0;
    eOvStatus status = Ov_Vos_TimerCreate(&timer, (int32_t)queue, kSwitcherTimerCalibrationStartup);
    prv_report_status(status, "status == kov_ok");
    if (status != kov_ok) return;
    c.startup_timer = (int32_t)timer;
    prv_report_status(Ov_Vos_TimerEnableRelNow(timer, kCalibrationStartupMs), "status == kov_ok");
}

void prv_CalibrationHandleStartupTimer(tOvSwitcherAppData *data, uint32_t queue) {
    tOvSwitcherCalibration &c = data->calibration;
    if (c.startup_timer >= 0) Ov_Vos_TimerDelete((uint32_t)c.startup_timer);
    c.startup_timer = -1;
    uint32_t timer = 0;
    eOvStatus status =
        Ov_Vos_TimerCreateDaily(&timer, (int32_t)queue, kSwitcherTimerCalibrationDaily);
    prv_report_status(status, "status == kov_ok");
    if (status == kov_ok) {
        c.daily_timer = timer;
        prv_report_status(Ov_Vos_TimerEnableTimeOfDay(timer, kCalibrationHour, 0, 0, kEveryDay),
                          "status == kov_ok");
    }
    prv_calibration_remind(data);
}

void prv_CalibrationHandleDailyTimer(tOvSwitcherAppData *data) {
    prv_calibration_remind(data);
}

void prv_CalibrationAppEnded(tOvSwitcherAppData *data) {
    tOvSwitcherCalibration &c = data->calibration;
    if (c.calibrated || prv_IsCalibrated(&c.calibrated)) return;
    if (Ovgui_Popupmgr_IsSleepDetected()) {
        c.deferred = 0;
    } else if (c.deferred) {
        prv_calibration_remind(data);
    }
}

void prv_CalibrationHandleSuccess(AppCommon *context, tOvSwitcherAppData *data) {
    Ovapps_Lib_HeartRateStop(context);
    prv_CalibrationStop(data);
}

void prv_CalibrationStop(tOvSwitcherAppData *data) {
    tOvSwitcherCalibration &c = data->calibration;
    if (c.startup_timer == -1) {
        if (c.daily_timer != kNoDailyTimer) Ov_Vos_TimerDeleteDaily(c.daily_timer);
        c.daily_timer = kNoDailyTimer;
    } else {
        Ov_Vos_TimerDelete((uint32_t)c.startup_timer);
        c.startup_timer = -1;
    }
}

// ---- debug commands

uint32_t Switcher_RunDebugCommand(AppCommon *context, const void *payload,
                                  sSwitcherDebugResult *out) {
    sSwitcherDebugCommand command = {};
    if (payload) memcpy(&command, payload, sizeof command);
    *out = {};
    uint32_t flag = command.flag ? 1 : 0;
    uint32_t status = 0;
    switch (command.command) {
    case 0:
        status = Ovgui_Popupmgr_ShowById(command.argument, false);
        break;
    case 1:
        status = Ovgui_Popupmgr_ShowById(command.argument, true);
        break;
    case 2:
        status = Ovgui_Popupmgr_ShowShortcut(command.argument, (uintptr_t)command.value);
        break;
    case 3: {
        const PopupDescriptor *descriptor = nullptr;
        status = Ovgui_Popupmgr_GetQueueEntry(command.argument, &descriptor, &out->flags,
                                              &out->priority);
        out->pointer = (uint64_t)(uintptr_t)descriptor;
        break;
    }
    case 4:
        status = Ovgui_Popupmgr_ClearQueue();
        break;
    case 5:
        if (flag) Ovsys_AppIdle_EnableDisplay(true);
        status = Ovgui_Popupmgr_SetDisplayOn(flag);
        break;
    case 6:
        if (flag)
            Switcher_ShowLock(context);
        else
            Switcher_HideLock(context);
        break;
    case 7:
        status = Ovgui_Popupmgr_SetOffWrist(flag);
        break;
    case 8:
        status = command.argument < kChargerStates
                     ? Switcher_PopupChargerState(command.argument, true)
                     : kDebugBadArgument;
        break;
    case 9:
        status = Ovgui_Popupmgr_SetExerciseInProgress(flag);
        break;
    case 10:
        status = Ovgui_Popupmgr_SetRelaxInProgress(flag);
        if (flag) Ov_Vibe_Stop();
        break;
    case 11:
        status = Ovgui_Popupmgr_SetAppRunning(flag);
        break;
    case 12:
        status = Ovgui_Popupmgr_SetSleepDetected(flag);
        break;
    case 13: {
        tOvSwitcherAppData *data = context ? Switcher_GetData(context) : nullptr;
        if (!data) {
            status = kDebugUnknown;
        } else if (flag && data->view_loaded) {
            Ovgui_Popupmgr_Host_UseBaseView(data->view);
            status = Ovgui_Popupmgr_Enable(context, data->view);
        } else {
            status = Ovgui_Popupmgr_Enable(context, nullptr);
        }
        break;
    }
    case 14:
        status = Ovgui_Popupmgr_SetNotifDisabled(flag);
        break;
    case 15:
        status = Ovgui_Popupmgr_SetNotifSuppressedExercise(flag);
        break;
    case 16:
        status = Ovgui_Popupmgr_SetNotifSuppressedSleep(flag);
        break;
    case 17:
        status = Ovgui_Popupmgr_SetTouchTimeout();
        break;
    case 18:
        status = Switcher_PopupSetVoiceAssistantOnModeHold(flag != 0);
        break;
    case 19:
        out->flags = (uint16_t)Ovgui_Popupmgr_DumpViews();
        break;
    default:
        status = kDebugUnknown;
        break;
    }
    out->status = status;
    OV_LOGD("Switcher: debug command %u (argument %u, flag %u) answered %u",
            (unsigned)command.command, (unsigned)command.argument, (unsigned)command.flag,
            (unsigned)status);
    return status;
}

// ---- the simulator's wallet keys

bool Switcher_HandleWalletKey(AppCommon *context, uint32_t key, int *out_answer) {
    *out_answer = 0;
    uint8_t pin[kOvSimConfigPinLength];
    switch (key) {
    case kKeyTriesLeft: {
        uint8_t tries = 0;
        Ov_Pay_GetPinTriesLeft(&tries);
        OV_LOGI("Payments reports unlock attempts = %d", (int)tries);
        return true;
    }
    case kKeyTestPin:
        Ov_SimConfig_GetWalletPin(pin);
        Ov_Pay_VerifyPin(pin, kOvSimConfigPinLength);
        return true;
    case kKeyLocked:
        OV_LOGI("Payments reports locked = %d", Ov_Pay_IsDeviceLocked() ? 1 : 0);
        return true;
    case kKeyLock:
        *out_answer = (int)Ov_Pay_LockWallet();
        return true;
    case kKeyWrongPin:
        // Every digit one on from the test PIN's: always a failed attempt.
        Ov_SimConfig_GetWalletPin(pin);
        for (uint8_t &digit : pin) digit = (uint8_t)((digit + 1) % 10);
        *out_answer = (int)Ov_Pay_VerifyPin(pin, kOvSimConfigPinLength);
        return true;
    default:
        break;
    }
    if (!Ov_Pay_IsDeviceLocked()) return false;
    // With the device locked every other key asks for the PIN.
    OV_ASSERT_REPORT(kOvGuiAssertType, "false");
    Switcher_ShowLock(context);
    Switcher_ShowPinPad(context);
    return true;
}
