// Power-down participants: the desktop never powers down, so nobody is asked.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Writes -1 (no event-flag group to wait on); 0. The message is never sent.
eOvStatus Ovsys_PowerDown_RegisterParticipant(uint32_t slot, int32_t queue, int16_t message_class,
                                              int16_t subtype, int32_t *out_flags);
