// The asset manifest of a sideloaded app: the SHA-256 digest of every installed file, kept in
// "/system/apps/<id>/assets.manifest".
#pragma once

#include <cstdint>
#include <cstdio>

#include "vos/ov_status.h"

constexpr uint32_t kOvAssetManifestVersion = 1;
constexpr uint32_t kOvAssetManifestNameMax = 126;
constexpr uint32_t kOvAssetManifestDigestSize = 32;
// Status of a read at the end of the file.
constexpr eOvStatus kOvAssetManifestEnd = (eOvStatus)8;

struct OvAssetManifestHandle {
    uint32_t app_id;
    FILE *file;
    uint8_t created; // the file was made by this open: updates only append
    // Opened to be changed: the changes go to a temporary copy that closing renames over the
    // manifest, so that a kill at any moment leaves the old manifest or the new one.
    uint8_t writing;
    uint8_t failed; // a write failed: closing keeps the old manifest
};

struct OvBundleTypeSteps;

// Opens an existing manifest and checks its version: 0; 2 without memory; 3 for another
// version; 14 when there is none.
eOvStatus Ovsys_AppAssetManifest_Open(uint32_t app_id, OvAssetManifestHandle **out_handle);
// As Open, creating an empty manifest when there is none (3 when it cannot be made, 2851 when
// it cannot be written).
eOvStatus Ovsys_AppAssetManifest_OpenOrCreate(uint32_t app_id, OvAssetManifestHandle **out_handle);
// Closes the file and frees the handle.
eOvStatus Ovsys_AppAssetManifest_Close(OvAssetManifestHandle *handle);
// Overwrites the digest of the entry of that name, or appends one; 3 for a name over 126.
eOvStatus Ovsys_AppAssetManifest_Update(OvAssetManifestHandle *handle, const char *name,
                                        const uint8_t *digest);
// Keeps only the entries whose installed file still exists; 3 for a damaged manifest.
eOvStatus Ovsys_AppAssetManifest_Compact(OvAssetManifestHandle *handle,
                                         const OvBundleTypeSteps *type);
// The next entry: its name (127 bytes) and digest (32 bytes). 0; 8 at the end; 3 for a short
// read or a bad length.
eOvStatus Ovsys_AppAssetManifest_ReadEntry(OvAssetManifestHandle *handle, char *out_name,
                                           uint8_t *out_digest);
// Removes the manifest; 3 when that fails.
eOvStatus Ovsys_AppAssetManifest_Delete(uint32_t app_id);
