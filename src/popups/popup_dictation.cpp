// The dictation popup and the dictation interface of its requesters.
#include "popups/popup_dictation_private.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/ov_sim_dictation.h"
#include "host/sim/ov_sim_dictation_override.h"
#include "host/sim/ov_vibe.h"
#include "host/sim/ov_voice_session.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_view_fill_private.h"
#include "services/settings/ov_system_settings.h"
#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_time.h"

namespace {

// The order matters: states 1 to 3 share the main view, and several methods test for them as one
// range with >= and <=. A new state must not be put between them unless it belongs to that view.
enum : uint32_t {
    kStateConnecting = 0,
    kStateListening = 1,
    kStateSpeech = 2,
    kStateProcessing = 3,
    kStateError = 4,
    kStateClosing = 5,
};

// A wait longer than this ends in a fatal assertion in prv_lock, so code that holds the mutex must
// stay well below it.
constexpr uint32_t kMutexWaitMs = 20000;
// The size includes the terminator, so at most 1999 bytes of dictated text are kept.
constexpr uint32_t kTextBufferSize = 2000;
// Set on entering the listening, processing and error states. What happens when it runs out
// depends on the state and is decided in the timer case of Dictation_NoticeAction.
constexpr uint32_t kNoticeMs = 10000;
constexpr uint32_t kVibe = 13;
constexpr int64_t kFrameTimerId = 1;
constexpr int64_t kCheckTimerId = 2;
constexpr uint32_t kFrameMs = 30;
constexpr uint32_t kCheckMs = 1000;
// Must equal the sum of the durations in kPattern. If it were larger, prv_frame would find no
// segment for the end of the period and the dots would lie still there.
constexpr uint32_t kPatternPeriodMs = 4460;
constexpr uint32_t kPatternSegments = 13;
constexpr uint32_t kDotSpacing = 18;
constexpr uint32_t kDotDelayMs = 133;
// Zero cannot mark a free session, because a requester key may itself be 0.
constexpr uint64_t kNoOwner = UINT64_MAX;
constexpr uint32_t kErrorsBeforeGeneral = 3;

struct sLanguage {
    char code[6];
    uint32_t nameText;
};
// A language number is the position in this table plus one, so reordering the rows changes the
// numbers stored in requests and popup data. Adding a row also needs the upper bound of 11 in the
// element handler raised.
const sLanguage kLanguages[] = {
    {"enus", 228668886}, {"frfr", 148530992}, {"itit", 228927962}, {"dede", 599225128},
    {"eses", 398932446}, {"svse", 416495330}, {"nlnl", 484556920}, {"kokr", 801470250},
    {"jajp", 704640116}, {"zhcn", 213758058}, {"zhtw", 46376295},
};

// One stretch of a dot's movement: amplitude in pixels, a random addition from 0 to extra - 1,
// speed in radians per second and duration in milliseconds. A speed of 8.168 is about 1.3 swings a
// second.
struct sSegment {
    uint8_t amplitude;
    uint8_t extra;
    float speed;
    uint32_t duration;
};
const sSegment kPattern[kPatternSegments] = {
    {5, 0, 8.168140411376953f, 300},     {6, 0, 8.168140411376953f, 100},
    {10, 0, 8.482300758361816f, 180},    {20, 1, 9.42477798461914f, 180},
    {25, 5, 9.738937377929688f, 90},     {30, 10, 10.053096771240234f, 180},
    {30, 30, 11.309733390808105f, 2000}, {30, 10, 10.681415557861328f, 180},
    {25, 5, 10.053096771240234f, 180},   {20, 1, 9.42477798461914f, 180},
    {10, 0, 8.796459197998047f, 90},     {6, 0, 8.482300758361816f, 100},
    {5, 0, 8.168140411376953f, 700},
};

struct sErrorTexts {
    uint32_t header, copy;
};

// Module state, one for the program. The owner and the result are guarded by the mutex.
int32_t s_queue;
// One bit for each connected requester. The session is opened for the first and ended with the
// last, unless the popup is queued and looks after it.
uint32_t s_holders;
sOvVosMutex s_mutex;
uint64_t s_owner = kNoOwner;
sOvDictationResult s_result;
// Counts the times listening was refused with status 10 since the last prv_start_session; from the
// third on, an event is reported.
uint32_t s_refused_starts;

// The choice between the override and the real service is made anew at each call, so switching the
// override in the middle of a session sends the remaining calls to the other side.
#define DICT_CALL(name, ...)                                                                       \
    (Ov_DictationOverride_IsEnabled() ? Ov_DictationOverride_##name(__VA_ARGS__)                   \
                                      : Ov_Dictation_##name(__VA_ARGS__))

void prv_lock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&s_mutex, kMutexWaitMs) == kov_ok);
}
void prv_unlock() {
    Ov_Vos_MutexUnlock(&s_mutex);
}

