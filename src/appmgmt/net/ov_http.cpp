// HTTP utilities: Base64, MIME types, HTTP dates, URL splitting and building, query strings,
// hexadecimal digits, URL paths as local paths and the names of temporary upload files.
#include "appmgmt/net/ov_http.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mbedtls/base64.h>
#include <strings.h>

#include "util/ovutil_string.h"
#include "vos/ov_assert.h"

namespace {

// The longest path Ov_Http_SplitUrl accepts, terminator not counted, however large the caller's
// buffer is.
constexpr uint32_t kHttpMaxPath = 2047;
constexpr const char *kHttpDefaultMime = "text/html;charset=UTF-8";
constexpr const char *kHttpFallbackDate = "Mon, 1 Jan 2015 00:00:00 GMT";
constexpr const char *kHttpDavTempSuffix = ".davtemp";

struct sHttpMimeRow {
    const char *extension;
    const char *type;
};

// Extensions are listed without the dot. Names that match no row get kHttpDefaultMime.
const sHttpMimeRow kHttpMimeTypes[] = {
    {"sbc", "audio/vnd.octel.sbc"},
    {"mp3", "audio/mpeg3"},
    {"aac", "audio/x-aac"},
    {"wav", "audio/wav"},
    {"xml", "text/xml"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"js", "application/javascript"},
    {"css", "text/css"},
};

// Both tables are indexed by struct tm fields, with Sunday and January at 0, and prv_http_month
// returns an index into the second. Their order must not change.
const char *const kHttpWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kHttpMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t prv_http_days_from_civil(int64_t year, int64_t month, int64_t day) {
    // The year is counted from March, so that a leap day falls at its very end; January and
    // February belong to the year before.
    year -= month <= 2;
    // An era is 400 years or 146097 days. Subtracting 399 first makes the division round down for
    // negative years.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    // The fraction gives the days before a month counted from March: April is 1, and (153 + 2) / 5
    // is 31.
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    // 719468 moves day 0 to 1970-01-01. For 2000-03-01 the era is 5 and day_of_era 0, so 730485 -
    // 719468 gives 11017.
    return era * 146097 + day_of_era - 719468;
}

// The month of a three-letter name, case aside; a "J" not followed by "a" is told apart by its
// third letter alone. -1 for anything else.
int prv_http_month(const char *name) {
    if (strlen(name) != 3) return -1;
    char lower[4] = {(char)tolower((unsigned char)name[0]), (char)tolower((unsigned char)name[1]),
                     (char)tolower((unsigned char)name[2]), 0};
    if (lower[0] == 'j' && lower[1] != 'a') {
        if (lower[2] == 'n') return 5;
        if (lower[2] == 'l') return 6;
        return -1;
    }
    for (int i = 0; i < 12; i++) {
        if (strcasecmp(lower, kHttpMonths[i]) == 0) return i;
    }
    return -1;
}

} // namespace

// The result is raw bytes without a terminator; the return value is their count. Malformed text or
// an output buffer that is too small gives -1.
int32_t Ov_Http_DecodeBase64(uint8_t *out, uint32_t size, const char *text) {
    if (!out || !text) return -1;
    size_t written = 0;
    if (mbedtls_base64_decode(out, size, &written, (const unsigned char *)text, strlen(text)) != 0)
        return -1;
    return (int32_t)written;
}

// The library also writes a terminator, which the returned length leaves out: 3 bytes become 4
// characters and need a size of 5. Null data is accepted when length is 0.
int32_t Ov_Http_EncodeBase64(char *out, uint32_t size, const void *data, uint32_t length,
                             uint32_t trace) {
    if (trace) ASSERT_Print(__FILE__, __LINE__, __func__, "Ov_Http_EncodeBase64");
    if (!out || (!data && length)) return -1;
    size_t written = 0;
    if (mbedtls_base64_encode((unsigned char *)out, size, &written, (const unsigned char *)data,
                              length) != 0)
        return -1;
    return (int32_t)written;
}

const char *Ov_Http_GetMimeType(const char *name) {
    if (!name || !*name) return kHttpDefaultMime;
    // Only the last dot counts, and case does not: "a.tar.MP3" gives audio/mpeg3.
    const char *dot = strrchr(name, '.');
    if (!dot) return kHttpDefaultMime;
    for (const sHttpMimeRow &row : kHttpMimeTypes) {
        if (strcasecmp(dot + 1, row.extension) == 0) return row.type;
    }
    return kHttpDefaultMime;
}

