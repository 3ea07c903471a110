// Stands in for the JavaScript API versions until the app runtime is built: the current version
// and its text form.
#include "js/runtime/ov_jsapi_version.h"

#include <cstdio>

namespace {

constexpr tOvJsApiVersion kCurrent = {6, 0, 0, ""};
constexpr size_t kTextSize = 32;

} // namespace

tOvJsApiVersion Ov_JsAPI_Version_GetCurrent() {
    return kCurrent;
}

void Ov_JsAPI_Version_ToString(const tOvJsApiVersion *version, char *buffer) {
    if (!buffer) return;
    if (!version) {
        buffer[0] = '\0';
        return;
    }
    bool prerelease = version->prerelease[0] != '\0';
    snprintf(buffer, kTextSize, "%hu.%hu.%hu%s%s", version->major, version->minor, version->patch,
             prerelease ? "-" : "", prerelease ? version->prerelease : "");
}
