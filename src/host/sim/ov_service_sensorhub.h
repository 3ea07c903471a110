// Simulated sensor hub: motion samples pushed by the control peer wait in a batch per sensor
// until the app that opened the sensor reads them.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

enum : uint32_t {
    kOvSensorAccelerometer = 0, // message class 65
    kOvSensorGyroscope = 1,     // message class 49
    kOvSensorOrientation = 2,   // message class 55
    kOvSensorCount = 3,
};

constexpr uint32_t kOvSensorBatchMax = 14;
// Full scale of the motion axes: 32767 stands for 39.2266 m/s^2 (accelerometer) and for 2000
// degrees per second (gyroscope); quaternion components are multiplied by 2^30.
constexpr int16_t kOvSensorAxisFullScale = 32767;

// Subtypes of the sensor's class: start (payload u32 rate) and stop to the control client, and
// the new-samples notice to the sensor's client.
enum : int16_t {
    kOvSensorNoticeStart = 0,
    kOvSensorNoticeStop = 1,
    kOvSensorNoticeSamples = 4,
};

struct OvSensorSample {
    uint32_t timestamp; // ms
    union {
        int16_t axis[3];       // accelerometer and gyroscope: x, y, z; the rest stays zero
        int32_t quaternion[4]; // orientation: w, x, y, z
    } value;
};

struct OvSensorSampleBatch {
    uint32_t newest; // ms, the newest timestamp of the samples
    uint8_t count;   // 0..14
    OvSensorSample samples[kOvSensorBatchMax];
};

// Creates the handle table "SmSnsHb" and the sensors' locks; failures are fatal. Called once
// at start-up; a later call only clears the clients.
void Ov_ServiceSensorhub_Init();
// A sensor takes one client at a time.
constexpr eOvStatus kOvSensorhubHasClient = kov_in_use;
// 1 for a bad sensor, kOvSensorhubHasClient when the sensor already has a client; else stores the
// queue and rate and hands out a handle owned by the calling process; 0.
eOvStatus Ov_ServiceSensorhub_Open(uint32_t sensor, int32_t client_queue, uint16_t rate_hz,
                                   int32_t *out_handle);
// 7 when the sensor has no client or the handle is not the caller's handle of this sensor;
// else ends the client and deletes the handle (the handle table's result).
eOvStatus Ov_ServiceSensorhub_Close(uint32_t sensor, int32_t handle);
// True when the handle is valid, owned by the calling process and names this sensor.
bool Ov_ServiceSensorhub_IsOwnHandle(uint32_t sensor, int32_t handle);
// The sample period in microseconds (1000000 / rate), the remainder through out_remainder;
// 0 for a sensor that was never given a rate.
uint32_t Ov_ServiceSensorhub_GetSamplePeriod(uint32_t sensor, uint32_t *out_remainder);
// Clear the batch and ask the control client to start, or to stop, feeding samples. 0.
eOvStatus Ov_ServiceSensorhub_Start(uint32_t sensor);
eOvStatus Ov_ServiceSensorhub_Stop(uint32_t sensor);
// For the process that opened the sensor, with its handle: with samples pending, moves the
// whole batch out, 0; 7 when none are pending or the handle is not the caller's handle of this
// sensor.
eOvStatus Ov_ServiceSensorhub_ReadSamples(uint32_t sensor, OvSensorSampleBatch *out_batch,
                                          int32_t handle);
// The pending samples and a pushed batch would not fit together.
constexpr eOvStatus kOvSensorhubBatchFull = kov_in_use;
// Appends the batch: kOvSensorhubBatchFull (nothing is stored) when the pending samples and
// these would exceed 14; else keeps the newer newest timestamp and answers 0. An open client is
// told of the new samples; a notice its full queue refused is posted with the next push, a
// refused one too.
eOvStatus Ov_ServiceSensorhub_PushSamples(uint32_t sensor, const OvSensorSampleBatch *batch);
eOvStatus Ov_ServiceSensorhub_RegisterSimControlQueue(int32_t queue);
// The hub never reports a fault: writes 0; 7 for a missing pointer.
eOvStatus Ov_ServiceSensorhub_QueryStatus(uint8_t *out_flag);
eOvStatus Ov_ServiceSensorhub_Configure(uint32_t sensor, uint32_t process, uint32_t value1,
                                        uint32_t value2);
