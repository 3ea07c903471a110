// Simulated wallet: up to ten scripted cards, a device lock with PIN and tries, a selected card
// activated from the console, and simulated reader dips.
#include "host/sim/ov_sim_pay.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/ov_sim_config.h"
#include "host/sim/ov_sim_notify_private.h"
#include "vos/ov_assert.h"

namespace {

// Keeps one simulated wallet in memory and answers the payment popups and the console from it.
// Console commands add cards to a table; a popup's activation call only stores an index, which a
// console command or an activation request later turns into the active card. PIN, lock, activation
// and deactivation outcomes go out as result events, and simulated dips post events chosen by the
// activation state. Events go to the one registered client queue. Card queries refuse an index at
// or past the card count.
constexpr uint8_t kFullTries = 10;
constexpr int32_t kLowBalance = 300;
constexpr eOvStatus kPinWrong = (eOvStatus)4;
// Ov_Pay_CheckUnlocked also answers this for a wallet that is merely locked or disabled, so there
// it does not prove that the tries ran out.
constexpr eOvStatus kBlocked = (eOvStatus)6;
constexpr uint32_t kAssertType = 0;

// The sample cards that "add" copies; the last digit of the number is raised by the slot.
constexpr uint8_t kSampleId[] = {0xA0, 0x00, 0x00, 0x00, 0x98, 0x08, 0x40};
constexpr const char *kSampleTransitNumber = "80123456780";
constexpr const char *kSamplePaymentDigits = "4210";
constexpr const char *kPaymentArt = "./Resources/popups/payments/sample_card.png";
constexpr const char *kTransitArt = "./Resources/popups/payments/sample_mifare_card.png";
constexpr uint32_t kSampleTransitValue = 0xFF000000;
constexpr uint32_t kSamplePaymentValue = 0xFFFFFFFF;

// Holds all the changing state, so that Ov_Pay_Reset can restore it with one assignment. Only the
// entries of cards below count are in the list.
struct sWallet {
    int32_t client_queue;
    uint32_t lock_state;
    uint8_t tries;
    uint8_t device_locked;
    uint32_t busy;
    uint32_t activation;
    // Starts at 0, which is also a valid index, so it names an active card only while activation
    // is kOvPayActivationActive.
    uint8_t selected;
    // The index a popup asked for, waiting for the console; kOvPayNoCard when nothing is
    // requested.
    uint8_t requested;
    uint8_t count;
    OvPayCard cards[kOvPayMaxCards];
};

// The values follow the field order of sWallet, so a field added or moved there has to be matched
// here.
constexpr sWallet kStartWallet = {0, kOvPayLockLocked, kFullTries, 0, 0, kOvPayActivationNone,
                                  0, kOvPayNoCard,     0,          {}};

// Called from the console thread and the popups' thread, one short step at a time.
sWallet s_wallet = kStartWallet;

bool prv_is_transit(const OvPayCard &card) {
    return card.type == kOvPayCardTransit || card.type == kOvPayCardTransit2;
}

bool prv_is_disabled(const OvPayCard &card) {
    // The card type decides which arm of the union is valid, so transit.disabled is read for
    // transit types only. Other cards use the flags outside the union.
    if (prv_is_transit(card)) return card.part.transit.disabled != 0;
    return card.removed || card.payment_disabled;
}

// The card at index, when it is in the list.
OvPayCard *prv_card(uint8_t index) {
    if (index >= kOvPayMaxCards || index >= s_wallet.count) return nullptr;
    return &s_wallet.cards[index];
}

// 1 for an index past the table, 7 for one past the list, else 0.
eOvStatus prv_check_index(uint8_t index) {
    // Callers see two different errors: with three cards, index 5 answers kov_invalid_handle and
    // index 10 answers kov_invalid_param.
    if (index >= kOvPayMaxCards) return kov_invalid_param;
    return index < s_wallet.count ? kov_ok : kov_invalid_handle;
}

void prv_event(int16_t subtype, const void *payload, uint32_t length) {
    // Events are best effort: without a client they are lost.
    Ov_SimNotify_ToClient(s_wallet.client_queue, kov_msg_payments, subtype, 0, payload, length);
}

// Results are printed before they are posted, so the console shows them even when no client is
// registered.
void prv_send_result(uint32_t request, uint32_t result) {
    printf("Send Result: %d, %d\n", (int)request, (int)result);
    sOvPayResultMsg message = {request, result};
    prv_event(kOvPayEventResult, &message, sizeof message);
}

eOvStatus prv_copy_text(char *buffer, uint32_t size, const char *text) {
    if (!buffer || !size) return kov_invalid_param;
    // snprintf cuts text that is too long and still terminates it, so a short buffer gets a
    // shortened text and status 0.
    snprintf(buffer, size, "%s", text);
    return kov_ok;
}

// The PIN check: result 0 right, 4 wrong, 6 blocked.
uint32_t prv_check_pin(const uint8_t *code, uint32_t length) {
    sWallet &w = s_wallet;
    uint32_t result;
    // A blocked wallet answers before the code is compared, so even the right PIN neither unlocks
    // it nor changes the tries.
    if (w.lock_state == kOvPayLockBlocked || w.lock_state == kOvPayLockBlocked2) {
        result = kBlocked;
    } else {
        uint8_t pin[kOvSimConfigPinLength];
        Ov_SimConfig_GetWalletPin(pin);
        // The length test must come first: a shorter code fails here without memcmp reading past
        // its end.
        if (length == kOvSimConfigPinLength && memcmp(code, pin, kOvSimConfigPinLength) == 0) {
            // The event marks a change of state, so the old state is tested before it is
            // overwritten. A right PIN on an unlocked wallet posts only the result.
            if (w.lock_state != kOvPayLockUnlocked) prv_event(kOvPayEventUnlocked, nullptr, 0);
            w.lock_state = kOvPayLockUnlocked;
            w.tries = kFullTries;
            result = kov_ok;
        } else {
            // A wrong PIN also locks a wallet that was open, and the client hears of that before
            // it gets the result. From 10 tries, nine wrong codes leave 1, and the tenth sets 0
            // and blocks.
            if (w.lock_state == kOvPayLockUnlocked) prv_event(kOvPayEventLocked, nullptr, 0);
            // The last try blocks the wallet; the counter stops at 0 and never wraps.
            if (w.tries <= 1) {
                w.tries = 0;
                w.lock_state = kOvPayLockBlocked;
            } else {
                w.tries--;
                w.lock_state = kOvPayLockLocked;
            }
            result = kPinWrong;
        }
    }
    prv_send_result(kOvPayRequestPin, result);
    return result;
}

// Stores the index unchecked, so callers must first make sure it is in the list. The pending
// request is left alone, so a later console activation without an index picks the requested card
// again.
void prv_activate(uint8_t index) {
    s_wallet.selected = index;
    s_wallet.activation = kOvPayActivationActive;
    prv_send_result(kOvPayRequestActivate, kov_ok);
}

void prv_make_card(OvPayCard &card, uint8_t slot, bool transit, int32_t balance) {
    // Clears the whole entry first, so nothing of an earlier card in this slot, such as its flags
    // or art, survives.
    card = OvPayCard{};
    card.id_length = sizeof kSampleId;
    memcpy(card.id, kSampleId, sizeof kSampleId);
    card.slot = slot;
    if (transit) {
        card.type = kOvPayCardTransit;
        card.part.transit.flag = 1;
        card.part.transit.value = kSampleTransitValue;
        card.part.transit.balance = balance;
        snprintf(card.part.transit.number, sizeof card.part.transit.number, "%s",
                 kSampleTransitNumber);
        // Only the last of the 11 digits changes: slot 3 gives 80123456783. Slots run from 0 to 9,
        // so '0' plus the slot stays a digit.
        card.part.transit.number[10] = (char)(card.part.transit.number[10] + slot);
        snprintf(card.art, sizeof card.art, "%s", kTransitArt);
    } else {
        card.type = kOvPayCardPayment;
        snprintf(card.part.payment.last_digits, sizeof card.part.payment.last_digits, "%s",
                 kSamplePaymentDigits);
        // Works like the transit number: slot 3 turns 4210 into 4213.
        card.part.payment.last_digits[3] = (char)(card.part.payment.last_digits[3] + slot);
        card.payment_value = kSamplePaymentValue;
        card.pin_verified = 1;
        snprintf(card.art, sizeof card.art, "%s", kPaymentArt);
    }
}

} // namespace

