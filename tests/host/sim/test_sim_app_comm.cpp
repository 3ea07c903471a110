// Companion messaging between the running app and the control client, one app message in
// flight at a time, and the pairing code setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "appmgmt/appdata/ov_app_data.h"
#include "host/sim/ov_sim_app_comm.h"
#include "host/sim/ov_sim_config.h"
#include "sim_test_support.h"
#include "support/capture.h"

using simtest::Msg;
using simtest::Queue;

namespace {

// The bytes of a message's app-data object; the handle is deleted as a receiver does.
std::string take_bytes(const Msg &m) {
    auto message = m.as<sOvAppCommDataMsg>();
    std::string bytes(message.length, '\0');
    uint32_t count = 0;
    EXPECT_EQ(Ov_AppData_Read(message.data_handle, 0, bytes.data(), (uint32_t)bytes.size(), &count),
              kov_ok);
    EXPECT_EQ(count, message.length);
    EXPECT_EQ(Ov_AppData_Delete(message.data_handle), kov_ok);
    return bytes;
}

} // namespace

// One sequence: the peer queue can be registered only once per process.
TEST(AppComm, MessagesTransportAndTheOneInFlightRule) {
    static bool ran = false;
    if (ran) GTEST_SKIP() << "the control queue registers once per process";
    ran = true;
    Ov_AppComm_Init();
    Queue app, peer(4);

    // Neither side there yet: a phone message has no app to go to; an app message has no
    // control server, and a refused send leaves nothing in flight behind it.
    EXPECT_EQ(Ov_AppComm_DeliverToApp(5, 3, "abc"), kov_invalid_handle);
    EXPECT_EQ(Ov_AppComm_RegisterAppQueue(app.handle()), 1u);
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 2, "hi"), kov_invalid_handle);
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 2, "hi"), kov_invalid_handle);

    ASSERT_EQ(Ov_AppComm_RegisterSimControlQueue(peer.handle()), kov_ok);
    ASSERT_EQ(Ov_AppComm_SendToPeer(nullptr, 5, "hello"), kov_ok);
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 3, "two"), kOvAppCommBusy);
    auto sent = peer.drain();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, kov_msg_companion);
    EXPECT_EQ(sent[0].subtype, kOvAppCommMessage);
    EXPECT_EQ(sent[0].payload.size(), 32u);
    EXPECT_EQ(take_bytes(sent[0]), "hello");

    // The control server passed it on: the refused app may send again.
    EXPECT_TRUE(app.drain().empty());
    EXPECT_EQ(Ov_AppComm_MessageSent(), kov_ok);
    auto again = app.drain();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].subtype, kOvAppCommMaySendAgain);
    EXPECT_TRUE(again[0].payload.empty());
    ASSERT_EQ(Ov_AppComm_SendToPeer(nullptr, 3, "two"), kov_ok);
    EXPECT_EQ(take_bytes(peer.drain()[0]), "two");
    Ov_AppComm_MessageSent();
    EXPECT_TRUE(app.drain().empty()); // nobody was refused this time

    // A peer queue that is full refuses the message; it is not left in flight.
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(Ov_AppComm_SendToPeer(nullptr, 1, "x"), kov_ok);
        Ov_AppComm_MessageSent();
    }
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 1, "y"), kov_queue_full);
    for (const Msg &m : peer.drain()) take_bytes(m);
    EXPECT_EQ(Ov_AppComm_SendToPeer(nullptr, 1, "z"), kov_ok);
    EXPECT_EQ(take_bytes(peer.drain()[0]), "z");
    Ov_AppComm_MessageSent();
    app.drain();

    // Phone to app, and an empty message.
    ASSERT_EQ(Ov_AppComm_DeliverToApp(5, 4, "ping"), kov_ok);
    ASSERT_EQ(Ov_AppComm_DeliverToApp(5, 0, nullptr), kov_ok);
    auto delivered = app.drain();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(take_bytes(delivered[0]), "ping");
    EXPECT_EQ(take_bytes(delivered[1]), "");

    // Transport changes reach the app.
    struct Case {
        uint32_t status, error;
    } states[] = {{2, 0}, {3, 1}, {0, 1}};
    for (const auto &c : states) {
        sOvAppCommTransportState state = {c.status, c.error};
        ASSERT_EQ(Ov_AppComm_SetTransportState(&state), kov_ok);
        auto got = app.drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].subtype, kOvAppCommTransportChanged);
        auto message = got[0].as<sOvAppCommStateMsg>();
        EXPECT_EQ(message.state.status, c.status);
        EXPECT_EQ(message.state.error, c.error);
        sOvAppCommTransportState read{};
        Ov_AppComm_GetTransportState(0, &read);
        EXPECT_EQ(read.status, c.status);
    }

    EXPECT_EQ(Ov_AppComm_UnregisterAppQueue(1), kov_ok);
    EXPECT_EQ(Ov_AppComm_DeliverToApp(5, 1, "x"), kov_invalid_handle);
}

TEST(AppComm, RegistrationFaultsAreFatal) {
    // Run in a child, whose standard error is a terminal so that the report is written.
    auto twice = ovtest::run_captured([] {
        Ov_AppComm_RegisterAppQueue(7);
        Ov_AppComm_RegisterAppQueue(8);
    });
    EXPECT_TRUE(twice.aborted());
    EXPECT_NE(twice.err.find("Calling OV_Assert_Fatal:"), std::string::npos);
    EXPECT_TRUE(ovtest::run_captured([] { Ov_AppComm_UnregisterAppQueue(1); }).aborted());
    EXPECT_TRUE(ovtest::run_captured([] {
                    Ov_AppComm_RegisterAppQueue(7);
                    Ov_AppComm_UnregisterAppQueue(2);
                }).aborted());
}

TEST(AppComm, PairingCodeComesFromTheEnvironment) {
    unsetenv(kOvSimConfigPairingCodeVar);
    EXPECT_EQ(Ov_AppComm_GetPairingSecret(), 7643u);
    EXPECT_EQ(Ov_AppComm_IsPairingSecretActive(), 1u);
    setenv(kOvSimConfigPairingCodeVar, "0420", 1);
    EXPECT_EQ(Ov_AppComm_GetPairingSecret(), 420u);
    for (const char *bad : {"12a4", "123", "12345", ""}) {
        setenv(kOvSimConfigPairingCodeVar, bad, 1);
        EXPECT_EQ(Ov_AppComm_GetPairingSecret(), 7643u) << bad;
    }
    unsetenv(kOvSimConfigPairingCodeVar);
}
