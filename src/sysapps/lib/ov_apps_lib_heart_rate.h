// Heart-rate library: one app's shared subscription to the heart-rate monitor.
#pragma once

#include <cstdint>

// The current heart-rate reading as the library's callbacks receive it (16 bytes).
struct tOvLibHeartRateSample {
    int32_t monitor_handle; // 0 while the monitor is not subscribed
    uint8_t heart_rate;     // beats per minute
    uint8_t has_reading;
    uint32_t quality; // 0 to 3
    uint8_t flags;    // flags byte of the last reading
};
static_assert(sizeof(tOvLibHeartRateSample) == 16, "a heart-rate sample is 16 bytes");

#include "vos/ov_status.h"

struct AppCommon;

// The app has no heart-rate member block: the library was not initialised.
constexpr eOvStatus kOvLibHeartRateNotInitialised = kov_wrong_state;

typedef void (*tHeartRateCallback)(const tOvLibHeartRateSample *sample, void *user_data);

// The zone of the current heart rate: bit 0 custom zones, bits 1-2 the zone 0 to 3; and how far
// through that zone it is, 0 to 100.
struct tOvLibHeartRateZoneProgress {
    uint8_t zone;
    uint32_t percent;
};

eOvStatus Ovapps_Lib_HeartRateInit(AppCommon *context);
eOvStatus Ovapps_Lib_HeartRateRegisterCallback(AppCommon *context, tHeartRateCallback callback,
                                               void *user_data, bool call_now);
eOvStatus Ovapps_Lib_HeartRateUnregisterCallback(AppCommon *context, tHeartRateCallback callback,
                                                 void *user_data);
eOvStatus Ovapps_Lib_HeartRateRegisterWithCallback(AppCommon *context, tHeartRateCallback callback,
                                                   void *user_data, bool call_now);
eOvStatus Ovapps_Lib_HeartRateUnregisterWithCallback(AppCommon *context,
                                                     tHeartRateCallback callback, void *user_data);
eOvStatus Ovapps_Lib_HeartRateStart(AppCommon *context);
eOvStatus Ovapps_Lib_HeartRateStop(AppCommon *context);
// A heart-rate message (type 8) of the app's queue: 8 handled, 12 another subtype, 1 no payload.
uint32_t Ovapps_Lib_HeartRateHandleMessage(AppCommon *context, uint16_t subtype,
                                           const void *payload);
eOvStatus Ovapps_Lib_HeartRateGetSample(AppCommon *context, tOvLibHeartRateSample *out);
eOvStatus Ovapps_Lib_HeartRateGetZoneProgress(AppCommon *context, tOvLibHeartRateZoneProgress *out);
bool Ovapps_Lib_HeartRateHasRestingHeartRate();
bool Ovapps_Lib_HeartRateHasCustomZones();
uint8_t Ovapps_Lib_HeartRateGetSampleZone(const tOvLibHeartRateSample *sample);
