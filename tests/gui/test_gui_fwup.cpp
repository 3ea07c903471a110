// Firmware-update progress: the percent steps for byte counts, large totals, announcements and
// the end states.
#include <gtest/gtest.h>

#include "gui/ov_gui_fwup.h"
#include "gui_test_support.h"
#include "vos/ov_vos.h"

namespace {

using guitest::receive;

TEST(GuiFwupPercent, ByteCountsMapToTheBarsTarget) {
    struct Case {
        uint32_t bytes, total, expected;
    };
    // The whole byte count stands for 90 percent, not 100, and fractions are cut: 50 of 100 gives
    // 45, 111 of 100 gives 99.9 and so 99. It takes 112 of 100, or 100.8, to reach 100. In the
    // large cases 43,000,000 x 100 is just above 4,294,967,295, the largest 32-bit value.
    const Case cases[] = {
        {50, 100, 45},
        {100, 100, 90},
        {111, 100, 99},
        {112, 100, 100},
        {0, 100, 0},
        // Above 42,949,672 bytes the product bytes x 100 no longer fits 32 bits.
        {50000000, 1000000000, 4},
        {900000000, 900000000, 90},
        {43000000, 43000000, 90},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Ov_Gui_Fwup_TargetPercent(c.bytes, c.total, nullptr), c.expected)
            << c.bytes << "/" << c.total;
}

class GuiFwup : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
        Ov_Vos_Init();
    }
    void SetUp() override {
        // Forty places hold all the steps of a jump, so a test can read them afterwards in one go.
        queue_ = (uint32_t)Ov_Vos_MsgQueueCreate("FwupQ", 40, 8);
        ASSERT_EQ(Ov_Gui_Fwup_RegisterClient(queue_), kov_ok);
    }
    void TearDown() override {
        // Unregisters before the queue is deleted, so no announcement goes to a dead queue and the
        // client's place is free for the next test.
        Ov_Gui_Fwup_UnregisterClient(queue_);
        Ov_Vos_MsgQueueDelete(queue_);
    }
    // Empties the queue without waiting and returns pairs of state and percent, so each call shows
    // just what was announced since the one before.
    std::vector<std::pair<int16_t, uint32_t>> announced() {
        std::vector<std::pair<int16_t, uint32_t>> out;
        for (;;) {
            guitest::Received r = receive(queue_, 0);
            if (r.status != kov_ok) return out;
            uint32_t percent = 0;
            memcpy(&percent, r.payload, 4);
            EXPECT_EQ(r.type, kOvMsgFwupProgress);
            out.push_back({r.subtype, percent});
        }
    }
    uint32_t queue_ = 0;
};

TEST_F(GuiFwup, AJumpIsAnnouncedInStepsAndTheEndStatesFollow) {
    Ov_Gui_Fwup_SetTotal(100);
    Ov_Gui_Fwup_Begin();
    EXPECT_EQ(announced(), (std::vector<std::pair<int16_t, uint32_t>>{{1, 0}}));
    Ov_Vos_ThreadSleep(120);
    // 112 of 100 bytes is a target of 100, so the percent jumps from 0 to 100 and is announced as
    // 10, 20 and so on up to 100.
    Ov_Gui_Fwup_SetBytes(112);
    std::vector<std::pair<int16_t, uint32_t>> steps = announced();
    ASSERT_EQ(steps.size(), 10u) << "raw reached 100: every step is announced";
    EXPECT_EQ(steps.front(), (std::pair<int16_t, uint32_t>{2, 10}));
    EXPECT_EQ(steps.back(), (std::pair<int16_t, uint32_t>{2, 100}));
    uint32_t state[2];
    Ov_Gui_Fwup_GetState(state);
    EXPECT_EQ(state[1], 100u);
    Ov_Gui_Fwup_End(kFwupFailure);
    EXPECT_EQ(announced(), (std::vector<std::pair<int16_t, uint32_t>>{{5, 100}}));
    Ov_Gui_Fwup_SetBytes(10);
    EXPECT_TRUE(announced().empty()) << "no updates outside state 2";
    Ov_Gui_Fwup_Begin();
    Ov_Gui_Fwup_SetBytes(50);
    Ov_Gui_Fwup_End(kFwupFailure);
    Ov_Gui_Fwup_GetState(state);
    EXPECT_EQ(state[1], 45u) << "a failure keeps the last percent";
    // No bytes are reported in this round: success alone sets the percent to 100.
    Ov_Gui_Fwup_Begin();
    Ov_Gui_Fwup_End(kFwupSuccess);
    Ov_Gui_Fwup_GetState(state);
    EXPECT_EQ(state[1], 100u);
}

TEST_F(GuiFwup, AThirdClientIsRefused) {
    // The fixture's queue is already the first client, so this one takes the last free place.
    uint32_t second = (uint32_t)Ov_Vos_MsgQueueCreate("FwupQ2", 4, 8);
    uint32_t third = (uint32_t)Ov_Vos_MsgQueueCreate("FwupQ3", 4, 8);
    EXPECT_EQ(Ov_Gui_Fwup_RegisterClient(second), kov_ok);
    EXPECT_EQ(Ov_Gui_Fwup_RegisterClient(third), kov_no_mem);
    EXPECT_EQ(Ov_Gui_Fwup_UnregisterClient(second), kov_ok);
    EXPECT_EQ(Ov_Gui_Fwup_UnregisterClient(third), kov_invalid_param);
    Ov_Vos_MsgQueueDelete(second);
    Ov_Vos_MsgQueueDelete(third);
}

} // namespace