eOvStatus Ov_Pay_RegisterClient(int32_t queue) {
    // One client at a time: the next one is refused until the current one unregisters. A queue of
    // 0 or less is stored but counts as no client.
    if (s_wallet.client_queue > 0) return kov_fail;
    s_wallet.client_queue = queue;
    return kov_ok;
}

// The argument is ignored: whichever client is registered is dropped, and the call succeeds even
// without one.
eOvStatus Ov_Pay_UnregisterClient(int32_t) {
    s_wallet.client_queue = 0;
    return kov_ok;
}

bool Ov_Pay_IsWalletSupported() {
    return true;
}
bool Ov_Pay_IsWalletEnabled() {
    return s_wallet.lock_state != kOvPayLockDisabled;
}
bool Ov_Pay_IsWalletUnlocked() {
    return s_wallet.lock_state == kOvPayLockUnlocked;
}
bool Ov_Pay_IsWalletBlocked() {
    return s_wallet.lock_state == kOvPayLockBlocked || s_wallet.lock_state == kOvPayLockBlocked2;
}
uint32_t Ov_Pay_GetLockState() {
    return s_wallet.lock_state;
}
eOvStatus Ov_Pay_CheckUnlocked() {
    return Ov_Pay_IsWalletUnlocked() ? kov_ok : kBlocked;
}

