// The ZIP bundle type's operations: "manifest.json" (identity, type, translations, permissions,
// look) and the ".partial.json" delete list.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ov_app_bundle_zip_private.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "util/ovutil_json.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr const char *kManifestName = "manifest.json";
constexpr const char *kPartialName = ".partial.json";
constexpr uint32_t kManifestMaxSize = 1024;
constexpr uint32_t kNameSize = 31;
constexpr uint32_t kBuildIdTextSize = 21;
constexpr uint32_t kAppTypeTextSize = 32;
constexpr uint32_t kI18nSize = 1024;
constexpr uint32_t kLocaleKeySize = 6; // five characters and the terminator
// A translation's object is read whole (the manifest bounds it), however it is indented.
constexpr uint32_t kLocaleObjectSize = kManifestMaxSize + 1;
constexpr uint32_t kPermissionNameSize = 31;
constexpr uint32_t kIconFileSize = 128;
constexpr uint32_t kWipeColorSize = 8;
// The delete list is read 1528 bytes at a time; each path is at most 127 characters.
constexpr uint32_t kPartialBufferSize = 1529;
constexpr uint32_t kPartialElementSize = 128;

// The record log that apps asking for exercise data get.
constexpr OvAppStoreLog kExerciseLog = {901, 282, 111000, 37};

// Loads and keeps "manifest.json" on the first lookup: 0, 14 when the archive has none, 3 when
// it is larger than 1024 bytes or cannot be read, 2 without memory.
eOvStatus prv_manifest(OvAppBundle *bundle, const char **out_text) {
    if (bundle->manifest) {
        *out_text = bundle->manifest;
        return kov_ok;
    }
    Ov_AppBundleZip_Rewind(bundle);
    uint32_t status;
    while ((status = Ov_AppBundleZip_Next(bundle)) == kov_ok) {
        if (strcmp(bundle->entry.name, kManifestName) == 0) break;
    }
    if (status != kov_ok) {
        Ov_AppBundle_SetLastError("the bundle has no %s", kManifestName);
        return kov_not_found;
    }
    OvZipEntry *entry = &bundle->entry;
    if (entry->uncompressed_size > kManifestMaxSize) {
        Ov_AppBundle_SetLastError("%s holds %u bytes, more than %u", kManifestName,
                                  entry->uncompressed_size, kManifestMaxSize);
        return kov_fail;
    }
    char *text = (char *)malloc(entry->uncompressed_size + 1);
    if (!text) return kov_no_mem;
    uint32_t size = entry->uncompressed_size;
    bool read = size == 0 || Ov_AppBundleZip_Read(bundle, entry, 0, size, text) == size;
    // The inflater's memory comes from a pool that holds one: a whole entry read is done with it.
    Ov_AppBundleZip_EndInflate(bundle);
    if (!read) {
        free(text);
        return kov_fail;
    }
    text[size] = '\0';
    bundle->manifest = text;
    *out_text = text;
    return kov_ok;
}

// Maps a getter result: a value cut to the buffer counts as read; a missing or empty value is
// 768; any other JSON error 3106.
eOvStatus prv_json_status(int result, const char *buffer) {
    if (result == kov_json_ok || result == kov_json_no_room)
        return buffer[0] ? kov_ok : kOvAppBundleMissing;
    if (result == kov_json_key_missing) return kOvAppBundleMissing;
    return kOvAppBundleBadValue;
}

// One member of an object text. Members are looked up among the object's own members, so a
// nested object that happens to hold the same key (a translation's "name") is never taken for
// the app's own value.
int prv_member(const char *text, const char *key, int32_t index, char *buffer, uint32_t size) {
    const char *value = nullptr;
    buffer[0] = '\0';
    int result = OvUtil_Json_FindTopValue(text, key, index, &value);
    if (result != kov_json_ok) return result;
    return OvUtil_Json_CopyValue(value, nullptr, buffer, size, nullptr);
}

eOvStatus prv_get(OvAppBundle *bundle, const char *key, char *buffer, uint32_t size) {
    const char *text = nullptr;
    eOvStatus status = prv_manifest(bundle, &text);
    if (status != kov_ok) return status;
    return prv_json_status(prv_member(text, key, -1, buffer, size), buffer);
}

