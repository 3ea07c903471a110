// Switchboard record store: one file per record, reference counts, deferred deletion, notices.
#include "services/ov_switchboard_recordstore.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/sim/ov_sim_service_thread.h"
#include "host/sim/ov_sim_trace.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_router.h"
#include "services/ov_switchboard_scheduler.h"
#include "services/ov_switchboard_ttl_private.h"
#include "services/ov_switchboard_util_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr uint32_t kPathSize = 1024;
// A single delete request may name at most as many ids as there are reference slots.
constexpr uint32_t kMaxDeleteCount = kOvSwbRefSlots;

// Error trace codes.
constexpr uint32_t kTraceRemoveFailed = 257;
constexpr uint32_t kTraceRefDeleteFailed = 258;
constexpr uint32_t kTraceMarkerClearFailed = 259;
constexpr uint32_t kTraceOpenFailed = 260;

// Guards the slots, the record files and the markers. The functions below call each other with it
// held, as saving does with checking, so it has to allow nested locking by the same thread.
sOvVosMutex s_lock; // "switchboard_data"
bool s_lock_made = false;
uint32_t s_cleanup_timer = 0;
bool s_timer_made = false;
// A record id of 0 marks a free slot. The table exists in memory only and is refilled by the start
// scan; a record file without a slot cannot be opened or visited.
OvSwbRefCount s_refs[kOvSwbRefSlots];

// Indexed by the owner number, so the order of the names is significant and a new owner needs its
// name at the matching place.
const char *const kOwnerNames[] = {
    "init",
    "scheduler",
    "popup mgr",
    "comms",
    "mfgcmd",
    "recordstore",
    "router",
    "dataaccess",
    "util",
    "endpoint_response",
    "endpoint_record_delete",
    "ttl",
    "notification_center",
    "ancs",
    "endpoint_ancs",
    "endpoint_notif_dismiss_all",
    "endpoint_device_generated_response",
    "endpoint_app_launch",
    "voice_assistant",
};

const char *const kTraceOpNames[] = {
    "created",
    "deleted",
    "delete requested",
    "refcount created",
    "refcount increased",
    "refcount decreased",
    "refcount deleted",
};

// The decimal id is the whole file name, and the folder scan turns it back into the id. The buffer
// must hold kPathSize bytes, as the size is not passed in.
void prv_record_path(char *path, uint32_t record_id) {
    snprintf(path, kPathSize, "%s/%u", kOvSwbRecordDir, record_id);
}

void prv_marker_path(char *path, uint32_t record_id) {
    snprintf(path, kPathSize, "%s/%u", kOvSwbDeletePendingDir, record_id);
}

bool prv_exists(const char *path) {
    struct stat st;
    return Ov_Vfs_Stat(path, &st) == 0;
}

