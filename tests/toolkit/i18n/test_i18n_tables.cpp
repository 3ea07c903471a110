// String tables: the key checksum, table lookups, the two reference forms, the system table and
// the current locale; and the tables the build makes from the language sources.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/scratch.h"
#include "toolkit/glue/glue_test_support.h"
#include "toolkit/i18n/uifwk_i18n.h"

using namespace gluetest;

namespace {

// Gives its tests an app table, passed to calls by hand, and a system table, registered with the
// library. The images are members, so their bytes last through the test body, and TearDown
// withdraws the system table before the fixture is destroyed.
class I18nTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset();
        // Both tables hold key 0 with different texts, so a lookup of "~0" or "~1" shows which
        // table answered. The number after a text is its stored maximum length.
        system_image = TableBuilder()
                           .named("sys_ok", "OK")
                           .named("sys_cancel", "Cancel", 24)
                           .keyed(0, "system zero")
                           .build();
        Uifwk_I18n_SysLocaleSetTable(as_table(system_image));
        app_image = TableBuilder()
                        .named("hello", "Hello", 40)
                        .named("short", "Hi", 3)
                        .keyed(0, "app zero")
                        .build();
    }
    void TearDown() override { Uifwk_I18n_SysLocaleSetTable(nullptr); }
    const Uifwk_I18n_Table *app() const { return as_table(app_image); }
    // Builds a table key from a bare name, without the underscore of the reference form. The mask
    // matters because a reference stores twice the key, with the lowest bit free to choose the
    // table.
    uint32_t key(const char *name) const {
        return name_key_checksum(name, (uint32_t)strlen(name)) & kUifwkI18nKeyMask;
    }
    std::vector<uint8_t> system_image, app_image;
};

// The length is passed explicitly and does not count a terminator. A lone "a" changes just the
// lower half of the empty text's 0xFFFFFFFF, while the pair "ab" puts 0x6162 in both halves. The
// 801 characters cover a long text that also has an odd length.
TEST(NameKeyChecksum, KnownValues) {
    struct Case {
        std::string text;
        uint32_t sum;
    } cases[] = {
        {"", 0xFFFFFFFF},
        {"a", 0xFFFF0061},
        {"ab", 0x61626162},
        {"hello", 0x3818d243},
        {"popup_title", 0x62cf1a9f},
        {std::string(801, 'x'), 0xe8ad3cb4}, // more than one block of words
        {"\xc3\xa9t\xc3\xa9", 0x5216a8df},   // bytes above 0x7f count as negative
    };
    for (const Case &c : cases) {
        EXPECT_EQ(name_key_checksum(c.text.data(), (uint32_t)c.text.size()), c.sum)
            << c.text.substr(0, 12);
    }
}