eOvStatus prv_zip_name(OvAppBundle *bundle, char *out_name) {
    if (!out_name) return kov_invalid_param;
    return prv_get(bundle, "name", out_name, kNameSize);
}

eOvStatus prv_zip_uuid(OvAppBundle *bundle, OvUuid *out_uuid) {
    if (!out_uuid) return kov_invalid_param;
    char text[kOvUuidTextSize];
    eOvStatus status = prv_get(bundle, "uuid", text, sizeof text);
    if (status != kov_ok) return status;
    return OvUtil_Uuid_FromString(text, out_uuid) ? kov_ok : kOvAppBundleBadValue;
}

eOvStatus prv_zip_version(OvAppBundle *, OvAppVersion *out_version) {
    if (!out_version) return kov_invalid_param;
    *out_version = {0, 0, 0};
    return kov_ok;
}

eOvStatus prv_zip_value32(OvAppBundle *, uint32_t *out_value) {
    if (!out_value) return kov_invalid_param;
    *out_value = 0;
    return kov_ok;
}

eOvStatus prv_zip_build_id(OvAppBundle *bundle, uint64_t *out_build_id) {
    if (!out_build_id) return kov_invalid_param;
    char text[kBuildIdTextSize];
    const char *manifest = nullptr;
    eOvStatus status = prv_manifest(bundle, &manifest);
    if (status != kov_ok) return status;
    int result = prv_member(manifest, "buildId", -1, text, sizeof text);
    // A build id cut to the buffer would silently name another build.
    if (result == kov_json_no_room) return kOvAppBundleBadValue;
    status = prv_json_status(result, text);
    if (status != kov_ok) return status;
    // Decimal, 0x hexadecimal or leading-0 octal, unsigned, and nothing after it.
    const char *start = text;
    while (isspace((unsigned char)*start)) start++;
    if (*start == '-' || *start == '+') return kOvAppBundleBadValue;
    char *end = nullptr;
    errno = 0;
    unsigned long long value = strtoull(start, &end, 0);
    if (errno != 0 || end == start || *end != '\0') return kOvAppBundleBadValue;
    *out_build_id = (uint64_t)value;
    return kov_ok;
}

eOvStatus prv_zip_app_type(OvAppBundle *bundle, int32_t *out_type) {
    if (!out_type) return kov_invalid_param;
    char text[kAppTypeTextSize];
    eOvStatus status = prv_get(bundle, "appType", text, sizeof text);
    if (status == kOvAppBundleMissing) {
        *out_type = kOvAppTypeApp;
        return kov_ok;
    }
    if (status == kov_not_found || status == kov_fail || status == kov_no_mem) return status;
    if (status == kov_ok && strcmp(text, "app") == 0) {
        *out_type = kOvAppTypeApp;
    } else if (status == kov_ok && strcmp(text, "clockface") == 0) {
        *out_type = kOvAppTypeClockFace;
    } else {
        *out_type = 0; // refused by the type check
    }
    return kov_ok;
}

eOvStatus prv_zip_is_js(OvAppBundle *, uint8_t *out_flag) {
    if (!out_flag) return kov_invalid_param;
    *out_flag = 1;
    return kov_ok;
}

eOvStatus prv_zip_type_mask(OvAppBundle *, uint32_t *out_mask) {
    if (!out_mask) return kov_invalid_param;
    *out_mask = kOvAppBundleMaskAssets | kOvAppBundleMaskApp;
    return kov_ok;
}

// The "i18n" object's text; an empty text when it is absent or unreadable.
eOvStatus prv_i18n(OvAppBundle *bundle, char *buffer) {
    const char *manifest = nullptr;
    eOvStatus status = prv_manifest(bundle, &manifest);
    if (status != kov_ok) return status;
    if (prv_member(manifest, "i18n", -1, buffer, kI18nSize) != kov_json_ok) buffer[0] = '\0';
    return kov_ok;
}

