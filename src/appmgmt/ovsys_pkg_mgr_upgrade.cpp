// Upgrades over an installed app: keeping aside what they replace, putting it back when they fail
// or are cut short by a kill, and dropping it when they succeed.
#include "appmgmt/ovsys_pkg_mgr_upgrade_private.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr uint32_t kPathSize = 128;

// The upgrade's copy of what it replaces, and the folder it was taken from.
constexpr const char *kUpgradeCopyFolder = "/system/staging/upgrade";
constexpr const char *kUpgradeCopyFormat = "/system/staging/upgrade/%u/";
// The records saved before an upgrade, written once the copy is complete: its presence tells
// the next start that the copy can bring the installed version back.
constexpr const char *kUpgradeRecordsFormat = "/system/staging/upgrade/%u.records";
constexpr uint32_t kUpgradeRecordsMax = 1u << 20;
constexpr const char *kAppFolderFormat = "/system/apps/%u/";

// What an install writes in an app's folder; everything else there is the app's own (its
// private data, its file-transfer inbox and outbox) and stays as the app left it.
constexpr const char *kInstalledEntries[] = {"assets", "assets.manifest", ".assets.manifest.tmp",
                                             "bin"};
constexpr uint32_t kInstalledEntryCount = sizeof kInstalledEntries / sizeof kInstalledEntries[0];

// The last byte of the records file. Bit 7 set: the bits below say which installed entries were
// kept. 0 and 1 are the form of earlier builds, which kept the whole folder (1) or had none (0).
constexpr uint8_t kKeptEntriesForm = 0x80;
constexpr uint8_t kWholeFolderForm = 1;

struct sOvPkgMgrUpgradeCopy {
    tOvAppmgrRecords records;
    char folder[kPathSize];       // the app's folder
    char copy[kPathSize];         // the copy of what the upgrade replaces
    char records_file[kPathSize]; // the saved records on disk
    uint8_t kept;                 // the last byte of the records file
};

sOvPkgMgrUpgradeCopy *prv_upgrade_copy(sOvPkgMgrInstall *install) {
    return reinterpret_cast<sOvPkgMgrUpgradeCopy *>(install->upgrade);
}

void prv_paths(uint32_t id, sOvPkgMgrUpgradeCopy *keep) {
    snprintf(keep->folder, sizeof keep->folder, kAppFolderFormat, id);
    snprintf(keep->copy, sizeof keep->copy, kUpgradeCopyFormat, id);
    snprintf(keep->records_file, sizeof keep->records_file, kUpgradeRecordsFormat, id);
}

// The records file: for each record a u16 property, a u16 length and the bytes; then the byte
// that tells what was kept.
bool prv_write_records(const char *path, const tOvAppmgrRecords &records, uint8_t kept) {
    std::string data;
    for (const sOvAppmgrRecordCopy &record : records) {
        if (record.bytes.size() > 0xFFFF) return false;
        uint16_t head[2] = {record.property, (uint16_t)record.bytes.size()};
        data.append((const char *)head, sizeof head);
        data.append(record.bytes);
    }
    data.push_back((char)kept);
    return OvUtil_FileSystem_EnsureDirectory(path) == kov_ok &&
           OvUtil_FileSystem_WriteFile(path, data.data(), (uint32_t)data.size()) == kov_ok;
}

bool prv_read_records(const char *path, tOvAppmgrRecords *out_records, uint8_t *out_kept) {
    uint64_t size = 0;
    if (OvUtil_FileSystem_GetFileSize(path, &size) != 0 || size == 0 || size > kUpgradeRecordsMax)
        return false;
    std::string data((size_t)size, '\0');
    if (OvUtil_FileSystem_ReadFile(path, data.data(), (uint32_t)size) != kov_ok) return false;
    out_records->clear();
    size_t at = 0, end = data.size() - 1;
    while (at < end) {
        uint16_t head[2];
        if (end - at < sizeof head) return false;
        memcpy(head, data.data() + at, sizeof head);
        at += sizeof head;
        if (end - at < head[1]) return false;
        out_records->push_back({head[0], data.substr(at, head[1])});
        at += head[1];
    }
    *out_kept = (uint8_t)data[end];
    return true;
}

