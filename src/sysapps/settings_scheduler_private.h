// The settings scheduler: sleep mode on during its scheduled hours and the always-on display on
// outside its off hours, with user overrides that last until the next boundary.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kSettingsSchedulerCount = 2;
constexpr uint32_t kSettingsScheduleSleep = 0; // setting 45
constexpr uint32_t kSettingsScheduleAod = 1;   // setting 36
constexpr uint16_t kSettingsSchedulerTimerSubtype = 128;

// Who last changed a scheduled setting.
enum : uint32_t {
    kSetByScheduling = 0, // the scheduler wrote it and waits for its own change notice
    kSetByScheduler = 1,
    kSetByUser = 2, // locked until the next boundary
};

struct tSettingsSchedule {
    uint32_t setting_id;
    uint8_t enabled;
    uint32_t start; // seconds of the day
    uint32_t end;
};

struct tSettingsScheduler {
    tSettingsSchedule schedules[kSettingsSchedulerCount];
    uint32_t set_by[kSettingsSchedulerCount]; // persisted as switcher store field 7
    uint64_t count;
    uint32_t next_boundary; // the start or end at which the timer expires next
    uint8_t initialised;
};

eOvStatus settings_scheduler_Initialize(uint32_t timer, tSettingsScheduler *record);
eOvStatus settings_scheduler_HandleSettingsChange(uint32_t setting_id, uint32_t timer,
                                                  tSettingsScheduler *record);
eOvStatus settings_scheduler_HandleTimerExpiration(uint32_t timer, tSettingsScheduler *record);
eOvStatus settings_scheduler_HandleTimeChange(uint32_t timer, tSettingsScheduler *record);
eOvStatus settings_scheduler_ApplyState(uint32_t setting_id, uint32_t *set_by, bool wanted_on,
                                        bool at_boundary);

// Tests fix the local time of day (seconds, 0 to 86399); a negative value goes back to the clock.
void settings_scheduler_SetTimeOfDayForTest(int32_t seconds);
