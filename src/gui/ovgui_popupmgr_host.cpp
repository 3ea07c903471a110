// The popup manager's host in the system app: the toolkit instance with the base view, the
// messages of the host queue and the host window's place above the apps.
//
// The system window is created before any app window, so apps lie above it. While no popup
// view shows it stays full-screen at the back, where it still gets the update requests that run
// the manager's view arrangement. While popup views show it is put on top of the apps and shrunk
// to the area of those views: the window manager then draws the app around them, hands the
// touches inside the popups to the system app and those outside to the app. The toolkit draws
// in screen coordinates and the base view clears nothing, so the popups land where they belong
// over the app's picture.
#include "gui/ovgui_popupmgr_host.h"

#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_wm.h"
#include "gui/ovgui_popupmgr.h"
#include "gui/ovgui_popupmgr_private.h"
#include "host/ov_service_sdl.h"
#include "toolkit/event/dispatch_view_event.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/read_svgml.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Where the toolkit glue puts the value of a posted app event in the window message.
// The base view: the whole screen, cleared by nobody ("futile" is the colour that clears
// nothing), so the windows beneath show through where no popup draws.
constexpr char kBaseMarkup[] =
    "<svg id='popup-base' width='300' height='300' viewport-fill='futile'/>";
constexpr char kBasePath[] = "popup-host-base";

bool s_hosted;
bool s_raised;
// The host raised its window itself for the popups, and lowers it again after them.
bool s_lower_after;
WM_Rect s_rect;
svgml *s_base;

int prv_base_events(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

svgml *prv_create_base(GravuInstance *instance) {
    svgml *below = top_view(instance->view_list);
    svgml *view = open_view(below, instance, kBasePath, kWmScreenSize, kWmScreenSize,
                            kOpenAppView | kOpenMainView | kOpenPlaceAbove, nullptr,
                            prv_base_events, nullptr, post_event, nullptr);
    if (!view) return nullptr;
    int status = create_parser_state(view);
    if (status == 0) status = parse_svgml(view, (int32_t)strlen(kBaseMarkup), kBaseMarkup);
    if (status == 0) status = finish_parse(view);
    free_parser_state(view);
    if (status != 0 || view->end <= view->first) {
        destroy_view(view);
        return nullptr;
    }
    update_view_flags(view);
    dispatch_view_event(view, view->first, kEvNow, kEvLoad, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
                        (intptr_t)kEvUnset, 0);
    return view;
}

struct HostCall {
    int16_t type, subtype;
    const void *payload;
    uint32_t result;
};

int prv_run_pass(GravuInstance *, void *) {
    Ovgui_Popupmgr_RunRequestedPass();
    return 0;
}

int prv_update(GravuInstance *, void *) {
    Ovgui_Popupmgr_UpdateViews();
    return 0;
}

int prv_message(GravuInstance *, void *argument) {
    HostCall *call = (HostCall *)argument;
    call->result = Ovgui_Popupmgr_HandleMessage(call->type, call->subtype, call->payload);
    return 0;
}

// Inside the toolkit's event loop, so that views closed and destroyed meanwhile are finished.
void prv_in_loop(AppCommon *app, tOvGuiGlueRunFunction function, void *argument) {
    if (app->lattix.callbacks.run)
        gravuRunInEventLoop(app->instance, function, argument);
    else
        function(app->instance, argument);
}

// The union of the areas of the views above the base view, in screen pixels.
WM_Rect prv_popup_area() {
    int32_t x0 = kWmScreenSize, y0 = kWmScreenSize, x1 = 0, y1 = 0;
    for (svgml *v = s_base ? s_base->above : nullptr; v; v = v->above) {
        int32_t x, y, w, h;
        if (!Pm_ViewArea(v, &x, &y, &w, &h) || w <= 0 || h <= 0) continue;
        if (x < x0) x0 = x;
        if (y < y0) y0 = y;
        if (x + w > x1) x1 = x + w;
        if (y + h > y1) y1 = y + h;
    }
    if (x1 <= x0 || y1 <= y0)
        return WM_Rect{0, 0, (uint16_t)kWmScreenSize, (uint16_t)kWmScreenSize};
    return WM_Rect{(int16_t)x0, (int16_t)y0, (uint16_t)(x1 - x0), (uint16_t)(y1 - y0)};
}

} // namespace

