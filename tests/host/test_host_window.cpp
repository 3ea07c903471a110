// Window service: opening the window, presenting frames and reading them back for the control
// peer and for snapshots.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "host/ov_service_sdl.h"
#include "host/sdl_test_support.h"
#include "support/capture.h"
#include "vos/ov_status.h"

namespace {

constexpr int kScreen = 300;
constexpr int kWindow = kScreen * 4;
constexpr size_t kFrameBytes = kScreen * kScreen * 4;

// Opening runs in a child process, so each case starts from a process without SDL.
ovtest::Captured open_in_child(const char *driver, bool keep_display, int32_t headless) {
    return ovtest::run_captured([=] {
        if (driver)
            setenv("SDL_VIDEODRIVER", driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        if (!keep_display) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        uint32_t status = Ov_ServiceSdl_Init("Orvek Simulator", kScreen, kScreen, headless);
        const char *current = SDL_GetCurrentVideoDriver();
        printf("status=%u driver=%s\n", status, current ? current : "none");
    });
}

TEST(WindowOpen, NoUsableVideoDriverFailsWithThree) {
    ovtest::Captured child = open_in_child("ov_no_such_driver", true, 1);
    ASSERT_TRUE(child.exited_ok()) << child.err;
    EXPECT_NE(child.out.find("Error initializing SDL video:  "), std::string::npos) << child.out;
    // A driver the user names is not replaced by the offscreen one.
    EXPECT_NE(child.out.find("status=3 driver=none"), std::string::npos) << child.out;
}

TEST(WindowOpen, HeadlessWithoutDisplayUsesOffscreenDriver) {
    ovtest::Captured child = open_in_child(nullptr, false, 1);
    ASSERT_TRUE(child.exited_ok()) << child.err;
    EXPECT_NE(child.out.find("status=0 driver=offscreen"), std::string::npos) << child.out;
}

// A known picture drawn into the window with scissored clears, and the screen picture it must
// average to.
struct Pattern {
    void (*scissor)(GLint, GLint, GLsizei, GLsizei);

    // Window rectangle, top-left origin, to one colour.
    void fill(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) const {
        const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
        scissor(x, kWindow - (y + h), w, h);
        gl->glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }

    void draw() const {
        const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
        Ov_ServiceSdl_AcquireGl();
        gl->glViewport(0, 0, kWindow, kWindow);
        gl->glEnable(GL_SCISSOR_TEST);
        fill(0, 0, kWindow, kWindow, 10, 20, 30);
        fill(0, 0, kWindow / 2, kWindow / 2, 200, 100, 50); // top-left quarter of the screen
        // Screen pixel (200, 40): 15 black window pixels and one white one.
        fill(800, 160, 4, 4, 0, 0, 0);
        fill(801, 162, 1, 1, 255, 255, 255);
        // Screen pixel (201, 40): the left half red, the right half black.
        fill(804, 160, 4, 4, 0, 0, 0);
        fill(804, 160, 2, 4, 255, 0, 0);
        // Screen pixel (202, 40): rows of blue 0, 16, 32 and 48 from the top.
        for (int row = 0; row < 4; row++) fill(808, 160 + row, 4, 1, 0, 0, (uint8_t)(16 * row));
        gl->glDisable(GL_SCISSOR_TEST);
        Ov_ServiceSdl_ReleaseGl();
    }

    static std::vector<uint8_t> expected() {
        std::vector<uint8_t> screen(kFrameBytes);
        auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
            uint8_t *p = &screen[((size_t)y * kScreen + x) * 4];
            p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
        };
        for (int y = 0; y < kScreen; y++) {
            for (int x = 0; x < kScreen; x++) {
                if (x < kScreen / 2 && y < kScreen / 2)
                    set(x, y, 200, 100, 50);
                else
                    set(x, y, 10, 20, 30);
            }
        }
        set(200, 40, 15, 15, 15); // 255 / 16 rounded down
        set(201, 40, 127, 0, 0);  // 8 x 255 / 16
        set(202, 40, 0, 0, 24);   // 4 x (0 + 16 + 32 + 48) / 16
        return screen;
    }
};

// The first differing pixel, for a readable failure.
std::string first_difference(const std::vector<uint8_t> &got, const std::vector<uint8_t> &want) {
    if (got.size() != want.size()) return "size " + std::to_string(got.size());
    for (size_t i = 0; i < got.size(); i += 4) {
        if (memcmp(&got[i], &want[i], 4) != 0) {
            size_t pixel = i / 4;
            return "pixel (" + std::to_string(pixel % kScreen) + ", " +
                   std::to_string(pixel / kScreen) + "): got " + std::to_string(got[i]) + "," +
                   std::to_string(got[i + 1]) + "," + std::to_string(got[i + 2]) + "," +
                   std::to_string(got[i + 3]) + " want " + std::to_string(want[i]) + "," +
                   std::to_string(want[i + 1]) + "," + std::to_string(want[i + 2]) + "," +
                   std::to_string(want[i + 3]);
        }
    }
    return "";
}

class WindowFrames : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(Ov_ServiceSdl_Init("Orvek Simulator", kScreen, kScreen, 1), 0u);
        ovtest::connect_frame_sink();
    }

    void SetUp() override {
        pattern_.scissor = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(
            SDL_GL_GetProcAddress("glScissor"));
        ASSERT_NE(pattern_.scissor, nullptr);
        ovtest::sim_control_set_state(0);
        ovtest::sim_control_take_frames();
    }

    void TearDown() override { ovtest::sim_control_set_state(0); }

    Pattern pattern_;
};

