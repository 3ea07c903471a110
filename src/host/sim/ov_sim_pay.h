// Simulated wallet: up to ten scripted cards, a device lock with PIN and tries, a selected card
// activated from the console, and simulated reader dips.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvPayMaxCards = 10;
constexpr uint32_t kOvPayIdMax = 15;
constexpr uint32_t kOvPayArtMax = 63;
constexpr uint8_t kOvPayNoCard = 255;

enum : uint32_t {
    kOvPayCardPayment = 1,  // a payment card
    kOvPayCardTransit = 2,  // a transit card with a balance
    kOvPayCardTransit2 = 3, // another transit kind, flagged as type 2
};

// Lock states: 2 disabled, 3 locked (at start), 5 blocked after the last wrong PIN (6 also
// counts as blocked), 7 unlocked.
enum : uint32_t {
    kOvPayLockDisabled = 2,
    kOvPayLockLocked = 3,
    kOvPayLockBlocked = 5,
    kOvPayLockBlocked2 = 6,
    kOvPayLockUnlocked = 7,
};

// Activation states: 0 before any card, 1 after the cards were cleared, 2 cards present (3 is
// taken as 2), 4 a card is selected and active.
enum : uint32_t {
    kOvPayActivationNone = 0,
    kOvPayActivationCleared = 1,
    kOvPayActivationCards = 2,
    kOvPayActivationCards2 = 3,
    kOvPayActivationActive = 4,
};

// Events to the client: {47, subtype, value 0}.
enum : int16_t {
    kOvPayEventFieldDetect = 1,    // a dip with cards present but none active
    kOvPayEventPaymentDone = 3,    // a dip with a card active
    kOvPayEventLocked = 7,         // a wrong PIN while unlocked
    kOvPayEventUnlocked = 8,       // a right PIN while not unlocked
    kOvPayEventResult = 12,        // sOvPayResultMsg
    kOvPayEventTransitCharge = 13, // u8 card index
};

// Requests whose results are reported with kOvPayEventResult.
enum : uint32_t {
    kOvPayRequestPin = 16,
    kOvPayRequestLock = 17,
    kOvPayRequestActivate = 32,
    kOvPayRequestDeactivate = 33,
};

struct sOvPayResultMsg {
    uint32_t request;
    uint32_t result;
};

struct OvPayCard {
    uint32_t type;
    uint8_t id_length;
    uint8_t id[kOvPayIdMax];
    uint8_t slot;
    union {
        struct {
            uint8_t flag;
            uint8_t disabled; // 1: unusable
            uint32_t value;
            int32_t balance;
            char number[12]; // 11 digits
        } transit;
        struct {
            uint8_t second_id_length;
            uint8_t second_id[kOvPayIdMax];
            char last_digits[5]; // 4 digits
        } payment;
    } part;
    uint32_t payment_value;
    uint8_t payment_disabled;
    uint8_t payment_flag;
    uint8_t pin_verified;
    uint8_t removed;
    char art[kOvPayArtMax + 1];
};

// -- Queries of the payment popups and the switcher

// 3 when a client is registered; else stores it; 0.
eOvStatus Ov_Pay_RegisterClient(int32_t queue);
eOvStatus Ov_Pay_UnregisterClient(int32_t queue);
bool Ov_Pay_IsWalletSupported();
bool Ov_Pay_IsWalletEnabled();
bool Ov_Pay_IsWalletUnlocked();
bool Ov_Pay_IsWalletBlocked();
uint32_t Ov_Pay_GetLockState();
// 0 when unlocked, else 6.
eOvStatus Ov_Pay_CheckUnlocked();
// The console has marked the simulated wallet busy.
constexpr eOvStatus kOvPayBusy = kov_in_use;
// Write the state; kOvPayBusy while the wallet is busy, else 0.
eOvStatus Ov_Pay_GetWalletState(uint32_t *out_state);
eOvStatus Ov_Pay_GetActivationState(uint32_t *out_state);
bool Ov_Pay_HasCardsInactive();
bool Ov_Pay_IsCardActive();
bool Ov_Pay_IsDeviceLocked();
eOvStatus Ov_Pay_GetPinTriesLeft(uint8_t *out_tries);
uint8_t Ov_Pay_GetCardCount();
// 0 for an index above 9 or not below the card count.
uint32_t Ov_Pay_GetCardType(uint8_t index);
uint8_t Ov_Pay_GetSelectedCard();
bool Ov_Pay_SelectedCardNeedsPin();
eOvStatus Ov_Pay_CountUsableCards(uint8_t *out_count);
// 1 bad index, 14 cards cleared, 3 no card ever, 7 card disabled or removed, else 0.
eOvStatus Ov_Pay_GetCardStatus(uint8_t index);
eOvStatus Ov_Pay_GetCardIdentifier(uint8_t index, uint8_t *buffer, uint32_t size,
                                   uint32_t *out_length);
