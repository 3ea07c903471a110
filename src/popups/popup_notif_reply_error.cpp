// The reply error toast: shown when the phone reports that a reply sent from the watch was not
// delivered; it ties itself to the error's record, vibrates and goes after a minute, on its clear
// button or when the record is deleted.
#include "popups/popup_notif_reply_error_private.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/sim/ov_vibe.h"
#include "ov_switchboard.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/ovgui_popups_switchboard_private.h"
#include "popups/popup_notif_common_private.h"
#include "services/ov_service_display.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Puts a reply error toast on screen, either from a popup show event or from a stored record found
// later. The notice handler ties the toast to the record and gives back the message's reference.
// When the view signals that it has loaded, the view handler decodes the template section named by
// the tie straight into the elements under "common". If the template names a notification section,
// a second pass writes that notification's sender into "subtitle". Both handlers share the popup's
// private data: the tie has to be initialised before the view is filled, and a failed fill
// discards the toast.
constexpr uint32_t kOwner = kov_swb_owner_popup_mgr;
constexpr uint32_t kVibePattern = 6;
// Field number of the template inside the section. The field visitor takes a bit mask, so 6
// becomes 1 << 6 = 64 there and the other fields are skipped.
constexpr uint32_t kTemplateTag = 6;
// The section type that the template's common section must have before prv_fill_common decodes it.
constexpr uint32_t kNotifCommonType = 36;
// Error kinds of the template: the view's own text, or the text the template carries.
constexpr uint32_t kErrorTextDefault = 0;
constexpr uint32_t kErrorTextGiven = 1;
constexpr uint32_t kTitleFill = 0xFF6759FF;
constexpr uint32_t kContentFill = 0xFFA0A0A0;
// Where the popup state animation comes from: the first load slides in, a reload jumps.
constexpr int32_t kFirstLoadFlags = 24;
constexpr int32_t kReloadFlags = 27;
// The population errors of the log lines.
constexpr uint32_t kErrDecode = 4;
// Kept apart from kErrDecode so that the log tells a section of the wrong type from one whose
// bytes could not be decoded.
constexpr uint32_t kErrNotCommon = 7;

const char *kToastView = "./Resources/popups/popup_notif_toast.gui";