// The record ids of the regular files in a folder, in file-name order. False when the folder
// cannot be read.
bool prv_list_ids(const char *folder, std::vector<uint32_t> *ids) {
    DIR *dir = Ov_Vfs_Opendir(folder);
    if (!dir) return false;
    // The names are gathered and the folder is closed before any id is returned, so callers may
    // remove files while they walk the list. The order is that of text: "10" comes before "9".
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir)) {
        char path[kPathSize];
        snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
        struct stat st;
        if (Ov_Vfs_Stat(path, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        char *end = nullptr;
        errno = 0;
        // The first character is tested because strtoull would also take leading blanks and signs,
        // and "-1" would then turn into a huge number.
        unsigned long long id =
            name[0] >= '0' && name[0] <= '9' ? strtoull(name.c_str(), &end, 10) : 0;
        // Id 0 is excluded because it means a free slot. "4294967296" is skipped too, since it
        // would be cut to 0 in 32 bits.
        if (id == 0 || id > UINT32_MAX || errno != 0) {
            OV_LOGD("Skipping non-record file [%s]", name.c_str());
            continue;
        }
        ids->push_back((uint32_t)id);
    }
    return true;
}

// Call with the lock held; the pointer is good only until the lock is released. Without the test
// for 0 the search would return the first free slot as if it were a record.
OvSwbRefCount *prv_slot(uint32_t record_id) {
    if (record_id == 0) return nullptr;
    for (OvSwbRefCount &slot : s_refs) {
        if (slot.record_id == record_id) return &slot;
    }
    return nullptr;
}

// The marker is an empty file whose name alone carries the request. Being on disk, it outlives a
// restart, and creating it twice does no harm.
eOvStatus prv_create_marker(uint32_t record_id) {
    char path[kPathSize];
    prv_marker_path(path, record_id);
    FILE *marker = Ov_Vfs_Fopen(path, "w");
    if (!marker) return kov_fail;
    fclose(marker);
    return kov_ok;
}

// Queues the clean-up for the service thread, so whoever asks for it does not have records removed
// in the middle of its own work.
eOvStatus prv_post_cleanup() {
    return Ov_Vos_MsgQueueSend(Ovsys_ServiceThread_GetQueue(0), kov_msg_switchboard_store,
                               kOvSwbStoreMsgCleanup, 0, nullptr, 0);
}

// Declared ahead because the clean-up and the notices call each other. This ends by itself: only
// the start notice runs a clean-up, and the clean-up sends only deletion notices.
eOvStatus prv_cleanup_recordstore();

// Tells the section cache, the clean-up (at start), the scheduler and the router, in this
// order. Their failures are only logged: the change has happened either way.
eOvStatus prv_handle_recordstore_change(uint32_t change, uint32_t record_id) {
    // The section cache comes first, so that the scheduler and the router are told only after it
    // has handled the change.
    eOvStatus status = Ov_Switchboard_DataAccess_HandleRecordStoreChange(change, record_id);
    if (status != kov_ok)
        OV_LOGW("DataAccess reported error while handling change event, err=%d", (int)status);
    if (change == kov_swb_change_started) {
        status = prv_cleanup_recordstore();
        if (status != kov_ok) {
            OV_LOGW("Unable to prv_cleanup_recordstore(), change_type: %d, status: %d", (int)change,
                    (int)status);
        }
    }
    status = Ov_Switchboard_Scheduler_HandleRecordStoreChange(change, record_id);
    if (status != kov_ok)
        OV_LOGW("Scheduler reported error while handling change event, err=%d", (int)status);
    status = Ov_SwitchboardRouter_HandleRecordStoreChange(change, record_id);
    if (status != kov_ok)
        OV_LOGW("Router reported error while handling change event, err=%d", (int)status);
    return kov_ok;
}

// Expired records first, then the delete-pending records nobody references any more.
eOvStatus prv_cleanup_recordstore() {
    // Held over the whole run, so that no other thread can take a reference between the count
    // query and the removal.
    Ov_Switchboard_Lock();
    eOvStatus status = Ov_Switchboard_Ttl_RemoveExpired(nullptr);
    if (status != kov_ok) OV_LOGD("TTL sweep ended with status %d", (int)status);
    // Listed after the expiry sweep, so that a marker the sweep may leave is handled in this same
    // run.
    std::vector<uint32_t> markers;
    if (!prv_list_ids(kOvSwbDeletePendingDir, &markers)) {
        Ov_Switchboard_Unlock();
        return kov_fail;
    }
    for (uint32_t id : markers) {
        int32_t count = 0;
        eOvStatus query = RefCount_Query(id, &count);
        // A marker whose record has no slot is passed over here. It stays on disk until the next
        // start scan, which does not ask for a count.
        if (query != kov_ok) {
            OV_LOGD("Unable to query refcount: record_id: %u, status: %d", id, (int)query);
            continue;
        }
        // Somebody still uses the record. The release that brings the count to 0 sees the marker
        // and posts another clean-up.
        if (count != 0) continue;
        Ov_Switchboard_RecordStore_RemoveRecord(id, kov_swb_owner_recordstore);
        prv_handle_recordstore_change(kov_swb_change_deleted, id);
    }
    Ov_Switchboard_Unlock();
    return kov_ok;
}

// The start scan: markers left from the last run are carried out, then every record file is
// validated and loaded; what fails goes.
void prv_start_scan() {
    Ov_Switchboard_Lock();
    // Markers are dealt with before the records are listed, so a record that was waiting for
    // deletion is normally gone by then and is not loaded again. No count is asked for, because
    // references from the last run do not survive it.
    std::vector<uint32_t> markers, records;
    if (prv_list_ids(kOvSwbDeletePendingDir, &markers)) {
        for (uint32_t id : markers)
            Ov_Switchboard_RecordStore_RemoveRecord(id, kov_swb_owner_recordstore);
    }
    bool readable = prv_list_ids(kOvSwbRecordDir, &records);
    for (uint32_t id : records) {
        // The check also refuses expired records, so they disappear here and never get a slot.
        eOvStatus status = Ov_Switchboard_RecordStore_CheckRecord(id);
        if (status != kov_ok) {
            OV_LOGE("Record validation failed");
        } else {
            status = RefCount_Create(id);
            if (status != kov_ok) OV_LOGE("Ref count creation failed");
        }
        if (status != kov_ok) {
            OV_LOGE("Failure during scan, err=%d, removing record %u", (int)status, id);
            Ov_Switchboard_RecordStore_RemoveRecord(id, kov_swb_owner_recordstore);
        }
    }
    // Released before the start notice, which takes the lock again by itself for the clean-up.
    // When the record folder could not be read, no start notice is sent at all.
    Ov_Switchboard_Unlock();
    if (!readable) {
        OV_LOGE("Failed to scan switchboard record store, err=%d", (int)kov_fail);
        return;
    }
    // The id is 0 because the start concerns the store as a whole and not one record.
    eOvStatus status = prv_handle_recordstore_change(kov_swb_change_started, 0);
    if (status != kov_ok)
        OV_LOGE("Failed to notify clients of record store started, err=%d", (int)status);
}

// Filled while the configurations are walked. If a record has several TTL configurations, the last
// one read counts.
struct sTtlCheck {
    bool found;
    TtlConfiguration ttl;
};

bool prv_read_ttl_body(uint32_t type, pb_istream_t *body, void *user) {
    // Other bodies are accepted unread; the part reader skips whatever a handler leaves.
    if (type != kov_swb_type_ttl) return true;
    sTtlCheck *check = (sTtlCheck *)user;
    TtlConfiguration ttl = TtlConfiguration_init_default;
    if (!pb_decode(body, TtlConfiguration_fields, &ttl)) return false;
    check->found = true;
    check->ttl = ttl;
    return true;
}

bool prv_visit_ttl(pb_istream_t *part, bool is_section, void *user) {
    // A null buffer makes pb_read discard the bytes, so the section is consumed without being
    // looked at. Expiry is sought in configurations only.
    if (is_section) return pb_read(part, nullptr, part->bytes_left);
    sOvSwbPart info;
    // Namespace 0 switches the swbid check off, which is enough here because the record has passed
    // the full validation just before.
    if (!Ov_Switchboard_ReadPart(part, 0, prv_read_ttl_body, user, &info)) {
        PB_RETURN_ERROR(part, "bad configuration");
    }
    return true;
}

// The record's own expiry: 0 while it lives, 7 when it expired or must expire and cannot, 3 when
// its configurations cannot be read.
eOvStatus prv_check_ttl(FILE *file, uint32_t size, uint32_t record_id, const char *path) {
    // The validation has read the file to its end, so it must be rewound before the second
    // decoding.
    if (fseek(file, 0, SEEK_SET) != 0) return kov_fail;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, size, &stream);
    sTtlCheck check = {};
    if (!Ov_Switchboard_DecodeRecord(&stream, prv_visit_ttl, &check, nullptr)) {
        OV_LOGE("Failed to parse record: [%s]", path);
        return kov_fail;
    }
    if (!check.found) return kov_ok;
    // Without an expiry time the kind decides: kind 2 is refused, any other kind lives on without
    // a limit.
    if (!check.ttl.has_expiry_time) return check.ttl.kind == 2 ? kov_invalid_handle : kov_ok;
    // The expiry second itself counts as expired: with an expiry time of 1000 the record lives at
    // 999 and is refused at 1000.
    if ((uint64_t)Ov_Vos_TimeGetUtc(nullptr) >= check.ttl.expiry_time) {
        OV_LOGI("Record %u is expired", record_id);
        return kov_invalid_handle;
    }
    return kov_ok;
}

} // namespace

