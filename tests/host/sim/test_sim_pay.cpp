// The simulated wallet: its cards, the PIN and lock flow, activation and reader dips, as the
// payment popups and the console drive them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/sim/ov_sim_config.h"
#include "host/sim/ov_sim_pay.h"
#include "sim_test_support.h"
#include "support/capture.h"

using simtest::Msg;
using simtest::Queue;

namespace {

// The wallet calls take their words as a console would pass them: the command itself is word 0 and
// is included in the count.
const char *const kAdd[] = {"add"};
eOvStatus add_payment() {
    return Ov_Payments_AddCard(1, kAdd);
}
eOvStatus add_transit(const char *balance) {
    const char *words[] = {"add", balance};
    return Ov_Payments_AddCard(2, words);
}
// A null index passes the command word alone, which completes an activation requested earlier
// through Ov_Pay_Activate_Card. With an index, no earlier request is needed.
eOvStatus activate(const char *index) {
    const char *words[] = {"activate", index};
    return ov_payments_stub_activate_card(index ? 2 : 1, words);
}
eOvStatus mifare(const char *amount) {
    const char *words[] = {"mifare", amount};
    return Ov_Payments_SimulateMifarePayment(2, words);
}

// The PIN that the wallet accepts while the PIN variable is unset, as SetUp leaves it.
const uint8_t kPin[4] = {7, 3, 9, 6};
const uint8_t kWrong[4] = {1, 1, 1, 1};

// The wallet's state is shared by the whole process, so each test starts and ends with a reset.
// The client is registered after the reset, because a reset also drops the client.
class Wallet : public ::testing::Test {
  protected:
    void SetUp() override {
        Ov_Pay_Reset();
        unsetenv(kOvSimConfigWalletPinVar);
        ASSERT_EQ(Ov_Pay_RegisterClient(client_.handle()), kov_ok);
    }
    void TearDown() override { Ov_Pay_Reset(); }

    // The events since the last call, as (subtype, first payload word or byte).
    std::vector<std::pair<int16_t, uint32_t>> events() {
        // Reading the events removes them, so a bare call to events() serves to discard what
        // earlier steps sent.
        std::vector<std::pair<int16_t, uint32_t>> seen;
        for (const Msg &m : client_.drain()) {
            EXPECT_EQ(m.type, kov_msg_payments);
            uint32_t first = 0;
            if (m.subtype == kOvPayEventResult) {
                auto result = m.as<sOvPayResultMsg>();
                // Request and result are packed into one number to fit the pair: request 16 with
                // result 4 becomes 16004.
                first = result.request * 1000 + result.result;
            } else if (!m.payload.empty()) {
                // Other events show their first payload byte, such as the slot of a charged card.
                // An event without payload shows 0.
                first = m.payload[0];
            }
            seen.emplace_back(m.subtype, first);
        }
        return seen;
    }

    Queue client_;
};

using Events = std::vector<std::pair<int16_t, uint32_t>>;
// A result event as events() shows it.
uint32_t result(uint32_t request, uint32_t value) {
    return request * 1000 + value;
}

} // namespace

