// Stands in for the button service until it is built: presses are not delivered.
#include "services/ov_service_button.h"

void Ov_ServiceButton_Init(uint32_t, uint32_t) {}

void Ov_ServiceButton_HandleMessage(int16_t, int16_t, uint32_t, const uint8_t *) {}
