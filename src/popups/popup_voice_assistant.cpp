// The voice-assistant popup's session: its notices, states, timers and the service calls.
#include "popups/popup_voice_assistant_private.h"

#include <cstdlib>
#include <cstring>

#include "host/sim/ov_sim_voice_assistant.h"
#include "host/sim/ov_sim_voice_assistant_override.h"
#include "host/sim/ov_vibe.h"
#include "host/sim/ov_voice_session.h"
#include "popups/ovgui_popups_product.h"
#include "services/ov_service_display.h"
#include "services/ovsys_app_idle.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace va {

// Runs the voice popup's session as a state machine. Notices enter through
// prv_popup_va_notice_action, which starts and ends the service session, follows the states the
// service reports and hands timer notices on; the value it returns is the popup action to take.
// SetState carries focus, display timeout, voice-session activity and the idle-close flag along
// with each change. The view follows from the state through prv_popup_va_get_gui_path, so a change
// is judged by comparing the path before and after it. The response code shares the states, the
// caption list and the do-not-disturb flag below.
uint8_t g_dndEchoSuppressed;

// Pastes the name onto both prefixes and asks for the override at every call, so switching it
// takes effect with the next call. VA_CALL(GetState, out_error) becomes the GetState of one side
// or the other, which means that both sides need matching signatures.
#define VA_CALL(name, ...)                                                                         \
    (Ov_Voice_AssistantOverride_IsActive() ? Ov_Voice_AssistantOverride_##name(__VA_ARGS__)        \
                                           : Ov_Voice_Assistant_##name(__VA_ARGS__))

uint32_t StartSession() {
    return VA_CALL(StartSession);
}
uint32_t EndSession() {
    return VA_CALL(EndSession);
}
uint32_t StartListening() {
    return VA_CALL(StartListening);
}
uint32_t EndListeningAndStreaming() {
    return VA_CALL(EndListeningAndStreaming);
}
uint32_t AbortQuery() {
    return VA_CALL(AbortQuery);
}
uint32_t GetState(uint32_t *out_error) {
    return VA_CALL(GetState, out_error);
}
void FreeMemory(const char *context) {
    VA_CALL(Free_Memory, context);
}
uint32_t SendCaptionDisplayed(const char *token) {
    return VA_CALL(SendCaptionDisplayed, token);
}
uint32_t SendSetAlertResponse(bool success, const char *token) {
    return VA_CALL(SendSetAlertResponse, success ? 1 : 0, token);
}
uint32_t SendDeleteAlertResponse(bool success, const char *token) {
    return VA_CALL(SendDeleteAlertResponse, success ? 1 : 0, token);
}
uint32_t SendDeleteAlertsResponse(bool success, const char *const *tokens, uint32_t count) {
    return VA_CALL(SendDeleteAlertsResponse, success ? 1 : 0, tokens, count);
}
uint32_t SendReportDoNotDisturb(bool enabled) {
    return VA_CALL(SendReportDoNotDisturb, enabled ? 1 : 0);
}

// Goes straight to the service, without the override choice the calls above make.
void ReportEvent(uint32_t code) {
    Ov_Voice_ReportEvent(code);
}

} // namespace va

