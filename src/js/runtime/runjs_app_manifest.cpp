// Reading an app's manifest.json for the framework (views, language files) and for the runtime
// (main script, API version, clock-face flag).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>

#include "gui/ov_gui_app_common.h"
#include "host/ovpub_developer_bridge.h"
#include "js/runtime/runjs_app.h"
#include "util/ovutil_json.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The text limits here count characters without the terminating zero, so every buffer sized from
// one of them is declared one byte larger.
constexpr uint32_t kPathMax = 255;
constexpr uint32_t kI18nMax = 1023;
constexpr uint32_t kKeyMax = 5;
constexpr uint32_t kLocaleValueMax = 127;
constexpr uint32_t kAppTypeMax = 9;
constexpr uint32_t kApiVersionMax = 31;
constexpr uint32_t kAssertType = 0x4A53;

// Folds every JSON failure into false, so a missing key and a value too long for the buffer look
// the same. A caller that must tell them apart asks again, as the launch reader does for
// "apiVersion".
bool prv_get(const char *text, const char *key, char *buffer, uint32_t size) {
    return OvUtil_Json_GetValue(text, key, -1, buffer, size) == kov_json_ok;
}

// Reads a whole file as zero-terminated text, or answers null when it cannot be opened, is too
// large or comes up short. With a null buffer the text goes into a block of the descriptor's
// allocator, which the caller releases with free(); otherwise it goes into the caller's buffer and
// the same pointer comes back.
char *prv_read(const AppDescriptor *descriptor, const char *path, char *buffer, uint32_t size) {
    int32_t fd = Ovpub_File_open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    OvFileStat status = {};
    char *text = nullptr;
    // The comparison with the buffer size is strict to leave room for the terminator: a 100-byte
    // buffer takes a file of at most 99 bytes.
    if (Ovpub_File_fstat(fd, &status) == 0 && status.size <= kRunJsManifestMax &&
        (buffer == nullptr || status.size < size)) {
        text = buffer ? buffer : (char *)descriptor->allocate(status.size + 1);
        OV_ASSERT_FATAL(text != nullptr);
        int64_t n = Ovpub_File_read(fd, text, status.size);
        // A short read counts as a failure, so half a manifest is never parsed.
        if (n == (int64_t)status.size) {
            text[n] = '\0';
        } else {
            // Only a block allocated here is freed; a buffer passed in stays the caller's.
            if (buffer == nullptr) free(text);
            text = nullptr;
        }
    }
    Ovpub_File_close(fd);
    return text;
}

// "./" + value into a block of the descriptor's allocator.
char *prv_dot_path(const AppDescriptor *descriptor, const char *value) {
    size_t length = strlen(value);
    // Two bytes for "./" and one for the terminator: "main.js" has 7 characters and needs 10
    // bytes.
    char *path = (char *)descriptor->allocate(length + 3);
    OV_ASSERT_FATAL(path != nullptr);
    memcpy(path, "./", 2);
    memcpy(path + 2, value, length + 1);
    return path;
}

void prv_locale_missing(const char *path, const char *key) {
    // The fixed words take 29 characters, so the longest path (255) and key (5) make 289 and fit.
    char text[320];
    snprintf(text, sizeof text, "Locale file '%s' not found for %s", path, key);
    OV_LOGE("%s", text);
    if (!Ovpub_DeveloperBridge_IsInitialized()) return;
    OvDevBridgeConsoleMessage message = {};
    message.from_host = 1;
    message.kind = kOvDevBridgeConsoleError;
    message.message = text;
    (void)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
}

