// Simulated Bluetooth headsets and pairing, and the Wi-Fi state with its events and texts.
#include <gtest/gtest.h>

#include "host/sim/ov_sim_bt_audio.h"
#include "host/sim/ov_sim_bt_pair_private.h"
#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_wifi.h"
#include "sim_test_support.h"

using simtest::Msg;
using simtest::Queue;

// Needs an empty device list and an empty pairing list at the start. Both outlive a test, so
// whatever is paired or added here is removed again before the end.
TEST(Bluetooth, NoHeadsetUntilOneIsPairedThenItIsSelected) {
    sOvBtAudioDevice device{};
    EXPECT_EQ(Ov_BtAudio_GetConnectedDevice(&device), kov_invalid_handle);
    sOvBtAudioDevice listed[9];
    // The count works both ways: it goes in as the room in the array and comes back as the number
    // of entries. That is why it is set to 9 again before each listing.
    uint32_t count = 9;
    ASSERT_EQ(Ov_BtAudio_ListDevices(listed, &count), kov_ok);
    EXPECT_EQ(count, 0u);
    // The zeroed device is not in the list, and selecting does not add it.
    EXPECT_EQ(Ov_BtAudio_SelectDevice(&device), kov_fail);

    Queue music_client;
    Ov_Music_Reset();
    ASSERT_EQ(Ov_Music_RegisterClient(music_client.handle(), kOvMusicEventSource), kov_ok);

    // The scan entry named "failure" ends the pairing without any effect.
    const uint8_t failing[6] = {0x00, 0x01, 0x01, 0x03, 0x04, 0x04};
    // The result is kov_ok although nothing gets paired, so a caller has to look at the headset or
    // the paired list to learn the outcome.
    EXPECT_EQ(Ov_BtPair_Pair(failing), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetConnectedDevice(&device), kov_invalid_handle);
    sOvBtPairedDevice paired[9];
    count = 9;
    Ov_BtPair_ListPaired(paired, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(music_client.drain().empty());

    // A scanned device pairs under its scan name, becomes the headset and the music client
    // hears of it.
    const uint8_t scanned[6] = {0x00, 0x01, 0x04, 0x03, 0x04, 0x0C};
    ASSERT_EQ(Ov_BtPair_Pair(scanned), kov_ok);
    ASSERT_EQ(Ov_BtAudio_GetConnectedDevice(&device), kov_ok);
    EXPECT_STREQ(device.name, "dev even-longer-named-one hid"); // 29 characters kept
    EXPECT_EQ(memcmp(device.address, scanned, 6), 0);
    auto notices = music_client.drain();
    // One pairing gives one notice, even though it both adds the device and makes it the current
    // headset.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].type, kov_msg_bt_headset);
    EXPECT_EQ(notices[0].subtype, 4);
    EXPECT_EQ(notices[0].payload, (std::vector<uint8_t>{1}));

    // An unknown address pairs under its formatted address.
    const uint8_t unknown[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x2A};
    ASSERT_EQ(Ov_BtPair_Pair(unknown), kov_ok);
    Ov_BtAudio_GetConnectedDevice(&device);
    EXPECT_STREQ(device.name, "DE:AD:BE:EF:00:2A");
    count = 9;
    ASSERT_EQ(Ov_BtPair_ListPaired(paired, &count), kov_ok);
    EXPECT_EQ(count, 2u);
    count = 9;
    ASSERT_EQ(Ov_BtAudio_ListDevices(listed, &count), kov_ok);
    // Pairing enters a device in the headset list as well as the paired list, so the two counts
    // agree.
    EXPECT_EQ(count, 2u);

    // Unpairing the current headset drops it.
    ASSERT_EQ(Ov_BtPair_RemovePaired(unknown), kov_ok);
    EXPECT_EQ(Ov_BtPair_RemovePaired(unknown), kov_not_found);
    // The first paired device is still listed, but it does not take over by itself: after the
    // current headset goes, there is none until another is selected or paired.
    EXPECT_EQ(Ov_BtAudio_GetConnectedDevice(&device), kov_invalid_handle);
    ASSERT_EQ(Ov_BtPair_RemovePaired(scanned), kov_ok);
    EXPECT_EQ(Ov_BtPair_Pair(nullptr), kov_invalid_param);
    Ov_Music_Reset();
}

TEST(Bluetooth, AConnectionUnderWayIsPendingUntilTheHeadsetIsSelectedOrRemoved) {
    sOvBtAudioDevice first{"Buds", {0xAC, 0x7A, 0x4D, 0, 0, 1}};
    sOvBtAudioDevice second{"Other", {0xAC, 0x7A, 0x4D, 0, 0, 2}};
    sOvBtAudioDevice out{};
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 0u);
    // Pending: listed, not current.
    ASSERT_EQ(Ov_BtAudio_BeginConnection(&first), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 1u);
    Ov_BtAudio_GetPendingDevice(&out);
    EXPECT_STREQ(out.name, "Buds");
    // A connection under way does not count as connected, so this fails in the same way as having
    // no headset at all.
    EXPECT_EQ(Ov_BtAudio_GetConnectedDevice(&out), kov_invalid_handle);
    sOvBtAudioDevice listed[9];
    uint32_t count = 9;
    ASSERT_EQ(Ov_BtAudio_ListDevices(listed, &count), kov_ok);
    // The pending headset already takes a place in the list, which is why a full list has to
    // refuse a new connection further down.
    EXPECT_EQ(count, 1u);
    // Selected, it is connected and nothing is pending any more.
    ASSERT_EQ(Ov_BtAudio_SelectDevice(&first), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 0u);
    ASSERT_EQ(Ov_BtAudio_GetConnectedDevice(&out), kov_ok);
    EXPECT_STREQ(out.name, "Buds");
    // Connecting the current headset again takes it out of use until it is selected; a second
    // headset pending stays so when the first is removed before it.
    ASSERT_EQ(Ov_BtAudio_BeginConnection(&first), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetConnectedDevice(&out), kov_invalid_handle);
    ASSERT_EQ(Ov_BtAudio_BeginConnection(&second), kov_ok);
    // Removing the first entry must not disturb what is remembered about the second. A pending
    // mark tied to a list position would have to be moved along here.
    ASSERT_EQ(Ov_BtAudio_RemoveDevice(first.address), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 1u);
    Ov_BtAudio_GetPendingDevice(&out);
    EXPECT_STREQ(out.name, "Other");
    ASSERT_EQ(Ov_BtAudio_RemoveDevice(second.address), kov_ok);
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 0u);
    EXPECT_EQ(Ov_BtAudio_BeginConnection(nullptr), kov_invalid_param);
    // A full list takes no tenth headset to connect.
    for (uint8_t i = 0; i < 9; i++) {
        // The nine devices share a name and differ only in the last address byte, so the address
        // is what tells entries apart.
        sOvBtAudioDevice device{"Fill", {1, 2, 3, 4, 5, i}};
        ASSERT_EQ(Ov_BtAudio_AddDevice(&device), kov_ok);
    }
    // The refused connection must leave no trace either, hence the check that nothing is pending
    // afterwards.
    EXPECT_EQ(Ov_BtAudio_BeginConnection(&first), kov_invalid_handle);
    EXPECT_EQ(Ov_BtAudio_GetPendingConnection(), 0u);
    // The list is shared with the other Bluetooth tests, and a full one would make their pairing
    // and connecting fail.
    for (uint8_t i = 0; i < 9; i++) {
        const uint8_t address[6] = {1, 2, 3, 4, 5, i};
        ASSERT_EQ(Ov_BtAudio_RemoveDevice(address), kov_ok);
    }
}

