// JavaScript API versions: the version record, its text form, the comparison and the warning an
// API prints for members that newer versions replaced.
#pragma once

#include <cstdint>

struct tOvJsApiVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
    char prerelease[16]; // empty for a release
};

// The known versions.
extern const tOvJsApiVersion kOvJsApiVersion_0_0_0, kOvJsApiVersion_1_0_0, kOvJsApiVersion_2_0_0,
    kOvJsApiVersion_3_0_0, kOvJsApiVersion_4_0_0, kOvJsApiVersion_4_1_0, kOvJsApiVersion_5_0_0,
    kOvJsApiVersion_5_1_0, kOvJsApiVersion_5_2_0, kOvJsApiVersion_6_0_0;

// The API version of this framework (6.0.0).
tOvJsApiVersion Ov_JsAPI_Version_GetCurrent();
// True when a is supported by b: both are versions (not 0.0.0), their prerelease texts are the
// same and a is not above b.
bool Ov_JsAPI_Version_IsSupportedBy(const tOvJsApiVersion *a, const tOvJsApiVersion *b);
// True when the running app declared version v or a later one.
bool Ov_JsAPI_Version_IsSupportedByApp(const tOvJsApiVersion *v);
// The running app's declared version (0.0.0 before the app's context holds one).
tOvJsApiVersion Ov_JsAPI_Version_GetApp();
// Sets the running app's declared version (kept by the API utilities of the app's context).
void Ov_JsAPI_Version_SetApp(const tOvJsApiVersion *version);
// "*" is the current version; otherwise "major.minor.patch" optionally followed by "-" and a
// prerelease of 1 to 15 characters. False for anything else.
bool Ov_JsAPI_Version_Parse(const char *text, tOvJsApiVersion *out);
// "major.minor.patch", with "-" and the prerelease text when there is one, into 32 bytes.
void Ov_JsAPI_Version_ToString(const tOvJsApiVersion *version, char *buffer /* 32 bytes */);
// The deprecation warning for old_name, as a warning line at the calling script location.
void Ov_JsAPI_Deprecated(const char *old_name, const char *new_name, const char *version_text);
// The text of the deprecation warning into 128 bytes (longer text is cut).
void Ov_JsAPI_Deprecated_Format(const char *old_name, const char *new_name,
                                const char *version_text, char *buffer /* 128 bytes */);