// Gives null for a null context. Most callers dereference the result at once, so they need a
// context that is known to exist; the discard notice tests its context first.
sOvNotifReplyErrorData *prv_data(PopupContext *context) {
    return context ? (sOvNotifReplyErrorData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

// What the string callbacks need while a section is decoded. The text buffer is shared by all
// fields and overwritten by each, so a string has to reach its element before the next field is
// read.
struct sFill {
    svgml *view;
    int32_t common;
    char text[kPopupNotifTextSize];
};

// Pairs the fill with a target element name, so one callback can serve the title, the subtitle,
// the content and the sender.
struct sTextArg {
    sFill *fill;
    const char *name;
};

// A string field into the named element under "common": read into a buffer of the element's
// text size, so a long field is cut rather than copied past it.
bool prv_string_to_element(pb_istream_t *stream, const pb_field_t *, void **arg) {
    // nanopb passes the address of the field's arg pointer, hence the extra dereference.
    sTextArg *text = (sTextArg *)*arg;
    sFill *fill = text->fill;
    if (!PopupNotifCommon_ReadString(stream, fill->text, sizeof fill->text)) return false;
    int32_t element = gravuFindElement(fill->view, fill->common, 4, text->name);
    if (!element) {
        printf("%s:%u:  couldn't find element\n", "PopupNotifCommon_decode_string_to_setwidgettext",
               (unsigned)__LINE__);
        // A view without this element is no error. The field's bytes are already consumed, so
        // decoding can go on with the next field.
        return true;
    }
    // 0x60 is kFitTextLimitChars (0x20) together with kFitTextEllipsis (0x40).
    if (PopupNotifCommon_FitText(fill->view, element, sizeof fill->text, fill->text, 0x60) != 0) {
        printf("%s:%u:  gravuSetWidgetText failed\n",
               "PopupNotifCommon_decode_string_to_setwidgettext", (unsigned)__LINE__);
        // False makes pb_decode stop and fail, which ends as kErrDecode and discards the whole
        // toast.
        return false;
    }
    return true;
}

// Carries both the view side and the popup data, because the template fills elements and also sets
// commonSectionId.
struct sTemplate {
    sFill *fill;
    sOvNotifReplyErrorData *data;
};

// Visitor for the template field. The tag is unused since the mask admits a single field. The
// texts reach the view during pb_decode, while the section id is stored afterwards for the second
// pass.
bool prv_template(uint32_t, pb_istream_t *stream, void *arg) {
    sTemplate *t = (sTemplate *)arg;
    // These arguments live on the stack. That is enough because the callbacks run inside the
    // pb_decode call below, before this function returns.
    sTextArg content = {t->fill, "content"}, title = {t->fill, "title"},
             subtitle = {t->fill, "subtitle"};
    ReplyErrorTemplate record = ReplyErrorTemplate_init_zero;
    record.content.funcs.decode = prv_string_to_element;
    record.content.arg = &content;
    record.title.funcs.decode = prv_string_to_element;
    record.title.arg = &title;
    record.subtitle.funcs.decode = prv_string_to_element;
    record.subtitle.arg = &subtitle;
    if (!pb_decode(stream, ReplyErrorTemplate_fields, &record)) return false;
    // The presence of the section id decides the path, not error_text. A mismatch between the two
    // is printed and the fill goes on.
    if (record.has_common_section_id) {
        t->data->commonSectionId = record.common_section_id;
        if (record.error_text != kErrorTextDefault)
            printf("%s:%u:  error_text is not DEFAULT but has notification common\r\n",
                   "nanopb_decode_notification_reply_error_popup_template", 113u);
    } else {
        // Zero tells populateNotificationReplyError to skip the second pass, so the texts of the
        // template stand as they are.
        t->data->commonSectionId = 0;
        if (record.error_text != kErrorTextGiven)
            printf("%s:%u:  error_text is not TEXT but lacks notification common\r\n",
                   "nanopb_decode_notification_reply_error_popup_template", 121u);
    }
    svgml *view = t->fill->view;
    int32_t common = t->fill->common;
    int32_t title_element = gravuFindElement(view, common, 4, "title");
    int32_t content_element = gravuFindElement(view, common, 4, "content");
    if (title_element) gravuSetViewportFill(view, title_element, kTitleFill);
    if (content_element) gravuSetViewportFill(view, content_element, kContentFill);
    if (title_element) gravuAnimateWidget(view, title_element, kEvCustom, 3);
    return true;
}

// The error's own section: the texts of its template.
uint32_t prv_fill_template(sFill *fill, sOvNotifReplyErrorData *data) {
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    // A successful open hands back a record reference and an open file, and both are given back at
    // the end of the function. After a failed open there is nothing to give back, so the error
    // returns at once.
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(data->tie.sectionId, &record_id, &file,
                                                             &length, kOwner);
    if (status != kov_ok) {
        printf("Failed to get notification reply error popup section %lu, err=%d\r\n",
               (unsigned long)data->tie.sectionId, (int)status);
        return (uint32_t)status;
    }
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    sTemplate t = {fill, data};
    uint32_t error = 0;
    if (!PopupNotifCommon_VisitFields(&stream, 1u << kTemplateTag, prv_template, &t)) {
        printf("Failed to decode %lu:%lu [%s]\r\n", (unsigned long)record_id,
               (unsigned long)data->tie.sectionId, stream.errmsg ? stream.errmsg : "(none)");
        error = kErrDecode;
    }
    // Reached after a good and a failed decode alike. The stream reads from the file, so neither
    // is released before the decoding and its error message are done.
    RefCount_Release(record_id, kOwner);
    fclose(file);
    return error;
}

// The replied notification's title, into "subtitle".
uint32_t prv_fill_common(sFill *fill, uint32_t section_id) {
    // The type is checked before the section is opened, so a wrong id ends here without a
    // reference or a file to give back.
    uint32_t type = 0;
    eOvStatus status = Ov_Switchboard_DataAccess_GetSectionType(section_id, &type);
    if (status != kov_ok) {
        printf("Failed retrieving type for section %lu, err=%d\r\n", (unsigned long)section_id,
               (int)status);
        return (uint32_t)status;
    }
    if (type != kNotifCommonType) {
        printf("Section %lu not a NotificationCommonExpression (type=%lu)\r\n",
               (unsigned long)section_id, (unsigned long)type);
        return kErrNotCommon;
    }
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    status = Ov_Switchboard_DataAccess_OpenSection(section_id, &record_id, &file, &length, kOwner);
    if (status != kov_ok) {
        printf("Failed to get notification common section %lu, err=%d\r\n",
               (unsigned long)section_id, (int)status);
        return (uint32_t)status;
    }
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    // The text taken is the section's sender field. This pass runs after the template's, so the
    // sender replaces a subtitle that the template may have set.
    sTextArg subtitle = {fill, "subtitle"};
    NotificationCommonExpression record = NotificationCommonExpression_init_zero;
    record.sender.funcs.decode = prv_string_to_element;
    record.sender.arg = &subtitle;
    uint32_t error = 0;
    if (!pb_decode(&stream, NotificationCommonExpression_fields, &record)) {
        printf("Failed to decode %lu:%lu [%s]\r\n", (unsigned long)record_id,
               (unsigned long)section_id, stream.errmsg ? stream.errmsg : "(none)");
        error = kErrDecode;
    }
    RefCount_Release(record_id, kOwner);
    fclose(file);
    return error;
}

// Sends "expand" to the three texts, passing over those the view does not have. It runs once the
// texts are filled.
void prv_expand_texts(svgml *view, int32_t common) {
    for (const char *name : {"title", "subtitle", "content"}) {
        int32_t element = gravuFindElement(view, common, 4, name);
        if (element) gravuAnimateWidget(view, element, kEvExpand, 3);
    }
}

// Tells whether the payload may be read as a show event's message. The event id is not compared
// here; prv_insert asserts it.
bool prv_is_show_event(uint32_t type, uint16_t sub_kind, const sOvSwbRouterMsg *message) {
    return type == (uint32_t)kov_msg_switchboard_endpoint && sub_kind == kOvSwbRouterMsgEvent &&
           message;
}

// The insertion of a show event's record: tie, vibration, display and the minute it stays.
uint32_t prv_insert(PopupContext *context, const sOvSwbRouterMsg *message) {
    OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
    sOvNotifReplyErrorData *data = prv_data(context);
    // The message's reference is released after the tie is initialised, so the record stays held
    // while the tie is set up. Doing it before the status test covers the discard path too.
    uint32_t status = Ov_PopupSwitchboardCommon_Initialize(&data->tie, message->context);
    RefCount_Release(message->record_id, kOwner);
    // Suppression is asked again here because it may have begun between the send notice and the
    // insertion. A discarded toast neither vibrates nor wakes the display.
    if (status != 0 || Ovgui_Popupmgr_IsNotifSuppressed()) return kPopupActionDiscard;
    Ov_Vibe_PlayPattern(kVibePattern);
    Ov_ServiceDisplay_Poke();
    Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
    return kPopupActionDefault;
}

// Declared noreturn, so the shortcut cases that call it need no return and cannot run on into the
// next case.
[[noreturn]] void prv_not_shortcut() {
    printf("Notification Reply Error popup not shortcut-enabled\r\n");
    OV_Assert_Fatal(__FILE__, __LINE__, nullptr, nullptr, 0);
}

} // namespace

// The kind combines bits, for example "send" with "queued" or "inserted". A show event brings a
// record reference that has to be released once: here when the event is dropped or refused, or in
// prv_insert when the popup is inserted. The payload is a message for switchboard notices but a
// plain change code for the state notice.
uint32_t NotifReplyError_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t data) {
    const sOvSwbRouterMsg *message = (const sOvSwbRouterMsg *)data;
    switch (kind) {
    case kPopupNoticeSend:
        OV_ASSERT_FATAL(type == (uint32_t)kov_msg_switchboard_endpoint);
        if (sub_kind != kOvSwbRouterMsgEvent || !message) return 0;
        OV_ASSERT_FATAL(message->event_id == SWBID_EVENT_POPUP_SHOW);
        // A toast that may not appear now is dropped, not postponed, so its reference is given
        // back here.
        if (Ovgui_Popupmgr_IsDeviceLocked() || Ovgui_Popupmgr_IsNotifSuppressed() ||
            Ovgui_Popupmgr_IsRelaxInProgress()) {
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        // The reference stays with the message; the insertion or the refusal that follows releases
        // it.
        return kPopupActionShow;
    case kPopupNoticeShortcut:
    case kPopupNoticeShortcut | kPopupNoticeQueued:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
        prv_not_shortcut();
    case kPopupNoticeRefused:
        if (message) RefCount_Release(message->record_id, kOwner);
        return kPopupActionDefault;
    case kPopupNoticeSend | kPopupNoticeQueued:
        OV_ASSERT_FATAL(type == (uint32_t)kov_msg_switchboard_endpoint);
        if (!message) return kPopupActionDefault;
        if (sub_kind == kOvSwbRouterMsgEvent) {
            // One error at a time: a further one is dropped.
            RefCount_Release(message->record_id, kOwner);
            return 0;
        }
        // Of the deletion check's results, 5 takes the toast down; any other leaves it up.
        if (sub_kind == kOvSwbRouterMsgRecordsDeleted)
            return Ov_PopupSwitchboardCommon_CheckIfDeleted(&prv_data(context)->tie, message) == 5
                       ? kPopupActionDiscard
                       : 0u;
        return 0;
    case kPopupNoticeState:
        return data == kPopupChangeSuppressed ? kPopupActionDiscard : 0u;
    case kPopupNoticeInserted | kPopupNoticeSend:
        if (!message) return kPopupActionDefault;
        OV_ASSERT_FATAL(prv_is_show_event(type, sub_kind, message));
        return prv_insert(context, message);
    // This notice brings no message, so a matching record is looked up first. It then takes the
    // same insertion path, which also releases the reference of the found message.
    case kPopupNoticeShowById: {
        sOvSwbRouterMsg found = {};
        uint32_t error =
            Ovgui_Popups_FindRecordForPopup(Ovgui_Popupmgr_GetPopupDescriptor(context), &found);
        if (error != 0) {
            printf("No record found with an Notification Reply Error popup expression, err:%u\r\n",
                   error);
            Ovgui_Popupmgr_RequestDiscard(context);
            return kPopupActionDefault;
        }
        return prv_insert(context, &found);
    }
    // Stops a vibration that may still be playing, then unties the record. The context can be null
    // here, so it is tested before the data is used.
    case kPopupNoticeDiscard:
        Ov_Vibe_Stop();
        if (context) Ov_PopupSwitchboardCommon_Dismissed(&prv_data(context)->tie);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

const char *NotifReplyError_GetGuiPath(PopupContext *, svgml *) {
    return kToastView;
}

bool populateNotificationReplyError(svgml *view, PopupContext *context) {
    sOvNotifReplyErrorData *data = prv_data(context);
    int32_t popup = gravuFindElement(view, 0, 4, "popup");
    int32_t common = gravuFindElement(view, 0, 4, "common");
    if (!popup || !common) return false;
    // Static storage keeps the 1001-byte text buffer off the stack. It is also shared between
    // calls, so one fill has to finish before another begins.
    static sFill fill;
    fill.view = view;
    fill.common = common;
    fill.text[0] = 0;
    // The template goes first because it sets commonSectionId, which the next branch reads.
    uint32_t error = prv_fill_template(&fill, data);
    if (error != 0) {
        printf("%s:%u:  Error parsing notification reply error popup expression, err:%lu\r\n",
               "populateNotificationReplyError", 271u, (unsigned long)error);
    } else if (data->commonSectionId != 0) {
        error = prv_fill_common(&fill, data->commonSectionId);
        if (error != 0)
            printf("Error parsing notification common expression, err:%lu\r\n",
                   (unsigned long)error);
    }
    if (error != 0) {
        printf("Error populating notification reply error contents, err:%lu\r\n",
               (unsigned long)error);
        return false;
    }
    // The record is marked as shown once all its contents are in the view; each failure above
    // returns before this point.
    Ov_PopupSwitchboardCommon_Shown(&data->tie, context);
    prv_expand_texts(view, common);
    PopupTrayWidget_SetContent(view, popup, common);
    return true;
}

int NotifReplyError_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    // The document's client data should be the popup context. It is checked before the cast, and
    // events of other views are answered with 0.
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (name && strcmp(name, "popup") == 0 && event == kEvUnselect) {
        // No return here: the default handling below still sees the event after the discard
        // request.
        Ovgui_Popupmgr_RequestDiscard(context);
    } else if (name && strcmp(name, "common") == 0 && event == kEvClick) {
        // A click on the toast selects the container, the content and the clear button together,
        // so that all three change state as one.
        for (const char *part : {"common", "content", "btn-clear"}) {
            int32_t e = gravuFindElement(view, 0, 4, part);
            if (e) gravuAnimateWidget(view, e, kEvSelect, 3);
        }
    } else if (name && strcmp(name, "btn-clear") == 0 && event == kEvActivate) {
        gravuAnimateWidget(view, element, kEvUnselect, 3);
        Ovgui_Popupmgr_RequestDiscard(context);
    } else if (event == kEvSignal && (a1 == kPopupSignalLoaded || a1 == kPopupSignalLoadedFirst)) {
        // On success the default callback is skipped, because the popup's state is set here. On
        // failure the discard is requested, the error reported and the default handling still
        // runs.
        if (populateNotificationReplyError(view, context)) {
            int32_t popup = gravuFindElement(view, 0, 4, "popup");
            // 27 is 24 plus the 3 that the other animation calls of this file pass.
            gravuSetWidgetState(view, popup, kEvCustom,
                                a1 == kPopupSignalLoadedFirst ? kFirstLoadFlags : kReloadFlags);
            return 0;
        }
        Ovgui_Popupmgr_RequestDiscard(context);
        Ov_Gui_Glue_ReportError(22, 0);
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