TEST_F(Wallet, TenCardSlotsFromTheSampleTemplates) {
    EXPECT_EQ(Ov_Pay_RegisterClient(client_.handle()), kov_fail); // one client
    uint32_t activation = 9;
    Ov_Pay_GetActivationState(&activation);
    EXPECT_EQ(activation, kOvPayActivationNone);

    ASSERT_EQ(add_payment(), kov_ok);
    ASSERT_EQ(add_transit("500"), kov_ok);
    ASSERT_EQ(add_payment(), kov_ok);
    Ov_Pay_GetActivationState(&activation);
    EXPECT_EQ(activation, kOvPayActivationCards);
    EXPECT_TRUE(Ov_Pay_HasCardsInactive());
    // Cards take slots in the order in which they were added: payment in 0, transit in 1, payment
    // in 2. An empty slot has type 0.
    EXPECT_EQ(Ov_Pay_GetCardType(1), kOvPayCardTransit);
    EXPECT_EQ(Ov_Pay_GetCardType(2), kOvPayCardPayment);
    EXPECT_EQ(Ov_Pay_GetCardType(3), 0u);

    // The transit card sits in slot 1: its number's last digit is raised by 1.
    char text[32];
    ASSERT_EQ(Ov_Pay_GetCardDigits(1, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "80123456781");
    // A short buffer gets the end of the number, not its beginning: five bytes hold the last four
    // digits and the terminator.
    ASSERT_EQ(Ov_Pay_GetCardDigits(1, text, 5), kov_ok);
    EXPECT_STREQ(text, "6781");
    ASSERT_EQ(Ov_Pay_GetCardDigits(2, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "4212");
    EXPECT_EQ(Ov_Pay_GetCardDigits(3, text, sizeof text), kov_invalid_handle);
    // The refused call still empties the buffer, so the digits of the card asked for before do not
    // remain in it.
    EXPECT_STREQ(text, "");
    ASSERT_EQ(Ov_Pay_FormatCardBalance(1, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "NT$500");
    // A payment card has no balance to show. That is answered with success and an empty text,
    // unlike an empty slot.
    ASSERT_EQ(Ov_Pay_FormatCardBalance(0, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(Ov_Pay_FormatCardBalance(3, text, sizeof text), kov_invalid_handle);
    ASSERT_EQ(Ov_Pay_GetIssuerName(1, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "iPass");
    char art[64];
    ASSERT_EQ(Ov_Pay_Get_Card_Art(1, art, sizeof art), kov_ok);
    EXPECT_STREQ(art, "./Resources/popups/payments/sample_mifare_card.png");
    ASSERT_EQ(Ov_Pay_Get_Card_Art(0, text, sizeof text), kov_ok);
    EXPECT_STREQ(text, "./Resources/popups/payments/sam"); // cut to the buffer

    uint8_t id[16];
    uint32_t id_length = 0;
    ASSERT_EQ(Ov_Pay_GetCardIdentifier(0, id, sizeof id, &id_length), kov_ok);
    EXPECT_EQ(id_length, 7u);
    EXPECT_EQ(id[0], 0xA0);
    // An identifier is not cut to fit: six bytes for seven are refused.
    EXPECT_EQ(Ov_Pay_GetCardIdentifier(0, id, 6, &id_length), kov_invalid_param);
    EXPECT_EQ(Ov_Pay_GetCardIdentifier(5, id, sizeof id, &id_length), kov_invalid_handle);
    // Slot 5 exists but is empty, which gives an invalid handle. Slot 10 is past the last of the
    // ten and is an invalid parameter.
    EXPECT_EQ(Ov_Pay_GetCardIdentifier(10, id, sizeof id, &id_length), kov_invalid_param);
    EXPECT_EQ(Ov_Pay_GetCardSecondIdentifier(1, id, sizeof id, &id_length), kov_invalid_param);
    uint32_t value = 0;
    ASSERT_EQ(Ov_Pay_GetCardValue(0, &value), kov_ok);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    ASSERT_EQ(Ov_Pay_GetCardValue(1, &value), kov_ok);
    EXPECT_EQ(value, 0xFF000000u);
    EXPECT_EQ(Ov_Pay_GetCardValue(12, &value), kov_invalid_param);
    uint8_t usable = 0;
    Ov_Pay_CountUsableCards(&usable);
    EXPECT_EQ(usable, 3);
    EXPECT_EQ(Ov_Pay_GetCardStatus(2), kov_ok);
    // For the status, an empty slot is an invalid parameter, not an invalid handle as in the calls
    // above.
    EXPECT_EQ(Ov_Pay_GetCardStatus(3), kov_invalid_param);

    // Three slots are in use, so seven more cards fill all ten.
    for (int i = 3; i < 10; i++) ASSERT_EQ(add_payment(), kov_ok) << i;
    EXPECT_EQ(add_payment(), kov_no_mem); // the eleventh
    EXPECT_EQ(Ov_Pay_GetCardCount(), 10);

    ASSERT_EQ(Ov_Payments_DeleteAllCards(), kov_ok);
    EXPECT_EQ(Ov_Pay_GetCardCount(), 0);
    Ov_Pay_GetActivationState(&activation);
    // After the deletion the state is not the one of a new wallet. Adding a card leads from here
    // back to kOvPayActivationCards.
    EXPECT_EQ(activation, kOvPayActivationCleared);
    EXPECT_EQ(Ov_Pay_Get_Card_Art(0, text, sizeof text), kov_not_found);
    add_payment();
    Ov_Pay_GetActivationState(&activation);
    EXPECT_EQ(activation, kOvPayActivationCards);
}

TEST_F(Wallet, RightAndWrongPinsMoveTheLockState) {
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockLocked);
    EXPECT_EQ(Ov_Pay_CheckUnlocked(), (eOvStatus)6);
    ASSERT_EQ(Ov_Pay_VerifyPin(kPin, 4), kov_ok);
    // The change of the lock comes first and the result of the request after it. Request 16 is the
    // PIN check, and result 0 is success.
    EXPECT_EQ(events(), (Events{{kOvPayEventUnlocked, 0}, {kOvPayEventResult, result(16, 0)}}));
    EXPECT_TRUE(Ov_Pay_IsWalletUnlocked());

    // A wrong PIN while unlocked locks the wallet again and costs a try.
    Ov_Pay_VerifyPin(kWrong, 4);
    EXPECT_EQ(events(), (Events{{kOvPayEventLocked, 0}, {kOvPayEventResult, result(16, 4)}}));
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockLocked);
    uint8_t tries = 0;
    Ov_Pay_GetPinTriesLeft(&tries);
    EXPECT_EQ(tries, 9);

    // Only the bytes given are compared: three right digits are not the PIN.
    Ov_Pay_VerifyPin(kPin, 3);
    // The wallet was already locked, so only the result is sent and no second lock event.
    EXPECT_EQ(events(), (Events{{kOvPayEventResult, result(16, 4)}}));
    EXPECT_EQ(Ov_Pay_VerifyPin(kPin, 5), kov_invalid_param);
    EXPECT_EQ(Ov_Pay_VerifyPin(nullptr, 4), kov_invalid_param);
    // A length above four or a null PIN is refused before the check begins, so no result event
    // follows.
    EXPECT_TRUE(events().empty());

    // The right PIN gives the tries back; ten wrong ones block the wallet for good.
    Ov_Pay_VerifyPin(kPin, 4);
    Ov_Pay_GetPinTriesLeft(&tries);
    EXPECT_EQ(tries, 10);
    // The first wrong PIN locks the wallet again and already counts, so ten of them take the tries
    // from 10 to 0.
    for (int i = 0; i < 10; i++) Ov_Pay_VerifyPin(kWrong, 4);
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockBlocked);
    EXPECT_TRUE(Ov_Pay_IsWalletBlocked());
    Ov_Pay_GetPinTriesLeft(&tries);
    EXPECT_EQ(tries, 0);
    events();
    Ov_Pay_VerifyPin(kPin, 4);
    // Once the wallet is blocked, even the right PIN gets result 6 and leaves the state alone.
    EXPECT_EQ(events(), (Events{{kOvPayEventResult, result(16, 6)}}));
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockBlocked);
}

TEST_F(Wallet, TriesNeverWrapAndThePinIsASetting) {
    Ov_Payments_SetPinTriesLeft(0);
    Ov_Pay_VerifyPin(kWrong, 4);
    uint8_t tries = 99;
    Ov_Pay_GetPinTriesLeft(&tries);
    // The count is an unsigned byte: one more step down from 0 would show as 255.
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockBlocked);

    Ov_Pay_Reset();
    // The reset removed the block and the client with it, so the client has to register again.
    Ov_Pay_RegisterClient(client_.handle());
    // The variable is set after the reset and the registration, so the wallet has to look it up
    // when a PIN is checked.
    setenv(kOvSimConfigWalletPinVar, "1234", 1);
    const uint8_t custom[4] = {1, 2, 3, 4};
    Ov_Pay_VerifyPin(kPin, 4);
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockLocked);
    Ov_Pay_VerifyPin(custom, 4);
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockUnlocked);
    // The request below uses the default PIN again, which the variable would override.
    unsetenv(kOvSimConfigWalletPinVar);

    // The popups' request form: four digits and their count in the fifth byte.
    const uint8_t request[5] = {7, 3, 9, 6, 4};
    // The custom PIN left the wallet unlocked. Without locking it here, the check below would pass
    // even if the request did nothing.
    Ov_Pay_LockWallet();
    events();
    ASSERT_EQ(Ov_Pay_HandleRequest(kOvPayRequestPin, request), kov_ok);
    EXPECT_EQ(Ov_Pay_GetLockState(), kOvPayLockUnlocked);
    const uint8_t too_long[5] = {7, 3, 9, 6, 9};
    EXPECT_EQ(Ov_Pay_HandleRequest(kOvPayRequestPin, too_long), kov_invalid_param);
}

