// The incoming call popup: rings, shows the caller and offers accept and reject when the
// record carries the matching events; a button dispatches them to the phone.
#include "popups/popup_call_private.h"

#include <cstdio>
#include <cstring>

#include "host/sim/ov_vibe.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_notif_common_private.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_router.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// A show event from the switchboard becomes a popup tied to one record. The insertion initialises
// the tie, rings and sets the deadline; the first load opens the record's section, decodes the
// caller's name and remembers where the accept and reject events lie. A button then takes a new
// reference to the record and dispatches one of the two event lists. Record references are counted
// under one owner, so a release must name the same owner as the reference it ends.
constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint32_t kRingPattern = 2;
constexpr uint32_t kCallerText = 128;
// Unexpected messages are reported, not fatal: a stray event must not end the system.
constexpr uint32_t kTemplateTag = 5;
// Used twice: as field numbers when the template is visited and as the keys under which the event
// references are recorded.
constexpr uint32_t kAcceptTag = 3;
constexpr uint32_t kRejectTag = 4;

const char *kCallView = "./Resources/popups/call_alert.gui";
// These start hidden because the layout holds them all, while a record may lack either answer.
// Decoding shows the accept button, its pulse and the reject button again when their events are
// present; the dismiss button stays hidden.
const char *const kHiddenAtLoad[] = {"dismiss-button", "primary-button", "secondary-button",
                                     "pulse"};

sOvCallData *prv_data(PopupContext *context) {
    return context ? (sOvCallData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

void prv_report() {
    OV_ASSERT_REPORT(kPopupAssertModule, "0");
}

// Sets the state and runs the matching animation together, so that the two agree. A name missing
// from the layout is ignored.
void prv_show_element(svgml *view, const char *name, bool show) {
    int32_t element = gravuFindElement(view, 0, 4, name);
    if (!element) return;
    gravuSetWidgetState(view, element, show ? kEvExpand : kEvCollapse, 3);
    gravuAnimateWidget(view, element, show ? kEvEnable : kEvDisable, 0);
}

// Carried through the field visitor as its untyped argument. The caller text is kept here so that
// a later field can tell whether a name has already been found.
struct sCallLoad {
    svgml *view;
    sOvCallData *data;
    char caller[kCallerText];
};

// Fields 1 and 2 go to "primary-text" (field 2 only when field 1 left it empty); each event of
// field 3 shows the accept button and its pulse, of field 4 the reject button.
bool prv_template_field(uint32_t tag, pb_istream_t *field, void *arg) {
    sCallLoad *load = (sCallLoad *)arg;
    if (tag == kAcceptTag || tag == kRejectTag) {
        prv_show_element(load->view, tag == kAcceptTag ? "primary-button" : "secondary-button",
                         true);
        if (tag == kAcceptTag) prv_show_element(load->view, "pulse", true);
        // Reading into a null buffer skips the rest of the field. The events themselves are not
        // needed now, only the fact that there is one.
        return pb_read(field, nullptr, field->bytes_left);
    }
    char text[kCallerText] = {};
    // The text is read before it is known to be wanted, because the field must leave the stream
    // either way. A failed read ends the whole decoding.
    if (!PopupNotifCommon_ReadString(field, text, sizeof text)) return false;
    // Field 1 wins in either order: if it came first, field 2 stops here, and if it comes second,
    // it overwrites what field 2 had set. An empty text replaces nothing.
    if (tag == 2 && load->caller[0]) return true;
    if (!text[0]) return true;
    memcpy(load->caller, text, sizeof text);
    int32_t element = gravuFindElement(load->view, 0, 4, "primary-text");
    if (element) PopupNotifCommon_FitText(load->view, element, sizeof text, text, 0x60);
    return true;
}

// The template (field 5): where its event lists lie, then its texts and buttons.
bool prv_template(uint32_t, pb_istream_t *stream, void *arg) {
    sCallLoad *load = (sCallLoad *)arg;
    // The references go into the private data because the buttons are pressed long after the
    // section's file is closed; prv_button hands them to the dispatcher.
    Ov_Switchboard_EventRefFromStream(stream, kAcceptTag, &load->data->acceptEvents);
    Ov_Switchboard_EventRefFromStream(stream, kRejectTag, &load->data->rejectEvents);
    // One bit for each field number: fields 1 to 4 give 2 + 4 + 8 + 16 = 30.
    uint32_t mask = 1u << 1 | 1u << 2 | 1u << kAcceptTag | 1u << kRejectTag;
    if (!PopupNotifCommon_VisitFields(stream, mask, prv_template_field, load)) {
        OV_LOGE("%s:%u:  oops:  '%s'", "parseIncomingCallTemplate", 197u,
                stream->errmsg ? stream->errmsg : "(none)");
        return false;
    }
    return true;
}

// The common end of a load that failed: both levels are logged with the same error and the popup
// is discarded, so no empty call view stays up.
void prv_populate_failed(PopupContext *context, uint32_t error) {
    OV_LOGE("%s:%u:  Error parsing notification popup expression, err:%u", "populateIncomingCall",
            275u, error);
    OV_LOGE("%s:%u:  Error populating notification contents, err:%u", "LoadDataModel", 298u, error);
    Ovgui_Popupmgr_RequestDiscard(context);
}

// Fills the view from the record's section. Once the file is open, both the good and the bad
// outcome pass through the same release and close.
void prv_load(svgml *view, PopupContext *context, sOvCallData *data) {
    // Set before anything can fail, so that a later signal does not run the load a second time
    // after an error.
    data->loaded = 1;
    for (const char *name : kHiddenAtLoad) prv_show_element(view, name, false);
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    uint32_t error = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                           &length, kOwner);
    if (error != kov_ok) {
        OV_LOGE("%s:%u:  Failed to get notification popup section %u, err=%d",
                "parsePopupExpression", 231u, data->tie.sectionId, (int)error);
        prv_populate_failed(context, error);
        return;
    }
    sCallLoad load = {view, data, {}};
    pb_istream_t stream;
    // The stream is limited to the section's length, so decoding ends at the section and not at
    // the end of the file.
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    bool ok = PopupNotifCommon_VisitFields(&stream, 1u << kTemplateTag, prv_template, &load);
    if (!ok)
        OV_LOGE("%s:%u:  Failed to decode %u:%u [%s]", "parsePopupExpression", 244u, record_id,
                data->tie.sectionId, stream.errmsg ? stream.errmsg : "(none)");
    // The record was only needed while its section was read. The file is closed after the visit
    // because the stream reads from it.
    RefCount_Release(record_id, kOwner);
    fclose(file);
    if (!ok) {
        prv_populate_failed(context, 4);
        return;
    }
    // Reached only when the whole template was decoded, so a popup that is about to be discarded
    // is not marked as shown.
    Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
}

// The record may have gone while the popup was up. A reference is tried first, and without one
// nothing is dispatched. With one, the record is held during the dispatch and released afterwards,
// whether or not the dispatch succeeded.
void prv_button(PopupContext *context, sOvCallData *data, bool accept) {
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) return;
    eOvStatus status = Ov_Switchboard_DispatchEvents(
        data->tie.recordId, accept ? &data->acceptEvents : &data->rejectEvents);
    if (status != kov_ok)
        OV_LOGE("%s:%u:  Failed to dispatch, err:%u", "Call_ButtonEvent", 541u, (unsigned)status);
    RefCount_Release(data->tie.recordId, kOwner);
}

