// Message queues and channels of the virtual OS: all work crosses threads as messages.
//
// Lock order: the "Chan" table's lock, then the queue list mutex, then the "MQueue" table's
// lock, then a queue's own mutex. A queue's release runs outside the "MQueue" lock and takes
// the "Chan" lock to close the channels that lead to it.
#include "vos/ov_vos_queue.h"

#include <cstdlib>
#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_pool.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

constexpr size_t kPayloadOffset = offsetof(sOvVosMsg, payload);

sOvHandleSlot s_queue_slots[kOvVosQueueSlots];
sOvHandleTable s_queue_table;
sOvHandleSlot s_channel_slots[kOvVosChannelSlots];
sOvHandleTable s_channel_table;
sOvVosBlockPool s_channel_pool;

// Queues by name, in creation order of their list entries.
sOvVosMsgQueue *s_list[kOvVosQueueListSize];
pthread_mutex_t s_list_mutex = PTHREAD_MUTEX_INITIALIZER;

void prv_lock_table(sOvHandleTable *table) {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&table->mutex, kOvVosWaitForever) == kov_ok);
}

void prv_unlock_table(sOvHandleTable *table) {
    Ov_Vos_MutexUnlock(&table->mutex);
}

void prv_lock_list() {
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_list_mutex) == 0);
}
void prv_unlock_list() {
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_list_mutex) == 0);
}

void prv_lock_queue(sOvVosMsgQueue *queue) {
    OV_ASSERT_FATAL(pthread_mutex_lock(&queue->mutex) == 0);
}

void prv_unlock_queue(sOvVosMsgQueue *queue) {
    OV_ASSERT_FATAL(pthread_mutex_unlock(&queue->mutex) == 0);
}

sOvVosMsgQueue *prv_resolve(uint32_t handle) {
    return (sOvVosMsgQueue *)Ov_Handle_GetResource(
        &s_queue_table, (tOvHandle)handle, Ov_Vos_ProcessGetCurrentId(), kOvVosQueueHandleType);
}

// Resolves the handle for the caller and returns the queue locked. The table lock is held until
// the queue's own mutex is, so a queue that is being deleted is either refused here or waited
// for by its release.
sOvVosMsgQueue *prv_resolve_locked(uint32_t handle) {
    prv_lock_table(&s_queue_table);
    sOvVosMsgQueue *queue = prv_resolve(handle);
    if (queue) prv_lock_queue(queue);
    prv_unlock_table(&s_queue_table);
    return queue;
}

uint8_t *prv_entry(sOvVosMsgQueue *queue, uint16_t index) {
    return queue->ring + (size_t)index * queue->entry_size;
}

// Waits (queue locked) until a message is stored or the queue is deleted under the wait. A
// receiver woken by the deletion answers 7 and tells the deleting thread it has left, so the
// queue's memory is never freed under a waiting thread.
eOvStatus prv_wait_for_message(sOvVosMsgQueue *queue, uint32_t timeout_ms) {
    queue->receivers++;
    eOvStatus status = kov_ok;
    while (!queue->non_empty && status == kov_ok) {
        status = Ov_Vos_CondTimedWait(&queue->cond, &queue->mutex, timeout_ms, &queue->wake, 1);
        if (queue->deleted) status = kov_invalid_handle;
    }
    queue->receivers--;
    if (queue->deleted) OV_ASSERT_FATAL(pthread_cond_broadcast(&queue->cond) == 0);
    return status;
}

void prv_free_record(sOvVosMsgQueue *queue) {
    pthread_cond_destroy(&queue->cond);
    pthread_mutex_destroy(&queue->mutex);
    free(queue->ring);
    free(queue);
}

