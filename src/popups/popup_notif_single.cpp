// The single notification and alert popups, and the replies to a notification.
#include "popups/popup_notif_single_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/ov_vibe.h"
#include "host/sim/ov_voice_session.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_dictation_private.h"
#include "popups/popup_notif_common_private.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_view_fill_private.h"
#include "services/ov_i18n.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_endpoint.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/widgets/tile_list_widget.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "util/ovutil_string.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Runs the single notification and alert popups and the whole reply flow as one state machine,
// whose state is viewState in the popup's private data. The notice handler takes the record,
// receives dictation results and sends the reply when the undo timer ends. The view handler fills
// each loaded view by decoding the record's template again, and turns button events into state
// changes. A change of face sets viewState first and then asks the popup manager to replace the
// view, which picks its file from that state. The reply text, its chosen events and the action
// tables are shared by both handlers.
constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
// Values of templateKind, set by the template decoders. It is 0 before a load, and a 0 left after
// decoding means that the section held neither template.
constexpr uint32_t kTemplateNotification = 1;
constexpr uint32_t kTemplateAlert = 2;
constexpr uint32_t kGreyedStyle = 2;
constexpr uint32_t kGreyFill = 0xFFA0A0A0;
// Room for a label of 240 bytes and its terminator; a longer label is cut when it is read.
constexpr uint32_t kLabelSize = 241;
constexpr uint32_t kButtonTextSize = 242;
// A composed row of emojis: up to 18 emojis of four bytes and their variation selectors.
constexpr uint16_t kComposedCapacity = 73;
// The voice-reply option's last event: its context names the response section.
constexpr uint32_t kVoiceReplyEvent = 57;
// The dictation interface knows the requesters by bit; this popup is requester 3.
constexpr uint32_t kDictationRequester = 3;
// The time a chosen reply waits on the reply face before the timer notice sends it.
constexpr uint32_t kUndoWindowMs = 3000;
constexpr uint32_t kSentDismissMs = 2000;
constexpr uint32_t kSentVibe = 7;
constexpr uint32_t kDisabledVibe = 4;
// A timer event that carries this argument discards the popup, whatever face is showing.
constexpr int64_t kDismissTimerArgument = 170;
// Animation trigger flags: no sound, straight to the animation's end.
constexpr uint32_t kTriggerAtOnce = 3;
// Setting "voice_reply": 0 dictation switched off, 1 on with a language choice, 2 no voice reply.
constexpr uint32_t kVoiceReplyOff = 0;
constexpr uint32_t kVoiceReplyChoice = 1;
constexpr uint32_t kVoiceReplyNone = 2;

// The number after a prefix is the index into the popup's tables: "action-button-2" runs action 2.
// An action's label sits in a different element, "action-2".
constexpr const char *kActionButtonPrefix = "action-button-";
constexpr const char *kEmojiButtonPrefix = "emoji-button-";
constexpr const char *kQuickTextButtonPrefix = "quick-text-button-";

const char *kNotifView = "./Resources/popups/popup_notif_single.gui";
// The leave animations of the view and the full height as a length (100 %).
constexpr char kAnimYOut[] = "anim-y-out";
constexpr char kAnimHeightOut[] = "anim-height-out";
constexpr char kDetail[] = "detail";
// 0x64 is 100, placed above 16 fraction bits: 100 * 65536 = 0x640000.
constexpr int32_t kFullHeight = 0x640000;
const char *kAlertView = "./Resources/popups/popup_notif_alert.gui";
const char *kOptionsView = "./Resources/popups/popup_notif_single_secondary.gui";
const char *kEmojisView = "./Resources/popups/popup_notif_single_more_emojis.gui";
const char *kQuickTextsView = "./Resources/popups/popup_notif_single_more_quick_texts.gui";
const char *kLanguageView = "./Resources/popups/popup_dictation_select_language.gui";
const char *kDictationOffView = "./Resources/popups/popup_dictation_disabled.gui";
const char *kReplyView = "./Resources/popups/popup_notif_single_response.gui";

// The content load of one view: the popup's data and its view, for the decode handlers.
struct sLoad {
    sOvNotifSingleData *data;
    svgml *view;
    // Holds one label at a time. It is emptied before each action and option, so an entry without
    // a label does not inherit the one before it.
    char label[kLabelSize];
};