eOvStatus Ov_Pay_GetWalletState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    *out_state = s_wallet.lock_state;
    // The state is written even when the answer is kOvPayBusy, so a caller can still use the
    // value.
    return s_wallet.busy ? kOvPayBusy : kov_ok;
}

eOvStatus Ov_Pay_GetActivationState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    *out_state = s_wallet.activation;
    return s_wallet.busy ? kOvPayBusy : kov_ok;
}

bool Ov_Pay_HasCardsInactive() {
    return s_wallet.activation == kOvPayActivationCards ||
           s_wallet.activation == kOvPayActivationCards2;
}

bool Ov_Pay_IsCardActive() {
    return s_wallet.activation == kOvPayActivationActive;
}

bool Ov_Pay_IsDeviceLocked() {
    // The device lock flag counts only while the wallet is locked or blocked; an unlocked or
    // disabled wallet hides it without clearing it.
    if (Ov_Pay_IsWalletUnlocked() || s_wallet.lock_state == kOvPayLockDisabled) return false;
    return s_wallet.device_locked != 0;
}

eOvStatus Ov_Pay_GetPinTriesLeft(uint8_t *out_tries) {
    if (!out_tries) return kov_invalid_param;
    *out_tries = s_wallet.tries;
    return kov_ok;
}

uint8_t Ov_Pay_GetCardCount() {
    return s_wallet.count;
}

uint32_t Ov_Pay_GetCardType(uint8_t index) {
    const OvPayCard *card = prv_card(index);
    return card ? card->type : 0;
}

uint8_t Ov_Pay_GetSelectedCard() {
    return s_wallet.selected;
}

bool Ov_Pay_SelectedCardNeedsPin() {
    const OvPayCard *card = prv_card(s_wallet.selected);
    // Only payment cards can need a PIN; a selected index outside the list answers false.
    return card && card->type == kOvPayCardPayment && !card->pin_verified;
}

eOvStatus Ov_Pay_CountUsableCards(uint8_t *out_count) {
    if (!out_count) return kov_invalid_param;
    uint8_t usable = 0;
    for (uint8_t i = 0; i < s_wallet.count; i++) {
        if (!prv_is_disabled(s_wallet.cards[i])) usable++;
    }
    *out_count = usable;
    return kov_ok;
}

eOvStatus Ov_Pay_GetCardStatus(uint8_t index) {
    const OvPayCard *card = prv_card(index);
    if (!card) return kov_invalid_param;
    // The index is checked before the activation state, so after the cards are cleared an index
    // query answers kov_invalid_param, because the count is 0.
    if (s_wallet.activation == kOvPayActivationCleared) return kov_not_found;
    if (s_wallet.activation == kOvPayActivationNone) return kov_fail;
    return prv_is_disabled(*card) ? kov_invalid_handle : kov_ok;
}