// The delete callback of a queue handle: the queue leaves the list, every channel that leads
// to it is closed, and its memory goes back. A queue that an app leaves behind at its end thus
// cannot keep its name, nor carry messages meant for the app's next run.
uint32_t prv_queue_release(void *resource) {
    sOvVosMsgQueue *queue = (sOvVosMsgQueue *)resource;
    tOvHandle channels[kOvVosChannelSlots];
    int channel_count = 0;

    prv_lock_table(&s_channel_table);
    for (tOvHandle channel = Ov_Handle_FindNext(&s_channel_table, 0, kOvAppIdNone, 0); channel > 0;
         channel = Ov_Handle_FindNext(&s_channel_table, channel, kOvAppIdNone, 0)) {
        sOvVosChannel *record =
            (sOvVosChannel *)Ov_Handle_GetResource(&s_channel_table, channel, kOvAppIdSystem,
                                                   Ov_Handle_GetType(&s_channel_table, channel));
        if (record && record->queue == queue) {
            record->queue = nullptr;
            channels[channel_count++] = channel;
        }
    }
    prv_lock_list();
    for (auto &entry : s_list) {
        if (entry == queue) entry = nullptr;
    }
    prv_unlock_list();
    prv_unlock_table(&s_channel_table);

    // A sender that resolved the handle before it was deleted still holds the queue's mutex.
    // A receiver waiting on the queue is woken and leaves before the memory goes back.
    prv_lock_queue(queue);
    queue->deleted = 1;
    queue->wake = 1;
    OV_ASSERT_FATAL(pthread_cond_broadcast(&queue->cond) == 0);
    while (queue->receivers > 0) {
        OV_ASSERT_FATAL(pthread_cond_wait(&queue->cond, &queue->mutex) == 0);
    }
    prv_unlock_queue(queue);
    prv_free_record(queue);

    for (int i = 0; i < channel_count; i++) {
        Ov_Handle_Delete(&s_channel_table, channels[i], kOvAppIdSystem);
    }
    return kov_ok;
}

// The delete callback of a channel handle: the record goes back, then the subscriber's
// on-close callback runs with its user data.
uint32_t prv_channel_release(void *resource) {
    sOvVosChannel *record = (sOvVosChannel *)resource;
    tOvVosChannelOnClose on_close = record->on_close;
    void *user_data = record->user_data;
    memset(record, 0, sizeof *record);
    Ov_Vos_BlockPoolFree(record);
    return on_close ? on_close(user_data) : kov_ok;
}

// The queue of the channel's name; 0 when the channel does not resolve or its queue is gone.
// The caller holds the "Chan" lock.
uint32_t prv_channel_queue(int32_t channel, uint16_t message_class, uint32_t process_id,
                           bool *resolved) {
    sOvVosChannel *record = (sOvVosChannel *)Ov_Handle_GetResource(
        &s_channel_table, channel, process_id, (uint8_t)message_class);
    *resolved = record && record->queue;
    return *resolved ? Ov_Vos_MsgQueueFindByName(record->queue->name) : 0;
}

} // namespace

void Ov_Vos_MsgInit() {
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_queue_table, s_queue_slots, kOvVosQueueSlots,
                                   kOvVosQueueQuotaApp, kOvVosQueueQuotaSystem, 0,
                                   "MQueue") == kov_ok);
    OV_ASSERT_FATAL(Ov_Handle_Init(&s_channel_table, s_channel_slots, kOvVosChannelSlots,
                                   kOvVosChannelQuotaApp, kOvVosChannelQuotaSystem, 0,
                                   "Chan") == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_BlockPoolCreate(&s_channel_pool, "ChannelHandles", nullptr,
                                           sizeof(sOvVosChannel)) == kov_ok);
}

sOvHandleTable *Ov_Vos_MsgQueueTable() {
    return &s_queue_table;
}
sOvHandleTable *Ov_Vos_MsgChannelTable() {
    return &s_channel_table;
}

int32_t Ov_Vos_MsgQueueCreate(const char *name, int16_t depth, uint8_t max_payload) {
    if (!name || strlen(name) >= kOvVosQueueNameSize) return -3;
    // An entry size above 255 would not fit its byte and the ring would be overrun.
    if (depth < 1 || max_payload > kOvVosMsgMaxPayload) return -3;

    sOvVosMsgQueue *queue = (sOvVosMsgQueue *)calloc(1, sizeof *queue);
    if (!queue) return -3;
    strcpy(queue->name, name);
    queue->depth = (uint16_t)depth;
    queue->max_payload = max_payload;
    queue->entry_size = (uint8_t)(max_payload + sizeof(sOvVosMsg));
    queue->ring = (uint8_t *)calloc((size_t)depth, queue->entry_size);
    if (!queue->ring || pthread_mutex_init(&queue->mutex, nullptr) != 0) {
        free(queue->ring);
        free(queue);
        return -3;
    }
    Ov_Vos_CondInit(&queue->cond);

    // The list entry is taken first; a look-up by name skips it until the handle exists.
    int slot = -1;
    prv_lock_list();
    for (int i = 0; i < kOvVosQueueListSize; i++) {
        if (!s_list[i]) {
            s_list[i] = queue;
            slot = i;
            break;
        }
    }
    prv_unlock_list();
    if (slot < 0) {
        prv_free_record(queue);
        return -3;
    }

    uint32_t owner = Ov_Vos_ProcessGetCurrentId();
    tOvHandle handle = Ov_Handle_Create(&s_queue_table, queue, owner, kOvVosQueueHandleType,
                                        Ov_AppId_IsSystem(owner) ? 1 : 0, prv_queue_release);
    prv_lock_list();
    if (handle > 0) {
        queue->handle = handle;
    } else {
        s_list[slot] = nullptr;
    }
    prv_unlock_list();
    if (handle <= 0) prv_free_record(queue);
    return handle;
}