eOvStatus Ov_Pay_GetCardSecondIdentifier(uint8_t index, uint8_t *buffer, uint32_t size,
                                         uint32_t *out_length);
// The last digits of the card number that fit the buffer with its terminator (transit cards:
// up to the 11 of the number; payment cards: the last 4), zero-filled after them. 7 and an
// empty text for other cards, disabled cards or a bad index; 1 for bad arguments.
eOvStatus Ov_Pay_GetCardDigits(uint8_t index, char *buffer, uint32_t size);
eOvStatus Ov_Pay_GetCardValue(uint8_t index, uint32_t *out_value);
eOvStatus Ov_Pay_GetCardDisabledFlag(uint8_t index, uint8_t *out_flag);
eOvStatus Ov_Pay_GetCardFlag(uint8_t index, uint8_t *out_flag);
eOvStatus Ov_Pay_Get_Card_Art(uint8_t index, char *buffer, uint32_t size);
eOvStatus Ov_Pay_FormatCardBalance(uint8_t index, char *buffer, uint32_t size);
eOvStatus Ov_Pay_GetIssuerName(uint8_t index, char *buffer, uint32_t size);
eOvStatus Ov_Pay_IsBalanceLow(uint8_t index, uint8_t *out_low);

// -- Actions

// Checks the four PIN digit values against the test PIN (OV_SIM_WALLET_PIN) and reports the
// result as the event {16, result}: 0 right, 4 wrong, 6 blocked. Only the given bytes are
// read; a code of fewer than four digits is wrong. 1 for missing bytes or more than 4.
eOvStatus Ov_Pay_VerifyPin(const uint8_t *code, uint32_t length);
eOvStatus Ov_Pay_LockWallet();
// Remembers the card to activate; the console completes it.
eOvStatus Ov_Pay_Activate_Card(uint8_t index);
void Ov_Pay_DeactivateWallet();
eOvStatus Ov_Pay_SetPaymentSession(uint32_t on);
// Request 16: PIN check with the digits in data bytes 0..3 and their count in byte 4; 17 lock;
// 32 selects the card in byte 0 (a card outside the list is refused with result 1); 33
// deactivates. Other requests answer 0 without an event.
eOvStatus Ov_Pay_HandleRequest(uint32_t request, const uint8_t *data);

// -- The console's "pay" commands (words[0] is the command)

// "add [balance]": a transit card with that balance, else a payment card, in the next slot;
// 2 when ten cards exist.
eOvStatus Ov_Payments_AddCard(uint32_t word_count, const char *const *words);
eOvStatus Ov_Payments_DeleteAllCards();
// "activate [index]": activates the card at the index, else the requested card. An index
// outside the card list, or no request, is refused (1) and nothing changes.
eOvStatus ov_payments_stub_activate_card(uint32_t word_count, const char *const *words);
void Ov_Payments_SetSeBusy(uint32_t busy);
// A reader dip: 0 with its event when cards are present; 3 otherwise.
eOvStatus Ov_Payments_SimulateNfcPayment();
// "mifare amount": a transit charge; 3 when no card can pay it.
eOvStatus Ov_Payments_SimulateMifarePayment(uint32_t word_count, const char *const *words);
void Ov_Payments_SetPinTriesLeft(uint8_t tries);
void Ov_Payments_LockDevice();
void Ov_Payments_UnlockDevice();

// Back to the start-up state.
void Ov_Pay_Reset();
