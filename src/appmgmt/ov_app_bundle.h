// App bundles: ZIP archives that carry an app, read through a table of operations per bundle type.
#pragma once

#include <cstdint>
#include <cstdio>
#include <zlib.h>

#include "appmgmt/ov_app_types_private.h"
#include "host/ov_kv.h"
#include "vos/ov_status.h"

// The largest bundle a file may hold, and the default maximum of Ov_AppBundle_Open.
constexpr uint32_t kOvAppBundleMaxSize = 0x8000000;

// Bundle types (the handle's type field).
enum : uint32_t {
    kOvAppBundleTypeClosed = 0,
    kOvAppBundleTypeZip = 2,
};

// Bits of a bundle's type mask.
constexpr uint32_t kOvAppBundleMaskAssets = 4; // the bundle carries assets
constexpr uint32_t kOvAppBundleMaskApp = 16;   // the type code of the app bundle type

// Results of the ZIP reader.
enum : uint32_t {
    kov_zip_seek_failed = 1,
    kov_zip_short_read = 2,
    kov_zip_no_end_record = 10,
    kov_zip_unsupported = 11,
    kov_zip_bad_signature = 12,
    kov_zip_bad_crc = 14,
    kov_zip_inflater_reset = 15,
    kov_zip_end_of_directory = 16,
};

// Status of a manifest value that is present but cannot be read as its type.
constexpr eOvStatus kOvAppBundleBadValue = (eOvStatus)3106;
// Status of a property or entry that the bundle does not have (the store's "no record").
constexpr eOvStatus kOvAppBundleMissing = kov_kv_key_not_found;
// Status of a copy whose target cannot be opened.
constexpr eOvStatus kOvAppBundleOpenFailed = (eOvStatus)2857;

// Names longer than this keep their first 63 characters.
constexpr uint32_t kOvZipNameMax = 63;

// One central-directory entry as the reader keeps it.
struct OvZipEntry {
    char name[kOvZipNameMax + 1];
    uint32_t uncompressed_size;
    uint32_t compressed_size;
    uint32_t local_header_offset;
    uint32_t data_offset; // from the local header; 0 until computed
    uint16_t method;      // 0 stored, 8 deflated
    uint32_t consumed;    // compressed bytes taken so far
    uint32_t produced;    // uncompressed bytes handed out so far
};

struct OvZipReader {
    FILE *file;
    uint32_t directory_offset;
    uint32_t cursor;
    z_stream inflater;
    uint8_t inflater_ready;
    uint32_t entry_count;
    uint32_t total_uncompressed; // saturates at 0xFFFFFFFF
};

// An open bundle. The caller zeroes it before opening.
struct OvAppBundle {
    uint32_t type;
    FILE *file;
    const char *path; // the caller's text, not copied
    uint32_t base_offset;
    uint32_t size;
    OvZipReader zip;
    OvZipEntry entry;
    char *manifest; // the cached "manifest.json" text, freed by the close operation
};

// What an entry walk hands out.
struct OvBundleEntryRecord {
    uint32_t reserved0;
    uint32_t size; // uncompressed
    uint32_t reserved1;
    uint16_t name_length;
    char name[kOvZipNameMax + 1];
    OvZipEntry *entry;
};

// A bundle nested in another one (1056 bytes); no bundle of this system carries one.
struct OvNestedBundleRecord {
    uint32_t kind; // 1 for a nested bundle
    uint32_t offset;
    uint32_t size;
    uint8_t reserved[1044];
};
static_assert(sizeof(OvNestedBundleRecord) == 1056, "the nested-bundle record is 1056 bytes");

// Receives one path of the partial-update delete list; a non-zero result stops the walk.
typedef eOvStatus (*tOvAppBundlePathCallback)(const char *path, void *context);

