// The wallet popup: a card selector, the activation of the focused card for a payment, a PIN
// lock overlay, a ready or failed header, a balance footer for transit cards and a first-use
// splash.
#include <cstdio>
#include <cstring>

#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "popups/popup_wallet_private.h"
#include "services/ov_service_display.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"

namespace {

// Runs a card payment from choosing a card to the ready or failed header. The notice handler turns
// wallet events into bits in the popup's flags and returns an action; the selector's setup pass
// reads those bits with the wallet's state and redraws the cards. focusedCard is the user's choice
// and activeCard the one shown as active, with 255 for none. One timer moves the active card
// towards the focused one after a delay, the other hides or shows the header as the active card
// moves or rests. While kPaymentActivationRequested is set, no further activation is sent.
constexpr uint8_t kNoCard = 255;
constexpr uint32_t kMaxCards = 10;
constexpr uint32_t kSuccessDismissMs = 400;
constexpr uint32_t kActiveTimeoutMs = 60000;
constexpr int64_t kSettleTimerMs = 300;
constexpr int64_t kActivationDelayMs = 800;
// These ids are handed to gravuSetTimer and come back in a3 of the timer event.
constexpr int64_t kTimerSettle = 1, kTimerActivation = 0;
constexpr uint16_t kCommandSelected = 32;
constexpr uint32_t kTextReady = 209976470, kTextFailed = 629266888;
constexpr uint32_t kTextSplashCopy = 770667542, kTextSplashHeader = 372042414;
// Mask for the bits of flags that outlive the reset in the notice handler: 0xC5 & 0xC0 leaves
// 0xC0, so the low six bits start clear.
constexpr uint8_t kKeptFlags = 0xC0;
enum { kHeaderNone = 0, kHeaderReady = 1, kHeaderFailed = 2 };

sOvPaymentData *prv_data(PopupContext *context) {
    return (sOvPaymentData *)PopupSys_Data(context);
}

bool prv_activation(uint32_t *out) {
    return Ov_Pay_GetActivationState(out) == kov_ok;
}

// Busy means that the activation state cannot be read. Callers treat this as a wait, not as a
// wallet without cards.
bool prv_busy() {
    uint32_t state = 0;
    return !prv_activation(&state);
}

// A range test, so it relies on the order of the activation constants from kOvPayActivationCards
// to kOvPayActivationActive.
bool prv_cards_present(uint32_t state) {
    return state >= kOvPayActivationCards && state <= kOvPayActivationActive;
}

// A failed count is taken as no usable cards.
uint8_t prv_usable() {
    uint8_t count = 0;
    return Ov_Pay_CountUsableCards(&count) == kov_ok ? count : 0;
}

void prv_end_session() {
    Ov_Pay_SetPaymentSession(0);
    Ov_Pay_DeactivateWallet();
}

// A missing or empty file leaves firstUseSeen as it was, so the caller sets it to 0 first.
void prv_read_first_use(sOvPaymentData *data) {
    FILE *file = Ov_Vfs_Fopen(kPaymentFirstUseFile, "rb");
    if (!file) return;
    uint8_t seen = 0;
    if (fread(&seen, 1, 1, file) == 1) data->firstUseSeen = seen;
    fclose(file);
}

void prv_write_first_use(const sOvPaymentData *data) {
    FILE *file = Ov_Vfs_Fopen(kPaymentFirstUseFile, "wb");
    if (!file) {
        OV_LOGE("Payment: %s cannot be written", kPaymentFirstUseFile);
        return;
    }
    bool written = fwrite(&data->firstUseSeen, 1, 1, file) == 1;
    // A buffered write may fail only when the file is closed, so both results count. fclose stands
    // first in the condition so that it runs even after a failed write.
    if (fclose(file) != 0 || !written) OV_LOGE("Payment: %s was not written", kPaymentFirstUseFile);
}

int32_t prv_card(svgml *view, int32_t parent, uint8_t index) {
    // The longest name, "card-255", takes 9 bytes with its terminator.
    char name[12];
    snprintf(name, sizeof name, "card-%d", (int)index);
    return PopupSys_Find(view, parent, name);
}

// A card is at rest when its y position is 0. A missing element or a failed position read counts
// as moving, which keeps the header back.
bool prv_card_still(svgml *view, int32_t card) {
    int32_t x = 0, y = 1;
    return card && gravuGetPosition(view, card, &x, &y) == 0 && y == 0;
}

// Sets the header, its background, the footer and the flags together. The flags must change before
// the footer is worked out, since the balance shows only while kPaymentHeaderShown is set.
void Payment_UpdateHeader(svgml *view, int32_t parent, sOvPaymentData *data, int mode) {
    int32_t header = PopupSys_Find(view, parent, "payment-header");
    if (header) {
        const char *text = mode == kHeaderReady    ? PopupSys_Text(view, kTextReady)
                           : mode == kHeaderFailed ? PopupSys_Text(view, kTextFailed)
                                                   : "";
        gravuSetWidgetText(view, header, text ? (int32_t)strlen(text) : 0, text ? text : "");
    }
    int32_t background = PopupSys_Find(view, parent, "payment-hdbg");
    if (mode != kHeaderNone) {
        if (background) gravuAnimateWidget(view, background, kEvExpand, 0);
        // Starts the settle checks, which take the header away again once the card moves.
        gravuSetTimer(view, kSettleTimerMs, kTimerSettle);
        data->flags |= kPaymentHeaderShown;
    } else {
        if (background) gravuAnimateWidget(view, background, kEvCollapse, 0);
        // Hiding the header also forgets the failure, so the next header shown is the ready one
        // unless a new failure notice arrives.
        data->flags &= (uint8_t) ~(kPaymentHeaderShown | kPaymentFailed);
    }
    int32_t footer = PopupSys_Find(view, parent, "balance-footer");
    if (footer) {
        char balance[32] = "";
        // The order matters: the balance is asked for only once a header is shown and activeCard
        // names a real card. An empty balance hides the footer too.
        bool shown =
            (data->flags & kPaymentHeaderShown) && data->activeCard != kNoCard &&
            Ov_Pay_FormatCardBalance(data->activeCard, balance, sizeof balance) == kov_ok &&
            balance[0];
        if (shown) {
            gravuSetWidgetText(view, footer, (int32_t)strlen(balance), balance);
            uint8_t low = 0;
            Ov_Pay_IsBalanceLow(data->activeCard, &low);
            gravuAnimateWidget(view, footer, low ? kEvHighlight : kEvEnable, 0);
        } else {
            gravuAnimateWidget(view, footer, kEvDisable, 0);
        }
    }
    if (mode != kHeaderNone && header)
        PopupSys_Animate(view, header, mode == kHeaderReady ? "color-ready" : "color-error",
                         kEvCustom, 0);
}

void prv_spinner(svgml *view, int32_t parent, bool on) {
    int32_t spinner = PopupSys_Find(view, parent, "payment-spinner");
    if (spinner) gravuAnimateWidget(view, spinner, on ? kEvEnable : kEvDisable, on ? 0 : 3);
}

// activeCard is cleared even when its index is past the current card count, as after a card has
// been removed; just the animation is skipped then.
void prv_collapse_active(svgml *view, int32_t parent, sOvPaymentData *data) {
    if (data->activeCard != kNoCard && data->activeCard < Ov_Pay_GetCardCount()) {
        int32_t card = prv_card(view, parent, data->activeCard);
        if (card) gravuAnimateWidget(view, card, kEvCollapse, 0);
    }
    data->activeCard = kNoCard;
}

// The request flag set here holds until the wallet's command result or the timeout notice clears
// it, or the popup's data is reset.
void prv_activate(svgml *view, int32_t parent, sOvPaymentData *data) {
    Ov_Pay_Activate_Card(data->focusedCard);
    data->flags |= kPaymentActivationRequested;
    prv_spinner(view, parent, true);
}

// Redraws the selector from the wallet's state, then brings header, spinner, timers and screen
// keep-on into line with it. It may run many times for one payment, so steps meant to happen once
// are guarded by flags.
void prv_populate(svgml *view, int32_t selector, PopupContext *context, sOvPaymentData *data) {
    uint8_t count = Ov_Pay_GetCardCount();
    uint32_t activation = 0;
    bool busy = !prv_activation(&activation);
    uint8_t usable = prv_cards_present(activation) ? prv_usable() : 0;
    bool keep_on = false;
    // Being busy is enough to keep the cards on show, because the usable count depends on a state
    // that could not be read. Otherwise the selector collapses when a PIN is needed or there is no
    // usable card.
    if (!Wallet_PinNeeded() && count > 0 && (usable > 0 || busy)) {
        gravuSetWidgetState(view, selector, kEvExpand, 0);
        for (uint8_t i = 0; i < count && i < kMaxCards; i++) {
            int32_t card = prv_card(view, selector, i);
            if (!card) continue;
            char art[129] = "";
            if (Ov_Pay_Get_Card_Art(i, art, sizeof art) == kov_ok && art[0])
                gravuSetWidgetImage(view, card, art);
            // A card whose status is not ok has its slot disabled and skips the digits and
            // effects.
            if (Ov_Pay_GetCardStatus(i) != kov_ok) {
                gravuAnimateWidget(view, card, kEvDisable, 0);
                continue;
            }
            uint32_t type = Ov_Pay_GetCardType(i);
            bool transit = type == kOvPayCardTransit || type == kOvPayCardTransit2;
            char digits[13] = "", text[32];
            Ov_Pay_GetCardDigits(i, digits, sizeof digits);
            // Transit cards show their digits bare, others behind four middle dots: "1234" becomes
            // "····1234". Each dot is two bytes in UTF-8, so 8 bytes, up to 12 digits and the
            // terminator make 21 of the 32.
            snprintf(text, sizeof text, transit ? "%s" : "\xC2\xB7\xC2\xB7\xC2\xB7\xC2\xB7%s",
                     digits);
            gravuSetWidgetText(view, card, (int32_t)strlen(text), text);
            PopupSys_Animate(view, card, "card-effects", transit ? kEvHighlight : kEvUnhighlight,
                             0);
            gravuAnimateWidget(view, card, kEvEnable, 0);
            // The active card is left out, so a redraw does not fold it.
            if (i != data->activeCard) gravuAnimateWidget(view, card, kEvCollapse, 0);
        }
        // Disables the slots beyond the card count: with 3 cards, card-3 to card-9.
        for (uint8_t i = count; i < kMaxCards; i++) {
            int32_t card = prv_card(view, selector, i);
            if (card) gravuAnimateWidget(view, card, kEvDisable, 0);
        }
        if (!busy) {
            // A timeout counts as inactive even if the wallet still reports an active card.
            if ((data->flags & kPaymentTimedOut) || activation != kOvPayActivationActive) {
                Ov_ServiceDisplay_SetKeepOn(false);
                prv_collapse_active(view, selector, data);
                Payment_UpdateHeader(view, selector, data, kHeaderNone);
                // After a reset focusedCard is 0, so the first pass activates the first card
                // without a tap. A timeout blocks this, or the session would start again by itself
                // each time it ran out.
                if (data->focusedCard < count &&
                    !(data->flags & (kPaymentTimedOut | kPaymentActivationRequested)))
                    prv_activate(view, selector, data);
                else
                    prv_spinner(view, selector, false);
            } else {
                // The wallet's own selection decides which card is active, not the focus, which
                // the user may have moved since the request.
                uint8_t selected = Ov_Pay_GetSelectedCard();
                if (selected != data->activeCard) prv_collapse_active(view, selector, data);
                data->activeCard = selected;
                int32_t card = prv_card(view, selector, selected);
                if (card) gravuAnimateWidget(view, card, kEvCustom, 0);
                // A card still moving gets no header yet; the settle timer raises it once the card
                // rests.
                if (prv_card_still(view, card))
                    Payment_UpdateHeader(view, selector, data,
                                         (data->flags & kPaymentFailed) ? kHeaderFailed
                                                                        : kHeaderReady);
                else
                    gravuSetTimer(view, kSettleTimerMs, kTimerSettle);
                prv_spinner(view, selector, false);
                Ov_ServiceDisplay_SetKeepOn(true);
                keep_on = true;
                // The flag is used up here so that the timeout is set once per activation. Without
                // it, each redraw would set the 60 seconds anew.
                if (data->flags & kPaymentWaitActivation) {
                    data->flags &= (uint8_t)~kPaymentWaitActivation;
                    Ovgui_Popupmgr_SetTimerNotice(context, kActiveTimeoutMs);
                }
                // Catches a focus change made while a request was running. If card 0 was requested
                // and the user moved to card 2, the result finds active 0 and focus 2, and the
                // timer then activates card 2 after 800 ms.
                if ((data->flags & kPaymentCommandResult) && data->focusedCard != data->activeCard)
                    gravuSetTimer(view, kActivationDelayMs, kTimerActivation);
            }
            data->flags &= (uint8_t)~kPaymentCommandResult;
        } else {
            // While the state cannot be read, no card is shown as active and the spinner runs.
            Payment_UpdateHeader(view, selector, data, kHeaderNone);
            prv_collapse_active(view, selector, data);
            prv_spinner(view, selector, true);
        }
    } else {
        gravuSetWidgetState(view, selector, kEvCollapse, 0);
    }
    // Only the branch with an active card sets keep_on, so the other outcomes let the screen
    // sleep.
    if (!keep_on) Ov_ServiceDisplay_SetKeepOn(false);
}

} // namespace