eOvStatus Ov_Vos_MsgQueueDelete(uint32_t handle) {
    if (handle == 0) return kov_fail;
    OV_ASSERT_FATAL(prv_resolve(handle) != nullptr);
    return Ov_Handle_Delete(&s_queue_table, (tOvHandle)handle, Ov_Vos_ProcessGetCurrentId());
}

eOvStatus Ov_Vos_MsgQueueSend(uint32_t handle, int16_t type, int16_t subtype, uint32_t value,
                              const void *payload, uint32_t length) {
    if (handle == 0) return kov_invalid_param;
    sOvVosMsgQueue *queue = prv_resolve_locked(handle);
    if (!queue) return kov_invalid_param;
    if (length > queue->max_payload) {
        prv_unlock_queue(queue);
        return kov_invalid_param;
    }
    if (queue->non_empty && queue->read_index == queue->write_index) {
        prv_unlock_queue(queue);
        return kov_queue_full;
    }
    uint8_t *entry = prv_entry(queue, queue->write_index);
    sOvVosMsg header = {};
    header.type = type;
    header.subtype = subtype;
    header.value = value;
    header.length = (payload && length) ? (uint8_t)length : 0;
    // Entries are packed at the queue's entry size, so an entry need not be aligned.
    memcpy(entry, &header, kPayloadOffset);
    if (header.length) memcpy(entry + kPayloadOffset, payload, header.length);
    queue->write_index = (uint16_t)((queue->write_index + 1) % queue->depth);
    if (!queue->non_empty) OV_ASSERT_FATAL(pthread_cond_signal(&queue->cond) == 0);
    queue->non_empty = 1;
    queue->wake = 1;
    prv_unlock_queue(queue);
    return kov_ok;
}

eOvStatus Ov_Vos_MsgQueueSendWaiting(uint32_t handle, int16_t type, int16_t subtype, uint32_t value,
                                     const void *payload, uint32_t length, uint32_t wait_ms) {
    eOvStatus status = Ov_Vos_MsgQueueSend(handle, type, subtype, value, payload, length);
    uint32_t started = Ov_Vos_TickGetMs();
    while (status == kov_queue_full && Ov_Vos_TickGetMs() - started < wait_ms) {
        Ov_Vos_ThreadSleep(1);
        status = Ov_Vos_MsgQueueSend(handle, type, subtype, value, payload, length);
    }
    return status;
}

eOvStatus Ov_Vos_MsgQueueReceive(uint32_t handle, int32_t timeout_ms, int16_t *out_type,
                                 int16_t *out_subtype, uint32_t *out_value, void *buffer,
                                 uint32_t buffer_length, uint32_t *out_length) {
    if (handle == 0) return kov_fail;
    if (!out_type || !out_subtype || !out_value || !buffer) return kov_invalid_param;
    sOvVosMsgQueue *queue = prv_resolve_locked(handle);
    OV_ASSERT_FATAL(queue != nullptr);
    if (!queue->non_empty) {
        eOvStatus status = prv_wait_for_message(queue, (uint32_t)timeout_ms);
        if (status != kov_ok) {
            prv_unlock_queue(queue);
            return timeout_ms == 0 ? kov_queue_empty : status;
        }
    }
    const uint8_t *entry = prv_entry(queue, queue->read_index);
    sOvVosMsg header;
    memcpy(&header, entry, kPayloadOffset);
    *out_type = header.type;
    *out_subtype = header.subtype;
    *out_value = header.value;
    // A buffer too short for the payload leaves the message queued for a larger one.
    if (header.length > buffer_length) {
        prv_unlock_queue(queue);
        return kov_fail;
    }
    memcpy(buffer, entry + kPayloadOffset, header.length);
    if (out_length) *out_length = header.length;
    queue->read_index = (uint16_t)((queue->read_index + 1) % queue->depth);
    if (queue->read_index == queue->write_index) queue->non_empty = queue->wake = 0;
    prv_unlock_queue(queue);
    return kov_ok;
}

eOvStatus Ov_Vos_MsgQueueGetSpace(uint32_t handle, int32_t *out_free, int32_t *out_free_too) {
    if (handle == 0) return kov_invalid_param;
    sOvVosMsgQueue *queue = prv_resolve_locked(handle);
    if (!queue) return kov_invalid_param;
    int32_t free_entries = queue->depth;
    if (queue->non_empty) {
        free_entries = ((int32_t)queue->read_index - (int32_t)queue->write_index + queue->depth) %
                       queue->depth;
    }
    prv_unlock_queue(queue);
    if (out_free) *out_free = free_entries;
    if (out_free_too) *out_free_too = free_entries;
    return kov_ok;
}

