// The switcher's choice of clock face over a real app database: the user's choice first (so a
// sideloaded clock runs beside a built-in one), then a built-in clock face, the last clock that
// ran and any clock face; the runtime's own built-in app is never taken for one.
#include <gtest/gtest.h>

#include "../appmgmt/appmgmt_test_support.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/switcher_private.h"

namespace {

const bool s_ready = apptest::install_system();

OvUuid prv_uuid(uint8_t tag) {
    OvUuid uuid = {};
    for (uint8_t &b : uuid.bytes) b = tag;
    return uuid;
}

class SwitcherClock : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(s_ready);
        apptest::fresh_database();
        add(kBuiltinClock, 0xB1, kOvAppTypeClockFace, true);
        add(kSideloadedClock, 0x51, kOvAppTypeClockFace, false);
        add(kPlainApp, 0xA1, kOvAppTypeApp, false);
        choose(kov_system_setting_user_selected_clockface, nullptr);
        choose(kov_system_setting_active_clockface, nullptr);
    }
    void add(uint32_t id, uint8_t tag, uint8_t type, bool builtin) {
        OvUuid uuid = prv_uuid(tag);
        // As the app manager registers its built-in apps: the lock level that the install's
        // beginning keeps is given back before the end.
        Ovsys_Appmgr_Lock();
        ASSERT_EQ(Ovsys_Appmgr_BeginInstall(id, &uuid, type), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetBuiltin(id, builtin ? 1 : 0), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetSideloaded(id, builtin ? 0 : 1), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetUuid(id, &uuid), kov_ok);
        ASSERT_EQ(Ovsys_Appmgr_SetAppType(id, type), kov_ok);
        Ovsys_Appmgr_Unlock();
        ASSERT_EQ(Ovsys_Appmgr_FinishInstall(id), kov_ok);
        Ovsys_Appmgr_Unlock();
        ASSERT_TRUE(Ovsys_Appmgr_IsAppInstalled(id));
    }
    // A clock setting holds the UUID; none goes back to the all-zero default.
    void choose(OvSystemSettingId setting, const OvUuid *uuid) {
        if (uuid)
            ASSERT_EQ(OvSystemSettings_Put(setting, uuid, sizeof *uuid), kov_ok);
        else
            OvSystemSettings_StoreForget(OvSystemSettings_FindDefinition(setting));
    }
    static constexpr uint32_t kBuiltinClock = 20, kSideloadedClock = 21, kPlainApp = 22;
};

TEST_F(SwitcherClock, TheUsersChoiceComesBeforeABuiltInClockFace) {
    // Nothing chosen: the built-in clock face.
    EXPECT_EQ(UpdateClockID(nullptr), kBuiltinClock);
    OvUuid sideloaded = prv_uuid(0x51);
    choose(kov_system_setting_user_selected_clockface, &sideloaded);
    EXPECT_EQ(UpdateClockID(nullptr), kSideloadedClock);
    // A choice that is no clock face, or no installed app, does not count.
    OvUuid plain = prv_uuid(0xA1), gone = prv_uuid(0x77);
    for (const OvUuid *choice : {&plain, &gone}) {
        choose(kov_system_setting_user_selected_clockface, choice);
        EXPECT_EQ(UpdateClockID(nullptr), kBuiltinClock);
    }
}

TEST_F(SwitcherClock, WithoutABuiltInClockTheLastOneOrAnyClockFaceRuns) {
    ASSERT_EQ(Ovsys_Appmgr_RemoveApp(kBuiltinClock), kov_ok);
    OvUuid sideloaded = prv_uuid(0x51);
    choose(kov_system_setting_active_clockface, &sideloaded);
    EXPECT_EQ(UpdateClockID(nullptr), kSideloadedClock);
    choose(kov_system_setting_active_clockface, nullptr);
    EXPECT_EQ(UpdateClockID(nullptr), kSideloadedClock);
    ASSERT_EQ(Ovsys_Appmgr_RemoveApp(kSideloadedClock), kov_ok);
    // Only the runtime's built-in app is left of type 17: no clock at all.
    EXPECT_EQ(UpdateClockID(nullptr), kSwitcherAppNone);
    EXPECT_TRUE(Switcher_IsAppClock(111));
}

TEST_F(SwitcherClock, AppManagerEventsThatWaitAreAnsweredAndOthersAreNot) {
    // Codes 0, 4 and 6 are answered 0 and go no further; an unknown code is consumed.
    for (int16_t code : {0, 4, 6}) EXPECT_EQ(Switcher_AppMgr(nullptr, code, nullptr), 0u) << code;
    EXPECT_EQ(Switcher_AppMgr(nullptr, 12, nullptr), kOvMsgConsumed);
    EXPECT_FALSE(Switcher_IsAppClock(kOvAppIdNone - 1));
}

} // namespace
