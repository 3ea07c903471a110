// Switchboard router: the queue of each event, events sent with a reference, record-change notices.
#include "services/ov_switchboard_router.h"

#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

struct sRoute {
    uint32_t event_id;
    uint32_t queue;
    int32_t channel;
    uint32_t change_mask;
    uint8_t in_use;
};

sOvVosMutex s_lock; // "SwitchboardRouter"
bool s_lock_made = false;
sRoute s_routes[kOvSwbRouterSlots];

// The channel's queue side went away (or the slot was unregistered): the slot is free again.
uint32_t prv_on_close(void *user_data) {
    sRoute *route = (sRoute *)user_data;
    Ov_Vos_MutexMustLock(&s_lock);
    *route = sRoute{};
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

void prv_close_all() {
    for (sRoute &route : s_routes) {
        if (!route.in_use) continue;
        int32_t channel = route.channel;
        route.channel = 0;
        if (channel > 0) Ov_Vos_MsgChannelClose(channel);
        route = sRoute{};
    }
}

sRoute *prv_find(uint32_t event_id) {
    for (sRoute &route : s_routes) {
        if (route.in_use && route.event_id == event_id) return &route;
    }
    return nullptr;
}

} // namespace

void Ov_SwitchboardRouter_Init() {
    if (!s_lock_made) {
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "SwitchboardRouter") == kov_ok);
        s_lock_made = true;
    }
    Ov_Vos_MutexMustLock(&s_lock);
    prv_close_all();
    Ov_Vos_MutexMustUnlock(&s_lock);
}

int32_t Ov_SwitchboardRouter_Register(uint32_t event_id, uint32_t queue, uint32_t change_mask) {
    OV_ASSERT_FATAL(change_mask <= (kOvSwbChangeMaskDeleted | kOvSwbChangeMaskAdded));
    Ov_Vos_MutexMustLock(&s_lock);
    sRoute *free_slot = nullptr;
    for (sRoute &route : s_routes) {
        if (route.in_use && route.event_id == event_id) {
            Ov_Vos_MutexMustUnlock(&s_lock);
            return kov_already_exists;
        }
        if (!route.in_use) {
            free_slot = &route;
            break;
        }
    }
    if (!free_slot) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return prv_find(event_id) ? kov_already_exists : kov_table_full;
    }
    int32_t channel =
        Ov_Vos_MsgChannelOpen(queue, kov_msg_switchboard_endpoint, prv_on_close, free_slot);
    if (channel <= 0) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return channel < 0 ? channel : -(int32_t)kov_no_mem;
    }
    *free_slot = {event_id, queue, channel, change_mask, 1};
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

eOvStatus Ov_SwitchboardRouter_Unregister(uint32_t event_id) {
    Ov_Vos_MutexMustLock(&s_lock);
    sRoute *route = prv_find(event_id);
    if (!route) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        return kov_not_found;
    }
    int32_t channel = route->channel;
    *route = sRoute{};
    Ov_Vos_MsgChannelClose(channel);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

eOvStatus Ov_SwitchboardRouter_DispatchEvent(uint32_t record_id, uint32_t event_id,
                                             uint32_t context) {
    Ov_Switchboard_Lock();
    Ov_Vos_MutexMustLock(&s_lock);
    sRoute *route = prv_find(event_id);
    if (!route) {
        Ov_Vos_MutexMustUnlock(&s_lock);
        Ov_Switchboard_Unlock();
        return kov_not_found;
    }
    if (record_id != 0 && RefCount_Take(record_id, kov_swb_owner_router) != kov_ok) {
        OV_LOGE("Router cannot take reference on record %d", (int)record_id);
    }
    sOvSwbRouterMsg message = {record_id, event_id, context};
    eOvStatus status =
        Ov_Vos_MsgChannelSend(route->channel, kov_msg_switchboard_endpoint, kOvSwbRouterMsgEvent,
                              Ov_Vos_TimeGetMs(), &message, sizeof message);
    if (status != kov_ok) {
        OV_LOGE("Router cannot send message for event_id %d", (int)event_id);
        if (record_id != 0 && RefCount_Release(record_id, kov_swb_owner_router) != kov_ok) {
            OV_LOGE("Router cannot release reference on record %d", (int)record_id);
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    Ov_Switchboard_Unlock();
    return status;
}

eOvStatus Ov_SwitchboardRouter_HandleRecordStoreChange(uint32_t change, uint32_t record_id) {
    int16_t subtype;
    uint32_t mask;
    switch (change) {
    case kov_swb_change_added:
        if (record_id == 0) return kov_invalid_param;
        subtype = kOvSwbRouterMsgRecordAdded;
        mask = kOvSwbChangeMaskAdded;
        break;
    case kov_swb_change_replaced:
        return record_id != 0 ? kov_ok : kov_invalid_param;
    case kov_swb_change_deleted:
        subtype = kOvSwbRouterMsgRecordsDeleted;
        mask = kOvSwbChangeMaskDeleted;
        break;
    case kov_swb_change_started:
        return kov_ok;
    default:
        return kov_invalid_param;
    }
    sOvSwbRouterMsg message = {record_id, 0, 0};
    eOvStatus result = kov_ok;
    Ov_Vos_MutexMustLock(&s_lock);
    for (const sRoute &route : s_routes) {
        if (!route.in_use || !(route.change_mask & mask)) continue;
        eOvStatus status =
            Ov_Vos_MsgChannelSend(route.channel, kov_msg_switchboard_endpoint, subtype,
                                  Ov_Vos_TimeGetMs(), &message, sizeof message);
        if (status != kov_ok) {
            OV_LOGE("Router cannot send message for subtype %d to msg_q %u", (int)subtype,
                    route.queue);
            result = kov_fail;
        }
    }
    Ov_Vos_MutexMustUnlock(&s_lock);
    return result;
}

void Ov_SwitchboardRouter_Deinit() {
    if (!s_lock_made) return;
    Ov_Vos_MutexMustLock(&s_lock);
    prv_close_all();
    Ov_Vos_MutexMustUnlock(&s_lock);
    Ov_Vos_MutexDelete(&s_lock);
    s_lock_made = false;
}
