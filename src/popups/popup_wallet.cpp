// The PIN keypad, the implicit payment, the blocked wallet and the transit card popups.
#include "popups/popup_wallet_private.h"

#include <cstdio>
#include <cstring>

#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"
#include "services/settings/ov_system_settings.h"

namespace {

constexpr uint32_t kKeypadDismissMs = 60000;
constexpr uint32_t kBlockedDismissMs = 10000;
// Unlike the two limits above, this one is given to a timer notice and not to a dismiss timeout.
constexpr uint32_t kImplicitTimerMs = 60000;
// A notice argument equal to this action makes the keypad discard itself even while a PIN is still
// needed.
constexpr uint32_t kRelaxAction = kPopupActionHold;
constexpr uint16_t kWalletReaderField = 1;
constexpr uint16_t kWalletCommandResult = 12;
constexpr uint32_t kChangeTouchTimeout = 1024;
constexpr uint32_t kResultNothingToDo = 18;
constexpr uint32_t kResultNotHandled = 3;

// True means the state was read. On false the callers leave out_state unused and return at once,
// so a failed read is not mistaken for a wallet state.
bool prv_busy_or_state(uint32_t *out_state) {
    return Ov_Pay_GetWalletState(out_state) == kov_ok;
}

bool prv_blocked(uint32_t state) {
    return state == kWalletBlocked || state == kWalletBlockedToo;
}

// Being unlocked is not enough: a selected card that needs its own PIN still brings up the keypad.
bool prv_unlocked_no_pin() {
    return Ov_Pay_IsWalletUnlocked() && !Ov_Pay_SelectedCardNeedsPin();
}

void prv_ask_blocked(PopupContext *context) {
    Ovgui_Popups_RequestPopup(context, kPopupIdBlocked, 0, 255, nullptr);
}

// Gives the payload as a request only when type, sub-kind and a nonzero payload all match. Null
// therefore covers both another kind of message and an empty payload, and callers can test one
// sub-kind after another. The cast is unchecked, so a sender of kPopupRequestType must pass the
// address of a PopupRequest.
PopupRequest *prv_request(uint32_t type, uint16_t sub_kind, uintptr_t data, uint16_t wanted) {
    return type == kPopupRequestType && sub_kind == wanted && data ? (PopupRequest *)data : nullptr;
}

sOvPinPadData *prv_pinpad(PopupContext *context) {
    return (sOvPinPadData *)PopupSys_Data(context);
}

// The keypad's outcome to every other popup in the queue, which decide whether they stay.
void prv_tell_queue(PopupContext *context, sOvPinPadData *data) {
    const PopupDescriptor *self = Ovgui_Popupmgr_GetPopupDescriptor(context);
    // The queue length is not asked for. The walk ends at the first position that gives an error
    // or no descriptor.
    for (uint32_t position = 0;; position++) {
        const PopupDescriptor *descriptor = nullptr;
        if (Ovgui_Popupmgr_GetQueueEntry(position, &descriptor, nullptr, nullptr) != 0 ||
            !descriptor)
            break;
        // Entries are told apart by descriptor, so the keypad skips its own place in the queue.
        if (descriptor == self) continue;
        PopupRequest request = {};
        request.callerId = kPopupIdPinPad;
        // Passes the address of the keypad's own flag, not a copy. ImplicitPayment reads it: null
        // or 0 means no PIN was accepted and it discards itself, nonzero ends its hold. The
        // request is a local of this loop pass, so a receiver must not keep its address.
        request.data = (uintptr_t)(data ? &data->unlocked : nullptr);
        request.result = (int32_t)kResultNotHandled;
        Ovgui_Popupmgr_SendNoticeToPosition(position, kPopupRequestType, kPopupRequestQueryBelow,
                                            (uintptr_t)&request);
    }
}

} // namespace

// For an enabled wallet this is the exact opposite of prv_unlocked_no_pin; a disabled wallet gives
// false. Example: enabled and unlocked, but with a card that needs a PIN, gives true.
bool Wallet_PinNeeded() {
    return Ov_Pay_IsWalletEnabled() &&
           (!Ov_Pay_IsWalletUnlocked() || Ov_Pay_SelectedCardNeedsPin());
}

