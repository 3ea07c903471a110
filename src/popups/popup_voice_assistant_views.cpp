// The voice-assistant popup's views: each element brought up to date from the session's state
// when a view loads or reloads, the captions and display cards of an answer, the alarms,
// reminders and timers lists, and the user's touches and keys.
#include <pb_decode.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ov_kv.h"
#include "host/sim/ov_vibe.h"
#include "ov_sim_va_response.pb.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_time_text_private.h"
#include "popups/popup_view_fill_private.h"
#include "popups/popup_voice_assistant_private.h"
#include "services/ov_alarm_mgr.h"
#include "services/ov_i18n.h"
#include "sysapps/switcher_store.h"
#include "sysapps/widgets/system_widget_common.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/glue_strftime.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

using namespace va;

// Both ids come back in a3 of the kEvTimer event, where prv_va_element_event tells the two timers
// apart, so they must stay different from each other.
constexpr int64_t kWelcomeTimerId = 153;
constexpr int64_t kTimerListTimerId = 102;
constexpr uint32_t kWelcomeMs = 1000;
constexpr uint32_t kTimerListMs = 1000;
constexpr uint32_t kVibeShown = 13;
// The idle hint is shown while the stored count is below this: a stored 9 still shows it and
// becomes 10, and a stored 10 no longer does.
constexpr uint8_t kIdleHintShows = 10;
// The value of an alarm row that shows no alarm. It is negative, so the index check in the
// alarm-button branch rejects it.
constexpr int32_t kUnsetValue = (int32_t)0x80000000;
// Passed as the length with each text set here, in place of a measured length. The strings handed
// over with it are NUL-terminated.
constexpr int32_t kTextLength = (int32_t)0x80000000;
// The most bytes a single caption may take, with the separator included. The buffer in
// prv_single_caption is one byte larger for the terminator.
constexpr uint32_t kCaptionCut = 508;
constexpr size_t kCardTextSize = 2048;

// Numeric text ids, looked up with Popup_GetViewText at the moment of use, so no pointer to a
// looked-up text is kept between events.
constexpr uint32_t kTextPromptA = 599078386;
constexpr uint32_t kTextPromptB = 599209460;
constexpr uint32_t kTextSeparator = 625519548;
constexpr uint32_t kTextContinuation = 896983615;
constexpr uint32_t kTextTimerFormat = 471635981;
constexpr uint32_t kTextTimerLabelPrefix = 847494582;
constexpr uint32_t kTextTimerLabelSuffix = 286044992;
constexpr uint32_t kTextSnoozedPrefix = 1058448859;
constexpr uint32_t kTextSnoozedSuffix = 410638376;
constexpr uint32_t kTextLaterDate = 24839445;

// The decoded text buffer of the card fills.
char s_text[kCardTextSize];
// Set once the multiple-caption fill showed its "more" indication for this answer.
bool s_moreShown;

// Callers take a result of 0 as "not found". Many views lack some of the elements, so a lookup
// that fails is an ordinary case.
int32_t prv_find(svgml *view, int32_t start, const char *name) {
    return gravuFindElement(view, start, 4, name);
}

// Elements, rows and card parts include the start element itself.
int32_t prv_find_in(svgml *view, int32_t start, const char *name) {
    return gravuFindElement(view, start, 8, name);
}

// Element 0 is ignored, so the result of a lookup can be passed straight in without a check of its
// own.
void prv_enable(svgml *view, int32_t element, bool on) {
    if (element) gravuAnimateWidget(view, element, on ? kEvEnable : kEvDisable, 0);
}

// Element 0 is ignored and a null text clears the element, so neither needs a check at the call.
void prv_text(svgml *view, int32_t element, const char *text) {
    if (element) gravuSetWidgetText(view, element, kTextLength, text ? text : "");
}

// Maps the session's state to the value of "voice-assistant-widget". Until uiReady is set the
// state is not looked at and the value is 1, the same as for kVaWelcome. A state without a case
// gives 0.
uint32_t prv_widget_value(const sOvPopupVaData *data) {
    if (!data->uiReady) return 1;
    switch (data->state) {
    case kVaWelcome:
        return 1;
    case kVaIdle:
        return 2;
    case kVaError:
        return 8;
    case kVaListening:
    case kVaListenPending:
        return 3;
    case kVaSpeech:
        return 4;
    case kVaThinking:
        return 6;
    case kVaUnused:
        return 7;
    case kVaResponse:
        // The same pair of values that the "response-top-padding" branch sets directly: 9 normally
        // and 11 once the padding has collapsed. Keep the two places in step, or a reload would
        // change the widget under an unchanged answer.
        return data->topPaddingCollapsed ? 11 : 9;
    case kVaAlertList:
        return 9;
    default:
        return 0;
    }
}

// The text ids for an error's header and copy, and whether the error element is also sent
// kEvExpand.
struct sErrorTexts {
    uint32_t header, copy;
    bool expand;
};

// Codes that share a case share their texts, such as 4 with 8 and 6 with 7. A code without a case
// gets the default pair, so an unknown error still has something to show. The caller filters out
// 2, 9 and 10 before it asks.
sErrorTexts prv_error_texts(uint32_t error) {
    switch (error) {
    case 3:
        return {989248669, 58876234, false};
    case 4:
    case 8:
        return {307504345, 849660293, true};
    case 6:
    case 7:
        return {569231038, 542600043, false};
    case 11:
        return {458485834, 808555767, true};
    default:
        return {845055718, 815803283, false};
    }
}

// The continuation hint above the captions; searched inside `start` (0: the whole view).
bool prv_continuation_hint(svgml *view, int32_t start, const char *who) {
    // Both the hint and its text element must be found before either is touched, so the hint is
    // never activated without its text having been set.
    int32_t hint = prv_find(view, start, "voice-continuation-instruction");
    int32_t text = hint ? prv_find(view, hint, "voice-continuation-instruction-text") : 0;
    if (!hint || !text) {
        OV_LOGE("%s: Lookup of widget \"%s\" failed!", who, "voice-continuation-instruction");
        return false;
    }
    prv_text(view, text, Popup_GetViewText(view, kTextContinuation));
    gravuAnimateWidget(view, hint, kEvActivate, 0);
    return true;
}

// Reports a caption as displayed at most once. The token is freed and cleared after it is sent, so
// a later reload that walks the same node finds no token and sends nothing.
void prv_caption_shown(sOvVaCaptionNode *node) {
    if (!node->token) return;
    SendCaptionDisplayed(node->token);
    free(node->token);
    node->token = nullptr;
}

