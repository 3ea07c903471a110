// String toolkit: bounded copies, numbers as text, hexadecimal, Latin upper-casing, search, CSV.
#include "util/ovutil_string.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/ovutil_utf8.h"
#include "vos/ov_assert.h"

// ParseUint reads at most this many characters, the digits of the largest u32.
static constexpr uint32_t kParseUintMaxCount = 10;
// FormatFloat writes at most this many fraction digits (10^9 still fits 32 bits).
static constexpr uint32_t kFormatFloatMaxDecimals = 9;
// A float reads back exactly from 9 significant digits.
static constexpr int kFloatRoundTripDigits = 9;

size_t OvUtil_String_Copy(char *dst, const char *src, size_t size) {
    OV_ASSERT_FATAL(src != nullptr);
    size_t length = strlen(src);
    if (!dst || size == 0) return length;
    size_t count = length < size - 1 ? length : size - 1;
    memcpy(dst, src, count);
    dst[count] = '\0';
    return length;
}

bool OvUtil_String_CopyPadded(char *dst, const char *src, size_t size) {
    if (size == 0) return true;
    OV_ASSERT_FATAL(dst != nullptr && src != nullptr);
    size_t length = strnlen(src, size);
    size_t count = length < size - 1 ? length : size - 1;
    memcpy(dst, src, count);
    memset(dst + count, 0, size - count);
    return length <= size - 1;
}

void OvUtil_String_Reverse(char *buffer, uint16_t length) {
    if (!buffer || length < 2) return;
    for (uint16_t low = 0, high = (uint16_t)(length - 1); low < high; low++, high--) {
        char swap = buffer[low];
        buffer[low] = buffer[high];
        buffer[high] = swap;
    }
}

void OvUtil_String_NulsToSpaces(char *buffer, uint16_t count) {
    if (!buffer) return;
    for (uint16_t i = 0; i < count; i++) {
        if (buffer[i] == '\0') buffer[i] = ' ';
    }
}

void OvUtil_String_TrimSpaceAt(char *buffer, uint32_t position) {
    if (buffer && position > 0 && buffer[position - 1] == ' ') buffer[position - 1] = '\0';
}

char *OvUtil_String_FormatInt(uint32_t value, char *buffer, uint8_t size, uint8_t base,
                              bool is_signed, bool zero_pad) {
    if (!buffer || size < 2) return nullptr;
    if (base != 10 && base != 16) {
        buffer[size - 1] = '\0';
        return nullptr;
    }
    bool negative = base == 10 && is_signed && (int32_t)value < 0;
    uint32_t magnitude = negative ? 0u - value : value;
    uint8_t places = (uint8_t)(size - 1);
    uint8_t count = 0;
    // Digits least significant first; the text is reversed at the end.
    do {
        if (count == places) {
            buffer[0] = '\0';
            return nullptr;
        }
        uint32_t digit = magnitude % base;
        buffer[count++] = (char)(digit < 10 ? '0' + digit : 'A' + digit - 10);
        magnitude /= base;
    } while (magnitude != 0);
    bool padded = false;
    if (zero_pad) {
        while (count < places) {
            buffer[count++] = '0';
            padded = true;
        }
    }
    if (negative) {
        if (count < places) {
            buffer[count++] = '-';
        } else if (padded) {
            buffer[count - 1] = '-'; // the most significant padding zero gives way to the sign
        } else {
            buffer[0] = '\0';
            return nullptr;
        }
    }
    buffer[count] = '\0';
    OvUtil_String_Reverse(buffer, count);
    return buffer + count;
}

