// The asset manifest of a sideloaded app: the SHA-256 digest of every installed file, kept in
// "/system/apps/<id>/assets.manifest".
#include "appmgmt/ovsys_app_asset_manifest.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "appmgmt/ovsys_pkg_mgr.h"
#include "vfs/ov_vfs_sim.h"

namespace {

// Reads and maintains a per-app list of file digests, stored as a 4-byte version followed by
// entries of a 16-bit name length, the unterminated name and the digest. A handle from Open reads
// the manifest itself, entry by entry. A handle from OpenOrCreate works on a temporary copy that
// Update and Compact change, and only Close moves it over the real manifest. A write failure is
// remembered in the handle, so that Close discards the copy and the old manifest stays.
constexpr uint32_t kHeaderSize = 4;
// The longest path is the temporary one with a ten-digit id: 44 characters and the terminator,
// well within 64.
constexpr uint32_t kPathSize = 64;
constexpr uint32_t kAssetPathSize = 1025;

void prv_path(uint32_t app_id, char *out) {
    snprintf(out, kPathSize, "/system/apps/%u/assets.manifest", app_id);
}

// The copy that an install changes; the leading dot keeps it out of folder listings.
void prv_temp_path(uint32_t app_id, char *out) {
    snprintf(out, kPathSize, "/system/apps/%u/.assets.manifest.tmp", app_id);
}

// Takes over the file: if the allocation fails it is closed here, so callers must not close it
// again. The zeroed memory leaves the created, writing and failed marks off.
OvAssetManifestHandle *prv_handle(uint32_t app_id, FILE *file) {
    OvAssetManifestHandle *handle = (OvAssetManifestHandle *)calloc(1, sizeof *handle);
    if (!handle) {
        fclose(file);
        return nullptr;
    }
    handle->app_id = app_id;
    handle->file = file;
    return handle;
}

bool prv_version_ok(FILE *file) {
    uint32_t version = 0;
    // On success the position is left just after the version, at the first entry, so reading can
    // begin right after Open.
    return fseek(file, 0, SEEK_SET) == 0 && fread(&version, sizeof version, 1, file) == 1 &&
           version == kOvAssetManifestVersion;
}

// One entry at the file's position: 0, 8 at the end, 3 for a bad length or a short read.
eOvStatus prv_read_entry(FILE *file, char *name, uint16_t *out_length, uint8_t *digest) {
    uint16_t length = 0;
    size_t got = fread(&length, 1, sizeof length, file);
    if (got == 0 && feof(file)) return kOvAssetManifestEnd;
    // The length is checked before the name is read, as it decides how many bytes go into the
    // caller's buffer.
    if (got != sizeof length || length > kOvAssetManifestNameMax) return kov_fail;
    if (length && fread(name, 1, length, file) != length) return kov_fail;
    // The file holds no terminator, so the name buffer needs kOvAssetManifestNameMax + 1 bytes.
    // This also applies to callers of ReadEntry.
    name[length] = '\0';
    if (fread(digest, 1, kOvAssetManifestDigestSize, file) != kOvAssetManifestDigestSize)
        return kov_fail;
    *out_length = length;
    return kov_ok;
}

} // namespace

eOvStatus Ovsys_AppAssetManifest_Open(uint32_t app_id, OvAssetManifestHandle **out_handle) {
    if (!out_handle) return kov_invalid_param;
    *out_handle = nullptr;
    char path[kPathSize];
    prv_path(app_id, path);
    FILE *file = Ov_Vfs_Fopen(path, "r");
    if (!file) return kov_not_found;
    if (!prv_version_ok(file)) {
        fclose(file);
        return kov_fail;
    }
    OvAssetManifestHandle *handle = prv_handle(app_id, file);
    if (!handle) return kov_no_mem;
    *out_handle = handle;
    return kov_ok;
}

