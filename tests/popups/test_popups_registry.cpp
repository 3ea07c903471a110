// The popup registry's table and shortcuts, the routing rows that need no queued popup, and the
// bounded reading of record texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "appmgmt/appmgmt_test_support.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_notif_center_private.h"
#include "popups/popup_notif_common_private.h"
#include "services/settings/ov_system_settings.h"

namespace {

// The settings store on a test file system, for the mode-button setting.
const bool s_ready = apptest::install_system();

TEST(PopupRegistry, TableRowsAndIdsRoundTrip) {
    struct Row {
        uint8_t id;
        const char *name;
        uint8_t priority;
        uint64_t size;
    };
    const Row rows[] = {
        {0, "Template", 99, 0},       {3, "Notif-Center", 11, 104},
        {4, "Call", 2, 88},           {12, "Charger fault", 6, 0},
        {17, "NotifSingle", 4, 688},  {18, "NotifReplyError", 5, 64},
        {19, "AlertSingle", 4, 688},  {23, "Dictation", 1, 176},
        {28, "AOD Off Hours", 11, 0}, {31, "Quick Settings", 11, 12},
        {34, "KelNudge", 8, 0},
    };
    for (const Row &row : rows) {
        const PopupDescriptor *d = Ovgui_Popups_GetPopupById(row.id);
        ASSERT_NE(d, nullptr) << (int)row.id;
        EXPECT_STREQ(d->name, row.name);
        EXPECT_EQ(d->defaultPriority, row.priority) << row.name;
        EXPECT_EQ(d->privateSize, row.size) << row.name;
        EXPECT_EQ(Ovgui_Popups_GetPopupId(d), row.id) << row.name;
    }
    // Every kind has what the manager requires of it.
    for (uint8_t id = 0; id < kPopupCount; id++) {
        const PopupDescriptor *d = Ovgui_Popups_GetPopupById(id);
        ASSERT_NE(d, nullptr);
        EXPECT_NE(d->viewPath, nullptr) << d->name;
        EXPECT_NE(d->viewEvent, nullptr) << d->name;
        EXPECT_LE(d->privateSize, 700u) << d->name;
    }
    EXPECT_EQ(Ovgui_Popups_GetPopupById(35), nullptr);
    // A descriptor that is not in the table reads as "Template".
    PopupDescriptor copy = *Ovgui_Popups_GetPopupById(kPopupIdNotifSingle);
    EXPECT_EQ(Ovgui_Popups_GetPopupId(&copy), 0u);
    EXPECT_EQ(Ovgui_Popups_GetPopupId(nullptr), 0u);
    // The two notification kinds share their handlers and differ in their views.
    const PopupDescriptor *single = Ovgui_Popups_GetPopupById(kPopupIdNotifSingle);
    const PopupDescriptor *alert = Ovgui_Popups_GetPopupById(kPopupIdAlertSingle);
    EXPECT_EQ(single->noticeAction, alert->noticeAction);
    EXPECT_EQ(single->viewEvent, alert->viewEvent);
    EXPECT_STREQ(single->viewPath(nullptr, nullptr), "./Resources/popups/popup_notif_single.gui");
    EXPECT_STREQ(alert->viewPath(nullptr, nullptr), "./Resources/popups/popup_notif_alert.gui");
    EXPECT_STREQ(Ovgui_Popups_GetPopupById(kPopupIdNotifCenter)->viewPath(nullptr, nullptr),
                 "./Resources/popups/popup_notif_center.gui");
}

TEST(PopupRegistry, ShortcutsFixedAndChosenBySetting38) {
    ASSERT_TRUE(s_ready);
    EXPECT_STREQ(Ovgui_Popups_GetShortcut(0)->name, "Template");
    EXPECT_STREQ(Ovgui_Popups_GetShortcut(1)->name, "PinPad");
    EXPECT_STREQ(Ovgui_Popups_GetShortcut(7)->name, "Notif-Center");
    EXPECT_STREQ(Ovgui_Popups_GetShortcut(9)->name, "ModeHoldSelect");
    EXPECT_EQ(Ovgui_Popups_GetShortcut(10), nullptr);
    const struct {
        int32_t setting;
        const char *name; // null: an app launch, no popup
    } cases[] = {{0, "ModeHoldSelect"}, {2, "Payment"}, {3, "Quick Settings"}, {4, "Music"},
                 {5, "Notif-Center"},   {7, nullptr},   {11, nullptr}};
    for (const auto &c : cases) {
        ASSERT_EQ(OvSystemSettings_Put_Primitive((OvSystemSettingId)38, c.setting), kov_ok);
        const PopupDescriptor *d = Ovgui_Popups_GetShortcut(2);
        if (!c.name) {
            EXPECT_EQ(d, nullptr) << c.setting;
        } else {
            ASSERT_NE(d, nullptr) << c.setting;
            EXPECT_STREQ(d->name, c.name);
        }
    }
    // The voice assistant on mode hold overrides the popup settings, not the app launches.
    Ovgui_Popups_SetVoiceAssistantOnModeHold(true);
    ASSERT_EQ(OvSystemSettings_Put_Primitive((OvSystemSettingId)38, 3), kov_ok);
    EXPECT_STREQ(Ovgui_Popups_GetShortcut(2)->name, "VoiceAssistant");
    ASSERT_EQ(OvSystemSettings_Put_Primitive((OvSystemSettingId)38, 7), kov_ok);
    EXPECT_EQ(Ovgui_Popups_GetShortcut(2), nullptr);
    Ovgui_Popups_SetVoiceAssistantOnModeHold(false);
}

TEST(PopupRegistry, RequestsRefuseBadTargetsAndRefusedLaunchesAreNotSuccesses) {
    EXPECT_EQ(Ovgui_Popups_RequestPopup(nullptr, 35, 0, 255, nullptr), 1u);
    EXPECT_EQ(Ovgui_Popups_NotifyPopup(nullptr, 200, 1), 1u);
    EXPECT_EQ(Ovgui_Popups_ReleasePopup(nullptr, kPopupIdCall, nullptr), 1u); // not queued
    EXPECT_EQ(Ovgui_Popups_QueryPopupBelow(nullptr, kPopupIdCall, nullptr), 1u);
    // A launch the launcher did not take is not reported as a success.
    EXPECT_NE(Ovgui_Popups_LaunchApp(nullptr, nullptr, 0), 0u);
    const uint8_t unknown[16] = {1, 2, 3};
    EXPECT_NE(Ovgui_Popups_LaunchApp(unknown, nullptr, 0), 0u);
}

TEST(PopupRegistry, OpenedNotificationRecordIsTakenOnce) {
    Ovgui_Popups_SetOpenedNotifRecord(0x40000007);
    EXPECT_FALSE(Ovgui_Popups_TakeOpenedNotifRecord(0x40000008));
    EXPECT_TRUE(Ovgui_Popups_TakeOpenedNotifRecord(0x40000007));
    EXPECT_FALSE(Ovgui_Popups_TakeOpenedNotifRecord(0x40000007));
}

TEST(PopupRouting, RowsThatNeedNoQueuedPopup) {
    uint8_t payload[12] = {0};
    // Pairing results reach "confirm" only after a pairing code was shown, once.
    EXPECT_EQ(Ovgui_Popups_RouteSystemMessage(4, 2, payload), 12u);
    EXPECT_EQ(Ovgui_Popups_RouteSystemMessage(4, 0, payload), 8u);
    EXPECT_EQ(Ovgui_Popups_RouteSystemMessage(4, 3, payload), 8u);
    EXPECT_EQ(Ovgui_Popups_RouteSystemMessage(4, 2, payload), 12u);
    const struct {
        int16_t type, subtype;
        uint32_t result;
    } rows[] = {{60, 0, 12},
                {94, 3, 8},
                {4, 9, 12},
                {8, 1, 12},
                {31, 5, 12},
                {68, 1, 12},
                {105, 9, 12},
                {73, 0, 12},
                {1234, 0, 12},
                // the wallet: off and on wrist pass on; the reader without an open wallet and a
                // command result of another command are not taken
                {47, 5, 12},
                {47, 6, 12},
                {47, 1, 12},
                {47, 12, 12},
                // a calibration result with nothing queued is still consumed; another debug
                // subtype is not
                {8, 132, 8},
                {59, 41, 12}};
    for (const auto &row : rows) {
        EXPECT_EQ(Ovgui_Popups_RouteSystemMessage(row.type, row.subtype, payload), row.result)
            << row.type << "/" << row.subtype;
    }
}

// The centre's status bar: sleep mode outranks do-not-disturb.
TEST(NotifCenterStatusBar, ValueFollowsDoNotDisturbAndSleepMode) {
    const struct {
        int32_t dnd, sleep, value;
    } rows[] = {{0, 0, 1}, {1, 0, 5}, {0, 1, 9}, {1, 1, 9}};
    for (const auto &row : rows) {
        ASSERT_EQ(OvSystemSettings_Put_Primitive(kov_system_setting_dnd_enabled, row.dnd), kov_ok);
        uint32_t sleep[5] = {(uint32_t)row.sleep, 0, 0, 0, 0};
        ASSERT_EQ(OvSystemSettings_Put(kov_system_setting_sleepmode_enabled, sleep, sizeof sleep),
                  kov_ok);
        EXPECT_EQ(NotifCenter_StatusBarValue(), row.value) << row.dnd << "/" << row.sleep;
    }
    uint32_t off[5] = {};
    OvSystemSettings_Put(kov_system_setting_sleepmode_enabled, off, sizeof off);
    OvSystemSettings_Put_Primitive(kov_system_setting_dnd_enabled, 0);
}

TEST(NotifContent, RecordTextsAreBoundedByTheDestination) {
    // A field longer than the buffer is cut to it and the rest of the field is skipped, so the
    // stream stands after the field; trailing blanks go.
    std::string field(2500, 'x');
    field += "tail";
    std::string bytes = field + "NEXT";
    pb_istream_t stream = pb_istream_from_buffer((const pb_byte_t *)bytes.data(), field.size());
    char buffer[2000];
    memset(buffer, 0x55, sizeof buffer);
    ASSERT_TRUE(PopupNotifCommon_ReadString(&stream, buffer, sizeof buffer));
    EXPECT_EQ(strlen(buffer), sizeof buffer - 1);
    EXPECT_EQ(stream.bytes_left, 0u);

    const char text[] = "Lunch at six  \r\n";
    stream = pb_istream_from_buffer((const pb_byte_t *)text, sizeof text - 1);
    ASSERT_TRUE(PopupNotifCommon_ReadString(&stream, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "Lunch at six");
}

TEST(NotifContent, AgeIsRelativeUpToAnHourThenATime) {
    char recent[100], older[100], future[100], now_text[100];
    const uint32_t now = 1800000000;
    PopupNotifCommon_FormatAge(now - 59 * 60, now, recent, sizeof recent);
    PopupNotifCommon_FormatAge(now - 61 * 60, now, older, sizeof older);
    PopupNotifCommon_FormatAge(now + 100, now, future, sizeof future);
    EXPECT_NE(std::string(recent), std::string(older));
    EXPECT_NE(strchr(older, ':'), nullptr) << older; // a time of day
    EXPECT_EQ(strchr(recent, ':'), nullptr) << recent;
    PopupNotifCommon_FormatAge(now, now, now_text, sizeof now_text);
    EXPECT_STREQ(future, now_text); // a future time counts as now
}

} // namespace
