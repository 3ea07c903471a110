// The switcher's main view: the app grid built from the installed apps in the user's order, the
// element handles the switcher keeps, the taps that launch apps, the saving of a new order after
// a reorder, and the start-up launch.
#include <cstdio>
#include <cstring>

#include "appmgmt/ovpub_settings.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_host.h"
#include "gui/ovutil_gfx.h"
#include "host/ov_service_sdl.h"
#include "host/sim/ov_gfx_accel.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/i18n/switcher_i18n.h"
#include "sysapps/switcher_grid_order_private.h"
#include "sysapps/switcher_grid_private.h"
#include "sysapps/switcher_private.h"
#include "sysapps/switcher_store.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"
#include "toolkit/svgml/create_view.h"
#include "util/ovutil_version.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr const char *kMainViewPath = "/Resources/switcher/switcher_main.gui";
constexpr uint8_t kTypeLowest = 15;
// The tiny clock's two time formats, by the clock-format setting (1: the 24-hour clock).
constexpr uint32_t kTinyClock24hText = 59934826;
constexpr uint32_t kTinyClock12hText = 1012657622;
constexpr int32_t kModeAtOnce = 3;
constexpr uint16_t kSettingClockFormat = 5;
constexpr uint32_t kBackgroundColour = 255; // opaque black in the engine's 0xRRGGBBAA colours
// The pre-paint bit that asks for the black background behind the clock page.
constexpr uint32_t kPrePaintBackground = 1u << 3;

// Set while the switcher opens its main view.
bool s_opening;

// The view's translated text of a string id; null when its language table has none.
const char *prv_view_text(svgml *view, uint32_t id) {
    const char *text = Ov_Gui_App_GetViewText(view, id);
    if (!text || strcmp(text, "NO TRANS") == 0 || strcmp(text, "NO SVGML") == 0) return nullptr;
    return text;
}

// A text of the switcher's table by its name ("_name"), none without a table that has it.
const char *prv_named_text(svgml *view, const char *key) {
    int32_t id = Switcher_I18n_GetStringId(key);
    return id < 0 ? nullptr : prv_view_text(view, (uint32_t)id);
}

// The no-clock view's date and note in the watch's language: the date in the locale's own
// order and the note translated, from the switcher's table; the markup's English ones stay for
// a watch without its tables.
void prv_no_clock_texts(svgml *view, int32_t date) {
    const char *format = prv_named_text(view, "_switcher_date_format");
    int32_t element = gravuFindElement(view, date, 0, "format");
    if (element && format) gravuSetElementText(view, element, (int32_t)strlen(format), format);
    const char *note = prv_named_text(view, "_switcher_no_clock_face");
    element = gravuFindElement(view, 0, 0, "no-clock-note");
    if (element && note) gravuSetElementText(view, element, (int32_t)strlen(note), note);
    gravuSetWidgetValue(view, date, (int32_t)0x80000000, kModeAtOnce);
}

int prv_populate(svgml *view, int32_t grid) {
    Ovsys_Appmgr_Lock();
    uint32_t swipe_up = Switcher_BuiltinLocalId(kBuiltinSwipeUpApp);
    uint32_t wallet = Switcher_BuiltinLocalId(kBuiltinWalletApp);
    tOvSwitcherGridOrder order;
    Switcher_GridOrder_Load(&order);
    tOvUtilBits128 set = {}, pending = {};
    if (Ovsys_Appmgr_GetInstalledApps(&set) != kov_ok) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        Ovsys_Appmgr_Unlock();
        return 0;
    }
    if (Ovsys_Appmgr_GetPendingApps(&pending) == kov_ok) OvUtil_Bits128_Or(&set, &pending);
    Switcher_GridOrder_Reconcile(&order, &set);
    for (uint8_t i = 0; i < Switcher_GridOrder_GetCount(&order); i++) {
        uint32_t app = 0;
        Switcher_GridOrder_GetAppId(&order, i, &app);
        uint8_t type = 0;
        if (app == swipe_up || app == wallet) continue;
        if (Ovsys_Appmgr_GetAppType(app, &type) != kov_ok || type == kOvAppTypeRuntime ||
            type == kOvAppTypeClockFace || type <= kTypeLowest)
            continue;
        int32_t tile = SwitcherGrid_AddItem(view, grid, "app-page", "app-tile");
        if (!tile) break;
        char icon[256];
        Switcher_GetAppIconPath(app, icon);
        char name[kOvAppmgrNameSize] = {};
        if (Ovsys_Appmgr_GetDisplayName(app, name) != kov_ok) Ovsys_Appmgr_GetName(app, name);
        if (app == kSwitcherPaymentsApp) {
            const char *text = prv_view_text(view, kSwitcherPaymentsNameText);
            if (text) snprintf(name, sizeof name, "%.30s", text);
        }
        int32_t image = gravuFindElement(view, tile, 0, "image");
        int32_t text = gravuFindElement(view, tile, 0, "text");
        int rc = image ? gravuSetElementImage(view, image, (int32_t)strlen(icon), icon) : 22;
        if (rc == 0) rc = text ? gravuSetElementText(view, text, (int32_t)strlen(name), name) : 22;
        if (rc == 0) rc = gravuSetWidgetValue(view, tile, (int32_t)app, 0);
        if (rc != 0) {
            OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
            break;
        }
    }
    Ovsys_Appmgr_Unlock();
    return 0;
}