// Taking the lock before the store was initialised is fatal. Locks nest, so every return path has
// to give back exactly the ones it took.
void Ov_Switchboard_Lock() {
    OV_ASSERT_FATAL(s_lock_made && Ov_Vos_MutexLock(&s_lock, kOvVosWaitForever) == kov_ok);
}

void Ov_Switchboard_Unlock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(&s_lock) == kov_ok);
}

const char *Ov_Switchboard_OwnerName(uint32_t owner) {
    return owner < sizeof kOwnerNames / sizeof kOwnerNames[0] ? kOwnerNames[owner] : "unknown";
}

const char *Ov_Switchboard_TraceOpName(uint32_t operation) {
    return operation < sizeof kTraceOpNames / sizeof kTraceOpNames[0] ? kTraceOpNames[operation]
                                                                      : "unknown";
}

eOvStatus Ov_Switchboard_RecordStore_Init() {
    // The lock and the timer outlive a second start (tests start the store again and again).
    if (!s_lock_made) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "switchboard_data") == kov_ok);
        s_lock_made = true;
    }
    // The folders and the empty table are prepared before the scan is posted, so that the scan
    // finds both in place whenever the service thread gets to it.
    Ov_Switchboard_Lock();
    OvUtil_File_EnsureDir(kOvSwbRecordDir);
    OvUtil_File_EnsureDir(kOvSwbDeletePendingDir);
    RefCount_Init();
    Ov_Switchboard_Unlock();

    uint32_t queue = Ovsys_ServiceThread_GetQueue(0);
    // The scan is only posted, so this function returns before old records are loaded. Clients
    // learn that the store is ready from the start notice.
    eOvStatus status = Ov_Vos_MsgQueueSend(queue, kov_msg_switchboard_store, kOvSwbStoreMsgScan,
                                           Ov_Vos_TimeGetMs(), nullptr, 0);
    if (status != kov_ok) {
        OV_LOGE("RecordStore cannot post the start scan, status = %d", (int)status);
        return status;
    }
    if (!s_timer_made) {
        // The timer reports to the same queue as the scan, so its clean-ups are handled there as
        // messages too. Its message carries the store's number as the subtype.
        status = Ov_Vos_TimerCreate(&s_cleanup_timer, (int32_t)queue, kov_msg_switchboard_store);
        if (status != kov_ok) {
            OV_LOGE("RecordStore cannot create timer, status = %d", (int)status);
            return status;
        }
        s_timer_made = true;
    }
    // Armed again on every initialisation, also when the timer already existed, with a period of
    // one day.
    status = Ov_Vos_TimerEnableRelClock(s_cleanup_timer, kov_Day);
    if (status != kov_ok)
        OV_LOGE("RecordStore cannot start periodic timer, status = %d", (int)status);
    return status;
}