uint32_t OvUtil_String_FormatFloat(char *buffer, uint32_t size, uint32_t decimals, float value) {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    if (decimals > kFormatFloatMaxDecimals || !std::isfinite(value)) return 0;
    float magnitude = std::fabs(value);
    // The shortest scientific text that reads back as the same float: its digits are the ones
    // the value was written with, so truncating them never turns 2.3 into 2.2.
    char scientific[32];
    for (int precision = 0; precision < kFloatRoundTripDigits; precision++) {
        snprintf(scientific, sizeof scientific, "%.*e", precision, (double)magnitude);
        if (strtof(scientific, nullptr) == magnitude) break;
    }
    char digits[16];
    int digit_count = 0;
    const char *p = scientific;
    for (; *p && *p != 'e'; p++) {
        if (*p >= '0' && *p <= '9') digits[digit_count++] = *p;
    }
    int exponent = *p == 'e' ? atoi(p + 1) : 0;
    // digits[i] stands for 10^(exponent - i).
    auto digit_at = [&](int power) -> char {
        int index = exponent - power;
        return index >= 0 && index < digit_count ? digits[index] : '0';
    };
    uint32_t pos = 0;
    auto put = [&](char c) -> bool {
        if (pos + 1 >= size) return false;
        buffer[pos++] = c;
        return true;
    };
    bool fits = true;
    if (value < 0) fits = put('-');
    for (int power = exponent > 0 ? exponent : 0; fits && power >= 0; power--)
        fits = put(digit_at(power));
    // Point, fraction digits and terminator must all fit.
    if (!fits || size - pos < (decimals ? decimals + 2 : 1)) {
        buffer[0] = '\0';
        return 0;
    }
    if (decimals) {
        buffer[pos++] = '.';
        for (int power = -1; power >= -(int)decimals; power--) buffer[pos++] = digit_at(power);
    }
    buffer[pos] = '\0';
    return pos;
}

uint32_t OvUtil_String_ParseUint(const char *text, uint32_t count, int base) {
    if (!text || count > kParseUintMaxCount) return 0;
    char digits[kParseUintMaxCount + 1];
    for (uint32_t i = 0; i < count; i++) {
        if (text[i] == '\0') return 0;
        digits[i] = text[i];
    }
    digits[count] = '\0';
    return (uint32_t)strtoul(digits, nullptr, base);
}

eOvStatus OvUtil_String_ParseLong(const char *text, int64_t *out) {
    if (!text || !out) return kov_invalid_param;
    char *end = nullptr;
    long long value = strtoll(text, &end, 0);
    *out = value;
    // strtoll answers its limits on overflow; they count as out of range.
    if (end == text || value == LLONG_MAX || value == LLONG_MIN) return kov_invalid_handle;
    return kov_ok;
}

int32_t OvUtil_String_BytesToHex(const void *data, uint32_t count, char *buffer, uint32_t size) {
    if (!data || !buffer || (uint64_t)size < 2ull * count + 1) return -1;
    static const char kDigits[] = "0123456789ABCDEF";
    const uint8_t *bytes = (const uint8_t *)data;
    for (uint32_t i = 0; i < count; i++) {
        buffer[2 * i] = kDigits[bytes[i] >> 4];
        buffer[2 * i + 1] = kDigits[bytes[i] & 0xF];
    }
    buffer[2 * count] = '\0';
    return 0;
}

int OvUtil_String_HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

uint32_t OvUtil_String_HexToBytesReversed(const char *text, uint8_t *buffer, uint32_t max_bytes) {
    if (!text || !buffer) return 0;
    size_t length = strlen(text);
    if (length % 2 != 0 || length > 2ull * max_bytes) return 0;
    for (size_t i = 0; i < length; i++) {
        if (OvUtil_String_HexDigitValue(text[i]) < 0) return 0;
    }
    uint32_t count = (uint32_t)(length / 2);
    for (uint32_t i = 0; i < count; i++) {
        size_t pair = length - 2 * (i + 1);
        buffer[i] = (uint8_t)(OvUtil_String_HexDigitValue(text[pair]) << 4 |
                              OvUtil_String_HexDigitValue(text[pair + 1]));
    }
    return count;
}

uint32_t OvUtil_String_HexToBytes(const char *text, uint8_t *buffer, uint32_t max_bytes) {
    uint32_t count = OvUtil_String_HexToBytesReversed(text, buffer, max_bytes);
    for (uint32_t low = 0, high = count ? count - 1 : 0; low < high; low++, high--) {
        uint8_t swap = buffer[low];
        buffer[low] = buffer[high];
        buffer[high] = swap;
    }
    return count;
}