// The number of keys of "i18n": 0 when there is none; 3 when a key cannot be read (one longer
// than five characters, a malformed object).
eOvStatus prv_locale_keys(const char *i18n, int32_t *out_count) {
    *out_count = 0;
    if (!i18n[0]) return kov_ok;
    char key[kLocaleKeySize];
    for (uint32_t n = 0;; n++) {
        int result = OvUtil_Json_GetKeyName(i18n, n, key, sizeof key);
        if (result == kov_json_index_past) return kov_ok;
        if (result != kov_json_ok) return kov_fail;
        (*out_count)++;
    }
}

eOvStatus prv_zip_locale_count(OvAppBundle *bundle, int32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    char *i18n = (char *)malloc(kI18nSize);
    if (!i18n) return kov_no_mem;
    eOvStatus status = prv_i18n(bundle, i18n);
    if (status == kov_ok) status = prv_locale_keys(i18n, out_count);
    free(i18n);
    return status;
}

// Characters 1, 2, 4 and 5 of a key (the separator in position 3 is skipped), lower case, 0
// when not printable or past the end.
OvLocaleCode prv_code_of_key(const char *key) {
    size_t length = strlen(key);
    const size_t positions[4] = {0, 1, 3, 4};
    OvLocaleCode code = 0;
    for (size_t i = 0; i < 4; i++) {
        unsigned char c = positions[i] < length ? (unsigned char)key[positions[i]] : 0;
        c = isprint(c) ? (unsigned char)tolower(c) : 0;
        code = (code << 8) | c;
    }
    return code;
}

eOvStatus prv_zip_locale_list(OvAppBundle *bundle, int32_t count, OvLocaleCode *out_codes) {
    if (!out_codes || count < 0) return kov_invalid_param;
    char *i18n = (char *)malloc(kI18nSize);
    if (!i18n) return kov_no_mem;
    int32_t keys = 0;
    eOvStatus status = prv_i18n(bundle, i18n);
    if (status == kov_ok) status = prv_locale_keys(i18n, &keys);
    if (status == kov_ok && keys != count) status = kov_fail;
    for (int32_t n = 0; status == kov_ok && n < count; n++) {
        char key[kLocaleKeySize];
        // The same text was just counted: a key that cannot be read now is a broken reader.
        if (OvUtil_Json_GetKeyName(i18n, (uint32_t)n, key, sizeof key) != kov_json_ok)
            OV_Assert_Fatal(__FILE__, __LINE__, __func__, "locale key vanished", 0);
        out_codes[n] = prv_code_of_key(key);
    }
    free(i18n);
    return status;
}

eOvStatus prv_zip_name_for_locale(OvAppBundle *bundle, OvLocaleCode code, char *out_name) {
    if (!out_name) return kov_invalid_param;
    char *i18n = (char *)malloc(kI18nSize);
    if (!i18n) return kov_no_mem;
    eOvStatus status = prv_i18n(bundle, i18n);
    if (status != kov_ok || !i18n[0]) {
        free(i18n);
        return status != kov_ok ? status : prv_zip_name(bundle, out_name);
    }
    // "ll_cc" with the code's letters, the underscore then made a hyphen: "en-us". A language
    // alone ends after "en-", which no key matches, and falls to the two-letter key.
    char full[6] = {(char)(code >> 24), (char)(code >> 16), '-', (char)(code >> 8), (char)code, 0};
    char language[3] = {full[0], full[1], 0};
    const char *value = nullptr;
    const char *chosen = nullptr;
    if (OvUtil_Json_FindTopValue(i18n, full, -1, &value) == kov_json_ok) {
        chosen = full;
    } else if (OvUtil_Json_FindTopValue(i18n, language, -1, &value) == kov_json_ok) {
        chosen = language;
    }
    bool found = false;
    if (chosen) {
        char object[kLocaleObjectSize];
        if (prv_member(i18n, chosen, -1, object, sizeof object) == kov_json_ok &&
            prv_json_status(prv_member(object, "name", -1, out_name, kNameSize), out_name) ==
                kov_ok) {
            found = true;
        } else {
            OV_LOGW("%s: the \"i18n\" entry %s gives no name; the app's name stands for it",
                    kManifestName, chosen);
        }
    }
    free(i18n);
    return found ? kov_ok : prv_zip_name(bundle, out_name);
}

