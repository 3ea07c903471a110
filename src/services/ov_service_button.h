// Button service: debounce and hold detection of the hardware buttons.
#pragma once

#include <cstdint>

// Creates the debounce timer on the queue and registers the hardware buttons' callbacks.
void Ov_ServiceButton_Init(uint32_t process_id, uint32_t queue);
// A press or release (type 46, subtype = button) or the debounce timer (13, 5).
void Ov_ServiceButton_HandleMessage(int16_t type, int16_t subtype, uint32_t value, const uint8_t *payload);
