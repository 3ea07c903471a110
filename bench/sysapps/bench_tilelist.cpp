// A 200-item virtual tile list on the 300x300 screen, flung from the top towards the bottom
// again and again: each iteration is one 10 ms frame (the list's tick with its layout, tile
// requests and recycling, then the frame drawn and read back). Reports the allocations made
// per frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "host/ov_service_sdl.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/event_elements.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"

namespace {
// Atomic because operator new may run on any thread. Relaxed order is enough, as the counter
// guards no other data.
std::atomic<uint64_t> g_allocations{0};
} // namespace

// Counts every allocation of the program; the replacements pair malloc with free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, but operator new must return a usable pointer, so an empty
    // request takes one byte.
    void *p = malloc(size ? size : 1);
    if (!p) abort();
    return p;
}
void operator delete(void *p) noexcept {
    free(p);
}
// The sized form is replaced too, so that memory from the malloc above goes back to free whichever
// form the compiler calls.
void operator delete(void *p, size_t) noexcept {
    free(p);
}
#pragma GCC diagnostic pop

namespace {

constexpr int kScreen = 300;
// At 60 pixels each, 200 entries make 12000 pixels of list, while the 16 pool tiles cover 960, so
// tiles must be reused as the list scrolls.
constexpr int kLength = 200;
constexpr int kPoolTiles = 16; // 900 pixels of 60-pixel tiles: the screen and two margins

uint32_t prv_rect(int32_t, OvGuiGlueRect *rect) {
    *rect = OvGuiGlueRect{0, 0, kScreen, kScreen};
    return 0;
}
// Ignores the request: the benchmark draws each frame itself with Ov_Gui_Glue_DrawNow.
uint32_t prv_invalidate(int32_t, const OvGuiGlueRect *, uint32_t) {
    return 0;
}
int prv_app(svgml *, int32_t, int32_t, int64_t, int32_t, intptr_t, intptr_t, intptr_t) {
    return 0;
}

// Two ids here are used elsewhere and must stay in step: App::open looks up 'feed', and
// prv_provide names the pool 'row'.
std::string prv_markup() {
    std::string out = "<svg id='root' width='300' height='300' viewport-fill='black'>"
                      "<svg id='feed' type='tile-list' data-size='344' system-events='all' "
                      "pointer-events='fill' width='300' height='300'>"
                      "<svg id='row' type='tile-list-pool' data-size='16' width='300' "
                      "height='300'>";
    char line[256];
    for (int i = 0; i < kPoolTiles; i++) {
        // The red part of the fill is i * 12 in two hex digits, from 00 for tile 0 to b4 (180) for
        // tile 15. Above i = 21 it would need a third digit and the colour would be malformed.
        snprintf(line, sizeof line,
                 "<svg id='row%d' type='tile-list-item' data-size='128' display='none' "
                 "width='300' height='60'><g id='transform'><rect x='10' width='280' "
                 "height='56' fill='#%02x6080'/></g></svg>",
                 i, i * 12);
        out += line;
    }
    return out + "</svg></svg></svg>";
}

// The list's callback for an entry that needs a tile: it passes the index on and names the pool to
// take the tile from.
int prv_provide(svgml *view, int32_t list, int32_t index, uint64_t) {
    return TileListWidget_ProvidePoolTile(view, list, index, "row", nullptr, 0);
}

// Call open first and use the other methods only if it returned true. The glue gets the address of
// context, and step reads its timers there, so the object must stay in place while the instance
// lives.
struct App {
    GravuInstance *instance = nullptr;
    sOvGuiLattixCtx context{};
    svgml *view = nullptr;
    int32_t list = 0;
    std::string folder;

