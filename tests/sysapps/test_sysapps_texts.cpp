// The switcher's text tables: installed blocks answer by key and id, no block answers nothing,
// and the tables the build makes hold the switcher's own texts and the popups' for every locale.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sysapps/i18n/switcher_i18n.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/glue/glue_test_support.h"

namespace {

using gluetest::TableBuilder;

constexpr uint32_t kPaymentsName = 868465214;
constexpr uint32_t kPopupsBrightness = 0x0C803FD3;
constexpr uint32_t kJanuary = 0x0117FC04;
// Each name becomes a file name, such as ro_RO.bin, looked up in both the switcher and the system
// language folders. A locale added here therefore needs both files, or the built-table test stops
// at it.
const char *const kLocales[] = {"ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN",
                                "fi_FI", "id_ID", "da_DK", "zh_TW", "it_IT", "sv_SE",
                                "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"};

// Hashes the name without its terminating zero and keeps only the key bits. The tests look texts
// up by this number, and it is also what the id lookup returns for the same name with a leading
// underscore.
uint32_t prv_key(const char *name) {
    return name_key_checksum(name, (uint32_t)strlen(name)) & kUifwkI18nKeyMask;
}

// A file that cannot be opened gives an empty vector, not an error, so callers must check for
// emptiness before using the bytes.
std::vector<uint8_t> prv_read(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

// One row of function pointers per table, so that the system table and the switcher's own table go
// through exactly the same checks.
struct Lookups {
    void (*install)(const uint8_t *);
    int32_t (*id)(const char *);
    const char *(*text)(uint32_t);
    eOvStatus (*max_length)(uint32_t, uint16_t *);
};
const Lookups kTables[] = {
    {Switcher_I18n_SetSystemTable, Switcher_I18n_GetSystemStringId, Switcher_I18n_GetSystemText,
     Switcher_I18n_GetSystemTextMaxLength},
    {Switcher_I18n_SetTable, Switcher_I18n_GetStringId, Switcher_I18n_GetText,
     Switcher_I18n_GetTextMaxLength},
};

TEST(SwitcherTexts, AnInstalledTableAnswersAndNoTableAnswersNothing) {
    // The image is built once, outside the loop, because it has to outlive each install that
    // points at it.
    std::vector<uint8_t> image = TableBuilder().named("clock", "Clock", 12).build();
    for (const Lookups &t : kTables) {
        t.install(image.data());
        EXPECT_EQ(t.id("_clock"), (int32_t)prv_key("clock"));
        EXPECT_EQ(t.id("_absent"), -1);
        EXPECT_EQ(t.id("clock"), -1); // not a key text
        EXPECT_STREQ(t.text(prv_key("clock")), "Clock");
        EXPECT_EQ(t.text(12345), nullptr);
        uint16_t length = 0;
        EXPECT_EQ(t.max_length(prv_key("clock"), &length), kov_ok);
        // 12 is the maximum given to the builder, not the length of "Clock", which is 5.
        EXPECT_EQ(length, 12);
        EXPECT_EQ(t.max_length(12345, &length), kov_invalid_param);
        // Installing null takes the table away. The same lookups that just succeeded must now
        // fail, so no answer may be left over from the earlier table.
        t.install(nullptr);
        EXPECT_EQ(t.id("_clock"), -1);
        EXPECT_EQ(t.text(prv_key("clock")), nullptr);
        EXPECT_EQ(t.max_length(prv_key("clock"), &length), kov_invalid_param);
    }
    // The toolkit's system texts are the switcher's system table.
    Switcher_I18n_SetSystemTable(image.data());
    // The casts make this a comparison of addresses: the toolkit must hand back the very pointer
    // that was installed, not a copy with equal contents.
    EXPECT_EQ((const void *)Uifwk_I18n_SysLocaleGetTable(), (const void *)image.data());
    Switcher_I18n_SetSystemTable(nullptr);
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetTable(), nullptr);
    // The counts and sizes are the tables' limits, whatever is loaded.
    EXPECT_EQ(Switcher_I18n_GetSystemStringCount(), 38u);
    EXPECT_EQ(Switcher_I18n_GetStringCount(), 211u);
    EXPECT_EQ(Switcher_I18n_GetSystemTableSize(), 3608u);
    EXPECT_EQ(Switcher_I18n_GetTableSize(), 18099u);
}

// Every locale has both files, each a valid table within its limit; the switcher's holds the
// payments tile's name (its longest translation sets the maximum) and the popups' texts.
TEST(SwitcherTexts, TheBuiltTablesOfEveryLocale) {
    const std::string resources = std::string(OV_RUN_DIR) + "/Resources/";
    for (const char *locale : kLocales) {
        SCOPED_TRACE(locale);
        std::vector<uint8_t> own = prv_read(resources + "switcher/lang/" + locale + ".bin");
        std::vector<uint8_t> system = prv_read(resources + "system/lang/" + locale + ".bin");
        // These two stop the whole test, not just this locale. They come before the installs, so
        // an early return leaves no pointer to a vector that is about to be freed.
        ASSERT_FALSE(own.empty());
        ASSERT_FALSE(system.empty());
        EXPECT_LE(own.size(), kSwitcherTableSize);
        EXPECT_LE(system.size(), kSwitcherSystemTableSize);
        EXPECT_EQ(Ovapps_Lib_LocaleCheckLangTable(own.data(), own.size()), kov_ok);
        EXPECT_EQ(Ovapps_Lib_LocaleCheckLangTable(system.data(), system.size()), kov_ok);
        Switcher_I18n_SetTable(own.data());
        Switcher_I18n_SetSystemTable(system.data());
        EXPECT_NE(Switcher_I18n_GetText(kPaymentsName), nullptr);
        EXPECT_NE(Switcher_I18n_GetText(kPopupsBrightness), nullptr);
        uint16_t length = 0;
        EXPECT_EQ(Switcher_I18n_GetTextMaxLength(kPaymentsName, &length), kov_ok);
        // strlen counts bytes: five characters of three UTF-8 bytes each make 15. The maximum is
        // the same in all locales, so en_US also reports 15 although "Wallet" takes only 6.
        EXPECT_EQ(length, strlen("ウォレット"));
        EXPECT_NE(Switcher_I18n_GetSystemText(kJanuary), nullptr);
        // The exact words are checked for one locale; for the others it is enough that the texts
        // exist.
        if (strcmp(locale, "en_US") == 0) {
            EXPECT_STREQ(Switcher_I18n_GetText(kPaymentsName), "Wallet");
            EXPECT_STREQ(Switcher_I18n_GetText(kPopupsBrightness), "Brightness");
            EXPECT_STREQ(Switcher_I18n_GetSystemText(kJanuary), "January");
        }
        // Both vectors are freed at the end of this pass, so the tables are uninstalled first.
        Switcher_I18n_SetTable(nullptr);
        Switcher_I18n_SetSystemTable(nullptr);
    }
}

} // namespace
