// App file transfer, outgoing side: files an app stages for the phone wait in its outgoing
// stage folder under a file id until the phone reports them complete or expired or the app
// takes them back; the app hears of each through its listener.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "appmgmt/ov_app_file_transfer.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "host/ov_app_file_transfer_hooks.h"
#include "host/sim/ov_sim_file_props.h"
#include "util/file/ovutil_crc_file.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovpub_file_stub.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/ovutil_path.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

// Keeps each staged file on disk with its id in the file's properties and treats the folders as
// the record: lookups, counts and listings scan them afresh, passing a small visitor to
// prv_scan_app or prv_scan_all. The id bitmap and the app count only mirror that record; Init
// rebuilds them, Ovpub_AppFileTransfer_StageOutbound adds to them and prv_remove_staged takes
// away. Unstaging, the phone's final answers and a restage under the same name all end in
// prv_remove_staged. The scans run under s_lock, which the public calls take and the scanning
// helpers expect to be held.
constexpr uint32_t kPathSize = 256;
// Rounds up to whole words: (800 + 31) / 32 = 25, one bit for each id.
constexpr uint32_t kBitmapWords = (kOvAppFileTransferIdMax + 31) / 32;
constexpr const char *kAppsFolder = "/system/approot";
constexpr const char *kStageSuffix = "outgoing/stage";
constexpr eOvStatus kNoName = (eOvStatus)43;

sOvVosMutex s_lock;
// Counts apps with at least one staged file, not the files. It has to change exactly when an app
// goes from none to one or from one to none.
uint8_t s_app_count = 0;
uint32_t s_ids[kBitmapWords];
// Starts at the highest id so that the first one handed out is 800 % 800 + 1 = 1.
uint16_t s_last_id = kOvAppFileTransferIdMax;
uint8_t s_mobile_notified = 0;
tOvAppFileTransferPeerRequest s_peer_request = nullptr;

