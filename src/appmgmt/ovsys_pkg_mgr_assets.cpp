// Package manager: the asset installer, which clears what an earlier version left and copies
// every bundle entry into the app's asset folder, keeping the asset manifest of sideloaded apps.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "appmgmt/ovsys_app_asset_manifest.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "host/ov_event_log.h"
#include "host/sim/ov_pkg_mgr.h"
#include "host/sim/ov_service_crypto.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr uint32_t kAssetPathSize = 1025; // 1024 characters and the terminator
// Copying starts with a buffer of this size and halves it while malloc refuses: 16384, 8192, 4096,
// 2048, 1024. The next half, 512, is below kCopyBufferMin, so the loop gives up there and the
// 512-byte stack buffer takes over.
constexpr uint32_t kCopyBufferSize = 16384;
constexpr uint32_t kCopyBufferMin = 513;
constexpr uint32_t kStackBufferSize = 512;
constexpr uint32_t kProgressStep = 4;
constexpr uint32_t kAssetsAssertType = 27;

// Install statuses of the asset installer.
enum : uint32_t {
    kStatusPathRefused = 41,
    kStatusFolder = 42,
    kStatusOpen = 43,
    kStatusCopy = 44,
    kStatusDigest = 51,
};
// The number 41 serves twice: as the install status kStatusPathRefused that goes into the report,
// and here as the result code that Ovsys_PkgMgr_MakeAssetPath returns.
constexpr eOvStatus kPathRefused = (eOvStatus)41;

// Null means nobody is told. The hook runs synchronously inside the copy loop, so the time it
// takes is added to the install.
tOvPkgMgrProgressHook s_progress_hook = nullptr;
// The highest percentage reported lasts for the life of the process.
uint32_t s_progress_reported = 0;

// Carries the install through the untyped context pointer of Ov_AppBundle_ForEachPartialDelete to
// prv_delete_listed.
struct sPartialContext {
    sOvPkgMgrInstall *install;
};

// Removes one file of the delete list, then every folder above it that it leaves empty, up to
// (not including) the asset folder itself.
eOvStatus prv_delete_listed(const char *entry_path, void *context) {
    sOvPkgMgrInstall *install = ((sPartialContext *)context)->install;
    char full[kAssetPathSize];
    // Paths of the delete list come from the bundle too, so they pass the same path check as the
    // entries to be copied before anything is removed.
    eOvStatus status = Ovsys_PkgMgr_MakeAssetPath(full, entry_path, install->app_id, install->type);
    if (status != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail(".partial.json: the path %s would leave the app's folder",
                                      entry_path);
        return Ovsys_PkgMgr_ReportInstallError(status, install->type, install->app_id,
                                               install->client, kStatusPathRefused, false);
    }
    // A listed file that cannot be removed fails the whole step, because the partial update then
    // does not fit what is installed. Files listed before it are already gone by then.
    if (Ov_Vfs_Remove(full) != 0) {
        Ovsys_PkgMgr_SetFailureDetail(".partial.json deletes %s, which the installed app does "
                                      "not have",
                                      entry_path);
        return kOvPkgMgrRemoveFailed;
    }
    char assets[64];
    int prefix = snprintf(assets, sizeof assets, "/system/apps/%u/assets", install->app_id);
    // The loop cuts one path part at a time and stops at the slash right after "assets". For app 7
    // prefix is 21: from "/system/apps/7/assets/a/b/c.js" it tries "a/b", then "a"; the next slash
    // is at offset 21, which is not above prefix, so the asset folder itself stays.
    for (char *slash = strrchr(full, '/'); slash && slash - full > prefix;
         slash = strrchr(full, '/')) {
        *slash = '\0';
        // A folder that still holds something cannot be removed. That ends the climb and is no
        // error, since the folders above it cannot be empty either.
        if (Ov_Vfs_Remove(full) != 0) break;
    }
    return kov_ok;
}

// Walks the registered apps under the app manager's lock, so that the list of ids stays steady,
// and removes the script cache of each installed JS app. It has no result: a failure here does not
// stop the install.
void prv_delete_js_caches() {
    Ovsys_Appmgr_Lock();
    uint32_t id = 0;
    eOvStatus status = Ovsys_Appmgr_GetFirstRegisteredApp(&id);
    if (status == kOvAppmgrNotInstalled) {
        OV_LOGD("No apps found, no cache-deletion needed");
    } else if (status != kov_ok) {
        OV_LOGE("Failed getting first appid, status=%d", (int)status);
    }
    // The loop starts with the status of the first lookup, so both cases logged above skip it. Any
    // code but 0 from the next lookup ends the walk.
    for (; status == kov_ok; status = Ovsys_Appmgr_GetNextRegisteredApp(id, &id)) {
        uint8_t js = 0;
        if (!Ovsys_Appmgr_IsAppInstalled(id) || Ovsys_Appmgr_IsJsApp(id, &js) != kov_ok || !js)
            continue;
        OV_LOGD("Deleting js cache for app id: %u", id);
        char path[64];
        snprintf(path, sizeof path, "/system/apps/%u/assets/cache", id);
        OvUtil_File_RemoveTree(path);
    }
    Ovsys_Appmgr_Unlock();
}

