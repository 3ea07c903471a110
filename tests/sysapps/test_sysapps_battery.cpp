// Battery library: clients by (callback, user data), the owner's subscriptions following the
// union of the clients' masks, and the fan-out of the real battery and charger services.
#include <gtest/gtest.h>

#include <vector>

#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "sysapps/lib/ov_apps_lib_battery.h"
#include "sysapps_lib_support.h"

namespace {

const bool s_ready = libtest::install();

struct Call {
    uint8_t level;
    uint32_t charger;
    void *user;
};
std::vector<Call> s_calls;
void record(uint8_t level, uint32_t charger, void *user) {
    s_calls.push_back({level, charger, user});
}

// Passes everything the services posted to the owner's queue through the library.
void pump(libtest::App &app) {
    for (const auto &m : app.drain())
        Ovapps_Lib_BatteryEvent(&app.context, m.type, m.subtype, nullptr);
}

class Battery : public ::testing::Test {
  protected:
    void SetUp() override {
        gluetest::reset();
        s_calls.clear();
        ASSERT_EQ(Ovapps_Lib_BatteryInit(&app.context), kov_ok);
    }
    void TearDown() override { Ovapps_Lib_BatteryUninit(&app.context); }
    libtest::App app;
};

TEST_F(Battery, ClientsFollowTheirMasks) {
    int a = 0, b = 0;
    ASSERT_EQ(Ov_Battery_SetLevel(40), kov_ok);
    ASSERT_EQ(Ovapps_Lib_BatteryRegisterCallback(app.toolkit.instance, record, &a, 1, true),
              kov_ok);
    ASSERT_EQ(s_calls.size(), 1u); // called now with the level just read
    EXPECT_EQ(s_calls[0].level, 40);
    // Same pair again: one client, the new mask.
    ASSERT_EQ(Ovapps_Lib_BatteryRegisterCallback(app.toolkit.instance, record, &a, 2, false),
              kov_ok);
    ASSERT_EQ(Ovapps_Lib_BatteryRegisterCallback(app.toolkit.instance, record, &b, 3, false),
              kov_ok);
    app.drain();
    s_calls.clear();
    ASSERT_EQ(Ov_Battery_SetLevel(55), kov_ok);
    pump(app);
    ASSERT_EQ(s_calls.size(), 1u); // only b listens to levels
    EXPECT_EQ(s_calls[0].user, &b);
    EXPECT_EQ(s_calls[0].level, 55);
    // The redraw request reached the owner's queue.
    EXPECT_EQ(Ovapps_Lib_BatteryEvent(&app.context, kov_msg_charger, 4, nullptr), kov_ok);
    EXPECT_EQ(Ovapps_Lib_BatteryEvent(&app.context, 99, 0, nullptr), kov_invalid_param);
    s_calls.clear();
    EXPECT_EQ(Ovapps_Lib_BatteryEvent(&app.context, kov_msg_charger, 1, nullptr), kov_ok);
    EXPECT_EQ(s_calls.size(), 2u); // a (mask 2) and b (mask 3)
}

TEST_F(Battery, TheLastLevelClientUnsubscribes) {
    int a = 0;
    ASSERT_EQ(Ovapps_Lib_BatteryRegisterCallback(app.toolkit.instance, record, &a, 1, false),
              kov_ok);
    app.drain();
    ASSERT_EQ(Ovapps_Lib_BatteryUnregisterCallback(app.toolkit.instance, record, &a), kov_ok);
    ASSERT_EQ(Ov_Battery_SetLevel(60), kov_ok);
    for (const auto &m : app.drain()) EXPECT_NE(m.type, kov_msg_battery);
    EXPECT_EQ(Ovapps_Lib_BatteryUnregisterCallback(app.toolkit.instance, record, &a),
              kov_not_found);
    EXPECT_EQ(Ovapps_Lib_BatteryRegisterCallback(app.toolkit.instance, record, &a, 4, false),
              kov_invalid_param);
}

TEST(BatteryUninitialised, CallsBeforeInitAreRefused) {
    uint8_t level = 0;
    EXPECT_EQ(Ovapps_Lib_BatteryGetBatteryPercent(&level), kov_list_corrupt);
    EXPECT_EQ(Ovapps_Lib_BatteryEvent(nullptr, kov_msg_battery, 0, nullptr), kov_list_corrupt);
}

} // namespace