// The fields are read as a UTC time and counted straight from 1970, so the answer does not
// depend on the host's time zone.
uint32_t Ov_Http_ParseDate(const char *text) {
    if (!text || !text[0]) return 0;
    char weekday[4], month_name[4], zone[4];
    int day, year, hour, minute, second;
    // All eight fields must be present, the zone included. The widths protect the 4-byte buffers:
    // "June" is read as "Jun", and the left-over "e" then fails the year. The weekday is not
    // compared with the date.
    if (sscanf(text, "%3s, %d %3s %d %d:%d:%d %3s", weekday, &day, month_name, &year, &hour,
               &minute, &second, zone) != 8) {
        return 0;
    }
    if (day < 0 || day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 59 || year < 0) {
        return 0;
    }
    int month = prv_http_month(month_name);
    if (month < 0) return 0;
    // "Thu, 01 Jan 1970 00:01:05 GMT" is day 0 and gives 65. Midnight of that day gives 0, the
    // same answer as an unreadable date.
    int64_t seconds =
        prv_http_days_from_civil(year, month + 1, day) * 86400 + hour * 3600 + minute * 60 + second;
    // Dates before 1970 or from 2106 on have no u32 form; they count as no date.
    if (seconds < 0 || seconds >= (int64_t)UINT32_MAX) return 0;
    return (uint32_t)seconds;
}

