// The cost of presenting one frame, with and without the read-back that an initialised control
// peer asks for (one 1200 x 1200 read and the 4 x 4 average to 300 x 300).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>

#include "host/ov_service_sdl.h"

namespace {

std::atomic<int32_t> s_state{0};
std::atomic<uint32_t> s_pushed_bytes{0};

// The control channel: initialised in the second benchmark; the frame is only counted.
int32_t prv_sink_state() {
    return s_state.load();
}
void prv_sink_push(const void *, uint32_t length) {
    s_pushed_bytes = length;
}

bool prv_open() {
    static bool opened = false;
    if (!opened) {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Ov_ServiceSdl_SetFrameSink(prv_sink_state, prv_sink_push);
        opened = Ov_ServiceSdl_Init("Orvek Simulator", 300, 300, 1) == 0;
    }
    return opened;
}

void prv_present(benchmark::State &state, int32_t control_state) {
    if (!prv_open()) {
        state.SkipWithError("the window did not open");
        return;
    }
    s_state = control_state;
    for (auto _ : state) {
        Ov_ServiceSdl_ClearFrame();
        Ov_ServiceSdl_PresentFrame(nullptr);
    }
    s_state = 0;
    state.counters["frame_bytes"] = (double)s_pushed_bytes.load();
}

void BM_PresentFrame(benchmark::State &state) {
    prv_present(state, 0);
}
void BM_PresentFrameWithReadBack(benchmark::State &state) {
    prv_present(state, 2);
}

BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PresentFrameWithReadBack)->Unit(benchmark::kMicrosecond);

} // namespace

// The hardware-button driver: no input arrives here.
void Ov_Drivers_Button_SetPressed(uint32_t, uint8_t) {}

BENCHMARK_MAIN();
