// Message manager: a service's subscribers, each a queue with an event mask, posted through
// one channel per client.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"
#include "vos/ov_vos_queue.h"

// A requested mask of 0 means every event.
constexpr uint16_t kOvMsgMgrAllEvents = 0xFFFF;

struct sOvUtilMsgMgrClient {
    int32_t channel; // 0 when the slot is free
    uint16_t mask;
};

typedef void (*tOvUtilMsgMgrMaskChanged)(uint16_t new_union);

// One static record per service; the service calls every operation under its own mutex.
struct sOvUtilMsgMgr {
    uint16_t client_count;
    uint32_t message_class; // the channels' type and the type of every posted message
    uint32_t log_type;      // the type of the manager's assertion reports
    sOvUtilMsgMgrClient *clients;
    tOvUtilMsgMgrMaskChanged mask_changed; // or null
    uint16_t system_only_mask;             // events only system processes may ask for
    uint16_t allowed_mask;                 // events the service offers at all
    uint16_t current_mask;                 // union of the masks of all clients with a channel
};

// Registers the queue, or updates its mask when it is registered already. 18 when the mask
// keeps no event after filtering, 2 when no slot is free; a failed channel opening gives its
// (non-zero) reason. The on-close callback receives the client slot as its user data.
eOvStatus Ovutil_MsgMgr_RegisterClient(sOvUtilMsgMgr *manager, tOvVosChannelOnClose on_close,
                                       uint32_t queue, uint16_t mask);
// Closes the client's channel (its on-close callback runs); 1 when the queue is not registered.
eOvStatus Ovutil_MsgMgr_UnregisterClient(sOvUtilMsgMgr *manager, uint32_t queue);
// Frees the slot and recomputes the union, telling the service when it changed. Called from
// the service's on-close callback.
void Ovutil_MsgMgr_UpdateMask(sOvUtilMsgMgr *manager, sOvUtilMsgMgrClient *client);
// Posts {class, subtype = events, value = now in ms, payload} to every client whose mask has
// one of the events (events 0: every client); 0, or the status of the last failed post.
eOvStatus Ovutil_MsgMgr_Send(sOvUtilMsgMgr *manager, uint16_t events, const void *payload,
                             uint32_t length);
// Closes every client's channel and clears the union.
eOvStatus Ovutil_MsgMgr_Shutdown(sOvUtilMsgMgr *manager);
// Whether some client listens to one of the events (events 0: to anything).
bool Ovutil_MsgMgr_HasListeners(sOvUtilMsgMgr *manager, uint16_t events);