namespace {

eOvStatus prv_copy_identifier(uint8_t index, uint8_t *buffer, uint32_t size, uint32_t *out_length,
                              bool second) {
    if (index >= kOvPayMaxCards || !buffer || !out_length) return kov_invalid_param;
    const OvPayCard *card = prv_card(index);
    if (!card || prv_is_disabled(*card)) return kov_invalid_handle;
    // Only payment cards have a second identifier; for a transit card those union bytes belong to
    // other fields.
    if (second && card->type != kOvPayCardPayment) return kov_invalid_param;
    const uint8_t *id = second ? card->part.payment.second_id : card->id;
    uint8_t length = second ? card->part.payment.second_id_length : card->id_length;
    // Identifiers are not cut to fit: a 6-byte buffer for the 7-byte sample identifier is refused
    // and left untouched.
    if (size < length) return kov_invalid_param;
    memcpy(buffer, id, length);
    *out_length = length;
    return kov_ok;
}

} // namespace

eOvStatus Ov_Pay_GetCardIdentifier(uint8_t index, uint8_t *buffer, uint32_t size,
                                   uint32_t *out_length) {
    return prv_copy_identifier(index, buffer, size, out_length, false);
}

eOvStatus Ov_Pay_GetCardSecondIdentifier(uint8_t index, uint8_t *buffer, uint32_t size,
                                         uint32_t *out_length) {
    return prv_copy_identifier(index, buffer, size, out_length, true);
}

eOvStatus Ov_Pay_GetCardDigits(uint8_t index, char *buffer, uint32_t size) {
    if (!buffer || !size) return kov_invalid_param;
    // Clearing first gives the caller a terminated text on the later error returns and supplies
    // the terminator for the memcpy below.
    memset(buffer, 0, size);
    const OvPayCard *card = prv_card(index);
    if (!card || prv_is_disabled(*card)) return kov_invalid_handle;
    const char *digits;
    if (card->type == kOvPayCardTransit || card->type == kOvPayCardTransit2)
        digits = card->part.transit.number;
    else if (card->type == kOvPayCardPayment)
        digits = card->part.payment.last_digits;
    else
        return kov_invalid_handle;
    size_t length = strlen(digits);
    // Keeps the tail of the number and leaves one byte for the terminator. For 80123456780 and a
    // size of 5, take is 4 and the copy starts at offset 7, giving 6780.
    size_t take = length < size - 1 ? length : size - 1;
    memcpy(buffer, digits + (length - take), take);
    return kov_ok;
}

eOvStatus Ov_Pay_GetCardValue(uint8_t index, uint32_t *out_value) {
    eOvStatus status = prv_check_index(index);
    // The index is judged before the pointer, so a bad index with a null pointer reports the index
    // error.
    if (status != kov_ok) return status;
    if (!out_value) return kov_invalid_param;
    const OvPayCard &card = s_wallet.cards[index];
    if (prv_is_disabled(card)) return kov_invalid_handle;
    *out_value = prv_is_transit(card) ? card.part.transit.value : card.payment_value;
    return kov_ok;
}

eOvStatus Ov_Pay_GetCardDisabledFlag(uint8_t index, uint8_t *out_flag) {
    eOvStatus status = prv_check_index(index);
    if (status != kov_ok) return status;
    if (!out_flag) return kov_invalid_param;
    const OvPayCard &card = s_wallet.cards[index];
    if (prv_is_disabled(card)) return kov_invalid_handle;
    *out_flag = prv_is_transit(card) ? 0 : card.payment_disabled;
    return kov_ok;
}

eOvStatus Ov_Pay_GetCardFlag(uint8_t index, uint8_t *out_flag) {
    eOvStatus status = prv_check_index(index);
    if (status != kov_ok) return status;
    if (!out_flag) return kov_invalid_param;
    const OvPayCard &card = s_wallet.cards[index];
    if (prv_is_disabled(card)) return kov_invalid_handle;
    *out_flag = prv_is_transit(card) ? card.part.transit.flag : card.payment_flag;
    return kov_ok;
}

eOvStatus Ov_Pay_Get_Card_Art(uint8_t index, char *buffer, uint32_t size) {
    if (!buffer) return kov_invalid_param;
    if (index >= kOvPayMaxCards) return kov_invalid_param;
    // Reading the entry before the count check stays inside the array, because the index was
    // already held below kOvPayMaxCards.
    const char *art = s_wallet.cards[index].art;
    if (index >= s_wallet.count || art[0] == '\0') {
        ASSERT_Log(kAssertType, OV_HERE(), __FILE__, __LINE__, __func__, "0");
        return kov_not_found;
    }
    return prv_copy_text(buffer, size, art);
}