eOvStatus prv_zip_all_locales(OvAppBundle *, uint8_t *out_flag) {
    if (!out_flag) return kov_invalid_param;
    *out_flag = 1;
    return kov_ok;
}

eOvStatus prv_zip_api_list(OvAppBundle *, OvAppApiList *out_list) {
    if (!out_list) return kov_invalid_param;
    memset(out_list, 0, sizeof *out_list);
    return kov_ok;
}

// The permission ids named by "requestedPermissions", at most 11; unknown names are skipped.
eOvStatus prv_collect(OvAppBundle *bundle, uint32_t *ids, uint32_t *out_count) {
    const char *manifest = nullptr;
    eOvStatus status = prv_manifest(bundle, &manifest);
    if (status != kov_ok) return status;
    *out_count = 0;
    // Only an array requests anything (the reader would hand out any other value at every
    // index).
    const char *list = nullptr;
    if (OvUtil_Json_FindTopValue(manifest, "requestedPermissions", -1, &list) != kov_json_ok ||
        *list != '[')
        return kov_ok;
    for (int32_t index = 0; *out_count < kOvPermissionMaxRequested; index++) {
        char name[kPermissionNameSize];
        int result = prv_member(manifest, "requestedPermissions", index, name, sizeof name);
        if (result != kov_json_ok && result != kov_json_no_room) break;
        uint32_t id = Ovsys_Permission_IdFromName(name);
        if (id) ids[(*out_count)++] = id;
    }
    return kov_ok;
}