void prv_lock() {
    if (Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppFileTransfer Outgoing Mutex", 0);
}

void prv_unlock() {
    if (Ov_Vos_MutexUnlock(&s_lock) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "AppFileTransfer Outgoing Mutex", 0);
}

// Ids start at 1 and bits at 0: id 1 is bit 0 of word 0, id 33 is bit 0 of word 1, and id 800 is
// bit 31 of word 24. An id of 0 would index outside the array, so ids are checked with
// prv_valid_id before they get here.
bool prv_id_used(uint16_t id) {
    return (s_ids[(id - 1) / 32] >> ((id - 1) % 32)) & 1;
}
void prv_mark(uint16_t id, bool used) {
    uint32_t bit = 1u << ((id - 1) % 32);
    if (used) {
        s_ids[(id - 1) / 32] |= bit;
    } else {
        s_ids[(id - 1) / 32] &= ~bit;
    }
}

// Takes 32 bits so that a caller can test a signed id before narrowing it: -1 becomes 4294967295
// and is refused.
bool prv_valid_id(uint32_t id) {
    return id >= 1 && id <= kOvAppFileTransferIdMax;
}

// The staging path of an app's file in the system's form, which every thread can use.
eOvStatus prv_stage_path(char *buffer, uint32_t app_id, const char *name) {
    return Ov_AppFileTransferOutgoing_MakePath(buffer, true, nullptr, app_id, name);
}

// One valid staged file found by a scan.
struct sStagedFile {
    uint32_t app_id;
    char name[kOvAppFileTransferNameMax + 1];
    uint16_t file_id;
};

// Called for every valid staged file; false stops the scan.
typedef bool (*tStagedVisitor)(const sStagedFile *file, void *context);

// Carries the visitor through the folder walk. The flag lets prv_scan_app tell its caller that the
// visitor ended the scan.
struct sAppScan {
    uint32_t app_id;
    tStagedVisitor visit;
    void *context;
    bool stopped;
};

bool prv_visit_file(const OvPubFileWalkEntry *entry, void *user_data) {
    sAppScan *scan = (sAppScan *)user_data;
    if (!S_ISREG(entry->status.st_mode)) return true;
    // A longer name would not fit sStagedFile and could not have been staged through
    // StageOutbound.
    if (strlen(entry->name) > kOvAppFileTransferNameMax) return true;
    char path[kPathSize];
    if (prv_stage_path(path, scan->app_id, entry->name) != kov_ok) return true;
    uint16_t id = 0;
    // A file without a valid id is passed over, so it is not counted, listed or found by any scan.
    // Returning true keeps one such file from ending the walk for the others.
    if (Ov_FileProps_GetFileId(Ov_FileProps_GetContext(), path, &id) != 0 || !prv_valid_id(id))
        return true;
    sStagedFile file;
    file.app_id = scan->app_id;
    snprintf(file.name, sizeof file.name, "%s", entry->name);
    file.file_id = id;
    if (!scan->visit(&file, scan->context)) {
        scan->stopped = true;
        return false;
    }
    return true;
}

// The valid staged files of one app in name order; false when its folder cannot be listed
// (an app without a staging folder has no files).
bool prv_scan_app(uint32_t app_id, tStagedVisitor visit, void *context, bool *stopped) {
    char folder[kPathSize];
    snprintf(folder, sizeof folder, "%s/%u/%s", kAppsFolder, app_id, kStageSuffix);
    sAppScan scan = {app_id, visit, context, false};
    if (stopped) *stopped = false;
    // Checked before the walk, because an app that has not staged anything has no such folder and
    // the walk's failure would be taken for an error.
    if (!OvUtil_FileSystem_IsDirectory(folder)) return true;
    if (Ovpub_File_scandir(folder, prv_visit_file, &scan) != 0) return false;
    if (stopped) *stopped = scan.stopped;
    return true;
}

// A failed listing and a visitor that has seen enough both end the walk with false, so the two are
// kept apart in flags.
struct sAllScan {
    tStagedVisitor visit;
    void *context;
    bool failed;
    bool stopped;
};

bool prv_visit_app(const OvPubFileWalkEntry *entry, void *user_data) {
    sAllScan *scan = (sAllScan *)user_data;
    // The frozen list, "list.dat", lies in the same folder as the app folders and is passed over
    // here.
    if (!S_ISDIR(entry->status.st_mode)) return true;
    char *end = nullptr;
    // strtoul reports overflow only through errno, which it does not clear on success, so an older
    // error would otherwise reject a good name.
    errno = 0;
    unsigned long id = strtoul(entry->name, &end, 10);
    // Only a name that is a number from 1 to below kOvAppIdNone counts as an app: "12" is scanned,
    // "12a" stops at the "a" and is skipped, and so is "0".
    if (errno || end == entry->name || *end != '\0' || id == 0 || id >= kOvAppIdNone) return true;
    bool stopped = false;
    if (!prv_scan_app((uint32_t)id, scan->visit, scan->context, &stopped)) {
        scan->failed = true;
        return false;
    }
    scan->stopped = stopped;
    return !stopped;
}

// Every app's valid staged files, apps in folder order; false when a folder cannot be listed.
bool prv_scan_all(tStagedVisitor visit, void *context) {
    sAllScan scan = {visit, context, false, false};
    if (Ovpub_File_scandir(kAppsFolder, prv_visit_app, &scan) != 0) return false;
    // A visitor that stops early still gives true, so callers look in their own context to learn
    // whether something was found.
    return !scan.failed;
}

bool prv_count_visit(const sStagedFile *, void *context) {
    (*(uint32_t *)context)++;
    return true;
}

bool prv_count_app(uint32_t app_id, uint32_t *out_count) {
    *out_count = 0;
    return prv_scan_app(app_id, prv_count_visit, out_count, nullptr);
}

struct sFind {
    uint16_t file_id;
    sStagedFile found;
    bool hit;
};

bool prv_find_visit(const sStagedFile *file, void *context) {
    sFind *find = (sFind *)context;
    if (file->file_id != find->file_id) return true;
    // The record is a local of prv_visit_file, so it is copied to outlive the scan. Callers can go
    // on using it even after they unlock.
    find->found = *file;
    find->hit = true;
    return false;
}

// Removes a staged file and tells its app: the id goes back to the pool.
eOvStatus prv_remove_staged(int32_t event, uint32_t app_id, const char *name, uint16_t file_id) {
    char path[kPathSize];
    eOvStatus status = prv_stage_path(path, app_id, name);
    if (status != kov_ok) {
        OV_LOGE("File path can't be created");
        return status;
    }
    if (Ov_Vfs_Remove(path) != 0) {
        OV_LOGE("The file %s can't be removed", path);
        return kov_fail;
    }
    OV_LOGD("Staged file [%s] removed", name);
    AppFileTransferEvent message = {event, file_id};
    // The result is not used, so a file is removed just the same when its app has no listener.
    Ov_AppFileTransfer_NotifyOutgoingEvent(app_id, &message);
    prv_mark(file_id, false);
    uint32_t left = 0;
    // Counted after the removal, so 0 means this was the app's last file. The check on s_app_count
    // keeps the unsigned byte from wrapping to 255.
    if (prv_count_app(app_id, &left) && left == 0 && s_app_count > 0) s_app_count--;
    Ov_AppFileTransfer_OnUnstaged(file_id, left);
    return kov_ok;
}

struct sRebuild {
    uint32_t last_app;
};

// The scan hands over all files of one app before the next app's, so comparing with the previous
// owner is enough: files of apps 3, 3 and 5 count as two apps.
bool prv_rebuild_visit(const sStagedFile *file, void *context) {
    sRebuild *rebuild = (sRebuild *)context;
    prv_mark(file->file_id, true);
    if (file->app_id != rebuild->last_app) {
        s_app_count++;
        rebuild->last_app = file->app_id;
    }
    return true;
}

struct sEnumerate {
    StagedFileEntry *entries;
    uint32_t max_count;
    uint32_t count;
};

bool prv_enumerate_visit(const sStagedFile *file, void *context) {
    sEnumerate *enumerate = (sEnumerate *)context;
    // Writes before it compares, so max_count must be at least 1; the public call checks that.
    StagedFileEntry &entry = enumerate->entries[enumerate->count++];
    // Clears the bytes behind the name too, so the app gets no leftovers in the unused part of the
    // entry.
    memset(&entry, 0, sizeof entry);
    snprintf(entry.name, sizeof entry.name, "%s", file->name);
    entry.file_id = file->file_id;
    // With max_count 2 the second entry makes this false, which ends the scan before a third could
    // be written.
    return enumerate->count < enumerate->max_count;
}

// The frozen list is gathered here and written in one piece: the list file lives below the
// read-only "/system/approot" prefix, which the record-array file refuses to write, and a whole
// replacement never leaves a torn list for the reader.
struct sFreeze {
    std::vector<AppFileTransferListRecord> records;
};

bool prv_freeze_visit(const sStagedFile *file, void *context) {
    sFreeze *freeze = (sFreeze *)context;
    AppFileTransferListRecord record;
    memset(&record, 0, sizeof record);
    OvUuid uuid;
    uint64_t build_id = 0;
    // An app whose identity cannot be read loses its records but not the list: returning true goes
    // on with the other files. The same holds below for a file whose size or checksum cannot be
    // had.
    if (Ovsys_Appmgr_GetAppUuid(file->app_id, &uuid) != kov_ok ||
        Ovsys_Appmgr_GetBuildIdWithSideloadBit(file->app_id, &build_id) != kov_ok) {
        OV_LOGE("Can't get application UUID or build_id");
        return true;
    }
    char path[kPathSize];
    uint64_t size = 0;
    uint32_t crc = 0;
    if (prv_stage_path(path, file->app_id, file->name) != kov_ok ||
        OvUtil_FileSystem_GetFileSize(path, &size) != 0 || !OvUtil_Crc32_File(path, &crc)) {
        OV_LOGE("File found, but path can't be created to compute crc");
        return true;
    }
    memcpy(record.uuid, uuid.bytes, sizeof record.uuid);
    record.build_id = build_id;
    record.file_id = file->file_id;
    snprintf(record.name, sizeof record.name, "%s", file->name);
    record.size = (uint32_t)size;
    record.crc = crc;
    freeze->records.push_back(record);
    return true;
}

// The caller may read the source: an app only what its own file access lets it read.
bool prv_may_read(const char *path) {
    if (Ov_AppId_IsSystem(Ov_Vos_ProcessGetCurrentId())) return true;
    return Ov_Vfs_CheckedAccess(path) == 0;
}

} // namespace

