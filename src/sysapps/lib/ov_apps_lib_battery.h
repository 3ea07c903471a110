// Battery library: one subscription of the owner app to battery and charger events, fanned out
// to any number of callbacks on the owner's thread.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct AppCommon;
struct GravuInstance;

// Event mask bits of a client.
constexpr uint32_t kOvLibBatteryEventLevel = 1;
constexpr uint32_t kOvLibBatteryEventCharger = 2;

typedef void (*tOvLibBatteryCallback)(uint8_t level_percent, uint32_t charger_state,
                                      void *user_data);

eOvStatus Ovapps_Lib_BatteryInit(AppCommon *owner);
eOvStatus Ovapps_Lib_BatteryUninit(AppCommon *owner);
// 0 handled; 1 not a battery (18) or charger (6) message; 16 before Init.
eOvStatus Ovapps_Lib_BatteryEvent(AppCommon *owner, int16_t type, uint16_t subtype,
                                  const void *payload);
// A client is the pair (callback, user data): registering it again replaces its mask.
eOvStatus Ovapps_Lib_BatteryRegisterCallback(GravuInstance *instance,
                                             tOvLibBatteryCallback callback, void *user_data,
                                             uint32_t event_mask, bool call_now);
eOvStatus Ovapps_Lib_BatteryUnregisterCallback(GravuInstance *instance,
                                               tOvLibBatteryCallback callback, void *user_data);
eOvStatus Ovapps_Lib_BatteryGetBatteryPercent(uint8_t *out_percent);
eOvStatus Ovapps_Lib_BatteryGetChargerState(uint32_t *out_state);
