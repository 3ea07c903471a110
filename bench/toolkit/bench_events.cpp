// The event core at work: a tap (press and release through the hit test, hover, press, click and
// the widget handlers) on a view of 200 elements, and a full clock-face repaint (the clock's
// update of hands and digit texts, then the frame drawn on the window's GL and read back).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/ov_service_sdl.h"
#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/event/post_event.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"

namespace {

// The markup below writes 300 out as text, so a change here must be made there as well.
constexpr int kScreen = 300;

// Reports the same full-screen area whichever window is asked for.
uint32_t prv_rect(int32_t, OvGuiGlueRect *rect) {
    *rect = OvGuiGlueRect{0, 0, kScreen, kScreen};
    return 0;
}
// Nothing to schedule: the repaint benchmark calls Ov_Gui_Glue_DrawNow itself, and the tap
// benchmark draws no frames in its loop.
uint32_t prv_invalidate(int32_t, const OvGuiGlueRect *, uint32_t) {
    return 0;
}
int prv_app(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// 100 push buttons, each a container with a filled rect: 200 elements under the root.
std::string prv_buttons() {
    // The buttons fill a grid of 10 by 10 cells, 30 pixels each: the column is i % 10 and the row
    // i / 10. Button 99 therefore starts at (270, 270) and covers the point (285, 285) that the
    // tap benchmark presses. Its fill starts with c6 (198), so i * 2 still fits two hex digits.
    std::string out = "<svg id='many' width='300' height='300' viewport-fill='black'>";
    char line[256];
    for (int i = 0; i < 100; i++) {
        snprintf(line, sizeof line,
                 "<svg id='b%d' type='push-button' x='%d' y='%d' width='30' height='30'>"
                 "<rect width='28' height='28' fill='#%02x4080'/></svg>",
                 i, (i % 10) * 30, (i / 10) * 30, i * 2);
        out += line;
    }
    return out + "</svg>";
}

// The group's translate puts its origin at the screen's centre, and the hands are drawn upwards
// from there with negative y, so turning a hand about that origin turns it round the centre. The
// second hand runs from y = -130 to 10, a little past the centre. The benchmark finds the widget
// by the id 'clock'.
std::string prv_clock() {
    return "<svg id='face' width='300' height='300' viewport-fill='black'>"
           "<svg id='clock' type='clock-widget' data-size='16' system-events='all' width='300' "
           "height='300'><g transform='translate(150,150)'>"
           "<g id='hour-hand'><rect x='-4' y='-80' width='8' height='80' fill='white'/></g>"
           "<g id='minute-hand'><rect x='-3' y='-120' width='6' height='120' fill='white'/></g>"
           "<g id='second-hand'><rect x='-1' y='-130' width='2' height='140' fill='red'/></g>"
           "<circle r='6' fill='red'/></g>"
           "<svg id='hour-text' x='100' y='200' width='50' height='40'><text id='text' x='0' "
           "y='30' font-size='30' fill='white'>00xx</text></svg>"
           "<svg id='minute-text' x='155' y='200' width='50' height='40'><text id='text' x='0' "
           "y='30' font-size='30' fill='white'>00xx</text></svg>"
           "<svg id='second-text' x='130' y='60' width='40' height='30'><text id='text' x='0' "
           "y='24' font-size='20' fill='gray'>00xx</text></svg>"
           "</svg></svg>";
}

// One opened view with its own instance and folder, removed again by the destructor. The glue is
// given the address of context, so the object must stay in place while the instance lives.
struct App {
    GravuInstance *instance = nullptr;
    sOvGuiLattixCtx context{};
    svgml *view = nullptr;
    std::string folder;

    // Writes the markup to a file and opens it through the normal path by name. On false, the
    // destructor clears up whatever was already made.
    bool open(const std::string &markup, const char *name) {
        // Static, because the glue is given its address and still needs it after this function
        // returns.
        static sOvGuiGlueHooks hooks = {};
        hooks.get_window_rect = prv_rect;
        hooks.invalidate_window = prv_invalidate;
        Ov_Gui_Glue_SetHooks(&hooks);
        folder = "Resources/c1_bench_" + std::to_string(getpid());
        std::string mkdir = "mkdir -p " + folder;
        if (system(mkdir.c_str()) != 0) return false;
        // With the name many.gui the view's path is /Resources/c1_bench_<pid>/many.gui; the dot
        // added below makes the file land under the working directory.
        std::string path = "/" + folder + "/" + name;
        std::ofstream("." + path) << markup;
        instance = Ov_Gui_Glue_CreateContext();
        context.window = 1;
        set_app_context(instance, &context);
        // The clock does not move in this file. The benchmarks pass their event times themselves,
        // starting from this same value.
        instance->frozen_clock = 1000000;
        if (create_event_loop(instance) != 0 || !create_cache(instance)) return false;
        // gravuOpen takes an existing view as its first argument, so an empty one is made for it.
        // The view that is measured is then taken from the top of the view list.
        svgml *placeholder = create_view(instance, "placeholder", kScreen, kScreen, 0, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
        if (gravuOpen(placeholder, "bench", kScreen, kScreen, kSvgmlNone, 0, 0, nullptr, prv_app,
                      nullptr, nullptr, nullptr, path.c_str(), nullptr) != 0)
            return false;
        view = top_view(instance->view_list);
        return true;
    }
    ~App() {
        // Null when open was not reached or failed early. The event side is torn down before the
        // context is destroyed, and the hooks are removed only after both.
        if (instance) {
            gravu_on_teardown(instance, 0);
            Ov_Gui_Glue_DestroyContext(instance);
        }
        Ov_Gui_Glue_SetHooks(nullptr);
        if (!folder.empty()) system(("rm -rf " + folder).c_str());
    }
};

// The run folder is opened only once GL is up, and the callers open their view only when both
// succeeded.
bool prv_ready() {
    return gfxtest::open_gl() && gfxtest::open_run_folder();
}

void BM_TapThrough200Elements(benchmark::State &state) {
    // The library may call a benchmark function several times while it settles the iteration
    // count. Each call opens a new view, outside the timed loop.
    App app;
    if (!prv_ready() || !app.open(prv_buttons(), "many.gui")) {
        state.SkipWithError("no GL or view");
        return;
    }
    for (auto _ : state) {
        // The last button, drawn last: the hit test walks the whole view.
        Ov_Gui_Glue_PointerDownOrDrag(app.instance, 1000000, 285, 285);
        // Released 50 ms after the press and at the same point, so the pointer does not move
        // during the tap. Each iteration repeats the same two times.
        Ov_Gui_Glue_PointerUp(app.instance, 1000050, 285, 285);
    }
}

void BM_ClockFaceRepaint(benchmark::State &state) {
    App app;
    if (!prv_ready() || !app.open(prv_clock(), "clock.gui")) {
        state.SkipWithError("no GL or view");
        return;
    }
    int32_t clock = gravuFindElement(app.view, 0, kFindWithStart, "clock");
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    uint8_t pixel[4];
    for (auto _ : state) {
        // Sends the timer event straight to the clock element, so each iteration updates the face
        // at once without waiting for a real timer. The time passed is the same each round.
        send_event(app.view, kEvSystem, clock, 1000000, kEvTimer, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, 0);
        Ov_Gui_Glue_DrawNow(app.instance);
        // Makes GL finish the frame before the iteration ends; otherwise part of the drawing could
        // fall outside the measurement.
        gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    }
}

} // namespace

BENCHMARK(BM_TapThrough200Elements)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Wall time again, so that rendering done on other threads counts; reported in milliseconds, as
// each iteration draws a whole frame.
BENCHMARK(BM_ClockFaceRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
