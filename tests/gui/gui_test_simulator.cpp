// The simulator program with a native test app as the runner of every app: each launched app
// runs this app on the app framework. It paints its window in one colour, changes colour on
// every touch down and logs what reaches it; a touch down in the bottom-left corner makes it
// stop answering, one in the bottom-right corner stalls it until the launcher has ended it and
// started it anew (then the old thread goes on), and one in the top-right corner starts an
// animation of a frame per tick.
// With GUI_TEST_APP_VIEW (and GUI_TEST_APP_DEFS) naming device files, the app is a toolkit app
// instead: the framework loads those views and the app logs the view events it receives.
#include <GL/gl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frontdoor/ov_app_entry_private.h"
#include "gui/ov_gui_app.h"
#include "gui/ov_wm.h"
#include "host/ov_service_sdl.h"
#include "host/ovsys_process_mgr.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr int kCorner = 10;
constexpr uint32_t kAnimationStepMs = 16;
// A stalled app gives up waiting for its relaunch after this long.
constexpr int kStallLimitMs = 60000;

std::atomic<uint32_t> s_colour{0};
std::atomic<bool> s_animating{false};
std::atomic<uint32_t> s_created{0};
std::atomic<uint32_t> s_queue{0}; // the queue of the latest launch

// Stalls the handler until the launcher has ended this launch (its queue is freed) and a new
// launch of the app has been created, then lets the old thread go back to its loop.
void prv_stall() {
    uint32_t created = s_created.load(), queue = s_queue.load();
    printf("testapp: stalling\n");
    fflush(stdout);
    for (int waited = 0; waited < kStallLimitMs; waited += 20) {
        bool ended = !Ov_Vos_MsgQueueCanAccess(queue, Ov_Vos_ProcessGetCurrentId());
        if (ended && s_created.load() > created) break;
        Ov_Vos_ThreadSleep(20);
    }
    printf("testapp: resumed\n");
    fflush(stdout);
}

int prv_draw(GravuInstance *, uint32_t) {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    uint32_t c = s_colour.load();
    gl->glClearColor((float)((c * 70 + 40) % 256) / 255.0f, (float)((c * 150 + 90) % 256) / 255.0f,
                     (float)((c * 30 + 160) % 256) / 255.0f, 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    return 0;
}

void prv_animate(GravuInstance *instance, uint32_t, uint32_t) {
    if (!s_animating.load()) return;
    s_colour.fetch_add(1);
    Ov_Gui_Glue_InvalidateAppWindow(instance);
    Ov_Gui_Glue_SetTimer(instance, kAnimationStepMs, prv_animate, 0);
}

int prv_pointer_down(GravuInstance *instance, uint32_t, int32_t x, int32_t y) {
    printf("testapp: touch %d %d\n", (int)x, (int)y);
    fflush(stdout);
    if (x < kCorner && y > 300 - kCorner) {
        printf("testapp: hanging\n");
        fflush(stdout);
        // An app stuck in its handler: it never answers the launcher or the window manager.
        for (;;) Ov_Vos_ThreadSleep(1000);
    }
    if (x > 300 - kCorner && y > 300 - kCorner) {
        prv_stall();
        return 0;
    }
    if (x > 300 - kCorner && y < kCorner && !s_animating.exchange(true))
        Ov_Gui_Glue_SetTimer(instance, kAnimationStepMs, prv_animate, 0);
    s_colour.fetch_add(1);
    Ov_Gui_Glue_InvalidateAppWindow(instance);
    return 0;
}

int prv_pointer_up(GravuInstance *, uint32_t, int32_t x, int32_t y) {
    printf("testapp: release %d %d\n", (int)x, (int)y);
    fflush(stdout);
    return 0;
}

int prv_key(GravuInstance *, uint32_t, uint32_t code, uint32_t, uint32_t) {
    printf("testapp: key %u\n", (unsigned)code);
    fflush(stdout);
    return 0;
}

// State 0 is a press, 1 a release.
int prv_pointer_button(GravuInstance *instance, uint32_t time, uint32_t, uint32_t state, int32_t x,
                       int32_t y) {
    return state == 0 ? prv_pointer_down(instance, time, x, y)
                      : prv_pointer_up(instance, time, x, y);
}

void prv_on_create(AppCommon *ctx) {
    s_colour.store(0);
    s_animating.store(false);
    Ov_Gui_Glue_SetDrawCallback(ctx->instance, prv_draw);
    Ov_Gui_Glue_SetPointerButtonCallback(ctx->instance, prv_pointer_button);
    Ov_Gui_Glue_SetPointerDragCallback(ctx->instance, nullptr);
    // Button 1 is the back key (27), a character code; buttons 0 and 2 are special keys.
    Ov_Gui_Glue_SetKeyDownCallback(ctx->instance, prv_key);
    Ov_Gui_Glue_SetCharKeyDownCallback(ctx->instance, prv_key);
    s_queue.store(ctx->queue);
    s_created.fetch_add(1);
    printf("testapp: created app %u\n", (unsigned)ctx->processId);
    fflush(stdout);
}

void prv_on_foreground(AppCommon *) {
    printf("testapp: foreground\n");
    fflush(stdout);
}

void *prv_allocate(uint64_t size) {
    return malloc(size);
}

int prv_view_event(svgml *view, int32_t source, int32_t, int64_t, int32_t event, intptr_t, intptr_t,
                   intptr_t) {
    printf("testapp: view event %d on %s\n", (int)event, get_element_debug_name(view, source));
    fflush(stdout);
    return 0;
}

void prv_on_view_create(AppCommon *ctx) {
    printf("testapp: created app %u\n", (unsigned)ctx->processId);
    fflush(stdout);
}

AppDescriptor prv_descriptor() {
    AppDescriptor d = {};
    const char *view = getenv("GUI_TEST_APP_VIEW");
    d.onCreate = view ? prv_on_view_create : prv_on_create;
    d.onForeground = prv_on_foreground;
    d.allocate = prv_allocate;
    if (view) {
        d.mainViewPath = view;
        d.widgetDefinitionsPath = getenv("GUI_TEST_APP_DEFS");
        d.viewEventHandler = (void *)prv_view_event;
    }
    return d;
}

int prv_app_body(int, char **) {
    static const AppDescriptor kTestApp = prv_descriptor();
    Ov_Gui_App_Main(&kTestApp);
    printf("testapp: ended\n");
    fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    Ovsys_ProcessMgr_SetAppRunner(prv_app_body);
    return Ov_AppEntry_Main(argc, argv);
}
