// Times and days of alarms, reminders and timers as the popup views show them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "toolkit/svgml/svgml.h"

// Formats the time (UTC seconds) broken down as local time or as UTC; without a format the
// clock type's time format of the view's language table is used. The length written.
size_t Popup_FormatTimeText(svgml *view, const uint32_t *time, char *buffer, size_t size,
                            const char *format, bool local);
// Breaks the time down (local or UTC) and answers it normalised.
uint32_t Popup_TimeToTm(const uint32_t *time, struct tm *out, bool local);
void Popup_GetLocalTm(struct tm *out);
// The day description of an event: every day, weekdays, weekends, a weekday for a repeating
// alarm; today, tomorrow or the date for a single one.
void Popup_FormatDayText(svgml *view, const struct tm *when, const struct tm *now, uint8_t repeat,
                         char *buffer, size_t size);
// True when the clock shows 24 hours.
bool Popup_Is24Hour();