// The language table of the manifest's "i18n" object: false when a value cannot be read.
bool prv_read_languages(AppDescriptor *descriptor, const char *manifest, const char *folder) {
    char i18n[kI18nMax + 1];
    // Languages are optional: without a readable "i18n" value the read still succeeds and the
    // descriptor's language table is left as it was.
    if (!prv_get(manifest, "i18n", i18n, sizeof i18n)) return true;
    char key[kKeyMax + 1];
    uint32_t count = 0;
    while (OvUtil_Json_GetKeyName(i18n, count, key, sizeof key) == 0) count++;
    // The keys are counted first so that the array can be allocated in one piece. It may end up
    // partly used, since entries are skipped below, and an empty object still asks for one entry
    // rather than a block of size zero.
    AppLangEntry *entries =
        (AppLangEntry *)descriptor->allocate((count ? count : 1) * sizeof(AppLangEntry));
    OV_ASSERT_FATAL(entries != nullptr);
    uint32_t used = 0;
    uint64_t largest = 0;
    for (uint32_t i = 0; i < count; i++) {
        OvUtil_Json_GetKeyName(i18n, i, key, sizeof key);
        char value[kLocaleValueMax + 1], resources[kPathMax + 1];
        // An unreadable value fails the whole manifest, while a language without "resources", with
        // an overlong path or without its file is only skipped.
        if (!prv_get(i18n, key, value, sizeof value)) return false;
        if (!prv_get(value, "resources", resources, sizeof resources)) continue;
        char path[kPathMax + 1];
        int n = snprintf(path, sizeof path, "%s%s", folder, resources);
        // snprintf returns the length the full text would have had, so 256 or more means the path
        // was cut.
        if (n < 0 || (uint32_t)n >= sizeof path) {
            OV_ASSERT_REPORT(kAssertType, "false");
            continue;
        }
        OvFileStat status = {};
        if (Ovpub_File_stat(path, &status) != 0) {
            prv_locale_missing(path, key);
            continue;
        }
        // The locale id: the key lower-cased, an underscore in the third place made '-'.
        char *locale = (char *)descriptor->allocate(kKeyMax + 1);
        OV_ASSERT_FATAL(locale != nullptr);
        // Clearing the block terminates short keys and gives the test of the third character a
        // defined value: "de" stays "de", and "en_US" becomes "en-us".
        memset(locale, 0, kKeyMax + 1);
        for (uint32_t c = 0; c < kKeyMax && key[c]; c++)
            locale[c] = (char)tolower((unsigned char)key[c]);
        if (locale[2] == '_') locale[2] = '-';
        char *copy = (char *)descriptor->allocate(strlen(path) + 1);
        OV_ASSERT_FATAL(copy != nullptr);
        memcpy(copy, path, strlen(path) + 1);
        // The index moves on only for a language whose file exists, so the table has no gaps.
        entries[used++] = {locale, status.size, copy};
        if (status.size > largest) largest = status.size;
    }
    AppLangInfo *table = (AppLangInfo *)descriptor->allocate(sizeof(AppLangInfo));
    OV_ASSERT_FATAL(table != nullptr);
    *table = {largest, 0, used, entries};
    // Set as the last step, so a failure in the loop leaves the descriptor's table pointer
    // unchanged.
    descriptor->lang = table;
    return true;
}

// The device path of a file of the app's bundle ("resources/index.gui" lies in the assets);
// false when it does not fit or climbs out of the assets.
bool prv_asset_path(char (&out)[kPathMax + 1], const char *relative) {
    if (relative[0] == '/' || strstr(relative, "..")) return false;
    // The prefix takes 12 characters, which leaves 243 for the relative path.
    int n = snprintf(out, sizeof out, "/mnt/assets/%s", relative);
    return n > 0 && (uint32_t)n < sizeof out;
}

} // namespace

