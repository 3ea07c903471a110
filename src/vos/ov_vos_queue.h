// Message queues and channels of the virtual OS: all work crosses threads as messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <pthread.h>

#include "vos/ov_handle.h"
#include "vos/ov_status.h"

// One message as stored in a queue entry. The payload starts at `payload` and runs on into the
// rest of the entry, which has room for the queue's maximum payload plus 3 spare bytes.
struct sOvVosMsg {
    int16_t type;    // the message class (eOvMsgId)
    int16_t subtype; // defined by the class's sender
    uint32_t value;  // by convention the sender's Ov_Vos_TimeGetMs
    uint8_t length;  // payload bytes
    uint8_t payload[3];
};
static_assert(sizeof(sOvVosMsg) == 12, "an entry is the maximum payload plus 12 bytes");

// A received payload as its typed view: a copy, since payload bytes carry no alignment of their
// own. A payload shorter than the view leaves the rest of the view 0.
template <typename T> T Ov_Vos_MsgPayload(const void *payload, uint32_t length = sizeof(T)) {
    T view = {};
    if (payload) memcpy(&view, payload, length < sizeof view ? length : sizeof view);
    return view;
}

// The entry size is held in one byte, so a payload of more than 243 bytes cannot be stored:
// larger data travels as a heap pointer inside the payload and the receiver frees it.
constexpr uint32_t kOvVosMsgMaxPayload = 255 - sizeof(sOvVosMsg);
constexpr size_t kOvVosQueueNameSize = 16; // 15 significant characters and the terminator
constexpr int kOvVosQueueListSize = 33;
constexpr uint32_t kOvVosQueueNone = 0xFFFFFFFFu; // Ov_Vos_MsgQueueFindByName: no such queue

constexpr uint8_t kOvVosQueueHandleType = 5;
constexpr int kOvVosQueueSlots = 33;
constexpr uint16_t kOvVosQueueQuotaApp = 1; // an app owns at most one queue
constexpr uint16_t kOvVosQueueQuotaSystem = 33;
constexpr int kOvVosChannelSlots = 80;
constexpr uint16_t kOvVosChannelQuotaApp = 20;
constexpr uint16_t kOvVosChannelQuotaSystem = 80;

struct sOvVosMsgQueue {
    char name[kOvVosQueueNameSize];
    uint16_t depth;
    uint8_t *ring; // depth entries of entry_size bytes
    uint16_t read_index;
    uint16_t write_index;
    uint8_t non_empty; // empty when clear; full when set and both indexes are equal
    uint8_t entry_size;
    uint8_t max_payload;
    uint8_t wake;       // set while a receiver has cause to wake: a message, or the queue's end
    uint8_t deleted;    // set once the handle is gone; waiting receivers leave with 7
    uint16_t receivers; // receivers inside the wait; the memory is freed once they have left
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    tOvHandle handle;
};

// Runs once when a channel ends, with the user data given at opening; answers a status.
typedef uint32_t (*tOvVosChannelOnClose)(void *user_data);

// A subscriber's typed way to a queue, kept by the service that posts to it.
struct sOvVosChannel {
    sOvVosMsgQueue *queue; // null once the queue is gone
    tOvVosChannelOnClose on_close;
    void *user_data;
};
static_assert(sizeof(sOvVosChannel) == 24, "channel records come from 24-byte blocks");

// Creates the "MQueue" and "Chan" handle tables and the "ChannelHandles" block pool (called
// once by Ov_Vos_Init).
void Ov_Vos_MsgInit();
// Lets tests and dumps reach the two tables.
sOvHandleTable *Ov_Vos_MsgQueueTable();
sOvHandleTable *Ov_Vos_MsgChannelTable();

// A queue of depth entries owned by the calling process: its handle (positive); -3 for a name
// of more than 15 characters, a depth below 1, a maximum payload above 243, a full queue list
// or missing memory; the handle table's negative code otherwise (-2 when an app already owns a
// queue). A system process's queue is shared with every process; an app's is its own.
int32_t Ov_Vos_MsgQueueCreate(const char *name, int16_t depth, uint8_t max_payload);
// 3 for handle 0; a handle the caller may not use is fatal. Every channel that leads to the
// queue is closed with it (its on-close callback runs).
eOvStatus Ov_Vos_MsgQueueDelete(uint32_t handle);
// 1 for handle 0, a handle the caller may not use or a payload above the maximum; 256 when
// full; else 0. The payload is stored only when the pointer and the length are both non-zero.
eOvStatus Ov_Vos_MsgQueueSend(uint32_t handle, int16_t type, int16_t subtype, uint32_t value,
                              const void *payload, uint32_t length);
// As Ov_Vos_MsgQueueSend, but a message that must not be lost to a burst in front of it: while
// the queue is full it is offered again every millisecond, for up to wait_ms (256 after that).
eOvStatus Ov_Vos_MsgQueueSendWaiting(uint32_t handle, int16_t type, int16_t subtype, uint32_t value,
                                     const void *payload, uint32_t length, uint32_t wait_ms);
// Waits for a message (timeout_ms -1 forever, 0 poll): 257 for an empty queue polled, 259 at
// the time-out; 3 when buffer_length is shorter than the stored payload (the message stays
// queued). 3 for handle 0, 1 for a null out or buffer; a handle the caller may not use is fatal.
eOvStatus Ov_Vos_MsgQueueReceive(uint32_t handle, int32_t timeout_ms, int16_t *out_type,
                                 int16_t *out_subtype, uint32_t *out_value, void *buffer,
                                 uint32_t buffer_length, uint32_t *out_length);
// Both outs receive the number of free entries; 1 for a handle the caller may not use.
eOvStatus Ov_Vos_MsgQueueGetSpace(uint32_t handle, int32_t *out_free, int32_t *out_free_too);
uint32_t Ov_Vos_MsgQueueGetMaxPayload(uint32_t handle);
// The first queue in list order whose name is exactly this one; kOvVosQueueNone when none.
uint32_t Ov_Vos_MsgQueueFindByName(const char *name);
// The handle resolves for the caller, and the process is a system process or the owner.
bool Ov_Vos_MsgQueueCanAccess(uint32_t handle, uint32_t process_id);
bool Ov_Vos_MsgQueueIsValid(uint32_t handle);

// A channel owned by the caller to a queue it may use, for one message class: its handle;
// -6 when the caller may not use the queue; 0 when no record is left or the queue is gone;
// the handle table's negative code otherwise. A null callback or class 0 is fatal.
int32_t Ov_Vos_MsgChannelOpen(uint32_t queue, uint16_t message_class, tOvVosChannelOnClose on_close,
                              void *user_data);
// 7 when the channel does not resolve for the caller with that class or its queue is gone;
// else sends to the queue of the channel's name as Ov_Vos_MsgQueueSend.
eOvStatus Ov_Vos_MsgChannelSend(int32_t channel, uint16_t message_class, int16_t subtype,
                                uint32_t value, const void *payload, uint32_t length);
// The queue's handle found by its name; 0 when the channel does not resolve or leads nowhere.
uint32_t Ov_Vos_MsgChannelGetQueue(int32_t channel, uint16_t message_class);
// Deletes the channel for the caller (the owner or a system process); its on-close runs once.
eOvStatus Ov_Vos_MsgChannelClose(int32_t channel);
bool Ov_Vos_MsgChannelIsValid(int32_t channel, uint16_t message_class);
bool Ov_Vos_MsgChannelIsValidForApp(int32_t channel, uint16_t message_class, uint32_t process_id);