eOvStatus prv_records(OvAppBundle *bundle, OvPermissionRecord *record,
                      OvRequestedPermissions *requested, uint32_t *ids, uint32_t *count) {
    eOvStatus status = prv_collect(bundle, ids, count);
    if (status != kov_ok) return status;
    Ovsys_Permission_BuildRecords(*count, ids, record, requested);
    if (!Ovsys_Permission_InternalBitsAllowed(1, record) ||
        !Ovsys_Permission_RequestedIdsValid(1, requested)) {
        OV_LOGE("Permissions requested are invalid for 3rd party apps!");
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus prv_zip_permissions(OvAppBundle *bundle, OvPermissionRecord *out_record) {
    if (!out_record) return kov_invalid_param;
    OvRequestedPermissions requested;
    uint32_t ids[kOvPermissionMaxRequested], count = 0;
    return prv_records(bundle, out_record, &requested, ids, &count);
}

eOvStatus prv_zip_requested(OvAppBundle *bundle, OvRequestedPermissions *out_record) {
    if (!out_record) return kov_invalid_param;
    OvPermissionRecord record;
    uint32_t ids[kOvPermissionMaxRequested], count = 0;
    return prv_records(bundle, &record, out_record, ids, &count);
}

eOvStatus prv_zip_store_list(OvAppBundle *bundle, OvAppStoreList *out_list) {
    if (!out_list) return kov_invalid_param;
    OvPermissionRecord record;
    OvRequestedPermissions requested;
    uint32_t ids[kOvPermissionMaxRequested], count = 0;
    eOvStatus status = prv_records(bundle, &record, &requested, ids, &count);
    if (status != kov_ok) return status;
    memset(out_list, 0, sizeof *out_list);
    if (Ovsys_Permission_HasRequested(&requested, kOvPermissionExercise))
        out_list->logs[out_list->log_count++] = kExerciseLog;
    return kov_ok;
}

eOvStatus prv_zip_icon_file(OvAppBundle *bundle, char *out_text) {
    if (!out_text) return kov_invalid_param;
    return prv_get(bundle, "iconFile", out_text, kIconFileSize);
}

eOvStatus prv_zip_wipe_color(OvAppBundle *bundle, char *out_text) {
    if (!out_text) return kov_invalid_param;
    return prv_get(bundle, "wipeColor", out_text, kWipeColorSize);
}

uint32_t prv_zip_entry_count(OvAppBundle *bundle) {
    return bundle->zip.entry_count;
}

eOvStatus prv_zip_nested(OvAppBundle *, OvNestedBundleRecord *out_record) {
    if (out_record) memset(out_record, 0, sizeof *out_record);
    return kOvAppBundleMissing;
}

eOvStatus prv_zip_close(OvAppBundle *bundle) {
    free(bundle->manifest);
    bundle->manifest = nullptr;
    return kov_ok;
}

struct sPartialWalk {
    OvAppBundle *bundle;
    uint32_t offset; // bytes of the entry read so far
    tOvAppBundlePathCallback callback;
    void *context;
    eOvStatus result;
};

int32_t prv_partial_read(void *context, char *destination, uint32_t max_bytes) {
    sPartialWalk *walk = (sPartialWalk *)context;
    OvZipEntry *entry = &walk->bundle->entry;
    uint32_t left = entry->uncompressed_size - walk->offset;
    uint32_t want = left < max_bytes ? left : max_bytes;
    if (want == 0) return 0;
    uint32_t got = Ov_AppBundleZip_Read(walk->bundle, entry, walk->offset, want, destination);
    walk->offset += got;
    return (int32_t)got;
}

bool prv_partial_element(void *context, const char *element, uint32_t) {
    sPartialWalk *walk = (sPartialWalk *)context;
    walk->result = walk->callback(element, walk->context);
    return walk->result == kov_ok;
}

eOvStatus prv_zip_partial_delete(OvAppBundle *bundle, tOvAppBundlePathCallback callback,
                                 void *context) {
    Ov_AppBundleZip_Rewind(bundle);
    uint32_t status;
    while ((status = Ov_AppBundleZip_Next(bundle)) == kov_ok) {
        if (strcmp(bundle->entry.name, kPartialName) == 0) break;
    }
    if (status == kov_zip_end_of_directory) return kov_not_found;
    if (status != kov_ok) return kov_fail;
    if (!callback) return kov_ok;

    char *buffer = (char *)malloc(kPartialBufferSize);
    if (!buffer) return kov_no_mem;
    sPartialWalk walk = {bundle, 0, callback, context, kov_ok};
    uint32_t first = kPartialBufferSize - 1;
    if (first > bundle->entry.uncompressed_size) first = bundle->entry.uncompressed_size;
    uint32_t filled = first ? Ov_AppBundleZip_Read(bundle, &bundle->entry, 0, first, buffer) : 0;
    walk.offset = filled;
    buffer[filled] = '\0';
    const char *value = nullptr;
    eOvStatus result = kov_ok;
    if (OvUtil_Json_FindTopValue(buffer, "delete", -1, &value) != kov_json_ok || *value != '[') {
        result = kOvAppBundleBadValue;
    } else {
        char element[kPartialElementSize];
        int walked = OvUtil_Json_ForEachArrayElement(
            buffer, kPartialBufferSize, filled, element, sizeof element,
            (uint32_t)(value + 1 - buffer), prv_partial_read, &walk, prv_partial_element, &walk);
        if (walk.result != kov_ok) {
            result = walk.result;
        } else if (walked != kov_json_ok) {
            result = kov_fail;
        }
    }
    free(buffer);
    Ov_AppBundleZip_EndInflate(bundle);
    return result;
}

const OvAppBundleOps kZipOps = {
    prv_zip_name,           prv_zip_uuid,        prv_zip_version,
    prv_zip_value32,        prv_zip_build_id,    prv_zip_app_type,
    prv_zip_is_js,          prv_zip_type_mask,   prv_zip_name_for_locale,
    prv_zip_locale_count,   prv_zip_locale_list, prv_zip_all_locales,
    prv_zip_api_list,       prv_zip_store_list,  prv_zip_permissions,
    prv_zip_requested,      prv_zip_icon_file,   prv_zip_wipe_color,
    prv_zip_entry_count,    prv_zip_nested,      prv_zip_close,
    prv_zip_partial_delete,
};

} // namespace

const OvAppBundleOps *Ov_AppBundle_ZipOps() {
    return &kZipOps;
}
