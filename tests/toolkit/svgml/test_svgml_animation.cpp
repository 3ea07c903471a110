// Animation at fixed instance times: progress and easing, triggers, interpolation of each kind,
// repeats, restarts, final states, deadlines and the animation events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/svgml/animation_step.h"
#include "toolkit/svgml/svgml_test_support.h"

namespace {

using svgmltest::MarkupTest;

// Runs animations declared in small markup documents at times the tests choose, so no clock is
// involved. A view is parsed and its event hook replaced, a trigger starts the animations at a
// given time, and each step moves them to a later time and writes the values into the parent
// element, where the tests read them back. A step returns the time at which the next one is due,
// or 0 when nothing is left to do. Posted events collect in one list shared by the whole file,
// which is emptied whenever a view is set up.
struct Posted {
    int32_t source;
    int32_t event;
    int64_t time;
};
std::vector<Posted> s_posted;

// Stands in for the view's event posting: the event is noted and goes no further, and 0 is
// returned.
int prv_record_post(svgml *, int32_t source, int32_t, int64_t time, int32_t event, intptr_t,
                    intptr_t, intptr_t) {
    s_posted.push_back({source, event, time});
    return 0;
}

class SvgmlAnimation : public MarkupTest {
  protected:
    // The hook goes in after parsing and the list is cleared last, so a test sees only the events
    // that its own triggers and steps cause.
    svgml *animated(const std::string &body) {
        svgml *view = parse("<svg id='s'>" + body + "</svg>");
        view->doc->post_event = prv_record_post;
        s_posted.clear();
        return view;
    }
    // Aims at the first element of the view, so that animations anywhere below it can react. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void trigger(svgml *view, int64_t time, int32_t event = kEventLoad, uint32_t flags = 0) {
        ASSERT_EQ(trigger_animations(view, view->first, time, event, flags), 0);
    }
    int32_t value_of(svgml *view, const char *name) {
        return get_attribute_int(view, find(view, name), kAttrValue);
    }
    // The event codes in posting order, each followed by a blank, so expected strings end in a
    // blank too.
    std::string events() {
        std::string text;
        for (const Posted &p : s_posted) text += std::to_string(p.event) + " ";
        return text;
    }
};

// Progress is 16.16 fixed point: 0x10000 is the end and 0x8000 the middle. INT16_MIN in the first
// entry selects linear progress, as does a null pointer. Other entries are the two control points
// of a cubic Bézier curve with 256 as 1.0, so 107 is about 0.42, the usual ease-in.
TEST_F(SvgmlAnimation, Progress) {
    int16_t linear[4] = {INT16_MIN, 0, 0, 0};
    EXPECT_EQ(animation_progress(500, 0, 1000, linear), 0x8000);
    EXPECT_EQ(animation_progress(500, 0, 1000, nullptr), 0x8000);
    int16_t straight[4] = {0, 0, 256, 256};
    // Control points on the diagonal describe a straight line, but the result may differ slightly
    // from the exact middle, hence the tolerance.
    EXPECT_NEAR(animation_progress(500, 0, 1000, straight), 0x8000, 8);
    int16_t ease_in[4] = {107, 0, 256, 256};
    EXPECT_LT(animation_progress(500, 0, 1000, ease_in), 0x8000);
    EXPECT_EQ(animation_progress(0, 0, 1000, ease_in), 0);
    EXPECT_EQ(animation_progress(1000, 0, 1000, ease_in), 0x10000);
    // A run of no length gives 0 and must not divide by its duration.
    EXPECT_EQ(animation_progress(500, 0, 0, linear), 0);
}

TEST_F(SvgmlAnimation, AValueAcrossItsRun) {
    svgml *view = animated("<g id='g' value='7'><animate id='a' attributeName='value' from='0' "
                           "to='100' dur='1s'/></g>");
    trigger(view, 0);
    // The trigger alone already replaces the 7 with the from value, before any step.
    EXPECT_EQ(value_of(view, "g"), 0);
    // Times are in milliseconds. While a run is in progress the next step is due one millisecond
    // later; a quarter of the way from 0 to 100 gives 25.
    EXPECT_EQ(animation_step(view, 250, 0, 0), 251);
    EXPECT_EQ(value_of(view, "g"), 25);
    animation_step(view, 1000, 0, 0);
    EXPECT_EQ(value_of(view, "g"), 100);
    EXPECT_EQ(svgml_u8(element(view, "a"), kPosRunState), kRunFinished);
    EXPECT_EQ(animation_step(view, 1100, 0, 0), 0);
    // The three changes are 7 to 0 at the trigger, then 25 and 100. The step at 1100 adds nothing
    // because the run is over.
    EXPECT_EQ(events(), "42 44 44 44 43 "); // start, three changes, end
}

