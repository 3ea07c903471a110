// The confirmation and dialog popups.
#include "popups/popup_confirm_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_vibe.h"
#include "popups/popup_system_common_private.h"
#include "services/ov_service_display.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

namespace {

// Five popups live here, each as a descriptor with its notice action, path and view event, and
// each keeps its state in the context's private data, apart from the reset failure, which has
// none. Notices arrive first and store what is to be shown; the view events later read it to fill
// texts and react to buttons. The confirmation turns a message into a result code that picks its
// view, its text and its buzz. The app close popup is the one that owns heap memory: copied launch
// arguments that have to be released.
constexpr uint32_t kFirstDismissMs = 60000;
constexpr uint32_t kTextAudioConnected = 909615065;
constexpr uint32_t kTextAudioFailed = 758004347;
constexpr uint32_t kTextTransferDone = 730702543;
constexpr uint32_t kTextDialogHeader = 730702543, kTextDialogSecondary = 671720467;
constexpr uint32_t kDialogHeaderFill = 0xFF7DE35B;

// Stored in the private data by prv_record and read three times: for the buzz, for the success or
// failure view and for the text filled in at load. A new code has to be considered in each place.
enum : uint32_t {
    kResultOk = 0,
    kResultFailed = 1,
    kResultAudioConnected = 2,
    kResultAudioFailed = 3,
    kResultTransferDone = 4,
    kResultTransit = 5,
};

sOvConfirmData *prv_confirm(PopupContext *context) {
    return (sOvConfirmData *)PopupSys_Data(context);
}

// Only a plain success and a connected audio device get the confirmation pattern; the other
// results, and missing data, get the nudge. When alerts are not allowed, the display is not woken
// here either.
void prv_confirm_vibe(const sOvConfirmData *data) {
    if (!PopupSys_MayAlert()) return;
    bool good = data && (data->result == kResultOk || data->result == kResultAudioConnected);
    Ov_Vibe_PlayPattern(good ? kPopupVibeConfirmation : kPopupVibeNudge);
    Ov_ServiceDisplay_Poke();
}

// The new-pairing word of a Bluetooth audio result; a result without it is reported and counts
// as a new pairing, so that the popup still shows.
uint32_t prv_new_pairing(uintptr_t payload) {
    if (!payload) {
        POPUP_SYS_REPORT("Confirm_NoticeAction", "new_pairing");
        return 1;
    }
    uint32_t word = 0;
    // Copied byte by byte because the payload need not be aligned for a 32-bit read.
    memcpy(&word, (const void *)payload, sizeof word);
    return word;
}

// The result the message records, false when it records none.
bool prv_record(sOvConfirmData *data, uint32_t type, uint16_t sub_kind, uintptr_t payload,
                uint32_t *answer, uint32_t kind) {
    uint32_t result = 0;
    // Kind 17 asks for a reload, since the new result may need the other view: a failure that
    // follows a success changes the path.
    uint32_t shown_answer = kind == 17 ? kPopupActionReload : kPopupActionDefault;
    if (type == 4) {
        switch (sub_kind) {
        case 2:
            result = kResultFailed;
            break;
        case 3:
            result = kResultOk;
            break;
        case 4:
        case 6:
            // A device that was already paired gives no result, so reconnecting it neither changes
            // the stored result nor restarts the deadline.
            if (prv_new_pairing(payload) == 0) return false;
            result = sub_kind == 4 ? kResultAudioConnected : kResultAudioFailed;
            break;
        default:
            return false;
        }
        *answer = shown_answer;
    } else if (type == 47 && (sub_kind == 3 || sub_kind == 13)) {
        result = sub_kind == 3 ? kResultOk : kResultTransit;
        // Without a payload the first card, index 0, is used. The index is read again at load, for
        // the issuer and the balance.
        if (sub_kind == 13 && data) data->cardIndex = payload ? *(const uint8_t *)payload : 0;
        *answer = kPopupActionEndHold | kPopupActionShowOnTop;
    } else if (type == kov_msg_music && sub_kind == kOvMusicEventSubtypeTransferEnded && payload) {
        auto ended = Ov_Vos_MsgPayload<sOvMusicTransferEndedMsg>((const void *)payload);
        // The ended message covers both outcomes: one that is not marked done counts as a failure
        // and gets the failure view.
        result = ended.done ? kResultTransferDone : kResultFailed;
        *answer = shown_answer;
    } else {
        return false;
    }
    // Written only after the message has been recognised, so one that is ignored leaves the
    // earlier result standing. Missing data still counts as recorded.
    if (data) data->result = result;
    return true;
}

// Wakes the display, sets the deadline and buzzes. The result must be stored beforehand, because
// the buzz depends on it.
void prv_confirm_deadline(PopupContext *context, const sOvConfirmData *data, uint32_t kind) {
    Ov_ServiceDisplay_Poke();
    // Kind 49 gets the long first deadline of 60 seconds even if the data says shown. Otherwise a
    // popup that is already on screen gets the shorter treatment of kPopupShownDismissMs.
    bool shown = data && data->shown && kind != 49;
    Ovgui_Popupmgr_SetDismissTimeout(context, shown ? kPopupShownDismissMs : kFirstDismissMs);
    prv_confirm_vibe(data);
}

const char *prv_confirm_path(PopupContext *context, svgml *below) {
    return Confirm_GetGuiPath(context, below);
}

const char *prv_dialog_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_system_dialog_template.gui";
}
const char *prv_close_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_app_close_confirm.gui";
}
const char *prv_reset_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_reset_fail.gui";
}
const char *prv_template_path(PopupContext *, svgml *) {
    return "./Resources/popups/popup_template.gui";
}

