// The large and medium value texts in a live view: the order in which value and unit shrink
// for ever longer texts, the unit dropped at last, an icon taking room, the large value's two
// layouts, and the same text twice.
#include <algorithm>

#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "sysapps/widgets/system_widget_view.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/glue/ov_gui_lattix_draw_glyph.h"
#include "toolkit/svgml/apply_styles.h"

namespace {

using livetest::widget_events;
using syswidgets::SystemView;

class WidgetValue : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        ASSERT_EQ(LargeValueWidget_Register(instance), 0);
        ASSERT_EQ(MediumValueWidget_Register(instance), 0);
        ASSERT_EQ(open("value.gui"), 0);
        settle();
        widget_events().clear();
    }
    int32_t inside(const char *widget, const char *name) {
        return gravuFindElement(view, find(widget), kFindDescendants, name);
    }
    int32_t applied(const char *widget, const char *name) {
        return svgml_i16(ev_record(view, inside(widget, name)), kPosFitSize);
    }
    std::string shown(const char *widget, const char *name) {
        uint8_t *rec = ev_record(view, inside(widget, name));
        if (!rec || text_is_unset(rec)) return "";
        return std::string(text_buffer(rec), (size_t)text_length(rec));
    }
    // The width the widget works with: the larger of the ink width and the pen advance.
    int32_t measure(const char *text, int32_t size) {
        int32_t advance = 0;
        int32_t width = Ov_Gui_LattixFont_MeasureText(get_graphics(instance), "Barlow-Bold", size,
                                                      0, 0, (int32_t)strlen(text), text, &advance);
        return std::max(width, advance);
    }
};

TEST_F(WidgetValue, ValueAndUnitShrinkInTurnThenTheUnitGoes) {
    // The sizes (value, unit) the medium value tries, in order, until the pair fits 48 pixels;
    // past the last one the unit is dropped.
    struct Step {
        int32_t value, unit;
    } steps[] = {{20, 16}, {16, 16}, {16, 12}, {12, 12}, {12, 8}};
    const char *units[] = {"km", "kmh", "steps", "bpm!!", "mmmmmmm", "mmmmmmmmm"};
    const char *values[] = {"1", "12", "123", "1234", "12345"};
    bool dropped_once = false, fitted_at_full = false;
    for (const char *value : values) {
        for (const char *unit : units) {
            SCOPED_TRACE(std::string(value) + " " + unit);
            // The expected outcome: the first step whose widths add up to at most 48.
            int expected = -1;
            for (int i = 0; i < 5 && expected < 0; i++)
                if (measure(value, steps[i].value) + measure(unit, steps[i].unit) <= 48)
                    expected = i;
            // The value alone is never shrunk below what it needs to fit by itself.
            if (expected < 0 && measure(value, 12) > 48) continue;
            ASSERT_EQ(MediumValueWidget_SetText(view, find("medium"), value, unit, nullptr), 0);
            EXPECT_EQ(shown("medium", "primary"), value);
            if (expected < 0) {
                dropped_once = true;
                EXPECT_EQ(applied("medium", "primary"), 12);
                EXPECT_EQ(shown("medium", "small"), "");
                continue;
            }
            fitted_at_full |= expected == 0;
            EXPECT_EQ(applied("medium", "primary"), steps[expected].value);
            EXPECT_EQ(applied("medium", "small"), steps[expected].unit);
            EXPECT_EQ(shown("medium", "small"), unit);
            EXPECT_LE(get_attribute_length(view, inside("medium", "primary"), kAttrWidth) +
                          get_attribute_length(view, inside("medium", "small"), kAttrWidth),
                      48);
        }
    }
    EXPECT_TRUE(dropped_once);
    EXPECT_TRUE(fitted_at_full);
}

TEST_F(WidgetValue, TheSameTextsAgainAreNotFittedAgain) {
    ASSERT_EQ(MediumValueWidget_SetText(view, find("medium"), "123", "steps", nullptr), 0);
    int32_t size = applied("medium", "primary");
    // Marks the applied size: a new fitting would overwrite it.
    svgml_set_u16(ev_record(view, inside("medium", "primary")), kPosFitSize, 4);
    ASSERT_EQ(MediumValueWidget_SetText(view, find("medium"), "123", "steps", nullptr), 0);
    EXPECT_EQ(applied("medium", "primary"), 4);
    // A shorter value is fitted again, from its full size.
    ASSERT_EQ(MediumValueWidget_SetText(view, find("medium"), "1", "km", nullptr), 0);
    EXPECT_EQ(applied("medium", "primary"), 20);
    EXPECT_GE(20, size);
}

