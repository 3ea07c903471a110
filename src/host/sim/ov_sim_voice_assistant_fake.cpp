// The console's voice-assistant response builder: parts collected one command at a time and
// sent as one response.
#include "host/sim/ov_sim_voice_assistant_fake.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "host/sim/ov_sim_va_encode_private.h"

namespace {

// Owns each string it points to. A null single field means that the part was not given; in the
// paired arrays only the entries below the count are in use, and equal indexes belong together.
struct sBuilder {
    char *caption_text[kOvVaMaxCaptions];
    char *caption_token[kOvVaMaxCaptions];
    uint32_t caption_count;
    char *ddc_title, *ddc_subtitle, *ddc_body;
    char *ldc_title, *ldc_subtitle;
    char *item_number[kOvVaMaxListItems];
    char *item_text[kOvVaMaxListItems];
    uint32_t item_count;
    char *wdc_title, *wdc_subtitle;
};

// Driven from the console one command at a time.
sBuilder s_builder;

// Refusing a field that is already set keeps the earlier copy from being leaked. If the copy
// cannot be allocated the field stays null, so the same part can be tried again.
bool prv_set_once(char **field, const char *text) {
    if (!text || *field) return false;
    *field = strdup(text);
    return *field != nullptr;
}

// Adds a pair of texts at the end of two parallel lists of the given capacity.
bool prv_add_pair(char **firsts, char **seconds, uint32_t *count, uint32_t capacity,
                  const char *first, const char *second) {
    // Checked before copying, so a refusal allocates nothing. With a capacity of 5, slots 0 to 4
    // are filled and the sixth pair is refused.
    if (!first || !second || *count >= capacity) return false;
    char *first_copy = strdup(first);
    char *second_copy = strdup(second);
    // A pair is stored whole or not at all; free accepts the null of the copy that failed.
    if (!first_copy || !second_copy) {
        free(first_copy);
        free(second_copy);
        return false;
    }
    firsts[*count] = first_copy;
    seconds[*count] = second_copy;
    (*count)++;
    return true;
}

} // namespace

bool FAKE_Voice_Assistant_Add_Caption(const char *text, const char *token) {
    sBuilder &b = s_builder;
    return prv_add_pair(b.caption_text, b.caption_token, &b.caption_count, kOvVaMaxCaptions, text,
                        token);
}

bool FAKE_Voice_Assistant_Add_LdcItem(const char *number, const char *text) {
    sBuilder &b = s_builder;
    return prv_add_pair(b.item_number, b.item_text, &b.item_count, kOvVaMaxListItems, number, text);
}

bool FAKE_Voice_Assistant_Add_DdcTitle(const char *text) {
    return prv_set_once(&s_builder.ddc_title, text);
}
bool FAKE_Voice_Assistant_Add_DdcSubtitle(const char *text) {
    return prv_set_once(&s_builder.ddc_subtitle, text);
}
bool FAKE_Voice_Assistant_Add_DdcBody(const char *text) {
    return prv_set_once(&s_builder.ddc_body, text);
}
bool FAKE_Voice_Assistant_Add_LdcTitle(const char *text) {
    return prv_set_once(&s_builder.ldc_title, text);
}
bool FAKE_Voice_Assistant_Add_LdcSubtitle(const char *text) {
    return prv_set_once(&s_builder.ldc_subtitle, text);
}
bool FAKE_Voice_Assistant_Add_WdcTitle(const char *text) {
    return prv_set_once(&s_builder.wdc_title, text);
}
bool FAKE_Voice_Assistant_Add_WdcSubtitle(const char *text) {
    return prv_set_once(&s_builder.wdc_subtitle, text);
}

// The parts borrow the builder's strings and the two local arrays, which stay valid until
// Ov_SimVa_Send returns. The builder is not emptied, so a second dispatch sends the same response
// again until reinit.
bool FAKE_Voice_Assistant_Add_Dispatch() {
    const sBuilder &b = s_builder;
    sOvSimVaCaption captions[kOvVaMaxCaptions];
    for (uint32_t i = 0; i < b.caption_count; i++)
        captions[i] = {b.caption_text[i], b.caption_token[i]};
    sOvSimVaItem items[kOvVaMaxListItems];
    for (uint32_t i = 0; i < b.item_count; i++) items[i] = {b.item_number[i], b.item_text[i]};
    // Zeroing leaves out whatever the builder cannot supply: request id, view, continuation,
    // directives and error code.
    sOvSimVaParts parts{};
    parts.captions = captions;
    parts.caption_count = b.caption_count;
    // The pointers are tested, not the text, so an empty string is enough to bring up the card.
    parts.has_default_card = b.ddc_title || b.ddc_subtitle || b.ddc_body;
    parts.ddc_title = b.ddc_title;
    parts.ddc_subtitle = b.ddc_subtitle;
    parts.ddc_body = b.ddc_body;
    // A single list item brings up the card even without a title or subtitle.
    parts.has_list_card = b.ldc_title || b.ldc_subtitle || b.item_count;
    parts.ldc_title = b.ldc_title;
    parts.ldc_subtitle = b.ldc_subtitle;
    parts.items = items;
    parts.item_count = b.item_count;
    // The weather card carries titles only: current stays null and the forecast count 0.
    parts.has_weather_card = b.wdc_title || b.wdc_subtitle;
    parts.wdc_title = b.wdc_title;
    parts.wdc_subtitle = b.wdc_subtitle;
    // Any status but kov_fail counts as success, including the kov_ok returned while the assistant
    // is off.
    return Ov_SimVa_Send(&parts, __func__) != kov_fail;
}

void FAKE_Voice_Assistant_Reinit() {
    sBuilder &b = s_builder;
    for (uint32_t i = 0; i < b.caption_count; i++) {
        free(b.caption_text[i]);
        free(b.caption_token[i]);
    }
    for (uint32_t i = 0; i < b.item_count; i++) {
        free(b.item_number[i]);
        free(b.item_text[i]);
    }
    // Fields that were never set are null, which free ignores.
    for (char *field : {b.ddc_title, b.ddc_subtitle, b.ddc_body, b.ldc_title, b.ldc_subtitle,
                        b.wdc_title, b.wdc_subtitle})
        free(field);
    // Clearing the pointers along with the counts keeps a second reinit from freeing the same
    // strings again, and lets prv_set_once accept new values.
    b = sBuilder{};
}