bool prv_is_show_event(uint32_t type, uint16_t sub_kind, const sOvSwbRouterMsg *message) {
    return type == (uint32_t)kov_msg_switchboard_endpoint && sub_kind == kOvSwbRouterMsgEvent &&
           message && message->event_id == SWBID_EVENT_POPUP_SHOW;
}

// The insertion of a show event's record: tie, ring unless notifications are held back, and
// the minute after which an unanswered call goes.
uint32_t prv_insert(PopupContext *context, const sOvSwbRouterMsg *message) {
    sOvCallData *data = prv_data(context);
    // The tie is initialised while the message's reference still holds the record; only then is
    // that reference given up, on success and failure alike.
    uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, message->context);
    RefCount_Release(message->record_id, kOwner);
    // A call that could not be tied leaves before the ring, so the phone's user is not alerted to
    // a popup that will not appear.
    if (status != 0) return kPopupActionDiscard;
    if (!Ovgui_Popupmgr_IsModeSuppressingNotifs() && !Ovgui_Popupmgr_IsSleepMode()) {
        Ov_Vibe_PlayPattern(kRingPattern);
        Ov_ServiceDisplay_Poke();
    }
    // The deadline is set even when the ring is held back, so a silent call goes away as well.
    Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
    return kPopupActionDefault;
}

// Handles messages that arrive while a call is on screen. A deleted record takes the popup down
// when it is the tied one; a further event leaves the popup unchanged. A message from another
// endpoint is reported and discards the popup.
uint32_t prv_while_shown(PopupContext *context, uint32_t type, uint16_t sub_kind,
                         const sOvSwbRouterMsg *message) {
    if (type != (uint32_t)kov_msg_switchboard_endpoint) {
        prv_report();
        return kPopupActionDiscard;
    }
    if (!message) return 0;
    if (sub_kind == kOvSwbRouterMsgRecordsDeleted)
        return Ov_PopupSwitchboardCommon_CheckIfDeleted(&prv_data(context)->tie, message) == 5
                   ? kPopupActionDiscard
                   : 0u;
    // The event is not shown, but its message carries a reference to a record, which has to be
    // given back here.
    if (sub_kind == kOvSwbRouterMsgEvent) RefCount_Release(message->record_id, kOwner);
    return 0;
}

} // namespace