// Called before an entry is copied, with its index from 0, so the value stays below 100. The hook
// hears of multiples of 4 that come up exactly: with 50 entries, index 2 gives 4 percent and is
// reported; with 3 entries the values are 0, 33 and 66, and none is.
void prv_progress(uint32_t index, uint32_t count) {
    uint32_t percent = count ? index * 100 / count : 0;
    printf("\rInstalling:  %u%%", percent);
    fflush(stdout);
    if (percent % kProgressStep == 0 && percent > s_progress_reported) {
        s_progress_reported = percent;
        if (s_progress_hook) s_progress_hook(percent);
    }
}

// Makes the folder of an asset file unless it is the folder made for the entry before: the
// entries of a folder follow one another, and each mkdir -p costs a walk of the whole path.
bool prv_ensure_folder(const char *path, std::string *made) {
    const char *slash = strrchr(path, '/');
    std::string folder(path, slash ? (size_t)(slash - path) : 0);
    if (!folder.empty() && folder == *made) return true;
    // The function gets the file's path, not the folder's. When it fails, *made keeps its old
    // value, so a later entry of the same folder tries again.
    if (OvUtil_FileSystem_EnsureDirectory(path) != kov_ok) return false;
    *made = folder;
    return true;
}

// Creates an asset file, unbuffered. A file of the installed version (a partial update replaces
// some) is removed, never written over: the copy an upgrade keeps of the installed version may
// share it. The path is mapped once for the check and the creation.
FILE *prv_create_target(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    struct stat info;
    // lstat looks at the name itself and does not follow a link, so a link counts as present even
    // when its target is missing. It is unlinked and the new file is never written through it.
    if (host[0] && lstat(host, &info) == 0 && Ov_Vfs_Unlink(path) != 0) return nullptr;
    FILE *target = fopen(host, "w");
    // Without a stdio buffer a full disk shows up at the fwrite that hits it, where its errno is
    // read, and not later at fclose. setvbuf has to come before the first write.
    if (target && setvbuf(target, nullptr, _IONBF, 0) != 0) {
        fclose(target);
        return nullptr;
    }
    return target;
}

