// Switchboard record store: one file per record, reference counts, deferred deletion, notices.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vos/ov_status.h"

// Device folders of the records and of their delete-pending markers.
constexpr const char *kOvSwbRecordDir = "/system/switchboard/recordstore";
constexpr const char *kOvSwbDeletePendingDir = "/system/switchboard/recordstore/deletepending";

// At most this many records are loaded (have a reference slot) at a time.
constexpr uint32_t kOvSwbRefSlots = 30;

// Service-queue messages of the record store (class 95) and the subtype of its daily timer.
constexpr int16_t kOvSwbStoreMsgScan = 100;
constexpr int16_t kOvSwbStoreMsgCleanup = 101;

// On whose behalf a reference is taken or released; feeds the trace hooks and log texts only.
enum eOvSwbOwner : uint32_t {
    kov_swb_owner_init = 0,
    kov_swb_owner_scheduler = 1,
    kov_swb_owner_popup_mgr = 2,
    kov_swb_owner_comms = 3,
    kov_swb_owner_mfgcmd = 4,
    kov_swb_owner_recordstore = 5,
    kov_swb_owner_router = 6,
    kov_swb_owner_dataaccess = 7,
    kov_swb_owner_util = 8,
    kov_swb_owner_endpoint_response = 9,
    kov_swb_owner_endpoint_record_delete = 10,
    kov_swb_owner_ttl = 11,
    kov_swb_owner_notification_center = 12,
    kov_swb_owner_ancs = 13,
    kov_swb_owner_endpoint_ancs = 14,
    kov_swb_owner_endpoint_notif_dismiss_all = 15,
    kov_swb_owner_endpoint_device_generated_response = 16,
    kov_swb_owner_endpoint_app_launch = 17,
    kov_swb_owner_voice_assistant = 18,
};

// Reference trace operations.
enum eOvSwbTraceOp : uint32_t {
    kov_swb_trace_created = 0,
    kov_swb_trace_deleted = 1,
    kov_swb_trace_delete_requested = 2,
    kov_swb_trace_refcount_created = 3,
    kov_swb_trace_refcount_increased = 4,
    kov_swb_trace_refcount_decreased = 5,
    kov_swb_trace_refcount_deleted = 6,
};

// What changed in the store; the first argument of every change handler.
enum eOvSwbChange : uint32_t {
    kov_swb_change_added = 0,    // record id given
    kov_swb_change_replaced = 1, // record id given; handled like an addition
    kov_swb_change_deleted = 2,  // the record id, or 0 when several went at once
    kov_swb_change_started = 3,  // record id 0
};

// One slot of the reference table; record id 0 marks a free slot.
struct OvSwbRefCount {
    uint32_t record_id;
    int32_t count;
};

typedef eOvStatus (*tOvSwbRecordCallback)(uint32_t record_id, void *user, uint32_t owner);

// The "switchboard_data" lock over the files, the reference table and the section cache;
// recursive; a failure to lock or unlock is fatal.
void Ov_Switchboard_Lock();
void Ov_Switchboard_Unlock();

// Creates the lock (first call), makes sure both folders exist, clears the reference table,
// posts the start scan {95, 100} to the service queue and arms the daily clean-up timer {13, 95}.
eOvStatus Ov_Switchboard_RecordStore_Init();
// Create, append and save in one go; the first failure.
eOvStatus Ov_Switchboard_RecordStore_StoreRecord(uint32_t record_id, const void *data,
                                                 uint32_t length, uint32_t owner);
// An empty record file; 17 when it exists, 3 when it cannot be made.
eOvStatus Ov_Switchboard_RecordStore_CreateRecord(uint32_t record_id);
// 14 when the file is missing, 3 when seeking or writing fails.
eOvStatus Ov_Switchboard_RecordStore_AppendRecord(uint32_t record_id, const void *data,
                                                  uint32_t length);
// Admits a written record: validates it, gives it a reference slot and announces it. A record
// that fails is removed again.
eOvStatus Ov_Switchboard_RecordStore_SaveRecord(uint32_t record_id, uint32_t owner);
// 0 valid; 14 cannot open; 3 size unknown or the expiry unreadable; 7 invalid, another id inside,
// or expired.
eOvStatus Ov_Switchboard_RecordStore_CheckRecord(uint32_t record_id);
// Removes the file and its slot now, without change notice; a file that cannot be removed is
// marked delete-pending instead.
void Ov_Switchboard_RecordStore_RemoveRecord(uint32_t record_id, uint32_t owner);
eOvStatus Ov_Switchboard_RecordStore_DeleteRecord(uint32_t record_id, uint32_t owner);
// Deletes each unreferenced record now and marks the referenced ones; at most 30 ids.
eOvStatus Ov_Switchboard_RecordStore_DeleteRecords(const uint32_t *record_ids, uint32_t count,
                                                   uint32_t owner);
// Calls back for every loaded record in file-name order, holding a reference during the call;
// stops at the first non-zero result (8 counts as 0). 1 without callback, 3 for an unreadable
// folder.
eOvStatus Ov_Switchboard_RecordStore_ForEachRecord(tOvSwbRecordCallback callback, void *user,
                                                   uint32_t owner);
// Opens a loaded record for reading and takes a reference; the caller closes the file and
// releases the reference. 1 for null outs, 3 when it cannot be opened or sized, 14 when the
// record is not loaded.
eOvStatus Ov_Switchboard_RecordStore_OpenRecord(uint32_t record_id, FILE **out_file,
                                                uint32_t *out_size, uint32_t owner);
// The record file's modification time in POSIX seconds; 1, 14 no file, 3.
eOvStatus Ov_Switchboard_RecordStore_GetRecordTime(uint32_t record_id, uint32_t *out_seconds);
// Sets the record file's modification time to now; 1 for id 0, 14 no file, 3.
eOvStatus Ov_Switchboard_RecordStore_TouchRecord(uint32_t record_id);
bool Ov_Switchboard_RecordStore_IsDeletePending(uint32_t record_id);
// Posts the clean-up {95, 101} to the service queue (console entry point).
eOvStatus Ov_Switchboard_RecordStore_RequestCleanup();
// The service thread's handler for class 95 and the timer {13, 95}; anything else is fatal.
void Ov_Switchboard_RecordStore_HandleMessage(int16_t type, int16_t subtype);
// The entry point of the start-up's service-thread table.
void Ov_SwitchboardRecordStore_HandleMessage(int16_t type, int16_t subtype, uint32_t value,
                                             const uint8_t *payload);

// The reference table (callers hold the lock or these take it).
void RefCount_Init();
eOvStatus RefCount_Create(uint32_t record_id);
eOvStatus RefCount_Take(uint32_t record_id, uint32_t owner);
eOvStatus RefCount_Release(uint32_t record_id, uint32_t owner);
eOvStatus RefCount_Query(uint32_t record_id, int32_t *out_count);
eOvStatus RefCount_Delete(uint32_t record_id, uint32_t owner);
void RefCount_Dump();

const char *Ov_Switchboard_OwnerName(uint32_t owner);
const char *Ov_Switchboard_TraceOpName(uint32_t operation);
