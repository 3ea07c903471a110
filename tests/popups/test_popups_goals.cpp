// The rainbow celebration on its own view: the show runs from the first showing until 5867 ms
// and stops by itself, waking only while bars are on the screen, and a view without room for the
// show's bookkeeping is refused without ending the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "popup_live_view.h"
#include "popups/popup_goals_private.h"

namespace {

constexpr int64_t kStart = 5000;

class RainbowView : public popuptest::PopupLiveView {
  protected:
    // Opens the rainbow view, with the data area of "popup" declared as given.
    void open_rainbow(const std::string &data_size,
                      GravuViewEventCallback callback = livetest::record_app) {
        std::string text =
            livetest::read_text(std::string(LIVE_FIXTURES) + "/popup_celebrate_rainbow.gui");
        const std::string declared = "id='popup' href='#blank' data-size='128'";
        size_t at = text.find(declared);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, declared.size(), "id='popup' href='#blank' data-size='" + data_size + "'");
        std::ofstream("." + folder + "/rainbow.gui", std::ios::binary) << text;
        ASSERT_EQ(open_written("rainbow.gui", callback), 0);
    }
    int open_written(const std::string &name, GravuViewEventCallback callback) {
        svgml *placeholder = create_view(instance, "placeholder", livetest::kSize, livetest::kSize,
                                         0, nullptr, nullptr, nullptr, nullptr, nullptr);
        std::string path = folder + "/" + name;
        int status =
            gravuOpen(placeholder, "app1", livetest::kSize, livetest::kSize, kSvgmlNone, 0, 0,
                      nullptr, callback, nullptr, nullptr, nullptr, path.c_str(), nullptr);
        view = top_view(instance->view_list);
        return status;
    }
    void event(int64_t time, int32_t code, intptr_t a1 = 0) {
        Rainbow_HandleEvent(view, nullptr, &data, time, code, a1);
    }
    sOvGoalsCelebrationData data{};
};

TEST_F(RainbowView, RunsFromTheFirstShowingUntilItsEnd) {
    open_rainbow("128");
    event(kStart, kEvSignal, kPopupSignalActivated);
    EXPECT_EQ(data.runState, 1);
    EXPECT_NE(data.popupRecord, nullptr);
    // The modules come in at their starts and leave once their bars are through.
    int64_t t = kStart;
    for (; t - kStart < 5800; t += 33) event(t, kEvTimer);
    EXPECT_EQ(data.runState, 1);
    EXPECT_NE(data.doneModules & (1u << 8), 0u) << "the first rainbow module is through";
    for (; t - kStart < 5900; t += 33) event(t, kEvTimer);
    EXPECT_EQ(data.runState, kGoalsStopped);
    // Unloaded: nothing moves any more.
    uint32_t elapsed = data.elapsedMs;
    event(t + 1000, kEvTimer);
    EXPECT_EQ(data.elapsedMs, elapsed);
}

// Each wake-up draws the window again: the show ticks while bars are on the screen and, between
// the two groups of green modules (the first one's last bar has left the screen at 2666 ms, the
// second one's first comes in at 4084 ms), sleeps. Here the view's timers run on the instance
// clock, as the host's timer service runs them.
TEST_F(RainbowView, SleepsWhileNoBarIsOnTheScreen) {
    static sOvGoalsCelebrationData *show;
    static std::vector<int64_t> ticks;
    show = &data;
    ticks.clear();
    open_rainbow("128", [](svgml *v, int32_t, int32_t, int64_t time, int32_t code, intptr_t,
                           intptr_t, intptr_t) {
        if (code == kEvTimer) {
            ticks.push_back(time - (int64_t)show->startMs);
            Rainbow_HandleEvent(v, nullptr, show, time, code, 0);
        }
        return 0;
    });
    event((int64_t)now(), kEvSignal, kPopupSignalActivated);
    advance(6000);
    EXPECT_EQ(data.runState, kGoalsStopped);
    auto between = [](int64_t from, int64_t to) {
        return std::count_if(ticks.begin(), ticks.end(),
                             [&](int64_t t) { return t > from && t < to; });
    };
    EXPECT_GT(between(1333, 2666), 30) << "the first green modules slide";
    EXPECT_EQ(between(2700, 4084), 0) << "no bar on the screen";
    EXPECT_GT(between(4084, 5632), 30) << "the second green modules slide";
}

TEST_F(RainbowView, TooSmallADataAreaIsRefused) {
    for (const char *size : {"64", "127"}) {
        SCOPED_TRACE(size);
        data = {};
        open_rainbow(size);
        event(kStart, kEvSignal, kPopupSignalActivated);
        EXPECT_EQ(data.runState, kGoalsStopped);
        EXPECT_EQ(data.popupRecord, nullptr);
        event(kStart + 100, kEvTimer);
        EXPECT_EQ(data.elapsedMs, 0u);
        // Each size on a toolkit instance of its own, which takes its views with it.
        TearDown();
        SetUp();
    }
}

} // namespace