// Upper-cases the character at text[0..available) and answers how many bytes it spans (at least
// one, so a walk over bytes that lead no sequence still moves on).
static uint32_t prv_upper_one(uint8_t *text, uint32_t available, uint8_t *out_changed) {
    uint8_t lead = text[0];
    if (lead >= 'a' && lead <= 'z') {
        text[0] = (uint8_t)(lead - 0x20);
        *out_changed = text[0];
        return 1;
    }
    if (lead == 0xC3 && available >= 2) {
        uint8_t second = text[1];
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7) text[1] = (uint8_t)(second - 0x20);
        *out_changed = text[1];
        return 2;
    }
    *out_changed = lead;
    uint32_t length = OvUtil_Utf8_SequenceLength(lead);
    if (length == 0) return 1;
    return length < available ? length : available;
}

void OvUtil_String_ToUpperLatin(char *text, uint32_t length) {
    if (!text) return;
    uint8_t changed;
    for (uint32_t i = 0; i < length;) i += prv_upper_one((uint8_t *)text + i, length - i, &changed);
}

uint8_t OvUtil_String_ToUpperLatinChar(char *text) {
    if (!text) return 0;
    uint8_t changed = 0;
    uint32_t available = text[0] != '\0' && text[1] != '\0' ? 2 : 1;
    prv_upper_one((uint8_t *)text, available, &changed);
    return changed;
}

const char *OvUtil_String_FindN(const char *text, size_t count, const char *pattern) {
    if (!text || !pattern) return nullptr;
    size_t pattern_length = strlen(pattern);
    for (size_t start = 0; start + pattern_length <= count; start++) {
        size_t i = 0;
        while (i < pattern_length && text[start + i] == pattern[i]) i++;
        if (i == pattern_length) return text + start;
        if (text[start + i] == '\0' || text[start] == '\0') return nullptr;
    }
    return nullptr;
}

const char *OvUtil_String_FindNAlt(const char *text, size_t count, const char *pattern) {
    if (!text || !pattern) return nullptr;
    if (pattern[0] == '\0') return text;
    size_t length = strnlen(text, count);
    size_t pattern_length = strlen(pattern);
    const char *cursor = text;
    const char *end = text + length;
    while ((size_t)(end - cursor) >= pattern_length) {
        const char *hit = (const char *)memchr(cursor, pattern[0], (size_t)(end - cursor));
        if (!hit || (size_t)(end - hit) < pattern_length) return nullptr;
        if (memcmp(hit, pattern, pattern_length) == 0) return hit;
        cursor = hit + 1;
    }
    return nullptr;
}

eOvStatus OvUtil_String_EscapeChar(char *buffer, char character, uint32_t size) {
    if (!buffer || size == 0) return kov_invalid_param;
    uint32_t limit = size - 1; // the last byte stays the terminator
    uint32_t length = (uint32_t)strnlen(buffer, limit);
    for (uint32_t i = 0; i < length; i++) {
        if (buffer[i] != character) continue;
        if (i + 1 >= limit) {
            // No room for the escaped character: a lone backslash would escape the terminator.
            length = i;
            break;
        }
        uint32_t moved = length - i;
        if (i + 1 + moved > limit) moved = limit - (i + 1);
        memmove(buffer + i + 1, buffer + i, moved);
        buffer[i] = '\\';
        length = i + 1 + moved;
        i++;
    }
    buffer[length] = '\0';
    buffer[limit] = '\0';
    return kov_ok;
}

bool OvUtil_String_NeedsCsvQuote(const char *text) {
    return text && strpbrk(text, "\",\r\n") != nullptr;
}

size_t OvUtil_String_CsvQuotedLength(const char *text) {
    if (!text) return 0;
    size_t length = strlen(text) + 1;
    if (!OvUtil_String_NeedsCsvQuote(text)) return length;
    length += 2;
    for (const char *p = text; *p; p++) {
        if (*p == '"') length++;
    }
    return length;
}

eOvStatus OvUtil_String_CsvQuote(const char *text, char *dst, size_t size) {
    if (!text || !dst) return kov_invalid_param;
    if (!OvUtil_String_NeedsCsvQuote(text)) return kov_nothing_to_do;
    if (OvUtil_String_CsvQuotedLength(text) > size) return kov_buffer_too_small;
    size_t pos = 0;
    dst[pos++] = '"';
    for (const char *p = text; *p; p++) {
        if (*p == '"') dst[pos++] = '"';
        dst[pos++] = *p;
    }
    dst[pos++] = '"';
    dst[pos] = '\0';
    return kov_ok;
}
