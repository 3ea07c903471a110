// Switchboard endpoints: the service thread's handlers of deletion, dismiss, reply, launch events.
#include "services/ov_switchboard_endpoint.h"

#include <cstring>
#include <vector>

#include "appmgmt/ovsys_app_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/sim/ov_sim_notification.h"
#include "host/sim/ov_sim_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Handles switchboard router events and sends or launches what their records ask for. An event
// names a record and a context, which is a section id, a record id or a section type depending on
// the handler, and each handler drops the router's reference on that record before it returns. The
// reply and launch handlers check the section type, open the section as a file, and pass it to a
// decoder that runs nanopb callbacks and calls a sender or launcher given as a function pointer.
// When sending or launching fails, the decoder dispatches failure events back to the router.
// Deletion and dismiss-all first collect matching record ids, then act on the list.
constexpr const char *kIconPathFormat = "./Resources/shared/notification_app_icons/icon_%04u.png";
// The most records one deletion by section type or one dismiss-all handles (one delete call).
constexpr uint32_t kMaxCollected = kOvSwbRefSlots;

// Drops the reference held on the event's record under the handler's own owner tag. Record id 0
// means no record came with the event, as with the one that dismiss-all dispatches, so there is
// nothing to release. A null event is accepted because dismiss-all calls this without checking its
// argument.
void prv_release_router(const sOvSwbRouterMsg *event, uint32_t owner) {
    if (event && event->record_id != 0) RefCount_Release(event->record_id, owner);
}

// The section named by the event's context must have the expected type: 0, its lookup failure,
// or 7.
eOvStatus prv_check_type(const sOvSwbRouterMsg *event, uint32_t expected, const char *what) {
    uint32_t type = 0;
    eOvStatus status = Ov_Switchboard_DataAccess_GetSectionType(event->context, &type);
    if (status != kov_ok) {
        OV_LOGE("Failed retrieving type for section %lu:%lu, err=%d",
                (unsigned long)event->record_id, (unsigned long)event->context, (int)status);
        return status;
    }
    // Checked before the section is opened, so that a body of another kind is never decoded as the
    // expected message.
    if (type != expected) {
        OV_LOGE("Section %lu:%lu not %s (type=%lu)", (unsigned long)event->record_id,
                (unsigned long)event->context, what, (unsigned long)type);
        return kov_invalid_handle;
    }
    return kov_ok;
}

// State shared by the two nanopb callbacks of one Ov_Switchboard_DecodeResponseMessage call. The
// text callback fills buffer and sets failed; the failure-event callback reads failed to decide
// whether to dispatch. It lives on the decoder's stack and borrows buffer and user from the
// caller.
struct sReply {
    char *buffer;
    uint32_t buffer_size;
    tOvSwbReplySender sender;
    void *user;
    uint32_t record_id;
    bool failed;
};

// Reads the text field into the caller's buffer and sends it at once, while the rest of the
// message is still undecoded. No terminator is written, so the sender has to go by the length it
// is given.
bool prv_decode_response_msg_data(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sReply *reply = (sReply *)*arg;
    uint32_t length = (uint32_t)stream->bytes_left;
    uint32_t kept = length;
    // An overlong text is cut rather than refused. With a 200-byte buffer and 250 bytes of text,
    // kept is 200 and the other 50 are read and dropped below.
    if (length > reply->buffer_size) {
        OV_LOGD("Truncating %u string bytes", length - reply->buffer_size);
        kept = reply->buffer_size;
    }
    // The second read has no destination and only skips the excess. The field's stream must end up
    // empty, or nanopb would call this callback again with the leftover bytes as if they were more
    // text.
    if (!pb_read(stream, (pb_byte_t *)reply->buffer, kept) ||
        !pb_read(stream, nullptr, length - kept)) {
        return false;
    }
    if (reply->sender(reply->user, reply->buffer, kept, reply->buffer_size) < 0) {
        OV_ASSERT_REPORT(kOvSwbAssertType, "false");
        // A failed send is only remembered, and the callback still returns true. Returning false
        // would abort pb_decode here, and the failure events that follow the text would never be
        // reached.
        reply->failed = true;
    }
    return true;
}

