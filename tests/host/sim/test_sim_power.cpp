// Heart-rate readings, battery levels and charger events as their subscribers receive them.
#include <gtest/gtest.h>

#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_hrm.h"
#include "sim_test_support.h"

using simtest::Msg;
using simtest::Queue;

TEST(Hrm, ReadingsAreEncodedWithTheirQualityFlags) {
    simtest::FakeClock clock;
    Queue client;
    // Set before the client registers, because registration sends whatever reading is current. The
    // reading outlives a test, so an earlier one could otherwise decide the first message.
    Ov_Hrm_SetHeartRate(65);
    ASSERT_EQ(Ov_Hrm_RegisterClient(client.handle()), kov_ok);
    auto first = client.drain(); // the current reading at once: 65 bpm
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].type, kov_msg_hrm);
    EXPECT_EQ(first[0].subtype, kOvHrmReadingSubtype);
    EXPECT_EQ(first[0].value, simtest::FakeClock::utc);
    EXPECT_EQ(first[0].as<uint32_t>(), 0x110241u);

    // A word is the low byte of the reading with flag bits above it. For 45 and 49 those bits are
    // 0x901, from 50 to 254 they are 0x1102, and 255 gets 0x100. 0x148 is cut to 0x48, which is
    // 72, so it yields the same word as 72.
    struct Case {
        uint32_t bpm, word;
    } cases[] = {
        {45, 0x9012D},   {49, 0x90131},  {50, 0x110232},    {72, 0x110248},
        {254, 0x1102FE}, {255, 0x100FF}, {0x148, 0x110248}, // only the low 8 bits are the reading
    };
    for (const auto &c : cases) {
        ASSERT_EQ(Ov_Hrm_SetHeartRate(c.bpm), kov_ok);
        auto got = client.drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].payload.size(), 4u);
        EXPECT_EQ(got[0].as<uint32_t>(), c.word) << c.bpm;
        EXPECT_EQ(Ov_Hrm_GetHeartRate(), (uint8_t)c.bpm);
    }

    Ov_Hrm_UnregisterClient();
    // Success only means the reading was stored; it does not depend on anyone receiving it.
    EXPECT_EQ(Ov_Hrm_SetHeartRate(80), kov_ok);
    EXPECT_TRUE(client.drain().empty());
}

TEST(Hrm, StartAndStopReachTheControlClientWhenThereIsOne) {
    // Without a control client the requests are dropped quietly.
    Ov_Hrm_RegisterSimControlQueue(0);
    EXPECT_EQ(Ov_Hrm_Start(), kov_ok);

    Queue control;
    Ov_Hrm_RegisterSimControlQueue(control.handle());
    EXPECT_EQ(Ov_Hrm_Start(), kov_ok);
    EXPECT_EQ(Ov_Hrm_Stop(), kov_ok);
    auto got = control.drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, kov_msg_hrm);
    // The subtype alone tells the two requests apart: 0 for start, 1 for stop, in the order of the
    // calls.
    EXPECT_EQ(got[0].subtype, 0);
    EXPECT_EQ(got[1].subtype, 1);
    EXPECT_TRUE(got[1].payload.empty());
    // Handle 0 detaches the control client. The queue is a local, so the registration must not
    // outlast the test.
    Ov_Hrm_RegisterSimControlQueue(0);
}

TEST(Battery, SubscribersGetTheLevelAtOnceAndOnEveryChange) {
    Queue a, b;
    EXPECT_EQ(Ov_Battery_RegisterClient(0), kov_invalid_param);
    // The 50 expected below is left-over shared state, which is why the battery tests set the
    // level back to 50 before they end.
    ASSERT_EQ(Ov_Battery_RegisterClient(a.handle()), kov_ok);
    ASSERT_EQ(Ov_Battery_RegisterClient(a.handle()), kov_ok); // once only
    ASSERT_EQ(Ov_Battery_RegisterClient(b.handle()), kov_ok);
    auto first = a.drain();
    ASSERT_EQ(first.size(), 2u); // one level per registration call
    EXPECT_EQ(first[0].type, kov_msg_battery);
    EXPECT_EQ(first[0].as<uint16_t>(), 50);
    // Throws away the level sent at registration, so that the loop counts only changes.
    b.drain();

    // The level is cut to 8 bits before the range check: 356 is 0x164, which leaves 100 and
    // passes, while 101 stays 101 and is refused. The order of the cases matters, as the refused
    // one expects the 80 stored just before it.
    struct Case {
        uint32_t level;
        eOvStatus status;
        uint8_t stored;
    } cases[] = {
        {80, kov_ok, 80}, {101, kov_invalid_param, 80}, {356, kov_ok, 100}, {0, kov_ok, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(Ov_Battery_SetLevel(c.level), c.status) << c.level;
        EXPECT_EQ(Ov_Battery_GetLevel(), c.stored);
        auto got = a.drain();
        if (c.status != kov_ok) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u); // once, though registered twice
        EXPECT_EQ(got[0].payload.size(), 2u);
        EXPECT_EQ(got[0].as<uint16_t>(), c.stored);
        EXPECT_EQ(b.drain().size(), 1u);
    }

    EXPECT_EQ(Ov_Battery_UnregisterClient(a.handle()), kov_ok);
    // The second registration added no entry, so a single removal was enough.
    EXPECT_EQ(Ov_Battery_UnregisterClient(a.handle()), kov_not_found);
    EXPECT_EQ(Ov_Battery_UnregisterClient(-1), kov_invalid_param);
    Ov_Battery_SetLevel(50);
    EXPECT_TRUE(a.drain().empty());
    EXPECT_EQ(b.drain().size(), 1u);
    Ov_Battery_UnregisterClient(b.handle());
}