// Shows the first caption that has any text, with a separator appended when more nodes follow it.
// The continuation hint and the expand button exclude each other: the button is enabled only when
// no hint was called for.
void prv_single_caption(svgml *view, int32_t element, sOvPopupVaData *data) {
    sOvVaCaptionNode *node = data->captions;
    while (node && (!node->text || !node->text[0])) node = node->next;
    if (!node) {
        // No node holds any text, so the whole list is released and the element hidden. An empty
        // list takes this path too.
        FreeCaptions(&data->captions);
        prv_enable(view, element, false);
        return;
    }
    prv_enable(view, element, true);
    int32_t widget = prv_find(view, element, "caption-text-widget");
    if (!widget) {
        OV_LOGE("%s: Lookup of widget \"%s\" failed!", "prv_popup_va_caption_response_event",
                "caption-text-widget");
        return;
    }
    // A longer caption is cut to 508 bytes by snprintf, which also terminates it.
    char text[kCaptionCut + 1];
    snprintf(text, sizeof text, "%s", node->text);
    // The separator gets whatever room the caption left. With a 100-byte caption 409 bytes remain,
    // terminator included; with a full 508-byte caption the size is 1, so snprintf writes only the
    // terminator and the separator is dropped.
    if (node->next) {
        size_t used = strlen(text);
        snprintf(text + used, sizeof text - used, "%s", Popup_GetViewText(view, kTextSeparator));
    }
    bool hint = false;
    if (data->showContinuationHint) {
        // The flag is cleared as it is used, so the hint is set up once and the next reload does
        // not activate it again.
        data->showContinuationHint = 0;
        prv_continuation_hint(view, 0, "prv_popup_va_caption_response_event");
        hint = true;
    } else if (data->moreExpected && data->state == kVaResponse) {
        int32_t more = prv_find(view, 0, "voice-continuation-instruction");
        if (more)
            prv_enable(view, more, true);
        else
            OV_LOGE("%s: Lookup of widget \"%s\" failed!", "prv_popup_va_caption_response_event",
                    "voice-continuation-instruction");
        hint = true;
    }
    prv_text(view, widget, text);
    prv_caption_shown(data->captions);
    int32_t expand = prv_find(view, 0, "expand-button");
    if (!expand)
        OV_LOGE("%s: Lookup of widget \"%s\" failed!", "prv_popup_va_caption_response_event",
                "expand-button");
    prv_enable(view, expand, !hint);
}

// Spreads the captions over the rows "caption-item-0", "caption-item-1" and so on inside the
// container, skipping nodes without text, then disables the rows left over. It runs on load and on
// each reload as captions arrive, so a reload fills only from the first caption not yet reported
// as displayed.
void prv_multiple_captions(svgml *view, int32_t container, sOvPopupVaData *data, int32_t event) {
    const char *who = "prv_popup_va_populate_multiple_caption_response";
    if (data->showContinuationHint) {
        data->showContinuationHint = 0;
        prv_continuation_hint(view, container, who);
    }
    // A load starts a new answer as far as the indication goes. Reloads keep the flag, so the
    // indication and its vibration do not repeat when further captions come in.
    if (event == kEvLoad) s_moreShown = false;
    int n = 0;
    bool overflow = false, any_token = false;
    for (sOvVaCaptionNode *node = data->captions; node; node = node->next) {
        if (!node->text || !node->text[0]) continue;
        char name[24];
        snprintf(name, sizeof name, "caption-item-%d", n);
        int32_t row = prv_find(view, container, name);
        if (!row) {
            OV_LOGE("%s: Cant find widget for index %d. We must not have enough widgets!", who, n);
            break;
        }
        // This stays true from the first node with a token onward. If a reload finds three
        // captions and only the third still has its token, rows 0 and 1 are left as they are and
        // row 2 is filled.
        any_token |= node->token != nullptr;
        if (event == kEvLoad || any_token) {
            prv_enable(view, row, true);
            int32_t text = prv_find(view, row, "caption-text-widget");
            if (!text) {
                OV_LOGE("%s: Can't find \"%s\" for index %d.", who, "caption-text-widget", n);
                break;
            }
            prv_text(view, text, node->text);
            prv_caption_shown(node);
        }
        // Measured only at the next-to-last node: if that row already ends below the container,
        // the last one lies wholly outside. For example, with a container 200 high, a row at
        // offset 120 and 90 high ends at 210, which counts as overflow. A single caption is never
        // measured.
        if (!s_moreShown && node->next && !node->next->next) {
            int32_t y = 0, h = 0;
            int32_t x = 0, w = 0, top = 0, parent_h = 0;
            gravuGetPosition(view, row, &x, &y);
            gravuGetSize(view, row, &w, &h);
            // The row's bottom on the screen (its container's top plus its own) against the
            // container's bottom, where the answer's list ends above the mic button: past it, the
            // last row starts out of sight.
            int32_t cw = 0;
            gravuGetPosition(view, container, &cw, &top);
            gravuGetSize(view, container, &cw, &parent_h);
            int32_t list_top = sw_resolve(top, 300);
            int32_t bottom = list_top + sw_resolve(y, parent_h) + sw_resolve(h, parent_h);
            overflow = bottom > list_top + parent_h;
        }
        n++;
    }
    if (data->multiTurn) {
        gravuSetWidgetValue(view, container, 0, 3);
    } else if (overflow) {
        // Set before the vibration and the lookup, so even a view without the "more-indication"
        // element vibrates only once per answer.
        s_moreShown = true;
        Ov_Vibe_PlayPattern(kVibeShown);
        int32_t more = prv_find(view, 0, "more-indication");
        if (more)
            prv_enable(view, more, true);
        else
            OV_LOGE("%s: Lookup of widget \"%s\" failed!", who, "more-indication");
    } else if (event == kEvLoad && !s_moreShown) {
        // The view's own entrance shows every element; the indication only belongs to an
        // answer that overflows.
        prv_enable(view, prv_find(view, 0, "more-indication"), false);
    }
    // Rows are numbered without gaps, so the first name not found ends the loop. With three
    // captions and rows 0 to 5, rows 3, 4 and 5 are disabled and the lookup of 6 stops it. With no
    // captions the loop starts at 1 and row 0 is left alone.
    for (int i = n < 1 ? 1 : n;; i++) {
        char name[24];
        snprintf(name, sizeof name, "caption-item-%d", i);
        int32_t row = prv_find(view, container, name);
        if (!row) break;
        prv_enable(view, row, false);
    }
    if (data->responseFlags == kVaFlagFollowUp) {
        if (data->state == kVaResponse)
            prv_enable(view, prv_find(view, 0, "voice-continuation-instruction"), true);
        gravuReloadView(view);
    }
}