TEST_F(Wallet, ActivationTakesOnlyCardsInTheList) {
    add_payment();
    add_transit("700");
    events();
    auto run = ovtest::run_captured([] {
        Ov_Pay_Activate_Card(1);
        // Slot 5 is not in the list, and after this call no request is pending, not even the one
        // for card 1. That is why the console command without an index reports that nothing was
        // requested.
        Ov_Pay_Activate_Card(5);
        ov_payments_stub_activate_card(1, nullptr);
    });
    EXPECT_EQ(run.out, "Ov_Pay_Activate_Card(1) called. Manually activate card.\n"
                       "Ov_Pay_Activate_Card(5) called. Manually activate card.\n"
                       "ov_payments_stub_activate_card() called when card activation wasn't "
                       "requested\n");

    // A card outside the list is refused and nothing changes.
    EXPECT_EQ(activate("7"), kov_invalid_param);
    EXPECT_EQ(activate("-1"), kov_invalid_param);
    // With two cards, in slots 0 and 1, index 2 is the first one outside the list.
    const uint8_t outside[1] = {2};
    EXPECT_EQ(Ov_Pay_HandleRequest(kOvPayRequestActivate, outside), kov_invalid_param);
    // Only the refused popup request sends a result, request 32 with value 1. The two refused
    // console commands send nothing.
    EXPECT_EQ(events(), (Events{{kOvPayEventResult, result(32, 1)}}));
    EXPECT_FALSE(Ov_Pay_IsCardActive());

    Ov_Pay_Activate_Card(1);
    // Without an index, the card requested in the line above is activated, as the selected slot 1
    // shows.
    ASSERT_EQ(activate(nullptr), kov_ok);
    EXPECT_EQ(events(), (Events{{kOvPayEventResult, result(32, 0)}}));
    EXPECT_TRUE(Ov_Pay_IsCardActive());
    EXPECT_EQ(Ov_Pay_GetSelectedCard(), 1);
    EXPECT_FALSE(Ov_Pay_SelectedCardNeedsPin());

    Ov_Pay_DeactivateWallet();
    EXPECT_EQ(events(), (Events{{kOvPayEventResult, result(33, 0)}}));
    EXPECT_FALSE(Ov_Pay_IsCardActive());
    ASSERT_EQ(activate("0"), kov_ok);
    EXPECT_EQ(Ov_Pay_GetSelectedCard(), 0);
}