eOvStatus Ovsys_AppAssetManifest_OpenOrCreate(uint32_t app_id, OvAssetManifestHandle **out_handle) {
    if (!out_handle) return kov_invalid_param;
    *out_handle = nullptr;
    char path[kPathSize], temp[kPathSize];
    prv_path(app_id, path);
    prv_temp_path(app_id, temp);
    bool created = false;
    FILE *file = nullptr;
    OvAssetManifestHandle *existing = nullptr;
    // Opening is a trial that also checks the version. A missing manifest and one with another
    // version both fail it, and both lead to a fresh one.
    if (Ovsys_AppAssetManifest_Open(app_id, &existing) == kov_ok) {
        Ovsys_AppAssetManifest_Close(existing);
        if (Ov_Vfs_CopyFile(path, temp) != kov_ok) return kov_fail;
        // This mode keeps the copied entries, while "w+" in the other branch empties any temporary
        // file left behind.
        file = Ov_Vfs_Fopen(temp, "r+");
        if (!file) return kov_fail;
    } else {
        created = true;
        file = Ov_Vfs_Fopen(temp, "w+");
        if (!file) return kov_fail;
        uint32_t version = kOvAssetManifestVersion;
        // The flush brings a write error out here, where errno can still be turned into a status
        // before the close and the removal can change it.
        if (fwrite(&version, sizeof version, 1, file) != 1 || fflush(file) != 0) {
            eOvStatus failure = Ovsys_PkgMgr_WriteFailure(errno);
            fclose(file);
            Ov_Vfs_Remove(temp);
            return failure;
        }
    }
    OvAssetManifestHandle *handle = prv_handle(app_id, file);
    if (!handle) {
        // prv_handle has already closed the file, so only its name is left to remove.
        Ov_Vfs_Remove(temp);
        return kov_no_mem;
    }
    handle->created = created ? 1 : 0;
    handle->writing = 1;
    *out_handle = handle;
    return kov_ok;
}

eOvStatus Ovsys_AppAssetManifest_Close(OvAssetManifestHandle *handle) {
    if (!handle) return kov_invalid_param;
    // Starts from any failure noted by Update or Compact, so one failed write is enough to keep
    // the copy from replacing the manifest.
    bool ok = !handle->failed;
    if (handle->file) {
        // The new manifest replaces the old one by a rename once it is whole, so a kill leaves
        // one or the other. It is not forced to the disk: no other file of an install is, and
        // waiting for the disk was a millisecond of every install, far more on a busy machine.
        ok = fflush(handle->file) == 0 && ok;
        // The call stands before "&& ok" so that the stream is closed even when an earlier step
        // failed.
        ok = fclose(handle->file) == 0 && ok;
    }
    if (handle->writing) {
        char path[kPathSize], temp[kPathSize];
        prv_path(handle->app_id, path);
        prv_temp_path(handle->app_id, temp);
        ok = ok && Ov_Vfs_Rename(temp, path) == 0;
        if (!ok) Ov_Vfs_Remove(temp);
    }
    // The handle is gone whatever the result, so it must not be used or closed again after a
    // failure.
    free(handle);
    return ok ? kov_ok : kov_fail;
}

eOvStatus Ovsys_AppAssetManifest_Update(OvAssetManifestHandle *handle, const char *name,
                                        const uint8_t *digest) {
    if (!handle || !name || !digest) return kov_invalid_param;
    size_t length = strlen(name);
    if (length > kOvAssetManifestNameMax) return kov_fail;
    FILE *file = handle->file;
    // A manifest begun with this handle is appended to without a search, so a name given twice
    // gets two entries.
    if (!handle->created && fseek(file, kHeaderSize, SEEK_SET) == 0) {
        // An entry of that name gets its digest overwritten in place.
        char stored[kOvAssetManifestNameMax + 1];
        uint8_t old[kOvAssetManifestDigestSize];
        uint16_t stored_length = 0;
        while (prv_read_entry(file, stored, &stored_length, old) == kov_ok) {
            // Lengths are compared first, so "icon" does not match a stored "icon2".
            if (stored_length != length || memcmp(stored, name, length) != 0) continue;
            // Reading the entry left the position just past its digest, so stepping back by the
            // digest size lands on its first byte. The seek is also what the C library requires
            // between a read and a write on one stream.
            if (fseek(file, -(long)kOvAssetManifestDigestSize, SEEK_CUR) != 0 ||
                fwrite(digest, 1, kOvAssetManifestDigestSize, file) != kOvAssetManifestDigestSize ||
                fflush(file) != 0) {
                handle->failed = 1;
                return Ovsys_PkgMgr_WriteFailure(errno);
            }
            return kov_ok;
        }
    }
    uint16_t stored_length = (uint16_t)length;
    // New entries go at the end. After a search this seek also switches the stream from reading to
    // writing.
    if (fseek(file, 0, SEEK_END) != 0 ||
        fwrite(&stored_length, sizeof stored_length, 1, file) != 1 ||
        fwrite(name, 1, length, file) != length ||
        fwrite(digest, 1, kOvAssetManifestDigestSize, file) != kOvAssetManifestDigestSize ||
        fflush(file) != 0) {
        handle->failed = 1;
        return Ovsys_PkgMgr_WriteFailure(errno);
    }
    return kov_ok;
}

