// PPG library: one app's shared subscription to the raw optical heart-rate samples.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct AppCommon;

// The app's PPG member block is missing (not initialised), or, from Init, there already.
constexpr eOvStatus kOvLibPpgNotInitialised = kov_wrong_state;
constexpr eOvStatus kOvLibPpgInitialisedAlready = kov_wrong_state;

// A sample block: a 16-byte header whose first u16 is the channel count, then 208 bytes a
// channel in the PPG service's layout.
constexpr uint32_t kOvLibPpgHeaderBytes = 16;
constexpr uint32_t kOvLibPpgChannelBytes = 208;

typedef void (*tOvLibPpgCallback)(const void *sample_block, void *user_data);

uint32_t Ovapps_Lib_PpgGetChannelCount();
eOvStatus Ovapps_Lib_PpgInit(AppCommon *context, uint32_t channel_count);
eOvStatus Ovapps_Lib_PpgRegisterCallback(AppCommon *context, tOvLibPpgCallback callback,
                                         void *user_data, bool call_now);
eOvStatus Ovapps_Lib_PpgUnregisterCallback(AppCommon *context, tOvLibPpgCallback callback,
                                           void *user_data);
eOvStatus Ovapps_Lib_PpgRegister(AppCommon *context);
eOvStatus Ovapps_Lib_PpgUnregister(AppCommon *context);
// A PPG message (type 103): 8 handled (every subtype but 128 is ignored), 12 a failed read.
uint32_t Ovapps_Lib_PpgHandleMessage(AppCommon *context, uint16_t subtype, const void *payload);
// The destination's first u16 is its capacity in channels: 22 when it is too small.
eOvStatus Ovapps_Lib_PpgGetSamples(AppCommon *context, void *destination);
