// Stands in for the HTTP utilities of app management: URL splitting and HTTP dates.
#include "appmgmt/ov_http.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

namespace {

// Splits URLs into scheme, host, port and path, and turns HTTP dates into UTC seconds. The
// splitter settles the parts in locals and makes its checks before it writes to the caller, so a
// failed split leaves the out buffers untouched. The date parser reads the fields, range-checks
// them, looks the month up by name and has the calendar helper count the days. Nothing is kept
// between calls.
constexpr uint32_t kHttpMaxPath = 2047;

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t prv_http_days_from_civil(int64_t year, int64_t month, int64_t day) {
    // January and February count as the end of the previous year, so a leap day falls last in its
    // year. 1970-01-01 becomes year 1969, era 4, year of era 369, day of year 306 and day of era
    // 135080; 4 * 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    int64_t year_of_era = year - era * 400;
    int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// Gives a zero-based month, or -1 for an unknown name; letter case does not matter. The caller
// adds 1 before the calendar helper.
int prv_http_month(const char *name) {
    static const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (strlen(name) != 3) return -1;
    char lower[4] = {(char)tolower((unsigned char)name[0]), (char)tolower((unsigned char)name[1]),
                     (char)tolower((unsigned char)name[2]), 0};
    // June and July are told apart by their last letter; January goes on to the table.
    if (lower[0] == 'j' && lower[1] != 'a') {
        if (lower[2] == 'n') return 5;
        if (lower[2] == 'l') return 6;
        return -1;
    }
    for (int i = 0; i < 12; i++) {
        if (strcmp(lower, kMonths[i]) == 0) return i;
    }
    return -1;
}

} // namespace

eOvStatus Ov_Http_SplitUrl(const char *url, char *out_scheme, char *out_host, uint16_t *out_port,
                           char *out_path, uint32_t path_size) {
    if (!url) return kov_fail;
    while (*url == ' ' || *url == '\t') url++;
    char scheme[kOvHttpSchemeSize] = "http";
    bool secure = false;
    bool had_scheme = false;
    const char *host = url;
    const char *separator = strstr(url, "://");
    if (separator) {
        const char *colon = strchr(url, ':');
        size_t length = (size_t)(colon - url);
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
    // The default stands only when no port follows the host.
    uint32_t port = secure ? 443 : 80;
    if (*rest == ':') {
        rest++;
        if (!isdigit((unsigned char)*rest)) return kov_fail;
        port = 0;
        while (isdigit((unsigned char)*rest)) {
            port = port * 10 + (uint32_t)(*rest - '0');
            // Checked after each digit, so a long run of digits cannot overflow the 32-bit value.
            if (port > 65535) return kov_fail;
            rest++;
        }
        if (!had_scheme && port == 443) strcpy(scheme, "https");
    }
    if (out_path) {
        if (*rest == '\0') {
            if (path_size < 2) return kov_fail;
            strcpy(out_path, "/");
        } else {
            if (*rest != '/' && *rest != '?') return kov_fail;
            // The path, query included, ends at the first CR or LF. A URL such as "host?a=1" gives
            // "?a=1", with no slash put in front.
            size_t path_length = strcspn(rest, "\r\n");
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

uint32_t Ov_Http_ParseDate(const char *text) {
    if (!text || !text[0]) return 0;
    char weekday[4], month_name[4], zone[4];
    int day, year, hour, minute, second;
    // All eight fields must be read. The widths of 3 leave room for the terminator in the 4-byte
    // buffers; the weekday and zone texts are not compared with anything.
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
    int64_t days = prv_http_days_from_civil(year, month + 1, day);
    // "Fri, 02 Jan 1970 01:00:00 GMT" is 1 day and 1 hour: 86400 + 3600 = 90000.
    return (uint32_t)(days * 86400 + hour * 3600 + minute * 60 + second);
}
