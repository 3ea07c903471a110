// JavaScript API versions: parsing, comparison, text form and deprecation warnings.
#include "js/runtime/ov_jsapi_version.h"

#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi_util_private.h"

// Keeps the running app's declared version in one file-level record and answers whether an API
// version is within it. Version text goes through Ov_JsAPI_Version_Parse into a record, SetApp
// stores a copy, and IsSupportedByApp compares a given version against that copy. Until SetApp
// runs the record is all zero, which counts as no version, so each such query answers false.
// Deprecation warnings take a separate path: the text is formatted into a local buffer and logged
// at the calling script's location.
const tOvJsApiVersion kOvJsApiVersion_0_0_0 = {0, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_1_0_0 = {1, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_2_0_0 = {2, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_3_0_0 = {3, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_4_0_0 = {4, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_4_1_0 = {4, 1, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_5_0_0 = {5, 0, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_5_1_0 = {5, 1, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_5_2_0 = {5, 2, 0, ""};
const tOvJsApiVersion kOvJsApiVersion_6_0_0 = {6, 0, 0, ""};

namespace {

constexpr size_t kTextSize = 32;
constexpr size_t kWarningSize = 128;
constexpr uint32_t kWarningLevel = 3;

// The app's declared version; the context sets it while it exists.
tOvJsApiVersion s_app_version;

bool prv_is_version(const tOvJsApiVersion *v) {
    return v->major != 0 || v->minor != 0 || v->patch != 0;
}

// Moves the cursor and writes the result only on success, so a failed call leaves both as they
// were. A sign without a digit after it fails.
bool prv_parse_number(const char **cursor, uint16_t *out) {
    const char *p = *cursor;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    uint32_t value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10u + (uint32_t)(*p++ - '0');
    // Unsigned wrap-around is well defined, so "-1" becomes 0xFFFFFFFF and is stored as 65535;
    // likewise "65536" is stored as 0.
    if (negative) value = 0u - value;
    *out = (uint16_t)value; // the low 16 bits, as a 16-bit field keeps them
    *cursor = p;
    return true;
}

} // namespace

tOvJsApiVersion Ov_JsAPI_Version_GetCurrent() {
    return kOvJsApiVersion_6_0_0;
}

bool Ov_JsAPI_Version_IsSupportedBy(const tOvJsApiVersion *a, const tOvJsApiVersion *b) {
    if (!a || !b || !prv_is_version(a) || !prv_is_version(b)) return false;
    // Prerelease texts must match exactly and are not ordered: 5.0.0-beta is not supported by
    // 6.0.0, although its numbers are lower.
    if (strncmp(a->prerelease, b->prerelease, sizeof a->prerelease) != 0) return false;
    // The first differing field decides: 4.1.0 against 5.0.0 is settled by major, and the higher
    // minor is never looked at.
    if (a->major != b->major) return a->major < b->major;
    if (a->minor != b->minor) return a->minor < b->minor;
    return a->patch <= b->patch;
}

bool Ov_JsAPI_Version_IsSupportedByApp(const tOvJsApiVersion *v) {
    tOvJsApiVersion app = Ov_JsAPI_Version_GetApp();
    return Ov_JsAPI_Version_IsSupportedBy(v, &app);
}

tOvJsApiVersion Ov_JsAPI_Version_GetApp() {
    return s_app_version;
}

void Ov_JsAPI_Version_SetApp(const tOvJsApiVersion *version) {
    // A null version resets the record to 0.0.0.
    s_app_version = version ? *version : kOvJsApiVersion_0_0_0;
}

bool Ov_JsAPI_Version_Parse(const char *text, tOvJsApiVersion *out) {
    if (!text || !out) return false;
    // Parsing fills a local record, so *out stays untouched when the text is rejected.
    tOvJsApiVersion v = {};
    if (strcmp(text, "*") == 0) {
        *out = Ov_JsAPI_Version_GetCurrent();
        return true;
    }
    // Three decimal numbers separated by dots, as "%d.%d.%d" reads them (leading blanks and a
    // sign are accepted by that reading).
    const char *p = text;
    uint16_t *fields[3] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; i++) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) p++;
        if (!prv_parse_number(&p, fields[i])) return false;
        // The i < 2 test comes first so that the character after the patch number is not consumed;
        // the suffix check below still needs it.
        if (i < 2 && *p++ != '.') return false;
    }
    if (*p == '-') {
        size_t length = strlen(p + 1);
        // At most 15 characters, which leaves room for the NUL that the copy includes.
        if (length < 1 || length >= sizeof v.prerelease) return false;
        memcpy(v.prerelease, p + 1, length + 1);
    } else if (*p != '\0') {
        return false;
    }
    *out = v;
    return true;
}

void Ov_JsAPI_Version_ToString(const tOvJsApiVersion *version, char *buffer) {
    if (!buffer) return;
    if (!version) {
        buffer[0] = '\0';
        return;
    }
    char prerelease[sizeof version->prerelease + 1];
    // The precision stops the read at 15 characters, even if the field holds no NUL.
    snprintf(prerelease, sizeof prerelease, "%.*s", (int)(sizeof version->prerelease - 1),
             version->prerelease);
    bool has = prerelease[0] != '\0';
    snprintf(buffer, kTextSize, "%hu.%hu.%hu%s%s", version->major, version->minor, version->patch,
             has ? "-" : "", prerelease);
}

void Ov_JsAPI_Deprecated_Format(const char *old_name, const char *new_name,
                                const char *version_text, char *buffer) {
    snprintf(buffer, kWarningSize,
             "%s is deprecated and has been replaced with %s in Orvek OS %s. %s may be removed in "
             "a future release.",
             old_name, new_name, version_text, old_name);
}

void Ov_JsAPI_Deprecated(const char *old_name, const char *new_name, const char *version_text) {
    char text[kWarningSize];
    Ov_JsAPI_Deprecated_Format(old_name, new_name, version_text, text);
    Ov_JsAPI_LogAtCurrentLocation(kWarningLevel, text);
}