// Goes the way a caller does, from "_name" to key and from key to text, so a key placed wrongly
// among the 300 shows up as a missing or foreign text.
TEST_F(I18nTest, LookupsFindEveryKeyOfALargeTable) {
    TableBuilder builder;
    for (int i = 0; i < 300; i++)
        builder.named("name" + std::to_string(i), "text" + std::to_string(i));
    std::vector<uint8_t> image = builder.build();
    for (int i = 0; i < 300; i++) {
        std::string reference = "_name" + std::to_string(i);
        int32_t k = Uifwk_I18n_GetKey(as_table(image), reference.c_str());
        // GetKey signals absence with -1, which has to be ruled out before the cast to an unsigned
        // key below.
        ASSERT_GE(k, 0) << reference;
        EXPECT_STREQ(Uifwk_I18n_GetLocaleString(as_table(image), (uint32_t)k),
                     ("text" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(Uifwk_I18n_GetKey(as_table(image), "_absent"), -1);
    uint32_t length = 0;
    EXPECT_EQ(Uifwk_I18n_GetMaxLength(app(), key("hello"), &length), 0);
    EXPECT_EQ(length, 40u);
}

// A table without entries and a null table must behave alike: -1 for a key, null for a text and 1
// for a maximum length.
TEST_F(I18nTest, EmptyAndMissingTablesAnswerAbsent) {
    std::vector<uint8_t> empty = TableBuilder().build();
    uint32_t length = 0;
    for (const Uifwk_I18n_Table *table : {as_table(empty), (const Uifwk_I18n_Table *)nullptr}) {
        EXPECT_EQ(Uifwk_I18n_GetKey(table, "_hello"), -1);
        EXPECT_EQ(Uifwk_I18n_GetLocaleString(table, 0), nullptr);
        EXPECT_EQ(Uifwk_I18n_GetMaxLength(table, 0, &length), 1);
    }
    EXPECT_EQ(Uifwk_I18n_GetKey(app(), "hello"), -1); // no underscore
    EXPECT_EQ(Uifwk_I18n_GetKey(app(), "_"), -1);
}

// GetText rewrites the buffer in place, one step per call. "_name" becomes "~" and a hex number,
// and that number becomes the text in a second call. The number is 2 * key for the app table and 2
// * key + 1 for the system table, so "~0" and "~1" are key 0 in each.
TEST_F(I18nTest, GetTextResolvesBothForms) {
    char hex[16];
    snprintf(hex, sizeof hex, "~%x", 2 * key("hello"));
    char sys_hex[16];
    snprintf(sys_hex, sizeof sys_hex, "~%x", 2 * key("sys_ok") + 1);
    // With result 2, length tells what was needed: 10 for the resolved form, which is "~", eight
    // hex digits and a terminator, or 8 for "app zero", without its terminator. Results 1 and 7
    // leave length alone. "~4" means key 2 of the app table, which is absent.
    struct Case {
        const char *reference;
        uint64_t size;
        const Uifwk_I18n_Table *table;
        int result;
        const char *text; // buffer afterwards (when result is 0)
        int32_t length;   // *length afterwards (-1: unchanged)
    } cases[] = {
        {"_hello", 32, app(), 0, hex, (int32_t)strlen(hex)},
        {hex, 32, app(), 0, "Hello", 5},
        {"_sys_ok", 32, app(), 0, sys_hex, (int32_t)strlen(sys_hex)},
        {sys_hex, 32, app(), 0, "OK", 2},
        {"~0", 32, app(), 0, "app zero", 8},
        {"~1", 32, app(), 0, "system zero", 11},
        {"_hello", 9, app(), 2, nullptr, 10}, // no room for the resolved form
        {"~0", 5, app(), 2, nullptr, 8},      // no room for the text and its terminator
        {"_", 32, app(), 1, nullptr, -1},     // an empty name is in neither table
        {"_nowhere", 32, app(), 1, nullptr, -1},
        {"~4", 32, app(), 7, nullptr, -1},    // no such key
        {hex, 32, nullptr, 7, nullptr, -1},   // no app table
        {"hello", 32, app(), 1, nullptr, -1}, // not a reference
        {"~", 32, app(), 1, nullptr, -1},     // too short
    };
    for (const Case &c : cases) {
        char buffer[64] = {};
        strcpy(buffer, c.reference);
        // On entry length holds the length of the reference, and on success that of the new
        // content, so it has to be set again for each case.
        int32_t length = (int32_t)strlen(c.reference);
        int32_t before = length;
        EXPECT_EQ(Uifwk_I18n_GetText(c.table, &length, c.size, buffer), c.result) << c.reference;
        if (c.text) {
            EXPECT_STREQ(buffer, c.text) << c.reference;
        }
        EXPECT_EQ(length, c.length < 0 ? before : c.length) << c.reference;
    }
}

// A field sized by this call must have room for the "~" form as well as the text, so the answer is
// at least 10. "short" stores 3 and gets 10, while "hello" stores 40 and keeps it.
TEST_F(I18nTest, MaxLengthIsNeverBelowTheResolvedForm) {
    struct Case {
        const char *reference;
        const Uifwk_I18n_Table *table;
        int result;
        int32_t length;
    } cases[] = {
        {"_hello", app(), 0, 40},  {"_short", app(), 0, 10},  {"_sys_cancel", app(), 0, 24},
        {"_sys_ok", app(), 0, 10}, {"_nowhere", app(), 1, 2}, {"~0", nullptr, 7, 2},
    };
    for (const Case &c : cases) {
        // The starting value 2 is one that no successful case returns, so a failed call that
        // touched length would be noticed.
        int32_t length = 2;
        EXPECT_EQ(Uifwk_I18n_GetTextMaxLength(c.table, &length, c.reference), c.result)
            << c.reference;
        EXPECT_EQ(length, c.length) << c.reference;
    }
    std::vector<uint8_t> empty = TableBuilder().build();
    int32_t length = 2;
    // An empty table answers 1 here, whereas the null table in the cases above answers 7.
    EXPECT_EQ(Uifwk_I18n_GetTextMaxLength(as_table(empty), &length, "~0"), 1);
}

TEST_F(I18nTest, SystemTextCopyAndItsLength) {
    char buffer[8];
    uint32_t length = 0;
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(key("sys_ok"), buffer, sizeof buffer, &length), 0);
    EXPECT_STREQ(buffer, "OK");
    // "Cancel" needs 7 bytes with its terminator, so a size of 6 gives result 2, and length still
    // reports the 6 characters of the text.
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(key("sys_cancel"), buffer, 6, &length), 2);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(Uifwk_I18n_SysLocaleGetText(12345, buffer, sizeof buffer, &length), 1);
    // The glue's copy by id writes an empty text when the id is absent.
    strcpy(buffer, "junk");
    EXPECT_EQ(Ov_Gui_Glue_SysTextById(12345, buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Ov_Gui_Glue_SysTextById(key("sys_cancel"), buffer, sizeof buffer), 6u);
}

// The stored locale counts if the setting can be read and the code is a supported one. The German
// case fails on the first condition alone: its code is valid, but the read fails.
TEST_F(I18nTest, CurrentLocaleFallsBackToEnglish) {
    struct Case {
        bool readable;
        uint32_t stored;
        uint32_t expected;
    } cases[] = {
        {true, kUifwkLocaleJaJp, kUifwkLocaleJaJp},
        {true, Uifwk_I18n_PackLocale('x', 'x', 'y', 'y'), kUifwkLocaleEnUs},
        {false, kUifwkLocaleDeDe, kUifwkLocaleEnUs},
    };
    for (const Case &c : cases) {
        host().settings_ok = c.readable;
        host().locale = c.stored;
        EXPECT_EQ(Uifwk_I18n_SysLocaleGet(), c.expected);
    }
    EXPECT_EQ(Uifwk_I18n_SupportedLocale(15), kUifwkLocaleEnUs);
    uint32_t codes[] = {kUifwkLocaleDeDe, kUifwkLocaleKoKr};
    Uifwk_I18n_LocaleList list = {2, codes};
    EXPECT_TRUE(Uifwk_I18n_LocaleListHas(kUifwkLocaleKoKr, &list));
    EXPECT_FALSE(Uifwk_I18n_LocaleListHas(kUifwkLocaleEnUs, &list));
    // The count decides, not the array: codes still begins with German, but a list of zero entries
    // contains nothing.
    Uifwk_I18n_LocaleList none = {0, codes};
    EXPECT_FALSE(Uifwk_I18n_LocaleListHas(kUifwkLocaleDeDe, &none));
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, so the
// caller checks for that before using the data as a table.
std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The language tool is a second implementation of the key checksum: a table it builds from
// named sources must be readable by name here, with maximum lengths taken over all locales.
TEST_F(I18nTest, TablesBuiltByTheLanguageToolAreReadable) {
    std::string folder = ovscratch::make_folder("i18n_tool_");
    ASSERT_FALSE(folder.empty());
    std::string sources = std::string(folder) + "/src", out = std::string(folder) + "/out";
    ASSERT_EQ(system(("mkdir -p " + sources + "/apps").c_str()), 0);
    // One source file is written for each of these locales, and they share the same three keys.
    const char *names[] = {"ro_RO", "ru_RU", "ko_KR", "pt_BR", "fr_FR", "zh_CN",
                           "fi_FI", "id_ID", "da_DK", "zh_TW", "it_IT", "sv_SE",
                           "no_NO", "ja_JP", "nl_NL", "en_US", "de_DE", "es_ES"};
    for (const char *name : names) {
        std::ofstream f(sources + "/apps/" + name + ".txt");
        f << "# a comment\n\ngreeting = Hello " << name << "\n";
        // The German text has 15 characters and the others 3. The English table must therefore
        // report 15 as the maximum for "farewell", which shows that the limit comes from the whole
        // set of languages.
        f << "farewell = " << (strcmp(name, "de_DE") == 0 ? "Auf Wiedersehen" : "Bye") << "\n";
        // The source file receives a backslash and a "t", and the tool has to turn them into a
        // real tab. The key is given as a number, so the text is fetched below with 0x10 directly,
        // without a name.
        f << "0x00000010 = tab\\there\n";
    }
    // OV_SYSTEM_PYTHON is wrapped in std::string so that the parts after it can be joined with +.
    std::string command = std::string(OV_SYSTEM_PYTHON) + " " + OV_SOURCE_DIR +
                          "/tools/ov_lang_tables.py " + sources + " " + out;
    ASSERT_EQ(system(command.c_str()), 0);
    // The folder below the source root, apps, is kept in the output, with lang and one .bin file
    // per locale under it.
    std::vector<uint8_t> image = read_file(out + "/apps/lang/en_US.bin");
    ASSERT_FALSE(image.empty());
    int32_t k = Uifwk_I18n_GetKey(as_table(image), "_greeting");
    ASSERT_GE(k, 0);
    EXPECT_STREQ(Uifwk_I18n_GetLocaleString(as_table(image), (uint32_t)k), "Hello en_US");
    uint32_t length = 0;
    // The key is taken from the English image by name, so this also checks that the tool's
    // checksum agrees with the library's.
    ASSERT_EQ(Uifwk_I18n_GetMaxLength(as_table(image),
                                      (uint32_t)Uifwk_I18n_GetKey(as_table(image), "_farewell"),
                                      &length),
              0);
    EXPECT_EQ(length, strlen("Auf Wiedersehen"));
    EXPECT_STREQ(Uifwk_I18n_GetLocaleString(as_table(image), 0x10), "tab\there");
    system(("rm -rf " + std::string(folder)).c_str());
}

} // namespace