eOvStatus Ov_Switchboard_RecordStore_StoreRecord(uint32_t record_id, const void *data,
                                                 uint32_t length, uint32_t owner) {
    // The record's file appears whole or not at all: a kill while it is written leaves no
    // partial record for the next start to find.
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    eOvStatus status = kov_ok;
    // The test and the write happen under one lock, so two stores of the same id cannot both pass.
    // An existing record is left as it is.
    if (prv_exists(path)) {
        status = kov_already_exists;
    } else if (length > 0 && !data) {
        status = kov_invalid_param;
    } else if (OvUtil_FileSystem_WriteFile(path, data, length) != kov_ok) {
        status = kov_fail;
    }
    // From here on the save cleans up after itself: if the record is refused, it removes the file
    // just written. An empty record, for example, gets this far and fails its validation.
    if (status == kov_ok) status = Ov_Switchboard_RecordStore_SaveRecord(record_id, owner);
    Ov_Switchboard_Unlock();
    return status;
}

// Begins a record that arrives in pieces: create it, append the data, then save it. Until the save
// it has no slot, so walks over the store pass it by.
eOvStatus Ov_Switchboard_RecordStore_CreateRecord(uint32_t record_id) {
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    eOvStatus status = kov_ok;
    if (prv_exists(path)) {
        status = kov_already_exists;
    } else if (FILE *file = Ov_Vfs_Fopen(path, "w")) {
        fclose(file);
    } else {
        status = kov_fail;
    }
    Ov_Switchboard_Unlock();
    return status;
}

eOvStatus Ov_Switchboard_RecordStore_AppendRecord(uint32_t record_id, const void *data,
                                                  uint32_t length) {
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    eOvStatus status = kov_ok;
    // This mode neither creates nor truncates, so appending works only after the record was
    // created and keeps what is already there.
    FILE *file = Ov_Vfs_Fopen(path, "r+");
    if (!file) {
        status = kov_not_found;
    } else {
        if (fseek(file, 0, SEEK_END) != 0 ||
            (length > 0 && fwrite(data, 1, length, file) != length)) {
            status = kov_fail;
        }
        // Buffered bytes may reach the file only on closing, so a failure here is a failed write
        // as well.
        if (fclose(file) != 0) status = kov_fail;
    }
    Ov_Switchboard_Unlock();
    return status;
}