TEST_F(WidgetValue, AnIconTakesItsWidthFromTheRoom) {
    // "8" and "km" fit 48 pixels at full size but not the 32 the icon leaves.
    ASSERT_LE(measure("8", 20) + measure("km", 16), 48);
    ASSERT_GT(measure("8", 20) + measure("km", 16), 32);
    ASSERT_EQ(MediumValueWidget_SetText(view, find("medium"), "8", "km", nullptr), 0);
    EXPECT_EQ(applied("medium", "primary"), 20);
    ASSERT_EQ(MediumValueWidget_SetText(view, find("iconic"), "8", "km", nullptr), 0);
    EXPECT_LT(applied("iconic", "primary") + applied("iconic", "small"), 36);
    int32_t p = get_attribute_length(view, inside("iconic", "primary"), kAttrWidth);
    int32_t s = get_attribute_length(view, inside("iconic", "small"), kAttrWidth);
    EXPECT_LE(p + s, 32);
}

TEST_F(WidgetValue, LargeValueChoosesItsLayoutByTheLabel) {
    ASSERT_EQ(LargeValueWidget_SetText(view, find("large"), "42", "km", "Distance"), 0);
    EXPECT_EQ(widget_texts(kEvSetValue), std::vector<std::string>{"label-layout 56 0 0 1"});
    EXPECT_EQ(shown("label-layout", "primary"), "42");
    EXPECT_EQ(shown("label-layout", "label"), "Distance");
    // The label spans the whole width and keeps its font size.
    EXPECT_EQ(get_attribute_length(view, inside("label-layout", "label"), kAttrWidth), 60);
    EXPECT_EQ(shown("value-layout", "primary"), "");
    widget_events().clear();
    ASSERT_EQ(LargeValueWidget_SetText(view, find("large"), "7", "km", nullptr), 0);
    EXPECT_EQ(widget_texts(kEvSetValue), std::vector<std::string>{"value-layout 56 0 0 1"});
    EXPECT_EQ(shown("value-layout", "primary"), "7");
    EXPECT_EQ(shown("value-layout", "small"), "km");
    // Settext on the widget sets the value alone.
    ASSERT_EQ(gravuSetWidgetText(view, find("large"), 2, "99"), 0);
    EXPECT_EQ(shown("value-layout", "primary"), "99");
}

TEST_F(WidgetValue, RefusesOtherClassesAndNullTexts) {
    EXPECT_EQ(MediumValueWidget_SetText(view, find("value-layout"), "1", nullptr, nullptr), 22);
    EXPECT_EQ(MediumValueWidget_SetText(view, find("medium"), nullptr, nullptr, nullptr), 22);
    EXPECT_EQ(LargeValueWidget_SetText(nullptr, find("large"), "1", nullptr, nullptr), 22);
    EXPECT_EQ(LargeValueWidget_SetText(view, kSvgmlNone, "1", nullptr, nullptr), 22);
    EXPECT_EQ(LargeValueWidget_SetText(view, inside("medium", "primary"), "1", nullptr, nullptr),
              22);
}

// The elapsed time filling a nested large value: its time as the value, its seconds as the
// unit and the system's duration label, which mode bit 3 leaves out.
class WidgetValueNested : public WidgetValue {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        Ov_Kv_Init();
        Ov_SettingsMgr_Init();
        Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(table));
        ASSERT_EQ(LargeValueWidget_Register(instance), 0);
        ASSERT_EQ(open("elapsed_nested.gui"), 0);
        settle();
        widget_events().clear();
    }
    void TearDown() override {
        SystemView::TearDown();
        Uifwk_I18n_SysLocaleSetTable(nullptr);
    }
    std::vector<uint8_t> table =
        gluetest::TableBuilder().keyed(395675848, ":").keyed(517077088, "Time").build();
};

TEST_F(WidgetValueNested, ElapsedTimeFillsTheNestedLargeValue) {
    // Digits come in the system fonts' alternative glyphs (0x10 to 0x19).
    const std::string one_hour = "\x11:\x11\x10", seconds = ":\x10\x15";
    ASSERT_EQ(gravuSetWidgetValue(view, find("elapsed"), 4205000, 0), 0);
    EXPECT_EQ(shown("label-layout", "primary"), one_hour);
    EXPECT_EQ(shown("label-layout", "small"), seconds);
    EXPECT_EQ(shown("label-layout", "label"), "Time");
    EXPECT_EQ(widget_texts(kEvSetValue), std::vector<std::string>{"label-layout 56 0 0 1"});
    // Without the label the value layout is used.
    widget_events().clear();
    ASSERT_EQ(gravuSetWidgetMode(view, find("elapsed"), 8, 0), 0);
    ASSERT_EQ(gravuSetWidgetValue(view, find("elapsed"), 4206000, 0), 0);
    EXPECT_EQ(shown("value-layout", "primary"), one_hour);
    EXPECT_EQ(shown("value-layout", "small"), ":\x10\x16");
}

} // namespace
