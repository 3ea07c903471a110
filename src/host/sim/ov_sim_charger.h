// Simulated charger: connection state, power-good flag and subscribers by event flags.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

enum eOvChargerState : uint32_t {
    kov_charger_disconnected = 0,
    kov_charger_connected = 1,
    kov_charger_charging = 2,
    kov_charger_charging_too = 3, // another charging state of the gauge; counts as charging
};

// Event flags of a subscriber: bit 0 asks for subtype 0 messages, bit 1 for subtype 1. The
// messages are {6, subtype, value = time in ms}, without payload.
constexpr uint32_t kOvChargerEventSubtype0 = 0x1;
constexpr uint32_t kOvChargerEventSubtype1 = 0x2;
constexpr uint32_t kOvChargerEventMax = 15;
constexpr int32_t kOvChargerBadClient = -7;

eOvStatus Ov_Charger_GetState(uint32_t *out_state);
bool Ov_Charger_IsCharging();
uint8_t Ov_Charger_IsPowerGood();
// The subscriber's id (from 1), or -7 for a queue of 0 or less or flags above 15. A queue
// already subscribed keeps its flags and id. The queue is told the state at once: subtype 1
// when its flags have bit 1, then subtype 0 when they have bit 0.
int32_t Ov_Charger_RegisterClient(int32_t queue, uint32_t event_flags);
// 1 for an id of 0 or less, 14 when there is none; else 0.
eOvStatus Ov_Charger_UnregisterClient(int32_t id);
// Stores both and tells every subscriber as at registration; 0.
eOvStatus Ov_Charger_SetState(uint32_t state, uint8_t power_good);