// Runs once for each entry of the failure list and dispatches it for the record if the text
// callback has already marked the send as failed. The outcome therefore depends on the text coming
// before the failure events in the encoded section.
bool prv_decode_failure_event(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sReply *reply = (sReply *)*arg;
    SwitchboardEventRef event = SwitchboardEventRef_init_zero;
    if (!pb_decode(stream, SwitchboardEventRef_fields, &event)) {
        OV_LOGD("Error in pb_decode: %s", Ov_Switchboard_PbError(stream));
        return false;
    }
    // After a successful send the entries are still decoded, to consume them from the stream and
    // notice malformed data, but they are not dispatched.
    if (!reply->failed) return true;
    eOvStatus status =
        Ov_SwitchboardRouter_DispatchEvent(reply->record_id, event.event_id, event.context);
    // An event that nobody handles is passed over, as in every other event list.
    if (status != kov_ok && status != kov_not_found) {
        OV_LOGE("Failed to dispatch message send failure event for record %u", reply->record_id);
        // This makes the whole pb_decode fail, so the remaining failure events are not dispatched
        // and the caller gets -1 instead of -2.
        PB_RETURN_ERROR(stream, "DispatchEventSet error");
    }
    return true;
}

// Sender for a reply whose text is complete in the section. It needs neither user data nor the
// buffer's capacity, since it passes the decoded bytes on unchanged.
int prv_send_reply(void *, char *buffer, uint32_t length, uint32_t) {
    return Ov_Notification_SendReplyText(buffer, length) == kov_ok ? 0 : -1;
}

// The text to append, borrowed from the caller of Ov_Switchboard_SendResponseMessage. It may be
// null only when length is 0.
struct sTypedReply {
    const char *text;
    uint32_t length;
};

// Sender for a typed reply. The buffer already holds the section's own text as a prefix of length
// bytes; the typed text is copied in behind it and both go out as one message.
int prv_send_typed_reply(void *user, char *buffer, uint32_t length, uint32_t buffer_size) {
    OV_ASSERT_FATAL(user != nullptr && buffer != nullptr);
    const sTypedReply *typed = (const sTypedReply *)user;
    // The sum is made in 64 bits so that a huge typed length cannot wrap around and pass the
    // check. With a 2000-byte buffer and a 1990-byte prefix, 10 typed bytes just fit and 11 are
    // refused. Nothing is cut here: a refusal counts as a failed send and sets off the failure
    // events.
    if ((uint64_t)length + typed->length > buffer_size) {
        OV_LOGE("Response string of %u bytes too long. RME length=%u", typed->length, length);
        return -1;
    }
    // Skipped for an empty reply, where text may be null; the prefix is then sent alone.
    if (typed->length > 0) memcpy(buffer + length, typed->text, typed->length);
    return Ov_Notification_SendReplyText(buffer, length + typed->length) == kov_ok ? 0 : -1;
}

// Collects what the launch decoder needs once decoding is over. have_event tells an empty failure
// list from one whose last entry was kept.
struct sLaunch {
    bool have_event;
    SwitchboardEventRef failure_event; // the last one in the list
};

// Overwrites the kept event on each call, so a list of two entries leaves the second. Nothing is
// dispatched here, because the launch is tried only after the whole message has been decoded.
bool prv_keep_failure_event(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLaunch *launch = (sLaunch *)*arg;
    SwitchboardEventRef event = SwitchboardEventRef_init_zero;
    if (!pb_decode(stream, SwitchboardEventRef_fields, &event)) {
        OV_LOGD("Error in pb_decode: %s", Ov_Switchboard_PbError(stream));
        return false;
    }
    launch->have_event = true;
    launch->failure_event = event;
    return true;
}

// Starts the record's app in the foreground through the launcher, as a shortcut; an app running in
// front is asked to make way. 0 only when the launch was taken, so that a refused one sends the
// record's failure events.
eOvStatus prv_launch_app(const uint8_t *uuid, const char *name) {
    OvUuid value;
    memcpy(value.bytes, uuid, sizeof value.bytes);
    char text[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&value, text);
    uint32_t app = kOvAppIdNone;
    // The launcher works with local app ids, so the UUID is translated first. If that fails, the
    // launch is skipped and the lookup's status is returned, which the decoder treats like a
    // refused launch.
    eOvStatus status = Ovsys_Appmgr_GetLocalIdByUuid(&value, &app);
    if (status == kov_ok)
        status = Ov_Gui_Launcher_LaunchInFront(app, kOvLaunchSourceShortcut, 0, nullptr,
                                               kOvExitReasonRequested, false);
    if (status != kov_ok)
        OV_LOGW("Switchboard: the launch of %s (\"%s\") was refused (%u)", text, name,
                (unsigned)status);
    return status;
}

