// The assistant, dictation, alert and music popups' registry rows and the rules that need no
// shown popup: view choice by setting, languages, error codes, item kinds, repeat days and the
// fitting of track texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appmgmt/appmgmt_test_support.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_dictation_private.h"
#include "popups/popup_expired_alert_private.h"
#include "popups/popup_music_private.h"
#include "popups/popup_voice_assistant_private.h"
#include "services/settings/ov_system_settings.h"
#include "toolkit/i18n/uifwk_i18n.h"

namespace {

const bool s_ready = apptest::install_system();

TEST(MediaPopups, RegistryRowsCarryTheirHandlersAndSizes) {
    const struct {
        uint8_t id;
        const char *name;
        uint8_t priority;
        uint64_t size;
    } rows[] = {{kPopupIdExpired, "Expired", 3, 16},
                {kPopupIdDictation, "Dictation", 1, 176},
                {kPopupIdVoiceAssistant, "VoiceAssistant", 11, 96},
                {kPopupIdVaAlertError, "VAAlertError", 3, 144},
                {kPopupIdMicConfig, "MicConfig", 3, 4},
                {kPopupIdMusic, "Music", 11, 32}};
    for (const auto &row : rows) {
        const PopupDescriptor *d = Ovgui_Popups_GetPopupById(row.id);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->name, row.name);
        EXPECT_EQ(d->defaultPriority, row.priority) << row.name;
        EXPECT_EQ(d->privateSize, row.size) << row.name;
        EXPECT_NE(d->noticeAction, nullptr) << row.name;
    }
    EXPECT_STREQ(Ovgui_Popups_GetPopupById(kPopupIdVaAlertError)->viewPath(nullptr, nullptr),
                 "./Resources/popups/popup_voice_assistant_error.gui");
    // Without a queued popup the expired alerts have nothing to show.
    EXPECT_EQ(Ovgui_Popups_GetPopupById(kPopupIdExpired)->viewPath(nullptr, nullptr), nullptr);
}

TEST(MediaPopups, AssistantShowsTheSetupViewUntilSetUp) {
    ASSERT_TRUE(s_ready);
    const PopupDescriptor *va = Ovgui_Popups_GetPopupById(kPopupIdVoiceAssistant);
    const struct {
        uint32_t status[2];
        const char *view;
    } cases[] = {{{1, 0}, "./Resources/popups/popup_voice_assistant_setup.gui"},
                 {{0, 1}, "./Resources/popups/popup_voice_assistant_setup.gui"},
                 {{1, 1}, "./Resources/popups/popup_voice_assistant_main.gui"}};
    for (const auto &c : cases) {
        ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_va_status, c.status, sizeof c.status),
                  kov_ok);
        EXPECT_STREQ(va->viewPath(nullptr, nullptr), c.view) << c.status[0] << c.status[1];
    }
}

TEST(MediaPopups, DictationLanguagesAndServiceErrors) {
    const struct {
        uint32_t locale;
        uint32_t index;
    } languages[] = {{Uifwk_I18n_PackLocale('e', 'n', 'u', 's'), 1},
                     {Uifwk_I18n_PackLocale('d', 'e', 'D', 'E'), 4},
                     {Uifwk_I18n_PackLocale('z', 'h', 't', 'w'), 11},
                     {Uifwk_I18n_PackLocale('f', 'i', 'f', 'i'), 0},
                     {0, 0}};
    for (const auto &l : languages) EXPECT_EQ(Dictation_LanguageOf(l.locale), l.index) << l.locale;
    const uint32_t errors[] = {0, 3, 0, 1, 3, 0, 2, 0};
    for (int32_t e = 0; e < 8; e++) EXPECT_EQ(Dictation_ErrorOf(e), errors[e]) << e;
    EXPECT_EQ(Dictation_ErrorOf(-1), 0u);
    // The interface refuses everything before the popups have started.
    EXPECT_EQ(Dictation_ShowWithCallback(1, nullptr, languages[0].locale, true), 18u);
}

TEST(MediaPopups, ExpiredItemKindsAndAnUnknownAlarmType) {
    sOvExpiredItem item = {};
    EXPECT_EQ(PopupExpired_KindCode(&item), 3) << "a countdown timer has no alarm id";
    item.alarm.alarm_id = 0x100000001ull;
    const uint8_t kinds[] = {1, 2, 5, 4};
    for (uint32_t type = 0; type < 4; type++) {
        item.alarm.type = type;
        EXPECT_EQ(PopupExpired_KindCode(&item), kinds[type]) << type;
    }
    // A table entry with a type the assistant does not know rings as a plain alarm.
    item.alarm.type = 9;
    EXPECT_EQ(PopupExpired_KindCode(&item), 1);
}

TEST(MediaPopups, AssistantRepeatDaysAreReversed) {
    const struct {
        uint32_t days;
        uint16_t flags;
    } cases[] = {{0x7F, 0xFF}, {0x01, 0xC0}, {0x40, 0x81}, {0x180, 0x80}, {0x05, 0xD0}};
    for (const auto &c : cases) EXPECT_EQ(PopupVa_RepeatFlags(c.days), c.flags) << c.days;
}

TEST(MediaPopups, TrackTextsCutOnCharacterBoundaries) {
    // 33 three-byte characters and one byte: 100 bytes with the terminator.
    std::string full;
    for (int i = 0; i < 33; i++) full += "\xE2\x82\xAC"; // euro signs
    char text[100];
    memset(text, 0, sizeof text);
    memcpy(text, full.data(), 99);
    PopupMusic_FitText(text, sizeof text, true);
    size_t n = strlen(text);
    ASSERT_LT(n, sizeof text);
    EXPECT_EQ(std::string(text + n - 3), "\xE2\x80\xA6");
    EXPECT_EQ((n - 3) % 3, 0u) << "no euro sign is cut in two";

    // An incomplete sequence at the end goes; an untruncated text gets no ellipsis.
    char cut[16] = "ab\xE2\x82";
    PopupMusic_FitText(cut, sizeof cut, false);
    EXPECT_STREQ(cut, "ab");
    char plain[16] = "Song";
    PopupMusic_FitText(plain, sizeof plain, false);
    EXPECT_STREQ(plain, "Song");
}

} // namespace
