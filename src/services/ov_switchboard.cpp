// Switchboard start-up, event lists inside record sections, and the service thread's endpoints.
#include "services/ov_switchboard.h"

#include <cerrno>
#include <cstring>

#include "host/sim/ov_sim_service_thread.h"
#include "host/sim/ov_sim_switchboard.h"
#include "services/ov_switchboard_cache_private.h"
#include "services/ov_switchboard_endpoint.h"
#include "services/ov_switchboard_record.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The events the service thread serves, registered in this order.
const uint32_t kServiceEvents[] = {
    SWBID_EVENT_RESPONSE_MESSAGE, SWBID_EVENT_GENERATED_RESPONSE,
    SWBID_EVENT_RECORD_DELETE,    SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE,
    SWBID_EVENT_DISMISS_ALL,      SWBID_EVENT_APP_LAUNCH,
};

// Carries the two things the walk needs besides the stream: the record on whose behalf events go
// out, and the field number that marks the event list inside a body that may hold other fields
// too.
struct sDispatch {
    uint32_t record_id;
    uint32_t field;
};

// Each event is sent on as soon as it is decoded, so when a later field turns out to be malformed
// the result is false although earlier events have already gone out.
bool prv_dispatch_fields(pb_istream_t *stream, sDispatch *dispatch) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t field = 0;
        bool eof = false;
        // nanopb returns false here both for a normal end and for a broken tag; eof tells them
        // apart, so running out of data counts as success.
        if (!pb_decode_tag(stream, &wire_type, &field, &eof)) return eof;
        if (field != dispatch->field) {
            if (!pb_skip_field(stream, wire_type)) return false;
            continue;
        }
        // A delimited decode starts by reading a length prefix, so any other wire type would be
        // misread as one.
        if (wire_type != PB_WT_STRING)
            PB_RETURN_ERROR(stream, "Unexpected wire type (expected WT_STRING)");
        SwitchboardEventRef event = SwitchboardEventRef_init_zero;
        if (!pb_decode_delimited(stream, SwitchboardEventRef_fields, &event)) return false;
        OV_LOGD("Dispatching event %lu (context %lu)", (unsigned long)event.event_id,
                (unsigned long)event.context);
        eOvStatus status =
            Ov_SwitchboardRouter_DispatchEvent(dispatch->record_id, event.event_id, event.context);
        // A missing handler does not stop the list, but any other failure does, and the events
        // after it are not dispatched.
        if (status == kov_not_found) {
            OV_LOGD("No handler for event, skipping");
        } else if (status != kov_ok) {
            OV_LOGE("Failed to dispatch event, err=%d", (int)status);
            PB_RETURN_ERROR(stream, "Failed to dispatch event");
        }
    }
    return true;
}

} // namespace

// The order matters, and a failure returns at once without undoing the steps before it.
eOvStatus Ov_Switchboard_Init() {
    eOvStatus status = Ov_SwitchboardComms_Init();
    if (status != kov_ok) return status;
    Ov_Switchboard_InitLocalIds();
    status = Ov_Switchboard_Scheduler_Init();
    if (status != kov_ok) return status;
    status = Ov_Switchboard_RecordStore_Init();
    if (status != kov_ok) return status;
    Ov_Switchboard_Lock();
    Ov_SwbCache_Init();
    Ov_Switchboard_Unlock();
    Ov_SwitchboardComms_Start();
    // The queue is fetched only here, so the service thread must already have created it.
    uint32_t queue = Ovsys_ServiceThread_GetQueue(0);
    for (uint32_t event : kServiceEvents) {
        // A refusal may come back with either sign and is turned into a positive status: both -17
        // and 17 give 17. Events registered before the refusal stay registered.
        int32_t registered = Ov_SwitchboardRouter_Register(event, queue, 0);
        if (registered != 0) return (eOvStatus)(registered < 0 ? -registered : registered);
    }
    return kov_ok;
}

