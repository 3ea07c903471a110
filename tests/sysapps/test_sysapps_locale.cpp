// Locale formatting: grouping, decimals, distances, speeds, paces, digit glyphs, entry choice and
// the language-table check, with the number-format settings read from the real settings store.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/ov_kv.h"
#include "services/settings/ov_settings_mgr.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vfs/vfs_test_support.h"
#include "vos/ov_vos.h"

namespace {

// Checks the text the locale library produces against fixed expected strings, with separators and
// group size put into the real settings store by set_format() and words taken from a system
// language table. The environment brings up the file system and the settings manager before the
// first test. Settings persist from one test to the next, so a test that depends on separators
// sets them itself. Language tables are installed only for as long as their bytes live, either by
// SystemTexts or by a set and clear pair within a loop.
class LocaleEnvironment : public ovtest::VfsRootEnvironment {
  public:
    void SetUp() override {
        VfsRootEnvironment::SetUp();
        Ov_Vos_Init();
        Ov_Kv_Init();
        Ov_SettingsMgr_Init();
    }
};
// Static initialisation registers the environment before main runs the tests, and GoogleTest owns
// it from then on.
const bool s_ready = [] {
    auto *environment = new LocaleEnvironment;
    ovtest::VfsRootEnvironment::instance = environment;
    ::testing::AddGlobalTestEnvironment(environment);
    return true;
}();

// Separator codes: 0 none, 1 space, 2 apostrophe, 3 comma, 4 full stop.
void set_format(uint32_t decimal, uint32_t group, uint16_t group_size) {
    ASSERT_EQ(OvSystemSettings_Put(6, &decimal, sizeof decimal), kov_ok);
    ASSERT_EQ(OvSystemSettings_Put(7, &group, sizeof group), kov_ok);
    // The group size is a 16-bit setting while the two separators are 32-bit, so each is stored
    // with the size of its own type.
    ASSERT_EQ(OvSystemSettings_Put(8, &group_size, sizeof group_size), kov_ok);
}

// U+202F, the narrow no-break space, takes three bytes in UTF-8, so buffer sizes and returned
// lengths count it as 3.
const std::string kNnbsp = "\xE2\x80\xAF";

TEST(Locale, GroupingFollowsTheSettings) {
    const struct {
        uint32_t group;
        uint16_t size;
        int32_t value;
        std::string want;
    } cases[] = {
        {3, 3, 3048576, "3,048,576"}, {3, 3, -7080, "-7,080"},
        {3, 3, 123, "123"},           {1, 3, 3048576, "3" + kNnbsp + "048" + kNnbsp + "576"},
        {0, 3, 3048576, "3048576"},   {3, 0, 3048576, "3048576"},
        {2, 2, 12345, "1'23'45"},
    };
    for (const auto &c : cases) {
        set_format(4, c.group, c.size);
        char out[32];
        uint32_t n = Ovapps_Lib_LocaleFormatInt(out, sizeof out, c.value, 0);
        EXPECT_EQ(std::string(out), c.want) << c.value;
        // The result is the length in bytes without the terminator: 3048576 with two narrow spaces
        // is 7 + 6 = 13.
        EXPECT_EQ(n, c.want.size()) << c.value;
    }
}

TEST(Locale, GroupingThatDoesNotFitIsCut) {
    set_format(4, 1, 3);
    char out[6];
    // "3" NNBSP "048..." needs more than 6 bytes: cut, result 0, always terminated.
    EXPECT_EQ(Ovapps_Lib_LocaleFormatInt(out, sizeof out, 3048576, 0), 0u);
    EXPECT_LT(strlen(out), sizeof out);
    // Only the terminator fits. The x makes sure that it is really written.
    char one[1] = {'x'};
    EXPECT_EQ(Ovapps_Lib_LocaleFormatInt(one, 1, 5, 0), 0u);
    EXPECT_EQ(one[0], '\0');
    // No grouping and too small: only the sign is kept.
    set_format(4, 3, 3);
    // "-12" needs four bytes with its terminator. Unlike the grouped case above, the result is the
    // length of what was kept, 1, and not 0.
    char small[3];
    EXPECT_EQ(Ovapps_Lib_LocaleFormatInt(small, sizeof small, -12, 0), 1u);
    EXPECT_STREQ(small, "-");
}

TEST(Locale, Decimals) {
    set_format(4, 3, 3);
    const struct {
        double value;
        const char *want;
    } cases[] = {{2.5, "2.5"}, {5050.125, "5,050.125"}, {2.9996, "3"}, {-0.5, "-0.5"}, {3.0, "3"},
                 {-2.0, "-2"}, {0.25, "0.25"}};
    for (const auto &c : cases) {
        char out[32];
        Ovapps_Lib_LocaleFormatDecimal(out, sizeof out, 0, c.value);
        EXPECT_STREQ(out, c.want) << c.value;
    }
    char out[32];
    // A value too large to format and a value that is not a number both give 0.
    EXPECT_EQ(Ovapps_Lib_LocaleFormatDecimal(out, sizeof out, 0, 1e25), 0u);
    EXPECT_EQ(Ovapps_Lib_LocaleFormatDecimal(out, sizeof out, 0, __builtin_nan("")), 0u);
}

TEST(Locale, DistancesSpeedsAndQ7Values) {
    set_format(3, 4, 3); // decimal comma, group full stop
    char out[32];
    // Distances are in millimetres: 1005000 is 1.005 km, and the half rounds up to 1,01.
    Ovapps_Lib_LocaleFormatDistance(out, sizeof out, 1005000, 0, kOvLibLocaleUnitKm);
    EXPECT_STREQ(out, "1,01");
    Ovapps_Lib_LocaleFormatDistance(out, sizeof out, 995000, 0, kOvLibLocaleUnitKm);
    EXPECT_STREQ(out, "1,00");
    // The one-unit and zero checks follow the rounded text, not the exact distance: 995000 prints
    // as 1,00 and counts as one, and 4999 would print as 0,00 while 5000 reaches 0,01.
    EXPECT_TRUE(Ovapps_Lib_LocaleIsDistanceOneUnit(995000, kOvLibLocaleUnitKm));
    EXPECT_TRUE(Ovapps_Lib_LocaleIsDistanceZero(4999, kOvLibLocaleUnitKm));
    EXPECT_FALSE(Ovapps_Lib_LocaleIsDistanceZero(5000, kOvLibLocaleUnitKm));
    Ovapps_Lib_LocaleFormatDistance(out, sizeof out, 1234567890, 0, kOvLibLocaleUnitKm);
    EXPECT_STREQ(out, "1.234,57");
    // Unit 2 is the mile, 1609344 mm.
    Ovapps_Lib_LocaleFormatDistance(out, sizeof out, 1609344, 0, 2);
    EXPECT_STREQ(out, "1,00");
    Ovapps_Lib_LocaleFormatSpeed(out, sizeof out, 0, 0, kOvLibLocaleUnitKm);
    EXPECT_STREQ(out, "0,0");
    // 2778 mm/s times 3.6 is 10.0008 km/h.
    Ovapps_Lib_LocaleFormatSpeed(out, sizeof out, 2778, 0, kOvLibLocaleUnitKm);
    EXPECT_STREQ(out, "10,0");
    Ovapps_Lib_LocaleFormatQ7(out, sizeof out, 192, 2, 0); // 1.50
    EXPECT_STREQ(out, "1,50");
    Ovapps_Lib_LocaleFormatQ7(out, sizeof out, 192, 0, 0);
    EXPECT_STREQ(out, "2");
    Ovapps_Lib_LocaleFormatQ7(out, sizeof out, 127, 1, 0); // 0.99 -> 1.0
    EXPECT_STREQ(out, "1,0");
    Ovapps_Lib_LocaleFormatDistanceQ7(out, sizeof out, 1500 * 128, 1, kOvLibLocaleUnitKm, 0);
    EXPECT_STREQ(out, "1,5");
    // Q7 metres: 1609 + 44/128 is 1609.34 m, one mile after rounding.
    Ovapps_Lib_LocaleFormatDistanceQ7(out, sizeof out, 1609 * 128 + 44, 2, 2, 0);
    EXPECT_STREQ(out, "1,00");
}

TEST(Locale, Paces) {
    char out[16];
    // 1,000,000 mm at 2778 mm/s takes 359.97 s. The fraction is dropped, which leaves 359 s or
    // 5'59"; with a last argument of 5 the pace lands on 360 s, a multiple of 5.
    Ovapps_Lib_LocaleFormatPace(out, sizeof out, 2778, 0, kOvLibLocaleUnitKm, 0);
    EXPECT_STREQ(out, "5'59\"");
    Ovapps_Lib_LocaleFormatPace(out, sizeof out, 2778, 0, kOvLibLocaleUnitKm, 5);
    EXPECT_STREQ(out, "6'00\"");
    // Standing still has no pace, so 0 gets a text of its own instead of a division by zero. 100
    // mm/s would be 10000 s per km, over 166 minutes, and is shown as dashes.
    Ovapps_Lib_LocaleFormatPace(out, sizeof out, 0, 0, kOvLibLocaleUnitKm, 0);
    EXPECT_STREQ(out, "0'00\"");
    Ovapps_Lib_LocaleFormatPace(out, sizeof out, 100, 0, kOvLibLocaleUnitKm, 0);
    EXPECT_STREQ(out, "--");
}

TEST(Locale, DigitGlyphs) {
    char text[8];
    strcpy(text, "1:05");
    // A replaced digit becomes the byte 0x10 plus its value. With 2, the lone 1 before the colon
    // stays as it is and the pair 05 changes; with 1, as further down, single digits change too.
    Ovapps_Lib_LocaleDigitGlyphs(text, sizeof text, 2);
    EXPECT_STREQ(text, "1:\x10\x15");
    strcpy(text, "21");
    Ovapps_Lib_LocaleDigitGlyphs(text, sizeof text, 2);
    EXPECT_STREQ(text, "\x12\x11");
    // The literal is split because a hex escape takes in every hex digit that follows, so the 2
    // would otherwise become part of \xAF.
    strcpy(text, "1\xE2\x80\xAF"
                 "2");
    Ovapps_Lib_LocaleDigitGlyphs(text, sizeof text, 1);
    EXPECT_STREQ(text, "\x11\xE2\x80\xAF\x12");
    EXPECT_EQ(Ovapps_Lib_LocaleDigitGlyphs(text, sizeof text, 0), 0u);
}

TEST(Locale, EntryChoiceAndCodeText) {
    uint32_t code = 0;
    // With no entries nothing can be found, but the code of the current locale is still returned,
    // and the rest of the test builds on it.
    ASSERT_EQ(Ovapps_Lib_LocaleFindEntry(0, nullptr, &code), nullptr);
    char text[6];
    ASSERT_EQ(Ovapps_Lib_LocaleCodeToText(code, text), kov_ok);
    std::string current(text);
    ASSERT_EQ(current.size(), 5u);
    // Same language, different region: the first three characters are kept, and the new ending is
    // chosen so that it can never equal the current one.
    std::string other = current.substr(0, 3) + (current[3] == 'z' ? "yy" : "zz");
    // The current locale's entry has size 0, so the filled entry of the same language before it is
    // chosen.
    const tOvLibLocaleEntry filled_other_then_empty_current[] = {{other.c_str(), 10, "/a"},
                                                                 {current.c_str(), 0, "/b"}};
    EXPECT_EQ(Ovapps_Lib_LocaleFindEntry(2, filled_other_then_empty_current, nullptr),
              &filled_other_then_empty_current[0]);
    // The same two entries in reverse order give nothing, so the order of the entries matters to
    // the result.
    const tOvLibLocaleEntry empty_current_then_filled_other[] = {{current.c_str(), 0, "/b"},
                                                                 {other.c_str(), 10, "/a"}};
    EXPECT_EQ(Ovapps_Lib_LocaleFindEntry(2, empty_current_then_filled_other, nullptr), nullptr);
    // A filled entry for the exact locale wins over an earlier one that shares only the language.
    const tOvLibLocaleEntry exact[] = {{other.c_str(), 10, "/a"}, {current.c_str(), 5, "/b"}};
    EXPECT_EQ(Ovapps_Lib_LocaleFindEntry(2, exact, nullptr), &exact[1]);
    EXPECT_EQ(Ovapps_Lib_LocaleCodeToText(code, nullptr), kov_invalid_param);
}

TEST(Locale, LanguageTableCheck) {
    // One entry whose text starts right after the entries: count 1, entry at 4, text at 12.
    uint8_t table[20] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'i', 0};
    EXPECT_EQ(Ovapps_Lib_LocaleCheckLangTable(table, sizeof table), kov_ok);
    // Three bytes cannot even hold the 4-byte count.
    EXPECT_NE(Ovapps_Lib_LocaleCheckLangTable(table, 3), kov_ok);
    // The last byte of a table must be 0, so that a text running to the end is still terminated.
    // Each change is undone before the next one, so each check meets a single error.
    table[sizeof table - 1] = 'x';
    EXPECT_NE(Ovapps_Lib_LocaleCheckLangTable(table, sizeof table), kov_ok);
    table[sizeof table - 1] = 0;
    // 200 entries of 8 bytes need 1600 bytes, far more than the 20 given.
    table[0] = 200; // entries beyond the size
    EXPECT_NE(Ovapps_Lib_LocaleCheckLangTable(table, sizeof table), kov_ok);
    table[0] = 1;
    // Text offsets count from the end of the entries, so 60 points to byte 72 of a 20-byte table.
    table[8] = 60; // text offset beyond the size
    EXPECT_NE(Ovapps_Lib_LocaleCheckLangTable(table, sizeof table), kov_ok);
    EXPECT_NE(Ovapps_Lib_LocaleCheckLangTable(nullptr, 20), kov_ok);
}