// ---- display cards, decoded again from the kept payload on every load

struct sTarget {
    // Where a decoded string goes. nanopb carries a pointer to this in the field's arg, so the
    // target must outlive the pb_decode call; the card functions keep theirs on the stack around
    // it.
    svgml *view;
    int32_t element;
    // Chooses the setter: nonzero writes through gravuSetElementText, zero through
    // gravuSetWidgetText.
    uint8_t plain;
};

// nanopb decode callback that copies one string field into s_text and hands it to the target
// element. s_text is shared by all such fields and holds one at a time, so the text is passed on
// before the callback returns.
bool prv_set_text_callback(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sTarget *target = (sTarget *)*arg;
    size_t length = stream->bytes_left;
    // One byte is kept for the terminator. A field of 3000 bytes gives 2047 bytes of text, and the
    // other 953 are skipped below.
    size_t take = length < kCardTextSize - 1 ? length : kCardTextSize - 1;
    if (!pb_read(stream, (pb_byte_t *)s_text, take)) return false;
    s_text[take] = 0;
    // The rest must be consumed, because nanopb calls the callback again while the field has bytes
    // left, and the tail would then replace the text just read. A null buffer makes pb_read skip.
    if (take < length && !pb_read(stream, nullptr, length - take)) return false;
    // Checked only after the field has been read, so a view without this element still decodes the
    // rest of the message.
    if (!target->element) return true;
    if (target->plain)
        gravuSetElementText(target->view, target->element, kTextLength, s_text);
    else
        gravuSetWidgetText(target->view, target->element, kTextLength, s_text);
    return true;
}

// Must be called before pb_decode. A callback field without a decode function is skipped by
// nanopb, and its element would keep its old text.
void prv_target(pb_callback_t *field, sTarget *target) {
    field->funcs.decode = prv_set_text_callback;
    field->arg = target;
}

struct sHeapText {
    // A decoded string on the heap, for texts that can only be placed once the whole message has
    // been read. The function that declares it frees text; a field that never arrived leaves it
    // null.
    char *text;
    size_t size;
};

// Reads a whole string field of any length into a new allocation. Returning false, on a failed
// allocation or read, makes the surrounding pb_decode fail.
bool prv_read_string_callback(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sHeapText *out = (sHeapText *)*arg;
    size_t length = stream->bytes_left;
    char *text = (char *)malloc(length + 1);
    if (!text) return false;
    if (!pb_read(stream, (pb_byte_t *)text, length)) {
        free(text);
        return false;
    }
    text[length] = 0;
    // If the same field occurs twice the later one wins, and the earlier copy is released here. It
    // happens only after the new read succeeded, so a failed read leaves the earlier text in
    // place.
    free(out->text);
    out->text = text;
    out->size = length + 1;
    return true;
}

struct sRows {
    // Walks the numbered rows of a card while nanopb calls back once for each repeated entry.
    // index is the number of the next row and starts at 0 for each card.
    svgml *view;
    int32_t card;
    int index;
};

// Decodes one forecast day straight into the row "forecast-N". Each day takes the next number,
// even if its row turns out to be missing.
bool prv_forecast_callback(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sRows *rows = (sRows *)*arg;
    char name[24];
    snprintf(name, sizeof name, "forecast-%d", rows->index++);
    int32_t row = prv_find(rows->view, rows->card, name);
    int32_t day = row ? prv_find_in(rows->view, row, "day") : 0;
    int32_t low = row ? prv_find_in(rows->view, row, "temperature-low") : 0;
    int32_t high = row ? prv_find_in(rows->view, row, "temperature-high") : 0;
    // A day without a complete row is skipped, not treated as an error: its bytes are consumed and
    // the decode goes on to the next one. Returning false here would end the decode of the whole
    // card.
    if (!row || !day || !low || !high) return pb_read(stream, nullptr, stream->bytes_left);
    sTarget t_day = {rows->view, day, 1}, t_low = {rows->view, low, 1},
            t_high = {rows->view, high, 1};
    OvVaWeatherDay entry = OvVaWeatherDay_init_zero;
    prv_target(&entry.day, &t_day);
    prv_target(&entry.low, &t_low);
    prv_target(&entry.high, &t_high);
    if (!pb_decode(stream, OvVaWeatherDay_fields, &entry)) return false;
    // A day without a condition leaves the condition element as the view had it.
    if (entry.has_condition) {
        int32_t condition = prv_find_in(rows->view, row, "condition");
        if (condition) {
            gravuSetWidgetState(rows->view, condition, kEvEnable, 0);
            gravuSetWidgetValue(rows->view, condition, (int32_t)entry.condition, 2);
        }
    }
    prv_enable(rows->view, row, true);
    // The row has just been enabled, so its parent is told to take its size again.
    gravuSendWidgetEvent(rows->view, gravuGetParentElement(rows->view, row), kEvSetSize, 0, 0, 0);
    return true;
}

// Decodes one list entry for the row "list-item-N". Number and text are collected on the heap
// first, so nothing on the screen changes unless the entry decodes as a whole. An entry beyond the
// last row is still decoded, which consumes its bytes.
bool prv_list_item_callback(pb_istream_t *stream, const pb_field_t *, void **arg) {
    sRows *rows = (sRows *)*arg;
    char name[24];
    snprintf(name, sizeof name, "list-item-%d", rows->index++);
    int32_t row = prv_find(rows->view, rows->card, name);
    sHeapText number = {}, text = {};
    OvVaListItem item = OvVaListItem_init_zero;
    item.number.funcs.decode = prv_read_string_callback;
    item.number.arg = &number;
    item.text.funcs.decode = prv_read_string_callback;
    item.text.arg = &text;
    bool ok = pb_decode(stream, OvVaListItem_fields, &item);
    if (ok && row) {
        prv_enable(rows->view, row, true);
        gravuSendWidgetEvent(rows->view, gravuGetParentElement(rows->view, row), kEvSetSize, 0, 0,
                             0);
        int32_t n = prv_find_in(rows->view, row, "number");
        int32_t t = prv_find_in(rows->view, row, "name/text");
        if (n) gravuSetElementText(rows->view, n, kTextLength, number.text ? number.text : "");
        if (t) gravuSetElementText(rows->view, t, kTextLength, text.text ? text.text : "");
    }
    // Reached on success and on failure alike. free accepts the null left by a field that was
    // absent.
    free(number.text);
    free(text.text);
    return ok;
}

