// The user tutorial service: its two clients and the state messages they receive.
#include "services/ov_service_user_tutorial.h"
#include "svc_test_support.h"

using svctest::Msg;
using svctest::Queue;

namespace {

// Google Test runs this SetUp once before the first test, so both tests share one service state: a
// client registered in one is still there in the next unless it unregisters or its queue goes
// away.
struct TutorialEnvironment : ::testing::Environment {
    void SetUp() override { Ov_ServiceUserTutorial_Init(); }
};
// Evaluated during static initialisation, before any test runs. The && adds the environment only
// once install() has succeeded, and Google Test takes ownership of the new object.
const bool s_installed =
    svctest::install() && ::testing::AddGlobalTestEnvironment(new TutorialEnvironment) != nullptr;

} // namespace

TEST(UserTutorial, TwoClientsHearEveryStateChange) {
    Queue first, second, third;
    ASSERT_EQ(Ov_ServiceUserTutorial_RegisterClient(first.handle()), kov_ok);
    ASSERT_EQ(Ov_ServiceUserTutorial_RegisterClient(second.handle()), kov_ok);
    // Both places are taken, so a third client is refused and not swapped in for an older one.
    EXPECT_EQ(Ov_ServiceUserTutorial_RegisterClient(third.handle()), kov_no_mem);
    // Registering again only renews the client.
    EXPECT_EQ(Ov_ServiceUserTutorial_RegisterClient(first.handle()), kov_ok);

    ASSERT_EQ(Ov_ServiceUserTutorial_SendState(0x01020304, 0x0004), kov_ok);
    // One message each, although first registered twice: renewing a client does not make it hear
    // things twice.
    for (Queue *queue : {&first, &second}) {
        std::vector<Msg> messages = queue->drain();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].type, kOvMsgTutorial);
        EXPECT_EQ(messages[0].subtype, 0x0004);
        EXPECT_EQ(messages[0].word(), 0x01020304u);
    }
    uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(Ov_ServiceUserTutorial_Send(0, bytes, sizeof bytes), kov_ok);
    EXPECT_EQ(first.drain()[0].payload.size(), sizeof bytes);
    EXPECT_EQ(second.drain().size(), 1u); // events 0: every client

    EXPECT_EQ(Ov_ServiceUserTutorial_UnregisterClient(first.handle()), kov_ok);
    EXPECT_EQ(Ov_ServiceUserTutorial_UnregisterClient(first.handle()), kov_invalid_param);
    ASSERT_EQ(Ov_ServiceUserTutorial_RegisterClient(third.handle()), kov_ok);
    // The place first gave up now belongs to third, so this state reaches second and third and
    // leaves first's queue empty.
    ASSERT_EQ(Ov_ServiceUserTutorial_SendState(7, 1), kov_ok);
    EXPECT_TRUE(first.drain().empty());
    EXPECT_EQ(second.drain().size(), 1u);
    EXPECT_EQ(third.drain().size(), 1u);
}

TEST(UserTutorial, AClientWhoseQueueGoesAwayFreesItsPlace) {
    Queue keep;
    {
        // The inner scope destroys this queue while it is still registered; no unregister call is
        // made.
        Queue gone;
        ASSERT_EQ(Ov_ServiceUserTutorial_RegisterClient(gone.handle()), kov_ok);
    }
    Queue other;
    // The place of the queue that went away is free again; the earlier test's two clients went
    // with their queues too.
    EXPECT_EQ(Ov_ServiceUserTutorial_RegisterClient(keep.handle()), kov_ok);
    EXPECT_EQ(Ov_ServiceUserTutorial_RegisterClient(other.handle()), kov_ok);
    ASSERT_EQ(Ov_ServiceUserTutorial_SendState(1, 0), kov_ok);
    EXPECT_EQ(keep.drain().size(), 1u);
}