// Clears status and length together with the pointer, so a second call is harmless and the next
// session starts with status 0 and an empty result.
void prv_free_result() {
    free(s_result.text);
    s_result = {};
}

sOvDictationData *prv_data(PopupContext *context) {
    return context ? (sOvDictationData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

// Opens the session and begins listening in one step. Old text and refusals are dropped first so
// they cannot leak into the new round. Both callers that check the status for 17 take it as "not
// ready yet" and go on; the popup then waits for the service's notice.
uint32_t prv_start_session(uint32_t) {
    prv_free_result();
    s_refused_starts = 0;
    uint32_t status = DICT_CALL(StartSession);
    if (status != 0) return status;
    Ov_Vibe_PlayPattern(kVibe);
    status = DICT_CALL(StartListening);
    if (status == 10) s_refused_starts++;
    return status;
}

void prv_register_watcher() {
    if (Ov_DictationOverride_IsEnabled())
        Ov_DictationOverride_RegisterWatcher(s_queue);
    else
        Ov_Dictation_RegisterWatcher(s_queue);
}

// Needed for each result notice, whether or not the popup is there to use it. The message pointer
// is only checked for null, since the service's release call takes no argument.
void prv_release(const void *message) {
    if (!message) ASSERT_Log(71, OV_HERE(), __FILE__, __LINE__, __func__, "false");
    DICT_CALL(ReleaseResult);
}

// Brings the popup in line with the service: asks for the service's state, maps it to a popup
// state and chooses how the view must change. The return value is the action for the current
// notice; view swaps and closings after errors go through the manager instead. The result is given
// only for a result notice.
uint32_t prv_update_state(PopupContext *context, sOvDictationData *data,
                          const sOvDictationResultMsg *result) {
    int32_t error = 0;
    int32_t service = DICT_CALL(GetState, &error);
    // Starting from the current state means that a branch which sets nothing leaves the popup as
    // it is.
    uint32_t next = data->state;
    bool service_error = error != 0;
    if (!service_error) {
        switch (service) {
        case 0:
            next = kStateError;
            break;
        case 1: {
            // While the service has said "not yet", listening must not be started again; the
            // notice with sub kind 2 clears the flag and comes back here.
            if (data->waitingForService) break;
            Ov_Vibe_PlayPattern(kVibe);
            uint32_t status = DICT_CALL(StartListening);
            if (status == 0) {
                next = kStateConnecting;
            } else if (status == kOvDictationNotYet) {
                data->waitingForService = 1;
                next = kStateConnecting;
            } else if (status == 10) {
                // A refusal is treated like service error 3, which Dictation_ErrorOf maps to popup
                // error 1. Example: refused in prv_start_session counts 1, refused again here
                // counts 2, and a further refusal on the next status notice makes 3 and reports
                // the event.
                s_refused_starts++;
                if (s_refused_starts >= 3) Ov_Voice_ReportEvent(34);
                error = 3;
                service_error = true;
            } else {
                service = DICT_CALL(GetState, &error);
                service_error = error != 0;
                next = kStateError;
            }
            break;
        }
        case 2:
            // Each status notice that finds the service listening sets the timer again, even if
            // the popup's state does not change.
            Ovgui_Popupmgr_SetTimerNotice(context, kNoticeMs);
            next = kStateListening;
            break;
        case 3:
            next = kStateSpeech;
            break;
        case 4:
            Ovgui_Popupmgr_SetTimerNotice(context, kNoticeMs);
            next = kStateProcessing;
            break;
        case 5: {
            // The service can report a finished result before the message with the text is
            // handled. Nothing changes until that message comes.
            if (!result) return 0;
            Ov_Vibe_PlayPattern(kVibe);
            if (!s_result.text) s_result.text = (char *)malloc(kTextBufferSize);
            if (!s_result.text) {
                OV_LOGE("Unable to malloc dictation response!");
                return kPopupActionDiscard;
            }
            s_result.status = 0;
            // A null text becomes an empty string, and a long one is cut: 2500 bytes are stored as
            // 1999 plus the terminator.
            size_t length = result->text ? strnlen(result->text, kTextBufferSize - 1) : 0;
            if (length) memcpy(s_result.text, result->text, length);
            s_result.text[length] = 0;
            s_result.length = length;
            // The discard is what hands the text on: its notice runs prv_deliver_result, which
            // passes s_result to the requester.
            return kPopupActionDiscard;
        }
        default:
            OV_LOGE("Unhandled dictation state");
            break;
        }
    }
    if (service_error) {
        // Only the step into the error state counts. Further notices while the error view is up
        // would otherwise use up the user's retries.
        if (data->state != kStateError) data->errorCount++;
        data->error = Dictation_ErrorOf(error);
        Ovgui_Popupmgr_SetTimerNotice(context, kNoticeMs);
        next = kStateError;
    }
    if (next == data->state) return 0;
    uint32_t before = data->state;
    data->state = next;
    // Moves among states 1 to 3 keep the same view, so a signal is enough and the handler runs
    // prv_setup_popup again on the loaded elements.
    bool between = before >= kStateListening && before <= kStateProcessing &&
                   next >= kStateListening && next <= kStateProcessing;
    if (between) return kPopupActionSignal;
    // Closes at once instead of showing the error view, either for this one service error or
    // because the requester asked for no error views.
    if ((service == 1 && error == 5) || (next == kStateError && !data->showErrors)) {
        if (context) Ovgui_Popupmgr_RequestDiscard(context);
    } else if (context) {
        Ovgui_Popupmgr_SetActionFlags(context, next == kStateConnecting
                                                   ? (uint32_t)kPopupActionReplaceUnder
                                                   : (uint32_t)kPopupActionReplaceOver);
    }
    return 0;
}

// Marks the session as belonging to this popup's requester. Another owner at this point is a fatal
// error, while the same key again is accepted. The mutex is released before the state update,
// which calls into the service and the popup manager.
void prv_take_session(PopupContext *context, sOvDictationData *data) {
    prv_lock();
    OV_ASSERT_FATAL(s_owner == kNoOwner || s_owner == data->requesterKey);
    s_owner = data->requesterKey;
    prv_unlock();
    Ov_VoiceSession_SetActive(1);
    prv_update_state(context, data, nullptr);
}

// Runs when the popup is discarded. The service is stopped and the session ended before the
// requester is told, and the owner is cleared last, so prv_show cannot grant a new request while
// the result is still being read.
void prv_deliver_result(PopupContext *context, sOvDictationData *data) {
    int32_t error = 0;
    int32_t service = DICT_CALL(GetState, &error);
    if (service >= 2 && service <= 4) DICT_CALL(StopListening);
    DICT_CALL(EndSession);
    Ov_VoiceSession_SetActive(0);
    prv_lock();
    // Stays 1 when there is nobody to tell, for example after a cancel has cleared the callback
    // and key, so the log then reports the result as not handed back.
    uint32_t answer = 1;
    if (data->resultCallback) {
        answer = data->resultCallback(data->requesterKey, &s_result);
    } else if (data->requesterKey && data->requesterKey < kPopupCount) {
        answer = Ovgui_Popups_QueryPopupBelow(context, (uint8_t)data->requesterKey, &s_result);
    }
    if (answer != 0) OV_LOGE("Callback/subviewback was not succesful!");
    OV_LOGI("Dictation: result of %u bytes, status %u, handed back: %s", (unsigned)s_result.length,
            (unsigned)s_result.status, answer == 0 ? "yes" : "no");
    // The requester read the result during the hand-back; nothing keeps it after that.
    prv_free_result();
    s_owner = kNoOwner;
    prv_unlock();
}

// Answers 1 for a locale without a language and 18 while the session has an owner; otherwise the
// popup manager's answer. The owner is not set here but when the popup is shown, so two early
// requests can both pass this check.
uint32_t prv_show(void *caller, uint64_t user_data, tDictationResultCallback callback,
                  uint32_t locale, bool show_errors) {
    uint32_t language = Dictation_LanguageOf(locale);
    if (language == 0) return 1;
    prv_lock();
    uint32_t result = 18;
    if (s_owner == kNoOwner) {
        sOvDictationRequest request = {user_data, (uint64_t)(uintptr_t)callback, language,
                                       (uint8_t)(show_errors ? 1 : 0)};
        result = Ovgui_Popups_RequestPopup(caller, kPopupIdDictation, 1, 255, &request);
    }
    prv_unlock();
    return result;
}

// The error view: texts by error, the retry button only while a retry may still help.
void prv_setup_error(svgml *view, int32_t popup, sOvDictationData *data) {
    Ov_Vibe_PlayPattern(kVibe);
    int32_t header = gravuFindElement(view, popup, 4, "header");
    int32_t copy = gravuFindElement(view, popup, 4, "copy");
    // With the third error the specific cause is dropped: error 0 selects the general texts,
    // disables retry and expands the cancel button.
    if (data->errorCount >= kErrorsBeforeGeneral) data->error = 0;
    bool general = data->error == 0;
    if (header && copy) {
        // The initial pair is the general text, which also serves any error number not listed
        // below. Errors 1 and 2 share a header and differ only in the copy.
        sErrorTexts texts = {901625504, 966990044};
        if (data->error == 1) texts = {604360790, 416773379};
        if (data->error == 2) texts = {604360790, 107901782};
        if (data->error == 3) texts = {300980311, 932073225};
        gravuSetWidgetText(view, header, (int32_t)0x80000000,
                           Popup_GetViewText(view, texts.header));
        gravuSetWidgetText(view, copy, (int32_t)0x80000000, Popup_GetViewText(view, texts.copy));
    }
    int32_t cancel = gravuFindElement(view, 0, 4, "cancel-button");
    if (cancel) {
        gravuAnimateWidget(view, cancel, kEvEnable, 0);
        if (general) gravuAnimateWidget(view, cancel, kEvExpand, 0);
    }
    int32_t retry = gravuFindElement(view, 0, 4, "retry-button");
    if (retry) gravuAnimateWidget(view, retry, general ? kEvDisable : kEvEnable, 0);
    gravuReloadView(view);
}

// Runs both when the view loads and when a signal announces a new state in the loaded view, so
// each part must bear being repeated; the two flags keep the layout and the frame timer from being
// set up twice.
void prv_setup_popup(svgml *view, int32_t popup, sOvDictationData *data) {
    if (data->state >= kStateListening && data->state <= kStateProcessing) {
        int32_t animation = gravuFindElement(view, 0, 4, "voice-animation");
        if (!data->dotsLaidOut && animation) {
            uint32_t n = 0;
            for (int32_t dot = gravuGetNextElement(view, animation, 0, 0, 1);
                 dot && n < kDictationDots; dot = gravuGetNextElement(view, animation, dot, 0, 1)) {
                // The dots are counted in a pass of their own, because the offset of even the
                // first one depends on the total.
                const char *id = gravuGetElementName(view, dot);
                if (id && strncmp(id, "dot", 3) == 0) n++;
            }
            // A centred row: dot i at half the width plus 18 i - 9 n + 9 pixels.
            uint32_t i = 0;
            for (int32_t dot = gravuGetNextElement(view, animation, 0, 0, 1); dot && i < n;
                 dot = gravuGetNextElement(view, animation, dot, 0, 1)) {
                const char *id = gravuGetElementName(view, dot);
                if (!id || strncmp(id, "dot", 3) != 0) continue;
                int32_t x = 0, y = 0;
                gravuGetPosition(view, dot, &x, &y);
                // With five dots the offsets from the centre are -36, -18, 0, 18 and 36 pixels.
                // The height is passed back unchanged.
                gravuSetPosition(view, dot,
                                 sw_length(50, (int32_t)(kDotSpacing * i) - 9 * (int32_t)n + 9), y);
                i++;
            }
            data->dotCount = n;
            memset(data->dots, 0, sizeof data->dots);
            data->patternPeriod = kPatternPeriodMs;
            data->patternSegments = kPatternSegments;
            data->dotsLaidOut = 1;
        }
        // Only the first dot gets the new mode here. The others take it over one after the other
        // in prv_frame, measured from this start time.
        data->dots[0].mode = data->state == kStateListening ? 1 : 2;
        data->dots[0].startMs = Ov_Vos_TimeGetMs();
        // prv_frame sets the timer again itself, so a second start would run two chains of frames
        // side by side.
        if (!data->frameTimerOn) {
            gravuSetTimer(view, kFrameMs, kFrameTimerId);
            data->frameTimerOn = 1;
        }
        // Gives the listening screen one more second before the element handler changes the
        // highlight to the check animation.
        if (data->state == kStateProcessing) gravuSetTimer(view, kCheckMs, kCheckTimerId);
    } else if (data->state == kStateError) {
        prv_setup_error(view, popup, data);
    }
}

// Draws one step of the dot animation: passes the first dot's mode along the row, works out each
// dot's height from its own clock and asks for the next frame.
void prv_frame(svgml *view, sOvDictationData *data) {
    int32_t animation = gravuFindElement(view, 0, 4, "voice-animation");
    if (data->state < kStateListening || data->state > kStateProcessing || !animation) {
        // Returning without setting the timer ends the animation. The flags are cleared so that
        // the next setup lays the dots out and starts the timer again.
        data->dotsLaidOut = 0;
        data->frameTimerOn = 0;
        for (sOvDictationDot &dot : data->dots) dot.mode = 0;
        return;
    }
    uint32_t now = Ov_Vos_TimeGetMs();
    uint32_t h = 0;
    for (int32_t dot = gravuGetNextElement(view, animation, 0, 0, 1); dot && h < kDictationDots;
         dot = gravuGetNextElement(view, animation, dot, 0, 1)) {
        const char *id = gravuGetElementName(view, dot);
        if (!id || strncmp(id, "dot", 3) != 0) continue;
        sOvDictationDot &d = data->dots[h];
        // Dot 3, for example, follows 399 ms after the first. The unsigned difference stays right
        // when the millisecond counter wraps.
        if (d.mode != data->dots[0].mode && now - data->dots[0].startMs >= kDotDelayMs * h) {
            d.mode = data->dots[0].mode;
            // Each dot counts from its own start, so neighbours are out of step and the movement
            // runs along the row as a wave.
            d.startMs = now;
        }
        float amplitude = 0, speed = 0;
        if (d.mode == 1) {
            amplitude = 5;
            speed = 8.168140411376953f;
        } else if (d.mode == 2) {
            // Finds the segment by adding up durations. At 700 ms the ends 300, 400 and 580 are
            // passed and 760 is not, so the fourth segment applies with amplitude 20; at 1500 ms
            // it is the seventh, with 30 to 59.
            uint32_t at = (now - d.startMs) % kPatternPeriodMs, end = 0;
            for (const sSegment &segment : kPattern) {
                end += segment.duration;
                if (at < end) {
                    // The test for zero is needed because a remainder by 0 is undefined. An extra
                    // of 1 adds nothing, since the remainder is then 0.
                    amplitude = segment.amplitude + (segment.extra ? rand() % segment.extra : 0);
                    speed = segment.speed;
                    break;
                }
            }
        }
        float seconds = (float)(now - d.startMs) / 1000.0f;
        int32_t x = 0, y = 0;
        gravuGetPosition(view, dot, &x, &y);
        int32_t offset = d.mode ? (int32_t)lroundf(sinf(speed * seconds) * amplitude) : 0;
        // The row sits in the middle of the animation's height.
        gravuSetPosition(view, dot, x, sw_length(50, offset - 6));
        h++;
    }
    gravuSetTimer(view, kFrameMs, kFrameTimerId);
}

} // namespace

// Returns the table position plus one, which leaves 0 free for "no such language"; the packed
// letters of "frfr" or "FRFR" both give 2.
uint32_t Dictation_LanguageOf(uint32_t locale) {
    // Locale codes are packed letters; either case is accepted.
    uint32_t lower = locale | 0x20202020u;
    for (uint32_t i = 0; i < sizeof kLanguages / sizeof kLanguages[0]; i++) {
        const char *c = kLanguages[i].code;
        if (Uifwk_I18n_PackLocale(c[0], c[1], c[2], c[3]) == lower) return i + 1;
    }
    return 0;
}

uint32_t Dictation_LanguageNameText(uint32_t language) {
    return language >= 1 && language <= sizeof kLanguages / sizeof kLanguages[0]
               ? kLanguages[language - 1].nameText
               : 0;
}

// Reduces the service's errors 1 to 6 to the popup's own numbers: 3 becomes 1, 6 becomes 2, 1 and
// 4 become 3. Everything else, including values out of range, becomes the general error 0.
uint32_t Dictation_ErrorOf(int32_t service_error) {
    static const uint32_t kMap[6] = {3, 0, 1, 3, 0, 2};
    return service_error >= 1 && service_error <= 6 ? kMap[service_error - 1] : 0;
}

// Must run before the other calls: the public entry points answer 18 until a positive queue is
// stored, and the mutex exists only from here on.
uint32_t Dictation_Init(int32_t host_queue) {
    s_queue = host_queue;
    s_owner = kNoOwner;
    s_holders = 0;
    s_result = {};
    return Ov_Vos_MutexCreate(&s_mutex, "POPUP_DICTATION");
}

// Requires that all requesters have disconnected, no popup owns the session and no result text is
// held; anything else is fatal. Clearing the queue makes later public calls answer 18.
uint32_t Dictation_Uninit() {
    prv_lock();
    OV_ASSERT_FATAL(s_holders == 0 && s_owner == kNoOwner && s_result.text == nullptr);
    prv_unlock();
    Ov_Vos_MutexDelete(&s_mutex);
    s_queue = 0;
    return 0;
}

// Opens the session ahead of the popup for the first requester. If the popup is queued the session
// is left to it. Status 17 still counts as connected; any other failure leaves the requester's bit
// unset.
uint32_t Dictation_Connect(uint32_t requester_bit, uint32_t locale) {
    if (s_queue <= 0) return 18;
    uint32_t language = Dictation_LanguageOf(locale);
    // The bit limit also keeps the shift below within the 32 bits of s_holders.
    if (language == 0 || requester_bit > 31) return 1;
    if (s_holders == 0 && !Ovgui_Popups_IsPopupQueued(kPopupIdDictation)) {
        prv_register_watcher();
        uint32_t status = prv_start_session(language);
        if (status != 0 && status != 17) return status;
    }
    s_holders |= 1u << requester_bit;
    return 0;
}

uint32_t Dictation_Disconnect(uint32_t requester_bit) {
    if (s_queue <= 0) return 18;
    if (requester_bit <= 31) s_holders &= ~(1u << requester_bit);
    // A queued popup still uses the session and ends it itself in prv_deliver_result, so it must
    // not be ended here.
    if (s_holders == 0 && !Ovgui_Popups_IsPopupQueued(kPopupIdDictation)) DICT_CALL(EndSession);
    return 0;
}

// With a callback, user_data becomes the requester key: it is passed to the callback, and a cancel
// must bring the same value to match.
uint32_t Dictation_ShowWithCallback(uint64_t user_data, tDictationResultCallback callback,
                                    uint32_t locale, bool show_errors) {
    if (s_queue <= 0) return 18;
    if (!callback) return 1;
    return prv_show(nullptr, user_data, callback, locale, show_errors);
}

// Without a callback the requester is known by the caller id in the popup request, and the result
// goes to that popup through a query.
uint32_t Dictation_ShowForPopup(void *caller_context, uint32_t locale, bool show_errors) {
    if (s_queue <= 0) return 18;
    return prv_show(caller_context, 0, nullptr, locale, show_errors);
}

uint32_t Dictation_CancelWithData(void *data) {
    if (s_queue <= 0) return 18;
    return Ovgui_Popups_ReleasePopup(nullptr, kPopupIdDictation, data);
}

uint32_t Dictation_CancelForPopup(void *caller_context) {
    if (s_queue <= 0) return 18;
    return Ovgui_Popups_ReleasePopup(caller_context, kPopupIdDictation, nullptr);
}

// Decides what each notice does to the popup. For type 104 the sub kind selects the event: 0 a
// change of state, 1 a result message, 2 the end of waiting for the service, 87 a request to show
// the popup.
uint32_t Dictation_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                uint16_t sub_kind, uintptr_t payload) {
    sOvDictationData *data = prv_data(context);
    PopupRequest *request = type == kPopupRequestType ? (PopupRequest *)payload : nullptr;
    switch (kind) {
    case kPopupNoticeSend:
        if ((type == kPopupRequestType && sub_kind == kPopupRequestShow) ||
            (type == 104 && sub_kind == 87))
            return kPopupActionShow;
        // No popup is there to read this result, but the message still has to be given back.
        if (type == 104 && sub_kind == 1) prv_release((const void *)payload);
        return 0;
    case kPopupNoticeShortcut:
    case kPopupNoticeShortcut | kPopupNoticeQueued:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
        OV_LOGE("Dictation popup not shortcut-enabled\r\n");
        OV_ASSERT_FATAL(false);
        return 0;
    case kPopupNoticeSend | kPopupNoticeQueued:
        if (request && sub_kind == kPopupRequestRelease) {
            // Only the requester that opened the popup may cancel it: by its user data if it gave
            // a callback, otherwise by its caller id.
            bool match = data->resultCallback ? request->data == data->requesterKey
                                              : request->callerId == data->requesterKey;
            if (!match) {
                request->result = 18;
                return 0;
            }
            request->result = 0;
            // Clearing key and callback makes the discard end the session and free the owner
            // without handing a result to the requester that has just cancelled.
            data->requesterKey = 0;
            data->resultCallback = nullptr;
            return kPopupActionDiscard;
        }
        if (request && sub_kind == kPopupRequestShow) {
            // A second request that slipped past the owner check: the session is taken.
            request->result = 18;
            return 0;
        }
        if (type != 104) return 0;
        if (sub_kind == 0) return prv_update_state(context, data, nullptr);
        if (sub_kind == 1) {
            uint32_t action =
                prv_update_state(context, data, (const sOvDictationResultMsg *)payload);
            // Must follow the state update, which copies the text out of the message.
            prv_release((const void *)payload);
            return action;
        }
        if (sub_kind == 2 && data->state == kStateConnecting && data->waitingForService) {
            data->waitingForService = 0;
            return prv_update_state(context, data, nullptr);
        }
        return 0;
    case kPopupNoticeTimer:
        if (!data) return 0;
        if (data->state == kStateListening) return kPopupActionDiscard;
        // The service took too long. The popup changes to error 3 by itself, without asking the
        // service for its state.
        if (data->state == kStateProcessing) {
            data->state = kStateError;
            data->error = 3;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
            return kPopupActionSignal;
        }
        // An error view left unanswered ends like its cancel button, with status 1.
        if (data->state == kStateError) {
            Ov_Voice_ReportEvent(38);
            s_result.status = 1;
            Ovgui_Popupmgr_RequestDiscard(context);
        }
        return 0;
    case kPopupNoticeInserted | kPopupNoticeSend:
    case kPopupNoticeShowById: {
        // If the setting cannot be read, the microphone counts as enabled and dictation goes on.
        uint32_t microphone = 1;
        if (OvSystemSettings_Get(kov_system_setting_microphone_enabled, &microphone,
                                 sizeof microphone) != kov_ok)
            microphone = 1;
        if (microphone == 0) {
            // The closing state gives no view path and makes the discard skip prv_deliver_result,
            // which would otherwise end a session this popup never took.
            data->state = kStateClosing;
            Ovgui_Popups_RequestPopup(context, kPopupIdMicConfig, 0, 255, nullptr);
            return kPopupActionDefault;
        }
        const sOvDictationRequest *record =
            request ? (const sOvDictationRequest *)request->data : nullptr;
        if (request) {
            OV_ASSERT_FATAL(record != nullptr);
            data->language = record->language;
            data->showErrors = record->showErrors;
            data->resultCallback = (tDictationResultCallback)(uintptr_t)record->resultCallback;
            // The same rule decides the match on release and the way back for the result, so the
            // three places must stay in step.
            data->requesterKey = data->resultCallback ? record->userData : request->callerId;
            request->result = 0;
        } else {
            // Shown by id or by the service's own show notice: the system locale decides.
            uint32_t locale = 0;
            OV_ASSERT_FATAL(OvSystemSettings_Get((OvSystemSettingId)1, &locale, sizeof locale) ==
                            kov_ok);
            data->language = Dictation_LanguageOf(locale);
            if (data->language == 0) {
                data->state = kStateClosing;
                return 0;
            }
            data->showErrors = 1;
        }
        data->waitingForService = 0;
        prv_register_watcher();
        uint32_t status = prv_start_session(data->language);
        // Has to be set before prv_take_session, whose state update would otherwise try to start
        // listening again at once.
        if (status == 17) data->waitingForService = 1;
        prv_take_session(context, data);
        return kPopupActionDefault;
    }
    case kPopupNoticeDiscard:
        if (data && data->state != kStateClosing) prv_deliver_result(context, data);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The view follows from the state alone, so a state must be stored before a replacement of the
// view is asked for. Without data the connecting view is used.
const char *prv_dictation_get_gui_path(PopupContext *context, svgml *) {
    sOvDictationData *data = prv_data(context);
    uint32_t state = data ? data->state : kStateConnecting;
    if (state >= kStateListening && state <= kStateProcessing)
        return "./Resources/popups/popup_dictation_main.gui";
    if (state == kStateError) return "./Resources/popups/popup_dictation_error.gui";
    if (state == kStateClosing) return nullptr;
    return "./Resources/popups/popup_dictation_connecting.gui";
}

namespace {
int prv_dictation_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
const char *const kDictationElements[] = {"popup", "language-text"};
} // namespace

int prv_dictation_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                             int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    // Setup of the root is passed on to the listed elements, each through the element handler;
    // other events go straight to that handler.
    if (Popup_IsRootSetup(view, element, event, a3, time)) {
        Popup_FillElements(view, kDictationElements, 2, prv_dictation_element_event, target, time,
                           event);
        return 0;
    }
    return prv_dictation_element_event(view, element, target, time, event, a1, a2, a3);
}

namespace {
int prv_dictation_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                                int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    // The document's client data is used as a popup context only after the manager has recognised
    // it as one.
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvDictationData *data = prv_data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    auto is = [&](const char *id) { return name && strcmp(name, id) == 0; };
    if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        if (data->state == kStateListening || data->state == kStateSpeech) Ov_Voice_ReportEvent(26);
        if (data->state == kStateProcessing) Ov_Voice_ReportEvent(25);
        // The status is set before the popup closes because the discard hands it on. Outside the
        // error state the key then goes on to the default callback.
        s_result.status = 1;
        if (data->state == kStateError) {
            Ov_Voice_ReportEvent(38);
            Ovgui_Popupmgr_RequestDiscard(context);
            return 0;
        }
    } else if (event == kEvActivate && is("done-touch-area")) {
        // Once speech has begun, the popup stays open and follows the service's next notices. If
        // nothing has been said yet, it closes at once with status 0.
        if (data->state == kStateSpeech) {
            Ov_Voice_ReportEvent(29);
            DICT_CALL(CancelListening);
        } else if (data->state == kStateListening) {
            Ov_Voice_ReportEvent(29);
            s_result.status = 0;
            Ovgui_Popupmgr_RequestDiscard(context);
        }
    } else if (event == kEvActivate && is("retry-button")) {
        // The failed session must be ended before a new one is started. The error count is kept,
        // so repeated retries lead to the general error.
        DICT_CALL(EndSession);
        uint32_t status = prv_start_session(data->language);
        if (status == 17)
            data->waitingForService = 1;
        else if (status != 0)
            OV_LOGE("%s:%u: Dictation start voice session failed, status: %d",
                    "Dictation_RetryButton", 981u, (int)status);
        data->state = kStateConnecting;
        // The reload brings fresh elements, so the dots must be laid out and the frame timer
        // started again.
        data->dotsLaidOut = 0;
        data->frameTimerOn = 0;
        prv_update_state(nullptr, data, nullptr);
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReload);
        return 0;
    } else if (event == kEvActivate && is("cancel-button")) {
        Ov_Voice_ReportEvent(60);
        Ov_Voice_ReportEvent(38);
        s_result.status = 1;
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    } else if (event == kEvLoad && a3 == 2 && is("popup")) {
        prv_setup_popup(view, element, data);
    } else if (event == kEvLoad && a3 == 2 && is("language-text")) {
        if (data->language >= 1 && data->language <= 11)
            gravuSetElementText(view, element, (int32_t)0x80000000,
                                Popup_GetViewText(view, kLanguages[data->language - 1].nameText));
    } else if (event == kEvSignal && a1 == kPopupSignalTimer) {
        // A signal reloads nothing, so the setup is repeated on the existing view to take up the
        // new state.
        int32_t popup = gravuFindElement(view, 0, 8, "popup");
        if (popup) prv_setup_popup(view, popup, data);
    } else if (event == kEvTimer) {
        if (a3 == kCheckTimerId) {
            Ov_Vibe_PlayPattern(kVibe);
            int32_t listening = gravuFindElement(view, 0, 4, "listening-screen");
            int32_t check = gravuFindElement(view, 0, 4, "check-screen-animation");
            if (listening) gravuAnimateWidget(view, listening, kEvUnhighlight, 0);
            if (check) gravuAnimateWidget(view, check, kEvHighlight, 0);
        } else if (a3 == kFrameTimerId) {
            prv_frame(view, data);
        }
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
} // namespace