    // Returns false at the first step that fails and leaves what was already set up to the
    // destructor.
    bool open() {
        // Static, because the glue is given its address and still needs it after this function
        // returns.
        static sOvGuiGlueHooks hooks = {};
        hooks.get_window_rect = prv_rect;
        hooks.invalidate_window = prv_invalidate;
        Ov_Gui_Glue_SetHooks(&hooks);
        // The process id keeps runs at the same time from sharing, or deleting, each other's
        // folder.
        folder = "Resources/k_bench_" + std::to_string(getpid());
        if (system(("mkdir -p " + folder).c_str()) != 0) return false;
        std::string path = "/" + folder + "/feed.gui";
        // The leading dot makes the path relative to the working directory: the file is written to
        // ./Resources/k_bench_<pid>/feed.gui, while gravuOpen below gets the same path starting
        // with a slash.
        std::ofstream("." + path) << prv_markup();
        instance = Ov_Gui_Glue_CreateContext();
        context.window = 1;
        set_app_context(instance, &context);
        // Time stands still except when step moves it, so the list's motion does not depend on how
        // fast the machine draws.
        instance->frozen_clock = 1000000;
        if (create_event_loop(instance) != 0 || !create_cache(instance)) return false;
        if (TileListWidget_Register(instance) != 0) return false;
        svgml *placeholder = create_view(instance, "placeholder", kScreen, kScreen, 0, nullptr,
                                         nullptr, nullptr, nullptr, nullptr);
        if (gravuOpen(placeholder, "bench", kScreen, kScreen, kSvgmlNone, 0, 0, nullptr, prv_app,
                      nullptr, nullptr, nullptr, path.c_str(), nullptr) != 0)
            return false;
        // gravuOpen is used here only for its status; the view it opened is taken from the top of
        // the instance's list.
        view = top_view(instance->view_list);
        list = gravuFindElement(view, 0, kFindWithStart, "feed");
        return TileListWidget_SetVirtualLength(view, list, kLength, 0, prv_provide, 0) == 0;
    }
    uint32_t now() const { return (uint32_t)instance->frozen_clock; }
    // Moves the frozen clock by 10 ms and runs the glue timers that are due, as the host does.
    void step() {
        instance->frozen_clock += 10;
        for (sOvGuiGlueTimer &slot : context.timers) {
            // Skips free slots and timers that are not yet due; a deadline equal to the current
            // time runs.
            if (!slot.callback || (uint32_t)slot.deadline > now()) continue;
            tOvGuiGlueTimerCallback callback = slot.callback;
            uint32_t value = (uint32_t)slot.value;
            // The slot is emptied before the call, so that the callback can arm a timer in it
            // again. Emptying it afterwards would wipe that new timer.
            slot = sOvGuiGlueTimer{};
            callback(instance, now(), value);
        }
    }
    // A fast upward swipe: the list flings downwards through its entries.
    void fling() {
        // The press at y = 280 is followed by five drags, to 230, 180, 130, 80 and 30, each 10 ms
        // after the last: 5 pixels per ms. The release comes at the time and place of the last
        // drag, with no pause in between.
        Ov_Gui_Glue_PointerDownOrDrag(instance, now(), 150, 280);
        for (int y = 230; y >= 30; y -= 50) {
            step();
            Ov_Gui_Glue_PointerDownOrDrag(instance, now(), 150, y);
        }
        Ov_Gui_Glue_PointerUp(instance, now(), 150, 30);
    }
    // Reads the list widget's own data, which starts kPosDataBlock bytes into the element's
    // record. The ticking flag tells whether the fling still runs.
    bool moving() {
        uint8_t *rec = ev_record(view, list);
        const tOvTileListData *d = reinterpret_cast<const tOvTileListData *>(rec + kPosDataBlock);
        return d->flags & kTileListTicking;
    }
    ~App() {
        // Null when open was not called or failed before the context was made. The instance is
        // torn down before the hooks are removed, and the folder goes last.
        if (instance) {
            gravu_on_teardown(instance, 0);
            Ov_Gui_Glue_DestroyContext(instance);
        }
        Ov_Gui_Glue_SetHooks(nullptr);
        if (!folder.empty()) system(("rm -rf " + folder).c_str());
    }
};

void BM_VirtualListFlingFrame(benchmark::State &state) {
    App app;
    if (!gfxtest::open_gl() || !gfxtest::open_run_folder() || !app.open()) {
        state.SkipWithError("no GL or view");
        return;
    }
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    uint8_t pixel[4];
    uint64_t frames = 0, allocations = 0;
    for (auto _ : state) {
        // Restarting the fling stays outside the measured time and the allocation count, since it
        // runs five steps of its own.
        state.PauseTiming();
        if (!app.moving()) {
            // At rest (or at the end): back to the top and fling again.
            tOvTileListPosition top{0, 0, {0, 0}};
            TileListWidget_SetPosition(app.view, app.list, &top);
            app.fling();
        }
        uint64_t before = g_allocations.load(std::memory_order_relaxed);
        state.ResumeTiming();
        app.step();
        Ov_Gui_Glue_DrawNow(app.instance);
        // Reading a pixel makes GL finish the drawing, so the frame's rendering falls inside the
        // timed part.
        gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        state.PauseTiming();
        allocations += g_allocations.load(std::memory_order_relaxed) - before;
        frames++;
        state.ResumeTiming();
    }
    // Guards against division by zero when no frame ran.
    state.counters["allocs_per_frame"] = frames ? (double)allocations / (double)frames : 0;
}

} // namespace

// Wall time is used because the CPU time of this thread would miss rendering done on other
// threads.
BENCHMARK(BM_VirtualListFlingFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