// Keeps a file or a folder tree at a second host path: folders are made anew and files get a
// second link where the file system has them, else a copy. A link costs no copying of the app's
// assets, and it stays the old file because the install never writes into an installed file:
// it removes it and writes a new one. The walk does not follow links: an app's folder holds
// none, and anything but a file or a folder fails the keeping rather than being guessed at.
bool prv_keep_entry(const std::string &from, const std::string &to) {
    struct stat info;
    if (lstat(from.c_str(), &info) != 0) return false;
    if (S_ISREG(info.st_mode))
        return link(from.c_str(), to.c_str()) == 0 ||
               OvUtil_File_CopyHost(from.c_str(), to.c_str()) == kov_ok;
    if (!S_ISDIR(info.st_mode) || mkdir(to.c_str(), 0777) != 0) return false;
    DIR *folder = opendir(from.c_str());
    if (!folder) return false;
    bool ok = true;
    while (struct dirent *item = ok ? readdir(folder) : nullptr) {
        if (strcmp(item->d_name, ".") == 0 || strcmp(item->d_name, "..") == 0) continue;
        ok = prv_keep_entry(from + "/" + item->d_name, to + "/" + item->d_name);
    }
    closedir(folder);
    return ok;
}

// The host folder of a device folder path, without its closing slash.
bool prv_host_folder(const char *path, std::string *out) {
    char host[kOvVfsPathSize];
    if (Ov_Vfs_MapPathWithOverlay(path, host, nullptr) != 0 || !host[0]) return false;
    *out = host;
    while (out->size() > 1 && out->back() == '/') out->pop_back();
    return true;
}

uint32_t prv_remove_if_there(const char *path) {
    return OvUtil_FileSystem_Exists(path) ? OvUtil_File_RemoveRecursive(path) : (uint32_t)kov_ok;
}

// Keeps the installed entries the folder has; the kept-entries byte, or 0 on failure.
uint8_t prv_keep_entries(const sOvPkgMgrUpgradeCopy *keep) {
    uint8_t kept = kKeptEntriesForm;
    if (!OvUtil_FileSystem_Exists(keep->folder)) return kept;
    std::string from, to;
    if (OvUtil_File_MkdirP(keep->copy, 0) != kov_ok || !prv_host_folder(keep->folder, &from) ||
        !prv_host_folder(keep->copy, &to))
        return 0;
    for (uint32_t i = 0; i < kInstalledEntryCount; i++) {
        std::string entry = from + "/" + kInstalledEntries[i];
        if (access(entry.c_str(), F_OK) != 0) continue;
        if (!prv_keep_entry(entry, to + "/" + kInstalledEntries[i])) return 0;
        kept |= (uint8_t)(1u << i);
    }
    return kept;
}

// Puts the kept entries back in place of what the upgrade wrote; an entry the installed version
// did not have is removed. Safe to run again after a kill: an entry already moved back is no
// longer in the copy.
bool prv_put_back_entries(const sOvPkgMgrUpgradeCopy *keep) {
    if (keep->kept == kWholeFolderForm || !(keep->kept & kKeptEntriesForm)) {
        // An earlier build's copy: the whole folder, or none when the app had no folder.
        bool copied = keep->kept == kWholeFolderForm && OvUtil_FileSystem_Exists(keep->copy);
        if (copied)
            return prv_remove_if_there(keep->folder) == kov_ok &&
                   Ov_Vfs_Rename(keep->copy, keep->folder) == 0;
        return keep->kept == kWholeFolderForm || prv_remove_if_there(keep->folder) == kov_ok;
    }
    if (OvUtil_File_MkdirP(keep->folder, 0) != kov_ok) return false;
    bool ok = true;
    for (uint32_t i = 0; i < kInstalledEntryCount; i++) {
        std::string live = std::string(keep->folder) + kInstalledEntries[i];
        std::string kept = std::string(keep->copy) + kInstalledEntries[i];
        if (!(keep->kept & (1u << i))) {
            ok = prv_remove_if_there(live.c_str()) == kov_ok && ok;
        } else if (OvUtil_FileSystem_Exists(kept.c_str())) {
            ok = prv_remove_if_there(live.c_str()) == kov_ok &&
                 Ov_Vfs_Rename(kept.c_str(), live.c_str()) == 0 && ok;
        }
    }
    return ok;
}