TEST_F(SvgmlAnimation, FinalRemoveRestoresTheValueBeforeTheRun) {
    svgml *view = animated("<g id='g' value='7'><animate id='a' attributeName='value' from='0' "
                           "to='100' dur='1s' final='remove'/></g>");
    trigger(view, 0);
    animation_step(view, 500, 0, 0);
    EXPECT_EQ(value_of(view, "g"), 50);
    animation_step(view, 1000, 0, 0);
    // Without final='remove' the value would stay at 100, as in the previous test.
    EXPECT_EQ(value_of(view, "g"), 7);
}

TEST_F(SvgmlAnimation, BeginTriggers) {
    svgml *view = animated("<g id='g' value='1'>"
                           "<animate id='onload' attributeName='value' to='10' dur='1s'/></g>"
                           "<g id='h' value='1'>"
                           "<animate id='onclick' attributeName='value' to='10' dur='1s' "
                           "begin='click'/></g>");
    trigger(view, 0, kEventClick);
    EXPECT_EQ(svgml_u8(element(view, "onload"), kPosRunState), 1); // not started by a click
    EXPECT_NE(svgml_u8(element(view, "onclick"), kPosRunState), 1);
    // With no begin attribute an animation waits for the load event. Neither animation has a from
    // value, so both run from the current 1 to 10.
    trigger(view, 0, kEventLoad);
    EXPECT_EQ(svgml_u8(element(view, "onload"), kPosRunState), kRunRunning);
    animation_step(view, 1000, 0, 0);
    EXPECT_EQ(value_of(view, "g"), 10);
    EXPECT_EQ(value_of(view, "h"), 10);
    // Event 0 starts only the animation it is aimed at.
    svgml *other = animated("<g id='g' value='1'><animate id='x' attributeName='value' to='5' "
                            "dur='1s' begin='click'/></g>");
    // Called directly because trigger() aims at the first element. The animation starts although
    // its begin names a click.
    ASSERT_EQ(trigger_animations(other, find(other, "x"), 0, 0, 0), 0);
    EXPECT_EQ(svgml_u8(element(other, "x"), kPosRunState), kRunRunning);
}

TEST_F(SvgmlAnimation, OffsetsAndDeadlines) {
    svgml *view = animated("<g id='g' value='0'><animate id='a' attributeName='value' to='10' "
                           "dur='1s' begin='0.5s'/></g>");
    trigger(view, 1000);
    // The offset counts from the trigger: 1000 + 500 = 1500. Until then the step changes nothing
    // and returns the begin time itself, so a caller can sleep until then.
    EXPECT_EQ(animation_step(view, 1200, 0, 0), 1500); // waits for its begin
    EXPECT_EQ(value_of(view, "g"), 0);
    // Half of the run has passed, (2000 - 1500) / 1000, which gives 5 of 10. The returned deadline
    // is also kept in the document.
    EXPECT_EQ(animation_step(view, 2000, 0, 0), 2001);
    EXPECT_EQ(value_of(view, "g"), 5);
    EXPECT_EQ(view->doc->animation_deadline, 2001);
}

TEST_F(SvgmlAnimation, Repeats) {
    svgml *view = animated("<g id='g' value='0'><animate id='three' attributeName='value' "
                           "from='0' to='100' dur='100ms' repeatCount='3'/></g>"
                           "<g id='h' value='0'><animate id='ever' attributeName='value' "
                           "from='0' to='100' dur='100ms' repeatCount='indefinite'/></g>");
    trigger(view, 0);
    animation_step(view, 50, 0, 0);
    EXPECT_EQ(value_of(view, "g"), 50);
    // A long pause skips the missed repeats and finishes the run.
    animation_step(view, 1000, 0, 0);
    // Three repeats of 100 ms end at 300, long before this step, and the value stays at the end of
    // the last repeat.
    EXPECT_EQ(svgml_u8(element(view, "three"), kPosRunState), kRunFinished);
    EXPECT_EQ(value_of(view, "g"), 100);
    EXPECT_NE(svgml_u8(element(view, "ever"), kPosRunState), kRunFinished);
    // Steps of 370 ms skip three whole repeats and land at a different point of the next one each
    // time, so the endless animation is tried at many phases.
    for (int64_t t = 1000; t < 5000; t += 370) animation_step(view, t, 0, 0);
    EXPECT_NE(svgml_u8(element(view, "ever"), kPosRunState), kRunFinished);
}

TEST_F(SvgmlAnimation, ABeginDuringARunRestartsIt) {
    svgml *view = animated("<g id='g' value='0'><animate id='a' attributeName='value' to='100' "
                           "dur='1s' begin='click'/></g>");
    trigger(view, 0, kEventClick);
    animation_step(view, 100, 0, 0);
    // Drops the start and change events of the first run, so that only those of the restart are
    // compared.
    s_posted.clear();
    trigger(view, 200, kEventClick);
    // After a restart the state is kRunStarted, and only the next step moves it to kRunRunning. A
    // first trigger by load reaches kRunRunning at once.
    EXPECT_EQ(svgml_u8(element(view, "a"), kPosRunState), kRunStarted);
    animation_step(view, 250, 0, 0);
    // The ended run left its to value, so the new run starts there and has nothing to change.
    EXPECT_EQ(events(), "43 42 ");
    EXPECT_EQ(value_of(view, "g"), 100);
    EXPECT_EQ(svgml_u8(element(view, "a"), kPosRunState), kRunRunning);
}