// The system language table with a time separator and the age texts.
struct SystemTexts {
    std::vector<uint8_t> image = gluetest::TableBuilder()
                                     .keyed(395675848, ":")
                                     .keyed(745353770, "just now")
                                     .keyed(77923729, "")
                                     .keyed(471960968, " min ago")
                                     .keyed(316646174, "")
                                     .keyed(286071590, " h ago")
                                     .keyed(372276328, "yesterday")
                                     .build();
    SystemTexts() { Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(image)); }
    // The destructor body runs before the members are destroyed, so the table is withdrawn while
    // image still exists.
    ~SystemTexts() { Uifwk_I18n_SysLocaleSetTable(nullptr); }
};

TEST(Locale, DurationsAndStopwatch) {
    // Must exist before the first call, as the colon between the time fields comes from this
    // table.
    SystemTexts texts;
    set_format(4, 3, 3);
    char main[16], fraction[16];
    Ovapps_Lib_LocaleFormatDuration(main, sizeof main, 3725);
    EXPECT_STREQ(main, "1:02:05");
    Ovapps_Lib_LocaleFormatDuration(main, sizeof main, 65);
    EXPECT_STREQ(main, "1:05");
    // The main part shrinks the fraction as it grows. Digits are cut, not rounded: 5432 ms gives
    // .4 or .43. From ten minutes on only one digit is shown even when two are asked for, and from
    // one hour the second part holds the seconds: 3723000 ms is 1:02 and :03.
    const struct {
        uint32_t ms;
        bool two;
        const char *main;
        const char *fraction;
    } cases[] = {
        {5432, false, "05", ".4"},       {5432, true, "05", ".43"},
        {65432, true, "1:05", ".43"},    {665432, true, "11:05", ".4"},
        {3723000, false, "1:02", ":03"}, {36123000, false, "10:02", ":03"},
    };
    for (const auto &c : cases) {
        uint32_t n = Ovapps_Lib_LocaleFormatStopwatch(main, sizeof main, fraction, sizeof fraction,
                                                      c.two, c.ms);
        EXPECT_STREQ(main, c.main) << c.ms;
        EXPECT_STREQ(fraction, c.fraction) << c.ms;
        // The result is the length of the second part only.
        EXPECT_EQ(n, strlen(c.fraction));
    }
    // Too small for the time fields: nothing written.
    char tiny[5] = "xxxx";
    EXPECT_EQ(Ovapps_Lib_LocaleFormatTime2(tiny, sizeof tiny, "%d", 1, 2), 0u);
    EXPECT_STREQ(tiny, "xxxx");
}

