// The assistant's alert error popup and the microphone popup.
#include "popups/popup_assistant_error_private.h"

#include <cstdio>
#include <cstring>

#include "popups/ovgui_popups_product.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_time_text_private.h"
#include "popups/popup_view_fill_private.h"
#include "services/settings/ov_system_settings.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_time.h"

namespace {

// Two popups share these helpers, and both keep their working state in the private data of the
// popup context. For the alert error, the notice action copies the request's record there, and the
// load of the view's root then fills the named elements from that copy in one pass. For the
// microphone, the private data is a single choice word: the view event writes it, and the path
// getter reads it to pick the view. In both popups, events that the handler does not consume go on
// to the default callback.
constexpr uint32_t kTypeReminder = 2;
constexpr uint32_t kTypeTimer = 3;
constexpr uint32_t kTextTimerFormat = 471635981;
constexpr uint32_t kTextFooterTimer = 495019478;
constexpr uint32_t kTextFooterReminder = 825112889;
constexpr uint32_t kTextFooterAlarm = 1069760998;
constexpr uint32_t kTextSize = 64;

// Events can reach a handler from a view whose document carries no popup context. The client data
// is therefore checked with the popup manager before it is cast, and both handlers return 0 when
// this gives null.
PopupContext *prv_context(svgml *view) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    return Ovgui_Popupmgr_IsPopupContext(client) ? (PopupContext *)client : nullptr;
}

// Fills one element, chosen by its name. A name outside the five handled here leaves the element
// as it is. Timers differ from the other types throughout: they show a remaining time, have no
// repeat line and do not highlight the label.
void prv_alert_error_element(svgml *view, int32_t element, const char *name,
                             const sOvVaAlertError *alert) {
    bool timer = alert->type == kTypeTimer;
    char text[kTextSize];
    if (Popup_NameIs(name, "time")) {
        if (timer) {
            uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
            // The comparison comes before the subtraction because the result is unsigned: a timer
            // that has already run out would otherwise wrap to a huge value. With an expiry of
            // 1000 and a current time of 940 this gives 60 seconds; with an expiry of 900 it gives
            // 0.
            uint32_t left = alert->time > now ? (uint32_t)alert->time - now : 0;
            Popup_FormatTimeText(view, &left, text, sizeof text,
                                 Popup_GetViewText(view, kTextTimerFormat), false);
        } else {
            // An alarm or reminder shows its own time of day, so the expiry goes in unchanged,
            // with no format text and with the last flag set, the opposite of the timer call.
            uint32_t at = (uint32_t)alert->time;
            Popup_FormatTimeText(view, &at, text, sizeof text, nullptr, true);
        }
        gravuSetWidgetText(view, element, (int32_t)0x80000000, text);
    } else if (Popup_NameIs(name, "repeat")) {
        // A countdown has no day to name, so the line is disabled and the function returns before
        // any date is worked out.
        if (timer) {
            gravuAnimateWidget(view, element, kEvDisable, 0);
            return;
        }
        // The day text needs both the alert's date and today's, so both are broken down into
        // calendar fields before the formatter gets them together with the repeat value.
        uint32_t at = (uint32_t)alert->time;
        struct tm when = {}, now = {};
        Popup_TimeToTm(&at, &when, true);
        Popup_GetLocalTm(&now);
        Popup_FormatDayText(view, &when, &now, (uint8_t)alert->repeat, text, sizeof text);
        gravuSetWidgetText(view, element, (int32_t)0x80000000, text);
    } else if (Popup_NameIs(name, "message")) {
        if (alert->label[0]) {
            // The local copy has the size of the record's field, so a terminated label fits whole.
            // The widget gets the copy because the record is const here.
            char label[sizeof alert->label];
            snprintf(label, sizeof label, "%s", alert->label);
            gravuSetWidgetText(view, element, (int32_t)0x80000000, label);
            if (!timer) gravuAnimateWidget(view, element, kEvHighlight, 0);
        } else {
            gravuAnimateWidget(view, element, kEvDisable, 0);
        }
    } else if (Popup_NameIs(name, "footer")) {
        // Any type other than timer and reminder gets the alarm footer, so a type unknown to this
        // code still shows a text.
        uint32_t id = timer                          ? kTextFooterTimer
                      : alert->type == kTypeReminder ? kTextFooterReminder
                                                     : kTextFooterAlarm;
        gravuSetWidgetText(view, element, (int32_t)0x80000000, Popup_GetViewText(view, id));
    } else if (Popup_NameIs(name, "va-error-view")) {
        gravuSendWidgetEvent(view, element, kEvSetSize, 0, 0, 0);
    }
}

} // namespace