// Null for a null context. The view handler and several notices test the result, while the
// insertion path relies on having a context.
sOvNotifSingleData *prv_data(PopupContext *context) {
    return context ? (sOvNotifSingleData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

// False for an element without a name, so callers can pass the looked-up name untested.
bool prv_starts(const char *name, const char *prefix) {
    return name && strncmp(name, prefix, strlen(prefix)) == 0;
}

bool prv_action_label(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLoad *load = (sLoad *)*arg;
    return PopupNotifCommon_ReadString(stream, load->label, sizeof load->label);
}

// The events of a reply option: only the last one matters here.
struct sOptionEvents {
    bool any;
    SwitchboardEventRef last;
};

// Called once for each event of the option. Every call overwrites the last one, so after the
// decode the final event remains.
bool prv_option_event(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sOptionEvents *events = (sOptionEvents *)*arg;
    SwitchboardEventRef event = SwitchboardEventRef_init_zero;
    if (!pb_decode(stream, SwitchboardEventRef_fields, &event)) return false;
    events->any = true;
    events->last = event;
    return true;
}

// Shows a reply option in the element "<prefix><n>": its "text" gets the label, it is enabled.
bool prv_show_option(sLoad *load, const char *prefix, uint32_t n) {
    char name[32];
    snprintf(name, sizeof name, "%s%u", prefix, (unsigned)n);
    int32_t element = gravuFindElement(load->view, load->data->popupElement, 4, name);
    // Faces show different subsets of the options. One without an element here is no failure, and
    // the caller still stores its events.
    if (!element) return true;
    int32_t text = gravuFindElement(load->view, element, 8, "text");
    OV_ASSERT_FATAL(text != 0 && "text_elem != NULL");
    if (PopupNotifCommon_FitText(load->view, text, sizeof load->label, load->label, 0x60) != 0)
        return false;
    // A failed enable is logged without failing the decode, while a text that cannot be set fails
    // it.
    if (gravuAnimateWidget(load->view, element, kEvEnable, 0) != 0)
        OV_LOGE("%s:%u:  could not enable a '%s'", "nanopb_decode_popup_action_secondary", 569u,
                prefix);
    return true;
}

// One reply option of the secondary action whose options are shown.
bool prv_option(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLoad *load = (sLoad *)*arg;
    sOvNotifSingleData *data = load->data;
    // Notes where the option's events are, so that they can be dispatched after this file is
    // closed. It comes before the decode, which consumes the stream.
    OvSwbEventRef where = {};
    Ov_Switchboard_EventRefFromStream(stream, ActionButton_events_tag, &where);
    sOptionEvents events = {};
    ActionButton option = ActionButton_init_zero;
    load->label[0] = 0;
    option.label.funcs.decode = prv_action_label;
    option.label.arg = load;
    option.events.funcs.decode = prv_option_event;
    option.events.arg = &events;
    if (!pb_decode(stream, ActionButton_fields, &option)) return false;
    // The voice-reply option gets no tile and uses up no index. It leaves behind the section that
    // a spoken or composed reply is sent to; without a context that stays 0, which hides the
    // dictation tile.
    if (events.any && events.last.event_id == kVoiceReplyEvent) {
        data->responseSectionId = events.last.has_context ? events.last.context : 0;
        return true;
    }
    bool emoji = NotifSingle_IsEmojiLabel(load->label);
    // The views hold buttons for the stored options; an option past the caps goes to the
    // element numbered by the cap, where a view may show it, and is not stored.
    uint32_t n = emoji ? data->emojiCount : data->quickTextCount;
    if (!prv_show_option(load, emoji ? kEmojiButtonPrefix : "quick-text-", n))
        PB_RETURN_ERROR(stream, "Failed to set action button text");
    // One table holds both sorts: quick texts from index 0, emojis from kNotifEmojiSlot. The
    // second emoji is stored at kNotifEmojiSlot + 1, and the click handler uses the same sum.
    if (emoji && data->emojiCount < kNotifMaxEmojis) {
        data->optionEvents[kNotifEmojiSlot + data->emojiCount++] = where;
    } else if (!emoji && data->quickTextCount < kNotifMaxQuickTexts) {
        data->optionEvents[data->quickTextCount++] = where;
    }
    return true;
}

// Collects what the parts of one action say. prv_action copies it into the popup's tables once the
// whole action has been visited.
struct sActionRead {
    sLoad *load;
    uint32_t index;
    bool hasMenu;
    bool greyed;
    OvSwbEventRef events;
};

// Field 1 (a primary action) or 2 (a secondary one with reply options) of an action.
bool prv_action_part(uint32_t tag, pb_istream_t *field, void *arg) {
    sActionRead *read = (sActionRead *)arg;
    sOvNotifSingleData *data = read->load->data;
    // Items are decoded for the selected action on a face other than the notification. Otherwise
    // the items callback stays unset and nanopb skips them, so the notification face learns that
    // there is a menu without storing its options.
    if (tag == 2) {
        ActionMenu menu = ActionMenu_init_zero;
        menu.label.funcs.decode = prv_action_label;
        menu.label.arg = read->load;
        if (data->viewState != kNotifViewNotification && read->index == data->selectedAction) {
            menu.items.funcs.decode = prv_option;
            menu.items.arg = read->load;
        }
        read->hasMenu = true;
        return pb_decode(field, ActionMenu_fields, &menu);
    }
    // A primary action's events are read again from its body when it is chosen.
    Ov_Switchboard_EventRefFromStream(field, ActionButton_events_tag, &read->events);
    ActionButton button = ActionButton_init_zero;
    button.label.funcs.decode = prv_action_label;
    button.label.arg = read->load;
    if (!pb_decode(field, ActionButton_fields, &button)) return false;
    // The flag changes the label's colour and nothing else; a greyed action can still be chosen.
    read->greyed = button.has_style && button.style == kGreyedStyle;
    return true;
}

// The label of action n into "action-<n>" of the notification view, which is enabled.
bool prv_show_action(sLoad *load, uint32_t index, bool greyed, bool has_menu) {
    char name[24];
    snprintf(name, sizeof name, "%s%d", "action-", (int)index);
    int32_t element = gravuFindElement(load->view, load->data->popupElement, 4, name);
    // The view may have fewer action elements than the record has actions. The missing one is
    // logged and decoding goes on.
    if (!element) {
        if (has_menu)
            OV_LOGE("can't find element '%s'", name);
        else
            OV_LOGE("%s:%u:  did not find widget %s", "nanopb_decode_popup_action_primary", 473u,
                    name);
        return true;
    }
    if (PopupNotifCommon_FitText(load->view, element, sizeof load->label, load->label, 0x60) != 0) {
        OV_LOGE("Failed to set action button text");
        return false;
    }
    if (gravuAnimateWidget(load->view, element, kEvEnable, 0) != 0) {
        OV_LOGE("Failed to enable button");
        return false;
    }
    // The grey colour applies to primary actions. Failing to set it is logged, but the action
    // stays usable.
    if (!has_menu && greyed && gravuSetViewportFill(load->view, element, kGreyFill) != 0)
        OV_LOGE("%s:%u:  set color failed", "nanopb_decode_popup_action_primary", 503u);
    return true;
}

// One action of a template.
bool prv_action(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sLoad *load = (sLoad *)*arg;
    sOvNotifSingleData *data = load->data;
    // Actions past the cap are read and thrown away; pb_read with a null buffer discards the
    // bytes. The callback has to consume its field for the decode to go on.
    if (data->actionCount >= kNotifMaxActions) {
        OV_LOGE("Already reached max actions, skipping an Action message");
        return pb_read(stream, nullptr, stream->bytes_left);
    }
    load->label[0] = 0;
    // The index is the count so far. It is fixed before the visit because prv_action_part compares
    // it with selectedAction.
    sActionRead read = {load, data->actionCount, false, false, {}};
    if (!PopupNotifCommon_VisitFields(stream, 1u << 1 | 1u << 2, prv_action_part, &read))
        return false;
    // The count grows after the action has been read without error, so a failed action leaves no
    // entry behind.
    uint8_t index = data->actionCount++;
    data->actionEvents[index] = read.events;
    data->actionHasOptions[index] = read.hasMenu ? 1 : 0;
    // On the reply faces the actions are still counted and stored, but their elements belong to
    // the notification view, so nothing is shown.
    if (data->viewState != kNotifViewNotification) return true;
    return prv_show_action(load, index, read.greyed, read.hasMenu);
}

bool prv_notification_template(pb_istream_t *stream, sLoad *load) {
    NotificationPopupTemplate t = NotificationPopupTemplate_init_zero;
    t.actions.funcs.decode = prv_action;
    t.actions.arg = load;
    if (!pb_decode(stream, NotificationPopupTemplate_fields, &t)) {
        OV_LOGE("stream decode error: %s", stream->errmsg ? stream->errmsg : "(none)");
        return false;
    }
    // Only the id is kept here. prv_load_data_model fills the notification's texts from it after
    // this section is closed.
    load->data->commonSectionId = t.common_section_id;
    load->data->templateKind = kTemplateNotification;
    return true;
}

bool prv_alert_template(pb_istream_t *stream, sLoad *load) {
    CenterPopupTemplate t = CenterPopupTemplate_init_zero;
    if (!pb_decode(stream, CenterPopupTemplate_fields, &t)) {
        OV_LOGE("stream decode error: %s", stream->errmsg ? stream->errmsg : "(none)");
        return false;
    }
    load->data->alertSectionId = t.section_id;
    load->data->templateKind = kTemplateAlert;
    // An alert is populated right here, during the decode of the popup's section. Its actions sit
    // in the alert's section, so prv_action is passed along to decode them there.
    uint32_t status =
        PopupAlertPopulate(load->view, load->data->popupElement, t.section_id, prv_action, load);
    if (status != 0)
        OV_LOGE("%s:%u:  Error populating alert, err: %u", "nanopb_decode_trigger", 813u, status);
    return status == 0;
}

bool prv_template(uint32_t tag, pb_istream_t *field, void *arg) {
    // The visitor's mask lets tags 4 and 8 through, so what is not a notification template is an
    // alert template.
    return tag == 4 ? prv_notification_template(field, (sLoad *)arg)
                    : prv_alert_template(field, (sLoad *)arg);
}

// Common end of a failed load: both log lines, then the discard request. References and memory
// have to be given back before calling it.
void prv_content_failed(PopupContext *context, uint32_t error) {
    OV_LOGE("%s:%u:  Error parsing notification popup expression, err:%u", "populateNotification",
            889u, error);
    OV_LOGE("%s:%u:  Error populating notification contents, err:%u", "LoadDataModel", 938u, error);
    Ovgui_Popupmgr_RequestDiscard(context);
}

// Reads the record's template again and fills the view; a failure discards the popup.
void prv_load_data_model(svgml *view, PopupContext *context, sOvNotifSingleData *data) {
    // The first view is set up before the load signal has marked the content as shown. Returning
    // here leaves that first load to the signal, so the section is not decoded twice.
    if (!data->contentShown) return;
    // The decoders count up from what they find, and each face decodes the template again. Without
    // this reset the entries of the last face would be counted twice.
    data->actionCount = data->quickTextCount = data->emojiCount = 0;
    data->responseSectionId = 0;
    memset(data->actionHasOptions, 0, sizeof data->actionHasOptions);
    // A language chosen on the language face has to survive the reloads of the reply faces. It
    // returns to the current locale on the notification face or when none is set.
    if (data->viewState == kNotifViewNotification || data->dictationLanguage == 0)
        data->dictationLanguage = Ov_I18n_GetCurrentLocaleCode();
    if (Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context) != 0) return;
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    uint32_t error = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                           &length, kOwner);
    if (error != kov_ok) {
        OV_LOGE("Failed to get notification popup section %u, err=%d", data->tie.sectionId,
                (int)error);
        // The tie's reference was taken above and has to go back on this early exit as well.
        RefCount_Release(data->tie.recordId, kOwner);
        prv_content_failed(context, error);
        return;
    }
    // Cleared memory gives an empty label. The structure lives for this load alone and is freed
    // below on every path that reaches it.
    sLoad *load = (sLoad *)calloc(1, sizeof(sLoad));
    if (load) {
        load->data = data;
        load->view = view;
        // Wipes the tables that a chosen reply's selectedEvents may point into, so a load must not
        // happen between choosing an option and sending it.
        memset(data->actionEvents, 0, sizeof data->actionEvents);
        memset(data->optionEvents, 0, sizeof data->optionEvents);
        data->templateKind = 0;
        pb_istream_t stream;
        Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
        // Only the template this kind shows is decoded; the others are skipped.
        bool ok = PopupNotifCommon_VisitFields(&stream, 1u << 4 | 1u << 8, prv_template, load);
        if (!ok) {
            OV_LOGE("Failed to decode %u:%u [%s]", record_id, data->tie.sectionId,
                    stream.errmsg ? stream.errmsg : "(none)");
            error = 4;
        } else if (data->templateKind == 0) {
            OV_LOGE("Did not find a notification_template in this popup expression");
            // The section decoded well but held no template that this popup can show; that counts
            // as a failed load.
            error = 14;
        }
    } else {
        error = kov_no_mem;
    }
    fclose(file);
    // Two references are released: the one that came with the opened section and, further down,
    // the one taken through the tie. Failed and successful decodes both pass here.
    RefCount_Release(record_id, kOwner);
    free(load);
    RefCount_Release(data->tie.recordId, kOwner);
    if (error != kov_ok) {
        prv_content_failed(context, error);
        return;
    }
    // The notification's own texts live in another section, so they are filled in a second step
    // and on the notification face alone. An alert got its texts during the decode.
    if (data->templateKind == kTemplateNotification && data->viewState == kNotifViewNotification) {
        uint32_t status = PopupNotifPopulate(view, data->popupElement, data->commonSectionId);
        if (status != 0) {
            OV_LOGE("%s:%u:  Error parsing notification common expression, err:%u",
                    "populateNotification", 897u, status);
            OV_LOGE("%s:%u:  Error populating notification contents, err:%u", "LoadDataModel", 938u,
                    status);
            Ovgui_Popupmgr_RequestDiscard(context);
        }
    }
}