// Copies one entry into its asset file: 0, or the failing code with its install status.
eOvStatus prv_install_entry(OvAppBundle *bundle, const OvBundleEntryRecord *record, uint32_t app_id,
                            const OvBundleTypeSteps *type, OvAssetManifestHandle *manifest,
                            std::string *made_folder, uint32_t *out_status) {
    char path[kAssetPathSize];
    eOvStatus status = Ovsys_PkgMgr_MakeAssetPath(path, record->name, app_id, type);
    if (status != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("the entry path %s would leave the app's folder",
                                      record->name);
        *out_status = kStatusPathRefused;
        return status;
    }
    if (!prv_ensure_folder(path, made_folder)) {
        Ovsys_PkgMgr_SetFailureDetail("the folder of %s cannot be created", path);
        *out_status = kStatusFolder;
        return kOvPkgMgrTargetFailed;
    }
    // Stays null when there is no asset manifest; each digest call below is skipped then, except
    // the ones that test for it themselves.
    sOvCryptoSha256Context *digest = nullptr;
    if (manifest) {
        status = Ovpub_Crypto_Sha256Start(&digest);
        if (status != kov_ok) {
            *out_status = kStatusDigest;
            return status;
        }
    }
    FILE *target = prv_create_target(path);
    if (!target) {
        uint8_t unused[kOvAssetManifestDigestSize];
        // A digest that was started is finished on this early return as well; its value is
        // dropped.
        if (digest) Ovpub_Crypto_Sha256Finish(digest, unused);
        Ovsys_PkgMgr_SetFailureDetail("%s cannot be created", path);
        *out_status = kStatusOpen;
        return kOvPkgMgrTargetFailed;
    }
    // A large buffer when there is memory for one; the step's own small one otherwise.
    uint8_t stack_buffer[kStackBufferSize];
    uint32_t size = kCopyBufferSize;
    uint8_t *buffer = nullptr;
    while (!buffer && size >= kCopyBufferMin) {
        buffer = (uint8_t *)malloc(size);
        if (!buffer) size /= 2;
    }
    bool heap = buffer != nullptr;
    if (!heap) {
        buffer = stack_buffer;
        size = kStackBufferSize;
    }
    status = kov_ok;
    // An empty entry skips the loop: its file is created with no content and its digest is that of
    // zero bytes.
    for (uint32_t offset = 0; offset < record->size;) {
        // Comparing what is left, rather than offset + size, cannot overflow. An entry of 40000
        // bytes with the 16384-byte buffer goes in pieces of 16384, 16384 and 7232.
        uint32_t piece = record->size - offset < size ? record->size - offset : size;
        status = Ov_AppBundle_ReadEntry(bundle, record, offset, piece, buffer);
        if (status != kov_ok) break;
        if (fwrite(buffer, 1, piece, target) != piece) {
            status = Ovsys_PkgMgr_WriteFailure(errno);
            break;
        }
        if (digest) Ovpub_Crypto_Sha256Update(digest, buffer, piece);
        offset += piece;
    }
    if (heap) free(buffer);
    // Closing can fail as well. Its error counts only when the copy went through, so the first
    // cause is the one reported.
    if (fclose(target) != 0 && status == kov_ok) status = Ovsys_PkgMgr_WriteFailure(errno);
    uint8_t value[kOvAssetManifestDigestSize];
    if (digest) Ovpub_Crypto_Sha256Finish(digest, value);
    if (status != kov_ok) {
        Ovsys_PkgMgr_SetFailureDetail("the entry %s cannot be copied to %s (%d)", record->name,
                                      path, (int)status);
        *out_status = kStatusCopy;
        return status;
    }
    if (manifest) {
        // The manifest is keyed by the entry name as the bundle spells it, not by the device path.
        // Ovsys_PkgMgr_BundleMatchesInstalled looks entries up by the same spelling.
        status = Ovsys_AppAssetManifest_Update(manifest, record->name, value);
        if (status != kov_ok) {
            Ovsys_PkgMgr_SetFailureDetail("the asset manifest cannot take %s (%d)", record->name,
                                          (int)status);
            *out_status = kStatusCopy;
            return status;
        }
    }
    return kov_ok;
}

} // namespace

void Ovsys_PkgMgr_SetProgressHook(tOvPkgMgrProgressHook hook) {
    s_progress_hook = hook;
}

// Judges the entry name alone and ignores the full path. It has to see the name as the bundle
// gives it, because Ovsys_PkgMgr_MakeAssetPath has already turned backslashes into slashes in the
// full path.
bool Ovsys_PkgMgr_AssetPathIsSafe(const char *, const char *entry_path, uint32_t) {
    // Entry names come from the bundle: none may reach outside the app's asset folder.
    if (!entry_path || !entry_path[0] || entry_path[0] == '/' || strchr(entry_path, '\\'))
        return false;
    for (const char *part = entry_path; *part;) {
        size_t length = strcspn(part, "/");
        // Whole parts are compared: "a/../b" is refused at its second part, while "a..b" and "..."
        // pass.
        if (length == 2 && part[0] == '.' && part[1] == '.') return false;
        part += length;
        if (*part == '/') part++;
    }
    return true;
}

eOvStatus Ovsys_PkgMgr_MakeAssetPath(char *out_path, const char *entry_name, uint32_t app_id,
                                     const OvBundleTypeSteps *type) {
    if (!out_path || !entry_name) return kov_invalid_param;
    int prefix = snprintf(out_path, kAssetPathSize, "/system/apps/%u/assets/", app_id);
    snprintf(out_path + prefix, kAssetPathSize - (size_t)prefix, "%s", entry_name);
    for (char *p = out_path; *p; p++) {
        if (*p == '\\') *p = '/';
    }
    // out_path is already filled when the check runs, so a caller must go by the result and not by
    // the buffer. A type without a check, or a null type, accepts the name as it is.
    if (type && type->asset_path_check &&
        !type->asset_path_check(out_path, entry_name, (uint32_t)prefix))
        return kPathRefused;
    return kov_ok;
}