// The operations of one bundle type, one slot each; an empty slot answers 13.
struct OvAppBundleOps {
    eOvStatus (*name)(OvAppBundle *bundle, char *out_name /* 31 bytes */);
    eOvStatus (*uuid)(OvAppBundle *bundle, OvUuid *out_uuid);
    eOvStatus (*version)(OvAppBundle *bundle, OvAppVersion *out_version);
    eOvStatus (*value32)(OvAppBundle *bundle, uint32_t *out_value);
    eOvStatus (*build_id)(OvAppBundle *bundle, uint64_t *out_build_id);
    eOvStatus (*app_type)(OvAppBundle *bundle, int32_t *out_type);
    eOvStatus (*is_js)(OvAppBundle *bundle, uint8_t *out_flag);
    eOvStatus (*type_mask)(OvAppBundle *bundle, uint32_t *out_mask);
    eOvStatus (*name_for_locale)(OvAppBundle *bundle, OvLocaleCode code, char *out_name);
    eOvStatus (*locale_count)(OvAppBundle *bundle, int32_t *out_count);
    eOvStatus (*locale_list)(OvAppBundle *bundle, int32_t count, OvLocaleCode *out_codes);
    eOvStatus (*all_locales)(OvAppBundle *bundle, uint8_t *out_flag);
    eOvStatus (*api_list)(OvAppBundle *bundle, OvAppApiList *out_list);
    eOvStatus (*store_list)(OvAppBundle *bundle, OvAppStoreList *out_list);
    eOvStatus (*permissions)(OvAppBundle *bundle, OvPermissionRecord *out_record);
    eOvStatus (*requested)(OvAppBundle *bundle, OvRequestedPermissions *out_record);
    eOvStatus (*icon_file)(OvAppBundle *bundle, char *out_text /* 128 bytes */);
    eOvStatus (*wipe_color)(OvAppBundle *bundle, char *out_text /* 8 bytes */);
    uint32_t (*entry_count)(OvAppBundle *bundle);
    eOvStatus (*nested)(OvAppBundle *bundle, OvNestedBundleRecord *out_record);
    eOvStatus (*close)(OvAppBundle *bundle);
    eOvStatus (*partial_delete)(OvAppBundle *bundle, tOvAppBundlePathCallback callback,
                                void *context);
};

// Opening and closing.
// Ov_AppBundle_OpenAt with offset 0 and the largest size.
eOvStatus Ov_AppBundle_Open(const char *path, OvAppBundle *bundle);
// Opens the device file as a bundle starting at offset, at most max_size bytes long: 0; 1 for a
// maximum above 128 MiB or a null argument; 3 when the file cannot be read or its archive is
// damaged; 7 for a file that is not a ZIP archive (the handle stays zeroed).
eOvStatus Ov_AppBundle_OpenAt(const char *path, uint32_t offset, uint32_t max_size,
                              OvAppBundle *bundle);
// Opens the bundle that a nested-bundle record names inside its parent; 3 for a record that
// is not one.
eOvStatus Ov_AppBundle_OpenNested(OvAppBundle *parent, const OvNestedBundleRecord *record,
                                  OvAppBundle *bundle);
// Runs the type's close operation and closes the file; 3 when the file does not close.
eOvStatus Ov_AppBundle_Close(OvAppBundle *bundle);
// Copies the bundle's bytes into the device file at offset (opened with the mode) and compares
// the copy: 0; 2857 when the target cannot be opened; 3 on an I/O failure or a difference.
eOvStatus Ov_AppBundle_CopyTo(OvAppBundle *bundle, const char *path, uint32_t offset,
                              const char *mode);

// The entry walk of a ZIP bundle (other types have no entries). Directories and the root's
// ".partial.json" are never handed out.
void Ov_AppBundle_RewindEntries(OvAppBundle *bundle);
bool Ov_AppBundle_NextEntry(OvAppBundle *bundle, OvBundleEntryRecord *out_record);
void Ov_AppBundle_EndEntries(OvAppBundle *bundle);
// Reads length bytes of the entry from offset: 0 when exactly that many came; 1 when the range
// leaves the entry; 13 for a bundle that is no ZIP; 3 otherwise. Deflated entries are read in
// order only.
eOvStatus Ov_AppBundle_ReadEntry(OvAppBundle *bundle, const OvBundleEntryRecord *record,
                                 uint32_t offset, uint32_t length, void *buffer);

