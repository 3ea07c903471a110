// Encoding of simulated voice-assistant responses (protobuf through nanopb) and their dispatch.
#include "host/sim/ov_sim_va_encode_private.h"

#include <cstring>

#include <pb_encode.h>

#include "host/sim/ov_sim_voice_assistant_override.h"
#include "vos/ov_debug_log.h"

namespace {

// A nanopb callback receives a single argument pointer, so an array and its length travel together
// in one of these.
template <typename T> struct sList {
    const T *items;
    uint32_t count;
};

// Returning true without writing leaves the field out of the message, which is how a null text
// becomes an absent one. An empty string is not null and is still written, with length 0.
// Returning false makes nanopb abandon the whole encoding.
bool prv_encode_text(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const char *text = (const char *)*arg;
    if (!text) return true;
    return pb_encode_tag_for_field(stream, field) &&
           pb_encode_string(stream, (const pb_byte_t *)text, strlen(text));
}

// Writes a repeated field: a tag and a length-prefixed submessage for each element. Nanopb runs
// the callbacks inside a submessage more than once, first to measure it and then to write it, so
// this and the other callbacks here only read their argument and must produce the same bytes on
// each pass.
bool prv_encode_captions(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<sOvSimVaCaption> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        // A local record is enough, because its callbacks run inside pb_encode_submessage, before
        // the iteration ends.
        OvVaCaption caption = OvVaCaption_init_zero;
        Ov_SimVa_SetText(&caption.text, list->items[i].text);
        Ov_SimVa_SetText(&caption.token, list->items[i].token);
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, OvVaCaption_fields, &caption))
            return false;
    }
    return true;
}

bool prv_encode_items(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<sOvSimVaItem> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        OvVaListItem item = OvVaListItem_init_zero;
        Ov_SimVa_SetText(&item.number, list->items[i].number);
        Ov_SimVa_SetText(&item.text, list->items[i].text);
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, OvVaListItem_fields, &item))
            return false;
    }
    return true;
}

bool prv_encode_days(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<sOvSimVaDay> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        const sOvSimVaDay &d = list->items[i];
        OvVaWeatherDay day = OvVaWeatherDay_init_zero;
        Ov_SimVa_SetText(&day.day, d.day);
        Ov_SimVa_SetText(&day.date, d.date);
        Ov_SimVa_SetText(&day.low, d.low);
        Ov_SimVa_SetText(&day.high, d.high);
        Ov_SimVa_SetText(&day.text, d.text);
        // Set for each day, so a condition of 0 is still marked as present and not taken for a
        // missing one.
        day.has_condition = true;
        day.condition = d.condition;
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, OvVaWeatherDay_fields, &day))
            return false;
    }
    return true;
}

bool prv_encode_directives(pb_ostream_t *stream, const pb_field_t *field, void *const *arg) {
    const auto *list = (const sList<OvVaDirective> *)*arg;
    for (uint32_t i = 0; i < list->count; i++) {
        // Directives arrive as finished nanopb records, so they are encoded straight from the
        // caller's array without a local copy.
        if (!pb_encode_tag_for_field(stream, field) ||
            !pb_encode_submessage(stream, OvVaDirective_fields, &list->items[i]))
            return false;
    }
    return true;
}

} // namespace

// Only the pointer is stored, and the text is read later, during pb_encode. The cast drops const
// because the nanopb argument is a plain void pointer; prv_encode_text does not write through it.
void Ov_SimVa_SetText(pb_callback_t *field, const char *text) {
    field->funcs.encode = prv_encode_text;
    field->arg = (void *)text;
}

