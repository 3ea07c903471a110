// Message manager: a service's subscribers, each a queue with an event mask, posted through
// one channel per client.
#include "vos/ovutil_msgmgr.h"

#include "vos/ov_assert.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

// Tracks a service's subscribers in an array of slots, where channel 0 marks a free slot, and
// posts events to those whose mask matches. Registration filters the requested mask, looks for the
// queue among the open channels, and opens a channel for a free slot when it finds none.
// Unregistering merely closes the channel; the slot is released when the service's on-close
// callback reaches Ovutil_MsgMgr_UpdateMask. current_mask caches the union of the client masks, so
// it has to follow when a slot changes. Nothing here takes a lock.
uint16_t prv_union(const sOvUtilMsgMgr *manager) {
    uint16_t mask = 0;
    for (uint16_t i = 0; i < manager->client_count; i++) {
        if (manager->clients[i].channel != 0) mask |= manager->clients[i].mask;
    }
    return mask;
}

void prv_set_union(sOvUtilMsgMgr *manager, uint16_t mask) {
    // An unchanged union stops here, so mask_changed hears of real changes. The new value is
    // stored before the call, so a callback that asks Ovutil_MsgMgr_HasListeners already sees it.
    if (mask == manager->current_mask) return;
    manager->current_mask = mask;
    if (manager->mask_changed) manager->mask_changed(mask);
}

// The events that the calling process may ask for: system-only events are taken away from an
// app (and reported), and only the events that the service offers stay.
uint16_t _FilterMask(sOvUtilMsgMgr *context, uint16_t mask) {
    // Zero widens before the filters run: with allowed_mask 0x0007 and system_only_mask 0x0004, an
    // app asking for 0 goes from 0xFFFF to 0xFFFB and ends with 0x0003.
    if (mask == 0) mask = kOvMsgMgrAllEvents;
    if (!Ov_AppId_IsSystem(Ov_Vos_ProcessGetCurrentId())) {
        if (mask & context->system_only_mask) {
            ASSERT_Log(context->log_type, OV_HERE(), __FILE__, __LINE__, "_FilterMask",
                       "!(mask & context->system_only_mask)");
        }
        mask &= (uint16_t)~context->system_only_mask;
    }
    return mask & context->allowed_mask;
}

// A slot does not store its queue, so the match asks the open channel for it.
sOvUtilMsgMgrClient *prv_find_client(sOvUtilMsgMgr *manager, uint32_t queue) {
    for (uint16_t i = 0; i < manager->client_count; i++) {
        sOvUtilMsgMgrClient &client = manager->clients[i];
        if (client.channel != 0 &&
            Ov_Vos_MsgChannelGetQueue(client.channel, (uint16_t)manager->message_class) == queue) {
            return &client;
        }
    }
    return nullptr;
}

void prv_report(const sOvUtilMsgMgr *manager, const char *func) {
    ASSERT_Log(manager->log_type, OV_HERE(), __FILE__, __LINE__, func, "false");
}

} // namespace

eOvStatus Ovutil_MsgMgr_RegisterClient(sOvUtilMsgMgr *manager, tOvVosChannelOnClose on_close,
                                       uint32_t queue, uint16_t mask) {
    // Filtering comes before the search, so a known client that asks for nothing permitted gets
    // the error and keeps its old mask.
    uint16_t filtered = _FilterMask(manager, mask);
    if (filtered == 0) {
        prv_report(manager, __func__);
        return kov_not_ready;
    }
    sOvUtilMsgMgrClient *known = prv_find_client(manager, queue);
    if (known) {
        known->mask = filtered;
        // The new mask may drop events, so the union is rebuilt: masks 1 and 3 give 3, and once
        // the second becomes 1 the union is 1.
        prv_set_union(manager, prv_union(manager));
        return kov_ok;
    }
    sOvUtilMsgMgrClient *free_slot = nullptr;
    for (uint16_t i = 0; i < manager->client_count && !free_slot; i++) {
        if (manager->clients[i].channel == 0) free_slot = &manager->clients[i];
    }
    if (!free_slot) {
        prv_report(manager, __func__);
        return kov_no_mem;
    }
    // The slot's address travels as the callback's user data, so the clients array must stay in
    // place while the channel is open.
    int32_t channel =
        Ov_Vos_MsgChannelOpen(queue, (uint16_t)manager->message_class, on_close, free_slot);
    if (channel <= 0) {
        prv_report(manager, __func__);
        // A refusal without a reason (no channel record left) is still a failure.
        return channel == 0 ? kov_fail : (eOvStatus)(uint32_t)(-channel);
    }
    free_slot->channel = channel;
    free_slot->mask = filtered;
    prv_set_union(manager, (uint16_t)(manager->current_mask | filtered));
    return kov_ok;
}

eOvStatus Ovutil_MsgMgr_UnregisterClient(sOvUtilMsgMgr *manager, uint32_t queue) {
    if (manager->client_count == 0) return kov_invalid_param;
    sOvUtilMsgMgrClient *client = prv_find_client(manager, queue);
    if (!client) return kov_invalid_param;
    return Ov_Vos_MsgChannelClose(client->channel);
}

void Ovutil_MsgMgr_UpdateMask(sOvUtilMsgMgr *manager, sOvUtilMsgMgrClient *client) {
    if (client) {
        // prv_union skips slots with channel 0, so the slot is cleared first; otherwise the
        // leaving client's events would stay in the union.
        client->channel = 0;
        client->mask = 0;
    }
    prv_set_union(manager, prv_union(manager));
}

eOvStatus Ovutil_MsgMgr_Send(sOvUtilMsgMgr *manager, uint16_t events, const void *payload,
                             uint32_t length) {
    eOvStatus result = kov_ok;
    for (uint16_t i = 0; i < manager->client_count; i++) {
        const sOvUtilMsgMgrClient &client = manager->clients[i];
        if (client.channel == 0) continue;
        if (events != 0 && !(client.mask & events)) continue;
        eOvStatus status =
            Ov_Vos_MsgChannelSend(client.channel, (uint16_t)manager->message_class, (int16_t)events,
                                  Ov_Vos_TimeGetMs(), payload, length);
        if (status != kov_ok) {
            prv_report(manager, __func__);
            // A failed post is remembered but does not keep later clients from being served.
            result = status;
        }
    }
    return result;
}

eOvStatus Ovutil_MsgMgr_Shutdown(sOvUtilMsgMgr *manager) {
    eOvStatus result = kov_ok;
    for (uint16_t i = 0; i < manager->client_count; i++) {
        sOvUtilMsgMgrClient &client = manager->clients[i];
        if (client.channel == 0) continue;
        eOvStatus status = Ov_Vos_MsgChannelClose(client.channel);
        if (status != kov_ok) {
            prv_report(manager, __func__);
            result = status;
        }
        // The on-close callback usually frees the slot; a stale handle must not stay behind.
        client.channel = 0;
        client.mask = 0;
    }
    // Written directly rather than through prv_set_union, so this last step does not call
    // mask_changed.
    manager->current_mask = 0;
    return result;
}

bool Ovutil_MsgMgr_HasListeners(sOvUtilMsgMgr *manager, uint16_t events) {
    return events == 0 ? manager->current_mask != 0 : (manager->current_mask & events) != 0;
}