void Pm_HostViewsChanged() {
    if (!s_hosted) return;
    int32_t window = g_popupmgr.window;
    if (Ovgui_Popupmgr_IsPopupViewShown()) {
        WM_Rect rect = prv_popup_area();
        if (!s_raised || memcmp(&rect, &s_rect, sizeof rect) != 0) {
            OV_ASSERT_LOG(14, Ov_WM_SetWindowRect(window, &rect) == kov_ok);
            s_rect = rect;
        }
        if (!s_raised) {
            // A host app that keeps its window on top of its own accord (the switcher) keeps
            // it there when the popups are gone.
            bool on_top = false;
            Ov_WM_IsWindowOnTop(window, &on_top);
            s_lower_after = !on_top;
            if (!on_top) OV_ASSERT_LOG(14, Ov_WM_SetWindowOnTop(window, true) == kov_ok);
        }
        s_raised = true;
    } else if (s_raised) {
        WM_Rect full = {0, 0, (uint16_t)kWmScreenSize, (uint16_t)kWmScreenSize};
        OV_ASSERT_LOG(14, Ov_WM_SetWindowRect(window, &full) == kov_ok);
        if (s_lower_after) {
            OV_ASSERT_LOG(14, Ov_WM_SetWindowOnTop(window, false) == kov_ok);
            OV_ASSERT_LOG(14, Ov_WM_LowerWindow(window) == kov_ok);
        }
        s_raised = false;
    }
}

void Ovgui_Popupmgr_Host_Start(AppCommon *app) {
    GravuInstance *instance = app->instance;
    svgml *placeholder = Ov_Gui_App_CreateBaseView(app);
    // The toolkit takes the placeholder over (it frees it).
    app->baseView = nullptr;
    Ov_ServiceSdl_AcquireGl();
    int status = gravuOpen(placeholder, "GuiSystemApp", kWmScreenSize, kWmScreenSize, kSvgmlNone, 0,
                           0, app, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (status != 0) OV_LOGE("Popupmgr host: the toolkit did not start: %d", status);
    s_base = prv_create_base(instance);
    Ov_ServiceSdl_ReleaseGl();
    if (!s_base) {
        OV_LOGE("Popupmgr host: no base view; popups are not shown");
        return;
    }
    s_hosted = true;
    status = (int)Ovgui_Popupmgr_Init(app);
    if (status != 0) OV_LOGE("Popupmgr host: the popups did not start: %d", status);
    Ovgui_Popupmgr_Enable(app, s_base);
}

void Ovgui_Popupmgr_Host_Stop(AppCommon *app) {
    if (!s_hosted) return;
    Ovgui_Popupmgr_Uninit(app);
    s_hosted = false;
    s_raised = false;
    s_lower_after = false;
    s_base = nullptr; // destroyed with the instance's views
}

uint32_t Ovgui_Popupmgr_Host_ProcessEvent(AppCommon *app, int16_t type, int16_t subtype,
                                          const void *payload) {
    if (!s_hosted || !app) return kOvMsgNotConsumed;
    if (type == kov_msg_wm && subtype == 0 && payload) {
        WM_Message m;
        memcpy(&m, payload, sizeof m);
        if (m.type == kWmMsgAppEvent) {
            uint64_t value = 0;
            memcpy(&value, m.payload, sizeof value);
            if (value != kPopupmgrPassEvent) return kOvMsgNotConsumed;
            prv_in_loop(app, prv_run_pass, nullptr);
            return kOvMsgConsumed;
        }
        // The arrangement runs before the window is drawn; the framework answers the request.
        if (m.type == kWmMsgUpdate) prv_in_loop(app, prv_update, nullptr);
        // Entering and leaving the always-on display reach the popups as well (the always-on
        // clock comes and goes with them); the framework still sees the message.
        if (m.type == kWmMsgAodEnter || m.type == kWmMsgAodLeave) {
            HostCall call = {type, subtype, payload, kOvMsgNotConsumed};
            prv_in_loop(app, prv_message, &call);
        }
        return kOvMsgNotConsumed;
    }
    if (type == kov_msg_wm || type == kov_msg_launcher) return kOvMsgNotConsumed;
    HostCall call = {type, subtype, payload, kOvMsgNotConsumed};
    prv_in_loop(app, prv_message, &call);
    return call.result == kOvMsgConsumed ? kOvMsgConsumed : kOvMsgNotConsumed;
}

void Ovgui_Popupmgr_Host_UseBaseView(svgml *view) {
    if (!s_hosted || !view) return;
    s_base = view;
    g_popupmgr.baseView = view;
}

svgml *Ovgui_Popupmgr_Host_GetBaseView() {
    return s_base;
}
