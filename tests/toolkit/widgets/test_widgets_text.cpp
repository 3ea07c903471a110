// Text, layout and container widgets in a live view: stopwatch texts, springs in a row, content
// alignment, the popup dialog's keys and the mixed-text stack.
#include "toolkit/svgml/insert_content.h"
#include "toolkit/svgml/lookup_element_name.h"
#include "toolkit/svgml/set_attribute.h"
#include "toolkit/widgets/live_view_support.h"
#include "vos/ov_vos_time.h"

namespace {

using livetest::app_events;
using livetest::LiveView;

class WidgetTexts : public LiveView {
  protected:
    void SetUp() override {
        LiveView::SetUp();
        ASSERT_EQ(register_mixed_text(instance), 0);
        ASSERT_EQ(open("text.gui"), 0);
    }
    int32_t field(const char *name, uint32_t position) {
        return svgml_i32(get_element(view, find(name), 0), position);
    }
};

TEST_F(WidgetTexts, StopwatchTextsForASignedDuration) {
    int32_t stopwatch = find("stopwatch");
    // Minus one hour, two minutes, three seconds and four milliseconds.
    int32_t value = -(3600000 + 2 * 60000 + 3000 + 4);
    ASSERT_EQ(gravuSetWidgetValue(view, stopwatch, value, 0), 0);
    EXPECT_EQ(text_of("elapsed-time"), "-1:02:03");
    EXPECT_EQ(text_of("hour-text"), "-1");
    EXPECT_EQ(text_of("minute-text"), "02");
    EXPECT_EQ(text_of("second-text"), "03");
    EXPECT_EQ(text_of("millisecond-text"), "004");
    EXPECT_EQ(text_of("sign"), "-");
    ASSERT_EQ(gravuSetWidgetValue(view, stopwatch, 65000, 0), 0);
    EXPECT_EQ(text_of("elapsed-time"), "1:05");
    EXPECT_EQ(text_of("sign"), "+");
}

TEST_F(WidgetTexts, ASpringTakesWhatTheRowLeaves) {
    int32_t width = field("spring", kPosBoxWidth);
    EXPECT_EQ((width >> 16) & 0xfff, 70);
    EXPECT_EQ((int16_t)(width & 0xffff), -20);
    // It starts where the item before it ends.
    int32_t x = field("spring", kPosBoxX);
    EXPECT_EQ((x >> 16) & 0xfff, 0);
    EXPECT_EQ((int16_t)(x & 0xffff), 20);
}

TEST_F(WidgetTexts, AlignedContentMovesItsContent) {
    // Value 11 centres (10, 10, 20, 20) in 64 by 48: by (12, 4).
    EXPECT_EQ(get_attribute_length(view, find("content"), kAttrX), 22);
    EXPECT_EQ(get_attribute_length(view, find("content"), kAttrY), 14);
    gfxtest::Image f = frame();
    EXPECT_EQ(gfxtest::screen_pixel(f, 32, 24), 0xff00ffffu);
    EXPECT_EQ(gfxtest::screen_pixel(f, 23, 15), 0xff00ffffu);
    EXPECT_NE(gfxtest::screen_pixel(f, 20, 12), 0xff00ffffu);
    EXPECT_EQ(gfxtest::compare_with_reference(f, "widgets_aligned"), "");
    // A value with ones digit 4 is refused and moves nothing.
    ASSERT_EQ(gravuSetWidgetValue(view, find("align"), 14, 0), 0);
    int32_t value = 0;
    ASSERT_EQ(gravuGetWidgetValue(view, find("align"), &value), 0);
    EXPECT_EQ(value, 11);
}

TEST_F(WidgetTexts, APopupDialogSwallowsLettersButNotTab) {
    int32_t dialog = find("dialog");
    int32_t word = 'x';
    send_event(view, kEvSystem, dialog, now(), kEvKeyPress, 'x', (intptr_t)kEvUnset,
               (intptr_t)&word);
    EXPECT_EQ(word, 0);
    word = kKeyTab;
    send_event(view, kEvSystem, dialog, now(), kEvKeyPress, kKeyTab, (intptr_t)kEvUnset,
               (intptr_t)&word);
    EXPECT_EQ(word, kKeyTab);
    // The second load pass gave it the focus.
    EXPECT_EQ(view->doc->remembered[kRememberFocus], dialog);
}

TEST_F(WidgetTexts, MixedTextStacksItsBlocks) {
    struct Case {
        int32_t align, top, bottom;
    } cases[] = {{1, 50, 90}, {2, 100, 140}, {0, 0, 40}};
    for (const Case &c : cases) {
        ev_set_value(view, find("stack"), c.align);
        send_event(view, kEvSystem, find("stack"), now(), kEvSetSize, (intptr_t)kEvUnset,
                   (intptr_t)kEvUnset, (intptr_t)kEvUnset);
        EXPECT_EQ((int16_t)field("top-block", kPosBoxY), c.top) << c.align;
        EXPECT_EQ((int16_t)field("bottom-block", kPosBoxY), c.bottom) << c.align;
    }
    // A 50% child of a 200-pixel widget takes 100 pixels; a hidden one none and keeps its y.
    send_event(view, kEvSystem, find("halves"), now(), kEvSetSize, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset, (intptr_t)kEvUnset);
    EXPECT_EQ((int16_t)field("half", kPosBoxY), 0);
    EXPECT_EQ((int16_t)field("gone", kPosBoxY), 7);
    EXPECT_EQ((int16_t)field("after", kPosBoxY), 100);
}

TEST_F(WidgetTexts, DynamicTextWidensWithItsText) {
    int32_t counter = find("counter");
    ASSERT_EQ(gravuSetWidgetText(view, counter, kSvgmlNone, "8"), 0);
    livetest::widget_events().clear();
    int32_t one = field("counter", kPosBoxWidth) & 0xffff;
    ASSERT_EQ(gravuSetWidgetText(view, counter, kSvgmlNone, "88"), 0);
    int32_t two = field("counter", kPosBoxWidth) & 0xffff;
    EXPECT_GT(two, one);
    EXPECT_EQ(widget_texts(kEvSetSize).size(), 1u);
    // The same text again changes nothing and tells nobody.
    ASSERT_EQ(gravuSetWidgetText(view, counter, kSvgmlNone, "88"), 0);
    EXPECT_EQ(widget_texts(kEvSetSize).size(), 1u);
}

TEST_F(WidgetTexts, DateTextAndClockIndicator) {
    // A set value is a UTC time: 2026-12-27 00:00.
    EXPECT_EQ(text_of("today"), "27.12.2026");
    ASSERT_EQ(gravuSetWidgetValue(view, find("today"), 1798329600 + 86400, 0), 0);
    EXPECT_EQ(text_of("today"), "28.12.2026");
    // The indicator shows the local hour unpadded and the minutes padded.
    set_widget_wall_clock([] { return (int64_t)1798329600 + 9 * 3600 + 7 * 60; });
    Ov_Vos_TimeSetTzOffset(0, 0);
    send_event(view, kEvSystem, find("indicator"), now(), kEvTimer, (intptr_t)kEvUnset,
               (intptr_t)kEvUnset, 0);
    set_widget_wall_clock(nullptr);
    EXPECT_EQ(text_of("indicator"), "9:07");
}

TEST_F(WidgetTexts, PublicCallsCheckTheirArguments) {
    int32_t picture = find("picture");
    char path[96];
    ASSERT_EQ(gravuGetWidgetImage(view, picture, sizeof path, path), 0);
    EXPECT_STREQ(path, "/Resources/c1/picture.png");
    // A buffer too small for the path is told so, whatever its size.
    char small[8];
    EXPECT_EQ(gravuGetWidgetImage(view, picture, sizeof small, small), 7);
    ASSERT_EQ(gravuSetWidgetImage(view, picture, "/Resources/c1/other.png"), 0);
    ASSERT_EQ(gravuGetWidgetImage(view, picture, sizeof path, path), 0);
    EXPECT_STREQ(path, "/Resources/c1/other.png");
    // Texts: strlen for the unset length, no event for a zero-size buffer.
    int32_t label = find("label");
    ASSERT_EQ(gravuSetElementText(view, label, kSvgmlNone, "hi"), 0);
    EXPECT_EQ(text_of("label"), "hi");
    int32_t length = -1;
    char buffer[16] = "unchanged";
    EXPECT_EQ(gravuGetWidgetText(view, label, 0, &length, buffer), 22);
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(gravuFindTextElement(view, 0, kFindWithStart, "group"), 0);
    EXPECT_EQ(gravuFindTextElement(view, 0, kFindWithStart, "label"), label);
    EXPECT_STREQ(gravuGetElementName(view, 0), "UNDEFINED");
    EXPECT_EQ(gravuSetPosition(view, find("content"), 1, 1), 22);
    EXPECT_EQ(gravuSetPosition(view, picture, 3, 4), 0);
    int32_t x = 0, y = 0;
    ASSERT_EQ(gravuGetPosition(view, picture, &x, &y), 0);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(gravuSendWidgetEvent(nullptr, 0, kEvSelect, 0, 0, 0), 22);
}

TEST_F(WidgetTexts, ElementsAreCopiedOnlyWhileTheViewLoads) {
    EXPECT_EQ(
        gravuCopyElement(view, "first", "row", "copied", view, "second", kFindWithStart, false),
        22);
    // As between preload and load.
    view->state |= kStateLoading;
    update_view_flags(view);
    EXPECT_EQ(
        gravuCopyElement(view, "first", "row", "copied", view, "second", kFindWithStart, false), 0);
    view->state &= ~kStateLoading;
    update_view_flags(view);
    int32_t copied = find("copied");
    ASSERT_NE(copied, 0);
    EXPECT_EQ(gravuGetParentElement(view, copied), find("row"));
    EXPECT_EQ(copied,
              find("first") + (int32_t)element_subtree(get_element(view, find("first"), 0)));
}

} // namespace