// Turns a complete file into a live record: check, slot, notice, count of cached sections. Save a
// record once only: a second save finds the slot taken, gets the already-exists status and ends in
// the branch that removes the record.
eOvStatus Ov_Switchboard_RecordStore_SaveRecord(uint32_t record_id, uint32_t owner) {
    Ov_Switchboard_Lock();
    eOvStatus status = Ov_Switchboard_RecordStore_CheckRecord(record_id);
    if (status != kov_ok) {
        OV_LOGE("Record validation failed");
    } else {
        status = RefCount_Create(record_id);
        // A full table is met in two stages. The first clean-up frees slots of expired records and
        // of unreferenced ones waiting for deletion; only if that frees none is the oldest record
        // given up. Other errors are not retried.
        if (status == kov_no_mem) {
            OV_LOGW("Unable to RefCount_Create(%u, %s), cleaning the record store and retrying...",
                    record_id, Ov_Switchboard_OwnerName(owner));
            prv_cleanup_recordstore();
            status = RefCount_Create(record_id);
        }
        if (status == kov_no_mem) {
            OV_LOGW("Unable to RefCount_Create(%u, %s), evicting the oldest record and retrying...",
                    record_id, Ov_Switchboard_OwnerName(owner));
            Ov_Switchboard_Ttl_EvictOldest();
            // Runs again after the eviction, so that a deletion which was only marked is carried
            // out before the last attempt.
            prv_cleanup_recordstore();
            status = RefCount_Create(record_id);
        }
        if (status == kov_no_mem) {
            OV_LOGE("Cannot RefCount_Create(%u, %s) due to kov_no_mem (this shouldn't happen!!)",
                    record_id, Ov_Switchboard_OwnerName(owner));
        }
        if (status != kov_ok) OV_LOGE("Ref count creation failed: status: %d", (int)status);
    }
    if (status != kov_ok) {
        OV_LOGE("Failure during save, err=%d, removing record %u", (int)status, record_id);
        // The file goes too, since a record that failed here must not be picked up by a later
        // scan. No notice is sent, as nobody has been told of the record yet.
        Ov_Switchboard_RecordStore_RemoveRecord(record_id, kov_swb_owner_recordstore);
        Ov_Switchboard_Unlock();
        return status;
    }

    // Must precede the count below, because it is this notice that lets the section cache take in
    // the record. The lock stays held, so no other thread can delete the record in between.
    prv_handle_recordstore_change(kov_swb_change_added, record_id);
    uint32_t sections = 0;
    status = Ov_Switchboard_Util_CountSections(record_id, &sections);
    char path[kPathSize];
    prv_record_path(path, record_id);
    uint64_t size = 0;
    if (status == kov_ok && OvUtil_FileSystem_GetFileSize(path, &size) != 0) status = kov_fail;
    Ov_Trace_RecordEvent(record_id, owner, sections);
    if (status == kov_not_found) {
        // The record passed validation but none of its parts reached the section cache (a body
        // beyond the cacheable range, a swbid another record holds, or no parts at all): nobody
        // could ever reach it, and its reference slot would be held for good.
        OV_LOGE("Record %u has no cached sections, removing it", record_id);
        // Goes through the delete path and not the bare removal, because the clients have already
        // heard of the addition and need the matching deletion notice. The caller still gets the
        // not-found status.
        Ov_Switchboard_RecordStore_DeleteRecord(record_id, kov_swb_owner_recordstore);
    }
    Ov_Switchboard_Unlock();
    return status;
}

// Judges the file alone and needs no slot, so it can run before the record is counted. The steps
// build on each other: size, format, id, expiry; the first failure ends the check.
eOvStatus Ov_Switchboard_RecordStore_CheckRecord(uint32_t record_id) {
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    FILE *file = Ov_Vfs_Fopen(path, "rb");
    if (!file) {
        Ov_Trace_ErrorEvent(kTraceOpenFailed, &record_id, sizeof record_id);
        OV_LOGE("Failed to open record [%s]", path);
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    eOvStatus status = kov_ok;
    uint64_t size = 0;
    // The stream counts its bytes in 32 bits, so a larger file cannot be described to it.
    if (OvUtil_FileSystem_GetStreamSize(file, &size) != 0 || size > UINT32_MAX) {
        status = kov_fail;
        OV_LOGE("get record size failed with %u", (unsigned)status);
    }
    if (status == kov_ok) {
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, (uint32_t)size, &stream);
        uint32_t parsed = 0;
        // The expected namespace comes from the file name. An id below 1073741824, such as 5,
        // gives namespace 0, which the validation rejects before reading anything.
        status =
            Ov_Switchboard_ValidateRecord(Ov_Switchboard_Namespace(record_id), &stream, &parsed);
        if (status != kov_ok) {
            OV_LOGE("validation failed with %u", (unsigned)status);
        } else if (parsed != record_id) {
            // The validation accepts any id of the right namespace, so a file whose content names
            // another record has to be caught here.
            OV_LOGE("Parsed record ID [%u] != record ID [%u]", parsed, record_id);
            status = kov_invalid_handle;
        }
    }
    if (status == kov_ok) {
        status = prv_check_ttl(file, (uint32_t)size, record_id, path);
        if (status != kov_ok) OV_LOGE("TTL check failed");
    }
    fclose(file);
    Ov_Switchboard_Unlock();
    return status;
}