void Ov_Switchboard_HandleEndpointMessage(int16_t type, int16_t subtype, uint32_t,
                                          const uint8_t *payload) {
    OV_ASSERT_FATAL(type == kov_msg_switchboard_endpoint);
    sOvSwbRouterMsg message = {};
    // The bytes are copied into a local struct, so the payload needs no particular alignment. No
    // length is passed in, so a payload must hold at least a whole sOvSwbRouterMsg.
    if (payload) memcpy(&message, payload, sizeof message);
    OV_LOGD("Received endpoint message subtype %d with record %lu event %lu context %lu",
            (int)subtype, (unsigned long)message.record_id, (unsigned long)message.event_id,
            (unsigned long)message.context);
    if (subtype != kOvSwbRouterMsgEvent) return;
    // Endpoints receive the local copy, which lives only until this function returns, or null when
    // the message came without a payload.
    const sOvSwbRouterMsg *event = payload ? &message : nullptr;
    eOvStatus status = kov_ok;
    switch (message.event_id) {
    case SWBID_EVENT_RESPONSE_MESSAGE:
        status = Ov_Switchboard_Endpoint_ResponseMessage(event);
        break;
    case SWBID_EVENT_RECORD_DELETE:
        status = Ov_Switchboard_Endpoint_RecordDelete(event);
        break;
    case SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE:
        status = Ov_Switchboard_Endpoint_RecordDeleteBySectionType(event);
        break;
    case SWBID_EVENT_DISMISS_ALL:
        status = Ov_Switchboard_Endpoint_DismissAll(event);
        break;
    case SWBID_EVENT_APP_LAUNCH:
        status = Ov_Switchboard_Endpoint_AppLaunch(event);
        break;
    case SWBID_EVENT_GENERATED_RESPONSE:
        status = Ov_Switchboard_Endpoint_DeviceGeneratedResponse(event);
        break;
    default:
        // The negated string is always false, so this asserts whenever it is reached. An event
        // added to kServiceEvents therefore needs its own case above.
        OV_ASSERT_FATAL(!"event without an endpoint on the service queue");
    }
    // The handler returns nothing, so an endpoint's failure ends in the log and is not passed back
    // to the sender.
    if (status != kov_ok) {
        OV_LOGE("Failed servicing Switchboard endpoint: event=%lu, err=%d",
                (unsigned long)message.event_id, (int)status);
    }
}

// Call this before the body is consumed: the capture covers only what is still unread. At file
// position 120 with 40 bytes left it stores offset 120 and length 40. The length field has 16
// bits, so at most 65535 bytes may be left.
void Ov_Switchboard_EventRefFromStream(const pb_istream_t *stream, uint32_t field,
                                       OvSwbEventRef *out) {
    FILE *file = Ov_Switchboard_PbIstreamFile(stream);
    long position = file ? ftell(file) : 0;
    out->offset = position > 0 ? (uint64_t)position : 0;
    out->length = (uint16_t)stream->bytes_left;
    out->field = (uint16_t)field;
}

eOvStatus Ov_Switchboard_DispatchEvents(uint32_t record_id, const OvSwbEventRef *events) {
    OV_LOGD("Dispatching events for record %lu", (unsigned long)record_id);
    if (!events) return kov_invalid_param;
    // An empty body is a success and is settled before the record is opened.
    if (events->length == 0) {
        OV_LOGI("No events to dispatch");
        return kov_ok;
    }
    FILE *file = nullptr;
    uint32_t size = 0;
    // Success yields both an open file and a reference held under the util owner, so each exit
    // below has to close the one and release the other. Whatever the reason for a failure, the
    // caller sees kov_not_found.
    eOvStatus status =
        Ov_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, kov_swb_owner_util);
    if (status != kov_ok) {
        OV_LOGE("Failed to get record %lu for event dispatching, err:%d", (unsigned long)record_id,
                (int)status);
        return kov_not_found;
    }
    if (fseek(file, (long)events->offset, SEEK_SET) != 0) {
        OV_LOGE("Failed to seek to event offset %lu within record %lu, err:%d",
                (unsigned long)events->offset, (unsigned long)record_id, errno);
        fclose(file);
        RefCount_Release(record_id, kov_swb_owner_util);
        return kov_not_found;
    }
    pb_istream_t stream;
    // The stream is limited to the captured length, so decoding ends with the body even though the
    // file goes on behind it.
    Ov_Switchboard_PbIstreamFromFile(file, events->length, &stream);
    sDispatch dispatch = {record_id, events->field};
    status = kov_ok;
    if (!prv_dispatch_fields(&stream, &dispatch)) {
        OV_LOGE("Error while parsing stream for record %lu offset %lu size %lu [%s]",
                (unsigned long)record_id, (unsigned long)events->offset,
                (unsigned long)events->length, Ov_Switchboard_PbError(&stream));
        // A dispatch failure inside the walk also makes it return false, so it gives the same
        // status as a malformed body.
        status = kov_invalid_handle;
    }
    fclose(file);
    RefCount_Release(record_id, kov_swb_owner_util);
    return status;
}