// The popup takes the show event's record: its tie holds a reference of its own.
uint32_t prv_take_record(PopupContext *context, const sOvSwbRouterMsg *message) {
    OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
    sOvNotifSingleData *data = prv_data(context);
    // The tie is initialised while the message's reference still holds the record, and then that
    // reference is released. It goes back on failure too, since the release precedes the test.
    uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, message->context);
    RefCount_Release(message->record_id, kOwner);
    if (status != 0) return kPopupActionDiscard;
    Ovgui_Popups_NotifyPopup(context, kPopupIdNotifCenter, 0);
    data->viewState = kNotifViewNotification;
    return kPopupActionDefault;
}

// Dispatches the events of a primary action or a chosen option: 0 once they went out.
uint32_t prv_dispatch(PopupContext *context, sOvNotifSingleData *data,
                      const OvSwbEventRef *events) {
    // The dispatch reads the events out of the record, so a reference is held around it. Without
    // one nothing is dispatched and the caller leaves its state unchanged.
    uint32_t status = Ov_PopupSwitchboardCommon_TryReferenceRecord(&data->tie, context);
    if (status != 0) {
        OV_LOGE("Failed to obtain record reference, err:%u", status);
        return status;
    }
    eOvStatus dispatched = Ov_Switchboard_DispatchEvents(data->tie.recordId, events);
    if (dispatched != kov_ok)
        OV_LOGE("Failed to dispatch action event, err:%u", (unsigned)dispatched);
    RefCount_Release(data->tie.recordId, kOwner);
    return 0;
}

// Clears the pointer, length and capacity together, so repeated calls do no harm. The reply state
// and the face are left for the caller to set.
void prv_free_reply(sOvNotifSingleData *data) {
    free(data->replyText);
    data->replyText = nullptr;
    data->replyLength = data->replyCapacity = 0;
}

// Forgets which option was chosen but keeps the reply text, which a retried dictation may still
// need.
void prv_clear_choice(sOvNotifSingleData *data) {
    data->selectedEvents = nullptr;
    data->replyState = kNotifReplyNone;
}

// A setting that cannot be read counts as "no voice reply", which keeps the dictation tile hidden.
uint32_t prv_voice_reply_setting() {
    uint32_t value = kVoiceReplyNone;
    if (OvSystemSettings_Get(kov_system_setting_voice_reply, &value, sizeof value) != kov_ok)
        value = kVoiceReplyNone;
    return value;
}

// Connects the dictation session and asks for the dictation popup over this one; true when it
// comes. The log names say which button asked.
bool prv_start_dictation(PopupContext *context, sOvNotifSingleData *data, const char *step,
                         unsigned connect_line, unsigned show_line) {
    uint32_t status = Dictation_Connect(kDictationRequester, data->dictationLanguage);
    if (status != 0) {
        OV_LOGE("%s:%u: Dictation connect failed", step, connect_line);
        // The step name is compared here as well as logged, so changing the retry button's string
        // also changes when this event is reported.
        if (status == 10 && strcmp(step, "RetryButtonEvent") == 0) Ov_Voice_ReportEvent(34);
        return false;
    }
    status = Dictation_ShowForPopup(context, data->dictationLanguage, true);
    if (status != 0) {
        OV_LOGE("%s:%u: Dictation popup show failed", step, show_line);
        // The session was connected above and no popup will hand back a result, so it is closed
        // here. The display is kept on only after both steps worked.
        Dictation_Disconnect(kDictationRequester);
        return false;
    }
    Ov_ServiceDisplay_SetKeepOn(true);
    return true;
}