// Fills the weather card. Title, subtitle and current temperature go to their elements while the
// payload is decoded, and so do the forecast rows. The current high and low are held back and set
// afterwards, once it is known that the payload had current weather.
void prv_weather_card(svgml *view, int32_t card, const sOvPopupVaData *data) {
    int32_t large = prv_find_in(view, card, "current-weather-large");
    int32_t small = prv_find_in(view, card, "current-weather-small");
    int32_t condition = large ? prv_find_in(view, large, "condition") : 0;
    int32_t title = large ? prv_find_in(view, large, "title") : 0;
    int32_t temperature = large ? prv_find_in(view, large, "temperature") : 0;
    int32_t subtitle = small ? prv_find_in(view, small, "subtitle") : 0;
    int32_t high = small ? prv_find_in(view, small, "temperature-high") : 0;
    int32_t low = small ? prv_find_in(view, small, "temperature-low") : 0;
    // All six elements are needed. If one is missing nothing is decoded, so the forecast rows stay
    // untouched as well.
    if (!condition || !title || !temperature || !subtitle || !high || !low) return;
    sTarget t_title = {view, title, 1}, t_sub = {view, subtitle, 1},
            t_temp = {view, temperature, 1};
    sHeapText current_low = {}, current_high = {};
    sRows rows = {view, card, 0};
    OvVaResponse response = OvVaResponse_init_zero;
    OvVaWeatherCard &w = response.body.weather_card;
    prv_target(&w.title, &t_title);
    prv_target(&w.subtitle, &t_sub);
    prv_target(&w.current.temperature, &t_temp);
    // The current weather's field 2 is its low and field 3 its high.
    w.current.high.funcs.decode = prv_read_string_callback;
    w.current.high.arg = &current_low;
    w.current.low.funcs.decode = prv_read_string_callback;
    w.current.low.arg = &current_high;
    w.forecast.funcs.decode = prv_forecast_callback;
    w.forecast.arg = &rows;
    pb_istream_t stream = pb_istream_from_buffer(data->payload, (size_t)data->payloadLength);
    // A failure is logged but does not end the function: whatever was decoded before it is still
    // shown, and the heap texts below are still freed.
    if (!pb_decode(&stream, OvVaResponse_fields, &response))
        OV_LOGE("%s: can't unpack response", "prv_popup_va_WeatherDisplayCardResponse");
    if (w.has_current) {
        prv_enable(view, large, true);
        prv_enable(view, small, true);
        gravuSendWidgetEvent(view, card, kEvSetSize, 0, 0, 0);
        gravuSetElementText(view, high, kTextLength, current_high.text ? current_high.text : "");
        gravuSetElementText(view, low, kTextLength, current_low.text ? current_low.text : "");
        if (w.current.has_condition) {
            gravuSetWidgetState(view, condition, kEvEnable, 0);
            gravuSetWidgetValue(view, condition, (int32_t)w.current.condition, 2);
        }
    }
    free(current_low.text);
    free(current_high.text);
}

// Title and subtitle are written by callback during the decode, and each item goes through
// prv_list_item_callback. Either target may hold element 0, which the callback reads past.
void prv_list_card(svgml *view, int32_t card, const sOvPopupVaData *data) {
    sTarget t_title = {view, prv_find_in(view, card, "list-title/header/text"), 1};
    sTarget t_sub = {view, prv_find_in(view, card, "list-title/copy/text"), 1};
    sRows rows = {view, card, 0};
    OvVaResponse response = OvVaResponse_init_zero;
    OvVaListCard &l = response.body.list_card;
    prv_target(&l.title, &t_title);
    prv_target(&l.subtitle, &t_sub);
    l.items.funcs.decode = prv_list_item_callback;
    l.items.arg = &rows;
    pb_istream_t stream = pb_istream_from_buffer(data->payload, (size_t)data->payloadLength);
    if (!pb_decode(&stream, OvVaResponse_fields, &response))
        OV_LOGE("%s: can't unpack response", "prv_popup_va_ListDisplayCardResponse");
}

// Unlike the other two cards, this one sets its texts through gravuSetWidgetText, as plain is 0 in
// all three targets. Each text is limited to 2047 bytes by s_text.
void prv_default_card(svgml *view, int32_t card, const sOvPopupVaData *data) {
    sTarget t_title = {view, prv_find_in(view, card, "veyla-ddc-response-title"), 0};
    sTarget t_sub = {view, prv_find_in(view, card, "veyla-ddc-response-subtitle"), 0};
    sTarget t_body = {view, prv_find_in(view, card, "veyla-ddc-response-body"), 0};
    OvVaResponse response = OvVaResponse_init_zero;
    OvVaDefaultCard &d = response.body.default_card;
    prv_target(&d.title, &t_title);
    prv_target(&d.subtitle, &t_sub);
    prv_target(&d.body, &t_body);
    pb_istream_t stream = pb_istream_from_buffer(data->payload, (size_t)data->payloadLength);
    if (!pb_decode(&stream, OvVaResponse_fields, &response))
        OV_LOGE("%s: can't unpack response", "prv_popup_va_DefaultDisplayCardResponse");
}

// Chooses how an answer is shown. In a multi-turn session that is listening again, the captions
// are kept up to date; otherwise only kVaResponse has something to fill. Of the card flags the
// first match wins, in the order weather, list, default, and an answer without a card flag shows
// captions.
void prv_response(svgml *view, int32_t element, sOvPopupVaData *data, int32_t event) {
    if (event == kEvLoad) data->topPaddingCollapsed = 0;
    if (data->state == kVaListening && data->multiTurn) {
        prv_multiple_captions(view, element, data, event);
        return;
    }
    if (data->state != kVaResponse) return;
    if (event == kEvLoad) Ov_Vibe_PlayPattern(kVibeShown);
    // Cards are filled on load only, as the payload does not need decoding again for a reload.
    // Without a payload the card keeps the view's own contents, and no captions are shown in its
    // place.
    bool cards = data->payload != nullptr;
    if (data->responseFlags & kVaFlagWeatherCard) {
        if (event == kEvLoad && cards) prv_weather_card(view, element, data);
    } else if (data->responseFlags & kVaFlagListCard) {
        if (event == kEvLoad && cards) prv_list_card(view, element, data);
    } else if (data->responseFlags & kVaFlagDefaultCard) {
        if (event == kEvLoad && cards) prv_default_card(view, element, data);
    } else {
        prv_multiple_captions(view, element, data, event);
    }
}