TEST_F(Wallet, ReaderDipsAndTransitCharges) {
    EXPECT_EQ(Ov_Payments_SimulateNfcPayment(), kov_fail); // no cards
    EXPECT_EQ(mifare("10"), kov_fail);
    add_payment();
    add_transit("300");
    add_transit("500");
    // With no card active, a reader dip only reports the field. The same call completes a payment
    // at the end of this test, once a card is active.
    EXPECT_EQ(Ov_Payments_SimulateNfcPayment(), kov_ok);
    EXPECT_EQ(events(), (Events{{kOvPayEventFieldDetect, 0}}));

    // 400 is more than the first transit card holds: the second pays.
    ASSERT_EQ(mifare("400"), kov_ok);
    EXPECT_EQ(events(), (Events{{kOvPayEventTransitCharge, 2}}));
    char text[16];
    Ov_Pay_FormatCardBalance(2, text, sizeof text);
    // The charge takes 400 from the 500 in slot 2, and the event names that slot.
    EXPECT_STREQ(text, "NT$100");
    EXPECT_EQ(mifare("0"), kov_fail);
    // Slot 1 holds 300 and slot 2 holds 100. Balances are not added together, so 301 is refused
    // although the two would cover it.
    EXPECT_EQ(mifare("301"), kov_fail);
    EXPECT_TRUE(events().empty());

    // 299 is low, 300 is not.
    uint8_t low = 9;
    Ov_Pay_IsBalanceLow(1, &low);
    EXPECT_EQ(low, 0);
    // Slot 1 is the first transit card that can cover the amount, so its balance goes from 300 to
    // 299.
    ASSERT_EQ(mifare("1"), kov_ok);
    Ov_Pay_IsBalanceLow(1, &low);
    EXPECT_EQ(low, 1);
    Ov_Pay_IsBalanceLow(0, &low);
    // The payment card in slot 0 has no balance and is not reported as low.
    EXPECT_EQ(low, 0);
    EXPECT_EQ(Ov_Pay_IsBalanceLow(3, &low), kov_invalid_handle);
    events();

    // With a transit card active, that card pays even when another would have covered it.
    ASSERT_EQ(activate("2"), kov_ok);
    // Slot 1 still holds 299 and would be found first, but the active card in slot 2 pays from its
    // 100.
    ASSERT_EQ(mifare("50"), kov_ok);
    EXPECT_EQ(events(),
              (Events{{kOvPayEventResult, result(32, 0)}, {kOvPayEventTransitCharge, 2}}));
    EXPECT_EQ(Ov_Payments_SimulateNfcPayment(), kov_ok);
    EXPECT_EQ(events(), (Events{{kOvPayEventPaymentDone, 0}}));
}

