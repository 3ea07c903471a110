// Sensors offered to apps: accelerometer, gyroscope and orientation batches from the sensor hub,
// the barometer, body presence, and raw PPG (which this system does not have).
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// One motion sample: ms time and the three axes scaled to the units of the device APIs.
struct OvSensorReading3 {
    uint32_t time_ms;
    int32_t x;
    int32_t y;
    int32_t z;
};
// One orientation sample: ms time and four quaternion components.
struct OvSensorReading4 {
    uint32_t time_ms;
    int32_t value[4];
};
static_assert(sizeof(OvSensorReading3) == 16 && sizeof(OvSensorReading4) == 20,
              "readings are 16 and 20 bytes");

// Motion sensors. Register opens the sensor for the calling app with its notice queue: the
// handle, or the negated error (17: the sensor has a client). Batch reads take at most 14
// samples (1 above), the out count 0 on failure.
bool Ovpub_Accelerometer_IsOwnHandle(int32_t handle, uint32_t n);
int32_t Ovpub_Accelerometer_Register(int32_t queue, uint16_t rate_hz);
eOvStatus Ovpub_Accelerometer_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                        OvSensorReading3 *out_samples);
eOvStatus Ovpub_Accelerometer_Unregister(int32_t handle);
eOvStatus Ovpub_Accelerometer_Start(int32_t handle);
eOvStatus Ovpub_Accelerometer_Stop(int32_t handle);
uint32_t Ovpub_Accelerometer_GetSamplePeriod();
eOvStatus Ovpub_Accelerometer_GetStatusFlag(uint8_t *out_flag);
eOvStatus Ovpub_Accelerometer_Configure(uint32_t value1, uint32_t value2);

bool Ovpub_Gyroscope_IsOwnHandle(int32_t handle, uint32_t n);
int32_t Ovpub_Gyroscope_Register(int32_t queue, uint16_t rate_hz);
eOvStatus Ovpub_Gyroscope_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                    OvSensorReading3 *out_samples);
eOvStatus Ovpub_Gyroscope_Unregister(int32_t handle);
eOvStatus Ovpub_Gyroscope_Start(int32_t handle);
eOvStatus Ovpub_Gyroscope_Stop(int32_t handle);
uint32_t Ovpub_Gyroscope_GetSamplePeriod();
eOvStatus Ovpub_Gyroscope_GetStatusFlag(uint8_t *out_flag);

bool Ovpub_Orientation_IsOwnHandle(int32_t handle, uint32_t n);
int32_t Ovpub_Orientation_Register(int32_t queue, uint16_t rate_hz);
eOvStatus Ovpub_Orientation_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                      OvSensorReading4 *out_samples);
eOvStatus Ovpub_Orientation_Unregister(int32_t handle);
eOvStatus Ovpub_Orientation_Start(int32_t handle);
eOvStatus Ovpub_Orientation_Stop(int32_t handle);
uint32_t Ovpub_Orientation_GetSamplePeriod();
eOvStatus Ovpub_Orientation_GetStatusFlag(uint8_t *out_flag);

// Barometer: one client; Register answers 1 (the handle) or the negated error.
bool Ovpub_Barometer_IsAvailable();
int32_t Ovpub_Barometer_Register(int32_t queue);
eOvStatus Ovpub_Barometer_Unregister(int32_t handle);
eOvStatus Ovpub_Barometer_RequestReading(int32_t handle);
// The last reading: its ms time and its pressure.
eOvStatus Ovpub_Barometer_Read(int32_t handle, uint32_t *out_time_ms, uint32_t *out_pressure);
eOvStatus Ovpub_Barometer_GetStatusFlag(uint8_t *out_flag);

// Body presence (the off-wrist detector): Register answers a handle or -17.
int32_t Ovpub_BodyPresence_Register(int32_t queue);
eOvStatus Ovpub_BodyPresence_Unregister(int32_t handle);
eOvStatus Ovpub_BodyPresence_Start(int32_t handle);
eOvStatus Ovpub_BodyPresence_Stop(int32_t handle);
eOvStatus Ovpub_BodyPresence_GetPresence(uint8_t *out_present);

// Raw PPG: no channels on this system.
uint32_t Ovpub_Ppg_GetChannelCount();
int32_t Ovpub_Ppg_Register(int32_t queue);
eOvStatus Ovpub_Ppg_Unregister(int32_t handle);
eOvStatus Ovpub_Ppg_Start(int32_t handle);
eOvStatus Ovpub_Ppg_Stop(int32_t handle);
eOvStatus Ovpub_Ppg_ReadSamples(int32_t handle, void *buffer, uint32_t size);