int prv_reorder_control(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                        intptr_t a1, intptr_t a2, intptr_t a3) {
    (void)target, (void)time, (void)a1, (void)a2;
    if (code != kEvDisable) return Switcher_ReorderNotice(view, source, code, a3);
    int32_t switcher = gravuFindElement(view, 0, 0, "switcher");
    int32_t grid = switcher ? gravuFindElement(view, switcher, 0, "application-grid") : 0;
    if (!grid) return kGravuInvalid;
    log_printf("Application grid reordered to new order:");
    tOvSwitcherGridOrder order;
    Switcher_GridOrder_Clear(&order);
    for (int32_t t = SwitcherGrid_GetFirstItem(view, grid); t;
         t = SwitcherGrid_GetNextItem(view, grid, t)) {
        int32_t app = ev_value(view, t);
        if (app <= 0) return kGravuInvalid;
        if (Switcher_GridOrder_Append(&order, (uint32_t)app) != 0) {
            OV_ASSERT_REPORT(kOvGuiAssertType, "false");
            break;
        }
        char name[kOvAppmgrNameSize] = {};
        if (Ovsys_Appmgr_GetName((uint32_t)app, name) != kov_ok)
            OV_ASSERT_REPORT(kOvGuiAssertType, "kov_ok == ret");
        log_printf("  %s", name);
    }
    Switcher_GridOrder_Save(&order);
    return Switcher_ReorderNotice(view, source, code, a3);
}

int prv_preload(svgml *view) {
    tOvSwitcherAppData *data = Switcher_GetData(Switcher_GetContext());
    int32_t switcher = gravuFindElement(view, 0, 0, "switcher");
    int32_t base = switcher ? gravuFindElement(view, switcher, 0, "view") : 0;
    int32_t item = base ? gravuFindElement(view, base, 0, "application-grid-item") : 0;
    int32_t grid = item ? gravuFindElement(view, item, 0, "application-grid") : 0;
    if (!grid) return kGravuInvalid;
    prv_populate(view, grid);
    data->grid_element = grid;
    return SwitcherGrid_Init(view, grid, base, item, prv_reorder_control, switcher);
}

// The first load: the start-up app or the first-use app, else the clock face.
void prv_startup_launch(AppCommon *context) {
    _resetAfterAppExit(context);
    uint16_t current[3] = {}, stored[3] = {};
    sOvUtilVersion version = {};
    OvUtil_Version_Get(&version);
    current[0] = version.major;
    current[1] = version.minor;
    current[2] = version.patch;
    if (SwitcherStore_Get(kSwitcherStoreCurrentFirmware, stored, sizeof stored) != kov_ok)
        memset(stored, 0, sizeof stored);
    if (memcmp(current, stored, sizeof current) != 0) {
        OV_ASSERT_FATAL(SwitcherStore_Set(kSwitcherStorePreviousFirmware, stored, sizeof stored) ==
                        kov_ok);
        OV_ASSERT_FATAL(SwitcherStore_Set(kSwitcherStoreCurrentFirmware, current, sizeof current) ==
                        kov_ok);
        uint32_t first_use = Switcher_BuiltinLocalId(kBuiltinFirstUseApp);
        if (first_use != kSwitcherAppNone && (stored[0] & 0xff) == 0) {
            static const char *const kArgs[] = {"FTU", nullptr};
            if (Ov_Gui_Launcher_LaunchApp(first_use, 0, kOvLaunchSourceShortcut, 0, kArgs) ==
                kov_ok)
                return;
        }
    }
    Switcher_LaunchClock(context);
}

