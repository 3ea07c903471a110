// UTF-8 sequences: lengths, decoding, encoding and whole-sequence copies.
#include "util/ovutil_utf8.h"

#include <cstddef>

uint8_t OvUtil_Utf8_SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xC0) return 0; // continuation byte
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF8) return 4;
    if (lead < 0xFC) return 5;
    if (lead < 0xFE) return 6;
    return 0;
}

uint32_t OvUtil_Utf8_Decode(const char *text) {
    if (!text) return 0;
    const uint8_t *bytes = (const uint8_t *)text;
    uint8_t length = OvUtil_Utf8_SequenceLength(bytes[0]);
    if (length == 0) return 0;
    if (length == 1) return bytes[0];
    // The lead byte keeps 7 - length payload bits; each continuation byte adds 6.
    uint32_t code_point = bytes[0] & (0x7Fu >> length);
    for (uint8_t i = 1; i < length; i++) {
        // A terminator or any other non-continuation byte ends the check before reading further.
        if ((bytes[i] & 0xC0) != 0x80) return 0;
        code_point = (code_point << 6) | (bytes[i] & 0x3F);
    }
    return code_point;
}

uint8_t OvUtil_Utf8_Encode(uint32_t code_point, char *dst, uint8_t size) {
    uint8_t length;
    if (code_point < 0x80)
        length = 1;
    else if (code_point < 0x800)
        length = 2;
    else if (code_point <= 0xFFFF)
        length = 3;
    else if (code_point <= 0x1FFFFF)
        length = 4;
    else
        return 0;
    if (!dst || length > size) return 0;
    uint8_t *out = (uint8_t *)dst;
    switch (length) {
    case 1:
        out[0] = (uint8_t)code_point;
        break;
    case 2:
        out[0] = (uint8_t)(0xC0 | (code_point >> 6));
        out[1] = (uint8_t)(0x80 | (code_point & 0x3F));
        break;
    case 3:
        out[0] = (uint8_t)(0xE0 | (code_point >> 12));
        out[1] = (uint8_t)(0x80 | ((code_point >> 6) & 0x3F));
        out[2] = (uint8_t)(0x80 | (code_point & 0x3F));
        break;
    default:
        out[0] = (uint8_t)(0xF0 | (code_point >> 18));
        out[1] = (uint8_t)(0x80 | ((code_point >> 12) & 0x3F));
        out[2] = (uint8_t)(0x80 | ((code_point >> 6) & 0x3F));
        out[3] = (uint8_t)(0x80 | (code_point & 0x3F));
        break;
    }
    return length;
}

uint32_t OvUtil_Utf8_CopyWhole(char *dst, const char *src, uint32_t size) {
    if (!dst || !src || size == 0) return 0;
    const uint8_t *in = (const uint8_t *)src;
    uint32_t copied = 0;
    while (in[copied] != 0) {
        uint8_t length = OvUtil_Utf8_SequenceLength(in[copied]);
        if (length == 0) break;
        // The whole sequence must be present in the source, not cut by its terminator.
        uint8_t present = 1;
        while (present < length && (in[copied + present] & 0xC0) == 0x80) present++;
        if (present < length) break;
        if (copied + length > size - 1) break;
        for (uint8_t i = 0; i < length; i++) dst[copied + i] = (char)in[copied + i];
        copied += length;
    }
    dst[copied] = '\0';
    return copied + 1;
}