// Decides whether the keypad has a reason to be up. The tests run from "cannot ask" to "must ask":
// unreadable state, blocked, not set up, already unlocked, and last the notice argument. What gets
// past them needs a PIN. The request, data and context may each be null where tested; a null
// request means a plain re-check that leaves caller, priority and timeout alone.
uint32_t PinPad_Evaluate(sOvPinPadData *data, PopupContext *context, void *request_pointer) {
    PopupRequest *request = (PopupRequest *)request_pointer;
    uint32_t state = 0;
    if (!prv_busy_or_state(&state)) return kPopupActionDiscard;
    if (prv_blocked(state)) {
        // The blocked popup takes the keypad's place, since entering a PIN is no use in this
        // state.
        prv_ask_blocked(context);
        return kPopupActionDiscard;
    }
    if (state == kWalletNotSetUp) {
        if (request) request->result = (int32_t)kResultNothingToDo;
        return kPopupActionDiscard;
    }
    if (prv_unlocked_no_pin()) {
        if (request) request->result = (int32_t)kResultNothingToDo;
        // This flag is what prv_tell_queue later shows the other popups, so it must be set before
        // the keypad goes away.
        if (data) data->unlocked = 1;
        return kPopupActionDiscard;
    }
    if ((uint32_t)Ovgui_Popupmgr_GetNoticeArgument() == kRelaxAction) return kPopupActionDiscard;
    if (!request) return kPopupActionShow;
    request->result = 0;
    // A keypad already queued with a smaller priority number than the request keeps its caller and
    // place. Example: queued at 5 and asked for at 7 returns kPopupActionShow; queued at 7 and
    // asked for at 7 goes on to the takeover below.
    if (context && (Ovgui_Popupmgr_GetFlagsByDescriptor(&kPinPadDescriptor) & kPopupFlagQueued) &&
        Ovgui_Popupmgr_GetPopupPriority(context) < request->priority)
        return kPopupActionShow;
    if (data) {
        // The newest requester becomes the owner, and from then on a release is accepted from that
        // caller alone. The timeout starts again for it.
        data->callerId = request->callerId;
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ovgui_Popupmgr_SetDismissTimeout(context, kKeypadDismissMs);
    }
    return Ovgui_Popupmgr_ActionWithPriority(kPopupActionResort, request->priority);
}

uint32_t PinPad_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                             uintptr_t payload) {
    sOvPinPadData *data = prv_pinpad(context);
    switch (kind) {
    case 1: {
        PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow);
        return request ? PinPad_Evaluate(data, context, request) : 0u;
    }
    case 2: {
        uint32_t state = 0;
        // The same tests as PinPad_Evaluate but without a request, and a wallet that needs a PIN
        // gives kPopupActionShowOnTop here in place of kPopupActionShow.
        if (!prv_busy_or_state(&state) || state == kWalletNotSetUp) return kPopupActionDiscard;
        if (prv_unlocked_no_pin()) {
            if (data) data->unlocked = 1;
            return kPopupActionDiscard;
        }
        if (prv_blocked(state)) {
            prv_ask_blocked(context);
            return kPopupActionDiscard;
        }
        return (uint32_t)Ovgui_Popupmgr_GetNoticeArgument() == kRelaxAction
                   ? (uint32_t)kPopupActionDiscard
                   : (uint32_t)kPopupActionShowOnTop;
    }
    case 4:
        // Tells the requester that its show request was not carried out.
        if (PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow))
            request->result = (int32_t)kResultNotHandled;
        return kPopupActionDefault;
    case 17: {
        // Release has to be tested before the general kPopupRequestType exit below, which would
        // otherwise swallow it.
        if (PopupRequest *release = prv_request(type, sub_kind, payload, kPopupRequestRelease)) {
            // A caller can't close a keypad that another caller has since taken over. It gets
            // kResultNothingToDo and the keypad stays.
            if (data && release->callerId == data->callerId) {
                release->result = 0;
                return kPopupActionDiscard;
            }
            release->result = (int32_t)kResultNothingToDo;
            return 0;
        }
        if (PopupRequest *show = prv_request(type, sub_kind, payload, kPopupRequestShow))
            return PinPad_Evaluate(data, context, show);
        if (type == kPopupRequestType) return 0;
        // Any message that isn't a popup request triggers a re-check. This is how a correct PIN
        // closes the keypad: the wallet now reads as unlocked, so the unlocked flag is set and the
        // answer is discard.
        uint32_t answer = PinPad_Evaluate(data, context, nullptr);
        if (type == kov_msg_payments && sub_kind == kWalletCommandResult &&
            answer == kPopupActionShow) {
            // Still locked after a PIN: it was wrong. The keypad clears for another try.
            Ov_Vibe_PlayPattern(kPopupVibeNudge);
            return kPopupActionRefresh;
        }
        return answer;
    }
    case 18:
        Ov_Vibe_PlayPattern(kPopupVibeConfirmation);
        return kPopupActionToggle;
    case 49:
        // Records the owner that a later release is compared with, then falls through to start the
        // timeout.
        if (PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow))
            if (data) data->callerId = request->callerId;
        [[fallthrough]];
    case 50:
    case 52:
        Ovgui_Popupmgr_SetDismissTimeout(context, kKeypadDismissMs);
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        return kPopupActionDefault;
    case 22:
        // Both conditions are needed: with dismiss time still remaining, the keypad stays and the
        // default action applies.
        if (payload == kChangeTouchTimeout && Ovgui_Popupmgr_GetDismissTimeRemaining(context) == 0)
            return kPopupActionDiscard;
        return kPopupActionDefault;
    case 80:
        prv_tell_queue(context, data);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