// The dictation popup hands its result back as it goes.
uint32_t prv_dictation_result(sOvNotifSingleData *data, PopupRequest *request) {
    const sOvDictationResult *result = (const sOvDictationResult *)request->data;
    // Undoes what prv_start_dictation set up, before the result is looked at, so that every
    // outcome below leaves the display and the session released.
    Ov_ServiceDisplay_SetKeepOn(false);
    Dictation_Disconnect(kDictationRequester);
    // The text stays the dictation interface's: it frees it once the hand-back is over.
    if (!result || result->status == 1) {
        data->viewState = kNotifViewNotification;
        return kPopupActionReplaceOver;
    }
    if (result->text && result->length > 0) {
        request->result = 0;
        prv_free_reply(data);
        // The text is bounded by the dictation buffer and by what the reply can hold.
        size_t length = strnlen(result->text, (size_t)result->length);
        // Length and capacity are 16-bit. Capped at 65534, the text plus its terminator gives a
        // capacity of 65535, which still fits.
        if (length > UINT16_MAX - 1) length = UINT16_MAX - 1;
        data->replyText = (char *)malloc(length + 1);
        if (!data->replyText) {
            OV_LOGE("Failed to malloc memory for result");
            return kPopupActionDefault;
        }
        memcpy(data->replyText, result->text, length);
        data->replyText[length] = 0;
        data->replyLength = (uint16_t)length;
        data->replyCapacity = (uint16_t)(length + 1);
        // A dictated text is not sent by itself. The reply face opens in its confirm state, and
        // the send button starts the undo window.
        data->replyState = kNotifReplyConfirm;
        data->viewState = kNotifViewReply;
        return kPopupActionReplaceOver;
    }
    // Nothing was said after a language was picked. The language face lies below, so the options
    // view has to be loaded in its place.
    if (data->viewState == kNotifViewDictationChosen) {
        data->viewState = kNotifViewOptions;
        return kPopupActionReplaceUnder;
    }
    // Nothing was said and the face below can stay, so the state is set to match it: the reply
    // face when a retry still has its old text, otherwise the options. Returning 0 asks for no new
    // view.
    data->viewState = data->replyText ? kNotifViewReply : kNotifViewOptions;
    return 0;
}

// The undo window is over: the chosen option's events or the reply text go out.
uint32_t prv_send_reply(PopupContext *context, sOvNotifSingleData *data) {
    bool sent = false;
    switch (data->replyState) {
    case kNotifReplyOption:
        // A chosen option is answered by dispatching its stored events; its text was there for
        // display.
        sent = data->selectedEvents && prv_dispatch(context, data, data->selectedEvents) == 0;
        break;
    // Dictated and composed replies share the sending: the text goes to the response section from
    // the voice-reply option. The dictated one is also reported as a voice event.
    case kNotifReplyUndo:
    case kNotifReplyEmojis: {
        if (data->replyState == kNotifReplyUndo) Ov_Voice_ReportEvent(10);
        eOvStatus status = Ov_Switchboard_SendResponseMessage(
            data->responseSectionId, data->replyText ? data->replyText : "", data->replyLength);
        sent = status == kov_ok;
        break;
    }
    default:
        OV_LOGE("%s: Switchboard dispatch unexpected state", "ResponseViewTimerEvent");
        break;
    }
    // A reply that could not be sent brings the user back to the options.
    if (!sent) {
        OV_LOGE("%s:%u: Switchboard dispatch failed", "ResponseViewTimerEvent", 1660u);
        data->viewState = kNotifViewOptions;
        return kPopupActionReplaceUnder;
    }
    OV_LOGI("NotifSingle: reply of %u bytes sent", (unsigned)data->replyLength);
    // The state changes before the layout update below, which reads it to choose "sent-layout".
    data->replyState = kNotifReplySent;
    Ov_Vibe_PlayPattern(kSentVibe);
    Ovgui_Popupmgr_SetDismissTimeout(context, kSentDismissMs);
    // The view shows "sent" now rather than after its refresh.
    svgml *view = Ovgui_Popupmgr_GetPopupView(context);
    if (view) NotifSingle_UpdateReplyLayout(view, data);
    return kPopupActionRefresh;
}

} // namespace

// True for a label of exactly one character that is an emoji, not counting variation selectors.
// The heart U+2764 followed by U+FE0F gives one character and one emoji, so it passes. "ok" gives
// two characters and no emoji, so it is a quick text.
bool NotifSingle_IsEmojiLabel(const char *label) {
    if (!label) return false;
    uint32_t characters = 0, emojis = 0;
    const uint8_t *at = (const uint8_t *)label;
    // Two emojis already rule the label out, so the scan can stop early.
    while (*at && emojis < 2) {
        uint32_t code = *at, extra = 0;
        // The lead byte tells how many bytes follow and which of its bits count. For F0 9F 98 80
        // it leaves 0 with three to come, and the loop below builds 0x1F, 0x7D8 and then 0x1F600.
        if (code >= 0xF0) {
            code &= 0x07;
            extra = 3;
        } else if (code >= 0xE0) {
            code &= 0x0F;
            extra = 2;
        } else if (code >= 0xC0) {
            code &= 0x1F;
            extra = 1;
        }
        at++;
        // The terminator is no continuation byte, so a sequence cut short at the end of the label
        // stops here instead of being read past.
        for (uint32_t i = 0; i < extra && (*at & 0xC0) == 0x80; i++)
            code = code << 6 | (*at++ & 0x3F);
        bool selector = code >= 0xFE00 && code <= 0xFE0F;
        if (!selector) characters++;
        if (extra > 0 &&
            ((code >= 0x1F300 && code <= 0x1FFFF) || (code >= 0x2600 && code <= 0x27BF)))
            emojis++;
    }
    return characters == 1 && emojis == 1;
}

// Makes a chosen option the pending reply. The text is copied, but the events pointer is kept as
// given, so the table entry behind it has to stay unchanged until the reply is sent or dropped.
void NotifSingle_SetReply(sOvNotifSingleData *data, const char *text, const OvSwbEventRef *events) {
    prv_free_reply(data);
    size_t length = text ? strnlen(text, kLabelSize) : 0;
    data->replyText = (char *)malloc(length + 1);
    if (!data->replyText) {
        OV_LOGE("Failed to malloc memory for result");
        // The face is left as it was. prv_option_button looks for kNotifViewReply afterwards, so
        // no timer is started for a reply that could not be stored.
        return;
    }
    if (length) memcpy(data->replyText, text, length);
    data->replyText[length] = 0;
    data->replyLength = (uint16_t)length;
    data->replyCapacity = (uint16_t)(length + 1);
    data->selectedEvents = events;
    data->replyState = kNotifReplyOption;
    data->viewState = kNotifViewReply;
}

// Matches the reply face to replyState by turning one of three layouts on and the others off. It
// is called when the view is set up and after each state change on it.
void NotifSingle_UpdateReplyLayout(svgml *view, sOvNotifSingleData *data) {
    static const char *const kLayouts[] = {"undo-layout", "sent-layout", "confirm-layout"};
    const char *chosen = nullptr;
    int32_t text = gravuFindElement(view, 0, 8, "response-text");
    // The text is collapsed while the undo window runs and expanded for confirming; "sent" leaves
    // it as it is. States without a layout return before anything is touched.
    switch (data->replyState) {
    case kNotifReplyUndo:
    case kNotifReplyOption:
    case kNotifReplyEmojis:
        if (text) gravuSetWidgetState(view, text, kEvCollapse, 3);
        chosen = kLayouts[0];
        break;
    case kNotifReplySent:
        chosen = kLayouts[1];
        break;
    case kNotifReplyConfirm:
        if (text) gravuSetWidgetState(view, text, kEvExpand, 3);
        chosen = kLayouts[2];
        break;
    default:
        return;
    }
    for (const char *name : kLayouts) {
        int32_t layout = gravuFindElement(view, 0, 8, name);
        if (!layout) continue;
        bool on = strcmp(name, chosen) == 0;
        // The chosen layout is given value 1 before "enable" starts its animation.
        if (on) gravuSetWidgetValue(view, layout, 1, 0);
        // The markup brings the chosen layout in on "enable" and takes the others out, at once.
        gravuAnimateWidget(view, layout, on ? kEvEnable : kEvDisable, kTriggerAtOnce);
    }
}

