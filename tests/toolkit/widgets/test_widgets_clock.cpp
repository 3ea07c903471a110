// Clocks in a live view: hand angles and digit texts for fixed times in each hour style, the
// tick period each set of parts asks for, a countdown that ends, setmode, and the face drawn.
#include <fstream>
#include <iterator>

#include "toolkit/glue/glue_test_support.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/insert_content.h"
#include "toolkit/widgets/live_view_support.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

int64_t s_wall = 0;
int64_t prv_wall() {
    return s_wall;
}

// 2026-12-27 in UTC seconds, plus the time of day.
int64_t prv_at(int hour, int minute, int second) {
    return 1798329600LL + hour * 3600 + minute * 60 + second;
}

class WidgetClock : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        s_wall = prv_at(10, 10, 30);
        set_widget_wall_clock(prv_wall);
        // The am/pm texts come from the system's en_US table.
        std::ifstream in("Resources/system/lang/en_US.bin", std::ios::binary);
        table.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(table.empty());
        Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(table));
        ASSERT_EQ(open("clock.gui"), 0);
    }
    void TearDown() override {
        set_widget_wall_clock(nullptr);
        Uifwk_I18n_SysLocaleSetTable(nullptr);
        LiveView::TearDown();
    }
    std::vector<uint8_t> table;
    // The rotation of a hand in degrees.
    double angle(const char *hand) {
        const uint8_t *rec = get_element(view, find(hand), 0);
        return svgml_i32(rec, kPosTransform + 12) / 65536.0;
    }
    // Milliseconds until the element's timer is due, -1 without one.
    int64_t tick_in(const char *name) {
        int32_t element = find(name);
        for (const GravuElementTimer &t : instance->event_loop->timers) {
            if (t.view == view && t.element == element) return (int64_t)t.due - (int64_t)now();
        }
        return -1;
    }
    void show(int hour, int minute, int second, int32_t mode) {
        s_wall = prv_at(hour, minute, second);
        ASSERT_EQ(gravuSetWidgetMode(view, find("clock"), mode, 0), 0);
    }
};

TEST_F(WidgetClock, HandsAndTextsForFixedTimes) {
    struct Case {
        int hour, minute, second;
        int32_t mode; // hour style in the tens digit
        const char *hour_text, *minute_text, *ampm;
        double hour_angle, minute_angle;
    } cases[] = {
        {10, 10, 30, 10, "10", "10", "", 305.0, 60.0},
        {7, 5, 0, 10, "07", "05", "", 212.5, 30.0},
        {0, 30, 0, 20, "12", "30", "AM", 15.0, 180.0},
        {13, 45, 0, 20, "01", "45", "PM", 52.5, 270.0},
        {13, 45, 0, 30, "13", "45", "", 52.5, 270.0},
        {21, 0, 0, 40, "9", "00", "PM", 270.0, 0.0},
    };
    for (const Case &c : cases) {
        show(c.hour, c.minute, c.second, c.mode);
        EXPECT_EQ(text_of("hour-text"), c.hour_text) << c.hour << ":" << c.minute;
        EXPECT_EQ(text_of("minute-text"), c.minute_text) << c.hour << ":" << c.minute;
        EXPECT_EQ(text_of("ampm-text"), c.ampm) << c.hour << ":" << c.minute;
        EXPECT_DOUBLE_EQ(angle("hour-hand"), c.hour_angle) << c.hour << ":" << c.minute;
        EXPECT_DOUBLE_EQ(angle("minute-hand"), c.minute_angle) << c.hour << ":" << c.minute;
    }
}

TEST_F(WidgetClock, AHandDrawnTurnedTurnsThatFarPerTurn) {
    // rotate(180) in the markup: a half-dial gauge whose minute hand turns 180 degrees an hour.
    int32_t hand = gravuFindElement(view, find("seconds"), kFindDescendants, "minute-hand");
    const uint8_t *rec = get_element(view, hand, 0);
    EXPECT_EQ(svgml_i32(rec, kPosGroupValue) & 0xffff, 180);
    EXPECT_DOUBLE_EQ(svgml_i32(rec, kPosTransform + 12) / 65536.0, 30.0); // 10 minutes
}

TEST_F(WidgetClock, TickPeriodsFollowTheParts) {
    // c = the instance time modulo 1000 (0 here); the wall clock stands at 10:10:30.
    EXPECT_EQ(tick_in("clock"), 60500 - 30000);
    EXPECT_EQ(tick_in("seconds"), 1500);
    EXPECT_EQ(tick_in("sweep"), 40);
    // A tick updates the texts and arms the next one.
    app_events().clear();
    s_wall = prv_at(10, 11, 0);
    advance(60500 - 30000);
    EXPECT_EQ(text_of("minute-text"), "11");
    EXPECT_GT(tick_in("clock"), 0);
}

