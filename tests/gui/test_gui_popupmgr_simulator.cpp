// The simulator program for the popup manager's end-to-end tests: a native test app as the runner
// of every app and a popup registry of one test popup kind in place of the real popups.
// The app paints its window in one colour and changes it on every touch down it gets; a touch
// down in its bottom-right corner posts the test popup's message to the system app instead. The
// popup's view is "./Resources/popups/test.gui"; a tap on it dismisses it.
#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frontdoor/ov_app_entry_private.h"
#include "gui/ov_gui_app.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ovgui_popupmgr.h"
#include "host/ov_service_sdl.h"
#include "host/ovsys_process_mgr.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr int kCorner = 10;
// The message that asks for the test popup, on the system app's queue.
constexpr int16_t kTriggerType = 126;
constexpr uint32_t kConsumed = 8;
constexpr uint32_t kNotConsumed = 12;

std::atomic<uint32_t> s_colour{0};

void prv_say(const char *format, int value) {
    printf(format, value);
    fflush(stdout);
}

// ---- the test popup kind

const char *prv_path(PopupContext *, svgml *) {
    return "./Resources/popups/test.gui";
}

int prv_popup_event(svgml *view, int32_t, int32_t, int64_t, int32_t event, intptr_t a1, intptr_t,
                    intptr_t) {
    if (event == kEvSignal) prv_say("popuptest: signal %d\n", (int)a1);
    if (event == kEvMouseUp) {
        prv_say("popuptest: tapped %d\n", 1);
        void *context = view && view->doc ? view->doc->client_data : nullptr;
        if (context) Ovgui_Popupmgr_RequestDiscard((PopupContext *)context);
    }
    return 0;
}

int prv_quiet_event(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

const PopupDescriptor kTestPopup = {"test", nullptr, prv_path, prv_popup_event, 4, 0};
// The system app keeps the notification centre (popup 3) preloaded: a quiet stand-in here.
constexpr uint32_t kCentreId = 3;
const PopupDescriptor kCentrePopup = {"centre", nullptr, prv_path, prv_quiet_event, 4, 0};

const sOvguiPopupsHooks kPopups = [] {
    sOvguiPopupsHooks h = {};
    h.get_popup_by_id = [](uint32_t id) {
        return id == 0 ? &kTestPopup : id == kCentreId ? &kCentrePopup : nullptr;
    };
    h.get_popup_id = [](const PopupDescriptor *d) { return d == &kCentrePopup ? kCentreId : 0u; };
    h.route_system_message = [](int16_t type, int16_t, const void *) {
        if (type != kTriggerType) return kNotConsumed;
        Ovgui_Popupmgr_SendNotice(&kTestPopup, (uint32_t)type, 0, 0);
        return kConsumed;
    };
    return h;
}();

// ---- the test app

int prv_draw(GravuInstance *, uint32_t) {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    uint32_t c = s_colour.load();
    gl->glClearColor((float)((c * 70 + 40) % 256) / 255.0f, (float)((c * 150 + 90) % 256) / 255.0f,
                     (float)((c * 30 + 160) % 256) / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    return 0;
}

int prv_pointer_button(GravuInstance *instance, uint32_t, uint32_t, uint32_t state, int32_t x,
                       int32_t y) {
    if (state != 0) return 0;
    printf("testapp: touch %d %d\n", (int)x, (int)y);
    fflush(stdout);
    if (x > 300 - kCorner && y > 300 - kCorner) {
        Ov_Vos_MsgQueueSend(Ov_Gui_SystemApp_GetQueue(), kTriggerType, 0, Ov_Vos_TimeGetMs(),
                            nullptr, 0);
        return 0;
    }
    s_colour.fetch_add(1);
    Ov_Gui_Glue_InvalidateAppWindow(instance);
    return 0;
}

void prv_on_create(AppCommon *ctx) {
    s_colour.store(0);
    Ov_Gui_Glue_SetDrawCallback(ctx->instance, prv_draw);
    Ov_Gui_Glue_SetPointerButtonCallback(ctx->instance, prv_pointer_button);
    prv_say("testapp: created app %d\n", (int)ctx->processId);
}

void *prv_allocate(uint64_t size) {
    return malloc(size);
}

int prv_app_body(int, char **) {
    static const AppDescriptor kTestApp = [] {
        AppDescriptor d = {};
        d.onCreate = prv_on_create;
        d.allocate = prv_allocate;
        return d;
    }();
    Ov_Gui_App_Main(&kTestApp);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Ovsys_ProcessMgr_SetAppRunner(prv_app_body);
    Ovgui_Popupmgr_SetPopupsHooks(&kPopups);
    return Ov_AppEntry_Main(argc, argv);
}