// Collects up to 30 records that have a section of the type, starting again whenever the cache
// changes under the walk.
eOvStatus prv_collect_records(uint32_t section_type, std::vector<uint32_t> *ids) {
    for (;;) {
        // Cleared on every pass, since a restarted walk would otherwise add the same records a
        // second time.
        ids->clear();
        OvSwitchboardRecordIterator iterator = {};
        eOvStatus status = Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, section_type);
        if (status != kov_ok) return status;
        uint32_t record_id = 0;
        // The size test comes first, so no further record is fetched once the list is full. status
        // then still holds kov_ok from the last fetch, and a full list is returned as a success
        // just like a walk that reached its end.
        while (ids->size() < kMaxCollected &&
               (status = Ov_Switchboard_DataAccess_RecordIteratorNext(&iterator, &record_id)) ==
                   kov_ok) {
            ids->push_back(record_id);
        }
        // Ends the iterator on each way out of the walk, including a cache change, before a new
        // one is started. Only a failed init returns without it.
        Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator);
        if (status == kov_cache_changed) continue;
        return status == kov_end_of_iteration ? kov_ok : status;
    }
}

// Runs once per dismiss event of an entry. It only ever sets the flag, so a later event of another
// kind cannot hide an earlier match; the caller clears the flag before each entry.
bool prv_find_dismissed(pb_istream_t *stream, const pb_field_t *, void **arg) {
    bool *dismissed = (bool *)*arg;
    SwitchboardEventRef event = SwitchboardEventRef_init_zero;
    if (!pb_decode(stream, SwitchboardEventRef_fields, &event)) return false;
    if (event.event_id == SWBID_EVENT_NOTIF_DISMISSED) *dismissed = true;
    return true;
}

// Whether one of the record's notification-centre entries announces its dismissal; the walk
// starts again when the cache changes.
eOvStatus prv_record_has_dismiss_event(uint32_t record_id, bool *out_marked) {
    for (;;) {
        *out_marked = false;
        OvSwitchboardSectionIterator iterator = {};
        eOvStatus status = Ov_Switchboard_DataAccess_SectionIteratorInit(
            &iterator, record_id, 0, kov_swb_type_notification_center);
        if (status != kov_ok) return status;
        uint32_t swbid = 0;
        // The walk does not stop at the first match, so an entry that cannot be opened or decoded
        // later in the record still turns the result into an error.
        while ((status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &swbid,
                                                                       nullptr)) == kov_ok) {
            uint32_t section_record = 0, length = 0;
            FILE *file = nullptr;
            status = Ov_Switchboard_DataAccess_OpenSection(
                swbid, &section_record, &file, &length, kov_swb_owner_endpoint_notif_dismiss_all);
            if (status != kov_ok) {
                OV_LOGE("Failed to get NotificationCenterExpression %u, err=%d", swbid,
                        (int)status);
                break;
            }
            pb_istream_t stream;
            Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
            bool dismissed = false;
            NotificationCenterExpression entry = NotificationCenterExpression_init_zero;
            entry.dismiss_events.funcs.decode = prv_find_dismissed;
            entry.dismiss_events.arg = &dismissed;
            if (!pb_decode(&stream, NotificationCenterExpression_fields, &entry)) {
                OV_LOGE("Failed to decode NotificationCenterExpression [%s]",
                        Ov_Switchboard_PbError(&stream));
                // Only the status is set here, because the file and the section's record reference
                // must be given back below before the loop is left.
                status = kov_fail;
            }
            fclose(file);
            RefCount_Release(section_record, kov_swb_owner_endpoint_notif_dismiss_all);
            if (status != kov_ok) break;
            // One match is enough for the record, and entries without one leave the mark alone.
            if (dismissed) *out_marked = true;
        }
        Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
        if (status == kov_cache_changed) continue;
        return status == kov_end_of_iteration ? kov_ok : status;
    }
}

} // namespace