// One handler for switchboard messages, popup requests, timers and state changes. The payload's
// meaning depends on kind, type and sub_kind, so those are tested before it is read as a message.
// A show event's record reference is released when the event is refused, dropped or taken over.
uint32_t NotifSingle_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                  uint16_t sub_kind, uintptr_t payload) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)payload;
    bool switchboard = type == (uint32_t)kov_msg_switchboard_endpoint;
    bool show_event = switchboard && sub_kind == kOvSwbRouterMsgEvent;
    sOvNotifSingleData *data = prv_data(context);
    switch (kind) {
    case kPopupNoticeShortcut:
    case kPopupNoticeShortcut | kPopupNoticeQueued:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
        OV_LOGE("Notification popup not shortcut-enabled");
        OV_ASSERT_FATAL(false);
        return 0;
    case kPopupNoticeSend:
        if (!show_event || !message) return 0;
        OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
        // The event keeps its reference; either the insertion or the refusal that follows gives it
        // back.
        return kPopupActionShow;
    case kPopupNoticeRefused:
        if (show_event && message) RefCount_Release(message->record_id, kOwner);
        return kPopupActionDefault;
    case kPopupNoticeInserted | kPopupNoticeSend:
        if (!show_event || !message) {
            Ovgui_Popupmgr_RequestDiscard(context);
            return kPopupActionDefault;
        }
        return prv_take_record(context, message);
    // There is no message here, and sub_kind carries the popup id instead. It selects the alert's
    // descriptor or, for other ids, the notification's, and the record found is taken like that of
    // a show event.
    case kPopupNoticeShowById: {
        sOvSwbRouterMsg found = {};
        uint32_t status = Ovgui_Popups_FindRecordForPopup(
            Ovgui_Popups_GetPopupById(sub_kind == kPopupIdAlertSingle ? kPopupIdAlertSingle
                                                                      : kPopupIdNotifSingle),
            &found);
        if (status != 0) {
            OV_LOGE("No record found with an Notification popup expression, err:%u", status);
            Ovgui_Popupmgr_RequestDiscard(context);
            return kPopupActionDefault;
        }
        return prv_take_record(context, &found);
    }
    case kPopupNoticeSend | kPopupNoticeQueued:
        // The dictation result comes as a popup request, not as a switchboard message, so it is
        // picked out before the switchboard test. It is accepted only while a dictation state is
        // active.
        if (type == kPopupRequestType && sub_kind == kPopupRequestQueryBelow && payload && data &&
            (data->viewState == kNotifViewDictation ||
             data->viewState == kNotifViewDictationChosen))
            return prv_dictation_result(data, (PopupRequest *)payload);
        if (!switchboard || !message) return 0;
        if (sub_kind == kOvSwbRouterMsgEvent) {
            // Already showing a record: the new event's reference goes back.
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        if (sub_kind == kOvSwbRouterMsgRecordsDeleted &&
            Ov_PopupSwitchboardCommon_CheckIfDeleted(&data->tie, message) == 5)
            return kPopupActionDiscard;
        return 0;
    case kPopupNoticeTimer:
        // On the reply face the timer notice is the end of the undo window. On other faces it has
        // no special meaning.
        if (!data || data->viewState != kNotifViewReply) return kPopupActionDefault;
        return prv_send_reply(context, data);
    case kPopupNoticeState:
        if (payload == kPopupChangeTouchTimeout) return kPopupActionDiscard;
        if (payload == kPopupChangeFocusReleased) return 0;
        return kPopupActionDefault;
    case kPopupNoticeDiscard:
        if (!data) return kPopupActionDefault;
        Ov_PopupSwitchboardCommon_Dismissed(&data->tie);
        // The question is asked at the discard and the answer kept, because prv_leave needs it
        // later when the view unloads. A result of 0 sets the flag.
        data->returnToCentre =
            Ovgui_Popups_QueryPopupBelow(context, kPopupIdNotifCenter, nullptr) == 0 ? 1 : 0;
        // Gone while dictating: the session and the kept-on display are not left behind.
        if (data->viewState == kNotifViewDictation ||
            data->viewState == kNotifViewDictationChosen) {
            Ov_ServiceDisplay_SetKeepOn(false);
            Dictation_Disconnect(kDictationRequester);
        }
        prv_free_reply(data);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Maps viewState to a view file. Both dictation states map to the options view, and missing data
// falls back to the notification view.
const char *NotifSingle_GetGuiPath(PopupContext *context, svgml *) {
    sOvNotifSingleData *data = prv_data(context);
    switch (data ? data->viewState : kNotifViewNotification) {
    case kNotifViewOptions:
    case kNotifViewDictation:
    case kNotifViewDictationChosen:
        return kOptionsView;
    case kNotifViewEmojis:
        return kEmojisView;
    case kNotifViewQuickTexts:
        return kQuickTextsView;
    case kNotifViewLanguage:
        return kLanguageView;
    case kNotifViewDictationOff:
        return kDictationOffView;
    case kNotifViewReply:
        return kReplyView;
    default:
        return kNotifView;
    }
}

const char *AlertSingle_GetGuiPath(PopupContext *, svgml *) {
    return kAlertView;
}

namespace {

// The state is set before the replace action because NotifSingle_GetGuiPath turns it into the file
// of the new view.
void prv_reload(PopupContext *context, uint32_t state, uint32_t action) {
    sOvNotifSingleData *data = prv_data(context);
    data->viewState = state;
    Ovgui_Popupmgr_SetActionFlags(context, action);
}

// The text of a button: its "text" child's when it has one.
int32_t prv_button_text(svgml *view, int32_t button, char *buffer, int32_t size) {
    // Returns the length of the text, or -1 when it cannot be read. The buffer is emptied first
    // and terminated last, so it is a valid string in both cases.
    int32_t text = gravuFindElement(view, button, 8, "text");
    int32_t length = 0;
    buffer[0] = 0;
    if (gravuGetWidgetText(view, text ? text : button, size, &length, buffer) != 0) return -1;
    buffer[size - 1] = 0;
    return (int32_t)strlen(buffer);
}

void prv_enable(svgml *view, const char *name, bool on) {
    int32_t element = gravuFindElement(view, 0, 4, name);
    if (element && gravuAnimateWidget(view, element, on ? kEvEnable : kEvDisable, 0) != 0)
        OV_LOGE(on ? "Failed to enable button" : "Failed to disable button");
}

// The options face: the "more" tiles as the counts need them, the dictation tile as the
// record and the voice-reply setting allow, and one tile per stored option.
void prv_setup_options(svgml *view, sOvNotifSingleData *data) {
    int32_t list = gravuFindElement(view, 0, 8, "secondary-action-tile-list");
    if (!list) list = gravuFindElement(view, 0, 4, "secondary-action-tile-list");
    if (!list) return;
    // Shows or hides a tile by name, and does nothing for a tile this view does not have.
    auto show = [&](const char *name, bool on) {
        int32_t tile = gravuFindElement(view, list, 4, name);
        if (!tile) return;
        if (on)
            TileListWidget_ShowItem(view, list, tile, 1, 65539);
        else
            TileListWidget_HideItem(view, list, tile, 3);
    };
    // The options face has room for three of each sort, so the "more" tile appears from the fourth
    // on.
    show("more-emojis-button-tile", data->emojiCount > 3);
    show("more-quick-texts-button-tile", data->quickTextCount > 3);
    // Dictation needs the record's voice-reply option, and the setting decides whether it is
    // offered at all.
    show("dictation-tile",
         data->responseSectionId != 0 && prv_voice_reply_setting() != kVoiceReplyNone);
    // Option tiles without an option of the record stay out of the list.
    char name[32];
    // With two quick texts in the record, tiles 0 and 1 are shown and tile 2 is hidden.
    for (uint32_t n = 0; n < 3; n++) {
        snprintf(name, sizeof name, "quick-text-tile-%u", (unsigned)n);
        show(name, n < data->quickTextCount);
    }
    show("emoji-tile", data->emojiCount > 0);
    // The load just before this rewrote the option table, so an earlier choice pointing into it is
    // dropped.
    prv_clear_choice(data);
    int32_t language = gravuFindElement(view, 0, 4, "select-language-button");
    if (language) {
        // An index of 0 means the language has no name text, and the button is left blank.
        uint32_t index = Dictation_LanguageOf(data->dictationLanguage);
        const char *text = index ? Popup_GetViewText(view, Dictation_LanguageNameText(index)) : "";
        int32_t target = gravuFindElement(view, language, 8, "text");
        gravuSetWidgetText(view, target ? target : language, (int32_t)strlen(text) + 1, text);
    }
}

// The composer: an empty row of emojis, send off until an emoji is chosen, and the rows that
// hold no emoji of the record hidden.
void prv_setup_emojis(svgml *view, sOvNotifSingleData *data) {
    prv_free_reply(data);
    // Cleared memory makes the buffer an empty, terminated string that the emoji buttons can
    // append to.
    data->replyText = (char *)calloc(1, kComposedCapacity);
    if (!data->replyText)
        OV_LOGE("Failed to malloc memory for result");
    else
        data->replyCapacity = kComposedCapacity;
    prv_enable(view, "send-button", false);
    int32_t list = gravuFindElement(view, 0, 4, "more-emojis-tile-list");
    if (!list) return;
    for (int row = 2; row <= 6; row++) {
        // A row holds three emojis, so row r needs at least 3 * (r - 1) + 1 of them. With 8
        // emojis, rows 2 and 3 (from 4 and 7) stay and row 4 (from 10) and the later ones are
        // hidden. Row 1 is not touched.
        if (data->emojiCount >= 3 * (row - 1) + 1) continue;
        char name[16];
        snprintf(name, sizeof name, "line-%d", row);
        int32_t tile = gravuFindElement(view, list, 4, name);
        if (tile) TileListWidget_HideItem(view, list, tile, 3);
    }
}

void prv_setup_response_text(svgml *view, sOvNotifSingleData *data) {
    int32_t element = gravuFindElement(view, 0, 4, "response-text");
    if (!element) return;
    if (!data->replyText) {
        OV_LOGE("%s:%u: Invalid data", "ResponseTextEvent", 1612u);
        return;
    }
    // The reply is the user's own words: only its length goes to the log.
    OV_LOGA("%s:%d| response text of %u bytes", "ResponseTextEvent", 1615,
            (unsigned)data->replyLength);
    // The fitting takes a writable buffer, so it works on a copy and the stored reply keeps its
    // full text for sending.
    char *copy = (char *)malloc((size_t)data->replyCapacity + 1);
    if (!copy) return;
    memcpy(copy, data->replyText, data->replyLength);
    copy[data->replyLength] = 0;
    PopupNotifCommon_FitText(view, element, data->replyCapacity, copy, 0x60);
    free(copy);
}

// The load (or reload) of the view, once its elements exist: what each face needs set up.
void prv_setup_view(svgml *view, PopupContext *context, sOvNotifSingleData *data) {
    int32_t popup = gravuFindElement(view, 0, 4, "popup");
    // Each new view has its own elements. The id is renewed before the load below, which searches
    // for the action and option elements under it.
    if (popup) data->popupElement = popup;
    const char *root = gravuGetElementName(view, view->first);
    if (!root) return;
    // The root element's name tells which view was loaded, and with it which contents have to be
    // prepared.
    if (strcmp(root, "notif-single") == 0) {
        // Back from a reply face the content is read again into the new view.
        if (data->viewState == kNotifViewNotification) prv_load_data_model(view, context, data);
    } else if (strcmp(root, "notif-single-secondary") == 0) {
        // The load has to come first: the setup shows and hides tiles by the counts and the
        // response section it finds. The emoji and quick text faces follow the same order.
        prv_load_data_model(view, context, data);
        prv_setup_options(view, data);
    } else if (strcmp(root, "more-emojis") == 0) {
        prv_load_data_model(view, context, data);
        prv_setup_emojis(view, data);
    } else if (strcmp(root, "more-quick-texts") == 0) {
        prv_load_data_model(view, context, data);
        int32_t list = gravuFindElement(view, 0, 4, "more-quick-texts-tile-list");
        char name[32];
        // Hides the tiles from the first one without a quick text up to the cap; with 5 texts that
        // starts at tile 5.
        for (uint32_t n = data->quickTextCount; list && n < kNotifMaxQuickTexts; n++) {
            snprintf(name, sizeof name, "quick-text-tile-%u", (unsigned)n);
            int32_t tile = gravuFindElement(view, list, 4, name);
            if (tile) TileListWidget_HideItem(view, list, tile, 3);
        }
        // The list opens at its first quick text, whatever the hidden tiles did to its scroll.
        tOvTileListPosition top = {0, 0, {0, 0}};
        if (list) TileListWidget_SetPosition(view, list, &top);
    } else if (strcmp(root, "notif-single-response") == 0) {
        // The template is deliberately not loaded here: a load clears the option table that
        // selectedEvents points into while the reply is waiting.
        prv_setup_response_text(view, data);
        NotifSingle_UpdateReplyLayout(view, data);
    }
}

// An option button: a quick text or an emoji becomes the reply, sent after the undo window.
bool prv_option_button(svgml *view, int32_t element, PopupContext *context,
                       sOvNotifSingleData *data, const char *name, int32_t event) {
    if (prv_starts(name, kEmojiButtonPrefix)) {
        char *end = nullptr;
        const char *digits = name + strlen(kEmojiButtonPrefix);
        unsigned long n = strtoul(digits, &end, 10);
        // strtoul leaves end at the start when the name holds no number. Without this test such a
        // button would count as emoji 0.
        if (end == digits) {
            OV_LOGE("Can't find action id from widget id %s", name);
            return true;
        }
        OV_ASSERT_FATAL(n < kNotifMaxEmojis);
        char text[kButtonTextSize];
        // In the composer an emoji button is a toggle: "select" appends its emoji and "unselect"
        // removes it. Activation is swallowed, so it does not send the emoji as a reply by itself.
        if (data->viewState == kNotifViewEmojis) {
            if (event != kEvSelect && event != kEvUnselect) return event == kEvActivate;
            if (prv_button_text(view, element, text, sizeof text) <= 0 || !data->replyText)
                return true;
            size_t used = data->replyLength, add = strlen(text);
            if (event == kEvSelect) {
                // The terminator needs room as well. With a capacity of 73, a four-byte emoji fits
                // after 68 bytes (68 + 4 + 1 = 73) but is ignored after 69.
                if (used + add + 1 > data->replyCapacity) return true;
                memcpy(data->replyText + used, text, add + 1);
                data->replyLength = (uint16_t)(used + add);
                prv_enable(view, "send-button", true);
            } else {
                // Removes the first occurrence of the emoji, so the others keep their order.
                const char *at = OvUtil_String_FindN(data->replyText, used, text);
                if (!at) return true;
                size_t from = (size_t)(at - data->replyText);
                // Closes the gap and moves the terminator along. Removing 4 bytes at offset 4 from
                // a text of 12 moves 12 - 4 - 4 + 1 = 5 bytes.
                memmove(data->replyText + from, data->replyText + from + add,
                        used - from - add + 1);
                data->replyLength = (uint16_t)(used - add);
                // An empty row cannot be sent, so the button goes off again with the last emoji.
                if (data->replyLength == 0) prv_enable(view, "send-button", false);
            }
            return true;
        }
        if (event != kEvActivate) return false;
        if (prv_button_text(view, element, text, sizeof text) < 0) return true;
        // The same slot sum as in prv_option, so the button finds the events stored with its
        // emoji.
        NotifSingle_SetReply(data, text, &data->optionEvents[kNotifEmojiSlot + n]);
    } else if (prv_starts(name, kQuickTextButtonPrefix)) {
        if (event != kEvActivate) return false;
        unsigned long n = strtoul(name + strlen(kQuickTextButtonPrefix), nullptr, 10);
        OV_ASSERT_FATAL(n < kNotifMaxQuickTexts);
        // The label is not inside the button but beside it, so it is searched for from the parent
        // element.
        int32_t parent = gravuGetParentElement(view, element);
        int32_t label = parent ? gravuFindElement(view, parent, 8, "text") : 0;
        char text[kButtonTextSize];
        int32_t length = 0;
        text[0] = 0;
        if (label) gravuGetWidgetText(view, label, sizeof text, &length, text);
        text[sizeof text - 1] = 0;
        NotifSingle_SetReply(data, text, &data->optionEvents[n]);
    } else {
        return false;
    }
    // SetReply moves to the reply face only when it could store the text. The undo timer and the
    // new view depend on that.
    if (data->viewState == kNotifViewReply) {
        Ovgui_Popupmgr_SetTimerNotice(context, kUndoWindowMs);
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
    }
    return true;
}

// Back from a reply face: to the options, the reply dropped.
void prv_back_to_options(PopupContext *context, sOvNotifSingleData *data) {
    prv_free_reply(data);
    prv_reload(context, kNotifViewOptions, kPopupActionReplaceUnder);
}

// The element events of each face; true when the event needs no default handling.
bool prv_element_event(svgml *view, int32_t element, PopupContext *context,
                       sOvNotifSingleData *data, const char *name, int32_t event, intptr_t a1) {
    bool back = event == kEvKeyPress && a1 == kOvGuiGlueKeyBack;
    bool activate = event == kEvActivate;
    switch (data->viewState) {
    case kNotifViewNotification:
        if (back) {
            // Back closes the popup by the default handling. The state tells prv_leave that the
            // user closed the notification, which leaves with other animations than a discard.
            data->viewState = kNotifViewLeaving;
            return false;
        }
        if (activate && prv_starts(name, kActionButtonPrefix)) {
            unsigned long n = strtoul(name + strlen(kActionButtonPrefix), nullptr, 10);
            OV_ASSERT_FATAL(n < kNotifMaxActions);
            // A second tap while the popup is closing must not dispatch the action again. Buttons
            // beyond the record's actions are swallowed too.
            if (data->actionDispatched || n >= data->actionCount) return true;
            if (data->actionHasOptions[n]) {
                // Set before the reload, because the next load decodes the reply options of this
                // action alone.
                data->selectedAction = (uint16_t)n;
                prv_reload(context, kNotifViewOptions, kPopupActionReplaceOver);
                return true;
            }
            // Only a dispatch that reports 0 locks the actions and closes the popup; otherwise the
            // user can tap again.
            if (prv_dispatch(context, data, &data->actionEvents[n]) == 0) {
                data->actionDispatched = 1;
                Ovgui_Popupmgr_RequestDiscard(context);
            }
            return true;
        }
        return false;
    case kNotifViewOptions:
    case kNotifViewDictation:
    case kNotifViewDictationChosen:
        if (back) {
            prv_reload(context, kNotifViewNotification, kPopupActionReplaceOver);
            return true;
        }
        if (!activate) return prv_option_button(view, element, context, data, name, event);
        if (Popup_NameIs(name, "more-emojis-button")) {
            prv_reload(context, kNotifViewEmojis, kPopupActionReplaceOver);
        } else if (Popup_NameIs(name, "more-quick-texts-button")) {
            prv_reload(context, kNotifViewQuickTexts, kPopupActionReplaceOver);
        } else if (Popup_NameIs(name, "dictate-button")) {
            // With dictation switched off, the tap vibrates and opens the explanation face instead
            // of starting a session.
            if (prv_voice_reply_setting() == kVoiceReplyOff) {
                Ov_Vibe_PlayPattern(kDisabledVibe);
                prv_reload(context, kNotifViewDictationOff, kPopupActionReplaceOver);
            } else if (prv_start_dictation(context, data, "DictateButtonEvent", 1497u, 1502u)) {
                // Set after the start has succeeded. The notice handler takes a dictation result
                // only in this state or in kNotifViewDictationChosen.
                data->viewState = kNotifViewDictation;
            }
        } else if (Popup_NameIs(name, "select-language-button")) {
            // The language list opens only when the setting allows a choice; with any other value
            // the same button leads to the explanation face.
            prv_reload(context,
                       prv_voice_reply_setting() == kVoiceReplyChoice ? kNotifViewLanguage
                                                                      : kNotifViewDictationOff,
                       kPopupActionReplaceOver);
        } else {
            return prv_option_button(view, element, context, data, name, event);
        }
        return true;
    case kNotifViewEmojis:
        if (back) {
            prv_back_to_options(context, data);
            return true;
        }
        if (activate && Popup_NameIs(name, "cancel-button")) {
            prv_back_to_options(context, data);
            return true;
        }
        if (activate && Popup_NameIs(name, "send-button")) {
            OV_ASSERT_FATAL(data->replyText != nullptr);
            // This state makes the timer send the composed text to the response section instead of
            // dispatching an option's events.
            data->replyState = kNotifReplyEmojis;
            data->viewState = kNotifViewReply;
            Ovgui_Popupmgr_SetTimerNotice(context, kUndoWindowMs);
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
            return true;
        }
        return prv_option_button(view, element, context, data, name, event);
    case kNotifViewQuickTexts:
        if (back) {
            prv_back_to_options(context, data);
            return true;
        }
        return prv_option_button(view, element, context, data, name, event);
    case kNotifViewLanguage:
    case kNotifViewDictationOff:
        if (back || (activate && Popup_NameIs(name, "dictation-disabled-button"))) {
            prv_back_to_options(context, data);
            return true;
        }
        if (activate && Popup_NameIs(name, "language-button")) {
            // The button itself does not name its language; the parent does. "language-en-US"
            // yields the locale "en-US".
            int32_t parent = gravuGetParentElement(view, element);
            const char *id = parent ? gravuGetElementName(view, parent) : nullptr;
            // Five characters and the terminator, matching the width limit of %5s below.
            char locale[6] = {0};
            if (!id || sscanf(id, "language-%5s", locale) != 1 || strlen(locale) != 5 ||
                locale[2] != '-') {
                OV_LOGE("%s:%u:  invalid locale selected", "LanguageButtonEvent", 1561u);
                return true;
            }
            // Setting bit 0x20 turns ASCII capitals into small letters, for example 'U' (0x55)
            // into 'u' (0x75). The hyphen at index 2 is left out of the packed value.
            data->dictationLanguage =
                Uifwk_I18n_PackLocale((char)(locale[0] | 0x20), (char)(locale[1] | 0x20),
                                      (char)(locale[3] | 0x20), (char)(locale[4] | 0x20));
            // A state of its own, because here the language face lies below the dictation popup.
            // If nothing is said, the options view has to be loaded again.
            if (prv_start_dictation(context, data, "LanguageButtonEvent", 1571u, 1576u))
                data->viewState = kNotifViewDictationChosen;
            return true;
        }
        return false;
    case kNotifViewReply:
        if (back) {
            Ov_Voice_ReportEvent(61);
            // The timer is cleared before the reply is dropped, so the undo window cannot end and
            // send it.
            Ovgui_Popupmgr_SetTimerNotice(context, 0);
            prv_back_to_options(context, data);
            return true;
        }
        if (!activate) return false;
        if (Popup_NameIs(name, "retry-button")) {
            // The old text is kept during the retry. If the new dictation brings nothing,
            // prv_dictation_result returns to the reply face with it.
            prv_clear_choice(data);
            Ov_Voice_ReportEvent(11);
            if (prv_start_dictation(context, data, "RetryButtonEvent", 1712u, 1724u))
                data->viewState = kNotifViewDictation;
        } else if (Popup_NameIs(name, "send-button")) {
            // The send button only opens the undo window; the text goes out when the timer notice
            // arrives.
            data->replyState = kNotifReplyUndo;
            NotifSingle_UpdateReplyLayout(view, data);
            Ovgui_Popupmgr_SetTimerNotice(context, kUndoWindowMs);
        } else if (Popup_NameIs(name, "undo-button")) {
            Ovgui_Popupmgr_SetTimerNotice(context, 0);
            // A dictated text goes back to its confirm layout and can be sent again. An option or
            // a composed row has no such step, so it is dropped and the options return.
            if (data->replyState == kNotifReplyUndo) {
                data->replyState = kNotifReplyConfirm;
                NotifSingle_UpdateReplyLayout(view, data);
            } else {
                prv_clear_choice(data);
                prv_back_to_options(context, data);
            }
        } else {
            return false;
        }
        return true;
    default:
        return false;
    }
}

// The view leaves by its "custom" animations; the leave animations "anim-y-out" and
// "anim-height-out" end at the top and the full height, except for a notification that goes
// back to the centre: it shrinks to the tile it was opened from. True when the default leaving
// must not run.
bool prv_leave(svgml *view, sOvNotifSingleData *data) {
    // Any state but kNotifViewLeaving means the popup was not closed with back on the notification
    // face, so it leaves by the plain animation and the default handling goes on.
    if (data->viewState != kNotifViewLeaving) {
        gravuAnimateWidget(view, data->popupElement, kEvCustom, 0);
        gravuSetAnimationValue(view, 0, kAnimYOut, 0);
        gravuSetAnimationValue(view, 0, kAnimHeightOut, kFullHeight);
        return false;
    }
    if (data->returnToCentre) {
        // The exchange reads the stored origin and leaves 0 in its place, so a later popup does
        // not shrink to an old tile.
        gravuSetAnimationValue(view, 0, kAnimYOut, PopupNotifCommon_ExchangeOpenOrigin(0));
        PopupNotifCommon_CollapseText(view, data->popupElement, 0);
        return false;
    }
    if (!view->first) return false;
    // The texts collapse and the root runs its own leave animation. Returning true keeps the
    // default leaving from running on top of it.
    PopupNotifCommon_CollapseText(view, data->popupElement, 0);
    gravuAnimateWidget(view, view->first, kEvCustom, 0);
    return true;
}

// The view came up (signal 11 animates, 12 does not). The notification takes the size of its
// "detail" when that has a height, and its leave animation ends at that height; its texts expand
// once the default handling has run. The reply faces stand at the top. True when the event is
// done with.
bool prv_shown(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
               intptr_t a1, intptr_t a2, intptr_t a3, sOvNotifSingleData *data) {
    int32_t root = view->first;
    if (!root || !gravuGetViewName(view)) return true;
    uint32_t flags = a1 == kPopupSignalLoaded ? 3u : 0u;
    if (data->viewState != kNotifViewNotification) {
        gravuSetPosition(view, root, 0, 0);
        gravuSetAnimationValue(view, 0, kAnimYOut, 0);
        return false;
    }
    int32_t detail = gravuFindElement(view, data->popupElement, 4, kDetail);
    if (!detail) return false;
    int32_t width = kSvgmlNone, height = kSvgmlNone, root_width = kSvgmlNone, root_height = 0;
    if (gravuGetSize(view, detail, &width, &height) == 0 && height != kSvgmlNone) {
        // A detail without a width of its own takes the root's current one, so that setting the
        // height does not lose the width.
        if (width == kSvgmlNone) gravuGetSize(view, root, &root_width, &root_height);
        gravuSetSize(view, root, width != kSvgmlNone ? width : root_width, height);
        gravuSetAnimationValue(view, 0, kAnimHeightOut, height);
    }
    // The default handling runs here so that the texts expand after it. Returning true then keeps
    // the caller from running it a second time.
    Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
    PopupNotifCommon_ExpandText(view, detail, flags);
    return true;
}

} // namespace

// Entry point for all view events, tested in a fixed order: context and data, the dismiss timer,
// the root setup, the load and unload signals, then the element events. A branch that finishes an
// event returns 0; everything else reaches the default callback.
int NotifSingle_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                          intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) {
        OV_LOGE("%s:%u:  invalid context", "Callback", 2253u);
        return 0;
    }
    PopupContext *context = (PopupContext *)client;
    sOvNotifSingleData *data = prv_data(context);
    if (!data) {
        OV_LOGE("%s:%u:  invalid data", "Callback", 2261u);
        return 0;
    }
    if (event == kEvTimer && a3 == kDismissTimerArgument) {
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    }
    // Runs for every new view, before its load signal, so the contents of a replaced face are
    // ready when it comes up.
    if (Popup_IsRootSetup(view, element, event, a3, time)) {
        prv_setup_view(view, context, data);
        return 0;
    }
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvSignal && (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        if (!data->popupElement) data->popupElement = gravuFindElement(view, 0, 4, "popup");
        if (!data->popupElement) {
            Ovgui_Popupmgr_RequestDiscard(context);
        } else {
            // Done once in the popup's life. The flag is set before the load because
            // prv_load_data_model returns at once without it; later views are loaded by
            // prv_setup_view.
            if (!data->contentShown) {
                Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
                data->contentShown = 1;
                prv_load_data_model(view, context, data);
            }
            if (prv_shown(view, element, target, time, event, a1, a2, a3, data)) return 0;
        }
    } else if (event == kEvUnload && Popup_NameIs(name, "popup")) {
        // The view's elements are going away. Zero makes the next load signal look the popup
        // element up again and keeps the unload branch from using an old id.
        data->popupElement = 0;
    } else if (event == kEvSignal && a1 == kPopupSignalUnload && data->popupElement) {
        // Runs while the popup element is still known, since the leave animations are started on
        // it.
        if (prv_leave(view, data)) return 0;
    } else if (event != kEvSignal &&
               prv_element_event(view, element, context, data, name, event, a1)) {
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