// Brings back the version an upgrade was replacing when the process ended: what it replaced
// from the copy, its records from the records file, and the id registered again. The app's own
// files are not touched by an upgrade, so they are there as the app left them.
bool prv_recover_upgrade(uint32_t id) {
    sOvPkgMgrUpgradeCopy keep;
    prv_paths(id, &keep);
    return prv_read_records(keep.records_file, &keep.records, &keep.kept) &&
           prv_put_back_entries(&keep) && Ovsys_Appmgr_RecoverUpgrade(id, &keep.records) == kov_ok;
}

} // namespace

eOvStatus Ovsys_PkgMgr_KeepInstalled(sOvPkgMgrInstall *install) {
    uint32_t id = install->app_id;
    sOvPkgMgrUpgradeCopy *keep = new sOvPkgMgrUpgradeCopy();
    prv_paths(id, keep);
    bool ok = Ovsys_Appmgr_SaveRecords(id, &keep->records) == kov_ok &&
              prv_remove_if_there(keep->records_file) == kov_ok &&
              prv_remove_if_there(keep->copy) == kov_ok;
    keep->kept = ok ? prv_keep_entries(keep) : 0;
    // Last, once the copy is whole: from now on a kill leaves what the next start needs to
    // bring this version back.
    ok = keep->kept != 0 && prv_write_records(keep->records_file, keep->records, keep->kept);
    if (!ok) {
        prv_remove_if_there(keep->records_file);
        prv_remove_if_there(keep->copy);
        delete keep;
        Ovsys_PkgMgr_SetFailureDetail("the installed version of app %u cannot be kept aside", id);
        return kov_fail;
    }
    install->upgrade = reinterpret_cast<sOvPkgMgrUpgrade *>(keep);
    return kov_ok;
}

void Ovsys_PkgMgr_PutBackInstalled(sOvPkgMgrInstall *install) {
    sOvPkgMgrUpgradeCopy *keep = prv_upgrade_copy(install);
    if (!prv_put_back_entries(keep))
        OV_LOGE("The files of app %u cannot be put back", install->app_id);
    Ovsys_Appmgr_OnUpgradeError(install->app_id, &keep->records);
}

void Ovsys_PkgMgr_DropUpgradeCopy(sOvPkgMgrInstall *install, bool tidy_now) {
    sOvPkgMgrUpgradeCopy *keep = prv_upgrade_copy(install);
    if (!keep) return;
    // The records file goes first: a copy without it is a leftover, never brought back.
    prv_remove_if_there(keep->records_file);
    Ovsys_PkgMgr_Discard(keep->copy);
    // The folder of the copies goes with the last one (an upgrade runs at a time).
    if (tidy_now) Ov_Vfs_Rmdir(kUpgradeCopyFolder);
    delete keep;
    install->upgrade = nullptr;
}

void Ovsys_PkgMgr_TidyUpgradeCopies() {
    if (OvUtil_FileSystem_Exists(kUpgradeCopyFolder)) Ov_Vfs_Rmdir(kUpgradeCopyFolder);
}

void Ovsys_PkgMgr_RecoverUpgrades() {
    OvAppmgrInfo info;
    if (Ovsys_Appmgr_ReadInfo(&info) == kov_ok) {
        for (int32_t id = OvUtil_Bits128_FindNextSet(&info.upgrade, 1);
             id > 0 && id < (int32_t)kOvAppIdNone;
             id = OvUtil_Bits128_FindNextSet(&info.upgrade, id + 1)) {
            if (!OvUtil_Bits128_Test(&info.pending, (uint32_t)id)) continue;
            if (prv_recover_upgrade((uint32_t)id)) {
                OV_LOGI("The interrupted upgrade of app %d was undone", (int)id);
            } else {
                OV_LOGE("The interrupted upgrade of app %d cannot be undone", (int)id);
            }
        }
    }
    if (prv_remove_if_there(kUpgradeCopyFolder) != kov_ok)
        OV_LOGE("Staging: %s cannot be removed", kUpgradeCopyFolder);
}