eOvStatus Ov_Pay_FormatCardBalance(uint8_t index, char *buffer, uint32_t size) {
    const OvPayCard *card = prv_card(index);
    if (!card) return kov_invalid_handle;
    if (!buffer || !size) return kov_invalid_param;
    // Only kOvPayCardTransit shows an amount; kOvPayCardTransit2 does not, although
    // Ov_Pay_GetIssuerName treats both alike.
    if (card->type != kOvPayCardTransit) return prv_copy_text(buffer, size, "");
    snprintf(buffer, size, "NT$%d", (int)card->part.transit.balance);
    return kov_ok;
}

eOvStatus Ov_Pay_GetIssuerName(uint8_t index, char *buffer, uint32_t size) {
    const OvPayCard *card = prv_card(index);
    if (!card) return kov_invalid_handle;
    return prv_copy_text(buffer, size, prv_is_transit(*card) ? "iPass" : "");
}

eOvStatus Ov_Pay_IsBalanceLow(uint8_t index, uint8_t *out_low) {
    const OvPayCard *card = prv_card(index);
    if (!card) return kov_invalid_handle;
    if (!out_low) return kov_invalid_param;
    *out_low = card->type == kOvPayCardTransit && card->part.transit.balance < kLowBalance;
    return kov_ok;
}

eOvStatus Ov_Pay_VerifyPin(const uint8_t *code, uint32_t length) {
    if (!code || length > kOvSimConfigPinLength) return kov_invalid_param;
    // The return value only says that the arguments were usable. Whether the PIN was right reaches
    // the client through the result event.
    prv_check_pin(code, length);
    return kov_ok;
}

eOvStatus Ov_Pay_LockWallet() {
    s_wallet.lock_state = kOvPayLockLocked;
    prv_send_result(kOvPayRequestLock, kov_ok);
    return kov_ok;
}

eOvStatus Ov_Pay_Activate_Card(uint8_t index) {
    // The index is not checked here; ov_payments_stub_activate_card checks it when the console
    // completes the request.
    s_wallet.requested = index;
    printf("Ov_Pay_Activate_Card(%u) called. Manually activate card.\n", (unsigned)index);
    return kov_ok;
}

void Ov_Pay_DeactivateWallet() {
    s_wallet.requested = kOvPayNoCard;
    s_wallet.activation = kOvPayActivationCards;
    prv_send_result(kOvPayRequestDeactivate, kov_ok);
}

eOvStatus Ov_Pay_SetPaymentSession(uint32_t) {
    return kov_ok;
}

eOvStatus Ov_Pay_HandleRequest(uint32_t request, const uint8_t *data) {
    switch (request) {
    case kOvPayRequestPin:
        // The count sits behind four digit bytes, so data must hold at least five bytes even for a
        // shorter code.
        if (!data || data[4] > kOvSimConfigPinLength) return kov_invalid_param;
        prv_check_pin(data, data[4]);
        return kov_ok;
    case kOvPayRequestLock:
        return Ov_Pay_LockWallet();
    case kOvPayRequestActivate:
        if (!data || !prv_card(data[0])) {
            // A refused activation is still reported, so a client waiting for the result event
            // gets an answer.
            prv_send_result(kOvPayRequestActivate, kov_invalid_param);
            return kov_invalid_param;
        }
        prv_activate(data[0]);
        return kov_ok;
    case kOvPayRequestDeactivate:
        Ov_Pay_DeactivateWallet();
        return kov_ok;
    default:
        return kov_ok;
    }
}

eOvStatus Ov_Payments_AddCard(uint32_t word_count, const char *const *words) {
    sWallet &w = s_wallet;
    if (w.count >= kOvPayMaxCards) return kov_no_mem;
    bool transit = word_count >= 2 && words && words[1];
    // atoi gives 0 for a word that is not a number, so such a word still adds a transit card, with
    // balance 0.
    int32_t balance = transit ? atoi(words[1]) : 0;
    // The new card takes the entry at count, which also serves as its slot; count is raised only
    // after the entry is filled.
    prv_make_card(w.cards[w.count], w.count, transit, balance);
    w.count++;
    // Raises the state from none or cleared only, so adding a card while another is active does
    // not deactivate it.
    if (w.activation < kOvPayActivationCards) w.activation = kOvPayActivationCards;
    return kov_ok;
}