// ---- alarms, reminders and timers

uint32_t prv_enumerate(uint32_t type, uint64_t *ids, uint32_t maximum) {
    uint32_t count = 0;
    if (Ovpub_AlarmMgr_Enumerate(type, maximum, ids, &count) != kov_ok) return 0;
    return count;
}

// Writes the line that says when an alarm or reminder is due: the snoozed time between two texts
// for a snoozed alert, otherwise a day text. A date may follow either one. Returns the length, and
// the buffer is always terminated when size is not 0.
size_t prv_format_alert_when(svgml *view, const OvAlarmInfo *alarm, char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    buffer[0] = 0;
    if (alarm->snoozes != 0) {
        char time[32];
        Popup_FormatTimeText(view, &alarm->unix_time, time, sizeof time, nullptr, true);
        snprintf(buffer, size, "%s%s%s", Popup_GetViewText(view, kTextSnoozedPrefix), time,
                 Popup_GetViewText(view, kTextSnoozedSuffix));
    } else {
        struct tm when = {}, now = {};
        Popup_TimeToTm(&alarm->unix_time, &when, true);
        Popup_GetLocalTm(&now);
        Popup_FormatDayText(view, &when, &now, (uint8_t)alarm->day_flags, buffer, size);
    }
    uint32_t utc = Ov_Vos_TimeGetUtc(nullptr);
    // The next midnight in UTC, not in local time. For utc = 100000, 100000 / 86400 is 1, so
    // midnight is 2 * 86400 = 172800, and an alert at 200000 counts as later.
    uint32_t midnight = (utc / 86400 + 1) * 86400;
    // The date is added only if day_flags has both the 0x80 bit and at least one of the low seven
    // bits, the alert has a creation time, and it is due after that midnight.
    if (alarm->creation_ts && (alarm->day_flags & 0x80) && (alarm->day_flags & 0x7F) &&
        alarm->unix_time > midnight) {
        size_t used = strlen(buffer);
        struct tm when = {};
        Popup_TimeToTm(&alarm->unix_time, &when, true);
        // The date is appended only if room for at least one character is left besides the
        // terminator.
        if (used + 1 < size)
            strftime_localized(view->instance, buffer + used, size - used,
                               Popup_GetViewText(view, kTextLaterDate), &when);
    }
    buffer[size - 1] = 0;
    return strlen(buffer);
}

// Fills three fixed rows, disabling the ones without an alarm. It also records which alarm each
// row shows, which the alarm-button branch relies on to switch the right one.
void prv_alarm_list(svgml *view, int32_t list, sOvPopupVaData *data, int32_t event) {
    uint64_t ids[3] = {};
    uint32_t count = prv_enumerate(1, ids, 3);
    for (uint32_t i = 0; i < 3; i++) {
        char name[24];
        snprintf(name, sizeof name, "alarm-%u", (unsigned)i);
        int32_t row = prv_find(view, list, name);
        OvAlarmInfo alarm = {};
        // The count is tested first, so only ids that were enumerated are looked up. An alarm that
        // vanished between the enumeration and this lookup is treated like an empty row.
        if (i >= count || Ovpub_AlarmMgr_GetAlarm(&ids[i], &alarm) != kov_ok) {
            data->shownAlarmIds[i] = 0;
            if (row) {
                prv_enable(view, row, false);
                gravuSetWidgetValue(view, row, kUnsetValue, 0);
            }
            continue;
        }
        // The id is kept because the alarms may change while the list is on screen: a touch must
        // act on the alarm shown, not on whatever a new enumeration would put at this position.
        data->shownAlarmIds[i] = ids[i];
        if (!row) continue;
        int32_t time = prv_find_in(view, row, "time");
        int32_t text = prv_find_in(view, row, "text");
        char buffer[64];
        uint32_t seconds = alarm.time;
        Popup_FormatTimeText(view, &seconds, buffer, sizeof buffer, nullptr, false);
        if (time) gravuSetElementText(view, time, kTextLength, buffer);
        prv_format_alert_when(view, &alarm, buffer, sizeof buffer);
        if (text) gravuSetElementText(view, text, kTextLength, buffer);
        prv_enable(view, row, true);
        // The same two events the user's switch produces, so the time and text look alike whether
        // the state was loaded here or changed by touch.
        int32_t trigger = alarm.enabled ? kEvSelect : kEvUnselect;
        if (time) gravuAnimateWidget(view, time, trigger, 0);
        if (text) gravuAnimateWidget(view, text, trigger, 0);
        int32_t button = prv_find(view, row, "alarm-button");
        if (button) gravuSetWidgetValue(view, button, alarm.enabled ? 1 : 0, 0);
        // The row carries its index into shownAlarmIds; the alarm-button branch reads it back from
        // the button's parent.
        gravuSetWidgetValue(view, row, (int32_t)i, 0);
    }
    gravuSendWidgetEvent(view, list, kEvSetSize, 0, 0, 0);
    if (event == kEvLoad) gravuSetWidgetValue(view, list, 0, 3);
}

// Fills one row for each reminder, up to three. A row is enabled only after its texts are set, and
// a reminder that can no longer be read is passed over.
void prv_reminder_list(svgml *view, int32_t list) {
    uint64_t ids[3] = {};
    uint32_t count = prv_enumerate(2, ids, 3);
    for (uint32_t i = 0; i < count; i++) {
        char name[24];
        snprintf(name, sizeof name, "reminder-%u", (unsigned)i);
        int32_t row = prv_find(view, list, name);
        OvAlarmInfo alarm = {};
        if (!row || Ovpub_AlarmMgr_GetAlarm(&ids[i], &alarm) != kov_ok) continue;
        char buffer[128];
        Popup_FormatTimeText(view, &alarm.unix_time, buffer, 63, nullptr, true);
        int32_t time = prv_find_in(view, row, "time");
        if (time) gravuSetElementText(view, time, kTextLength, buffer);
        prv_format_alert_when(view, &alarm, buffer, 127);
        int32_t text = prv_find_in(view, row, "text");
        if (text) gravuSetElementText(view, text, kTextLength, buffer);
        uint16_t length = 0;
        eOvStatus read = Ovpub_AlarmMgr_GetMessage(&ids[i], 127, buffer, &length);
        int32_t content = prv_find_in(view, row, "content/text");
        // A message too long for the buffer is shown cut off and not left out; the terminator is
        // set here because the read may have filled the buffer.
        if ((read == kov_ok || read == kov_kv_more_data_than_allocated) && content) {
            buffer[126] = 0;
            gravuSetElementText(view, content, kTextLength, buffer);
        }
        prv_enable(view, row, true);
        gravuSendWidgetEvent(view, list, kEvSetSize, 0, 0, 0);
    }
    gravuSetWidgetValue(view, list, 0, 3);
}

