// App bundles: ZIP archives that carry an app, read through a table of operations per bundle type.
#include "appmgmt/ov_app_bundle.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "appmgmt/ov_app_bundle_zip_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"

namespace {

// Opens ZIP app bundles, walks, reads and copies their contents, and answers questions about the
// app through the type's operation table. Ov_AppBundle_OpenAt fills a zeroed handle with the
// stream, base offset, size and type; Ov_AppBundle_Close releases what the handle holds and zeroes
// it for reuse. An entry walk runs rewind, next and end with reads in between, and shares its
// current entry and directory cursor with the manifest lookups. Reasons for a refusal go into a
// text kept per thread.
constexpr const char *kPartialName = ".partial.json";
constexpr uint32_t kNestedKind = 1;

// One row per bundle type, indexed by type - 1; type 1 has no operations.
const OvAppBundleOps kNoOps = {};

// A null table and an empty slot both make the dispatchers answer 13. A closed bundle also gives
// null, so direct callers must test the pointer first.
const OvAppBundleOps *prv_ops(const OvAppBundle *bundle) {
    if (bundle->type == 1) return &kNoOps;
    if (bundle->type == kOvAppBundleTypeZip) return Ov_AppBundle_ZipOps();
    return nullptr;
}

// The common tests of every dispatcher: 3 for a closed bundle, 13 for an empty slot.
#define OV_BUNDLE_DISPATCH(slot, ...)                                                              \
    do {                                                                                           \
        if (!bundle || bundle->type == kOvAppBundleTypeClosed) return kov_fail;                    \
        const OvAppBundleOps *ops = prv_ops(bundle);                                               \
        if (!ops || !ops->slot) return kov_nothing_to_do;                                          \
        return ops->slot(bundle, ##__VA_ARGS__);                                                   \
    } while (0)

} // namespace

namespace {

constexpr uint32_t kLastErrorSize = 192;
thread_local char t_last_error[kLastErrorSize];

} // namespace

const char *Ov_AppBundle_GetLastError() {
    return t_last_error;
}

void Ov_AppBundle_ClearLastError() {
    t_last_error[0] = '\0';
}

// Text beyond 191 characters is cut by vsnprintf. The arguments must not point into the text from
// Ov_AppBundle_GetLastError, since source and target would overlap.
void Ov_AppBundle_SetLastError(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(t_last_error, sizeof t_last_error, format, args);
    va_end(args);
}

eOvStatus Ov_AppBundle_Open(const char *path, OvAppBundle *bundle) {
    return Ov_AppBundle_OpenAt(path, 0, kOvAppBundleMaxSize, bundle);
}

eOvStatus Ov_AppBundle_OpenAt(const char *path, uint32_t offset, uint32_t max_size,
                              OvAppBundle *bundle) {
    if (max_size > kOvAppBundleMaxSize || !path || !bundle) return kov_invalid_param;
    // The handle is read here before it is zeroed below, so uninitialised memory could look like
    // an open stream and stop the program.
    if (bundle->file) OV_Assert_Fatal(__FILE__, __LINE__, __func__, "bundle already open", 0);
    // The empty text also tells the failure branch below whether the ZIP reader gave its own
    // reason.
    Ov_AppBundle_ClearLastError();
    FILE *file = Ov_Vfs_Fopen(path, "rb");
    if (!file) return kov_fail;
    uint64_t file_size = 0;
    if (OvUtil_FileSystem_GetStreamSize(file, &file_size) != 0 || offset >= file_size) {
        fclose(file);
        return kov_fail;
    }
    memset(bundle, 0, sizeof *bundle);
    bundle->file = file;
    bundle->path = path;
    bundle->base_offset = offset;
    uint64_t available = file_size - offset;
    // A 1000-byte file opened at offset 200 gives 500 bytes for a maximum of 500 and 800 for a
    // maximum of 4096. The cast loses nothing, as the value is then below max_size.
    bundle->size = available < max_size ? (uint32_t)available : max_size;

    uint8_t magic[4];
    if (fseek(file, (long)offset, SEEK_SET) != 0 || fread(magic, 1, sizeof magic, file) != 4) {
        fclose(file);
        memset(bundle, 0, sizeof *bundle);
        return kov_fail;
    }
    // Assembled low byte first, whatever the host's byte order: 50 4B 03 04 becomes 0x04034B50. An
    // archive with other bytes in front of it is refused.
    uint32_t signature = (uint32_t)magic[0] | ((uint32_t)magic[1] << 8) |
                         ((uint32_t)magic[2] << 16) | ((uint32_t)magic[3] << 24);
    if (signature != kOvZipLocalSignature) {
        Ov_AppBundle_SetLastError("the bundle is not a ZIP archive");
        fclose(file);
        memset(bundle, 0, sizeof *bundle);
        return kov_invalid_handle;
    }
    bundle->type = kOvAppBundleTypeZip;
    uint32_t status = Ov_AppBundleZip_Open(bundle);
    if (status != kov_ok) {
        // A damaged archive is refused whole: nothing of it is handed out.
        if (!t_last_error[0])
            Ov_AppBundle_SetLastError("the ZIP archive cannot be read (%u)", status);
        // Has to come before the memset, which wipes the inflater state kept in the handle.
        Ov_AppBundleZip_EndInflate(bundle);
        fclose(file);
        memset(bundle, 0, sizeof *bundle);
        return kov_fail;
    }
    return kov_ok;
}

eOvStatus Ov_AppBundle_OpenNested(OvAppBundle *parent, const OvNestedBundleRecord *record,
                                  OvAppBundle *bundle) {
    if (!parent || !record || !bundle) return kov_invalid_param;
    if (record->kind != kNestedKind || record->offset == 0) return kov_fail;
    // Record offsets count from the parent's start: a parent at 4096 and a record offset of 1000
    // open at 5096. The parent's path text must still be alive here.
    return Ov_AppBundle_OpenAt(parent->path, parent->base_offset + record->offset, record->size,
                               bundle);
}

eOvStatus Ov_AppBundle_Close(OvAppBundle *bundle) {
    if (!bundle) return kov_invalid_param;
    const OvAppBundleOps *ops = prv_ops(bundle);
    if (ops && ops->close) ops->close(bundle);
    // The inflater's memory comes from a small shared pool: a bundle closed in the middle of a
    // deflated entry must give it back, or no later bundle could inflate.
    Ov_AppBundleZip_EndInflate(bundle);
    eOvStatus status = kov_ok;
    if (bundle->file && fclose(bundle->file) != 0) status = kov_fail;
    // The handle is zeroed even when fclose fails, because the stream may not be used again either
    // way.
    memset(bundle, 0, sizeof *bundle);
    return status;
}

eOvStatus Ov_AppBundle_CopyTo(OvAppBundle *bundle, const char *path, uint32_t offset,
                              const char *mode) {
    if (!bundle || !bundle->file || !path || !mode) return kov_invalid_param;
    FILE *target = Ov_Vfs_Fopen(path, mode);
    if (!target) return kOvAppBundleOpenFailed;
    if (setvbuf(target, nullptr, _IONBF, 0) != 0) {
        fclose(target);
        return kov_fail;
    }
    uint32_t status =
        OvUtil_File_CopyRegion(bundle->file, bundle->base_offset, bundle->size, target, offset);
    // fclose comes first in the condition, so the target is closed after a failed copy too, and
    // the copy's own error is kept.
    if (fclose(target) != 0 && status == kov_ok) status = kov_fail;
    if (status != kov_ok) return (eOvStatus)status;
    FILE *copy = Ov_Vfs_Fopen(path, "rb");
    if (!copy) return kov_fail;
    status =
        OvUtil_File_CompareRegion(bundle->file, bundle->base_offset, bundle->size, copy, offset);
    fclose(copy);
    return (eOvStatus)status;
}

void Ov_AppBundle_RewindEntries(OvAppBundle *bundle) {
    if (bundle && bundle->type == kOvAppBundleTypeZip) Ov_AppBundleZip_Rewind(bundle);
}

// The record points at the handle's single current entry, which the next step overwrites, so read
// an entry before moving on. A first manifest lookup or a partial-delete call rewinds the same
// reader and loses the walk's place. False means the end of the directory or a reader failure.
bool Ov_AppBundle_NextEntry(OvAppBundle *bundle, OvBundleEntryRecord *out_record) {
    if (!bundle || !out_record || bundle->type != kOvAppBundleTypeZip) return false;
    while (Ov_AppBundleZip_Next(bundle) == kov_ok) {
        // The root's update list is read by the installer, never installed.
        if (strcmp(bundle->entry.name, kPartialName) == 0) continue;
        memset(out_record, 0, sizeof *out_record);
        out_record->size = bundle->entry.uncompressed_size;
        out_record->name_length = (uint16_t)strlen(bundle->entry.name);
        memcpy(out_record->name, bundle->entry.name, out_record->name_length + 1);
        out_record->entry = &bundle->entry;
        return true;
    }
    return false;
}

void Ov_AppBundle_EndEntries(OvAppBundle *bundle) {
    if (bundle && bundle->type == kOvAppBundleTypeZip) Ov_AppBundleZip_EndInflate(bundle);
}

eOvStatus Ov_AppBundle_ReadEntry(OvAppBundle *bundle, const OvBundleEntryRecord *record,
                                 uint32_t offset, uint32_t length, void *buffer) {
    if (!bundle || !record || !buffer) return kov_invalid_param;
    // The sum is taken in 64 bits: offset 10 with length 0xFFFFFFFF would wrap to 9 in 32 bits and
    // pass. An offset equal to the size is refused even for length 0, so an empty entry gives 1.
    if (offset >= record->size || (uint64_t)offset + length > record->size)
        return kov_invalid_param;
    if (bundle->type != kOvAppBundleTypeZip) return kov_nothing_to_do;
    uint32_t got = Ov_AppBundleZip_Read(bundle, record->entry, offset, length, buffer);
    return got == length ? kov_ok : kov_fail;
}

eOvStatus Ov_AppBundle_GetName(OvAppBundle *bundle, char *out_name) {
    // The macro relies on the parameter being called bundle and returns from inside, so nothing
    // placed after it would run. A null out is left to the operation to test.
    OV_BUNDLE_DISPATCH(name, out_name);
}
eOvStatus Ov_AppBundle_GetUuid(OvAppBundle *bundle, OvUuid *out_uuid) {
    OV_BUNDLE_DISPATCH(uuid, out_uuid);
}
eOvStatus Ov_AppBundle_GetVersion(OvAppBundle *bundle, OvAppVersion *out_version) {
    OV_BUNDLE_DISPATCH(version, out_version);
}
eOvStatus Ov_AppBundle_GetValue32(OvAppBundle *bundle, uint32_t *out_value) {
    OV_BUNDLE_DISPATCH(value32, out_value);
}
eOvStatus Ov_AppBundle_GetBuildId(OvAppBundle *bundle, uint64_t *out_build_id) {
    OV_BUNDLE_DISPATCH(build_id, out_build_id);
}
// A ZIP manifest without "appType" counts as an app, while an unknown text gives type 0 with
// status 0, so callers must check the value too.
eOvStatus Ov_AppBundle_GetAppType(OvAppBundle *bundle, int32_t *out_type) {
    OV_BUNDLE_DISPATCH(app_type, out_type);
}
eOvStatus Ov_AppBundle_IsJsBundle(OvAppBundle *bundle, uint8_t *out_flag) {
    OV_BUNDLE_DISPATCH(is_js, out_flag);
}
eOvStatus Ov_AppBundle_GetTypeMask(OvAppBundle *bundle, uint32_t *out_mask) {
    OV_BUNDLE_DISPATCH(type_mask, out_mask);
}
// For the code made of the letters "enus" the ZIP operation tries the key "en-us", then "en", then
// falls back to the app's own name.
eOvStatus Ov_AppBundle_GetNameForLocale(OvAppBundle *bundle, OvLocaleCode code, char *out_name) {
    OV_BUNDLE_DISPATCH(name_for_locale, code, out_name);
}
eOvStatus Ov_AppBundle_GetLocaleCount(OvAppBundle *bundle, int32_t *out_count) {
    OV_BUNDLE_DISPATCH(locale_count, out_count);
}
// The count must equal what Ov_AppBundle_GetLocaleCount reports, or the ZIP operation answers 3;
// out_codes needs room for that many codes.
eOvStatus Ov_AppBundle_GetLocaleList(OvAppBundle *bundle, int32_t count, OvLocaleCode *out_codes) {
    OV_BUNDLE_DISPATCH(locale_list, count, out_codes);
}
eOvStatus Ov_AppBundle_SupportsAllLocales(OvAppBundle *bundle, uint8_t *out_flag) {
    OV_BUNDLE_DISPATCH(all_locales, out_flag);
}
eOvStatus Ov_AppBundle_GetApiList(OvAppBundle *bundle, OvAppApiList *out_list) {
    OV_BUNDLE_DISPATCH(api_list, out_list);
}
eOvStatus Ov_AppBundle_GetStoreList(OvAppBundle *bundle, OvAppStoreList *out_list) {
    OV_BUNDLE_DISPATCH(store_list, out_list);
}
eOvStatus Ov_AppBundle_GetPermissions(OvAppBundle *bundle, OvPermissionRecord *out_record) {
    OV_BUNDLE_DISPATCH(permissions, out_record);
}
eOvStatus Ov_AppBundle_GetRequestedPermissions(OvAppBundle *bundle,
                                               OvRequestedPermissions *out_record) {
    OV_BUNDLE_DISPATCH(requested, out_record);
}
eOvStatus Ov_AppBundle_GetIconFile(OvAppBundle *bundle, char *out_text) {
    OV_BUNDLE_DISPATCH(icon_file, out_text);
}
eOvStatus Ov_AppBundle_GetWipeColor(OvAppBundle *bundle, char *out_text) {
    OV_BUNDLE_DISPATCH(wipe_color, out_text);
}
// The ZIP operation zeroes the record and reports it missing; Ov_AppBundle_OpenNested then refuses
// such a record with 3 because its kind is 0.
eOvStatus Ov_AppBundle_GetNestedRecord(OvAppBundle *bundle, OvNestedBundleRecord *out_record) {
    OV_BUNDLE_DISPATCH(nested, out_record);
}
eOvStatus Ov_AppBundle_ForEachPartialDelete(OvAppBundle *bundle, tOvAppBundlePathCallback callback,
                                            void *context) {
    OV_BUNDLE_DISPATCH(partial_delete, callback, context);
}

// The dispatch macro does not fit here: its status 3 for a closed bundle would read as three
// entries.
uint32_t Ov_AppBundle_GetEntryCount(OvAppBundle *bundle) {
    // Called without the closed and empty-slot tests: a type without the slot has no entries.
    const OvAppBundleOps *ops = bundle ? prv_ops(bundle) : nullptr;
    return ops && ops->entry_count ? ops->entry_count(bundle) : 0;
}
