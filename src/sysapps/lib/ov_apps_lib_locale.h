// Locale formatting: numbers, distances, speeds, paces, durations and ages as display texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sysapps/locale/ov_apps_lib_locale_entries.h"
#include "vos/ov_status.h"

// Digit-glyph modes: 0 leaves digits alone, 1 maps "0".."9" to the fonts' alternative digit
// code points 0x10..0x19, 2 does the same but keeps a "1" in the first byte.
enum eOvLibLocaleDigitMode : int {
    kOvLibLocaleDigitsPlain = 0,
    kOvLibLocaleDigitsAlternative = 1,
    kOvLibLocaleDigitsAlternativeKeepLeadingOne = 2,
};

// Distance units: 1 is kilometres, any other value miles.
constexpr uint32_t kOvLibLocaleUnitKm = 1;

uint32_t Ovapps_Lib_LocaleDecimalSeparatorText(char *buffer, size_t size);
uint32_t Ovapps_Lib_LocaleTimeSeparatorText(char *buffer, size_t size);
// Groups the integer digits of a number text of `length` bytes (with an optional leading "-"
// and a fraction part of `fraction_length` bytes from the "." on).
uint32_t Ovapps_Lib_LocaleGroupDigits(const char *text, size_t length, size_t fraction_length,
                                      char *buffer, size_t size, int digit_mode);
uint32_t Ovapps_Lib_LocaleDigitGlyphs(char *buffer, size_t size, int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatInt(char *buffer, size_t size, int32_t value, int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatUint(char *buffer, size_t size, uint32_t value, int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatDecimal(char *buffer, size_t size, int digit_mode, double value);
uint32_t Ovapps_Lib_LocaleFormatFixed(char *buffer, size_t size, uint32_t integer_part,
                                      uint32_t tenths, uint32_t hundredths, uint8_t decimals,
                                      int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatDistance(char *buffer, size_t size, int32_t distance_mm,
                                         int digit_mode, uint32_t unit);
uint32_t Ovapps_Lib_LocaleFormatDistanceQ7(char *buffer, size_t size, int32_t distance_q7,
                                           uint8_t decimals, uint32_t unit, int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatQ7(char *buffer, size_t size, int32_t value_q7, uint8_t decimals,
                                   int digit_mode);
uint32_t Ovapps_Lib_LocaleFormatSpeed(char *buffer, size_t size, int32_t speed_mm_s, int digit_mode,
                                      uint32_t unit);
uint32_t Ovapps_Lib_LocaleFormatPace(char *buffer, size_t size, uint32_t speed_mm_s, int digit_mode,
                                     uint32_t unit, uint32_t rounding_step);
bool Ovapps_Lib_LocaleIsDistanceZero(int32_t distance_mm, uint32_t unit);
bool Ovapps_Lib_LocaleIsDistanceOneUnit(int32_t distance_mm, uint32_t unit);
// The first field by the caller's printf format (a literal of the calling code), the time
// separator, then "%02d" of the second (and third) value.
uint32_t Ovapps_Lib_LocaleFormatTime2(char *buffer, size_t size, const char *first_format,
                                      int32_t first, int32_t second);
uint32_t Ovapps_Lib_LocaleFormatTime3(char *buffer, size_t size, const char *first_format,
                                      int32_t first, int32_t second, int32_t third);
uint32_t Ovapps_Lib_LocaleFormatDuration(char *buffer, size_t size, uint32_t seconds);
uint32_t Ovapps_Lib_LocaleFormatStopwatch(char *main_buffer, size_t main_size,
                                          char *fraction_buffer, size_t fraction_size,
                                          bool two_fraction_digits, uint32_t milliseconds);
eOvStatus Ovapps_Lib_LocaleFormatTimeAgo(uint32_t age_s, char *buffer, size_t size);