// Fills a zeroed response with flags, values and callbacks first, then encodes it in one go. On
// failure out_length is left untouched, but the buffer may already hold part of the output.
bool Ov_SimVa_Encode(const sOvSimVaParts *parts, uint8_t *buffer, size_t size, size_t *out_length) {
    if (!parts || !buffer || !out_length) return false;
    OvVaResponse response = OvVaResponse_init_zero;
    Ov_SimVa_SetText(&response.request_id, parts->request_id);

    // The lists live on this frame until the encoding is done.
    sList<sOvSimVaCaption> captions = {parts->captions, parts->caption_count};
    sList<sOvSimVaItem> items = {parts->items, parts->item_count};
    sList<sOvSimVaDay> days = {parts->forecast, parts->forecast_count};
    sList<OvVaDirective> directives = {parts->directives, parts->directive_count};

    OvVaBody &body = response.body;
    // A callback field without an encode function is skipped by nanopb, so with no captions the
    // zeroed field can stay as it is.
    if (parts->caption_count) {
        body.captions.funcs.encode = prv_encode_captions;
        body.captions.arg = &captions;
    }
    body.has_continuation = parts->has_continuation;
    body.continuation = parts->continuation;
    body.has_view = parts->has_view;
    body.view = parts->view;
    if (parts->has_default_card) {
        body.has_default_card = true;
        Ov_SimVa_SetText(&body.default_card.title, parts->ddc_title);
        Ov_SimVa_SetText(&body.default_card.subtitle, parts->ddc_subtitle);
        Ov_SimVa_SetText(&body.default_card.body, parts->ddc_body);
    }
    if (parts->has_list_card) {
        body.has_list_card = true;
        Ov_SimVa_SetText(&body.list_card.title, parts->ldc_title);
        Ov_SimVa_SetText(&body.list_card.subtitle, parts->ldc_subtitle);
        // Hooked up even for an empty list: with a count of 0 the callback's loop writes nothing
        // and the card goes out with its titles alone.
        body.list_card.items.funcs.encode = prv_encode_items;
        body.list_card.items.arg = &items;
    }
    if (parts->has_weather_card) {
        OvVaWeatherCard &card = body.weather_card;
        body.has_weather_card = true;
        Ov_SimVa_SetText(&card.title, parts->wdc_title);
        Ov_SimVa_SetText(&card.subtitle, parts->wdc_subtitle);
        // Current conditions are optional within the card; without them has_current stays false
        // and only the titles and forecast are written.
        if (parts->current) {
            card.has_current = true;
            Ov_SimVa_SetText(&card.current.temperature, parts->current->temperature);
            Ov_SimVa_SetText(&card.current.high, parts->current->high);
            Ov_SimVa_SetText(&card.current.low, parts->current->low);
            Ov_SimVa_SetText(&card.current.text, parts->current->text);
            card.current.has_condition = true;
            card.current.condition = parts->current->condition;
        }
        card.forecast.funcs.encode = prv_encode_days;
        card.forecast.arg = &days;
    }
    // Nanopb leaves out a submessage whose has_ flag is false, whatever was filled in beneath it.
    // A new body part must therefore be added to this condition too, or a response carrying only
    // that part would lose it. A response with nothing but directives or an error code has no
    // body.
    response.has_body = parts->caption_count || parts->has_continuation || parts->has_view ||
                        parts->has_default_card || parts->has_list_card || parts->has_weather_card;
    if (parts->directive_count) {
        response.directives.funcs.encode = prv_encode_directives;
        response.directives.arg = &directives;
    }
    response.has_error_code = parts->has_error_code;
    response.error_code = parts->error_code;

    // The stream is bounded by size; a response that needs more makes pb_encode fail instead of
    // writing past the buffer.
    pb_ostream_t stream = pb_ostream_from_buffer(buffer, size);
    if (!pb_encode(&stream, OvVaResponse_fields, &response)) return false;
    *out_length = stream.bytes_written;
    return true;
}

eOvStatus Ov_SimVa_Send(const sOvSimVaParts *parts, const char *function) {
    // Tested before anything is encoded, so while the assistant is off even parts that could not
    // be encoded give kov_ok.
    if (!Ov_Voice_AssistantOverride_IsActive()) return kov_ok;
    uint8_t encoded[kOvSimVaMaxEncoded];
    size_t length = 0;
    // Null parts are refused here as well, and so end in the logged failure.
    if (!Ov_SimVa_Encode(parts, encoded, sizeof encoded, &length)) {
        OV_LOGE("%s: could not encode", function);
        return kov_fail;
    }
    return Ov_Voice_AssistantOverride_PostResponse(parts ? parts->request_id : nullptr, encoded,
                                                   (uint32_t)length);
}