// Sends the reply text stored in the section named by the event's context. Two references are in
// play under the same owner: the router's, dropped on each path that has an event, and the one
// that comes with the opened section, dropped only after a successful open. Both decoder failures,
// -1 and -2, become kov_fail.
eOvStatus Ov_Switchboard_Endpoint_ResponseMessage(const sOvSwbRouterMsg *event) {
    OV_LOGD("Handling endpoint response message from switchboard router");
    if (!event) return kov_invalid_param;
    eOvStatus status =
        prv_check_type(event, kov_swb_type_response_message, "a Response Message Expression");
    if (status != kov_ok) {
        prv_release_router(event, kov_swb_owner_endpoint_response);
        return status;
    }
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    status = Ov_Switchboard_DataAccess_OpenSection(event->context, &record_id, &file, &length,
                                                   kov_swb_owner_endpoint_response);
    if (status != kov_ok) {
        OV_LOGE("Error getting data by section ID= %u, err=%d", event->context, (int)status);
        prv_release_router(event, kov_swb_owner_endpoint_response);
        return status;
    }
    char buffer[kOvSwbReplyBufferSize];
    int outcome = Ov_Switchboard_DecodeResponseMessage(file, length, record_id, buffer,
                                                       sizeof buffer, prv_send_reply, nullptr);
    // The file is closed before the references on its record are dropped.
    fclose(file);
    RefCount_Release(record_id, kov_swb_owner_endpoint_response);
    prv_release_router(event, kov_swb_owner_endpoint_response);
    return outcome == 0 ? kov_ok : kov_fail;
}

// Deletes the record whose id is in the event's context; event->record_id is used only for the
// router's reference. That reference is dropped before the store is called, so the handler no
// longer holds it while the record is being deleted.
eOvStatus Ov_Switchboard_Endpoint_RecordDelete(const sOvSwbRouterMsg *event) {
    OV_ASSERT_FATAL(event != nullptr);
    OV_LOGI("Handling RecordDelete endpoint RECORD_DELETE[%u] event", event->context);
    prv_release_router(event, kov_swb_owner_endpoint_record_delete);
    return Ov_Switchboard_RecordStore_DeleteRecord(event->context,
                                                   kov_swb_owner_endpoint_record_delete);
}

// Here the context is a section type, and 0 is refused. Matching ids are collected first and
// passed to the store in one call, so the walk over the cache is finished before the deletion
// changes it. No match leaves an empty list, which still goes to the store with count 0.
eOvStatus Ov_Switchboard_Endpoint_RecordDeleteBySectionType(const sOvSwbRouterMsg *event) {
    OV_ASSERT_FATAL(event != nullptr);
    OV_LOGI("Handling RecordDelete endpoint RECORD_DELETE_BY_SECTION_TYPE[%u] event",
            event->context);
    prv_release_router(event, kov_swb_owner_endpoint_record_delete);
    if (event->context == 0) {
        OV_LOGE("Invalid request to delete by section type");
        return kov_invalid_param;
    }
    std::vector<uint32_t> ids;
    eOvStatus status = prv_collect_records(event->context, &ids);
    if (status != kov_ok) {
        OV_LOGE("Failed to enumerate records by section type, err=%d", (int)status);
        return status;
    }
    status = Ov_Switchboard_RecordStore_DeleteRecords(ids.data(), (uint32_t)ids.size(),
                                                      kov_swb_owner_endpoint_record_delete);
    if (status != kov_ok)
        OV_LOGE("Failed deleting %u records, err=%d", (unsigned)ids.size(), (int)status);
    return status;
}