namespace {

using namespace va;

// The idle and error times reach the popup manager through prv_take_focus, the listening time
// through SetTimerNotice. prv_timer_notice decides by state what an expiry means.
constexpr uint32_t kIdleNoticeMs = 1000;
constexpr uint32_t kErrorNoticeMs = 10000;
constexpr uint32_t kListenNoticeMs = 10000;
constexpr uint8_t kFocusPriority = 4;
constexpr uint8_t kOwnPriority = 11;
constexpr uint32_t kVibeListen = 12;

constexpr const char *kSetupView = "./Resources/popups/popup_voice_assistant_setup.gui";
constexpr const char *kMainView = "./Resources/popups/popup_voice_assistant_main.gui";
constexpr const char *kDefaultCardView =
    "./Resources/popups/popup_voice_assistant_response_default_card.gui";
constexpr const char *kListCardView =
    "./Resources/popups/popup_voice_assistant_response_list_card.gui";
constexpr const char *kWeatherCardView =
    "./Resources/popups/popup_voice_assistant_response_weather_card.gui";
constexpr const char *kCaptionView =
    "./Resources/popups/popup_voice_assistant_response_caption.gui";
constexpr const char *kAlertListView = "./Resources/popups/popup_voice_assistant_alert_list.gui";

// States in which the display may go to sleep.
bool prv_lets_display_sleep(uint32_t state) {
    // Depends on the order of the enum: 0 to 3 (closed, welcome, idle, error) pass, as do 9 and
    // 10, while 4 to 8 and 11 do not. A state added in between changes the answer.
    return state <= kVaError || state == kVaResponse || state == kVaAlertList;
}

// The states whose query is aborted before the popup moves on. kVaListenPending is left out, as
// listening has not begun there: HandleBack aborts nothing in that state, and the back key
// discards the popup.
bool prv_active(uint32_t state) {
    return state == kVaListening || state == kVaSpeech || state == kVaThinking ||
           state == kVaUnused;
}

// SetState receives no context, so the focus calls it makes take the popup from here. The notice
// action stores each context it is given and clears this on discard.
PopupContext *s_context; // the queued popup's context, for the state changes

void prv_take_focus(sOvPopupVaData *data, uint32_t notice_ms) {
    if (s_context) Ovgui_Popupmgr_SetPopupFocus(s_context, notice_ms, kFocusPriority, true);
    data->focusHeld = 1;
}

void prv_release_focus(PopupContext *context, sOvPopupVaData *data) {
    Ovgui_Popupmgr_SetPopupFocus(context, 0, kOwnPriority, false);
    data->focusHeld = 0;
}

// The focus release after a short hold: the auto-dismiss starts, and the next timer notice in
// an idle-like state closes or steps back.
void prv_release_with_dismiss(PopupContext *context, sOvPopupVaData *data) {
    prv_release_focus(context, data);
    Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
    // SetState arms the flag on entering the error and response states. The first notice there
    // ends up here and gives up the focus; the next, 30000 ms later, finds focusHeld at 0 and
    // steps back through HandleBack.
    if (data->idleCloseArmed) Ovgui_Popupmgr_SetTimerNotice(context, kIdleCloseMs);
}

// Joins two events that may come in either order: the service reporting ready and the welcome time
// running out. An attempt made with one of them outstanding is logged and refused, and the later
// event gets through. True means that the listening step was taken, even if it led to the error
// state.
bool prv_welcome_state_end(PopupContext *context, sOvPopupVaData *data) {
    if (data->state != kVaWelcome) {
        ASSERT_Log(kPopupAssertModule, OV_HERE(), __FILE__, __LINE__, __func__, "0");
        OV_LOGE("%s: We are in %d state not in welcome state", "prv_popup_va_welcome_state_end",
                (int)data->state);
        return false;
    }
    if (!data->serviceReady || !data->welcomeDone) {
        OV_LOGE("%s: listening is blocked, init is %s, welcome timeout is %s",
                "prv_popup_va_welcome_state_end", data->serviceReady ? "DONE" : "NOT DONE",
                data->welcomeDone ? "DONE" : "NOT DONE");
        return false;
    }
    // No view action is passed, because both callers ask for the refresh themselves.
    StartListeningStep(context, data, 0);
    Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
    Ov_ServiceDisplay_Poke();
    return true;
}

// The view action for a change the service reported: a state whose view is another one (an
// answer's view giving way to "thinking", the main view to the set-up view of a disabled voice
// service) loads that view over the current one, as an answer does; a refresh would only
// reload the view already shown, where the new state has nothing to show.
uint32_t prv_service_action(PopupContext *context, const char *path_before) {
    const char *after = prv_popup_va_get_gui_path(context, nullptr);
    // The pointer test also covers two null paths, which strcmp must not be given. Listening to
    // speech stays on the main view and refreshes; a weather card giving way to thinking replaces
    // the view.
    bool same = path_before == after || (path_before && after && strcmp(path_before, after) == 0);
    return same ? (uint32_t)kPopupActionRefresh : (uint32_t)kPopupActionReplaceOver;
}

uint32_t prv_service_state(PopupContext *context, sOvPopupVaData *data) {
    uint32_t error = 0;
    uint32_t service = GetState(&error);
    uint32_t before = data->state;
    // Has to be read before any SetState below, since the path is derived from the state.
    const char *path_before = prv_popup_va_get_gui_path(context, nullptr);
    if (error != 0) {
        OV_LOGD("%s: Voice assistant error: \"%d\"", "prv_popup_va_notice_action", (int)error);
        // An error is taken up in the welcome and in states 3 to 8. Idle, a shown answer and the
        // alert list keep their state, and the view is then merely refreshed.
        if (data->state == kVaWelcome || (data->state >= kVaError && data->state <= kVaUnused)) {
            data->multiTurn = 0;
            data->moreExpected = 0;
            FreeCaptions(&data->captions);
            SetState(data, kVaError);
            // Must be in place before prv_service_action asks for the path: in the error state,
            // codes 2, 9 and 10 select the set-up view and others the main view.
            data->error = error;
        }
        data->uiReady = 1;
        return prv_service_action(context, path_before);
    }
    switch (service) {
    case 0:
        OV_LOGE("%s: Voice assistant is IDLE!", "prv_popup_va_notice_action");
        return 0;
    case 5:
        return 0;
    case 1:
        // When the welcome time is still running, just the readiness is noted, and WelcomeTimer
        // starts the listening later.
        if (data->state == kVaWelcome) {
            data->serviceReady = 1;
            if (data->welcomeDone && prv_welcome_state_end(context, data))
                return kPopupActionRefresh;
        }
        break;
    case 2:
        SetState(data, kVaListening);
        // A follow-up round has its own, shorter notice from ProcessPayload, so the 10000 ms apply
        // to a first question.
        if (!data->multiTurn && !data->moreExpected)
            Ovgui_Popupmgr_SetTimerNotice(context, kListenNoticeMs);
        Ov_Vibe_PlayPattern(kVibeListen);
        break;
    case 3:
        SetState(data, kVaSpeech);
        break;
    case 4:
        SetState(data, kVaThinking);
        // Up to this point the earlier captions are kept so that prv_timer_notice can show them
        // again if the follow-up question hears nothing. Once the service is thinking, a new
        // answer is due and they can go.
        data->multiTurn = 0;
        data->moreExpected = 0;
        FreeCaptions(&data->captions);
        Ov_Vibe_PlayPattern(kVibeListen);
        break;
    default:
        break;
    }
    // A repeated report, such as 2 while already listening, runs SetState again but asks for no
    // view action.
    return data->state != before ? prv_service_action(context, path_before) : 0u;
}

// The meaning of a notice depends on the state and on whether the focus is still held. In the
// error, response and alert-list states the first notice gives up the focus and a later one steps
// back; while listening it means that nothing was heard.
uint32_t prv_timer_notice(PopupContext *context, sOvPopupVaData *data) {
    switch (data->state) {
    case kVaWelcome:
        return kPopupActionDefault;
    case kVaIdle:
        if (!data->focusHeld) return 0;
        prv_release_focus(context, data);
        return kPopupActionRefresh;
    case kVaError:
        if (data->focusHeld) {
            prv_release_with_dismiss(context, data);
            return kPopupActionRefresh;
        }
        HandleBack(context, data, false);
        return kPopupActionDefault;
    case kVaListening:
        if (data->multiTurn) {
            // The follow-up question heard nothing: the last answer again, with the hint.
            data->multiTurn = 0;
            data->moreExpected = 0;
            ReportEvent(28);
            data->showContinuationHint = 1;
            // This flag has no card bit, so the path falls through to the caption view. That
            // differs from the main view shown while listening, hence the replacing action below.
            data->responseFlags = kVaFlagFollowUp;
            SetState(data, kVaResponse);
            AbortQuery();
            return kPopupActionReplaceOver;
        }
        // With no earlier answer to return to, a silent first question ends in idle.
        SetState(data, kVaIdle);
        data->moreExpected = 0;
        ReportEvent(22);
        FreeCaptions(&data->captions);
        AbortQuery();
        return kPopupActionRefresh;
    case kVaResponse:
        // The further answer that ProcessPayload was waiting for did not come in time; the hint
        // takes its place.
        if (data->moreExpected) {
            data->moreExpected = 0;
            data->showContinuationHint = 1;
        }
        if (data->focusHeld) {
            prv_release_with_dismiss(context, data);
            return kPopupActionRefresh;
        }
        data->expanded = 0;
        HandleBack(context, data, false);
        return kPopupActionDefault;
    case kVaAlertList:
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
        if (data->idleCloseArmed) Ovgui_Popupmgr_SetTimerNotice(context, kIdleCloseMs);
        if (data->focusHeld) {
            prv_release_focus(context, data);
            return kPopupActionRefresh;
        }
        HandleBack(context, data, false);
        // HandleBack has just gone to idle, and SetState takes the focus anew for that state. It
        // is given back at once instead of waiting for another notice.
        if (data->focusHeld) {
            prv_release_focus(context, data);
            return kPopupActionRefresh;
        }
        return 0;
    default:
        // Reached in speech and thinking, among others, where SetState left the flag at 0. The
        // first notice arms it and waits another 30000 ms; the second counts as a step back, which
        // aborts a running query.
        if (data->idleCloseArmed == 1) {
            HandleBack(context, data, false);
            return kPopupActionDefault;
        }
        data->idleCloseArmed = 1;
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
        Ovgui_Popupmgr_SetTimerNotice(context, kIdleCloseMs);
        return 0;
    }
}

// The setting-changed notice: the service hears of do-not-disturb changes made on the watch,
// but not the echo of its own directive.
void prv_setting_changed(uint16_t sub_kind, uintptr_t payload) {
    if (sub_kind != 0 || !payload) return;
    uint16_t setting = 0;
    // The payload is the address of a 16-bit setting id; copying it out makes no demand on its
    // alignment.
    memcpy(&setting, (const void *)payload, sizeof setting);
    if (setting != kov_system_setting_voice_assistant_dnd_enabled) return;
    if (!g_dndEchoSuppressed) {
        uint32_t value = 0;
        OvSystemSettings_Get(kov_system_setting_voice_assistant_dnd_enabled, &value, sizeof value);
        Ov_Voice_Assistant_SendDoNotDisturbChanged(value == 1 ? 1 : 0);
    }
    // The mark covers a single notice: the directive's own write uses it up, and the next change
    // made on the watch is reported again.
    g_dndEchoSuppressed = 0;
}

uint32_t prv_request(uint32_t kind, uint16_t sub_kind, uintptr_t payload) {
    PopupRequest *request = (PopupRequest *)payload;
    if (sub_kind == kPopupRequestShow)
        return kind == kPopupNoticeSend ? (uint32_t)kPopupActionRefresh : 0u;
    if (sub_kind != kPopupRequestQueryBelow || !request) return 0;
    // The first byte of the request's data tells whether the device was unlocked. Null data and a
    // zero byte both count as locked, and the popup then discards itself instead of ending its
    // hold.
    const uint8_t *unlocked = (const uint8_t *)request->data;
    if (unlocked && unlocked[0] != 0) {
        request->result = 0;
        return kPopupActionEndHold;
    }
    request->result = 18;
    return kPopupActionDiscard;
}

} // namespace

