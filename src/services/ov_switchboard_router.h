// Switchboard router: the queue of each event, events sent with a reference, record-change notices.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvSwbRouterSlots = 10;

// Subtypes of the router's messages (class 94).
constexpr int16_t kOvSwbRouterMsgEvent = 1;          // the receiver releases one reference
constexpr int16_t kOvSwbRouterMsgRecordsDeleted = 2; // record id, or 0 when several
constexpr int16_t kOvSwbRouterMsgRecordAdded = 3;

// Change-mask bits of a registration.
constexpr uint32_t kOvSwbChangeMaskDeleted = 1;
constexpr uint32_t kOvSwbChangeMaskAdded = 2;

// The 12-byte payload of every router message.
struct sOvSwbRouterMsg {
    uint32_t record_id;
    uint32_t event_id;
    uint32_t context;
};
static_assert(sizeof(sOvSwbRouterMsg) == 12, "the router's payload is 12 bytes");

// Events of this system.
enum eOvSwbEvent : uint32_t {
    SWBID_EVENT_POPUP_SHOW = 48,
    SWBID_EVENT_RESPONSE_MESSAGE = 49,
    SWBID_EVENT_RECORD_DELETE = 50,
    SWBID_EVENT_NOTIF_DISMISSED = 51,
    SWBID_EVENT_POSITIVE_ACTION = 52,
    SWBID_EVENT_NEGATIVE_ACTION = 53,
    SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE = 54,
    SWBID_EVENT_DISMISS_ALL = 55,
    SWBID_EVENT_APP_LAUNCH = 56,
    SWBID_EVENT_GENERATED_RESPONSE = 57,
};

// Creates the mutex "SwitchboardRouter" (first call; a failure is fatal) and empties the table,
// closing what an earlier start left open.
void Ov_SwitchboardRouter_Init();
// Routes the event to the queue, also sending it the record changes of the mask (0..3; 4 or
// more is fatal). 17 when the event is registered, 18 when the table is full, or the negated
// channel error.
int32_t Ov_SwitchboardRouter_Register(uint32_t event_id, uint32_t queue, uint32_t change_mask);
// 14 when the event is not registered.
eOvStatus Ov_SwitchboardRouter_Unregister(uint32_t event_id);
// Posts {94, 1} to the event's queue with a reference on the record (none for record 0). 14
// when no queue handles the event; else the send status (a failed send leaves no reference).
eOvStatus Ov_SwitchboardRouter_DispatchEvent(uint32_t record_id, uint32_t event_id,
                                             uint32_t context);
// Record additions (subtype 3) and deletions (subtype 2) to the queues that asked for them.
eOvStatus Ov_SwitchboardRouter_HandleRecordStoreChange(uint32_t change, uint32_t record_id);
// Closes every channel and destroys the mutex.
void Ov_SwitchboardRouter_Deinit();