int prv_load(svgml *view, AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    // A view the switcher replaced gets a load again when the toolkit closes it: it is not
    // taken back.
    if (!s_opening && view != data->view) return 0;
    int32_t switcher = gravuFindElement(view, 0, 0, "switcher");
    int32_t base = switcher ? gravuFindElement(view, switcher, 0, "view") : 0;
    if (!switcher || !base || !data->grid_element) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        data->view_loaded = 0;
        return kGravuInvalid;
    }
    bool first = data->view == nullptr;
    data->view = view;
    data->switcher_element = switcher;
    data->clock_view_element = base;
    data->lock_element = gravuFindElement(view, switcher, 0, "switcher-lock");
    if (!data->lock_element) data->lock_element = gravuFindElement(view, 0, 0, "switcher-lock");
    data->prepaint_state = kPrePaintUndecided;
    data->view_loaded = 1;
    // The popups lie above the switcher's screen.
    Ovgui_Popupmgr_Host_UseBaseView(view);
    tOvUtilBits128 pending = {};
    Ovsys_Appmgr_GetPendingApps(&pending);
    for (int32_t t = SwitcherGrid_GetFirstItem(view, data->grid_element); t;
         t = SwitcherGrid_GetNextItem(view, data->grid_element, t)) {
        bool installing = OvUtil_Bits128_Test(&pending, (uint32_t)ev_value(view, t));
        gravuAnimateWidget(view, t, installing ? kEvDisable : kEvEnable, 3);
    }
    if (Ovgui_Popupmgr_IsDeviceLocked())
        Switcher_ShowLock(context);
    else
        Switcher_HideLock(context);
    // The no-clock view follows the clock state the switcher already knows.
    Switcher_ShowNoClockView(data, data->running_clock_id == kSwitcherAppNone &&
                                       data->install_view_state != kInstallViewClockRunning);
    if (first) prv_startup_launch(context);
    return 0;
}

int prv_key(AppCommon *context, svgml *view, uint32_t key) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    if (Switcher_Transition(context, kTransitionQuery)) return 0;
    int answer = 0;
    if (Switcher_HandleWalletKey(context, key, &answer)) return answer;
    if (key == kOvGuiGlueKeyBack) {
        Switcher_ReturnToClock(context);
        return 0;
    }
    if ((key == kOvGuiGlueKeyUp || key == kOvGuiGlueKeyDown) && Switcher_IsClockShown(context)) {
        int32_t tile = SwitcherGrid_GetFirstItem(view, data->grid_element);
        if (key == kOvGuiGlueKeyDown && tile)
            tile = SwitcherGrid_GetNextItem(view, data->grid_element, tile);
        if (key == kOvGuiGlueKeyDown && tile)
            tile = SwitcherGrid_GetNextItem(view, data->grid_element, tile);
        if (tile)
            Switcher_LaunchFromView(view, context, (uint32_t)ev_value(view, tile), 286,
                                    key == kOvGuiGlueKeyUp ? 75 : 299);
    }
    return 0;
}

// The switcher's window is filled black beneath what the view draws next. The view itself
// draws no background, so that a clock face's window shows through it where it is seen.
void prv_fill_background(AppCommon *context) {
    WM_Rect rect = {};
    OV_ASSERT_FATAL(Ov_WM_GetWindowRect(context->window, &rect) == kov_ok);
    int32_t queue = Ov_GfxAccel_CmdQueueCreate(2, 0);
    OV_ASSERT_FATAL(queue > 0);
    if (rect.w && rect.h) {
        OvGfxRect area = {0, 0, (int16_t)rect.w, (int16_t)rect.h};
        if (Ov_GFX_FillRectCommand(queue, kBackgroundColour, &area, &area, 0) < 0)
            OV_ASSERT_REPORT(kOvGuiAssertType, "kov_gfx_ok == rc");
        if (Ovpub_WM_Execute(context->window, queue) != kov_ok)
            OV_ASSERT_REPORT(kOvGuiAssertType, "kov_ok == status");
    }
    Ov_GfxAccel_CmdQueueDelete(queue);
}

} // namespace