TEST_F(WidgetClock, RepaintsOnlyWhenSomethingChanged) {
    int before = livetest::invalidations();
    // A tick that changes no hand and no text asks for no redraw.
    send_event(view, kEvSystem, find("clock"), now(), kEvTimer, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset, 0);
    EXPECT_EQ(livetest::invalidations(), before);
    s_wall = prv_at(10, 12, 0);
    send_event(view, kEvSystem, find("clock"), now(), kEvTimer, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset, 0);
    EXPECT_GT(livetest::invalidations(), before);
}

TEST_F(WidgetClock, SetModeReplacesDigits) {
    int32_t clock = find("clock"), mode = 0;
    ASSERT_EQ(gravuSetWidgetMode(view, clock, kSvgmlNone, 0), 0);
    ASSERT_EQ(gravuGetWidgetMode(view, clock, &mode), 0);
    EXPECT_EQ(mode, kSvgmlNone);
    // An unset mode counts as 12.
    ASSERT_EQ(gravuSetWidgetMode(view, clock, 20, 0), 0);
    ASSERT_EQ(gravuGetWidgetMode(view, clock, &mode), 0);
    EXPECT_EQ(mode, 22);
}

TEST_F(WidgetClock, ACountdownThatEndedShowsZeroAndStops) {
    int32_t countdown = find("countdown");
    ASSERT_EQ(gravuSetWidgetValue(view, countdown, 5, 0), 0);
    int32_t left = -1;
    ASSERT_EQ(gravuGetWidgetValue(view, countdown, &left), 0);
    EXPECT_EQ(left, 5);
    app_events().clear();
    s_wall += 10;
    send_event(view, kEvSystem, countdown, now(), kEvTimer, (intptr_t)kEvUnset, (intptr_t)kEvUnset,
               0);
    EXPECT_EQ(text_of("countdown/second-text"), "00");
    ASSERT_EQ(gravuGetWidgetValue(view, countdown, &left), 0);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(app_texts(kEvHighlight).size(), 1u);
    // The tick armed before the end still comes, and arms no other.
    advance(2000);
    EXPECT_EQ(tick_in("countdown"), -1);
    EXPECT_EQ(app_texts(kEvHighlight).size(), 2u);
}

TEST_F(WidgetClock, TheFaceAtTenPastTen) {
    show(10, 10, 30, 10);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::compare_with_reference(f, "widgets_clock_face"), "");
}

// A world clock an hour and ten minutes ahead of UTC, with the parts that follow the time
// otherwise: a hand on an ellipse, a sliding hour line, a formatted time text, and hands that
// turn with every paint.
class WorldClock : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        s_wall = prv_at(10, 10, 30);
        set_widget_wall_clock(prv_wall);
        ASSERT_EQ(open("clock_world.gui"), 0);
    }
    void TearDown() override {
        set_widget_wall_clock(nullptr);
        LiveView::TearDown();
    }
    double angle(const char *hand) {
        return svgml_i32(get_element(view, find(hand), 0), kPosTransform + 12) / 65536.0;
    }
    int32_t field(const char *name, uint32_t position) {
        return svgml_i32(get_element(view, find(name), 0), position);
    }
};

TEST_F(WorldClock, PartsFollowTheOffsetTime) {
    // 11:20:30 at the clock's offset.
    EXPECT_DOUBLE_EQ(angle("minute-hand"), 120.0);
    // At 120 - 90 degrees on an ellipse of half axes 20 and 10 the radius is 15.
    EXPECT_EQ((int16_t)field("oval-clock-hand", kPosBoxY), -5);
    EXPECT_EQ(field("hour-line", kPosTransform), 6 * 11 + 6 * 20 / 60);
    EXPECT_EQ(text_of("time-text"), "11.20");
    // A setvalue's offset replaces the clock's own: an hour behind UTC.
    ASSERT_EQ(gravuSetWidgetValue(view, find("world"), -60, 0), 0);
    EXPECT_DOUBLE_EQ(angle("minute-hand"), 60.0);
    EXPECT_EQ(text_of("time-text"), "09.10");
    // Each paint turns the third, fourth and fifth hands by their own steps.
    for (int i = 0; i < 2; i++)
        send_event(view, kEvSystem, find("world"), now(), kEvPaint, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    EXPECT_DOUBLE_EQ(angle("third-hand"), 12.0);
    EXPECT_DOUBLE_EQ(angle("fourth-hand"), 352.0);
    EXPECT_DOUBLE_EQ(angle("fifth-hand"), 6.0);
}

} // namespace