// The operation dispatchers: 3 for a closed bundle, 13 when its type lacks the operation, else
// the operation's result.
eOvStatus Ov_AppBundle_GetName(OvAppBundle *bundle, char *out_name /* 31 bytes */);
eOvStatus Ov_AppBundle_GetUuid(OvAppBundle *bundle, OvUuid *out_uuid);
eOvStatus Ov_AppBundle_GetVersion(OvAppBundle *bundle, OvAppVersion *out_version);
eOvStatus Ov_AppBundle_GetValue32(OvAppBundle *bundle, uint32_t *out_value);
eOvStatus Ov_AppBundle_GetBuildId(OvAppBundle *bundle, uint64_t *out_build_id);
eOvStatus Ov_AppBundle_GetAppType(OvAppBundle *bundle, int32_t *out_type);
eOvStatus Ov_AppBundle_IsJsBundle(OvAppBundle *bundle, uint8_t *out_flag);
eOvStatus Ov_AppBundle_GetTypeMask(OvAppBundle *bundle, uint32_t *out_mask);
eOvStatus Ov_AppBundle_GetNameForLocale(OvAppBundle *bundle, OvLocaleCode code,
                                        char *out_name /* 31 bytes */);
eOvStatus Ov_AppBundle_GetLocaleCount(OvAppBundle *bundle, int32_t *out_count);
eOvStatus Ov_AppBundle_GetLocaleList(OvAppBundle *bundle, int32_t count, OvLocaleCode *out_codes);
eOvStatus Ov_AppBundle_SupportsAllLocales(OvAppBundle *bundle, uint8_t *out_flag);
eOvStatus Ov_AppBundle_GetApiList(OvAppBundle *bundle, OvAppApiList *out_list);
eOvStatus Ov_AppBundle_GetStoreList(OvAppBundle *bundle, OvAppStoreList *out_list);
eOvStatus Ov_AppBundle_GetPermissions(OvAppBundle *bundle, OvPermissionRecord *out_record);
eOvStatus Ov_AppBundle_GetRequestedPermissions(OvAppBundle *bundle,
                                               OvRequestedPermissions *out_record);
eOvStatus Ov_AppBundle_GetIconFile(OvAppBundle *bundle, char *out_text /* 128 bytes */);
eOvStatus Ov_AppBundle_GetWipeColor(OvAppBundle *bundle, char *out_text /* 8 bytes */);
// The number of entries of the archive (0 for a type without entries).
uint32_t Ov_AppBundle_GetEntryCount(OvAppBundle *bundle);
eOvStatus Ov_AppBundle_GetNestedRecord(OvAppBundle *bundle, OvNestedBundleRecord *out_record);
// Hands every path of the ".partial.json" "delete" list to the callback. With a null callback:
// 0 when the bundle has a ".partial.json", 14 when it has none, 3 on a read failure.
eOvStatus Ov_AppBundle_ForEachPartialDelete(OvAppBundle *bundle, tOvAppBundlePathCallback callback,
                                            void *context);

// The operation table of the ZIP type (its manifest-backed slots live with the manifest reader).
const OvAppBundleOps *Ov_AppBundle_ZipOps();

// Why the last bundle operation of the calling thread refused the bundle (the archive, one of
// its entries, its manifest), for the developer's error message; "" when it gave no reason.
const char *Ov_AppBundle_GetLastError();
void Ov_AppBundle_ClearLastError();
void Ov_AppBundle_SetLastError(const char *format, ...) __attribute__((format(printf, 1, 2)));