// A null request is allowed and turns the asking off, since staging tests the pointer before it
// calls.
void Ov_AppFileTransferOutgoing_SetPeerRequest(tOvAppFileTransferPeerRequest request) {
    s_peer_request = request;
}

eOvStatus Ov_AppFileTransferOutgoing_Init() {
    Ov_Vos_MutexCreate(&s_lock, "AppFileTransfer Outgoing Mutex");
    prv_lock();
    // The scan below only sets bits and counts up, so everything is reset first; a second Init
    // would otherwise add to the old counts.
    s_app_count = 0;
    memset(s_ids, 0, sizeof s_ids);
    s_last_id = kOvAppFileTransferIdMax;
    s_mobile_notified = 0;
    // Makes sure the apps folder exists, since a scan that cannot list it is fatal here.
    OvUtil_File_MkdirP(kAppsFolder, 0);
    // No folder with this id is ever scanned, so the first staged file always counts as a new app.
    sRebuild rebuild = {kOvAppIdNone};
    bool scanned = prv_scan_all(prv_rebuild_visit, &rebuild);
    prv_unlock();
    if (!scanned) OV_Assert_Fatal(__FILE__, __LINE__, __func__, "staged files scan", 0);
    return kov_ok;
}

void Ov_AppFileTransferOutgoing_Deinit() {
    Ov_Vos_MutexDelete(&s_lock);
}