// Works in three steps: find the records whose dismissal must be announced, tell the phone, then
// ask the router for the deletion. The records must still exist in the first step, because their
// sections are read to find the dismiss event. The returned status is that of the collection or
// the final dispatch; failures in between do not stop the work.
eOvStatus Ov_Switchboard_Endpoint_DismissAll(const sOvSwbRouterMsg *event) {
    OV_LOGI("Notifications Dismiss All endpoint received Dismiss All event");
    prv_release_router(event, kov_swb_owner_endpoint_notif_dismiss_all);
    std::vector<uint32_t> ids;
    eOvStatus status = prv_collect_records(kov_swb_type_notification_center, &ids);
    if (status != kov_ok) {
        OV_LOGE("Failed to enumerate notification center records, err=%d", (int)status);
        return status;
    }
    std::vector<uint32_t> uids;
    for (uint32_t record_id : ids) {
        bool marked = false;
        status = prv_record_has_dismiss_event(record_id, &marked);
        if (status != kov_ok) {
            OV_LOGW("Failed enumerating dismiss actions for record %u, err=%d", record_id,
                    (int)status);
            // One unreadable record loses only its own announcement. The others are still handled,
            // and the deletion dispatched below goes by section type, not by this list.
            continue;
        }
        if (!marked) continue;
        int32_t uid = Ov_Ancs_GetNotificationUid(record_id);
        // A negative result means there is no uid to send. The lookup has to come before
        // Ov_Ancs_ForgetRecord.
        if (uid < 0) continue;
        Ov_Ancs_ForgetRecord(record_id);
        uids.push_back((uint32_t)uid);
    }
    if (Ov_Notification_DeleteAllOnPhone(nullptr) != kov_ok)
        OV_LOGD("Failed to delete all messages on mobile - oh well");
    if (!uids.empty()) Ov_Ancs_SendDismiss((uint32_t)uids.size(), uids.data(), 0);
    // Record id 0 means the event carries no record to release. The context is the section type,
    // the form in which Ov_Switchboard_Endpoint_RecordDeleteBySectionType reads it.
    status = Ov_SwitchboardRouter_DispatchEvent(0, SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE,
                                                kov_swb_type_notification_center);
    if (status != kov_ok) {
        OV_LOGE("Failed to dispatch SWBID_EVENT_RECORD_DELETE_BY_SECTION_TYPE event, err=%d",
                (int)status);
    }
    return status;
}

// Follows the same path as the reply handler: check the type, open, decode, close, then release
// both references. A refused launch comes back from the decoder as -2 and is reported as kov_fail,
// after the failure event has been dispatched.
eOvStatus Ov_Switchboard_Endpoint_AppLaunch(const sOvSwbRouterMsg *event) {
    if (!event) return kov_invalid_param;
    eOvStatus status = prv_check_type(event, kov_swb_type_app_launch, "an App Launch Expression");
    if (status != kov_ok) {
        prv_release_router(event, kov_swb_owner_endpoint_app_launch);
        return status;
    }
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    status = Ov_Switchboard_DataAccess_OpenSection(event->context, &record_id, &file, &length,
                                                   kov_swb_owner_endpoint_app_launch);
    if (status != kov_ok) {
        OV_LOGE("Error getting data by section ID= %u, err=%d", event->context, (int)status);
        prv_release_router(event, kov_swb_owner_endpoint_app_launch);
        return status;
    }
    int outcome = Ov_Switchboard_DecodeAppLaunch(file, length, record_id, prv_launch_app);
    fclose(file);
    RefCount_Release(record_id, kov_swb_owner_endpoint_app_launch);
    prv_release_router(event, kov_swb_owner_endpoint_app_launch);
    return outcome == 0 ? kov_ok : kov_fail;
}

// Only checks that the context names a response section, then releases the router's reference; no
// text is sent here. The typed text goes out through Ov_Switchboard_SendResponseMessage, which
// opens the section itself by its id.
eOvStatus Ov_Switchboard_Endpoint_DeviceGeneratedResponse(const sOvSwbRouterMsg *event) {
    OV_ASSERT_FATAL(event != nullptr && event->event_id == SWBID_EVENT_GENERATED_RESPONSE);
    OV_LOGD("Handling device generated endpoint response message from switchboard router");
    eOvStatus status =
        prv_check_type(event, kov_swb_type_response_message, "a Response Message Expression");
    if (status == kov_ok) OV_LOGD("Switchboard GENERATED_RESPONSE: section_id: %u", event->context);
    prv_release_router(event, kov_swb_owner_endpoint_device_generated_response);
    return status;
}