// Fills the three timer rows with the time remaining and a label. While at least one row was
// filled it sets a one-second timer, whose event comes back here with kEvTimer, so the display
// counts down. Once no timer is left the timer is not set again and the updates stop.
void prv_populate_timer_list(svgml *view, int32_t list, int32_t event) {
    uint64_t ids[3] = {};
    uint32_t count = prv_enumerate(3, ids, 3);
    bool filled = false;
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    for (uint32_t i = 0; i < 3; i++) {
        char name[24];
        snprintf(name, sizeof name, "timer-%u", (unsigned)i);
        int32_t row = prv_find(view, list, name);
        if (!row) continue;
        OvAlarmInfo alarm = {};
        if (i >= count || Ovpub_AlarmMgr_GetAlarm(&ids[i], &alarm) != kov_ok) {
            prv_enable(view, row, false);
            continue;
        }
        // The values are unsigned, so a timer already due must be caught before the subtraction.
        // 90 seconds ahead gives 90; 5 seconds past gives 0 instead of a huge number.
        uint32_t remaining = alarm.unix_time > now ? alarm.unix_time - now : 0;
        char buffer[128];
        Popup_FormatTimeText(view, &remaining, buffer, 63,
                             Popup_GetViewText(view, kTextTimerFormat), false);
        int32_t time = prv_find_in(view, row, "time");
        if (time) gravuSetElementText(view, time, kTextLength, buffer);
        uint16_t length = 0;
        eOvStatus read = Ovpub_AlarmMgr_GetMessage(&ids[i], sizeof buffer, buffer, &length);
        buffer[sizeof buffer - 1] = 0;
        // A timer without a usable message gets a made-up label. A message that was merely too
        // long is kept, cut to 127 bytes.
        if ((read != kov_ok && read != kov_kv_more_data_than_allocated) ||
            (read == kov_ok && !buffer[0])) {
            // Whole minutes since the timer was created: 150 seconds give 2. A missing creation
            // time, or one not yet reached by the clock, gives 0.
            uint32_t minutes =
                alarm.creation_ts && now > alarm.creation_ts ? (now - alarm.creation_ts) / 60 : 0;
            snprintf(buffer, sizeof buffer, "%s%d%s",
                     Popup_GetViewText(view, kTextTimerLabelPrefix), (int)minutes,
                     Popup_GetViewText(view, kTextTimerLabelSuffix));
        }
        int32_t support = prv_find_in(view, row, "support/text");
        if (support) gravuSetElementText(view, support, kTextLength, buffer);
        prv_enable(view, row, true);
        filled = true;
    }
    gravuSendWidgetEvent(view, list, kEvSetSize, 0, 0, 0);
    if (event == kEvLoad) gravuSetWidgetValue(view, list, 0, 3);
    // The remaining times count down while a timer is shown.
    if (filled) gravuSetTimer(view, kTimerListMs, kTimerListTimerId);
}

struct sFooterTexts {
    // The texts of one list's footer for none, some and the full three entries. There is no header
    // for "some", because prv_footer leaves the header empty then.
    const char *id;
    uint32_t type;
    uint32_t noneHeader, noneBody, someBody, fullHeader, fullBody;
};
// The type numbers are the ones the three list fills pass to prv_enumerate, so a footer counts the
// same entries its list shows.
const sFooterTexts kFooters[] = {
    {"alarm-footer", 1, 545844132, 284047332, 343297582, 627391958, 854157622},
    {"reminder-footer", 2, 748439953, 795812930, 755018778, 65481268, 554813218},
    {"timer-footer", 3, 802544584, 972905428, 49036882, 242508230, 303192410},
};

// Returns true if the name is one of the footers, which ends the search through the branches in
// prv_va_element_event. Callers must check for a load or reload first, as a match updates the
// footer at once.
bool prv_footer(svgml *view, int32_t element, const char *name) {
    for (const sFooterTexts &f : kFooters) {
        if (!Popup_NameIs(name, f.id)) continue;
        uint64_t ids[3];
        // Three is both the room in ids and the point at which the list counts as full, so more
        // than three alerts look the same as three.
        uint32_t count = prv_enumerate(f.type, ids, 3);
        int32_t header = prv_find(view, element, "header");
        int32_t body = prv_find(view, element, "body");
        const char *header_text = "";
        uint32_t body_id = f.noneBody;
        int32_t trigger = kEvUnhighlight;
        if (count == 0) {
            header_text = Popup_GetViewText(view, f.noneHeader);
        } else if (count < 3) {
            body_id = f.someBody;
            trigger = kEvHighlight;
        } else {
            header_text = Popup_GetViewText(view, f.fullHeader);
            body_id = f.fullBody;
            trigger = kEvHighlight;
        }
        prv_text(view, header, header_text);
        prv_text(view, body, Popup_GetViewText(view, body_id));
        if (header) gravuAnimateWidget(view, header, trigger, 0);
        return true;
    }
    return false;
}

// Asks for a single id, as only whether there is one matters. The view-alerts button is
// highlighted according to the answer.
bool prv_any_alert() {
    uint64_t id = 0;
    return prv_enumerate(5, &id, 1) > 0;
}

// The skill items of the idle list are kept for these two locales and disabled on load for the
// others.
bool prv_locale_has_skills() {
    uint32_t locale = Ov_I18n_GetCurrentLocaleCode();
    return locale == kUifwkLocaleEnUs || locale == kUifwkLocaleDeDe;
}

} // namespace