int Switcher_MainCallback(svgml *view, int32_t source, int32_t target, int64_t time, int32_t code,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    (void)target, (void)time;
    AppCommon *context = Switcher_GetContext();
    tOvSwitcherAppData *data = Switcher_GetData(context);
    OV_ASSERT_FATAL(data != nullptr);
    if (code == kEvPreload) return prv_preload(view);
    const char *id = ev_in_view(view, source) ? ev_id(view, source) : "";
    if (source == view->first || strcmp(id, "svg-0") == 0) {
        if (code == kEvLoad && a3 == 2) return prv_load(view, context);
        if (code == kEvUnload && a3 == 2 && view == data->view) {
            data->view_loaded = 0;
            data->switcher_element = data->grid_element = data->lock_element = 0;
            data->clock_view_element = 0;
            return 0;
        }
        if (code != kEvKeyPress && code != kEvAnimationEnd && code != kEvSignal) return 0;
    }
    if (!data->view_loaded) return 0;
    if (strcmp(id, "switcher-lock") == 0 && code == kEvActivate) {
        Switcher_ShowPinPad(context);
        return 0;
    }
    if (strcmp(id, "start-settings") == 0 && code == kEvActivate) {
        uint32_t app = Switcher_BuiltinLocalId(kBuiltinSettingsApp);
        if (app != kSwitcherAppNone)
            Switcher_LaunchFromView(view, context, app, (uint32_t)a1, (uint32_t)a2);
        return 0;
    }
    if (strncmp(id, "app-tile", 8) == 0 && code == kEvActivate) {
        int32_t app = 0;
        if (gravuGetWidgetValue(view, source, &app) != 0) return kGravuInvalid;
        if (app > 0 && app < (int32_t)kSwitcherAppNone)
            Switcher_LaunchFromView(view, context, (uint32_t)app, (uint32_t)a1, (uint32_t)a2);
        return 0;
    }
    if ((strcmp(id, "tiny-clock") == 0 || strcmp(id, "builtin-time") == 0) &&
        (code == kEvLoad || code == kEvReload) && a3 == 2) {
        // The time format of the grid's clock and of the no-clock view follows the clock-format
        // setting; the texts are the view's own.
        uint32_t clock_type = 0, size = OvSystemSettings_GetSize(kSettingClockFormat);
        // A setting that cannot be read gives the 24-hour format.
        bool full_day = size == 0 || size > sizeof clock_type ||
                        Ovpub_Settings_GetClockType(&clock_type, size, nullptr) != kov_ok ||
                        clock_type == 1;
        const char *format = prv_view_text(view, full_day ? kTinyClock24hText : kTinyClock12hText);
        int32_t element = gravuFindElement(view, source, 0, "format");
        if (element && format) gravuSetElementText(view, element, (int32_t)strlen(format), format);
        gravuSetWidgetValue(view, source, (int32_t)0x80000000, kModeAtOnce);
        return 0;
    }
    if (strcmp(id, "builtin-date") == 0 && (code == kEvLoad || code == kEvReload) && a3 == 2) {
        prv_no_clock_texts(view, source);
        return 0;
    }
    if (strcmp(id, "status-bar") == 0 && (code == kEvLoad || code == kEvReload) && a3 == 2) {
        int32_t value = 1;
        if (OvSystemSettings_Get_Primitive(kov_system_setting_dnd_enabled) == 1) value += 4;
        uint32_t sleep[5] = {};
        OvSystemSettings_Get(kov_system_setting_sleepmode_enabled, sleep, sizeof sleep);
        if (sleep[0] == 1) value += 8;
        gravuSetWidgetValue(view, source, value, kModeAtOnce);
        return 0;
    }
    if (strcmp(id, "switcher-clock-canvas") == 0 && code == kEvPaint) {
        if (data->prepaint_state & kPrePaintBackground) prv_fill_background(context);
        return 0;
    }
    switch (code) {
    case kEvKeyPress:
        return prv_key(context, view, (uint32_t)a1) == 0 ? 0 : kGravuInvalid;
    case kEvAnimationEnd:
        if (strncmp(id, "circle-color-fade", 17) == 0)
            Switcher_Transition(context, kTransitionCoverDone);
        return 0;
    case kEvSignal:
        return 0;
    default:
        return 0;
    }
}

int Switcher_OpenMainView(AppCommon *context) {
    svgml *list = get_view_list(context->instance);
    if (!list) return kGravuInvalid;
    int status = 0;
    Ov_ServiceSdl_AcquireGl();
    s_opening = true;
    svgml *view = load_view_above(top_view(list), context, Switcher_MainCallback, nullptr,
                                  kMainViewPath, kOpenAppView, &status);
    s_opening = false;
    Ov_ServiceSdl_ReleaseGl();
    if (!view) return status ? status : kGravuInvalid;
    Switcher_RequestRedraw(Switcher_GetData(context));
    return 0;
}

// The view is opened again, directly above the old one, so that its grid is built anew from the
// installed apps; the old one is unloaded once the new one is loaded (a close request would only
// load it again, and every rebuild would keep one more view).
int Switcher_ReloadMainView(AppCommon *context) {
    tOvSwitcherAppData *data = Switcher_GetData(context);
    svgml *old = data->view;
    if (!old || !data->view_loaded) return Switcher_OpenMainView(context);
    uint32_t page = Switcher_GetCurrentPage(context);
    int status = 0;
    data->grid_element = 0;
    s_opening = true;
    svgml *view = load_view_above(old, context, Switcher_MainCallback, nullptr, kMainViewPath,
                                  kOpenAppView, &status);
    s_opening = false;
    if (!view) return status ? status : kGravuInvalid;
    gravuUnloadView(old, kOpenNoUnloadAnimations);
    // The new view shows the page the old one showed, without scrolling there.
    if (page && data->view_loaded)
        gravuSetWidgetValue(data->view, data->switcher_element, (int32_t)page, kModeAtOnce);
    Switcher_RequestRedraw(data);
    return 0;
}
