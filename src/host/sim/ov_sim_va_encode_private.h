// Encoding of simulated voice-assistant responses (protobuf through nanopb) and their dispatch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ov_sim_va_response.pb.h"
#include "vos/ov_status.h"

// An encoded response never grows beyond this.
constexpr size_t kOvSimVaMaxEncoded = 2048;

struct sOvSimVaCaption {
    const char *text;
    const char *token;
};
struct sOvSimVaItem {
    const char *number;
    const char *text;
};
struct sOvSimVaDay {
    const char *day, *date, *low, *high, *text;
    uint32_t condition;
};
struct sOvSimVaCurrent {
    const char *temperature, *high, *low, *text;
    uint32_t condition;
};

// Everything a response can carry; absent parts are null, zero or false. Texts are only
// pointed at: they must live until the response is sent. Directives are complete nanopb
// records whose text fields the caller set with Ov_SimVa_SetText.
struct sOvSimVaParts {
    const char *request_id;
    const sOvSimVaCaption *captions;
    uint32_t caption_count;
    bool has_continuation;
    uint32_t continuation;
    bool has_view;
    uint32_t view;
    bool has_default_card;
    const char *ddc_title, *ddc_subtitle, *ddc_body;
    bool has_list_card;
    const char *ldc_title, *ldc_subtitle;
    const sOvSimVaItem *items;
    uint32_t item_count;
    bool has_weather_card;
    const char *wdc_title, *wdc_subtitle;
    const sOvSimVaCurrent *current;
    const sOvSimVaDay *forecast;
    uint32_t forecast_count;
    const OvVaDirective *directives;
    uint32_t directive_count;
    bool has_error_code;
    uint32_t error_code;
};

// Makes a callback field write the text (nothing for null).
void Ov_SimVa_SetText(pb_callback_t *field, const char *text);
// Encodes the parts as an OvVaResponse; false when they do not fit the buffer.
bool Ov_SimVa_Encode(const sOvSimVaParts *parts, uint8_t *buffer, size_t size, size_t *out_length);
// Encodes and hands the response to the simulated voice assistant's client. Nothing happens
// while the simulated assistant is off. A failed encoding is logged as "<function>: could not
// encode" and sends nothing (3); else the post's status.
eOvStatus Ov_SimVa_Send(const sOvSimVaParts *parts, const char *function);