// Removes without asking for the count and without telling anyone; callers check the references
// and send the notice themselves where these matter. The marker goes last, so if the device stops
// halfway, the next start finds it and finishes the work.
void Ov_Switchboard_RecordStore_RemoveRecord(uint32_t record_id, uint32_t owner) {
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    // A missing file is no error: the slot and the marker still have to be cleared, for instance
    // when an earlier run stopped after removing the file.
    if (prv_exists(path)) {
        int result = Ov_Vfs_Remove(path);
        if (result != 0) {
            Ov_Trace_ErrorEvent(kTraceRemoveFailed, &record_id, sizeof record_id);
            OV_LOGE("Unable to remove file: %s, result: %d", path, result);
            // A later clean-up tries again.
            prv_create_marker(record_id);
            // Leaves the slot in place, because the record still exists and the clean-up needs its
            // count to find it again.
            Ov_Switchboard_Unlock();
            return;
        }
    }
    eOvStatus status = RefCount_Delete(record_id, owner);
    // Not found is normal here, as records refused by the start scan or by a save may never have
    // had a slot.
    if (status != kov_ok && status != kov_not_found) {
        Ov_Trace_ErrorEvent(kTraceRefDeleteFailed, &record_id, sizeof record_id);
        OV_LOGE("Unable to delete refcount: %u, status: %d", record_id, (int)status);
    }
    prv_marker_path(path, record_id);
    if (prv_exists(path)) {
        int result = Ov_Vfs_Remove(path);
        if (result != 0) {
            Ov_Trace_ErrorEvent(kTraceMarkerClearFailed, &record_id, sizeof record_id);
            OV_LOGE("Unable to clear deletepending flag: %u, status: %d", record_id, result);
        }
    }
    Ov_Trace_RefcountEvent(record_id, owner, kov_swb_trace_deleted);
    Ov_Switchboard_Unlock();
}

eOvStatus Ov_Switchboard_RecordStore_DeleteRecord(uint32_t record_id, uint32_t owner) {
    return Ov_Switchboard_RecordStore_DeleteRecords(&record_id, 1, owner);
}

eOvStatus Ov_Switchboard_RecordStore_DeleteRecords(const uint32_t *record_ids, uint32_t count,
                                                   uint32_t owner) {
    if (count > kMaxDeleteCount || (count > 0 && !record_ids)) return kov_invalid_param;
    Ov_Switchboard_Lock();
    eOvStatus status = kov_ok;
    uint32_t removed = 0, last_removed = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t id = record_ids[i];
        int32_t references = 0;
        eOvStatus query = RefCount_Query(id, &references);
        // An unknown id ends the batch. The ids before it stay deleted or marked, and the ones
        // after it are not touched.
        if (query != kov_ok) {
            OV_LOGE("Unable to Query Refcount %u, status: %d", id, (int)query);
            status = query;
            break;
        }
        Ov_Trace_RefcountEvent(id, owner, kov_swb_trace_delete_requested);
        // A record in use is only marked, and this still counts as success, so a good status does
        // not mean that the file is gone already.
        if (references != 0) {
            if (prv_create_marker(id) != kov_ok) status = kov_fail;
            continue;
        }
        Ov_Switchboard_RecordStore_RemoveRecord(id, owner);
        removed++;
        last_removed = id;
    }
    // Records removed before a failing id are announced too, so that the section cache never
    // keeps rows of a record that is gone.
    if (removed > 0) {
        // One removed record is announced by its id, several by a single notice with id 0. If
        // three ids are given and one of them is still referenced, two are removed and the notice
        // carries 0.
        uint32_t announced = removed == 1 ? last_removed : 0;
        eOvStatus change = prv_handle_recordstore_change(kov_swb_change_deleted, announced);
        if (change != kov_ok) {
            OV_LOGE("Unable to handle recordstore change (delete): %u, status: %d", announced,
                    (int)change);
            // An earlier failure takes precedence over one from the notice.
            if (status == kov_ok) status = change;
        }
    }
    Ov_Switchboard_Unlock();
    return status;
}