int PinPad_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                     intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (name && strcmp(name, "payment-keypad") == 0) {
        if (event == kEvChange) {
            // Stays -1 when the widget holds no complete value, so no PIN is sent.
            int32_t value = -1;
            gravuGetWidgetValue(view, element, &value);
            if (value != -1) {
                uint8_t digits[4];
                // The widget packs four digits into one integer, lowest byte first. Example:
                // 0x04030201 becomes 1, 2, 3, 4. The unsigned cast keeps the sign bit out of the
                // shift.
                for (int i = 0; i < 4; i++) digits[i] = (uint8_t)((uint32_t)value >> (8 * i));
                // The outcome isn't taken from this call. It is acted on when a payments message
                // reaches PinPad_NoticeAction, which closes or clears the keypad.
                Ov_Pay_VerifyPin(digits, sizeof digits);
            }
        }
        // Events on the keypad element end here and don't reach the default callback.
        return 0;
    }
    // Replaces the timeout set by the notice handler with 0 once the view is activated or
    // reactivated.
    if (event == kEvSignal && (a1 == kPopupSignalActivated || a1 == kPopupSignalReactivated))
        Ovgui_Popupmgr_SetDismissTimeout(context, 0);
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- ImplicitPayment

uint32_t ImplicitPayment_Evaluate(PopupContext *context, void *request_pointer) {
    PopupRequest *request = (PopupRequest *)request_pointer;
    uint32_t state = 0;
    uint32_t answer;
    if (!prv_busy_or_state(&state)) return kPopupActionDiscard;
    if (prv_blocked(state)) {
        prv_ask_blocked(context);
        answer = kPopupActionDiscard;
    } else if (state == kWalletNotSetUp) {
        answer = kPopupActionDefault;
    } else if (prv_unlocked_no_pin()) {
        if (context) Ovgui_Popups_ReleasePopup(context, kPopupIdPinPad, nullptr);
        answer = kPopupActionEndHold;
    } else {
        if (context) Ovgui_Popups_RequestPopup(context, kPopupIdPinPad, 0, 7, nullptr);
        answer = kPopupActionHold;
    }
    // Discard is reported as nothing to do; hold, end of hold and default all count as accepted
    // with 0. A failed state read has already returned and leaves the result untouched.
    if (request) request->result = answer == kPopupActionDiscard ? (int32_t)kResultNothingToDo : 0;
    return answer;
}