// ---- AppCloseConfirm

constexpr uint32_t kTextCloseHead = 123068149, kTextCloseMiddle = 1010424556,
                   kTextCloseTail = 555348577, kTextCloseReason = 865829097;
constexpr uint32_t kTextSameHead = 352948620, kTextSameTail = 383289620;
// The one request reason that adds a further sentence to the text.
constexpr uint32_t kCloseReasonExtra = 18;
constexpr uint32_t kCopySize = 256;
constexpr uint32_t kExerciseApp = 0x13F2;

// A name of at most 29 bytes and its terminator: the caller's field need not be terminated.
void prv_copy_name(char *out, const char *in) {
    // One byte is kept back for the terminator, and the rest of the field is zeroed so that no
    // part of an earlier, longer name remains. With a field of 30 bytes, "Run" copies 3 bytes and
    // clears 27.
    size_t length = strnlen(in, kAppCloseNameSize - 1);
    memcpy(out, in, length);
    memset(out + length, 0, kAppCloseNameSize - length);
}

} // namespace

// Frees the argument copies and leaves an empty list, so calling it again does no harm. The
// pointers must come from AppCloseConfirm_TakeRequest, which allocates them; a caller's own texts
// must not be stored there.
void AppCloseConfirm_ReleaseArgs(sOvAppCloseRequest *data) {
    // The count is clamped to the array before it is used as a bound: minus one becomes 0 and 9
    // becomes 3.
    int32_t count = data->argCount < 0                  ? 0
                    : data->argCount > kAppCloseMaxArgs ? kAppCloseMaxArgs
                                                        : data->argCount;
    for (int32_t i = 0; i < count; i++) {
        free(data->args[i]);
        data->args[i] = nullptr;
    }
    data->argCount = 0;
}

// Takes the caller's request: the names cut to fit with their terminator, and at most three
// argument texts, copied so that the popup frees only what it made.
void AppCloseConfirm_TakeRequest(sOvAppCloseRequest *data, const sOvAppCloseRequest *request) {
    // The old copies go first, or their pointers would be overwritten and the memory lost. The
    // request must be a different object from the data, since its arguments would otherwise be
    // freed before they are copied.
    AppCloseConfirm_ReleaseArgs(data);
    prv_copy_name(data->openApp, request->openApp);
    prv_copy_name(data->runningApp, request->runningApp);
    data->reason = request->reason;
    memcpy(data->uuid, request->uuid, sizeof data->uuid);
    int32_t count = request->argCount;
    if (count > kAppCloseMaxArgs) {
        OV_LOGW("AppCloseConfirm: %d launch arguments, only the first %d are kept", count,
                kAppCloseMaxArgs);
        count = kAppCloseMaxArgs;
    }
    // A negative count is treated as no arguments.
    if (count < 0) count = 0;
    int32_t kept = 0;
    for (; kept < count; kept++) {
        const char *arg = request->args[kept];
        char *copy = arg ? strdup(arg) : nullptr;
        // Copying stops at the first null argument or failed allocation, so the kept list has no
        // gaps. Three arguments with the second one null leave just the first.
        if (!copy) break;
        data->args[kept] = copy;
    }
    // Counts the copies actually made, not those requested, so the release and the launch see only
    // valid pointers.
    data->argCount = kept;
}