// The buffer's size is not passed in, so it has to hold kPathSize bytes. The app id is checked in
// every form, even in those that leave it out of the path.
eOvStatus Ov_AppFileTransferOutgoing_MakePath(char *buffer, bool system_form, const char *folder,
                                              uint32_t app_id, const char *name) {
    if (!buffer) return kov_invalid_param;
    if (!name) return kNoName;
    if (app_id < 1 || app_id >= kOvAppIdNone) {
        OV_LOGE("Invalid application identifier");
        return kov_fail;
    }
    buffer[0] = '\0';
    uint32_t status;
    if (!system_form) {
        strcpy(buffer, "/outgoing/stage");
    } else if (folder) {
        strcpy(buffer, "/system");
        status = OvUtil_Path_Join(buffer, kPathSize, folder, kPathSize);
        if (status != kov_ok) return (eOvStatus)status;
    } else {
        char id[16];
        snprintf(id, sizeof id, "%u", app_id);
        strcpy(buffer, "/system");
        // App 5 and "a.txt" give "/system/approot/5/outgoing/stage/a.txt", built one part at a
        // time so that each join can report its own failure.
        const char *parts[] = {"approot", id, kStageSuffix};
        for (const char *part : parts) {
            status = OvUtil_Path_Join(buffer, kPathSize, part, kPathSize);
            if (status != kov_ok) return (eOvStatus)status;
        }
    }
    return (eOvStatus)OvUtil_Path_Join(buffer, kPathSize, name, kPathSize);
}