uint32_t ImplicitPayment_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t payload) {
    switch (kind) {
    case 1: {
        PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow);
        // A reader field message can start this popup without a request, in which case the request
        // passed on is null.
        if (request || (type == kov_msg_payments && sub_kind == kWalletReaderField))
            return ImplicitPayment_Evaluate(nullptr, request);
        return 0;
    }
    case 4:
        if (PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow))
            request->result = (int32_t)kResultNothingToDo;
        return kPopupActionDefault;
    case 17: {
        if (PopupRequest *show = prv_request(type, sub_kind, payload, kPopupRequestShow))
            return ImplicitPayment_Evaluate(context, show);
        if (PopupRequest *query = prv_request(type, sub_kind, payload, kPopupRequestQueryBelow)) {
            // The keypad's outcome is the one that matters here; queries from other popups are
            // ignored.
            if (query->callerId != kPopupIdPinPad) return 0;
            const uint8_t *unlocked = (const uint8_t *)query->data;
            // The keypad went away without an unlock, so the payment waiting on it is dropped too.
            if (!unlocked || *unlocked == 0) return kPopupActionDiscard;
            query->result = 0;
            return kPopupActionEndHold;
        }
        // Unlike the keypad, this popup accepts a release from any caller.
        if (PopupRequest *release = prv_request(type, sub_kind, payload, kPopupRequestRelease)) {
            release->result = 0;
            return kPopupActionDiscard;
        }
        // Reached by request messages with a zero payload or another sub-kind. A nonzero payload
        // must still point to a PopupRequest, because the evaluation writes its result.
        if (type == kPopupRequestType) return ImplicitPayment_Evaluate(context, (void *)payload);
        if (type == kov_msg_payments && sub_kind == kWalletReaderField) {
            Ov_ServiceDisplay_Poke();
            Ov_Vibe_PlayPattern(kPopupVibeNudge);
        }
        return ImplicitPayment_Evaluate(context, nullptr);
    }
    case 20:
        return kPopupActionDiscard;
    case 49:
    case 50:
    case 52: {
        uint32_t answer = ImplicitPayment_Evaluate(context, nullptr);
        // The vibration is for a payment that is ready at once. When a PIN is due, the keypad
        // gives its own.
        if (answer == kPopupActionEndHold) Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ov_ServiceDisplay_Poke();
        Ovgui_Popupmgr_SetTimerNotice(context, kImplicitTimerMs);
        return answer;
    }
    case 80:
        // Withdraws the keypad this popup asked for, so it doesn't outlive the payment.
        Ovgui_Popups_ReleasePopup(context, kPopupIdPinPad, nullptr);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The setting must be readable and equal to 2 for the plain screen. Any other value, or a failed
// read, gives the swipe screen.
const char *ImplicitPayment_GetGuiPath(PopupContext *, svgml *) {
    uint32_t value = 0;
    bool read = OvSystemSettings_Get(kov_system_setting_mode_btn_long_press, &value,
                                     sizeof value) == kov_ok;
    return read && value == 2 ? "./Resources/popups/payments/payment_implicit.gui"
                              : "./Resources/popups/payments/payment_implicit_swipe.gui";
}

// ---- Blocked

uint32_t Blocked_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t payload) {
    if (kind == 49 || kind == 50 || kind == 52) {
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
        Ovgui_Popupmgr_SetDismissTimeout(context, kBlockedDismissMs);
    }
    if (kind == 17 || kind == 49 || kind == 50 || kind == 52)
        if (PopupRequest *request = prv_request(type, sub_kind, payload, kPopupRequestShow))
            request->result = 0;
    uint32_t state = 0;
    if (!prv_busy_or_state(&state)) return 0;
    return prv_blocked(state) ? (uint32_t)kPopupActionShow : (uint32_t)kPopupActionDiscard;
}