namespace {

// The elements set up on every load and reload, in the order they are brought up to date.
const char *const kVaElements[] = {
    "voice-assistant-widget",
    "veyla-start-listening",
    "veyla-continuation",
    "veyla-idle",
    "veyla-active-listening",
    "veyla-thinking",
    "veyla-response",
    "veyla-error",
    "veyla-caption-response-single",
    "view-alerts-button",
    "expanded-subview",
    "alarm-list",
    "reminder-list",
    "timer-list",
    "alarm-footer",
    "reminder-footer",
    "timer-footer",
};

// Handles one event for one element, chosen by its name. The order of the branches matters: the
// first match takes the event, and only what reaches the last branch is passed to the popups'
// default callback. Timer events are dealt with before any name is looked up.
int prv_va_element_event(svgml *view, int32_t element, int32_t target, int64_t time, int32_t event,
                         intptr_t a1, intptr_t a2, intptr_t a3) {
    // The client data may belong to something other than a popup, so it is cast only after the
    // popup manager has recognised it as a popup context.
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvPopupVaData *data = PopupVa_Data(context);
    if (!data) return 0;
    if (event == kEvTimer) {
        if (a3 == kWelcomeTimerId) {
            WelcomeTimer(context, data);
        } else if (a3 == kTimerListTimerId) {
            int32_t list = prv_find(view, 0, "timer-list");
            if (list) prv_populate_timer_list(view, list, kEvTimer);
        }
        return 0;
    }
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    // True only for a load or reload event with a3 equal to 2. Other events reach the branches
    // too, and those that bring an element up to date must ignore them.
    bool loaded = (event == kEvLoad || event == kEvReload) && a3 == 2;
    // Leaving kVaListening counts as a change even if the state is kVaListening again. For the
    // idle element this keeps a plain reload within one state from using up another showing of the
    // hint.
    bool changed = data->prevState == kVaListening || data->prevState != data->state;

    if (Popup_NameIs(name, "veyla-start-listening")) {
        if (!loaded) return 0;
        bool show = data->state == kVaListening && !data->multiTurn && data->uiReady;
        // One of two prompts is picked at random each time, so a reload while listening may change
        // the wording.
        if (show)
            prv_text(view, element,
                     Popup_GetViewText(view, (rand() & 1) ? kTextPromptA : kTextPromptB));
        prv_enable(view, element, show);
    } else if (Popup_NameIs(name, "voice-assistant-widget")) {
        if (!loaded) return 0;
        // Until the welcome is done the widget stays at value 1 and a one-second timer is set; its
        // event goes to WelcomeTimer. From then on the value follows the session's state.
        if (!data->welcomeDone) {
            gravuSetWidgetValue(view, element, 1, 0);
            gravuSetTimer(view, kWelcomeMs, kWelcomeTimerId);
        } else {
            gravuSetWidgetValue(view, element, (int32_t)prv_widget_value(data), 0);
        }
    } else if (Popup_NameIs(name, "veyla-continuation")) {
        if (!loaded) return 0;
        if (data->multiTurn) prv_multiple_captions(view, element, data, event);
        prv_enable(view, element, data->multiTurn != 0);
    } else if (Popup_NameIs(name, "veyla-idle")) {
        // Handled only while idle, so a highlight arriving after the session has moved on does not
        // disturb the widget value of the new state. The alerts button is shown only for a3 equal
        // to 0.
        if (event == kEvHighlight && data->state == kVaIdle) {
            int32_t button = prv_find(view, 0, "view-alerts-button");
            int32_t widget = prv_find(view, 0, "voice-assistant-widget");
            if (button && widget) {
                gravuSetWidgetValue(view, widget, a3 == 1 ? 10 : a3 == 0 ? 2 : 11, 0);
                prv_enable(view, button, a3 == 0);
            }
        } else if (loaded && changed) {
            if (data->state == kVaIdle && data->uiReady) {
                prv_enable(view, element, true);
                uint8_t shown = 0;
                // If the count cannot be read it is taken as 0, so the hint is shown and the count
                // starts afresh.
                if (SwitcherStore_Get(kSwitcherStoreVaIdleShown, &shown, sizeof shown) != kov_ok)
                    shown = 0;
                if (shown < kIdleHintShows) {
                    prv_enable(
                        view,
                        prv_find(view, element, "idle-list-instruction/idle-instruction-text"),
                        true);
                    shown++;
                    SwitcherStore_Set(kSwitcherStoreVaIdleShown, &shown, sizeof shown);
                }
            } else {
                prv_enable(view, element, false);
                gravuSetWidgetValue(view, element, 0, 0);
            }
        }
    } else if (Popup_NameIs(name, "veyla-active-listening")) {
        if (loaded) prv_enable(view, element, data->state == kVaSpeech);
    } else if (Popup_NameIs(name, "veyla-thinking")) {
        if (loaded) prv_enable(view, element, data->state == kVaThinking);
    } else if (Popup_NameIs(name, "veyla-response")) {
        if (loaded) prv_response(view, element, data, event);
    } else if (Popup_NameIs(name, "veyla-error")) {
        if (!loaded) return 0;
        if (data->state == kVaError && data->uiReady) {
            Ov_Vibe_PlayPattern(kVibeShown);
            prv_enable(view, element, true);
            int32_t header = prv_find(view, element, "header/text");
            int32_t copy = prv_find(view, element, "copy/text");
            // For the codes 2, 9 and 10 the element is still shown, but with the header and copy
            // it already has.
            if (header && copy && data->error != 2 && data->error != 9 && data->error != 10) {
                sErrorTexts texts = prv_error_texts(data->error);
                if (texts.expand) gravuAnimateWidget(view, element, kEvExpand, 0);
                gravuSetWidgetValue(view, element, 0, 3);
                gravuSetElementText(view, header, kTextLength,
                                    Popup_GetViewText(view, texts.header));
                gravuSetElementText(view, copy, kTextLength, Popup_GetViewText(view, texts.copy));
            }
        } else {
            prv_enable(view, element, false);
        }
    } else if (Popup_NameIs(name, "veyla-caption-response-single")) {
        if (loaded) prv_single_caption(view, element, data);
    } else if (Popup_NameIs(name, "veyla-button") || Popup_NameIs(name, "veyla-small-button")) {
        if (event == kEvActivate) MicButton(context, data);
    } else if (Popup_NameIs(name, "view-alerts-button")) {
        if (event == kEvActivate) {
            // A range test that depends on the order of the state values: every state from
            // kVaListening to kVaUnused counts as a query in progress, which is reported and
            // aborted before the lists take over.
            if (data->state >= kVaListening && data->state <= kVaUnused) {
                ReportEvent(23);
                AbortQuery();
            }
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
            SetState(data, kVaAlertList);
            data->multiTurn = 0;
            data->moreExpected = 0;
            FreeCaptions(&data->captions);
        } else if (loaded) {
            // The button is offered only before an answer, and not within a multi-turn exchange.
            // When shown, it is highlighted if there is any alert to view.
            bool show =
                !data->multiTurn && (data->state == kVaIdle || data->state == kVaListening ||
                                     data->state == kVaListenPending || data->state == kVaSpeech);
            prv_enable(view, element, show);
            if (show)
                gravuAnimateWidget(view, element, prv_any_alert() ? kEvHighlight : kEvUnhighlight,
                                   0);
        }
    } else if (Popup_NameIs(name, "expand-button")) {
        if (event == kEvActivate) {
            // Only recorded here; the refresh asked for next lets the "expanded-subview" branch
            // act on it.
            data->expanded = 1;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        }
    } else if (Popup_NameIs(name, "expanded-subview")) {
        if (!loaded || data->state != kVaResponse) return 0;
        // A default card without captions has no short form to expand from, so its subview is
        // shown at once, whatever the expanded flag says.
        if ((data->responseFlags & kVaFlagDefaultCard) && !data->captions) {
            prv_enable(view, element, true);
        } else if (data->expanded) {
            int32_t widget = prv_find(view, 0, "voice-assistant-widget");
            if (widget) gravuSetWidgetValue(view, widget, 11, 0);
            gravuAnimateWidget(view, element, kEvExpand, 0);
        } else {
            gravuAnimateWidget(view, element, kEvCollapse, 0);
        }
    } else if (Popup_NameIs(name, "alarm-list")) {
        if (loaded) prv_alarm_list(view, element, data, event);
    } else if (Popup_NameIs(name, "reminder-list")) {
        if (loaded) prv_reminder_list(view, element);
    } else if (Popup_NameIs(name, "alarm-button")) {
        if (event == kEvSelect || event == kEvUnselect) {
            int32_t row = gravuGetParentElement(view, element);
            int32_t index = -1;
            // The index is checked against the three rows before it is used, which also rejects
            // kUnsetValue. An id of 0 marks a row without an alarm.
            if (row && gravuGetWidgetValue(view, row, &index) == 0 && index >= 0 && index <= 2 &&
                data->shownAlarmIds[index]) {
                uint64_t id = data->shownAlarmIds[index];
                Ovpub_AlarmMgr_SetEnabled(&id, event == kEvSelect);
                int32_t t = prv_find_in(view, row, "time"), x = prv_find_in(view, row, "text");
                // The event itself is passed on as the trigger, so the texts follow the switch
                // without the list being filled again.
                if (t) gravuAnimateWidget(view, t, event, 0);
                if (x) gravuAnimateWidget(view, x, event, 0);
            }
        }
    } else if (loaded && prv_footer(view, element, name)) {
        // done
    } else if (Popup_NameIs(name, "response-top-padding")) {
        if (event == kEvHighlight || event == kEvUnhighlight) {
            // Remembered so that prv_widget_value picks the same value on the next reload: 9 with
            // the padding in place, 11 once it has collapsed.
            data->topPaddingCollapsed = event == kEvUnhighlight;
            int32_t widget = prv_find(view, 0, "voice-assistant-widget");
            if (widget) gravuSetWidgetValue(view, widget, event == kEvHighlight ? 9 : 11, 0);
        }
    } else if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        // The Back key gets here only if the element's name matched none of the branches above.
        // The dismiss timeout starts over, as for a touch.
        HandleBack(context, data, true);
        Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
    } else if (Popup_NameIs(name, "timer-list")) {
        if (loaded) prv_populate_timer_list(view, element, event);
    } else if (Popup_NameIs(name, "alarm-list-button") ||
               Popup_NameIs(name, "reminder-list-button") ||
               Popup_NameIs(name, "timer-list-button")) {
        if (event == kEvActivate) {
            int32_t alerts = prv_find(view, 0, "veyla-alerts");
            // The first letter is enough to tell the three names apart: alarm gives 0, reminder 1
            // and timer 2.
            int32_t value = name[0] == 'a' ? 0 : name[0] == 'r' ? 1 : 2;
            if (alerts) gravuSetWidgetValue(view, alerts, value, 0);
        }
    } else if (Popup_NameIs(name, "alert-padding")) {
        int32_t group = prv_find(view, 0, "header-group");
        if (group && event == kEvHighlight) gravuAnimateWidget(view, group, kEvExpand, 0);
        if (group && event == kEvUnhighlight) gravuAnimateWidget(view, group, kEvCollapse, 0);
    } else if (Popup_NameIs(name, "popup")) {
        // Any touch on the popup counts as activity: it restarts the dismiss timeout and, if
        // armed, the idle closing. It also removes the "more" indication, which has served its
        // purpose once the user touches the answer.
        if (event == kEvMouseDown) {
            Ovgui_Popupmgr_SetDismissTimeout(context, kPopupDismissMs);
            if (data->idleCloseArmed) Ovgui_Popupmgr_SetTimerNotice(context, kIdleCloseMs);
            prv_enable(view, prv_find(view, 0, "more-indication"), false);
        }
    } else if (name && strstr(name, "idle-list-skill-item")) {
        // The name is matched as a substring, so one branch serves all the skill items however
        // they are numbered or nested.
        if (event == kEvLoad && !prv_locale_has_skills()) prv_enable(view, element, false);
    } else {
        // The popup lost its place while a query was under way: the conversation is dropped, the
        // query aborted and the session returned to idle, so that it does not go on listening out
        // of view. In other states the signal changes nothing here.
        if (event == kEvSignal && a1 == kPopupSignalDeactivated &&
            (data->state == kVaListening || data->state == kVaSpeech ||
             data->state == kVaThinking)) {
            data->multiTurn = 0;
            data->moreExpected = 0;
            FreeCaptions(&data->captions);
            ReportEvent(37);
            AbortQuery();
            SetState(data, kVaIdle);
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        }
        // Events handled by the deactivation code above are passed on as well, so the default
        // handling still sees the signal.
        return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
    }
    return 0;
}

} // namespace

// The entry point for the view's events. The root's setup event is turned into one call of
// prv_va_element_event for the elements named in kVaElements; any other event goes straight to
// that function for its own element.
int prv_popup_va_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (Popup_IsRootSetup(view, element, event, a3, time)) {
        Popup_FillElements(view, kVaElements, sizeof kVaElements / sizeof kVaElements[0],
                           prv_va_element_event, target, time, event);
        return 0;
    }
    return prv_va_element_event(view, element, target, time, event, a1, a2, a3);
}
