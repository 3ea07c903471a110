// Composing one frame of a markup view on the window's GL (Mesa's software rasteriser under the
// offscreen driver on the CI machine): a busy document of 300 shapes and 40 texts, and its texts
// and shapes alone. Each iteration draws the frame and reads a pixel back, so that the time is
// the GL work done and not only the commands queued.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "host/ov_service_sdl.h"
#include "toolkit/graphics/gfx_test_support.h"
#include "toolkit/graphics/gravu_renderer.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/parse_svgml.h"
#include "toolkit/svgml/svgml.h"

namespace {

constexpr int kScreen = 300;

// Rects, rounded rects and circles over the screen, in a few colours.
std::string prv_shapes(int count) {
    static const char *const kFills[] = {"red", "green", "blue", "white", "#808080", "navy"};
    std::string out;
    char line[160];
    for (int i = 0; i < count; i++) {
        int x = (i * 37) % 270, y = (i * 53) % 270;
        const char *fill = kFills[i % 6];
        if (i % 3 == 2) {
            snprintf(line, sizeof line, "<circle cx='%d' cy='%d' r='12' fill='%s'/>", x + 15,
                     y + 15, fill);
        } else {
            snprintf(line, sizeof line,
                     "<rect x='%d' y='%d' width='30' height='20' rx='%d' fill='%s'/>", x, y,
                     (i % 3) * 4, fill);
        }
        out += line;
    }
    return out;
}

// Short texts as a watch face shows them: times, counts and labels.
std::string prv_texts(int count) {
    static const char *const kTexts[] = {"10:42",      "Steps 8421", "72 bpm",      "Mon 14",
                                         "Alarm 7:30", "4.2 km",     "Battery 81%", "Weather 18C"};
    std::string out;
    char line[200];
    for (int i = 0; i < count; i++) {
        snprintf(line, sizeof line, "<text x='%d' y='%d' font-size='%d' fill='white'>%s</text>",
                 (i * 71) % 200, 20 + (i * 29) % 270, 16 + (i % 4) * 4, kTexts[i % 8]);
        out += line;
    }
    return out;
}

struct Scene {
    GravuGraphics *graphics = nullptr;
    GravuRenderer *renderer = nullptr;
    svgml *view = nullptr;
};

bool prv_open_scene(Scene *scene, int shapes, int texts) {
    if (!gfxtest::open_gl() || !gfxtest::open_run_folder()) return false;
    scene->graphics = gfxtest::new_context(kScreen, kScreen);
    if (!scene->graphics) return false;
    scene->renderer = renderer_create(gfxtest::instance(), kScreen, kScreen, 0, 0, 0);
    if (!scene->renderer) return false;
    std::string markup = "<svg id='view' width='300' height='300' viewport-fill='black'>" +
                         prv_shapes(shapes) + prv_texts(texts) + "</svg>";
    scene->view =
        create_view(gfxtest::instance(), "bench.gui", kScreen, kScreen,
                    kOpenAppView | kOpenMainView, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (!scene->view || create_parser_state(scene->view) != 0) return false;
    if (parse_svgml(scene->view, (int32_t)markup.size(), markup.c_str()) != 0) return false;
    if (finish_parse(scene->view) != 0 || scene->view->doc->read_error != 0) return false;
    scene->view->state |= kStateHasContent | kStateDrawn;
    return true;
}

void prv_close_scene(Scene *scene) {
    if (scene->view) destroy_view(scene->view);
    if (scene->renderer) renderer_destroy(scene->renderer);
    if (scene->graphics) graphics_destroy(scene->graphics);
}

void prv_frames(benchmark::State &state, int shapes, int texts) {
    Scene scene;
    if (!prv_open_scene(&scene, shapes, texts)) {
        state.SkipWithError("no GL context, fonts or view");
        prv_close_scene(&scene);
        return;
    }
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    uint8_t pixel[4];
    for (auto _ : state) {
        if (draw_frame(scene.view) != 0) {
            state.SkipWithError("the frame failed");
            break;
        }
        gl->glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        benchmark::DoNotOptimize(pixel);
    }
    prv_close_scene(&scene);
}

void BM_RenderBusyDocument(benchmark::State &state) {
    prv_frames(state, 300, 40);
}
void BM_RenderTextOnly(benchmark::State &state) {
    prv_frames(state, 0, 40);
}
void BM_RenderShapesOnly(benchmark::State &state) {
    prv_frames(state, 300, 0);
}

BENCHMARK(BM_RenderBusyDocument)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderTextOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderShapesOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
