// Date arithmetic on time values (milliseconds since 1970-01-01T00:00:00Z) and date formatting.
#include "ecma_date.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "quoll.h"

const char kEcmaDateFormatLocal[] = "$W $M $D $Y $h:$m:$s GMT$z:$Z";
const char kEcmaDateFormatUtc[] = "$W, $D $M $Y $h:$m:$s GMT";
const char kEcmaDateFormatIso[] = "$Y-$O-$DT$h:$m:$s.$iZ";
const char kEcmaDateFormatIsoDate[] = "$Y-$O-$D";
const char kEcmaDateFormatTime[] = "$h:$m:$s.$i";

namespace {

// Past this magnitude a time value has no year.
constexpr double kYearlessTime = 9.0131704128e15;
constexpr double kTimeClipBound = 8.64e15;
constexpr double kHighestYear = 287586, kLowestYear = -283646;
constexpr const char *kWeekDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kMonthStarts[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Below this magnitude a whole double is exactly an int64 (every time value and year is).
constexpr double kExactInt = 9007199254740992.0;

// Floor division of whole numbers (b > 0).
inline int64_t prv_floor_div(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Negative zero stays on the double paths, which keep its sign.
inline bool prv_is_small_integer(double v) {
    return std::fabs(v) < kExactInt && (double)(int64_t)v == v && (v != 0 || !std::signbit(v));
}

// floor(t / unit) for a whole unit of milliseconds.
inline double prv_floor_quotient(double t, double unit) {
    if (prv_is_small_integer(t)) return (double)prv_floor_div((int64_t)t, (int64_t)unit);
    return std::floor(t / unit);
}

// a modulo b with the sign of b (b > 0): never negative. Whole operands, the common case, need
// no fmod.
double prv_modulo(double a, double b) {
    if (prv_is_small_integer(a) && prv_is_small_integer(b)) {
        int64_t r = (int64_t)a % (int64_t)b;
        return (double)(r < 0 ? r + (int64_t)b : r);
    }
    double r = std::fmod(a, b);
    return r < 0 ? r + b : r;
}

double prv_to_integer(double v) {
    if (std::isnan(v)) return 0;
    if (std::isinf(v)) return v;
    return std::trunc(v);
}

bool prv_finite(double v) {
    return !std::isnan(v) && !std::isinf(v);
}

bool prv_leap(double year) {
    if (prv_is_small_integer(year)) {
        int64_t y = (int64_t)year;
        return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    }
    return std::fmod(year, 4) == 0 && (std::fmod(year, 100) != 0 || std::fmod(year, 400) == 0);
}

double prv_day_within_year(double t) {
    return ecma_date_day(t) - ecma_date_day_from_year(ecma_date_year_from_time(t));
}

// The month (0-11) of a day within the year, and that month's first day.
int prv_month_of(double day_in_year, bool leap, int *out_start) {
    for (int m = 0; m < 12; ++m) {
        int next = kMonthStarts[m + 1] + (leap && m + 1 >= 2 ? 1 : 0);
        if (day_in_year < next) {
            *out_start = kMonthStarts[m] + (leap && m >= 2 ? 1 : 0);
            return m;
        }
    }
    *out_start = 0;
    return 11;
}

bool prv_put(char *buffer, size_t size, size_t *pos, const char *text, size_t length) {
    if (*pos + length + 1 > size) return false;
    memcpy(buffer + *pos, text, length);
    *pos += length;
    return true;
}

bool prv_put_number(char *buffer, size_t size, size_t *pos, double value, int width) {
    char digits[24];
    long long v = static_cast<long long>(value);
    bool negative = v < 0;
    unsigned long long u = negative ? 0ull - (unsigned long long)v : (unsigned long long)v;
    if (width == 4) u %= 10000; // only the last four digits of a larger year
    // The digits, zero-padded to the width; a year before year 0 keeps its sign.
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = (char)('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (count < width) reversed[count++] = '0';
    int n = 0;
    if (negative) digits[n++] = '-';
    while (count > 0) digits[n++] = reversed[--count];
    return prv_put(buffer, size, pos, digits, static_cast<size_t>(n));
}

} // namespace

double ecma_date_day(double t) {
    return prv_floor_quotient(t, kEcmaMsPerDay);
}

double ecma_date_time_within_day(double t) {
    return prv_modulo(t, kEcmaMsPerDay);
}

double ecma_date_day_from_year(double y) {
    if (prv_is_small_integer(y) && std::fabs(y) < 1e12) {
        int64_t n = (int64_t)y;
        return (double)(365 * (n - 1970) + prv_floor_div(n - 1969, 4) -
                        prv_floor_div(n - 1901, 100) + prv_floor_div(n - 1601, 400));
    }
    return 365 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}

double ecma_date_time_from_year(double y) {
    return kEcmaMsPerDay * ecma_date_day_from_year(y);
}

namespace {

// The year of a time value within the range that has one.
double prv_year_from_time(double t) {
    // The year of an average Gregorian length is at most one off; step to the year whose start
    // is the last one at or before t (the same year the bisection over the whole range finds).
    double year = std::floor(t / (kEcmaMsPerDay * 365.2425)) + 1970;
    if (year > kHighestYear) year = kHighestYear;
    if (year < kLowestYear) year = kLowestYear;
    while (ecma_date_time_from_year(year) > t) year -= 1;
    while (ecma_date_time_from_year(year + 1) <= t) year += 1;
    return year;
}

} // namespace

double ecma_date_year_from_time(double t) {
    if (std::isnan(t) || std::fabs(t) > kYearlessTime) return NAN;
    // The fields of one date ask for the year of the same time value again and again: the last
    // answer is kept (per thread: the function is pure, contexts need not share it).
    thread_local double last_time = NAN, last_year = NAN;
    if (t == last_time) return last_year;
    double year = prv_year_from_time(t);
    last_time = t;
    last_year = year;
    return year;
}

bool ecma_date_in_leap_year(double t) {
    double year = ecma_date_year_from_time(t);
    return !std::isnan(year) && prv_leap(year);
}

double ecma_date_month_from_time(double t) {
    if (std::isnan(ecma_date_year_from_time(t))) return NAN;
    int start;
    return prv_month_of(prv_day_within_year(t), ecma_date_in_leap_year(t), &start);
}

double ecma_date_date_from_time(double t) {
    if (std::isnan(ecma_date_year_from_time(t))) return NAN;
    int start;
    double day = prv_day_within_year(t);
    prv_month_of(day, ecma_date_in_leap_year(t), &start);
    return day - start + 1;
}

double ecma_date_week_day(double t) {
    return prv_modulo(ecma_date_day(t) + 4, 7);
}

double ecma_date_hour_from_time(double t) {
    return prv_modulo(prv_floor_quotient(t, kEcmaMsPerHour), 24);
}

double ecma_date_min_from_time(double t) {
    return prv_modulo(prv_floor_quotient(t, kEcmaMsPerMinute), 60);
}

double ecma_date_sec_from_time(double t) {
    return prv_modulo(prv_floor_quotient(t, kEcmaMsPerSecond), 60);
}

double ecma_date_ms_from_time(double t) {
    return prv_modulo(t, kEcmaMsPerSecond);
}

double ecma_date_local_time_zone_adjustment(double t) {
    return quoll_port_get_local_time_zone_adjustment(t, true);
}

double ecma_date_utc(double local) {
    return local - quoll_port_get_local_time_zone_adjustment(local, false);
}

double ecma_date_timezone_offset(double t) {
    return ecma_date_local_time_zone_adjustment(t) / -kEcmaMsPerMinute;
}

double ecma_date_make_time(double hour, double min, double sec, double ms) {
    if (!prv_finite(hour) || !prv_finite(min) || !prv_finite(sec) || !prv_finite(ms)) return NAN;
    return prv_to_integer(hour) * kEcmaMsPerHour + prv_to_integer(min) * kEcmaMsPerMinute +
           prv_to_integer(sec) * kEcmaMsPerSecond + prv_to_integer(ms);
}

double ecma_date_make_day(double year, double month, double date) {
    if (!prv_finite(year) || !prv_finite(month) || !prv_finite(date)) return NAN;
    double y = prv_to_integer(year), m = prv_to_integer(month), dt = prv_to_integer(date);
    double ym = y + std::floor(m / 12);
    double mn = prv_modulo(m, 12);
    double t = ecma_date_time_from_year(ym);
    if (std::isnan(t) || ecma_date_year_from_time(t) != ym) return NAN;
    t += 31 * mn * kEcmaMsPerDay;
    t += (1 - ecma_date_date_from_time(t)) * kEcmaMsPerDay;
    if (ecma_date_month_from_time(t) != mn || ecma_date_date_from_time(t) != 1) return NAN;
    return ecma_date_day(t) + dt - 1;
}

double ecma_date_make_date(double day, double time) {
    if (std::isnan(day) || std::isnan(time)) return NAN;
    double result = day * kEcmaMsPerDay + time;
    return std::isinf(result) ? NAN : result;
}

double ecma_date_time_clip(double t) {
    if (!prv_finite(t) || std::fabs(t) > kTimeClipBound) return NAN;
    return prv_to_integer(t);
}

size_t ecma_date_format(const char *pattern, double t, char *buffer, size_t size) {
    if (!pattern || !buffer || size == 0 || std::isnan(t)) return 0;
    size_t pos = 0;
    for (const char *p = pattern; *p; ++p) {
        bool ok;
        if (*p != '$' || p[1] == '\0') {
            ok = prv_put(buffer, size, &pos, p, 1);
        } else {
            ++p;
            double adjustment = 0;
            switch (*p) {
            case 'Y':
                ok = prv_put_number(buffer, size, &pos, ecma_date_year_from_time(t), 4);
                break;
            case 'O':
                ok = prv_put_number(buffer, size, &pos, ecma_date_month_from_time(t) + 1, 2);
                break;
            case 'M':
                ok = prv_put(buffer, size, &pos, kMonths[(int)ecma_date_month_from_time(t)], 3);
                break;
            case 'D':
                ok = prv_put_number(buffer, size, &pos, ecma_date_date_from_time(t), 2);
                break;
            case 'W':
                ok = prv_put(buffer, size, &pos, kWeekDays[(int)ecma_date_week_day(t)], 3);
                break;
            case 'h':
                ok = prv_put_number(buffer, size, &pos, ecma_date_hour_from_time(t), 2);
                break;
            case 'm':
                ok = prv_put_number(buffer, size, &pos, ecma_date_min_from_time(t), 2);
                break;
            case 's':
                ok = prv_put_number(buffer, size, &pos, ecma_date_sec_from_time(t), 2);
                break;
            case 'i':
                ok = prv_put_number(buffer, size, &pos, ecma_date_ms_from_time(t), 3);
                break;
            case 'z':
                // The local format is given local time; the zone is that of the UTC instant.
                adjustment = ecma_date_local_time_zone_adjustment(t);
                ok = prv_put(buffer, size, &pos, adjustment >= 0 ? "+" : "-", 1) &&
                     prv_put_number(buffer, size, &pos,
                                    std::floor(std::fabs(adjustment) / kEcmaMsPerHour), 2);
                break;
            case 'Z':
                adjustment = std::fabs(ecma_date_local_time_zone_adjustment(t));
                ok = prv_put_number(buffer, size, &pos,
                                    prv_modulo(std::floor(adjustment / kEcmaMsPerMinute), 60), 2);
                break;
            default:
                ok = prv_put(buffer, size, &pos, p - 1, 2);
                break;
            }
        }
        if (!ok) {
            buffer[0] = '\0';
            return 0;
        }
    }
    buffer[pos] = '\0';
    return pos;
}
