// The elapsed time value in a live view: the layout and texts chosen for durations around the
// rounding and form boundaries, the mode bits, and setting the same value twice.
#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "sysapps/widgets/system_widget_view.h"
#include "toolkit/glue/glue_test_support.h"

namespace {

using syswidgets::SystemView;

// The texts are written in the system fonts' alternative digit glyphs (bytes 0x10 to 0x19).
std::string glyphs(std::string text) {
    for (char &c : text)
        if (c >= '0' && c <= '9') c = (char)(0x10 + (c - '0'));
    return text;
}

class WidgetElapsedTime : public SystemView {
  protected:
    void SetUp() override {
        SystemView::SetUp();
        // The locale's separators: the number format from the settings store and the time
        // separator from the system language table.
        Ov_Kv_Init();
        Ov_SettingsMgr_Init();
        Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(table));
        ASSERT_EQ(open("elapsed.gui"), 0);
        settle();
    }
    void TearDown() override {
        SystemView::TearDown();
        Uifwk_I18n_SysLocaleSetTable(nullptr);
    }
    std::vector<uint8_t> table = gluetest::TableBuilder().keyed(395675848, ":").build();
    std::string shown(const char *layout, const char *name) {
        int32_t text = gravuFindElement(view, find(layout), kFindDescendants, name);
        uint8_t *rec = ev_record(view, text);
        if (!rec || text_is_unset(rec)) return "";
        return std::string(text_buffer(rec), (size_t)text_length(rec));
    }
    void clear_texts() {
        for (const char *layout : {"layout-s", "layout-m", "layout-h", "layout-hh"})
            for (const char *name : {"text", "tenths"})
                gravuSetElementText(
                    view, gravuFindElement(view, find(layout), kFindDescendants, name), 0, "");
    }
};

TEST_F(WidgetElapsedTime, DurationsChooseTheirFormAndLayout) {
    struct Case {
        int32_t value, mode;
        const char *layout, *main, *second;
    } cases[] = {
        {59994, 0, "layout-s", "59", ""},
        {59995, 0, "layout-m", "1:00", ""},      // rounds up to a whole minute
        {3599999, 0, "layout-h", "1:00", ":00"}, // rounds up to one hour
        {4200000, 4, "layout-m", "70:00", ""},   // hours only from 100 minutes
        {4200001, 0, "layout-h", "1:10", ":00"},
        {-5000, 0, "layout-s", "-5", ""},
        {30000, 2, "layout-m", "0:30", ""}, // no seconds-only form
        {43200000, 0, "layout-hh", "12:00", ":00"},
        {86400000, 0, "layout-s", "0", ""}, // a day or more
        {86400001, 2, "layout-m", "0", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " mode " + std::to_string(c.mode));
        clear_texts();
        ASSERT_EQ(gravuSetWidgetMode(view, find("elapsed"), c.mode, 0), 0);
        ASSERT_EQ(gravuSetWidgetValue(view, find("elapsed"), c.value, 0), 0);
        EXPECT_EQ(shown(c.layout, "text"), glyphs(c.main));
        EXPECT_EQ(shown(c.layout, "tenths"), glyphs(c.second));
    }
}

TEST_F(WidgetElapsedTime, TenthsAndTheSameValueTwice) {
    ASSERT_EQ(gravuSetWidgetMode(view, find("elapsed"), 1, 0), 0);
    ASSERT_EQ(gravuSetWidgetValue(view, find("elapsed"), 12345, 0), 0);
    EXPECT_EQ(shown("layout-s", "text"), glyphs("12"));
    std::string tenths = shown("layout-s", "tenths");
    ASSERT_FALSE(tenths.empty());
    EXPECT_EQ(tenths.back(), glyphs("3")[0]);
    // The same value again formats nothing.
    clear_texts();
    ASSERT_EQ(gravuSetWidgetValue(view, find("elapsed"), 12345, 0), 0);
    EXPECT_EQ(shown("layout-s", "text"), "");
    // Reload leaves the texts alone.
    ASSERT_EQ(gravuReloadView(view), 0);
    EXPECT_EQ(shown("layout-s", "text"), "");
}

} // namespace