sOvPopupVaData *PopupVa_Data(PopupContext *context) {
    return context ? (sOvPopupVaData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

namespace va {

// Unlinks each node before freeing it, so the caller's head ends up null and the list can be
// filled or freed again. A token still present marks a caption that was not shown, which is why it
// is logged.
void FreeCaptions(sOvVaCaptionNode **list) {
    while (list && *list) {
        sOvVaCaptionNode *node = *list;
        *list = node->next;
        if (node->token)
            OV_LOGW("%s: Discarding unseen caption \"%s\" with token \"%s\".",
                    "prv_popup_va_caption_list_remove_link", node->text ? node->text : "",
                    node->token);
        free(node->token);
        free(node->text);
        free(node);
    }
}

// The payload points into memory that belongs to the context, so freeing the context ends both and
// the pointers are dropped together. Without a held payload nothing is freed, so repeated calls do
// no harm.
void ReleasePayload(sOvPopupVaData *data) {
    if (data->payloadContext) FreeMemory(data->payloadContext);
    data->payload = nullptr;
    data->payloadLength = 0;
    data->payloadContext = nullptr;
}

// Callers that use data->error for the new state set it themselves, since this function just logs
// it. Setting the same state again repeats the focus and session calls.
void SetState(sOvPopupVaData *data, uint32_t state) {
    data->prevState = data->state;
    data->state = state;
    OV_LOGI("%s: state %u -> %u, error %u", "prv_popup_va_set_state", (unsigned)data->prevState,
            (unsigned)state, (unsigned)data->error);
    // The timeout is touched when a change crosses the line between the two groups: idle to
    // listening and thinking to response do so, idle to error does not.
    bool was = prv_lets_display_sleep(data->prevState), is = prv_lets_display_sleep(state);
    if (!was && is) Ovsys_AppIdle_ModifyTimeout(true, 0);
    if (was && !is) Ovsys_AppIdle_ModifyTimeout(false, 0);
    switch (state) {
    case kVaClosed:
        if (data->focusHeld && s_context) prv_release_focus(s_context, data);
        // Cleared on its own as well, for the case that no context is stored.
        data->focusHeld = 0;
        Ov_VoiceSession_SetActive(0);
        data->idleCloseArmed = 0;
        break;
    case kVaIdle:
    case kVaAlertList:
        prv_take_focus(data, kIdleNoticeMs);
        Ov_VoiceSession_SetActive(0);
        data->idleCloseArmed = 1;
        break;
    case kVaError:
    case kVaResponse:
        prv_take_focus(data, kErrorNoticeMs);
        Ov_VoiceSession_SetActive(0);
        data->idleCloseArmed = 1;
        break;
    case kVaListening:
    case kVaListenPending:
    case kVaSpeech:
    case kVaThinking:
    case kVaUnused:
        // A notice time of 0 is passed here, in contrast to the resting states with 1000 or 10000
        // ms.
        prv_take_focus(data, 0);
        Ov_VoiceSession_SetActive(1);
        data->idleCloseArmed = 0;
        break;
    // Welcome and closing keep the focus, session and idle-close settings of the state before.
    default:
        break;
    }
}

// Maps the service's answer to a state and an error code: 0 listens, 6 becomes error 2 (the set-up
// view), 10 becomes error 3, and other failures become error 1. With 17 the popup waits in
// kVaListenPending until message 105 with sub-kind 2 runs this step again.
void StartListeningStep(PopupContext *context, sOvPopupVaData *data, uint32_t action) {
    if (action && context) Ovgui_Popupmgr_SetActionFlags(context, action);
    uint32_t result = StartListening();
    switch (result) {
    case 0:
        data->error = 0;
        SetState(data, kVaListening);
        break;
    case 6:
        data->error = 2;
        SetState(data, kVaError);
        break;
    case 10:
        data->error = 3;
        SetState(data, kVaError);
        break;
    case 17:
        SetState(data, kVaListenPending);
        break;
    default:
        data->error = 1;
        SetState(data, kVaError);
        break;
    }
}

// One step back, by the key or by a timer. Depending on the state it aborts the query, collapses
// an expanded answer, returns to idle or discards the popup; back_key decides whether discarding
// is possible.
void HandleBack(PopupContext *context, sOvPopupVaData *data, bool back_key) {
    uint32_t state = data->state;
    if (prv_active(state)) {
        if (data->multiTurn) {
            FreeCaptions(&data->captions);
            data->multiTurn = 0;
            data->moreExpected = 0;
        }
        ReportEvent(state == kVaThinking ? 25 : 26);
        AbortQuery();
        // Sends the aborted query down the error path for its refresh and the return to idle. Only
        // the local copy changes, so the test of data->state below still tells a real error from
        // this case.
        state = kVaError;
    }
    if (state == kVaError) {
        // These three codes show the set-up view, so the back key closes the popup from there
        // rather than uncovering the idle screen.
        if (back_key && data->state == kVaError &&
            (data->error == 2 || data->error == 9 || data->error == 10)) {
            Ovgui_Popupmgr_RequestDiscard(context);
            return;
        }
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
    } else if (state == kVaResponse && data->expanded) {
        // The first step back only collapses the answer; the state, captions and payload stay for
        // the next one.
        data->expanded = 0;
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        return;
    } else if (state == kVaResponse || state == kVaAlertList) {
        if (state == kVaResponse) data->topPaddingCollapsed = 0;
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceUnder);
    } else if (back_key) {
        // From idle, the welcome or pending listening the key closes the popup. The same states
        // reached without the key go on to idle below.
        Ovgui_Popupmgr_RequestDiscard(context);
        return;
    }
    SetState(data, kVaIdle);
    data->multiTurn = 0;
    data->moreExpected = 0;
    ReleasePayload(data);
    FreeCaptions(&data->captions);
}

void MicButton(PopupContext *context, sOvPopupVaData *data) {
    switch (data->state) {
    case kVaIdle:
        StartListeningStep(context, data, kPopupActionRefresh);
        break;
    case kVaError:
        // A press in the error state leads to idle; it takes another press to listen.
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        SetState(data, kVaIdle);
        break;
    case kVaListening:
        break;
    case kVaSpeech:
    case kVaThinking:
        if (data->multiTurn) {
            FreeCaptions(&data->captions);
            data->multiTurn = 0;
            data->moreExpected = 0;
        }
        ReportEvent(24);
        // The running query has to be ended before a new one is started in the same session.
        AbortQuery();
        StartListeningStep(context, data, kPopupActionRefresh);
        break;
    case kVaResponse:
        // The old answer's memory is given up first, as the listening view that replaces it has no
        // use for it.
        ReleasePayload(data);
        FreeCaptions(&data->captions);
        StartListeningStep(context, data, kPopupActionReplaceUnder);
        break;
    case kVaAlertList:
        StartListeningStep(context, data, kPopupActionReplaceUnder);
        break;
    default:
        SetState(data, kVaClosed);
        break;
    }
}

void WelcomeTimer(PopupContext *context, sOvPopupVaData *data) {
    data->uiReady = 1;
    data->welcomeDone = 1;
    uint32_t microphone = 1;
    // A failed read counts as a microphone that is switched on, so it does not block the
    // assistant.
    if (OvSystemSettings_Get(kov_system_setting_microphone_enabled, &microphone,
                             sizeof microphone) != kov_ok)
        microphone = 1;
    if (microphone == 0) {
        // Listening would be useless here, so the microphone popup is requested and this one goes
        // away before the welcome ends.
        Ovgui_Popups_RequestPopup(context, kPopupIdMicConfig, 0, 255, nullptr);
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionDiscard);
        return;
    }
    // Asks the service directly in case its ready report was not handled; 1 is the same state that
    // prv_service_state takes as ready.
    if (!data->serviceReady && GetState(nullptr) == 1) {
        data->serviceReady = 1;
        ASSERT_Log(kPopupAssertModule, OV_HERE(), __FILE__, __LINE__, __func__, "0");
    }
    // If the service is still not ready this changes nothing, and its later report ends the
    // welcome, as welcomeDone is now set.
    if (data->state == kVaWelcome) prv_welcome_state_end(context, data);
    Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
}

} // namespace va