// The final 4 is the size of the private data and must grow with sOvPaymentData.
const PopupDescriptor kPaymentDescriptor = {
    "Payment",
    Payment_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_payment.gui"; },
    Payment_ViewEvent,
    11,
    4};

// Records wallet events in the flags and answers with an action; drawing is left to the view
// handler. The private data may be null, so each use of it is guarded, while session and display
// calls run regardless.
uint32_t Payment_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t payload) {
    sOvPaymentData *data = prv_data(context);
    switch (kind) {
    case 1:
        // At this kind a wallet event returns 0; a show request is what gets kPopupActionShow.
        if (type == 47) return 0;
        if (type == kPopupRequestType && sub_kind == kPopupRequestShow && payload) {
            ((PopupRequest *)payload)->result = 0;
            return kPopupActionShow;
        }
        return kPopupActionDefault;
    case 17:
        if (type == 47) {
            switch (sub_kind) {
            case 1:
                if (Wallet_PinNeeded())
                    Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, 1, 255, nullptr);
                else
                    Ov_Vibe_PlayPattern(kPopupVibeNudge);
                Ov_ServiceDisplay_Poke();
                return kPopupActionSignal;
            case 2:
                // Only marks the failure; the header turns to the failed text when it is next
                // updated with the flag still set.
                if (data) data->flags |= kPaymentFailed;
                return kPopupActionRefresh;
            case 3:
            case 13:
                // The session ends at once, while the popup stays for another 400 ms.
                prv_end_session();
                Ovgui_Popupmgr_SetDismissTimeout(context, kSuccessDismissMs);
                return 0;
            case 12: {
                uint16_t command = 0;
                // The payload points to a 16-bit command, copied bytewise so that its alignment
                // does not matter. Without a payload command stays 0, which does not match
                // kCommandSelected.
                if (payload) memcpy(&command, (const void *)payload, sizeof command);
                if (data && command == kCommandSelected) {
                    // The result reopens the way for new requests and tells the next setup pass to
                    // compare the focus with the active card.
                    data->flags &= (uint8_t)~kPaymentActivationRequested;
                    data->flags |= kPaymentCommandResult;
                }
                return kPopupActionRefresh;
            }
            default:
                return kPopupActionRefresh;
            }
        }
        if (type == kPopupRequestType && sub_kind == kPopupRequestQueryBelow && payload) {
            ((PopupRequest *)payload)->result = 0;
            return 0;
        }
        return kPopupActionDefault;
    case 20:
        // The timeout flag stops prv_populate from activating a card by itself. It goes when the
        // user selects a card other than the active one or activates the card button.
        prv_end_session();
        if (data) {
            data->flags &= (uint8_t)~kPaymentActivationRequested;
            data->flags |= kPaymentTimedOut;
        }
        return kPopupActionRefresh;
    case 21:
    case 80:
        // Leaving the popup must end the session and drop the keep-on, or the wallet would remain
        // active behind other screens.
        prv_end_session();
        Ov_ServiceDisplay_SetKeepOn(false);
        return kPopupActionDefault;
    case 49:
    case 50:
    case 52:
        Ovgui_Popups_ReleasePopup(context, kPopupIdImplicitPayment, nullptr);
        if (data) {
            data->firstUseSeen = 0;
            data->focusedCard = 0;
            data->activeCard = kNoCard;
            // Starts with no active card and with the wait flag set, so that the first activation
            // gets its timeout.
            data->flags = (uint8_t)((data->flags & kKeptFlags) | kPaymentWaitActivation);
            prv_read_first_use(data);
        }
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Handles the timers first, then events by element name, then signals and keys. Most branches
// return 0, which keeps their events from the default callback.
int Payment_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvPaymentData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    int32_t selector = PopupSys_Find(view, 0, "payment-selector");
    if (event == kEvTimer && a3 == kTimerSettle) {
        // With no active card the timer is not set again, which ends the checks.
        if (PopupSys_Find(view, 0, "payment-hdbg") && data->activeCard != kNoCard) {
            int32_t card = prv_card(view, selector, data->activeCard);
            bool still = prv_card_still(view, card);
            // Moving hides the header and coming to rest shows it again. If neither applies,
            // nothing is redrawn and the next check follows in 300 ms.
            if (!still && (data->flags & kPaymentHeaderShown)) {
                Payment_UpdateHeader(view, selector, data, kHeaderNone);
            } else if (still && !(data->flags & kPaymentHeaderShown)) {
                // Before the header returns, the wallet must still hold this same card active;
                // otherwise activeCard is dropped and the checks stop.
                if (Ov_Pay_IsCardActive() && Ov_Pay_GetSelectedCard() == data->activeCard) {
                    Payment_UpdateHeader(view, selector, data,
                                         (data->flags & kPaymentFailed) ? kHeaderFailed
                                                                        : kHeaderReady);
                } else {
                    data->activeCard = kNoCard;
                    return 0;
                }
            }
            gravuSetTimer(view, kSettleTimerMs, kTimerSettle);
        }
        return 0;
    }
    if (event == kEvTimer && a3 == kTimerActivation) {
        // Everything is tested again because 800 ms have passed: the wallet may have become busy,
        // another request may be running, or the focused card may still be moving.
        if (!prv_busy() && data->focusedCard != data->activeCard &&
            !(data->flags & kPaymentActivationRequested) &&
            prv_card_still(view, prv_card(view, selector, data->focusedCard))) {
            prv_collapse_active(view, selector, data);
            prv_activate(view, selector, data);
        }
        return 0;
    }
    if (name && strcmp(name, "payment-lock") == 0) {
        if (PopupSys_IsSetupPass(event, a3))
            gravuSetWidgetState(view, element, Wallet_PinNeeded() ? kEvEnable : kEvDisable, 0);
        else if (event == kEvActivate)
            Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, 1, 255, nullptr);
        return 0;
    }
    if (name && strcmp(name, "payment-selector") == 0) {
        uint8_t count = Ov_Pay_GetCardCount();
        // The index is checked against the card count, so a highlight outside the list leaves the
        // focus alone.
        if (event == kEvHighlight && a3 >= 0 && a3 < count) {
            data->focusedCard = (uint8_t)a3;
        } else if (event == kEvSelect) {
            data->focusedCard = (uint8_t)a3;
            // While a request is running just the focus is noted; prv_populate acts on it when the
            // result arrives.
            if (!(data->flags & kPaymentActivationRequested)) {
                prv_spinner(view, element, false);
                Payment_UpdateHeader(view, element, data, kHeaderNone);
                // Settling back on the active card starts no activation and leaves the timeout
                // flag in place.
                if (data->focusedCard != data->activeCard) {
                    if (!prv_busy()) gravuSetTimer(view, kActivationDelayMs, kTimerActivation);
                    data->flags &= (uint8_t)~kPaymentTimedOut;
                    data->flags |= kPaymentWaitActivation;
                }
            }
        } else if (PopupSys_IsSetupPass(event, a3)) {
            prv_populate(view, element, context, data);
        }
        return 0;
    }
    if (name && strcmp(name, "card-button") == 0 && event == kEvActivate) {
        // With no active card, activeCard is 255 and passes the first test. Pressing the card that
        // is already active does nothing, nor does a press during a running request.
        if ((data->activeCard >= Ov_Pay_GetCardCount() || data->activeCard != data->focusedCard) &&
            !(data->flags & kPaymentActivationRequested)) {
            int32_t parent = gravuGetParentElement(view, element);
            prv_collapse_active(view, selector, data);
            data->flags &= (uint8_t)~kPaymentTimedOut;
            data->flags |= kPaymentWaitActivation;
            prv_spinner(view, parent, true);
            // The payment session is set before the card is activated, and the wait flag above
            // gives the activation a fresh timeout.
            Ov_Pay_SetPaymentSession(1);
            Ov_Pay_Activate_Card(data->focusedCard);
            data->flags |= kPaymentActivationRequested;
        }
        return 0;
    }
    if (name && strcmp(name, "p-splash") == 0) {
        if (PopupSys_IsSetupPass(event, a3)) {
            uint32_t activation = 0;
            bool busy = !prv_activation(&activation);
            // First use with no cards shows the splash as the layout has it. A busy wallet or a
            // usable card hides it, and the remaining cases show it with other texts and the
            // button disabled.
            if (data->firstUseSeen == 0 && Ov_Pay_GetCardCount() == 0) {
                gravuAnimateWidget(view, element, kEvEnable, 0);
            } else if (busy || (prv_cards_present(activation) && prv_usable() > 0)) {
                gravuAnimateWidget(view, element, kEvDisable, 0);
            } else {
                gravuAnimateWidget(view, element, kEvEnable, 0);
                PopupSys_SetTextById(view, element, "copy", kTextSplashCopy);
                PopupSys_SetTextById(view, element, "header", kTextSplashHeader);
                PopupSys_Animate(view, element, "splash-button", kEvDisable, 3);
            }
        }
        return 0;
    }
    if (name && strcmp(name, "splash-button") == 0 && event == kEvActivate) {
        uint32_t activation = 0;
        bool usable =
            prv_activation(&activation) && prv_cards_present(activation) && prv_usable() > 0;
        // Once the splash has been seen and there is still no usable card, the button closes the
        // popup. Otherwise it stores the 1 in the file, so that the first-use case does not
        // return, and asks for a refresh.
        if (data->firstUseSeen == 1 && !usable) {
            Ovgui_Popupmgr_RequestDiscard(context);
        } else {
            data->firstUseSeen = 1;
            prv_write_first_use(data);
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        }
        return 0;
    }
    if (name && strcmp(name, "primary-button") == 0) {
        if (event == kEvActivate) Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    }
    if (event == kEvSignal && a1 == kPopupSignalReactivated) {
        int32_t lock = PopupSys_Find(view, 0, "payment-lock");
        // The PIN state can have changed while another popup, such as the keypad, was in front, so
        // the overlay is set again.
        if (lock) gravuSetWidgetState(view, lock, Wallet_PinNeeded() ? kEvEnable : kEvDisable, 0);
    }
    // A key press closes the wallet and is kept from the default callback.
    if (event == kEvKeyPress) {
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