const PopupDescriptor kConfirmDescriptor = {
    "confirm", Confirm_NoticeAction, prv_confirm_path, Confirm_ViewEvent, 7, 8};
const PopupDescriptor kSystemDialogDescriptor = {
    "System Dialog", SystemDialog_NoticeAction, prv_dialog_path, SystemDialog_ViewEvent, 7, 4};
const PopupDescriptor kAppCloseConfirmDescriptor = {"AppCloseConfirm",
                                                    AppCloseConfirm_NoticeAction,
                                                    prv_close_path,
                                                    AppCloseConfirm_ViewEvent,
                                                    3,
                                                    112};
// There is no notice action here: the popup has nothing to store, and its behaviour lies in the
// view event alone.
const PopupDescriptor kResetFailDescriptor = {"ResetFail",         nullptr, prv_reset_path,
                                              ResetFail_ViewEvent, 0,       0};
// The template keeps 24 bytes; every context carries the full private area.
const PopupDescriptor kTemplateDescriptor = {
    "Template", Template_NoticeAction, prv_template_path, Template_ViewEvent, 99, 0};

// ---- confirm

uint32_t Confirm_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                              uint16_t sub_kind, uintptr_t payload) {
    // Kind 1 decides whether a message may bring the popup up, and kinds 17 and 49 then record the
    // same message. The conditions in both places have to agree, or the popup would come up with
    // no result recorded for it.
    sOvConfirmData *data = prv_confirm(context);
    switch (kind) {
    case 1:
        if (type == 47)
            return sub_kind == 3 || sub_kind == 13 ? (uint32_t)kPopupActionShowOnTop : 0u;
        // The end of a music transfer comes up by itself, as a Bluetooth result does: nothing
        // else brings the confirmation up for it to report on.
        if (type == kov_msg_music)
            return sub_kind == kOvMusicEventSubtypeTransferEnded && payload
                       ? (uint32_t)kPopupActionDefault
                       : 0u;
        if (type == 4) {
            if (sub_kind == 2 || sub_kind == 3) return kPopupActionDefault;
            // The same pairing test runs again in prv_record; here it keeps a known device from
            // opening the popup at all.
            if (sub_kind == 4 || sub_kind == 6)
                return prv_new_pairing(payload) != 0 ? (uint32_t)kPopupActionDefault : 0u;
        }
        return 0;
    case 17:
    case 49: {
        uint32_t answer = 0;
        // An unrecognised message returns before the deadline is touched, so it neither prolongs
        // the popup nor makes it buzz.
        if (!prv_record(data, type, sub_kind, payload, &answer, kind)) return 0;
        prv_confirm_deadline(context, data, kind);
        return answer;
    }
    // These kinds record no result; the popup shows whatever the private data holds.
    case 50:
    case 52:
        prv_confirm_deadline(context, data, kind);
        return kPopupActionDefault;
    case 22:
        // The buzz may have been held back during relaxing or while the focus was taken, so it is
        // given when either ends.
        if (payload == kPopupChangeRelaxEnded || payload == kPopupChangeFocusReleased)
            prv_confirm_vibe(data);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Only the two failure results give the failure view. The others share the success view and differ
// in the texts filled in at load, and missing data counts as success.
const char *Confirm_GetGuiPath(PopupContext *context, svgml *) {
    sOvConfirmData *data = prv_confirm(context);
    uint32_t result = data ? data->result : kResultOk;
    return result == kResultFailed || result == kResultAudioFailed
               ? "./Resources/popups/popup_failure.gui"
               : "./Resources/popups/popup_success.gui";
}

// The root's load fills in the texts for the recorded result, and signals on other elements keep
// track of whether the popup is on screen. Both then continue to the default callback.
int Confirm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                      intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvConfirmData *data = prv_confirm(context);
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    bool popup = name && strcmp(name, "popup") == 0;
    if (data && popup && event == kEvLoad && a3 == 2) {
        // Zero stands for no text of its own: plain success and failure leave the view as it was
        // laid out.
        uint32_t text = data->result == kResultAudioConnected ? kTextAudioConnected
                        : data->result == kResultAudioFailed  ? kTextAudioFailed
                        : data->result == kResultTransferDone ? kTextTransferDone
                                                              : 0;
        if (text) {
            PopupSys_SetTextById(view, element, "status-text", text);
            PopupSys_Animate(view, element, "status-text", kEvHighlight, 0);
        } else if (data->result == kResultTransit) {
            char issuer[33] = "";
            uint32_t type = Ov_Pay_GetCardType(data->cardIndex);
            // The issuer is looked up for the two transit card types only, with a fixed name
            // standing in if the lookup fails. For another card type the header is set to an empty
            // text.
            if (type == kOvPayCardTransit || type == kOvPayCardTransit2) {
                if (Ov_Pay_GetIssuerName(data->cardIndex, issuer, sizeof issuer) != kov_ok)
                    snprintf(issuer, sizeof issuer, "%s", "iPass");
            }
            PopupSys_SetText(view, element, "header-text", issuer);
            char balance[32] = "";
            // If the balance cannot be formatted, the footer keeps what the layout gave it.
            if (Ov_Pay_FormatCardBalance(data->cardIndex, balance, sizeof balance) == kov_ok)
                PopupSys_SetText(view, element, "footer-text", balance);
            uint8_t low = 0;
            // The low balance look needs both a successful query and a nonzero answer, so a failed
            // query does not raise the warning.
            if (Ov_Pay_IsBalanceLow(data->cardIndex, &low) == kov_ok && low)
                gravuAnimateWidget(view, element, kEvCustom, 0);
        }
    } else if (data && !popup && event == kEvSignal) {
        if (a1 == kPopupSignalActivated) {
            // From here on a new result restarts the shorter deadline in prv_confirm_deadline, and
            // the first, long one is replaced at once.
            data->shown = 1;
            Ovgui_Popupmgr_SetDismissTimeout(context, kPopupShownDismissMs);
        } else if (a1 == kPopupSignalReactivated) {
            // Coming back marks the popup as shown but leaves the running deadline alone.
            data->shown = 1;
        } else if (a1 == kPopupSignalDeactivated || a1 == kPopupSignalUnloadNow ||
                   a1 == kPopupSignalUnload || a1 == kPopupSignalReplacedOver) {
            // Once the popup is covered or unloading, a new result gets the long deadline again,
            // since it has yet to be seen.
            data->shown = 0;
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- System Dialog

uint32_t SystemDialog_NoticeAction(uint32_t kind, PopupContext *, uint32_t, uint16_t,
                                   uintptr_t payload) {
    bool buzz = kind == 1 || kind == 17 || kind == 49 || kind == 50 || kind == 52;
    // Bit 15 of the manager's state silences the nudge for the kinds listed above.
    if (buzz && (Ovgui_Popupmgr_GetState() & (1u << 15)) == 0) Ov_Vibe_PlayPattern(kPopupVibeNudge);
    if (kind == 22 && payload == kPopupChangeFocusReleased) Ov_Vibe_PlayPattern(kPopupVibeNudge);
    return kPopupActionDefault;
}

int SystemDialog_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                           int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    if (!context) return 0;
    const uint32_t *variant = (const uint32_t *)PopupSys_Data(context);
    if (event == kEvLoad || event == kEvReload || a3 == 2) {
        const char *name = element ? gravuGetElementName(view, element) : nullptr;
        // Variant 1 uses the translated texts and a header colour; other values, and missing data,
        // show fixed sample texts in the same layout.
        bool texts = variant && *variant == 1;
        if (name && strcmp(name, "header") == 0) {
            const char *text = texts ? PopupSys_Text(view, kTextDialogHeader) : "Color Header";
            // A text that cannot be found leaves the element unchanged.
            if (text) gravuSetWidgetText(view, element, (int32_t)0x80000000, text);
            if (texts) gravuSetViewportFill(view, element, kDialogHeaderFill);
        } else if (name && strcmp(name, "secondary-info") == 0) {
            const char *text =
                texts ? PopupSys_Text(view, kTextDialogSecondary)
                      : "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do";
            if (text) gravuSetWidgetText(view, element, (int32_t)0x80000000, text);
        }
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- AppCloseConfirm

uint32_t AppCloseConfirm_NoticeAction(uint32_t kind, PopupContext *context, uint32_t type,
                                      uint16_t sub_kind, uintptr_t payload) {
    // The private data owns the argument copies from the moment a request is taken until kind 80,
    // or a newer request, releases them.
    sOvAppCloseRequest *data = (sOvAppCloseRequest *)PopupSys_Data(context);
    switch (kind) {
    case 49:
    case 50:
        // The payload is read as a request only when the type and the sub-kind say that it is one;
        // other openings leave the data untouched.
        if (data && type == kPopupRequestType && sub_kind == kPopupRequestShow && payload) {
            PopupRequest *request = (PopupRequest *)payload;
            if (request->data) {
                AppCloseConfirm_TakeRequest(data, (const sOvAppCloseRequest *)request->data);
                // The requester's result is set only after the request has been copied, so it
                // stays as it was when there was nothing to take.
                request->result = 0;
            }
        }
        return kPopupActionDefault;
    case 52:
        if (data) {
            // Fixed sample names and a built-in app's identifier take the place of a request here.
            // Earlier argument copies are freed first, so they are not passed to the sample app.
            AppCloseConfirm_ReleaseArgs(data);
            prv_copy_name(data->runningApp, "StartingApp");
            prv_copy_name(data->openApp, "OpenApp");
            OvUuid uuid = {};
            OvUtil_AppUuid_FromBuiltinId(kExerciseApp, &uuid);
            memcpy(data->uuid, &uuid, sizeof data->uuid);
        }
        return kPopupActionDefault;
    case 22:
        if (payload == 2) Ovgui_Popupmgr_SetDismissTimeout(context, 0);
        if (payload == 1024) return kPopupActionDiscard;
        if (payload == 3) Ovgui_Popupmgr_SetDismissTimeout(context, kPopupShownDismissMs);
        return kPopupActionDefault;
    case 80:
        // The last release of the copies; without it they would outlive the popup, which holds the
        // only pointers to them.
        if (data) AppCloseConfirm_ReleaseArgs(data);
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// Builds the message in the caller's buffer. Two different names give the long text with both
// apps; the same name twice gives the short one with the running app alone. A text that does not
// fit is cut and still terminated.
void AppCloseConfirm_FormatCopy(svgml *view, const sOvAppCloseRequest *data, char *out,
                                uint32_t size) {
    auto text = [view](uint32_t id) {
        const char *t = PopupSys_Text(view, id);
        // A missing text becomes an empty one, because a null pointer must not be formatted as a
        // string.
        return t ? t : "";
    };
    if (strncmp(data->openApp, data->runningApp, kAppCloseNameSize) != 0) {
        int n = snprintf(out, size, "%s%s%s%s%s ", text(kTextCloseHead), data->runningApp,
                         text(kTextCloseMiddle), data->openApp, text(kTextCloseTail));
        // The first call returns the length the text would need, so the reason is added only if
        // that fits. With 256 bytes, a length of 200 leaves 56 for it, while 300 means that the
        // text was already cut and nothing is added.
        if (data->reason == kCloseReasonExtra && n >= 0 && (uint32_t)n < size)
            snprintf(out + n, size - (uint32_t)n, "%s", text(kTextCloseReason));
    } else {
        snprintf(out, size, "%s%s%s", text(kTextSameHead), data->runningApp, text(kTextSameTail));
    }
}

int AppCloseConfirm_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time,
                              int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sOvAppCloseRequest *data = (sOvAppCloseRequest *)PopupSys_Data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvLoad && a3 == 2 && name && strcmp(name, "copy") == 0) {
        char copy[kCopySize];
        AppCloseConfirm_FormatCopy(view, data, copy, sizeof copy);
        gravuSetWidgetText(view, element, (int32_t)strlen(copy), copy);
    } else if (event == kEvActivate && name && strcmp(name, "primary-button") == 0) {
        // One entry longer than the limit and zeroed, so the list ends in a null pointer even when
        // all the arguments are used.
        const char *args[kAppCloseMaxArgs + 1] = {};
        // The pointers are only lent to the launch. The private data still owns the texts and
        // frees them later.
        for (int32_t i = 0; i < data->argCount && i < kAppCloseMaxArgs; i++)
            args[i] = data->args[i];
        Ovgui_Popups_LaunchApp(data->uuid, args, 2);
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- ResetFail

int ResetFail_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                        intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    if (!context) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    if (event == kEvActivate && name && strcmp(name, "primary-button") == 0) {
        // The device service has no acknowledgement of a failed reset in this system: the
        // popup only goes.
        OV_LOGI("ResetFail: the failed reset was acknowledged");
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    }
    // The back key is swallowed before the default callback sees it, so the failed reset has to be
    // acknowledged with the button.
    if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) return 0;
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}

// ---- Template

namespace {

// The page comes from the notice's sub-kind, the data from its payload, and the state tells
// whether the popup has been activated. With 8-byte pointers the padding brings this to exactly 24
// bytes, the limit checked below, so there is no room for another field.
struct sTemplateData {
    uint32_t page;
    uintptr_t data;
    uint32_t state;
};
static_assert(sizeof(sTemplateData) <= 24, "the template's private data");

// The one page number that uses the lower page; all others use the upper one.
constexpr uint32_t kTemplateLowerPage = 7;
constexpr uint32_t kTemplateShown = 2;

} // namespace

uint32_t Template_NoticeAction(uint32_t kind, PopupContext *context, uint32_t, uint16_t sub_kind,
                               uintptr_t payload) {
    sTemplateData *data = (sTemplateData *)PopupSys_Data(context);
    switch (kind) {
    case 1:
    case 2:
        // While the device is locked the popup is held back instead of being shown.
        return Ovgui_Popupmgr_IsDeviceLocked() ? kPopupActionHold : kPopupActionDefault;
    case 17:
    case 50:
        if (data) {
            data->page = sub_kind;
            // A payload of zero keeps the earlier value, so a notice that only changes the page
            // does not clear it.
            if (payload) data->data = payload;
        }
        return kPopupActionDefault;
    case 21:
        // Selections stop discarding the popup until the next activation sets the state again.
        if (data) data->state = 0;
        return kPopupActionDefault;
    case 22:
        return payload == 4 ? kPopupActionHold : kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The popup element works as a pager with the values 0 and 1, and the page number decides which
// one it starts from. Selecting a page discards the popup, but only after activation.
int Template_ViewEvent(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                       intptr_t a1, intptr_t a2, intptr_t a3) {
    PopupContext *context = PopupSys_ContextOf(view);
    sTemplateData *data = (sTemplateData *)PopupSys_Data(context);
    if (!data) return 0;
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    int32_t popup = PopupSys_Find(view, 0, "popup");
    bool lower = data->page == kTemplateLowerPage;
    if (event == kEvLoad && a3 == 2 && name && strcmp(name, "popup") == 0) {
        int32_t page = PopupSys_Find(view, element, lower ? "page-below" : "page-above");
        if (page) gravuSetWidgetState(view, page, kEvEnable, 3);
    } else if (event == kEvSelect && name && data->state == kTemplateShown &&
               (strcmp(name, "page-below") == 0 || strcmp(name, "page-above") == 0)) {
        Ovgui_Popupmgr_RequestDiscard(context);
        printf("popup_template Callback: Discarding as \"%s\" was selected\r\n", name);
    } else if (event == kEvSignal && a1 == kPopupSignalActivated && popup) {
        // The pager is first put at its starting value and then, when no data was given, sent to
        // the other one: 1 then 0 for the lower page, 0 then 1 for the upper. With data it stays
        // at the start.
        gravuSetWidgetValue(view, popup, lower ? 1 : 0, 3);
        if (!data->data) gravuSetWidgetValue(view, popup, lower ? 0 : 1, 0);
        data->state = kTemplateShown;
    } else if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        // The back key returns the pager to its starting value and does not discard the popup
        // itself; in this handler only a page selection does that.
        if (popup) gravuSetWidgetValue(view, popup, lower ? 1 : 0, 0);
        return 0;
    }
    return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
}