// The kind is a set of bits and each case matches one exact combination, so the same notice is
// treated differently for a queued popup. The data is null without a context, which the cases for
// sent messages, timers and discards allow for.
uint32_t prv_popup_va_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                    uint16_t sub_kind, uintptr_t payload) {
    sOvPopupVaData *data = PopupVa_Data(context);
    if (context) s_context = context;
    switch (kind) {
    case kPopupNoticeInserted | kPopupNoticeSend:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
    case kPopupNoticeShowById: {
        s_context = context;
        data->welcomeDone = 0;
        // If the session cannot start, error 2 brings up the set-up view at once. Otherwise both
        // conditions for ending the welcome start at 0, and listening waits for the two of them.
        if (StartSession() != 0) {
            SetState(data, kVaError);
            data->serviceReady = 1;
            data->error = 2;
        } else {
            SetState(data, kVaWelcome);
            data->serviceReady = 0;
            data->error = 0;
        }
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
        return kPopupActionDefault;
    }
    case kPopupNoticeShortcut: {
        if (!Ovgui_Popupmgr_IsDeviceLocked()) return kPopupActionDefault;
        // On a locked device the PIN pad comes first and this popup is held. prv_request later
        // ends the hold or discards the popup, depending on the unlock result.
        uint32_t answer = Ovgui_Popups_RequestPopup(
            nullptr, kPopupIdPinPad, 1, Ovgui_Popupmgr_GetPopupPriority(context), nullptr);
        if (answer == 0) return kPopupActionHold;
        return answer == 18 ? (uint32_t)kPopupActionDefault : 0u;
    }
    case kPopupNoticeShortcut | kPopupNoticeQueued: {
        uint32_t action = kPopupActionRefresh;
        if (prv_active(data->state)) {
            ReportEvent(27);
            AbortQuery();
        }
        // Read before StartListeningStep changes the state: an answer or the alert list has its
        // own view, which must give way to the main view, while other states just refresh.
        if (data->state == kVaResponse || data->state == kVaAlertList)
            action = kPopupActionReplaceUnder;
        data->expanded = 0;
        data->multiTurn = 0;
        data->moreExpected = 0;
        data->topPaddingCollapsed = 0;
        ReleasePayload(data);
        FreeCaptions(&data->captions);
        StartListeningStep(context, data, 0);
        return action;
    }
    case kPopupNoticeSend:
    case kPopupNoticeSend | kPopupNoticeQueued:
        switch (type) {
        case 105:
            Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
            // Comes before the null check on purpose: a delivery for a popup that is not queued
            // still has its directives carried out and its memory freed.
            if (sub_kind == 1) return ProcessPayload(context, data, (sOvVaDelivery *)payload);
            if (!data) return 0;
            if (sub_kind == 0) return prv_service_state(context, data);
            // Listening was put off by result 17, and this message is the cue to try again.
            if (sub_kind == 2 && data->state == kVaListenPending) {
                StartListeningStep(context, data, 0);
                return kPopupActionRefresh;
            }
            return 0;
        case 31:
            if (data && data->state == kVaAlertList) {
                Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
                return kPopupActionDefault;
            }
            return 0;
        case 60:
            // Reaches the popup whether it is queued or not, so that every change is told.
            prv_setting_changed(sub_kind, payload);
            return 0;
        case kPopupRequestType:
            return prv_request(kind, sub_kind, payload);
        default:
            return 0;
        }
    case kPopupNoticeTimer:
        return data ? prv_timer_notice(context, data) : 0u;
    case kPopupNoticeDiscard:
        if (data) {
            // Needs s_context, through which the focus is given back; that is why it is cleared
            // further down.
            SetState(data, kVaClosed);
            EndSession();
            ReleasePayload(data);
            FreeCaptions(&data->captions);
        }
        s_context = nullptr;
        Ovgui_Popups_ReleasePopup(context, kPopupIdPinPad, nullptr);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

const char *prv_popup_va_get_gui_path(PopupContext *context, svgml *) {
    sOvPopupVaData *data = PopupVa_Data(context);
    // The second word starts at 0, so a read that fills in nothing leads to the set-up view. Both
    // words must be 1 before the popup's state counts at all.
    uint32_t status[2] = {1, 0};
    OvSystemSettings_Get(kov_system_setting_va_status, status, sizeof status);
    if (status[0] != 1 || status[1] != 1) return kSetupView;
    if (!data) return kMainView;
    switch (data->state) {
    case kVaError:
        return data->error == 2 || data->error == 9 || data->error == 10 ? kSetupView : kMainView;
    case kVaResponse:
        // The order decides when several card bits are set: default card before list before
        // weather. With none of them the answer is shown as captions.
        if (data->responseFlags & kVaFlagDefaultCard) return kDefaultCardView;
        if (data->responseFlags & kVaFlagListCard) return kListCardView;
        if (data->responseFlags & kVaFlagWeatherCard) return kWeatherCardView;
        return kCaptionView;
    case kVaAlertList:
        return kAlertListView;
    case kVaClosing:
        return nullptr;
    default:
        return kMainView;
    }
}
