// JavaScript API versions: the version record and its text form.
#pragma once

#include <cstdint>

struct tOvJsApiVersion {
    uint16_t major;
    uint16_t minor;
    uint16_t patch;
    char prerelease[16]; // empty for a release
};

// The API version of this framework.
tOvJsApiVersion Ov_JsAPI_Version_GetCurrent();
// "major.minor.patch", with "-" and the prerelease text when there is one, into 32 bytes.
void Ov_JsAPI_Version_ToString(const tOvJsApiVersion *version, char *buffer /* 32 bytes */);