eOvStatus Ov_Switchboard_RecordStore_ForEachRecord(tOvSwbRecordCallback callback, void *user,
                                                   uint32_t owner) {
    if (!callback) return kov_invalid_param;
    Ov_Switchboard_Lock();
    std::vector<uint32_t> ids;
    if (!prv_list_ids(kOvSwbRecordDir, &ids)) {
        Ov_Switchboard_Unlock();
        return kov_fail;
    }
    eOvStatus status = kov_ok;
    for (uint32_t id : ids) {
        // The list was made before the first callback, so a record that an earlier callback
        // deleted is still in it. Its slot is gone, and it is skipped.
        if (!prv_slot(id)) continue;
        // The reference protects the record during its callback. If the callback deletes this very
        // record, the count is 1, so it is only marked, and the release below then posts the
        // clean-up.
        RefCount_Take(id, owner);
        status = callback(id, user, owner);
        RefCount_Release(id, owner);
        if (status != kov_ok) break;
    }
    Ov_Switchboard_Unlock();
    // A callback stops the walk early with the end-of-iteration status, which the caller sees as
    // success; any other error is passed on. The lock is held during all callbacks.
    return status == kov_end_of_iteration ? kov_ok : status;
}

// On success the caller owns the open file and one reference. It must close the file and release
// the reference under the same owner, or the record can never be removed by a delete request.
eOvStatus Ov_Switchboard_RecordStore_OpenRecord(uint32_t record_id, FILE **out_file,
                                                uint32_t *out_size, uint32_t owner) {
    if (!out_file || !out_size) return kov_invalid_param;
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    FILE *file = Ov_Vfs_Fopen(path, "r");
    uint64_t size = 0;
    if (!file) {
        Ov_Switchboard_Unlock();
        return kov_fail;
    }
    if (OvUtil_FileSystem_GetStreamSize(file, &size) != 0 || size > UINT32_MAX) {
        fclose(file);
        Ov_Switchboard_Unlock();
        return kov_fail;
    }
    // Taken as the last step that can fail, so the earlier exits have no reference to return. A
    // file that was created but not yet saved has no slot and ends here as not found.
    eOvStatus status = RefCount_Take(record_id, owner);
    if (status != kov_ok) {
        fclose(file);
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    *out_file = file;
    *out_size = (uint32_t)size;
    Ov_Switchboard_Unlock();
    return kov_ok;
}

eOvStatus Ov_Switchboard_RecordStore_GetRecordTime(uint32_t record_id, uint32_t *out_seconds) {
    if (record_id == 0 || !out_seconds) return kov_invalid_param;
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    struct stat st;
    eOvStatus status = kov_ok;
    // The record's time is the modification time of its file, the one that touching a record
    // renews.
    if (Ov_Vfs_Stat(path, &st) != 0) {
        status = errno == ENOENT ? kov_not_found : kov_fail;
    } else {
        *out_seconds = (uint32_t)st.st_mtime;
    }
    Ov_Switchboard_Unlock();
    return status;
}

eOvStatus Ov_Switchboard_RecordStore_TouchRecord(uint32_t record_id) {
    if (record_id == 0) return kov_invalid_param;
    char path[kPathSize];
    prv_record_path(path, record_id);
    Ov_Switchboard_Lock();
    struct stat st;
    eOvStatus status = kov_ok;
    if (Ov_Vfs_Stat(path, &st) != 0) {
        status = errno == ENOENT ? kov_not_found : kov_fail;
    } else {
        // Only the time stamp changes: the record's bytes are never touched, so a kill cannot
        // leave a record that its next check refuses.
        char host[kOvVfsPathSize];
        // utimensat works on the host's file system and not through the device's, so the path is
        // translated first. The null times argument sets the stamps to the current time.
        Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
        if (utimensat(AT_FDCWD, host, nullptr, 0) != 0) status = kov_fail;
    }
    Ov_Switchboard_Unlock();
    return status;
}

// Asks the disk and not the table, so the answer is the same after a restart and also for records
// without a slot.
bool Ov_Switchboard_RecordStore_IsDeletePending(uint32_t record_id) {
    char path[kPathSize];
    prv_marker_path(path, record_id);
    Ov_Switchboard_Lock();
    bool pending = prv_exists(path);
    Ov_Switchboard_Unlock();
    return pending;
}

eOvStatus Ov_Switchboard_RecordStore_RequestCleanup() {
    return prv_post_cleanup();
}

void Ov_Switchboard_RecordStore_HandleMessage(int16_t type, int16_t subtype) {
    if (type == kov_msg_switchboard_store && subtype == kOvSwbStoreMsgScan) {
        prv_start_scan();
        return;
    }
    // A clean-up arrives in two forms: posted by the store, with the clean-up subtype, or from the
    // daily timer, where the store's number stands in the subtype. Any other message is fatal.
    bool cleanup = (type == kov_msg_switchboard_store && subtype == kOvSwbStoreMsgCleanup) ||
                   (type == kov_msg_timer && subtype == kov_msg_switchboard_store);
    OV_ASSERT_FATAL(cleanup);
    eOvStatus status = prv_cleanup_recordstore();
    if (status != kov_ok)
        OV_LOGE("prv_cleanup_recordstore reported error while cleaning, err=%d", (int)status);
}

// The form with four arguments; the parameter and the data are ignored, because the store's
// messages are told apart by type and subtype alone.
void Ov_SwitchboardRecordStore_HandleMessage(int16_t type, int16_t subtype, uint32_t,
                                             const uint8_t *) {
    Ov_Switchboard_RecordStore_HandleMessage(type, subtype);
}

void RefCount_Init() {
    Ov_Switchboard_Lock();
    // Forgets every slot, including counts still held. Records on disk stay out of reach until the
    // start scan gives them slots again.
    memset(s_refs, 0, sizeof s_refs);
    Ov_Switchboard_Unlock();
}

// A new slot starts at 0: being stored is not a reference in itself, so a record nobody has taken
// can be deleted at once.
eOvStatus RefCount_Create(uint32_t record_id) {
    if (record_id == 0) return kov_invalid_param;
    Ov_Switchboard_Lock();
    eOvStatus status = kov_no_mem;
    if (prv_slot(record_id)) {
        status = kov_already_exists;
    } else {
        for (OvSwbRefCount &slot : s_refs) {
            if (slot.record_id != 0) continue;
            slot = {record_id, 0};
            Ov_Trace_RefcountEvent(record_id, kov_swb_owner_recordstore,
                                   kov_swb_trace_refcount_created);
            status = kov_ok;
            break;
        }
    }
    Ov_Switchboard_Unlock();
    return status;
}

// Works only for records with a slot, so a record that was never saved, or is already removed,
// cannot be taken.
eOvStatus RefCount_Take(uint32_t record_id, uint32_t owner) {
    Ov_Switchboard_Lock();
    OvSwbRefCount *slot = prv_slot(record_id);
    if (slot) {
        slot->count++;
        Ov_Trace_RefcountEvent(record_id, owner, kov_swb_trace_refcount_increased);
    }
    Ov_Switchboard_Unlock();
    return slot ? kov_ok : kov_not_found;
}

eOvStatus RefCount_Release(uint32_t record_id, uint32_t owner) {
    Ov_Switchboard_Lock();
    OvSwbRefCount *slot = prv_slot(record_id);
    if (!slot) {
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    slot->count--;
    Ov_Trace_RefcountEvent(record_id, owner, kov_swb_trace_refcount_decreased);
    // Only the last release of a marked record asks for the clean-up, and it does so by message.
    // The slot therefore still exists when this returns, and the clean-up queries the count anew
    // in case the record was taken again.
    if (slot->count == 0 && Ov_Switchboard_RecordStore_IsDeletePending(record_id)) {
        eOvStatus status = prv_post_cleanup();
        if (status != kov_ok) OV_LOGE("Unable to post cleanup message: status: %d", (int)status);
    }
    Ov_Switchboard_Unlock();
    return kov_ok;
}

// Success with 0 means a live record without users, and not found means no such slot. In the
// second case the output is left unchanged, so look at the status first.
eOvStatus RefCount_Query(uint32_t record_id, int32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    Ov_Switchboard_Lock();
    OvSwbRefCount *slot = prv_slot(record_id);
    if (slot) *out_count = slot->count;
    Ov_Switchboard_Unlock();
    return slot ? kov_ok : kov_not_found;
}

// Clears the slot whatever its count is, so the decision that nobody needs the record has to be
// made before the call.
eOvStatus RefCount_Delete(uint32_t record_id, uint32_t owner) {
    Ov_Switchboard_Lock();
    OvSwbRefCount *slot = prv_slot(record_id);
    if (slot) {
        *slot = {0, 0};
        Ov_Trace_RefcountEvent(record_id, owner, kov_swb_trace_refcount_deleted);
    }
    Ov_Switchboard_Unlock();
    return slot ? kov_ok : kov_not_found;
}

void RefCount_Dump() {
    Ov_Switchboard_Lock();
    // Lists the used slots only. Each line also looks for the marker file, so the dump touches the
    // disk with the lock held.
    for (const OvSwbRefCount &slot : s_refs) {
        if (slot.record_id == 0) continue;
        OV_LOGA("Record_id: %u, refcount: %d %s", slot.record_id, (int)slot.count,
                Ov_Switchboard_RecordStore_IsDeletePending(slot.record_id) ? "(deletepending)"
                                                                           : "");
    }
    Ov_Switchboard_Unlock();
}