TEST_F(WindowFrames, EveryEntryPointIsLoaded) {
    const void *const *slots = reinterpret_cast<const void *const *>(Ov_ServiceSdl_GetGlTable());
    for (int i = 0; i < kOvGlEntryPointCount; i++) EXPECT_NE(slots[i], nullptr) << "entry " << i;
    int64_t width = 0, height = 0, bytes_per_row = 0;
    Ov_ServiceSdl_GetSnapshotInfo(&width, &height, &bytes_per_row);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 300);
    EXPECT_EQ(bytes_per_row, 1200);
}

TEST_F(WindowFrames, InitialisedControlPeerGetsEveryFrameAveraged) {
    // Connected but not initialised, or not connected: nothing is read back or sent.
    for (int32_t state : {0, 1}) {
        ovtest::sim_control_set_state(state);
        pattern_.draw();
        Ov_ServiceSdl_PresentFrame(nullptr);
        EXPECT_TRUE(ovtest::sim_control_take_frames().empty()) << "state " << state;
    }

    ovtest::sim_control_set_state(2);
    for (int i = 0; i < 2; i++) {
        pattern_.draw();
        Ov_ServiceSdl_PresentFrame(nullptr);
    }
    std::vector<std::vector<uint8_t>> frames = ovtest::sim_control_take_frames();
    ASSERT_EQ(frames.size(), 2u);
    for (const std::vector<uint8_t> &frame : frames) {
        ASSERT_EQ(frame.size(), kFrameBytes);
        EXPECT_EQ(first_difference(frame, Pattern::expected()), "");
    }
}

TEST_F(WindowFrames, ClearFrameLeavesOpaqueBlack) {
    pattern_.draw();
    Ov_ServiceSdl_ClearFrame();
    ovtest::sim_control_set_state(2);
    Ov_ServiceSdl_PresentFrame(nullptr);
    std::vector<std::vector<uint8_t>> frames = ovtest::sim_control_take_frames();
    ASSERT_EQ(frames.size(), 1u);
    std::vector<uint8_t> black(kFrameBytes, 0);
    for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
    EXPECT_EQ(first_difference(frames[0], black), "");
}

TEST_F(WindowFrames, SnapshotWaitsForTheNextPresentedFrame) {
    std::vector<uint8_t> first(kFrameBytes, 0xAB), second(kFrameBytes, 0xAB);
    std::atomic<int> taken{0};
    auto take = [&](std::vector<uint8_t> *into) {
        return std::async(std::launch::async, [into, &taken] {
            uint32_t status = Ov_ServiceSdl_TakeSnapshot(into->data());
            taken++;
            return status;
        });
    };
    std::future<uint32_t> first_done = take(&first);
    std::future<uint32_t> second_done = take(&second);
    // Nothing has been presented, so neither request can have been served.
    EXPECT_EQ(first_done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_EQ(taken.load(), 0);

    // One frame serves one request: the second waits until the first has been copied.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int presented = 0;
    while (taken.load() < 2 && std::chrono::steady_clock::now() < deadline) {
        pattern_.draw();
        Ov_ServiceSdl_PresentFrame(nullptr);
        presented++;
    }
    ASSERT_EQ(taken.load(), 2);
    EXPECT_GE(presented, 2);
    EXPECT_EQ(first_done.get(), 0u);
    EXPECT_EQ(second_done.get(), 0u);
    EXPECT_EQ(first_difference(first, Pattern::expected()), "");
    EXPECT_EQ(first_difference(second, Pattern::expected()), "");
    // The control peer was not initialised: the snapshots were read back for themselves only.
    EXPECT_TRUE(ovtest::sim_control_take_frames().empty());
    EXPECT_EQ(Ov_ServiceSdl_TakeSnapshot(nullptr), 1u);
}

TEST_F(WindowFrames, ASnapshotWithNoFrameGivesUpAndTheNextOneIsServed) {
    // No frame is presented (the display is off): the request ends and is withdrawn, so a
    // frame presented later is not taken for it.
    std::vector<uint8_t> pixels(kFrameBytes, 0xAB);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Ov_ServiceSdl_TakeSnapshotWithin(pixels.data(), 20), (uint32_t)kov_timeout);
    }
    EXPECT_EQ(pixels, std::vector<uint8_t>(kFrameBytes, 0xAB));
    pattern_.draw();
    Ov_ServiceSdl_PresentFrame(nullptr);

    // The next request is served by the next frame, as before.
    std::future<uint32_t> done = std::async(std::launch::async, [&pixels] {
        return Ov_ServiceSdl_TakeSnapshotWithin(pixels.data(), 10000);
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        pattern_.draw();
        Ov_ServiceSdl_PresentFrame(nullptr);
    }
    ASSERT_EQ(done.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    EXPECT_EQ(done.get(), 0u);
    EXPECT_EQ(first_difference(pixels, Pattern::expected()), "");
    EXPECT_TRUE(ovtest::sim_control_take_frames().empty());
}

} // namespace