// Hands the code back unchanged, so that a caller can report and return in one statement.
eOvStatus Ovsys_PkgMgr_ReportInstallError(eOvStatus code, const OvBundleTypeSteps *type,
                                          uint32_t app_id, uint32_t client, uint32_t status,
                                          bool clean) {
    if (code == kov_ok) return kov_ok;
    OV_LOGA("Installer error %d for appid %d, client %d with install status %d", (int)code,
            (int)app_id, (int)client, (int)status);
    uint32_t record[2] = {0, code};
    Ov_EventLog_Record(nullptr, kOvAppmgrEventCategory, status, record, sizeof record);
    if (type && type->on_event) type->on_event(code, app_id, client, status);
    if (clean && type && type->clean) {
        // A failed clean step is logged but does not replace the code of the install error, which
        // is what the caller needs.
        eOvStatus cleaned = type->clean();
        if (cleaned != kov_ok)
            OV_LOGA("Error %d at install step %s", (int)cleaned, "bundle_type->clean");
    }
    return code;
}

eOvStatus Ovsys_PkgMgr_DeleteExistingAssets(OvAppBundle *bundle, uint32_t app_id,
                                            const OvBundleTypeSteps *) {
    // A bundle without assets brings nothing to replace the installed ones, so they are left
    // alone.
    if (!Ovsys_PkgMgr_BundleHasType(bundle, kOvAppBundleMaskAssets)) return kov_ok;
    OV_LOGA("Deleting existing assets...");
    char path[64];
    snprintf(path, sizeof path, "/system/apps/%u/assets/", app_id);
    // Moved aside now and removed once the install is answered.
    if (Ovsys_PkgMgr_Discard(path) != kov_ok)
        ASSERT_Log(kAssetsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_PkgMgr_DeleteExistingAssets", "ov_vfs_rm_r(remove_path) == kov_ok");
    snprintf(path, sizeof path, "/system/apps/%u/assets.manifest", app_id);
    // The manifest describes the files just discarded. It goes with them, so that the new version
    // does not start from digests of the old one.
    if (OvUtil_FileSystem_Exists(path) && Ovsys_AppAssetManifest_Delete(app_id) != kov_ok)
        ASSERT_Log(kAssetsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_PkgMgr_DeleteExistingAssets",
                   "Ovsys_AppAssetManifest_Delete(app_id) == kov_ok");
    return kov_ok;
}

eOvStatus Ovsys_PkgMgr_RemoveExistingAssetsStep(sOvPkgMgrInstall *install) {
    sPartialContext context = {install};
    // The delete list decides between the two kinds of install: when there is none, or nothing to
    // do, the bundle replaces everything and the old assets go as a whole. Otherwise just the
    // listed files are deleted.
    eOvStatus status =
        Ov_AppBundle_ForEachPartialDelete(install->bundle, prv_delete_listed, &context);
    if (status == kov_nothing_to_do || status == kov_not_found) {
        Ovsys_PkgMgr_DeleteExistingAssets(install->bundle, install->app_id, install->type);
        return kov_ok;
    }
    if (status != kov_ok) return status;
    // A partial update keeps the other assets, but the script cache was made from the old ones.
    char path[64];
    snprintf(path, sizeof path, "/system/apps/%u/assets/cache", install->app_id);
    OvUtil_File_RemoveTree(path);
    return kov_ok;
}

eOvStatus Ovsys_PkgMgr_InstallAssetsFromBundle(OvAppBundle *bundle, uint32_t app_id, uint32_t mode,
                                               const OvBundleTypeSteps *type) {
    if (!bundle) {
        OV_LOGA("Bundle doesnt exist");
        ASSERT_Log(kAssetsAssertType, OV_HERE(), __FILE__, __LINE__,
                   "Ovsys_PkgMgr_InstallAssetsFromBundle", "0");
        return kov_fail;
    }
    OV_LOGA("Installing Assets");
    uint32_t started = Ov_Vos_TimeGetMs();
    if (!Ovsys_PkgMgr_BundleHasType(bundle, kOvAppBundleMaskAssets)) return kov_ok;
    if (Ov_AppId_IsSystem(app_id)) prv_delete_js_caches();

    OvAssetManifestHandle *manifest = nullptr;
    uint8_t sideloaded = 0;
    // Digests are kept for real installs of sideloaded app bundles. In other cases manifest stays
    // null and prv_install_entry copies without hashing.
    if (mode == 1 && type && type->type_code == kOvAppBundleMaskApp &&
        Ov_PkgMgr_GetSideloadFlag(bundle, type->sideload_flag_key, &sideloaded) == kov_ok &&
        sideloaded) {
        eOvStatus status = Ovsys_AppAssetManifest_OpenOrCreate(app_id, &manifest);
        if (status != kov_ok) return status;
    }

    eOvStatus result = kov_ok;
    uint32_t count = Ov_AppBundle_GetEntryCount(bundle);
    uint32_t index = 0;
    OvBundleEntryRecord record;
    std::string made_folder;
    Ov_AppBundle_RewindEntries(bundle);
    while (Ov_AppBundle_NextEntry(bundle, &record)) {
        if (mode != 1) {
            printf("%s  %u\r\n", record.name, record.size);
            continue;
        }
        prv_progress(index++, count);
        uint32_t status = 0;
        eOvStatus code =
            prv_install_entry(bundle, &record, app_id, type, manifest, &made_folder, &status);
        if (code != kov_ok) {
            // The report carries kOvAppIdNone and the sideload client, not the app id at hand.
            // With clean false the type's clean step does not run here.
            result = Ovsys_PkgMgr_ReportInstallError(code, type, kOvAppIdNone,
                                                     kOvPkgMgrClientSideload, status, false);
            break;
        }
    }
    // Reached after a break as well, so that the walk begun by the rewind is ended on success and
    // failure alike.
    Ov_AppBundle_EndEntries(bundle);
    // The script cache holds compiled code that the app host runs as it stands: only the host
    // may write it, so whatever a bundle brought under "cache/" is removed.
    if (mode == 1 && result == kov_ok) {
        char cache[64];
        snprintf(cache, sizeof cache, "/system/apps/%u/assets/cache", app_id);
        OvUtil_File_RemoveTree(cache);
    }
    if (manifest) {
        // A corrupt manifest fails its compaction without failing the step.
        if (result == kov_ok) Ovsys_AppAssetManifest_Compact(manifest, type);
        // The manifest changes only with an install that went through.
        if (result != kov_ok) manifest->failed = 1;
        // Close runs for every opened manifest, after the failed mark is set. Its own failure
        // turns a good install into a failed one, but does not hide an earlier error.
        if (Ovsys_AppAssetManifest_Close(manifest) != kov_ok && result == kov_ok) {
            Ovsys_PkgMgr_SetFailureDetail("the asset manifest of app %u cannot be written", app_id);
            result = kOvPkgMgrWriteFailed;
        }
    }
    printf("\r\n");
    fflush(stdout);
    OV_LOGA("Installing Done!");
    OV_LOGA("Time spent installing assets (ms): %u", Ov_Vos_TimeGetMs() - started);
    return result;
}

// Loads the manifest into a map from name to digest, then hashes the bundle's entries one by one
// against it and stops at the first difference. A read or digest failure counts as a difference.
bool Ovsys_PkgMgr_BundleMatchesInstalled(OvAppBundle *bundle, uint32_t app_id) {
    OvAssetManifestHandle *manifest = nullptr;
    // Without a manifest (an app not sideloaded) nothing tells its files apart: they count as
    // the same.
    if (Ovsys_AppAssetManifest_Open(app_id, &manifest) != kov_ok) return true;
    std::map<std::string, std::string> installed;
    char name[kOvAssetManifestNameMax + 1];
    uint8_t digest[kOvAssetManifestDigestSize];
    while (Ovsys_AppAssetManifest_ReadEntry(manifest, name, digest) == kov_ok)
        installed[name] = std::string((const char *)digest, sizeof digest);
    Ovsys_AppAssetManifest_Close(manifest);

    bool same = true;
    size_t seen = 0;
    // Static, to keep 16 KB off the stack. Calls share it, so two must not run at the same time.
    static uint8_t buffer[kCopyBufferSize];
    OvBundleEntryRecord record;
    Ov_AppBundle_RewindEntries(bundle);
    while (same && Ov_AppBundle_NextEntry(bundle, &record)) {
        auto found = installed.find(record.name);
        sOvCryptoSha256Context *context = nullptr;
        // The name is looked up first: for an unknown one no digest is started, so this exit has
        // none to finish.
        if (found == installed.end() || Ovpub_Crypto_Sha256Start(&context) != kov_ok) {
            same = false;
            break;
        }
        for (uint32_t offset = 0; same && offset < record.size;) {
            uint32_t piece = record.size - offset < sizeof buffer ? record.size - offset
                                                                  : (uint32_t)sizeof buffer;
            same = Ov_AppBundle_ReadEntry(bundle, &record, offset, piece, buffer) == kov_ok &&
                   Ovpub_Crypto_Sha256Update(context, buffer, piece) == kov_ok;
            offset += piece;
        }
        uint8_t value[kOvAssetManifestDigestSize];
        // Finish stands first in the expression so that it runs even when reading failed and same
        // is already false.
        same = Ovpub_Crypto_Sha256Finish(context, value) == kov_ok && same &&
               found->second == std::string((const char *)value, sizeof value);
        seen++;
    }
    Ov_AppBundle_EndEntries(bundle);
    // The count catches files the bundle lacks: with five names in the manifest and four matching
    // entries, seen is 4 and the answer is false.
    return same && seen == installed.size();
}