uint32_t Ov_Vos_MsgQueueGetMaxPayload(uint32_t handle) {
    if (handle == 0) return 0;
    sOvVosMsgQueue *queue = prv_resolve_locked(handle);
    OV_ASSERT_FATAL(queue != nullptr);
    uint32_t max_payload = queue->max_payload;
    prv_unlock_queue(queue);
    return max_payload;
}

uint32_t Ov_Vos_MsgQueueFindByName(const char *name) {
    if (!name) return kOvVosQueueNone;
    uint32_t found = kOvVosQueueNone;
    prv_lock_list();
    for (const auto *queue : s_list) {
        if (queue && queue->handle > 0 && strcmp(queue->name, name) == 0) {
            found = (uint32_t)queue->handle;
            break;
        }
    }
    prv_unlock_list();
    return found;
}

bool Ov_Vos_MsgQueueCanAccess(uint32_t handle, uint32_t process_id) {
    prv_lock_table(&s_queue_table);
    bool allowed = prv_resolve(handle) != nullptr &&
                   (Ov_AppId_IsSystem(process_id) ||
                    Ov_Handle_GetOwner(&s_queue_table, (tOvHandle)handle) == process_id);
    prv_unlock_table(&s_queue_table);
    return allowed;
}

bool Ov_Vos_MsgQueueIsValid(uint32_t handle) {
    return handle != 0;
}

int32_t Ov_Vos_MsgChannelOpen(uint32_t queue_handle, uint16_t message_class,
                              tOvVosChannelOnClose on_close, void *user_data) {
    OV_ASSERT_FATAL(on_close != nullptr && message_class != 0);
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    // Held until the channel exists, so the queue cannot be released in between and leave the
    // new channel pointing at freed memory.
    prv_lock_table(&s_channel_table);
    if (!Ov_Vos_MsgQueueCanAccess(queue_handle, caller)) {
        prv_unlock_table(&s_channel_table);
        return -6;
    }
    sOvVosMsgQueue *queue = prv_resolve(queue_handle);
    sOvVosChannel *record =
        queue ? (sOvVosChannel *)Ov_Vos_BlockPoolAllocate(&s_channel_pool) : nullptr;
    if (!record) {
        prv_unlock_table(&s_channel_table);
        return 0;
    }
    record->queue = queue;
    record->on_close = on_close;
    record->user_data = user_data;
    tOvHandle channel = Ov_Handle_Create(&s_channel_table, record, caller, (uint8_t)message_class,
                                         0, prv_channel_release);
    prv_unlock_table(&s_channel_table);
    if (channel <= 0) Ov_Vos_BlockPoolFree(record);
    return channel;
}

eOvStatus Ov_Vos_MsgChannelSend(int32_t channel, uint16_t message_class, int16_t subtype,
                                uint32_t value, const void *payload, uint32_t length) {
    prv_lock_table(&s_channel_table);
    bool resolved = false;
    uint32_t queue =
        prv_channel_queue(channel, message_class, Ov_Vos_ProcessGetCurrentId(), &resolved);
    eOvStatus status = kov_invalid_handle;
    if (resolved) {
        status = Ov_Vos_MsgQueueSend(queue == kOvVosQueueNone ? 0 : queue, (int16_t)message_class,
                                     subtype, value, payload, length);
    }
    prv_unlock_table(&s_channel_table);
    return status;
}

uint32_t Ov_Vos_MsgChannelGetQueue(int32_t channel, uint16_t message_class) {
    prv_lock_table(&s_channel_table);
    bool resolved = false;
    uint32_t queue =
        prv_channel_queue(channel, message_class, Ov_Vos_ProcessGetCurrentId(), &resolved);
    prv_unlock_table(&s_channel_table);
    return queue;
}

eOvStatus Ov_Vos_MsgChannelClose(int32_t channel) {
    return Ov_Handle_Delete(&s_channel_table, channel, Ov_Vos_ProcessGetCurrentId());
}

bool Ov_Vos_MsgChannelIsValid(int32_t channel, uint16_t message_class) {
    return Ov_Vos_MsgChannelIsValidForApp(channel, message_class, Ov_Vos_ProcessGetCurrentId());
}

bool Ov_Vos_MsgChannelIsValidForApp(int32_t channel, uint16_t message_class, uint32_t process_id) {
    return Ov_Handle_Validate(&s_channel_table, channel, process_id, (uint8_t)message_class) ==
           kov_ok;
}