eOvStatus Ov_Payments_DeleteAllCards() {
    for (OvPayCard &card : s_wallet.cards) card = OvPayCard{};
    s_wallet.count = 0;
    // Cleared differs from the start state, so Ov_Payments_SimulateNfcPayment fails in both but
    // Ov_Pay_GetCardStatus can tell them apart for an index in the list.
    s_wallet.activation = kOvPayActivationCleared;
    return kov_ok;
}

eOvStatus ov_payments_stub_activate_card(uint32_t word_count, const char *const *words) {
    int32_t index;
    if (word_count >= 2 && words && words[1]) {
        index = atoi(words[1]);
    } else {
        index = s_wallet.requested;
        // kOvPayNoCard is 255 and the count never exceeds 10, so this one test catches both no
        // request and a request outside the list.
        if (index >= s_wallet.count) {
            printf("ov_payments_stub_activate_card() called when card activation wasn't "
                   "requested\n");
            return kov_invalid_param;
        }
    }
    // Only a card in the list can become the active one.
    if (index < 0 || index >= s_wallet.count) return kov_invalid_param;
    prv_activate((uint8_t)index);
    return kov_ok;
}

void Ov_Payments_SetSeBusy(uint32_t busy) {
    s_wallet.busy = busy;
}

eOvStatus Ov_Payments_SimulateNfcPayment() {
    // The activation state picks the outcome: active posts a finished payment, cards without an
    // active one post a field detect, and none or cleared fails without an event. No balance
    // changes here.
    if (s_wallet.activation == kOvPayActivationActive) {
        printf("Wallet is active, payment complete\n");
        prv_event(kOvPayEventPaymentDone, nullptr, 0);
        return kov_ok;
    }
    if (Ov_Pay_HasCardsInactive()) {
        printf("Wallet not active, field detect only\n");
        prv_event(kOvPayEventFieldDetect, nullptr, 0);
        return kov_ok;
    }
    return kov_fail;
}

eOvStatus Ov_Payments_SimulateMifarePayment(uint32_t word_count, const char *const *words) {
    if (word_count < 2 || !words || !words[1]) return kov_fail;
    int32_t amount = atoi(words[1]);
    sWallet &w = s_wallet;
    bool active = w.activation == kOvPayActivationActive;
    // Refusing zero and negative amounts keeps a charge from raising a balance.
    if (amount <= 0 || (!active && !Ov_Pay_HasCardsInactive())) return kov_fail;
    int32_t payer = -1;
    const OvPayCard *selected = prv_card(w.selected);
    // An active transit card must pay by itself, with no fallback to another card. Otherwise the
    // first transit card with enough balance pays: with balances 50 and 200, a charge of 100 goes
    // to index 1 and leaves 100.
    if (active && selected && selected->type == kOvPayCardTransit) {
        payer = w.selected;
    } else {
        for (uint8_t i = 0; i < w.count && payer < 0; i++) {
            const OvPayCard &card = w.cards[i];
            if (card.type == kOvPayCardTransit && card.part.transit.balance >= amount) payer = i;
        }
    }
    // Repeats the balance test for the selected card, which was chosen without one; this keeps the
    // charge from taking a balance below zero.
    if (payer < 0 || w.cards[payer].part.transit.balance < amount) return kov_fail;
    w.cards[payer].part.transit.balance -= amount;
    printf("Mifare charge of %d to card index %d\n", (int)amount, (int)payer);
    uint8_t index = (uint8_t)payer;
    prv_event(kOvPayEventTransitCharge, &index, sizeof index);
    return kov_ok;
}

void Ov_Payments_SetPinTriesLeft(uint8_t tries) {
    s_wallet.tries = tries;
}

void Ov_Payments_LockDevice() {
    s_wallet.device_locked = 1;
}

void Ov_Payments_UnlockDevice() {
    s_wallet.device_locked = 0;
}

void Ov_Pay_Reset() {
    // Also forgets the client queue, so the client has to register again to receive events.
    s_wallet = kStartWallet;
}