TEST(Battery, AFullSubscriberOnlyMissesTheMessage) {
    // Room for one message, which the level sent at registration takes up. The later change to 70
    // therefore cannot be posted here, yet it must still succeed and reach the other subscriber.
    Queue tiny(1);
    Queue other;
    ASSERT_EQ(Ov_Battery_RegisterClient(tiny.handle()), kov_ok); // fills it
    ASSERT_EQ(Ov_Battery_RegisterClient(other.handle()), kov_ok);
    other.drain();
    EXPECT_EQ(Ov_Battery_SetLevel(70), kov_ok);
    // The old 50 is still waiting: a message that finds no room is lost and does not replace the
    // one before it.
    EXPECT_EQ(tiny.drain()[0].as<uint16_t>(), 50);
    EXPECT_EQ(other.drain()[0].as<uint16_t>(), 70);
    Ov_Battery_UnregisterClient(tiny.handle());
    Ov_Battery_UnregisterClient(other.handle());
    Ov_Battery_SetLevel(50);
}

TEST(Charger, SubscribersGetTheSubtypesTheirFlagsAskFor) {
    Queue both, only0, none;
    EXPECT_EQ(Ov_Charger_RegisterClient(0, 1), kOvChargerBadClient);
    EXPECT_EQ(Ov_Charger_RegisterClient(both.handle(), 16), kOvChargerBadClient);

    // The return value is an id, not a status. Flag 1 asks for subtype 0 and flag 2 for subtype 1,
    // so 3 asks for both and 0 is accepted but brings nothing.
    int32_t id_both = Ov_Charger_RegisterClient(both.handle(), 3);
    int32_t id_only0 = Ov_Charger_RegisterClient(only0.handle(), 1);
    int32_t id_none = Ov_Charger_RegisterClient(none.handle(), 0);
    ASSERT_GT(id_both, 0);
    EXPECT_EQ(id_only0, id_both + 1);
    // Registering again keeps the first id and flags.
    EXPECT_EQ(Ov_Charger_RegisterClient(both.handle(), 1), id_both);

    auto subtypes = [](Queue &q) {
        std::vector<int16_t> seen;
        for (const Msg &m : q.drain()) {
            // The checks in here must be EXPECT: a fatal ASSERT returns without a value, which a
            // lambda returning a vector cannot do.
            EXPECT_EQ(m.type, kov_msg_charger);
            EXPECT_TRUE(m.payload.empty());
            seen.push_back(m.subtype);
        }
        return seen;
    };
    // At registration: flags 3 give subtype 1 and then 0 (twice: it registered twice).
    EXPECT_EQ(subtypes(both), (std::vector<int16_t>{1, 0, 1, 0}));
    EXPECT_EQ(subtypes(only0), (std::vector<int16_t>{0}));
    EXPECT_TRUE(subtypes(none).empty());

    ASSERT_EQ(Ov_Charger_SetState(kov_charger_charging, 1), kov_ok);
    EXPECT_EQ(subtypes(both), (std::vector<int16_t>{1, 0}));
    EXPECT_EQ(subtypes(only0), (std::vector<int16_t>{0}));
    // Starts at a value the call should not give, so that the 2 is known to have been written by
    // it.
    uint32_t state = 9;
    EXPECT_EQ(Ov_Charger_GetState(&state), kov_ok);
    EXPECT_EQ(state, 2u);
    EXPECT_TRUE(Ov_Charger_IsCharging());
    EXPECT_EQ(Ov_Charger_IsPowerGood(), 1);
    // Two different states count as charging; being merely connected does not.
    Ov_Charger_SetState(kov_charger_charging_too, 0);
    EXPECT_TRUE(Ov_Charger_IsCharging());
    Ov_Charger_SetState(kov_charger_connected, 1);
    EXPECT_FALSE(Ov_Charger_IsCharging());

    EXPECT_EQ(Ov_Charger_UnregisterClient(id_both), kov_ok);
    EXPECT_EQ(Ov_Charger_UnregisterClient(id_both), kov_not_found);
    EXPECT_EQ(Ov_Charger_UnregisterClient(0), kov_invalid_param);
    // Clears the notices of the two state changes above, so the checks below see only the change
    // made after the removal.
    both.drain();
    only0.drain();
    Ov_Charger_SetState(kov_charger_disconnected, 0);
    EXPECT_TRUE(both.drain().empty());
    EXPECT_EQ(only0.drain().size(), 1u);
    Ov_Charger_UnregisterClient(id_only0);
    Ov_Charger_UnregisterClient(id_none);
}
