// Clock, time of day, wrap-around time arithmetic and civil dates of the virtual OS.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Day mask of daily schedules: bits 0..6 are Monday to Sunday.
constexpr uint16_t kOvVosDayRepeat = 0x80;     // every week on the days given
constexpr uint16_t kOvVosDayTodayOnly = 0x200; // once, later today
constexpr uint32_t kOvVosSecondsPerDay = 86400;

// Stamps of the host's wall clock, cut to 32 bits where they wrap.
uint32_t Ov_Vos_TimeGetMs();
uint32_t Ov_Vos_TickGetMs(); // the same value, for input, display and GUI timing
uint64_t Ov_Vos_TimeGetMs64(uint64_t *out_ms);
uint32_t Ov_Vos_TimeGetUs();
uint32_t Ov_Vos_TimeGetSeconds();
// UTC seconds since 1970; the milliseconds of the current second go to out_ms when given.
uint32_t Ov_Vos_TimeGetUtc(uint16_t *out_ms);
// The current local and UTC civil dates, with the year as 2000 plus its last two digits.
void Ov_Vos_TimeGetLocalDate(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour,
                             uint8_t *minute, uint8_t *second);
void Ov_Vos_TimeGetUtcDate(uint16_t *year, uint8_t *month, uint8_t *day, uint8_t *hour,
                           uint8_t *minute, uint8_t *second);
// The local civil time counted as seconds since 1970; out_extra (when given) is set to 0.
uint32_t Ov_Vos_TimeGetLocalSeconds(int16_t *out_extra);
// Local civil time minus UTC civil time, daylight saving included.
int32_t Ov_Vos_TimeGetTzOffset();
bool Ov_Vos_TimeIsDst();
// The desktop follows the host's zone; this does nothing.
void Ov_Vos_TimeSetTzOffset(int32_t seconds, int32_t ignored);
// The desktop cannot set the host clock: a fatal assertion.
[[noreturn]] void Ov_Vos_TimeSet(uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                                 uint8_t minute, uint8_t second);

// Ticks of the watch build: 40 microseconds.
uint32_t Ov_Vos_TicksToMs(uint32_t ticks); // rounds up
uint64_t Ov_Vos_MsToTicks(uint32_t ms);
uint64_t Ov_Vos_TicksToSeconds(uint32_t ticks); // rounds up
uint64_t Ov_Vos_SecondsToTicks(uint32_t seconds);

// Arithmetic on u32 seconds or milliseconds that wrap: "greater" means later, for values less
// than 2^31 apart.
uint32_t Ov_Vos_TimeAdd(uint32_t a, uint32_t b);
uint32_t Ov_Vos_TimeDiff(uint32_t a, uint32_t b);
bool Ov_Vos_TimeEq(uint32_t a, uint32_t b);
bool Ov_Vos_TimeGt(uint32_t a, uint32_t b);
bool Ov_Vos_TimeGe(uint32_t a, uint32_t b);
bool Ov_Vos_TimeLt(uint32_t a, uint32_t b);
bool Ov_Vos_TimeLe(uint32_t a, uint32_t b);

// Civil dates by the Julian day number; seconds count from 1970-01-01 00:00.
void Ov_Vos_TimeToDate(uint32_t seconds, uint16_t *year, uint8_t *month, uint8_t *day,
                       uint8_t *hour, uint8_t *minute, uint8_t *second);
void Ov_Vos_TimeToLocalDate(uint32_t seconds, uint16_t *year, uint8_t *month, uint8_t *day,
                            uint8_t *hour, uint8_t *minute, uint8_t *second);
// Seconds since 1970 modulo 2^32; 1 (nothing written) for a null out.
eOvStatus Ov_Vos_TimeFromDate(uint16_t year, uint8_t month, uint8_t day, uint8_t hour,
                              uint8_t minute, uint8_t second, uint32_t *out_seconds);
// 0 Monday .. 6 Sunday; out_weeks (when given) receives the Julian day number divided by 7.
uint8_t Ov_Vos_TimeDayOfWeek(uint16_t year, uint8_t month, uint8_t day, uint32_t *out_weeks);
bool Ov_Vos_TimeSameDay(uint32_t a, uint32_t b);
// A single day bit, any value 1..255 with the repeat bit, or today-only.
bool Ov_Vos_TimeDayMaskIsValid(uint16_t mask);
// The next time (UTC seconds) that the local second of the day falls on a day of the mask.
// 1 for a second past the day, a bad mask, a repeat mask without days, today-only with the
// time already past, or a null out; else 0.
eOvStatus Ov_Vos_TimeNextDailyExpiry(uint32_t second_of_day, uint16_t mask, uint32_t *out_seconds);
// Adds whole days (86400000 ms each) to reach the next weekday of the mask after today; 1 and
// nothing added for a mask without days or a null pointer.
eOvStatus Ov_Vos_TimeNextRepeatMs(uint16_t mask, uint32_t *in_out_ms);