// Copies the request's record into the popup's private data on the three kinds that bring the
// popup up. For other kinds the data argument is not read, since it need not point to a request.
// The answer is the default action in every case.
uint32_t prv_popup_va_alert_error_notice_action(uint32_t kind, PopupContext *context, uint32_t,
                                                uint16_t, uintptr_t data) {
    bool inserted = kind == (kPopupNoticeInserted | kPopupNoticeSend) ||
                    kind == (kPopupNoticeInserted | kPopupNoticeShortcut) ||
                    kind == kPopupNoticeShowById;
    const PopupRequest *request = (const PopupRequest *)data;
    if (inserted && context && request && request->data) {
        void *own = Ovgui_Popupmgr_GetUserData(context);
        // The whole record is copied, so the request's data must point to a complete
        // sOvVaAlertError. The view reads this copy later and does not depend on the request
        // staying alive.
        if (own) memcpy(own, (const void *)request->data, sizeof(sOvVaAlertError));
    }
    return kPopupActionDefault;
}

const char *prv_popup_va_alert_error_get_gui_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_voice_assistant_error.gui";
}

int prv_popup_va_alert_error_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                        int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = prv_context(view);
    if (!context) return 0;
    const sOvVaAlertError *alert = (const sOvVaAlertError *)Ovgui_Popupmgr_GetUserData(context);
    // The elements are filled once, when the root is set up, by looking up each name from the top
    // of the view. That event ends here; everything else takes the default path.
    if (alert && event == kEvLoad && Popup_IsRootSetup(view, element, event, a3, time)) {
        static const char *const kElements[] = {"va-error-view", "time", "repeat", "message",
                                                "footer"};
        for (const char *name : kElements) {
            int32_t found = gravuFindElement(view, 0, 8, name);
            // An element missing from the layout is skipped, so a view may leave out any of the
            // five.
            if (found) prv_alert_error_element(view, found, name, alert);
        }
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

uint32_t prv_popup_mic_notice_action(uint32_t, PopupContext *, uint32_t, uint16_t, uintptr_t) {
    return kPopupActionDefault;
}

// The view follows from the choice word alone: declined and enabled have their own confirmation
// views, while none and closing both give the view with the switch. The private data must exist,
// as a null pointer stops at the fatal assertion.
const char *prv_popup_mic_get_gui_path(PopupContext *context, svgml *) {
    const uint32_t *choice = (const uint32_t *)Ovgui_Popupmgr_GetUserData(context);
    OV_ASSERT_FATAL(choice != nullptr);
    switch (*choice) {
    case kMicChoiceDeclined:
        return "./Resources/popups/popup_mic_cancel_selected.gui";
    case kMicChoiceEnabled:
        return "./Resources/popups/popup_mic_enable_selected.gui";
    default:
        return "./Resources/popups/popup_mic_disabled.gui";
    }
}

// Handles taps in two stages. While the choice is none, the two named buttons store an answer and
// ask for the popup to be replaced, which needs the new choice in place for the path getter. Once
// an answer is stored, the next tap closes the popup. Taps on other elements in the first stage
// reach the default callback.
int prv_popup_mic_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                             int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = prv_context(view);
    if (!context) return 0;
    uint32_t *choice = (uint32_t *)Ovgui_Popupmgr_GetUserData(context);
    if (event == kEvActivate && choice) {
        const char *name = element ? gravuGetElementName(view, element) : nullptr;
        // This test comes before the button names, because a confirmation view may use the same
        // names; a tap there must not be taken for a second answer.
        if (*choice != kMicChoiceNone) {
            // A confirmation is shown: any tap closes the popup.
            *choice = kMicChoiceClosing;
            Ovgui_Popupmgr_RequestDiscard(context);
            return 0;
        }
        // Declining writes no setting; it only records the choice, so that the cancel view is
        // shown.
        if (Popup_NameIs(name, "primary-button")) {
            *choice = kMicChoiceDeclined;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
            return 0;
        }
        if (Popup_NameIs(name, "mic-enable-button")) {
            uint32_t on = 1;
            // The setting takes a 32-bit value, passed by address together with its size, so the
            // variable's type and the size must stay in step.
            OvSystemSettings_Put(kov_system_setting_microphone_enabled, &on, sizeof on);
            *choice = kMicChoiceEnabled;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
            return 0;
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
