// Timers of the virtual OS: expiry arrives as the message {13, subtype} on the owner's queue.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr int kOvVosTimerSlots = 32;

// Period kinds of Ov_Vos_TimerEnableRelClock; expiries fall on wall-clock multiples.
enum eOvVosTimerPeriod : uint8_t {
    kov_Day = 1,
    kov_Minute = 2,
    kov_30Sec = 3,
    kov_10Sec = 4,
    kov_Sec = 5,
    kov_500ms = 6,
    kov_100ms = 7,
    kov_50ms = 8,
    kov_25ms = 9,
    kov_Hour = 10,
};

// One of the 32 timer slots. Expiries are absolute wall-clock times (UTC seconds and
// nanoseconds); both 0 means disarmed.
struct sOvVosTimer {
    uint32_t in_use;
    uint32_t id;
    uint8_t daily;
    int64_t expiry_s;
    int64_t expiry_ns;
    int64_t period_s; // a daily timer keeps its day mask here
    int64_t period_ns;
    int32_t queue;
    int16_t subtype;
};

// The next id, disarmed, in the first free slot; 7 when all 32 are in use.
eOvStatus Ov_Vos_TimerCreate(uint32_t *out_id, int32_t queue, int16_t subtype);
eOvStatus Ov_Vos_TimerCreateDaily(uint32_t *out_id, int32_t queue, int16_t subtype);
// One-shot at now plus the milliseconds; 7 for a daily timer or an unknown id.
eOvStatus Ov_Vos_TimerEnableRelNow(uint32_t id, uint32_t milliseconds);
// Periodic, first at the next multiple of the period strictly after now; 1 for a kind outside
// 1..10, 7 for a daily timer or an unknown id.
eOvStatus Ov_Vos_TimerEnableRelClock(uint32_t id, uint8_t period_kind);
// At the local second of the day on the days of the mask; 7 for a timer that is not daily,
// 1 (left disarmed) for a bad time or mask.
eOvStatus Ov_Vos_TimerEnableDaily(uint32_t id, uint32_t second_of_day, uint16_t day_mask);
eOvStatus Ov_Vos_TimerEnableTimeOfDay(uint32_t id, uint8_t hour, uint8_t minute, uint8_t second,
                                      uint16_t day_mask);
eOvStatus Ov_Vos_TimerDisable(uint32_t id);
eOvStatus Ov_Vos_TimerDelete(uint32_t id);
bool Ov_Vos_TimerIsActive(uint32_t id); // false for an unknown id
// The expiry in milliseconds, comparable with Ov_Vos_TimeGetMs; 0 for an unknown id.
uint32_t Ov_Vos_TimerGetExpiry(uint32_t id);
eOvStatus Ov_Vos_TimerDisableDaily(uint32_t id);
eOvStatus Ov_Vos_TimerDeleteDaily(uint32_t id);
bool Ov_Vos_TimerIsActiveDaily(uint32_t id);

// The body of the thread "VOSTimers"; returns after Ov_VosTimers_Stop.
void Ov_VosTimers_Service(void *argument);
void Ov_VosTimers_Stop();

// Hooks of the watch build; nothing to do on the desktop.
eOvStatus Ov_Vos_TimerRegisterListener(int32_t queue, void *record, uint16_t message_class);
eOvStatus Ov_Vos_TimerUnregisterListener(int32_t queue);