// Callers must use the returned pointer and not the buffer, since a failure returns the constant
// fallback text. A full date has 29 characters, so size must be at least 30.
const char *Ov_Http_FormatDate(uint32_t seconds, char *buffer, uint32_t size) {
    if (!buffer || size == 0) return kHttpFallbackDate;
    buffer[0] = '\0';
    time_t when = (time_t)seconds;
    struct tm utc;
    if (!gmtime_r(&when, &utc)) return kHttpFallbackDate;
    // The names are written from our own tables: the C locale's, whatever the host's locale.
    int length = snprintf(buffer, size, "%s, %02d %s %d %02d:%02d:%02d GMT",
                          kHttpWeekdays[utc.tm_wday], utc.tm_mday, kHttpMonths[utc.tm_mon],
                          utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    if (length <= 0 || (uint32_t)length >= size) {
        buffer[0] = '\0';
        return kHttpFallbackDate;
    }
    return buffer;
}

// Each output may be null. They are written only after the last check that can fail, so a failed
// call leaves them all untouched. out_scheme and out_host carry no size and must hold
// kOvHttpSchemeSize and kOvHttpHostSize bytes.
eOvStatus Ov_Http_SplitUrl(const char *url, char *out_scheme, char *out_host, uint16_t *out_port,
                           char *out_path, uint32_t path_size) {
    if (!url) return kov_fail;
    while (*url == ' ' || *url == '\t') url++;
    char scheme[kOvHttpSchemeSize] = "http";
    bool secure = false;
    bool had_scheme = false;
    const char *host = url;
    if (strstr(url, "://")) {
        const char *colon = strchr(url, ':');
        size_t length = (size_t)(colon - url);
        // The first colon must be the one that starts "://", and the name before it must fit the
        // local buffer with its terminator.
        if (length == 0 || length >= kOvHttpSchemeSize || strncmp(colon, "://", 3) != 0)
            return kov_fail;
        memcpy(scheme, url, length);
        scheme[length] = '\0';
        secure = strncmp(url, "https", 5) == 0 || strncmp(url, "wss", 3) == 0;
        had_scheme = true;
        host = colon + 3;
    }
    size_t host_length = strcspn(host, "/:?");
    if (host_length >= kOvHttpHostSize) return kov_fail;
    const char *rest = host + host_length;
    uint32_t port = secure ? 443 : 80;
    if (*rest == ':') {
        rest++;
        if (!isdigit((unsigned char)*rest)) return kov_fail;
        port = 0;
        while (isdigit((unsigned char)*rest)) {
            port = port * 10 + (uint32_t)(*rest - '0');
            // Checking after every digit keeps port small enough that the next multiplication by
            // 10 cannot overflow.
            if (port > 65535) return kov_fail;
            rest++;
        }
        // Without a scheme, an explicit port 443 implies one: "host:443/x" is reported as https.
        if (!had_scheme && port == 443) strcpy(scheme, "https");
    }
    if (out_path) {
        if (*rest == '\0') {
            if (path_size < 2) return kov_fail;
            strcpy(out_path, "/");
        } else {
            if (*rest != '/' && *rest != '?') return kov_fail;
            size_t path_length = strcspn(rest, "\r\n");
            // The zero case is singled out because path_size - 1 would wrap around to a huge
            // limit.
            uint32_t limit = path_size ? path_size - 1 : 0;
            if (limit > kHttpMaxPath) limit = kHttpMaxPath;
            if (path_length > limit) return kov_fail;
            memcpy(out_path, rest, path_length);
            out_path[path_length] = '\0';
        }
    }
    if (out_scheme) strcpy(out_scheme, scheme);
    if (out_host) {
        memcpy(out_host, host, host_length);
        out_host[host_length] = '\0';
    }
    if (out_port) *out_port = (uint16_t)port;
    return kov_ok;
}

eOvStatus Ov_Http_BuildUrl(char *buffer, uint32_t size, const char *scheme, const char *host,
                           uint16_t port, const char *path) {
    if (!host || !buffer || size == 0) return kov_fail;
    if (!scheme) scheme = "http";
    if (port == 0) port = strcmp(scheme, "https") == 0 ? 443 : 80;
    if (!path) path = "/";
    if (path[0] != '/' && path[0] != '?') return kov_fail;
    int length = strcmp(scheme, "file") == 0
                     ? snprintf(buffer, size, "%s://%s", scheme, path)
                     : snprintf(buffer, size, "%s://%s:%hu%s", scheme, host, port, path);
    return length < 0 || (uint32_t)length >= size ? kov_fail : kov_ok;
}

bool Ov_Http_AppendQuery(char *url, uint32_t size, const char *parameter) {
    if (!url || !parameter) return false;
    size_t url_length = strnlen(url, size);
    size_t parameter_length = strnlen(parameter, size);
    // The 2 covers the joining character and the terminator: "/a" plus "x=1" needs 7 bytes. A url
    // with no terminator within size has url_length equal to size and fails here too. The
    // parameter is appended as it is, without escaping.
    if (size < url_length + parameter_length + 2) return false;
    url[url_length] = memchr(url, '?', url_length) ? '&' : '?';
    memcpy(url + url_length + 1, parameter, parameter_length);
    url[url_length + 1 + parameter_length] = '\0';
    return true;
}

char Ov_Http_HexDigit(uint32_t value) {
    // Only the low four bits count, so 0x1F gives 'F'.
    return "0123456789ABCDEF"[value & 0xF];
}

int32_t Ov_Http_HexValue(char c) {
    return OvUtil_String_HexDigitValue(c);
}

int32_t Ov_Http_HexPairValue(char high, char low) {
    int32_t h = Ov_Http_HexValue(high), l = Ov_Http_HexValue(low);
    // The pair '4', '1' gives 65. One bad digit makes the whole pair -1, which
    // Ov_Http_UrlPathToLocal relies on to recognise an escape.
    return h < 0 || l < 0 ? -1 : h * 16 + l;
}

// With root "/r" and separator '/', "/a%20b/?x" becomes "/r/a b": the escape is decoded, the query
// dropped and the last separator cut off. A result that does not fit gives kov_no_mem with cut-off
// but terminated text.
eOvStatus Ov_Http_UrlPathToLocal(const char *url_path, const char *root, char separator,
                                 char *buffer, uint32_t size) {
    if (!root || !buffer || size == 0) return kov_fail;
    int prefix = snprintf(buffer, size, "%s%c", root, separator);
    if (prefix < 0 || (uint32_t)prefix >= size) {
        buffer[size - 1] = '\0';
        return kov_no_mem;
    }
    const char *p = url_path ? url_path : "";
    // The separator after the root is already written, so one leading slash is skipped to avoid
    // doubling it.
    if (*p == '/') p++;
    uint32_t at = (uint32_t)prefix;
    bool full = false;
    while (*p && *p != '?') {
        // The last byte is kept free for the terminator.
        if (at >= size - 1) {
            full = true;
            break;
        }
        char c = *p;
        // "%" and two hexadecimal digits stand for one byte; a "%" without them is kept as it is.
        if (c == '%' && p[1] && p[2] && Ov_Http_HexPairValue(p[1], p[2]) >= 0) {
            c = (char)Ov_Http_HexPairValue(p[1], p[2]);
            p += 3;
        } else {
            if (c == '/') c = separator;
            p++;
        }
        buffer[at++] = c;
    }
    if (full) {
        buffer[size - 1] = '\0';
        return kov_no_mem;
    }
    if (at > 0 && buffer[at - 1] == separator) at--;
    buffer[at] = '\0';
    // Decoded bytes may hide a way out of the root ("%2e%2e"): the finished text is checked.
    return strstr(buffer, "..") ? kov_not_permitted : kov_ok;
}

bool Ov_Http_IsDavTempName(const char *name) {
    size_t suffix = strlen(kHttpDavTempSuffix);
    if (!name) return false;
    size_t length = strlen(name);
    // The length test must come first, or the subtraction would point before the start of a short
    // name. The comparison is case-sensitive.
    return length >= suffix && strcmp(name + length - suffix, kHttpDavTempSuffix) == 0;
}

// Here true means failure, for missing arguments as well as for a name that does not fit.
bool Ov_Http_MakeDavTempName(char *buffer, uint32_t size, const char *folder, int32_t number) {
    if (!buffer || size == 0 || !folder) return true;
    int length = snprintf(buffer, size, "%s/%d%s", folder, (int)number, kHttpDavTempSuffix);
    // One byte more than the terminator must stay free: "/t/7.davtemp" has 12 characters and needs
    // a size of 14.
    return length < 0 || (uint32_t)length >= size - 1;
}

char Ov_Http_GetFragmentChar() {
    return '#';
}
