// Date arithmetic on time values (milliseconds since 1970-01-01T00:00:00Z) and date formatting.
#pragma once

#include <cstddef>

constexpr double kEcmaMsPerDay = 86400000.0;
constexpr double kEcmaMsPerHour = 3600000.0;
constexpr double kEcmaMsPerMinute = 60000.0;
constexpr double kEcmaMsPerSecond = 1000.0;

// Every function takes and gives doubles; NaN in gives NaN out.
double ecma_date_day(double t);
double ecma_date_time_within_day(double t);
double ecma_date_day_from_year(double year);
double ecma_date_time_from_year(double year);
double ecma_date_year_from_time(double t);
bool ecma_date_in_leap_year(double t);
double ecma_date_month_from_time(double t);
double ecma_date_date_from_time(double t);
double ecma_date_week_day(double t);
double ecma_date_hour_from_time(double t);
double ecma_date_min_from_time(double t);
double ecma_date_sec_from_time(double t);
double ecma_date_ms_from_time(double t);
// Local time minus UTC for a UTC time value (through the host's port).
double ecma_date_local_time_zone_adjustment(double t);
// The UTC time value of a local one.
double ecma_date_utc(double local);
// Minutes west of UTC, as getTimezoneOffset gives them.
double ecma_date_timezone_offset(double t);
double ecma_date_make_time(double hour, double min, double sec, double ms);
double ecma_date_make_day(double year, double month, double date);
double ecma_date_make_date(double day, double time);
double ecma_date_time_clip(double t);

// The fixed formats of the Date built-in.
extern const char kEcmaDateFormatLocal[];   // "$W $M $D $Y $h:$m:$s GMT$z:$Z", on local time
extern const char kEcmaDateFormatUtc[];     // "$W, $D $M $Y $h:$m:$s GMT"
extern const char kEcmaDateFormatIso[];     // "$Y-$O-$DT$h:$m:$s.$iZ"
extern const char kEcmaDateFormatIsoDate[]; // "$Y-$O-$D"
extern const char kEcmaDateFormatTime[];    // "$h:$m:$s.$i"

// Writes the text of a valid time value by the pattern ("$" and a field letter); the length
// written without its terminator, or 0 when it does not fit. The local format is applied to the
// time plus the local adjustment, as the Date built-in passes it.
size_t ecma_date_format(const char *pattern, double t, char *buffer, size_t size);