TEST_F(SvgmlAnimation, EndTriggersAndJumpingToTheEnd) {
    svgml *view = animated("<g id='g' value='0'><animate id='a' attributeName='value' to='100' "
                           "dur='10s' end='click'/></g>"
                           "<g id='h' value='3'><animate id='b' attributeName='value' to='9' "
                           "dur='10s'/></g>");
    trigger(view, 0);
    animation_step(view, 5000, 0, 0);
    EXPECT_EQ(value_of(view, "g"), 50);
    // At 6000 the run would have reached 60; ending it early goes to the to value instead of
    // holding that.
    trigger(view, 6000, kEventClick);
    EXPECT_EQ(svgml_u8(element(view, "a"), kPosRunState), kRunFinished);
    EXPECT_EQ(value_of(view, "g"), 100); // frozen at its to value
    // A view opened with its load animations at their end: the final values at once.
    svgml *late = animated("<g id='h' value='3'><animate id='b' attributeName='value' to='9' "
                           "dur='10s'/></g>");
    // The final value is in place after the trigger alone, without a step.
    trigger(late, 0, kEventLoad, kTriggerSkipAudio | kTriggerJumpToEnd);
    EXPECT_EQ(value_of(late, "h"), 9);
    EXPECT_EQ(svgml_u8(element(late, "b"), kPosRunState), kRunFinished);
}

TEST_F(SvgmlAnimation, KindsInterpolateTheirValues) {
    svgml *view = animated(
        "<rect id='r' x='0' width='10%' fill='black' opacity='0' visibility='visible'>"
        "<animate attributeName='x' from='0' to='100' dur='1s'/>"
        "<animate attributeName='width' from='10%' to='30%+20' dur='1s'/>"
        "<animate attributeName='fill' from='#000000' to='#FF8040' dur='1s'/>"
        "<animate attributeName='opacity' from='0' to='1' dur='1s'/>"
        "<animate attributeName='visibility' to='hidden' dur='1s'/></rect>"
        "<g id='g'><animateTransform attributeType='scale' from='1' to='3' dur='1s'/></g>"
        "<g id='big' value='0'><animate attributeName='value' from='0' to='40000' dur='1s'/>"
        "</g>");
    trigger(view, 0);
    animation_step(view, 500, 0, 0);
    EXPECT_EQ(text_of(view, "r", kAttrX), "50");
    // The percentage and the pixel part are interpolated separately: 10 to 30 gives 20%, and 0 to
    // 20 gives 10.
    EXPECT_EQ(text_of(view, "r", kAttrWidth), "20% + 10");
    // Red is in the lowest byte. Half of FF, 80 and 40 is 7F, 40 and 20, with 127.5 rounded down.
    EXPECT_EQ(get_attribute_color(view, find(view, "r"), kAttrFill), 0x0020407fu);
    EXPECT_EQ(text_of(view, "r", kAttrOpacity), "0.5");
    // There is nothing between visible and hidden, so the old value holds until the run ends.
    EXPECT_EQ(text_of(view, "r", kAttrVisibility), "visible");
    // The scale is 16.16 fixed point; halfway from 1 to 3 is 2.
    EXPECT_EQ(svgml_i32(element(view, "g"), kPosTransform + 28), 2 << 16);
    // The difference is a 16-bit value: halfway the value runs the other way.
    EXPECT_LT(value_of(view, "big"), 0);
    animation_step(view, 1000, 0, 0);
    EXPECT_EQ(text_of(view, "r", kAttrVisibility), "hidden");
    EXPECT_EQ(text_of(view, "r", kAttrWidth), "30% + 20");
    // In 16 bits 40000 becomes -25536, so the middle lies near -12768. The end is right because
    // the to value itself is stored, not the start plus that difference.
    EXPECT_EQ(value_of(view, "big"), 40000);
}

// The markup does hold an animation, but the read-only flag keeps it from running. Both calls
// still return 0, which here means no error and no deadline, and the value stays as parsed.
TEST_F(SvgmlAnimation, ViewsWithoutAnimationsAreLeftAlone) {
    svgml *view = parse("<svg id='s'><g id='g' value='1'><animate attributeName='value' "
                        "to='5' dur='1s'/></g></svg>",
                        kOpenReadOnly);
    EXPECT_EQ(trigger_animations(view, view->first, 0, kEventLoad, 0), 0);
    EXPECT_EQ(animation_step(view, 2000, 0, 0), 0);
    EXPECT_EQ(value_of(view, "g"), 1);
}

} // namespace