int Blocked_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3) {
    // Events other than signals are dropped, so the default callback can't react to them.
    if (event != kEvSignal) return 0;
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- iPass

namespace {

// Two 16-bit numbers and a byte take 5 bytes, padded to 6 by alignment. Another 16-bit field would
// make it 8 and fail the assertion below.
struct sIPassData {
    uint16_t amount;
    uint16_t balance;
    uint8_t mode;
};
static_assert(sizeof(sIPassData) <= 6, "the popup's private data");

// Text ids indexed by mode, so the mode must be limited to 0 to 2 before use.
constexpr uint32_t kIPassHeader[3] = {6406097, 189518146, 875985433};
constexpr uint32_t kIPassAmountHead = 956728186, kIPassAmountTail = 313030406;
constexpr uint32_t kIPassMode2Copy = 172888574;
constexpr uint32_t kIPassBalanceHead = 79552239, kIPassBalanceTail = 131132513;
constexpr size_t kIPassTextSize = 255;

// Turns a missing text into an empty string, since strlen and the %s format need a non-null
// pointer.
const char *prv_t(svgml *view, uint32_t id) {
    const char *text = PopupSys_Text(view, id);
    return text ? text : "";
}

} // namespace

// Asks to be shown whatever the notice. Kinds 2 and 18 differ only in their display and vibration
// effects.
uint32_t IPass_NoticeAction(uint32_t kind, PopupContext *, uint32_t, uint16_t, uintptr_t) {
    if (kind == 18) Ov_ServiceDisplay_Poke();
    if (kind == 2) {
        Ov_ServiceDisplay_Poke();
        Ov_Vibe_PlayPattern(kPopupVibeNudge);
    }
    return kPopupActionShow;
}

// Fills in each named element during its setup pass from the popup's private data. The event then
// goes on to the default callback as well, so setup adds to the normal handling and doesn't
// replace it.
int IPass_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                    intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    const sIPassData *data = (const sIPassData *)PopupSys_Data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (name && PopupSys_IsSetupPass(event, a3)) {
        // A mode above 2 is treated as 0, which keeps the header index inside its three entries.
        uint8_t mode = data->mode <= 2 ? data->mode : 0;
        char text[kIPassTextSize];
        if (strcmp(name, "popup") == 0) {
            if (mode == 0) gravuAnimateWidget(view, element, kEvHighlight, 3);
            if (mode == 2) gravuAnimateWidget(view, element, kEvUnhighlight, 3);
        } else if (strcmp(name, "ipass-left") == 0 || strcmp(name, "ipass-mid") == 0 ||
                   strcmp(name, "confirm-icon") == 0) {
            gravuAnimateWidget(view, element, mode == 1 ? kEvEnable : kEvDisable, 3);
        } else if (strcmp(name, "header") == 0) {
            const char *header = prv_t(view, kIPassHeader[mode]);
            gravuSetWidgetText(view, element, (int32_t)strlen(header), header);
        } else if (strcmp(name, "copy") == 0) {
            // Mode 1 has no copy text, so the buffer must start as an empty string for the strlen
            // below.
            text[0] = 0;
            if (mode == 0)
                snprintf(text, sizeof text, "%s%d%s", prv_t(view, kIPassAmountHead),
                         (int)data->amount, prv_t(view, kIPassAmountTail));
            else if (mode == 2)
                snprintf(text, sizeof text, "%s", prv_t(view, kIPassMode2Copy));
            gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
        } else if (strcmp(name, "footer") == 0) {
            // With a balance of 300 the number 300 stands between the two texts. snprintf cuts an
            // overlong result to 254 characters plus the terminator, so strlen measures what was
            // really stored.
            snprintf(text, sizeof text, "%s%d%s", prv_t(view, kIPassBalanceHead),
                     (int)data->balance, prv_t(view, kIPassBalanceTail));
            gravuSetWidgetText(view, element, (int32_t)strlen(text), text);
        } else if (strcmp(name, "aligner") == 0) {
            gravuSetWidgetValue(view, element, mode == 1 ? 1 : 2, 3);
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// PinPad_Evaluate also uses the address of this descriptor to look up whether the keypad is
// queued.
const PopupDescriptor kPinPadDescriptor = {
    "PinPad",
    PinPad_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/payments/payment_pad.gui"; },
    PinPad_ViewEvent,
    1,
    8};
// Uses the default view callback directly, as its choice of screen is made in
// ImplicitPayment_GetGuiPath.
const PopupDescriptor kImplicitPaymentDescriptor = {"ImplicitPayment",
                                                    ImplicitPayment_NoticeAction,
                                                    ImplicitPayment_GetGuiPath,
                                                    Ovgui_Popups_DefaultCallback,
                                                    7,
                                                    0};
const PopupDescriptor kBlockedDescriptor = {
    "Blocked",
    Blocked_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/security_locked.gui"; },
    Blocked_ViewEvent,
    0,
    0};
const PopupDescriptor kIPassDescriptor = {
    "iPass",
    IPass_NoticeAction,
    [](PopupContext *, svgml *) { return "./Resources/popups/popup_ipass.gui"; },
    IPass_ViewEvent,
    7,
    5};