eOvStatus Ovsys_AppAssetManifest_Compact(OvAssetManifestHandle *handle,
                                         const OvBundleTypeSteps *type) {
    if (!handle) return kov_invalid_param;
    if (handle->created) return kov_ok;
    FILE *file = handle->file;
    if (fseek(file, kHeaderSize, SEEK_SET) != 0) return kov_fail;
    // The entries whose file is still installed, in their order.
    std::vector<uint8_t> kept;
    while (true) {
        char name[kOvAssetManifestNameMax + 1];
        uint8_t digest[kOvAssetManifestDigestSize];
        uint16_t length = 0;
        eOvStatus status = prv_read_entry(file, name, &length, digest);
        if (status == kOvAssetManifestEnd) break;
        // Nothing has been rewritten at this point, so a malformed entry leaves the file as it
        // was.
        if (status != kov_ok) return kov_fail;
        char asset[kAssetPathSize];
        struct stat st;
        // An entry is dropped when its name yields no asset path as well as when the file cannot
        // be found.
        if (Ovsys_PkgMgr_MakeAssetPath(asset, name, handle->app_id, type) != kov_ok ||
            Ov_Vfs_Stat(asset, &st) != 0)
            continue;
        const uint8_t *length_bytes = (const uint8_t *)&length;
        kept.insert(kept.end(), length_bytes, length_bytes + sizeof length);
        kept.insert(kept.end(), (const uint8_t *)name, (const uint8_t *)name + length);
        kept.insert(kept.end(), digest, digest + kOvAssetManifestDigestSize);
    }
    fclose(file);
    // Keeps Close from closing the stream a second time if the reopening below fails.
    handle->file = nullptr;
    // Only the copy is rewritten: the manifest itself changes when the handle closes.
    char path[kPathSize];
    if (handle->writing) {
        prv_temp_path(handle->app_id, path);
    } else {
        prv_path(handle->app_id, path);
    }
    // Opening with "w+" empties the file, which is why the entries to keep were gathered in memory
    // first.
    FILE *rewritten = Ov_Vfs_Fopen(path, "w+");
    if (!rewritten) {
        handle->failed = 1;
        return kov_fail;
    }
    uint32_t version = kOvAssetManifestVersion;
    // The version check reads the header back and leaves the position at the first entry, ready
    // for ReadEntry.
    bool ok = fwrite(&version, sizeof version, 1, rewritten) == 1 &&
              (kept.empty() || fwrite(kept.data(), 1, kept.size(), rewritten) == kept.size()) &&
              fflush(rewritten) == 0 && prv_version_ok(rewritten);
    // The handle owns the new stream even after a failed write, so that Close still closes it.
    handle->file = rewritten;
    if (!ok) handle->failed = 1;
    return ok ? kov_ok : kov_fail;
}

eOvStatus Ovsys_AppAssetManifest_ReadEntry(OvAssetManifestHandle *handle, char *out_name,
                                           uint8_t *out_digest) {
    // The file is null after a Compact that could not reopen it, so that case is refused here too.
    if (!handle || !handle->file || !out_name || !out_digest) return kov_invalid_param;
    uint16_t length = 0;
    return prv_read_entry(handle->file, out_name, &length, out_digest);
}

// Removes only the manifest itself. A temporary copy belongs to an open writing handle and is
// dealt with by Close.
eOvStatus Ovsys_AppAssetManifest_Delete(uint32_t app_id) {
    char path[kPathSize];
    prv_path(app_id, path);
    return Ov_Vfs_Remove(path) == 0 ? kov_ok : kov_fail;
}