// The message's record reference travels with the notices: a show event that is let through here
// keeps it until prv_insert releases it, and one that is refused is released in the refusal case.
uint32_t Call_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type, uint16_t sub_kind,
                           uintptr_t data) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)data;
    switch (kind) {
    case kPopupNoticeSend:
        if (type != (uint32_t)kov_msg_switchboard_endpoint || sub_kind != kOvSwbRouterMsgEvent ||
            !message)
            return 0;
        if (message->event_id != SWBID_EVENT_POPUP_SHOW) {
            prv_report();
            return 0;
        }
        // During relaxing the call is dropped outright. It will not reach the insertion, so its
        // reference is released at once.
        if (Ovgui_Popupmgr_IsRelaxInProgress()) {
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        return kPopupActionDefault;
    case kPopupNoticeShortcut:
    case kPopupNoticeShortcut | kPopupNoticeQueued:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
        printf("Incoming Call popup not shortcut-enabled\r\n");
        // A call needs a record to show, so opening it from a shortcut is treated as a programming
        // error and stops the system.
        OV_ASSERT_FATAL(false);
        return 0;
    case kPopupNoticeRefused:
        if (message) RefCount_Release(message->record_id, kOwner);
        return kPopupActionDefault;
    case kPopupNoticeSend | kPopupNoticeQueued:
        return prv_while_shown(context, type, sub_kind, message);
    case kPopupNoticeState:
        return data == kPopupChangeSuppressed ? kPopupActionDiscard : 0u;
    // Shown by its identity, the popup brings no message, so a record with a matching expression
    // is looked up and then inserted like a received one. A nonzero answer from the lookup means
    // that there was none.
    case kPopupNoticeShowById: {
        sOvSwbRouterMsg found = {};
        if (Ovgui_Popups_FindRecordForPopup(Ovgui_Popupmgr_GetPopupDescriptor(context), &found)) {
            printf("No record found with an Incoming Call popup expression, err:%u\r\n", 14u);
            // The private data is cleared so that the discard case below passes on an empty tie
            // and not leftover bytes.
            if (context) memset(prv_data(context), 0, sizeof(sOvCallData));
            Ovgui_Popupmgr_RequestDiscard(context);
            return kPopupActionDefault;
        }
        return prv_insert(context, &found);
    }
    case kPopupNoticeInserted | kPopupNoticeSend:
        if (!prv_is_show_event(type, sub_kind, message)) {
            prv_report();
            return 0;
        }
        return prv_insert(context, message);
    case kPopupNoticeDiscard:
        // The ring is stopped first and without a condition, so it ends even when there is no
        // context to untie.
        Ov_Vibe_Stop();
        if (context) Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

const char *Call_GetGuiPath(PopupContext *, svgml *) {
    return kCallView;
}

// Loads the view once, sends the buttons to the dispatcher and keeps the ring in step with the
// popup's visibility. Each event of a popup view then continues to the default callback, including
// those handled here.
int Call_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                   intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvCallData *data = prv_data(context);
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvLoad && a1 == 2 && name && strcmp(name, "call-alert") == 0) {
        prv_load(view, context, data);
    } else if (event == kEvSignal && !data->loaded &&
               (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        // A root without a widget class of its own gets no load event: fill at the signal.
        prv_load(view, context, data);
    } else if (event == kEvActivate && name &&
               (strcmp(name, "primary-button") == 0 || strcmp(name, "secondary-button") == 0)) {
        // The second letter tells the two names apart: "primary-button" has an r there and means
        // accept, "secondary-button" has an e and means reject. Renaming either element needs this
        // test changed too.
        prv_button(context, data, name[1] == 'r');
    } else if (event == kEvSignal && a1 == kPopupSignalDeactivated) {
        // With the display on, the popup was left or covered, and the ring stops. With the display
        // off, the ring goes on, as the call is still waiting.
        if (Ovgui_Popupmgr_IsDisplayOn()) Ov_Vibe_Stop();
    } else if (event == kEvSignal && a1 == kPopupSignalReactivated) {
        // Coming back to the front starts the ring again, since the deactivation may have stopped
        // it.
        Ov_Vibe_PlayPattern(kRingPattern);
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