// Tries the path as given, then below each prefix in order, and the first complete read wins. A
// file that is too large or read short is passed over like a missing one. The buffer and ownership
// rules are those of prv_read.
char *prv_prepend_path_and_open(const AppDescriptor *descriptor, const char *path, char *buffer,
                                uint32_t size) {
    char *text = prv_read(descriptor, path, buffer, size);
    static const char *const kPrefixes[] = {"/mnt/assets/", "/mnt/sysassets/"};
    for (const char *prefix : kPrefixes) {
        if (text) break;
        char joined[kPathMax + 1];
        int n = snprintf(joined, sizeof joined, "%s%s", prefix, path);
        if (n < 0 || (uint32_t)n >= sizeof joined) {
            printf("%s: %s + %s length exceeds OVPUB_FILE_MAX_PATH\r\n",
                   "prv_prepend_path_and_open", prefix, path);
            continue;
        }
        text = prv_read(descriptor, joined, buffer, size);
    }
    if (!text) OV_ASSERT_REPORT(kAssertType, "manifest");
    return text;
}

uint32_t Ovapp_RunJs_ManifestRead(AppDescriptor *descriptor, const char *path) {
    char *manifest = prv_prepend_path_and_open(descriptor, path, nullptr, 0);
    if (!manifest) return 3;
    // Keeps the folder with its slash, so that language paths can be appended directly:
    // "app/manifest.json" gives "app/", and a path without a slash gives an empty folder.
    char folder[kPathMax + 1] = "";
    const char *slash = strrchr(path, '/');
    if (slash) snprintf(folder, sizeof folder, "%.*s", (int)(slash - path + 1), path);
    // Both view paths are required; the framework loads them from the app's installed assets
    // when it creates the app (one app runs at a time, so the paths live here).
    static char s_main_view[kPathMax + 1], s_widgets[kPathMax + 1];
    char main_view[kPathMax + 1], widgets[kPathMax + 1];
    uint32_t result = 3;
    // The languages come last because that step allocates and changes the descriptor; the view
    // paths are set only when every check has passed.
    if (prv_get(manifest, "svgMain", main_view, sizeof main_view) &&
        prv_get(manifest, "svgWidgets", widgets, sizeof widgets) &&
        prv_asset_path(s_main_view, main_view) && prv_asset_path(s_widgets, widgets) &&
        prv_read_languages(descriptor, manifest, folder)) {
        descriptor->mainViewPath = s_main_view;
        descriptor->widgetDefinitionsPath = s_widgets;
        result = 0;
    }
    free(manifest);
    return result;
}

// Reads into the caller's buffer, so only the block returned in out_main is allocated. The version
// and clock-face outputs are written on success alone; on failure out_main is null and the result
// is 3.
uint32_t Ovapp_RunJs_ManifestReadLaunchInfo(const AppDescriptor *descriptor, const char *path,
                                            char **out_main, tOvJsApiVersion *out_version,
                                            uint8_t *out_clock_face, char *buffer,
                                            uint32_t buffer_size) {
    *out_main = nullptr;
    if (!prv_prepend_path_and_open(descriptor, path, buffer, buffer_size)) return 3;
    char value[kPathMax + 1];
    if (!prv_get(buffer, "main", value, sizeof value)) return 3;
    // "clockface" has exactly 9 characters and just fits; a longer type is refused like a missing
    // one.
    char app_type[kAppTypeMax + 1];
    if (!prv_get(buffer, "appType", app_type, sizeof app_type)) return 3;
    char version[kApiVersionMax + 1];
    // This version stands when the manifest names none; one that is present but cannot be parsed
    // fails the read.
    tOvJsApiVersion parsed = kOvJsApiVersion_1_0_0;
    if (prv_get(buffer, "apiVersion", version, sizeof version)) {
        if (!Ov_JsAPI_Version_Parse(version, &parsed)) return 3;
    } else if (const char *at = nullptr;
               OvUtil_Json_FindTopValue(buffer, "apiVersion", -1, &at) == kov_json_ok) {
        return 3; // present but longer than 31 characters
    }
    *out_main = prv_dot_path(descriptor, value);
    *out_version = parsed;
    *out_clock_face = strcmp(app_type, "clockface") == 0;
    return 0;
}
