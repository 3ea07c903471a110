// System settings offered to apps: a few settings by id and the number separators as characters.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Each getter reads one setting into the buffer (whose length must be the setting's size); the
// optional out length is the length on success and 0 on failure.
eOvStatus Ovpub_Settings_GetMeasurementType(void *buffer, uint32_t length, uint32_t *out_length);
eOvStatus Ovpub_Settings_GetClockType(void *buffer, uint32_t length, uint32_t *out_length);
eOvStatus Ovpub_Settings_GetGroupSize(void *buffer, uint32_t length, uint32_t *out_length);
eOvStatus Ovpub_Settings_GetDateTimeFormat(void *buffer, uint32_t length, uint32_t *out_length);
eOvStatus Ovpub_Settings_GetFirstDayOfWeek(void *buffer, uint32_t length, uint32_t *out_length);
// Only ids 1 to 5, 10, 11, 22 and 32; any other id gives 6 without a read.
eOvStatus Ovpub_Settings_Get(uint32_t id, void *buffer, uint32_t length, uint32_t *out_length);
// The separator as one character: 0 the zero character, 1 space, 2 apostrophe, 3 comma,
// 4 full stop, anything above a space. 1 for null outputs; the out length is 1, or 0 on failure.
eOvStatus Ovpub_Settings_GetDecimalSeparatorChar(char *out_char, uint32_t size,
                                                 uint32_t *out_length);
eOvStatus Ovpub_Settings_GetGroupSeparatorChar(char *out_char, uint32_t size, uint32_t *out_length);
// What apps ask of a setting this system does not serve: 9.
eOvStatus Ovpub_Settings_Unsupported();
