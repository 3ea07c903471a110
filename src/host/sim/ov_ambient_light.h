// The ambient-light sensor beside the display: a fixed room brightness on the desktop.
#pragma once

#include <cstdint>

// What the sensor reports about its newest sample.
struct sOvAmbientLightStatus {
    uint8_t new_sample; // a sample arrived since the last read
    uint8_t reserved[3];
};

// Clears the record: the desktop sensor never reports a new sample by itself.
void Ov_AmbientLight_GetStatus(sOvAmbientLightStatus *out_status);
// Reads the sensor: lux 200 and raw level 25; the next sampling period in ms (0: at once, -1:
// stop sampling) is 0 on the desktop.
int32_t Ov_AmbientLight_Read(uint8_t pending, const sOvAmbientLightStatus *status,
                             uint32_t ms_since_touch, int32_t *out_lux, uint32_t *out_raw);
// Asks the sensor for an early sample; nothing to do on the desktop.
void Ov_AmbientLight_Kick();