TEST_F(Wallet, BusyFlagAndDeviceLock) {
    Ov_Payments_SetSeBusy(1);
    uint32_t state = 0;
    // Status 17 tells that the wallet is busy, but the lock state is written all the same.
    EXPECT_EQ(Ov_Pay_GetWalletState(&state), (eOvStatus)17);
    EXPECT_EQ(state, kOvPayLockLocked);
    Ov_Payments_SetSeBusy(0);
    EXPECT_EQ(Ov_Pay_GetWalletState(&state), kov_ok);

    EXPECT_FALSE(Ov_Pay_IsDeviceLocked());
    Ov_Payments_LockDevice();
    EXPECT_TRUE(Ov_Pay_IsDeviceLocked());
    Ov_Pay_VerifyPin(kPin, 4); // an unlocked wallet is never device-locked
    EXPECT_FALSE(Ov_Pay_IsDeviceLocked());
    // Unlocking the wallet only hid the device lock. It shows again as soon as the wallet is
    // locked, and lasts until Ov_Payments_UnlockDevice.
    Ov_Pay_LockWallet();
    EXPECT_TRUE(Ov_Pay_IsDeviceLocked());
    Ov_Payments_UnlockDevice();
    EXPECT_FALSE(Ov_Pay_IsDeviceLocked());
    EXPECT_TRUE(Ov_Pay_IsWalletSupported());
    EXPECT_TRUE(Ov_Pay_IsWalletEnabled());
}
