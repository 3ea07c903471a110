// The wallet popups: the PIN keypad ("PinPad"), the wallet itself ("Payment"), the payment
// offered when a terminal is near ("ImplicitPayment"), the blocked wallet and the transit card
// screen ("iPass").
#pragma once

#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvPinPadData {
    uint32_t callerId; // the popup that asked for the keypad
    uint8_t spare;
    uint8_t unlocked; // 1 once the wallet was found unlocked with no PIN needed
};
static_assert(sizeof(sOvPinPadData) == 8, "the popup's private data");

struct sOvPaymentData {
    uint8_t firstUseSeen;
    uint8_t focusedCard;
    uint8_t activeCard; // 255 none
    uint8_t flags;
};
static_assert(sizeof(sOvPaymentData) == 4, "the popup's private data");

enum : uint8_t {
    kPaymentHeaderShown = 0x01,
    kPaymentFailed = 0x02,
    kPaymentWaitActivation = 0x04,
    kPaymentTimedOut = 0x08,
    kPaymentActivationRequested = 0x10,
    kPaymentCommandResult = 0x20,
};

constexpr const char *kPaymentFirstUseFile = "/private/data/payment_first_use_data.bin";

// The wallet's lock states.
enum : uint32_t {
    kWalletNotSetUp = 2,
    kWalletLocked = 3,
    kWalletBlocked = 5,
    kWalletBlockedToo = 6,
    kWalletUnlocked = 7,
};

// The wallet is enabled and locked, or its selected card needs the PIN.
bool Wallet_PinNeeded();
uint32_t PinPad_Evaluate(sOvPinPadData *data, PopupContext *context, void *request);
uint32_t ImplicitPayment_Evaluate(PopupContext *context, void *request);

uint32_t PinPad_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                             uintptr_t data);
int PinPad_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                     intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t Payment_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t data);
int Payment_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t ImplicitPayment_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data);
const char *ImplicitPayment_GetGuiPath(PopupContext *context, svgml *below);
uint32_t Blocked_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t data);
int Blocked_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3);
uint32_t IPass_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                            uintptr_t data);
int IPass_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                    intptr_t a1, intptr_t a2, intptr_t a3);

extern const PopupDescriptor kPinPadDescriptor;
extern const PopupDescriptor kPaymentDescriptor;
extern const PopupDescriptor kImplicitPaymentDescriptor;
extern const PopupDescriptor kBlockedDescriptor;
extern const PopupDescriptor kIPassDescriptor;
