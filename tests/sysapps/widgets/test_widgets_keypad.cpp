// The keypad in a live view: digits entered by taps and slides, delete, the packed code read
// with getvalue, the highlight that follows the finger and the clear by setvalue.
#include "sysapps/widgets/system_widget_view.h"

namespace {

using syswidgets::SystemView;

class WidgetKeypad : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(open("keypad.gui"), 0);
        settle();
    }
    // The middle of the key for a digit (or 'd').
    static int kx(char key) {
        if (key == '0') return 24;
        if (key == 'd') return 40;
        return ((key - '1') % 3) * 16 + 8;
    }
    static int ky(char key) {
        if (key == '0' || key == 'd') return 56;
        return ((key - '1') / 3) * 16 + 8;
    }
    void press(char key) {
        tap(kx(key), ky(key));
        advance(20);
    }
    int32_t code() {
        int32_t value = 0;
        EXPECT_EQ(gravuGetWidgetValue(view, find("keypad"), &value), 0);
        return value;
    }
};

TEST_F(WidgetKeypad, FourDigitsArePackedFirstDigitLowest) {
    press('1');
    press('2');
    press('3');
    EXPECT_EQ(code(), -1);
    // Three of the four dots are filled.
    EXPECT_EQ(gfxtest::compare_with_reference(frame(), "sysapps/keypad_three_digits"), "");
    press('0');
    EXPECT_EQ(code(), 0x00030201);
    // A fifth digit is ignored.
    press('9');
    EXPECT_EQ(code(), 0x00030201);
    // Only the unset value clears the entry.
    EXPECT_EQ(gravuSetWidgetValue(view, find("keypad"), 5, 0), 22);
    EXPECT_EQ(code(), 0x00030201);
    EXPECT_EQ(gravuSetWidgetValue(view, find("keypad"), (int32_t)kSvgmlNone, 0), 0);
    EXPECT_EQ(code(), -1);
}

TEST_F(WidgetKeypad, DeleteSlideAndReleaseOutsideAKey) {
    // Delete with nothing entered keeps the count at 0.
    press('d');
    press('5');
    press('d');
    press('d');
    // Sliding from one key to another enters the second key's digit.
    down(kx('1'), ky('1'));
    advance(20);
    drag(kx('2'), ky('2'));
    advance(20);
    EXPECT_EQ(get_attribute_length(view, find("keypad-highlight"), kAttrX), 16);
    up(kx('2'), ky('2'));
    advance(20);
    // Releasing outside every key enters nothing.
    down(kx('3'), ky('3'));
    advance(20);
    drag(60, 60);
    advance(20);
    up(60, 60);
    advance(20);
    press('7');
    press('8');
    press('9');
    EXPECT_EQ(code(), 0x09080702);
}

} // namespace