TEST(Locale, AgesFromTheLanguageTexts) {
    SystemTexts texts;
    char out[32];
    // Ages are in seconds and whole units are cut: 119 is still just now, 300 / 60 is 5 minutes
    // and 7200 / 3600 is 2 hours. 4000 falls in the single hour.
    const struct {
        uint32_t age;
        eOvStatus status;
        const char *want;
    } cases[] = {
        {119, kov_ok, "just now"},    {300, kov_ok, "5 min ago"}, {7200, kov_ok, "2 h ago"},
        {86400, kov_ok, "yesterday"}, {4000, kov_fail, ""}, // its text is missing
        {200000, kov_fail, ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Ovapps_Lib_LocaleFormatTimeAgo(c.age, out, sizeof out), c.status) << c.age;
        // out is shared by all cases, so the empty text after a failure shows that the previous
        // case's text was cleared.
        EXPECT_STREQ(out, c.want) << c.age;
    }
    EXPECT_EQ(Ovapps_Lib_LocaleFormatTimeAgo(5, nullptr, 4), kov_invalid_param);
}

std::vector<uint8_t> prv_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// Every locale's system table, as the build makes it, gives each age a text: a notification
// shows its time in every language.
TEST(Locale, AgesInTheBuiltTableOfEveryLocale) {
    const char *const locales[] = {"ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN",
                                   "fi_FI", "id_ID", "da_DK", "zh_TW", "it_IT", "sv_SE",
                                   "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"};
    // Mostly values on either side of a change of unit, such as 119 and 120 or 3599 and 3600, plus
    // the first age of two hours and of two days.
    const uint32_t ages[] = {0, 119, 120, 3599, 3600, 7200, 86399, 86400, 172800};
    for (const char *locale : locales) {
        std::vector<uint8_t> table =
            prv_read(std::string(OV_RUN_DIR) + "/Resources/system/lang/" + locale + ".bin");
        // A file that cannot be read comes back as an empty vector. The check leaves the test
        // before such a table is installed.
        ASSERT_FALSE(table.empty()) << locale;
        Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(table));
        for (uint32_t age : ages) {
            char out[48] = "-";
            EXPECT_EQ(Ovapps_Lib_LocaleFormatTimeAgo(age, out, sizeof out), kov_ok)
                << locale << " " << age;
            EXPECT_GT(strlen(out), 0u) << locale << " " << age;
        }
        // Withdrawn before the vector holding the bytes goes out of scope at the end of this
        // round.
        Uifwk_I18n_SysLocaleSetTable(nullptr);
    }
    // Singular and plural have separate texts: 3600 s is 1 hour and 7200 s is 2 hours. 90000 s is
    // past one day but short of two, hence yesterday, and 200000 / 86400 is cut to 2 days.
    const struct {
        const char *locale;
        uint32_t age;
        const char *want;
    } cases[] = {
        {"en_US", 30, "just now"},    {"en_US", 300, "5 min"},       {"en_US", 3600, "1 hour"},
        {"en_US", 7200, "2 hours"},   {"en_US", 90000, "yesterday"}, {"en_US", 200000, "2 days"},
        {"de_DE", 30, "gerade eben"}, {"de_DE", 300, "5 Min."},      {"ja_JP", 300, "5分"},
    };
    for (const auto &c : cases) {
        std::vector<uint8_t> table =
            prv_read(std::string(OV_RUN_DIR) + "/Resources/system/lang/" + c.locale + ".bin");
        Uifwk_I18n_SysLocaleSetTable(gluetest::as_table(table));
        char out[48];
        EXPECT_EQ(Ovapps_Lib_LocaleFormatTimeAgo(c.age, out, sizeof out), kov_ok);
        EXPECT_STREQ(out, c.want) << c.locale << " " << c.age;
        Uifwk_I18n_SysLocaleSetTable(nullptr);
    }
}

} // namespace
