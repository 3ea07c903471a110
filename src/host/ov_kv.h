// Key-value stores: numbered stores of records by u16 key, one host file of fixed slots each.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"
#include "vos/ov_vos_mutex.h"

typedef int32_t OvKvStoreId;

// Stores are numbered by the process that owns them: the system's holds the settings, goals,
// alarms, the switcher's records and the install results.
constexpr OvKvStoreId kOvKvSystemStore = (OvKvStoreId)kOvAppIdSystem;

// Status codes of the store.
constexpr eOvStatus kov_kv_key_not_found = (eOvStatus)768; // no record in the slot
constexpr eOvStatus kov_kv_bad_length = (eOvStatus)769;    // odd, empty or longer than a slot holds
// The buffer was filled and more of the record remains.
constexpr eOvStatus kov_kv_more_data_than_allocated = (eOvStatus)770;

// Slot k of a store file starts at byte k * 2930: u16 record length (host byte order; 0 or 0xFFFF
// for none), 2 reserved bytes, then the record.
constexpr uint32_t kOvKvSlotSize = 2930;
constexpr uint32_t kOvKvSlotHeaderSize = 4;
// The longest record that stays inside its slot.
constexpr uint32_t kOvKvMaxRecordLength = kOvKvSlotSize - kOvKvSlotHeaderSize;
constexpr uint16_t kOvKvLengthDeleted = 0xFFFF;

// The open store behind every handle of one store id: one open file and one lock, shared by all
// openers, so that no opener reads through a stale buffer.
//
// A change is written whole, with its checksum, into the store's journal beside the file before
// it goes into its slot, and the journal entry is voided once the slot holds it. A kill at any
// moment leaves the old record, or a whole journal entry that the next open writes into the slot
// before anything is read: never a torn record. (Rewriting the whole file under a temporary name
// for each change would not do: a store file spans up to 192 MB of slots.)
struct OvKvStore {
    int fd;            // read and write
    int journal_fd;    // the file's path and ".journal"
    sOvVosMutex mutex; // "KVMtx"
    OvKvStoreId id;
    uint32_t open_count; // handles that name this record
};

// Creates the handle table "Kv"; once, before the services start.
void Ov_Kv_Init();
// Opens a store for the calling process (a file that ends inside a slot was cut short: that slot
// is dropped at the first open, with a warning naming the keys lost): an app only its own store
// (its id), a system process any store. 0 with the handle; 1 for a null out; 6 for a store the
// caller may not open; 3 when the file cannot be made or opened, or no handle is left (handle 0
// then).
uint32_t Ov_Kv_Open(OvKvStoreId store_id, int32_t *out_handle);
// Deletes the caller's handle; the store closes with its last handle.
uint32_t Ov_Kv_Close(int32_t handle);
uint32_t Ov_Kv_Read(int32_t handle, uint16_t key, uint16_t buffer_length, uint16_t *out_length,
                    void *buffer);
// 0 once the rest of the record is read, 770 when the buffer filled first, 768 for no record,
// 1 for a null buffer or a handle that does not resolve for the caller, 3 for a file error. A
// slot whose length word claims more than a slot holds is damaged: it reads as 770, with no more
// than the slot's own bytes, so that its reader takes it for a record too long to be its own. An
// offset at or past the record's end reads nothing and gives 0.
uint32_t Ov_Kv_ReadAtOffset(int32_t handle, uint16_t key, uint16_t offset, uint16_t buffer_length,
                            uint16_t *out_length, void *buffer);
// 0; 769 for an odd or zero length or one longer than kOvKvMaxRecordLength (nothing written);
// 1 for a handle that does not resolve; kov_no_space when the device has no room for it, 3 for
// another file error (when the journal could not be written nothing changed; when the slot
// could not, the next open finishes the change).
uint32_t Ov_Kv_Write(int32_t handle, uint16_t key, uint32_t length, const void *data);
// Marks the slot empty (its bytes stay); 0, 1, kov_no_space or 3.
uint32_t Ov_Kv_Delete(int32_t handle, uint16_t key);
