// Frame composition with two windows: the update and paint exchanges with both owners, each
// painting its area with OpenGL, and the frame's clear; presenting is bench_host_frame's.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "gui/ov_wm.h"
#include "gui/ov_wm_private.h"
#include "host/ov_service_sdl.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// A window owner on its own thread: answers update requests and paints on paint requests.
void prv_owner(void *argument) {
    uint32_t queue = (uint32_t)(uintptr_t)argument;
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        WM_Message m;
        if (Ov_Vos_MsgQueueReceive(queue, -1, &type, &subtype, &value, &m, sizeof m, &length) !=
            kov_ok)
            return;
        if (type != kov_msg_wm) continue;
        if (m.type == kWmMsgPaint) {
            const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
            Ov_ServiceSdl_AcquireGl();
            gl->glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            Ov_ServiceSdl_ReleaseGl();
        }
        Ov_WM_ReplyDefault(&m);
    }
}

bool prv_setup(int32_t windows[2]) {
    static bool ready = false;
    static int32_t s_windows[2];
    if (!ready) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (Ov_ServiceSdl_Init("Orvek Simulator", 300, 300, 1) != 0) return false;
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
        uint32_t gui = (uint32_t)Ov_Vos_MsgQueueCreate("GUIQ", 20, 32);
        Ov_WM_Init(gui);
        const WM_Rect rects[2] = {{0, 0, 300, 300}, {50, 50, 200, 100}};
        static sOvVosThreadDesc desc = {0, "Owner", prv_owner, 1024, 14, 112, 1};
        for (int i = 0; i < 2; i++) {
            uint32_t queue = (uint32_t)Ov_Vos_MsgQueueCreate("OwnerQ", 20, 32);
            s_windows[i] =
                Ov_WM_CreateWindow("w", &rects[i], Ov_WM_GetDesktopWindow(), queue, true);
            Ov_WM_SetWindowVisible(s_windows[i], true, false);
            Ov_Vos_ThreadCreate(&desc, (void *)(uintptr_t)queue, nullptr);
        }
        ready = true;
    }
    windows[0] = s_windows[0];
    windows[1] = s_windows[1];
    return true;
}

void BM_ComposeTwoWindows(benchmark::State &state) {
    int32_t windows[2];
    if (!prv_setup(windows)) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        WM_Rect part = {10, 10, 40, 40};
        Ov_WM_InvalidateWindow(windows[1], &part, 0);
        g_wm.tick = true; // the frame tick of the window service
        WM_Rect drawn = Ov_WM_DrawFrame(0, 0, false, true);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_ComposeTwoWindows)->Unit(benchmark::kMicrosecond);

// Nothing dirty: what an idle pass of the GUI loop costs.
void BM_IdlePass(benchmark::State &state) {
    int32_t windows[2];
    if (!prv_setup(windows)) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        g_wm.tick = true;
        WM_Rect drawn = Ov_WM_DrawFrame(0, 0, false, true);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