// The current page is shared state. The test expects to start on the first page and turns back to
// it before it ends.
TEST(Bluetooth, ScanPagesTurnRoundAndRefuseEntriesPastFour) {
    sOvBtScanEntry entry{};
    ASSERT_EQ(Ov_BtPair_GetScanEntry(1, &entry), kov_ok);
    EXPECT_STREQ(entry.name, "dev 22");
    EXPECT_EQ(entry.address[5], 0x02);
    // A page has four entries, numbered 0 to 3, so 4 is the first number refused.
    EXPECT_EQ(Ov_BtPair_GetScanEntry(4, &entry), kov_invalid_param);
    // Four turns lead from the first page to the fifth, which is the last: one more turn shows the
    // first page again. On this page entry 3 has the vendor prefix and entry 1 does not.
    for (int i = 0; i < 4; i++) Ov_BtPair_NextScanPage();
    Ov_BtPair_GetScanEntry(3, &entry);
    EXPECT_TRUE(Ov_BtPair_HasVendorPrefix(entry.address));
    Ov_BtPair_GetScanEntry(1, &entry);
    EXPECT_FALSE(Ov_BtPair_HasVendorPrefix(entry.address));
    Ov_BtPair_NextScanPage(); // back to the first page
    Ov_BtPair_GetScanEntry(3, &entry);
    EXPECT_STREQ(entry.name, "failure");
    uint32_t size = 0;
    Ov_BtPair_GetScanPageSize(&size);
    EXPECT_EQ(size, 4u);
}

