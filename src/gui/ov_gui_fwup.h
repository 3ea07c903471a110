// Firmware-update progress: its state and percentage, announced to subscribed queues.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

enum : uint32_t {
    kFwupNone = 0,
    kFwupStart = 1,
    kFwupInProgress = 2,
    kFwupSuccess = 3,
    kFwupInvalid = 4,
    kFwupFailure = 5,
};

// Message type of the announcements {63, state, ms time, u32 percent}.
constexpr int16_t kOvMsgFwupProgress = 63;

// 0; 2 when both client slots are taken.
eOvStatus Ov_Gui_Fwup_RegisterClient(uint32_t queue);
// 0; 1 when the queue is not subscribed.
eOvStatus Ov_Gui_Fwup_UnregisterClient(uint32_t queue);
void Ov_Gui_Fwup_Begin();
// The expected size; 0 means unknown (shown as 0xFFFFFFFF).
void Ov_Gui_Fwup_SetTotal(uint32_t bytes);
// Only in state 2: move the byte count (or the percentage) and step the bar towards it.
void Ov_Gui_Fwup_SetBytes(uint32_t bytes);
void Ov_Gui_Fwup_AddBytes(uint32_t delta);
void Ov_Gui_Fwup_AddPercent(uint32_t delta);
// 3, 4 or 5 (anything else is fatal).
void Ov_Gui_Fwup_End(uint32_t state);
void Ov_Gui_Fwup_GetState(uint32_t out[2]);
void Ov_Gui_Fwup_GetByteProgress(uint32_t out[2]);
// The bar's target for a byte count: the transfer fills 90 %, reaching 100 only past 111 % of
// the total. Computed in 64 bits, so large updates do not wrap.
uint32_t Ov_Gui_Fwup_TargetPercent(uint32_t bytes_done, uint32_t total, uint32_t *out_raw);
