// Localisation forwarding: the system texts reach the services the same way through the
// toolkit's table calls and through the switcher's, with the copy, key and length rules; and
// the system tables the build makes for the locales are read by their fixed ids.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "services/ov_i18n.h"
#include "sysapps/lib/ov_apps_lib_locale.h"
#include "toolkit/glue/glue_test_support.h"

namespace {

using gluetest::as_table;
using gluetest::TableBuilder;

uint32_t prv_key(const char *name) {
    return name_key_checksum(name, (uint32_t)strlen(name)) & kUifwkI18nKeyMask;
}

class I18nForwarding : public ::testing::Test {
  protected:
    void SetUp() override {
        image = TableBuilder().named("ok", "OK").named("later", "Remind me later", 30).build();
        Uifwk_I18n_SysLocaleSetTable(as_table(image));
    }
    void TearDown() override { Uifwk_I18n_SysLocaleSetTable(nullptr); }
    std::vector<uint8_t> image;
};

TEST_F(I18nForwarding, BothRoadsCopyTheSameTexts) {
    const uint32_t later = prv_key("later");
    EXPECT_STREQ(Ov_I18n_SysText(later), "Remind me later");
    EXPECT_EQ(Ov_I18n_SysLocaleGetTextPtr(later), Ov_I18n_SysText(later));
    EXPECT_EQ(Ov_I18n_SysText(12345), nullptr);
    using Copy = eOvStatus (*)(uint32_t, uint32_t, char *);
    Copy copies[] = {
        [](uint32_t id, uint32_t size, char *b) { return Ov_I18n_SysTextCopy(id, size, b); },
        Ov_I18n_SysLocaleCopyText};
    struct Case {
        uint32_t id, size;
        eOvStatus status;
        const char *text; // the buffer afterwards
    } cases[] = {
        {later, 32, kov_ok, "Remind me later"},
        {later, 16, kov_ok, "Remind me later"},    // exactly text and terminator
        {later, 15, kov_no_mem, "Remind me late"}, // cut, the last byte forced to zero
        {later, 1, kov_no_mem, ""},
        {12345, 32, kov_invalid_handle, "untouched"},
    };
    for (Copy copy : copies) {
        for (const Case &c : cases) {
            char buffer[32];
            strcpy(buffer, "untouched");
            EXPECT_EQ(copy(c.id, c.size, buffer), c.status) << c.size;
            EXPECT_STREQ(buffer, c.text) << c.size;
        }
    }
}

TEST_F(I18nForwarding, KeysLengthsAndCounts) {
    for (auto find : {Ov_I18n_SysTextKeyByName, Ov_I18n_SysLocaleFindId}) {
        EXPECT_EQ(find("_ok"), (int32_t)prv_key("ok"));
        EXPECT_EQ(find("_absent"), -1);
        EXPECT_EQ(find("_"), -1);
        EXPECT_EQ(find("ok"), -1); // not a named reference
    }
    EXPECT_EQ(Ov_I18n_FindStringIdByKey(as_table(image), "_later"), (int32_t)prv_key("later"));
    for (auto max_length : {Ov_I18n_SysTextMaxLength, Ov_I18n_SysLocaleGetMaxLength}) {
        uint32_t length = 0;
        EXPECT_EQ(max_length(prv_key("later"), &length), kov_ok);
        EXPECT_EQ(length, 30u);
        EXPECT_EQ(max_length(12345, &length), kov_invalid_param);
    }
    EXPECT_EQ(Ov_I18n_SysStringCount(), 38u);
    EXPECT_EQ(Ov_I18n_SysStringCountToolkit(), 38u);
    // Without a system table nothing is found.
    Uifwk_I18n_SysLocaleSetTable(nullptr);
    EXPECT_EQ(Ov_I18n_SysTextKeyByName("_ok"), -1);
    EXPECT_EQ(Ov_I18n_SysLocaleGetTextPtr(prv_key("ok")), nullptr);
    char buffer[8];
    EXPECT_EQ(Ov_I18n_SysLocaleCopyText(prv_key("ok"), sizeof buffer, buffer), kov_invalid_handle);
}

TEST_F(I18nForwarding, SystemTextWithItsLength) {
    char buffer[8];
    int32_t length = -1;
    EXPECT_EQ(Ov_I18n_SysLocaleGetText(prv_key("ok"), buffer, sizeof buffer, &length), kov_ok);
    EXPECT_STREQ(buffer, "OK");
    EXPECT_EQ(length, 2);
    // Too small: 2, and the length still says how much room the text needs.
    EXPECT_EQ(Ov_I18n_SysLocaleGetText(prv_key("later"), buffer, sizeof buffer, &length), 2);
    EXPECT_EQ(length, 15);
    length = -1;
    EXPECT_EQ(Ov_I18n_SysLocaleGetText(12345, buffer, sizeof buffer, &length), 1);
    EXPECT_EQ(length, -1);
}

// A named reference of a view goes to its resolved form and then to the text, through the app
// table first and the system table after it.
TEST_F(I18nForwarding, AppTablesThroughTheForwarding) {
    std::vector<uint8_t> app = TableBuilder().named("title", "Timer").build();
    char buffer[32];
    strcpy(buffer, "_title");
    int32_t length = (int32_t)strlen(buffer);
    ASSERT_EQ(Ov_I18n_GetText(as_table(app), &length, sizeof buffer, buffer), 0);
    EXPECT_EQ(buffer[0], '~');
    ASSERT_EQ(Ov_I18n_GetText(as_table(app), &length, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "Timer");
    EXPECT_STREQ(Ov_I18n_GetLocaleTableEntry(as_table(app), prv_key("title")), "Timer");
    uint32_t max = 0;
    EXPECT_EQ(Ov_I18n_GetMaxLength(as_table(app), prv_key("title"), &max), 0);
    EXPECT_EQ(max, 5u);
    length = 6;
    EXPECT_EQ(Ov_I18n_GetTextMaxLength(as_table(app), &length, "_title"), 0);
    EXPECT_EQ(length, 10); // never below the resolved form
    uint32_t codes[] = {kUifwkLocaleDeDe};
    Uifwk_I18n_LocaleList list = {1, codes};
    EXPECT_TRUE(Ov_I18n_IsInList(kUifwkLocaleDeDe, &list));
    EXPECT_FALSE(Ov_I18n_IsInList(kUifwkLocaleEnUs, &list));
}

std::vector<uint8_t> prv_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// The built system tables: the month names have fixed ids in every locale.
TEST_F(I18nForwarding, BuiltSystemTablesByLocale) {
    constexpr uint32_t kJanuary = 0x0117FC04;
    struct Case {
        const char *file;
        const char *january;
    } cases[] = {{"en_US.bin", "January"}, {"de_DE.bin", "Januar"}};
    for (const Case &c : cases) {
        std::vector<uint8_t> table =
            prv_read(std::string(OV_RUN_DIR) + "/Resources/system/lang/" + c.file);
        ASSERT_GT(table.size(), 4u) << c.file;
        Uifwk_I18n_SysLocaleSetTable(as_table(table));
        char buffer[32];
        ASSERT_EQ(Ov_I18n_SysLocaleCopyText(kJanuary, sizeof buffer, buffer), kov_ok) << c.file;
        EXPECT_STREQ(buffer, c.january);
        Uifwk_I18n_SysLocaleSetTable(nullptr);
    }
}

TEST_F(I18nForwarding, LocaleCodesRowsAndTableChecks) {
    char text[6];
    ASSERT_EQ(Ov_I18n_LocaleCodeToText(0x656E7573, text), kov_ok); // "en" "us"
    EXPECT_STREQ(text, "en_us");
    EXPECT_EQ(Ov_I18n_LocaleCodeToText(0, nullptr), kov_invalid_param);
    uint32_t code = 0;
    EXPECT_EQ(Ov_I18n_LocaleFindEntry(0, nullptr, &code), nullptr);
    EXPECT_EQ(Ov_I18n_ValidateTable(image.data(), (uint32_t)image.size()), kov_ok);
    EXPECT_NE(Ov_I18n_ValidateTable(image.data(), 3), kov_ok);
}

} // namespace