// Called directly with a section id rather than through a router event, so the only reference to
// release is the one that comes with the opened section. Empty text is allowed and sends the
// section's prefix alone.
eOvStatus Ov_Switchboard_SendResponseMessage(uint32_t swbid, const char *text, uint32_t length) {
    if (!text && length > 0) return kov_invalid_param;
    uint32_t record_id = 0, body_length = 0;
    FILE *file = nullptr;
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(
        swbid, &record_id, &file, &body_length, kov_swb_owner_endpoint_device_generated_response);
    if (status != kov_ok) {
        OV_LOGE("Error getting data by section ID=%u, err=%d", swbid, (int)status);
        return status;
    }
    // The reply is the user's own words: only its length goes to the log.
    OV_LOGI("Sending to record_id: %u, (%d chars)", record_id, (int)length);
    static_assert(kOvSwbTypedReplyBufferSize <= 4096, "the typed reply buffer lives on the stack");
    char buffer[kOvSwbTypedReplyBufferSize];
    sTypedReply typed = {text, length};
    // typed and buffer can live on this stack frame because the sender runs inside this call.
    int outcome = Ov_Switchboard_DecodeResponseMessage(file, body_length, record_id, buffer,
                                                       sizeof buffer, prv_send_typed_reply, &typed);
    fclose(file);
    RefCount_Release(record_id, kov_swb_owner_endpoint_device_generated_response);
    return outcome == 0 ? kov_ok : kov_fail;
}

// Wires both callbacks to one sReply and lets pb_decode drive them in the order the fields are
// stored. As the sender runs during decoding, -1 does not prove that nothing was sent: the text
// may have gone out before a later field turned out to be malformed.
int Ov_Switchboard_DecodeResponseMessage(FILE *file, uint32_t length, uint32_t record_id,
                                         char *buffer, uint32_t buffer_size,
                                         tOvSwbReplySender sender, void *user) {
    if (!file || !buffer || !sender) return -1;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    sReply reply = {buffer, buffer_size, sender, user, record_id, false};
    ResponseMessageExpression message = ResponseMessageExpression_init_zero;
    message.text.funcs.decode = prv_decode_response_msg_data;
    message.text.arg = &reply;
    message.failure_events.funcs.decode = prv_decode_failure_event;
    message.failure_events.arg = &reply;
    if (!pb_decode(&stream, ResponseMessageExpression_fields, &message)) {
        OV_LOGE("Error parsing incoming switchboard record [%s]", Ov_Switchboard_PbError(&stream));
        return -1;
    }
    return reply.failed ? -2 : 0;
}

// Unlike the reply decoder, it acts only after the whole body has been decoded, so a malformed
// section never launches an app.
int Ov_Switchboard_DecodeAppLaunch(FILE *file, uint32_t length, uint32_t record_id,
                                   tOvSwbAppLauncher launcher) {
    if (!file || !launcher) return -1;
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    sLaunch launch = {};
    AppLaunchExpression message = AppLaunchExpression_init_zero;
    message.failure_events.funcs.decode = prv_keep_failure_event;
    message.failure_events.arg = &launch;
    if (!pb_decode(&stream, AppLaunchExpression_fields, &message)) {
        OV_LOGE("Error parsing incoming switchboard record [%s]", Ov_Switchboard_PbError(&stream));
        return -1;
    }
    uint8_t uuid[16] = {0};
    if (message.app.has_uuid) memcpy(uuid, message.app.uuid.bytes, message.app.uuid.size);
    // A missing name is passed as an empty string, so the launcher can print it without a null
    // check.
    if (launcher(uuid, message.app.has_name ? message.app.name : "") == kov_ok) return 0;
    uint32_t event_id = launch.have_event ? launch.failure_event.event_id : 0;
    uint32_t context = launch.have_event ? launch.failure_event.context : 0;
    // A failed dispatch is only logged. The result stays -2, because the launch failed either way.
    if (Ov_SwitchboardRouter_DispatchEvent(record_id, event_id, context) != kov_ok) {
        OV_LOGE("Failed to dispatch message send failure event for record %u", record_id);
    }
    return -2;
}

// Builds the path from the id padded to four digits: 128 gives icon_0128.png.
eOvStatus Ov_Switchboard_PredefinedImagePath(uint32_t icon_id, char *buffer, uint32_t buffer_size) {
    OV_ASSERT_FATAL(buffer != nullptr && buffer_size > 0);
    if (icon_id < kOvSwbFirstIcon || icon_id > kOvSwbLastIcon) return kov_not_found;
    int written = snprintf(buffer, buffer_size, kIconPathFormat, icon_id);
    // snprintf returns the length the whole path needs without its terminator, so an equal size is
    // already too small. The path for 128 has 55 characters: a 56-byte buffer is enough, while 55
    // gives kov_no_mem and leaves a cut path in the buffer.
    return written >= 0 && (uint32_t)written < buffer_size ? kov_ok : kov_no_mem;
}
