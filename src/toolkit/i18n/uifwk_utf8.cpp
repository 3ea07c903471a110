// UTF-8 helpers of the toolkit's text layer: sequence length, decoding with overlong checks,
// encoding, truncation at whole characters and Latin upper-casing.
#include "toolkit/i18n/uifwk_utf8.h"

#include "util/ovutil_utf8.h"

namespace {

// The ellipsis a cut text ends with takes three bytes.
constexpr uint32_t kEllipsisBytes = 3;

// The smallest code point each sequence length may carry; shorter forms are overlong.
constexpr uint32_t kMinimumForLength[5] = {0, 0, 0x80, 0x800, 0x10000};

bool prv_is_continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// Steps back over one whole character of valid UTF-8 that ends at position.
uint32_t prv_previous(const char *text, uint32_t position) {
    // Position 0 stays 0, so a caller may step back without checking. In "a" followed by the two
    // bytes C3 A9, position 3 goes back to 1, not 2.
    if (position == 0) return 0;
    position--;
    while (position > 0 && prv_is_continuation((uint8_t)text[position])) position--;
    return position;
}

// Both changes keep the byte count, which allows the work in place. The remaining count guards the
// read of the second byte.
void prv_upper_at(char *text, uint32_t position, uint32_t remaining) {
    uint8_t byte = (uint8_t)text[position];
    if (byte >= 'a' && byte <= 'z') {
        text[position] = (char)(byte - 0x20);
    } else if (byte == 0xC3 && remaining >= 2) {
        uint8_t second = (uint8_t)text[position + 1];
        // The pair C3 A9 becomes C3 89. B7 is the division sign, and BF is left out because its
        // capital is not in the Latin-1 range.
        if (second >= 0xA0 && second <= 0xBE && second != 0xB7)
            text[position + 1] = (char)(second - 0x20);
    }
}

} // namespace

// Judged by the lead byte alone, so C0 and C1 answer 2 here although decoding rejects them as
// overlong.
uint32_t uifwk_utf8_sequence_length(uint8_t lead) {
    if (lead == 0) return 0;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// Takes the payload bits of the lead byte and shifts in six more per continuation byte: E2 82 AC
// goes 0x2, 0x82, 0x20AC. The length is cleared first, so every failure leaves it 0.
uint32_t uifwk_utf8_decode_length(const char *text, uint32_t *out_length) {
    if (out_length) *out_length = 0;
    if (!text) return 0;
    const uint8_t *p = (const uint8_t *)text;
    uint32_t length = uifwk_utf8_sequence_length(p[0]);
    if (length == 0) return 0;
    static constexpr uint8_t kLeadMask[5] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    uint32_t code_point = p[0] & kLeadMask[length];
    for (uint32_t i = 1; i < length; i++) {
        // A terminator is not a continuation byte, so a sequence cut off by the end of the text
        // stops here without reading further.
        if (!prv_is_continuation(p[i])) return 0;
        code_point = code_point << 6 | (p[i] & 0x3F);
    }
    // C1 81 would decode to 0x41, which is below 0x80, and is refused.
    if (code_point < kMinimumForLength[length]) return 0;
    if (out_length) *out_length = length;
    return code_point;
}

uint32_t uifwk_utf8_decode(const char *text) {
    return uifwk_utf8_decode_length(text, nullptr);
}

uint32_t uifwk_utf8_encode(uint32_t code_point, char *destination, uint8_t room) {
    if (!destination) return 0;
    return OvUtil_Utf8_Encode(code_point, destination, room);
}

// The fitting prefix is measured before a byte is written. Size 4 and a text of characters with 1,
// 2 and 2 bytes copies 3 bytes and returns 4. An invalid sequence ends the copy as the terminator
// does.
size_t uifwk_utf8_copy_truncated(char *destination, const char *source, size_t size) {
    if (!destination || !source || size == 0) return 0;
    size_t copied = 0;
    for (;;) {
        uint32_t length = 0;
        if (!uifwk_utf8_decode_length(source + copied, &length)) break;
        if (copied + length > size - 1) break;
        copied += length;
    }
    for (size_t i = 0; i < copied; i++) destination[i] = source[i];
    destination[copied] = 0;
    return copied + 1;
}

void uifwk_utf8_upper(char *text, uint16_t length) {
    if (!text) return;
    uint32_t position = 0;
    while (position < length) {
        uint32_t step = uifwk_utf8_sequence_length((uint8_t)text[position]);
        if (step == 0) return;
        // The bytes left are passed along so that a two-byte letter cut by the given length is not
        // touched.
        prv_upper_at(text, position, length - position);
        position += step;
    }
}

void uifwk_utf8_upper_first(char *text) {
    if (!text || uifwk_utf8_sequence_length((uint8_t)text[0]) == 0) return;
    // A terminator right after the first byte means there is no second byte to change.
    prv_upper_at(text, 0, text[1] ? 2 : 1);
}

uint32_t truncate_utf8(const char *text, uint32_t budget, uint32_t count, bool *out_cut) {
    if (out_cut) {
        *out_cut = false;
        // With a flag but no room for the ellipsis, the answer is 0 and the flag stays false.
        if (budget < kEllipsisBytes) return 0;
    }
    if (!text || budget == 0 || count == 0) return 0;
    uint32_t bytes = 0, taken = 0;
    bool early = false, by_count = false;
    for (;;) {
        // Tested before the count, so a text with exactly the allowed number of characters is not
        // reported as cut.
        if (text[bytes] == 0) break;
        uint32_t length = 0;
        if (!uifwk_utf8_decode_length(text + bytes, &length)) {
            early = true;
            break;
        }
        if (taken >= count) {
            early = by_count = true;
            break;
        }
        if (bytes + length > budget) {
            early = true;
            break;
        }
        bytes += length;
        taken++;
    }
    if (!early || !out_cut) return bytes;
    *out_cut = true;
    // The ellipsis that the caller adds takes the room of what is removed.
    bool removed = false;
    // After a stop by count, one character must go even if the bytes fit, since the ellipsis takes
    // its place: count 4 on "abcdef" keeps 3. After a stop by budget 5, the same text shrinks to 2
    // bytes, and 2 + 3 fills the budget.
    while (bytes > 0 && (bytes + kEllipsisBytes > budget || (by_count && !removed))) {
        bytes = prv_previous(text, bytes);
        removed = true;
    }
    return bytes;
}
