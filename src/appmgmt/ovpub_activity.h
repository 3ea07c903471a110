// Activity of the day and activity history offered to apps.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Flag 0 reads the device's own value, 1 the adjusted one.
int32_t Ovpub_Activity_GetDistance(uint32_t flag); // millimetres
int32_t Ovpub_Activity_GetCalories(uint32_t flag);
int32_t Ovpub_Activity_GetSteps(uint32_t flag);
uint16_t Ovpub_Activity_GetElevationGain(uint32_t flag); // tenths of a unit
uint16_t Ovpub_Activity_GetActiveMinutes(uint32_t flag);
// The activity service's fixed query.
uint32_t Ovpub_Activity_QueryHook();
uint16_t Ovpub_Activity_TenthsToUnits(uint16_t tenths);

// Minute records of metric N, at most 60 of them.
eOvStatus Ovpub_ActivityHistory_GetMinutes0(uint32_t count, void *buffer, uint32_t size);
eOvStatus Ovpub_ActivityHistory_GetMinutes1(uint32_t count, void *buffer, uint32_t size);
eOvStatus Ovpub_ActivityHistory_GetMinutes2(uint32_t count, void *buffer, uint32_t size);
eOvStatus Ovpub_ActivityHistory_GetMinutes3(uint32_t count, void *buffer, uint32_t size);
eOvStatus Ovpub_ActivityHistory_GetMinutes4(uint32_t count, void *buffer, uint32_t size);
eOvStatus Ovpub_ActivityHistory_GetMinutes5(uint32_t count, void *buffer, uint32_t size);
// Day values of metric N.
eOvStatus Ovpub_ActivityHistory_GetDays0(uint32_t *out_values, uint32_t count);
eOvStatus Ovpub_ActivityHistory_GetDays1(uint32_t *out_values, uint32_t count);
eOvStatus Ovpub_ActivityHistory_GetDays2(uint32_t *out_values, uint32_t count);
eOvStatus Ovpub_ActivityHistory_GetDays3(uint32_t *out_values, uint32_t count);
eOvStatus Ovpub_ActivityHistory_GetDays4(uint32_t *out_values, uint32_t count);
eOvStatus Ovpub_ActivityHistory_GetDays5(uint32_t *out_values, uint32_t count);
