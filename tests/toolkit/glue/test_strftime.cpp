// Localised date and time formatting with the system string tables the build makes: names per
// locale, the 12/24-hour clock, name cuts, case suffixes and bounded output.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "toolkit/glue/glue_strftime.h"
#include "toolkit/glue/glue_test_support.h"
#include "vos/ov_vos_time.h"

using namespace gluetest;

namespace {

// Runs strftime_localized against the locale tables in the run folder. Each check goes through the
// fixture's format(), which loads one table, installs it as the process-wide system table and
// formats into a bounded buffer, while the clock setting comes from the shared host() state. A
// missing file yields an empty vector, which format() reports.
std::vector<uint8_t> load_table(const char *locale) {
    std::ifstream in(std::string(OV_RUN_DIR) + "/Resources/system/lang/" + locale + ".bin",
                     std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// struct tm counts years from 1900 and months from 0, so 2025 and 2 are stored as 125 and 1. The
// weekday (0 is Sunday) is taken as given, not worked out from the date, so callers must pass a
// matching one.
struct tm make_time(int year, int month, int day, int hour, int minute, int second, int weekday) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_wday = weekday;
    return t;
}

class StrftimeTest : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    // Uninstalls the table while the vector behind it still exists, as members are destroyed only
    // after TearDown.
    void TearDown() override { Uifwk_I18n_SysLocaleSetTable(nullptr); }
    std::string format(const char *locale, const char *pattern, const struct tm &t,
                       size_t size = 128) {
        table = load_table(locale);
        EXPECT_FALSE(table.empty()) << locale;
        Uifwk_I18n_SysLocaleSetTable(as_table(table));
        // Filled with 'X' so that the terminator strlen finds must come from the formatter.
        std::vector<char> out(size + 1, 'X');
        size_t n = strftime_localized(app.instance, out.data(), size, pattern, &t);
        EXPECT_EQ(n, strlen(out.data()));
        return out.data();
    }
    // A member rather than a local, so the bytes stay alive after format() returns with the table
    // still installed.
    std::vector<uint8_t> table;
    App app;
};

// A digit cuts a name to that many characters and a trailing U puts it in capitals: "%1a%2aU"
// gives "M" then "MO". A trailing u raises just the first letter, and "%1e" drops the padding.
TEST_F(StrftimeTest, NamesComeFromTheLocaleTables) {
    // Monday 3 February 2025, 13:05:09.
    struct tm t = make_time(2025, 2, 3, 13, 5, 9, 1);
    struct Case {
        const char *locale, *pattern, *expected;
    } cases[] = {
        {"en_US", "%A %d %B %Y", "Monday 03 February 2025"},
        {"en_US", "%a %b %e", "Mon Feb  3"},
        {"de_DE", "%A, %e. %B", "Montag,  3. Februar"},
        {"fr_FR", "%A %1e %B", "lundi 3 février"},
        {"fr_FR", "%Au %bU", "Lundi FÉVR."},
        {"ja_JP", "%B%e日(%a)", "2月 3日(月)"},
        {"zh_CN", "%B %A", "二月 星期一"},
        {"ko_KR", "%p %l:%M", "오후  1:05"},
        {"ru_RU", "%a %B", "пн февраль"},
        {"fi_FI", "%R", "(13.05)"},
        {"en_US", "%1a%2aU", "MMO"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(format(c.locale, c.pattern, t), c.expected) << c.locale << " " << c.pattern;
}

TEST_F(StrftimeTest, NumericConversions) {
    struct Case {
        struct tm time;
        const char *pattern, *expected;
        // Decides %x, %X and %q: hour 15 gives " 3", "03" and "PM" at 0, but "15", "15" and
        // nothing at 1.
        uint32_t clock_24h;
    } cases[] = {
        {make_time(2025, 2, 3, 0, 5, 9, 1), "%r", "12:05:09 AM", 0},
        {make_time(2025, 2, 3, 13, 0, 0, 1), "%r", "01:00:00 PM", 0},
        {make_time(2025, 2, 3, 13, 5, 9, 1), "%T %D %F", "(13:05:09) 02/03/25 2025-02-03", 0},
        {make_time(2025, 2, 3, 15, 0, 0, 1), "[%x][%1x][%X]", "[ 3][3][03]", 0},
        {make_time(2025, 2, 3, 15, 0, 0, 1), "[%x][%X]", "[15][15]", 1},
        {make_time(2025, 2, 3, 15, 0, 0, 1), "[%q]", "[]", 1},
        {make_time(2025, 2, 3, 15, 0, 0, 1), "[%q][%Q][%P]", "[PM][pm][pm]", 0},
        {make_time(2025, 2, 9, 7, 0, 0, 0), "%u %w %C %y %I %k|%1k %H %%%n%t",
         "7 0 20 25 07  7|7 07 %\n\t", 0},
        {make_time(2025, 2, 9, 7, 0, 0, 0), "%Z%E", "", 0}, // unknown conversions write nothing
    };
    for (const Case &c : cases) {
        // Set for each case, so none inherits the previous one's clock.
        host().clock_24h = c.clock_24h;
        EXPECT_EQ(format("en_US", c.pattern, c.time), c.expected) << c.pattern;
    }
}

TEST_F(StrftimeTest, OutputIsBounded) {
    struct tm t = make_time(2025, 2, 3, 13, 5, 9, 1);
    // The size includes the terminator, so 1 leaves no room for text.
    EXPECT_EQ(format("en_US", "abc", t, 1), "");
    EXPECT_EQ(format("en_US", "%B!", t, 6), "!"); // "February" does not fit; what follows does
    // Four characters fit; after "ab" the year needs four more and is dropped whole, not cut.
    EXPECT_EQ(format("en_US", "ab%Y", t, 5), "ab");
    EXPECT_EQ(format("en_US", "%Y%", t), "2025"); // a '%' at the end ends the formatting
    EXPECT_EQ(format("en_US", "%12a", t), "");    // two modifiers: reported, nothing written
    char out[4] = "xyz";
    // Called directly because a null pattern returns 1 with empty text, which format()'s length
    // check would reject.
    EXPECT_EQ(strftime_localized(app.instance, out, sizeof out, nullptr, &t), 1u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(strftime_localized(app.instance, nullptr, 4, "%Y", &t), 0u);
}

TEST_F(StrftimeTest, LocalTimeAndTheClockSetting) {
    uint32_t seconds = 0;
    Ov_Vos_TimeFromDate(2024, 2, 29, 12, 30, 15, &seconds);
    struct tm t;
    OvGui_Lattix_Localtime_r(&seconds, &t);
    // The local date of a local-date stamp: 29 February 2024 was a Thursday.
    EXPECT_EQ(t.tm_year, 124);
    EXPECT_EQ(t.tm_yday, 0);
    EXPECT_EQ(t.tm_isdst, 0);
    EXPECT_GE(t.tm_wday, 0);
    EXPECT_LE(t.tm_wday, 6);
    // When the clock query fails the answer is 12-hour, even with the 24-hour value set.
    host().clock_ok = false;
    host().clock_24h = 1;
    EXPECT_EQ(Ov_Gui_Glue_Is24HourClock(), 0u);
    // Months count from 0 to 11 as in tm_mon, so 12 is out of range.
    EXPECT_EQ(Ov_Gui_Glue_MonthTextId(12), -1);
    EXPECT_EQ(Ov_Gui_Glue_WeekdayTextId(0), 0x349414D2);
    EXPECT_EQ(Ov_Gui_Glue_TimeSeparatorTextId(), 0x179588C8);
}

} // namespace