// Works as a chain: each step runs only while status is kov_ok, so a failure falls through to the
// one unlock at the end. Once the arguments have passed, *out_file_id is 0 unless the file was
// staged.
eOvStatus Ovpub_AppFileTransfer_StageOutbound(const char *source_path, const char *name,
                                              uint16_t *out_file_id) {
    if (!source_path || !source_path[0] || !name || !name[0] || !out_file_id ||
        strlen(name) > kOvAppFileTransferNameMax || !OvUtil_Path_IsPlainName(name))
        return kov_invalid_param;
    // An app hands on only what it may read itself.
    if (!prv_may_read(source_path)) return kov_invalid_param;
    *out_file_id = 0;
    uint32_t app_id = Ov_Vos_ProcessGetCurrentId();
    prv_lock();
    uint32_t staged = 0;
    eOvStatus status = kov_ok;
    char path[kPathSize];
    if (!prv_count_app(app_id, &staged)) {
        OV_LOGE("Stage scan failed unexpectedly");
        status = kov_fail;
    } else if ((status = prv_stage_path(path, app_id, name)) != kov_ok) {
        OV_LOGE("New file path can't be created");
    } else if (OvUtil_FileSystem_Exists(path)) {
        OV_LOGD("Staged file with the same name exists");
        uint16_t old_id = 0;
        // The old file's id is needed to free its bit and to name the file in the event. Without a
        // valid one the file is left alone and staging fails.
        if (Ov_FileProps_GetFileId(Ov_FileProps_GetContext(), path, &old_id) != 0 ||
            !prv_valid_id(old_id)) {
            OV_LOGE("Duplicated invalid outgoing staged file found. Could not delete it");
            status = kov_fail;
        } else {
            status = prv_remove_staged(kOvAppFileTransferRemoved, app_id, name, old_id);
            if (status != kov_ok) {
                OV_LOGE("Duplicated outgoing staged file found. Could not delete it");
            } else if (staged > 0) {
                // Follows the removal without another scan. An app with 20 files can therefore
                // replace one, as 19 is below the limit. If the replaced file was its only one,
                // prv_remove_staged has lowered s_app_count, and staged == 0 raises it again
                // below.
                staged--;
            }
        }
    }
    if (status == kov_ok && staged >= kOvAppFileTransferStagedMax) {
        OV_LOGE("Application already reached the maximum number of staged files");
        // The limit of 40 apps matters only to an app with nothing staged; one that has a file is
        // already counted in s_app_count.
        status = kov_buffer_too_small;
    } else if (status == kov_ok && staged == 0 && s_app_count >= kOvAppFileTransferAppsMax) {
        OV_LOGE("The maximum number of applications which can stage files is already reached");
        status = kov_no_mem;
    }
    uint16_t id = 0;
    if (status == kov_ok) {
        // The next free id after the last one handed out, wrapping from 800 to 1.
        for (uint16_t candidate = s_last_id % kOvAppFileTransferIdMax + 1; candidate != s_last_id;
             candidate = candidate % kOvAppFileTransferIdMax + 1) {
            if (!prv_id_used(candidate)) {
                id = candidate;
                break;
            }
        }
        // A full circle without a free id leaves 0, which is not a valid id.
        if (id == 0) {
            OV_LOGE("Invalid file_id found");
            status = kov_fail;
        }
    }
    if (status == kov_ok && OvUtil_FileSystem_EnsureDirectory(path) != kov_ok) {
        OV_LOGE("Could not ensure that parent directory exists");
        status = kov_fail;
    }
    if (status == kov_ok && Ov_Vfs_CopyFile(source_path, path) != kov_ok) {
        OV_LOGE("Could not copy the file to staging directory");
        // Takes away what a broken copy may have left under the name.
        Ov_Vfs_Remove(path);
        status = kov_fail;
    }
    if (status == kov_ok && Ov_FileProps_SetFileId(Ov_FileProps_GetContext(), path, id) != 0) {
        OV_LOGE("Could not set file_id in file properties");
        // A file left here without an id would be skipped by the scans, yet it would still hold
        // its name, and the next attempt to stage that name would fail on it.
        Ov_Vfs_Remove(path);
        status = kov_fail;
    }
    if (status == kov_ok) {
        // Nothing in memory changes until the file and its id are on disk, so the failures above
        // have no bookkeeping to undo.
        prv_mark(id, true);
        if (staged == 0) s_app_count++;
        s_last_id = id;
        *out_file_id = id;
        OV_LOGD("File %s was successfully staged [file-id = %d]", source_path, (int)id);
        Ov_AppFileTransferOutgoing_NotifyMobile();
        Ov_AppFileTransfer_OnStaged(app_id, id, (uint8_t)(staged + 1));
        // Runs with s_lock held, so the request should not wait for another thread that needs this
        // lock.
        if (s_peer_request) s_peer_request(id, (int32_t)app_id, path, name);
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_AppFileTransferOutgoing_UnstageFile(uint16_t file_id) {
    if (!prv_valid_id(file_id)) return kov_invalid_param;
    uint32_t app_id = Ov_Vos_ProcessGetCurrentId();
    prv_lock();
    sFind find = {file_id, {}, false};
    eOvStatus status;
    // Only the caller's own folder is searched, so an id that belongs to another app gives
    // kov_not_found.
    if (!prv_scan_app(app_id, prv_find_visit, &find, nullptr)) {
        OV_LOGE("Unstage file scan failed unexpectedly");
        status = kov_fail;
    } else if (!find.hit) {
        OV_LOGE("The file with file_id %d was not found", (int)file_id);
        status = kov_not_found;
    } else {
        status = prv_remove_staged(kOvAppFileTransferRemoved, app_id, find.found.name, file_id);
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_AppFileTransferOutgoing_EnumerateStagedFiles(uint32_t max_count,
                                                          StagedFileEntry *entries,
                                                          uint32_t *out_count) {
    if (max_count < 1 || max_count > kOvAppFileTransferEnumerateMax || !entries)
        return kov_invalid_param;
    prv_lock();
    // Entries are written straight into the caller's array as the scan goes, so a failed scan may
    // leave some filled in; *out_count is set only on success.
    sEnumerate enumerate = {entries, max_count, 0};
    bool scanned =
        prv_scan_app(Ov_Vos_ProcessGetCurrentId(), prv_enumerate_visit, &enumerate, nullptr);
    prv_unlock();
    if (!scanned) {
        OV_LOGE("Enumerate scan failed unexpectedly");
        return kov_fail;
    }
    if (out_count) *out_count = enumerate.count;
    return kov_ok;
}

eOvStatus Ov_AppFileTransferOutgoing_NotifyApplication(int32_t file_id, uint32_t event) {
    prv_lock();
    sFind find = {(uint16_t)file_id, {}, false};
    eOvStatus status = kov_ok;
    // Tests the full value, not the narrowed copy in find: 65537 would become 1 there and match
    // another file.
    if (!prv_valid_id((uint32_t)file_id)) {
        OV_LOGD("Notify application - file with file_id = %d was not found", (int)file_id);
    } else if (!prv_scan_all(prv_find_visit, &find)) {
        OV_LOGE("Notify application scan failed unexpectedly");
        status = kov_fail;
    } else if (!find.hit) {
        OV_LOGD("Notify application - file with file_id = %d was not found", (int)file_id);
    } else {
        // A start leaves the file staged, since the phone still has to read it. Complete, expired
        // and removed take it away and pass the same number on to the app.
        if (event == (uint32_t)kOvAppFileTransferStarted) {
            AppFileTransferEvent message = {kOvAppFileTransferStarted, file_id};
            Ov_AppFileTransfer_NotifyOutgoingEvent(find.found.app_id, &message);
        } else if (event >= (uint32_t)kOvAppFileTransferComplete &&
                   event <= (uint32_t)kOvAppFileTransferRemoved) {
            status = prv_remove_staged((int32_t)event, find.found.app_id, find.found.name,
                                       (uint16_t)file_id);
        } else {
            OV_LOGE("Invalid event received by notify application");
            status = kov_fail;
        }
        Ov_AppFileTransfer_OnDelivered(find.found.app_id, (uint16_t)file_id);
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_AppFileTransferOutgoing_HandleMobileAction(int32_t file_id, uint32_t action) {
    // Actions and events are numbered one apart: action 1 becomes event 2, complete, and action 2
    // becomes event 3, expired.
    if (action == 1) return Ov_AppFileTransferOutgoing_NotifyApplication(file_id, 2);
    if (action == 2) return Ov_AppFileTransferOutgoing_NotifyApplication(file_id, 3);
    if (action == 0) OV_LOGI("No valid action was received");
    return kOvAppFileTransferNoAction;
}

eOvStatus Ov_AppFileTransferOutgoing_NotifyMobile() {
    // StageOutbound calls this while it already holds s_lock, so the mutex has to let the same
    // thread take it twice.
    prv_lock();
    // The phone hears once that files wait; on the desktop the control peer is asked per file.
    s_mobile_notified = 1;
    prv_unlock();
    return kov_ok;
}

void Ov_AppFileTransferOutgoing_ClearMobileNotified() {
    prv_lock();
    s_mobile_notified = 0;
    prv_unlock();
}

uint32_t Ov_AppFileTransferOutgoing_FreezeList(const char **out_path) {
    if (out_path) *out_path = nullptr;
    prv_lock();
    sFreeze freeze;
    bool scanned = prv_scan_all(prv_freeze_visit, &freeze);
    // With no staged file the list is left as it was.
    bool failed = false;
    if (scanned && !freeze.records.empty() &&
        OvUtil_FileSystem_WriteFile(
            kOvAppFileTransferListPath, freeze.records.data(),
            (uint32_t)(freeze.records.size() * sizeof(AppFileTransferListRecord))) != kov_ok) {
        OV_LOGE("ArrayFs can't be reset");
        failed = true;
    }
    prv_unlock();
    if (!scanned || failed) {
        OV_LOGE("List freeze scan failed unexpectedly");
        return 0;
    }
    // A path with a count of 0 means there was nothing to list, while a null path means failure.
    if (out_path) *out_path = kOvAppFileTransferListPath;
    return (uint32_t)freeze.records.size();
}

// Covers the files of every app. FreezeList may report fewer, as it drops files whose details
// cannot be read.
uint32_t Ov_AppFileTransferOutgoing_GetCount() {
    prv_lock();
    uint32_t count = 0;
    bool scanned = prv_scan_all(prv_count_visit, &count);
    prv_unlock();
    if (!scanned) {
        OV_LOGE("Get count scan failed unexpectedly");
        return 0;
    }
    return count;
}

uint32_t Ov_AppFileTransferOutgoing_Read(int32_t file_id, uint32_t offset, void *buffer,
                                         uint32_t size) {
    if (!buffer || size == 0) return 0;
    prv_lock();
    sFind find = {(uint16_t)file_id, {}, false};
    // An invalid id skips the scan but counts as scanned, so it ends as "not found" below and not
    // as a scan error.
    bool scanned = !prv_valid_id((uint32_t)file_id) || prv_scan_all(prv_find_visit, &find);
    prv_unlock();
    if (!scanned) {
        OV_LOGE("Read scan failed unexpectedly");
        return 0;
    }
    if (!find.hit) {
        OV_LOGD("Read - file with file_id = %d was not found", (int)file_id);
        return 0;
    }
    // The lock is released by now, so a slow read does not hold up staging. If the file is removed
    // in the meantime, the open fails and the answer is 0.
    char path[kPathSize];
    if (prv_stage_path(path, find.found.app_id, find.found.name) != kov_ok) {
        OV_LOGE("File found, but path can't be created");
        return 0;
    }
    FILE *file = Ov_Vfs_Fopen(path, "rb");
    if (!file) {
        OV_LOGE("Could not open the file for reading");
        return 0;
    }
    if (fseek(file, (long)offset, SEEK_SET) != 0) {
        OV_LOGE("Could not seek to offset in the file");
        fclose(file);
        return 0;
    }
    // A read across the end comes back short: 10 bytes in the file, offset 8 and size 5 give 2.
    // From the end on it gives 0, the same answer as an error.
    uint32_t got = (uint32_t)fread(buffer, 1, size, file);
    fclose(file);
    return got;
}

eOvStatus Ov_AppFileTransferOutgoing_GetDetails(int32_t file_id, char *out_name,
                                                uint32_t *out_size) {
    // Either output may be null, but not both.
    if (!out_name && !out_size) return kov_invalid_param;
    prv_lock();
    sFind find = {(uint16_t)file_id, {}, false};
    bool scanned = !prv_valid_id((uint32_t)file_id) || prv_scan_all(prv_find_visit, &find);
    prv_unlock();
    if (!scanned) {
        OV_LOGE("Get details scan failed unexpectedly");
        return kov_fail;
    }
    if (!find.hit) {
        OV_LOGD("Get details - file with file_id = %d was not found", (int)file_id);
        return kov_not_found;
    }
    // Needs room for 65 bytes. The name is written before the size is looked up, so it may be
    // filled in even when the call then fails.
    if (out_name) snprintf(out_name, kOvAppFileTransferNameMax + 1, "%s", find.found.name);
    if (out_size) {
        char path[kPathSize];
        uint64_t size = 0;
        if (prv_stage_path(path, find.found.app_id, find.found.name) != kov_ok ||
            OvUtil_FileSystem_GetFileSize(path, &size) != 0)
            return kov_fail;
        *out_size = (uint32_t)size;
    }
    return kov_ok;
}