TEST(Wifi, StateChangesAreSentAsEventsToTheClient) {
    simtest::FakeClock clock;
    Queue client;
    // Without a client the state still changes.
    EXPECT_EQ(Ov_Wifi_SetState(2), kov_ok);
    EXPECT_EQ(Ov_Wifi_GetState(), 2u);
    // Registering sends nothing, unlike for heart rate and battery: the first case below finds
    // exactly one message although the queue is not emptied in between.
    ASSERT_EQ(Ov_Wifi_RegisterClient(client.handle()), kov_ok);

    struct Case {
        uint32_t state;
        eOvStatus status;
    } cases[] = {{3, kov_ok}, {4, kov_invalid_param}, {0, kov_ok}, {1, kov_ok}};
    for (const auto &c : cases) {
        EXPECT_EQ(Ov_Wifi_SetState(c.state), c.status) << c.state;
        auto got = client.drain();
        if (c.status != kov_ok) {
            EXPECT_TRUE(got.empty());
            continue;
        }
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].type, kov_msg_wifi);
        EXPECT_EQ(got[0].subtype, kOvWifiEventState);
        EXPECT_EQ(got[0].value, simtest::FakeClock::utc);
        auto event = got[0].as<sOvWifiEventMsg>();
        EXPECT_EQ(event.state, c.state);
        // The same signal level of -128 is expected with every state, connected or not.
        EXPECT_EQ(event.signal_level, -128);
        EXPECT_EQ(Ov_Wifi_GetState(), c.state);
    }

    // Connecting, the connected address, and a network that is not found.
    EXPECT_EQ(Ov_Wifi_Connect(0, 5), kov_invalid_param);
    ASSERT_EQ(Ov_Wifi_Connect(0, 1), kov_ok);
    // The connection is complete when the call returns, so state 3 is the first event and there is
    // nothing to wait for.
    EXPECT_EQ(client.drain()[0].as<sOvWifiEventMsg>().state, 3u);
    char text[20];
    uint8_t valid = 0;
    ASSERT_EQ(Ov_Wifi_GetAddressText(text, sizeof text, &valid), kov_ok);
    EXPECT_STREQ(text, "192.168.1.141");
    EXPECT_EQ(valid, 1);
    uint8_t flag = 0;
    uint32_t address = 0;
    ASSERT_EQ(Ov_Wifi_GetAddress(&flag, &address), kov_ok);
    // The first part of the address sits in the top byte: 0xC0, 0xA8, 0x01, 0x8D are 192, 168, 1,
    // 141, the same as the text above.
    EXPECT_EQ(address, 0xC0A8018Du);
    // Setting the flag also takes the connection down: an event with state 0 follows, and the
    // address text is refused from then on.
    Ov_Wifi_SetNotFound(1);
    EXPECT_EQ(client.drain()[0].as<sOvWifiEventMsg>().state, 0u);
    EXPECT_FALSE(Ov_Wifi_IsInitialised());
    EXPECT_EQ(Ov_Wifi_GetAddressText(text, sizeof text, &valid), kov_fail);
    sOvWifiStatus status{};
    Ov_Wifi_GetStatus(&status);
    EXPECT_EQ(status.not_found, 1);
    Ov_Wifi_SetBusy(1);
    // While busy, the same arguments that worked before are turned away with status 10.
    EXPECT_EQ(Ov_Wifi_Connect(0, 1), (eOvStatus)10);
    Ov_Wifi_SetBusy(0);
    // Both switches outlive the test, so they are put back for whatever runs next.
    Ov_Wifi_SetNotFound(0);

    Ov_Wifi_UnregisterClient();
    Ov_Wifi_SetState(1);
    // The queue was last emptied after the not-found event, so this also shows that the refused
    // connection and the switches set since then sent nothing.
    EXPECT_TRUE(client.drain().empty());
}

TEST(Wifi, HardwareAddressTextNeedsEighteenBytes) {
    // Six pairs of digits and five colons make 17 characters, and the closing zero makes 18.
    char text[18];
    uint8_t valid = 9;
    ASSERT_EQ(Ov_Wifi_GetMacAddressText(text, 18, &valid), kov_ok);
    EXPECT_STREQ(text, "02:34:56:78:9A:BC");
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(Ov_Wifi_GetMacAddressText(text, 17, &valid), kov_invalid_param);
    // A refusal still writes the flag, so a caller that looks only at the flag does not take the
    // old text for a valid one.
    EXPECT_EQ(valid, 0);
}
