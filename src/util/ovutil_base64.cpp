// Base64 helpers: decoding a received text in place and appending to a text being built.
#include "util/ovutil_base64.h"

#include <cstring>

#include <mbedtls/base64.h>

static_assert(kOvBase64BufferTooSmall == MBEDTLS_ERR_BASE64_BUFFER_TOO_SMALL);

// One group of four characters stands for three bytes.
static constexpr size_t kGroupChars = 4;
static constexpr size_t kGroupBytes = 3;

static size_t prv_base64_encoded_length(size_t bytes) {
    return (bytes + kGroupBytes - 1) / kGroupBytes * kGroupChars;
}

// The value of each alphabet character; 0xFF for every other byte.
struct sBase64Values {
    uint8_t of[256];
    constexpr sBase64Values() : of() {
        const char *alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 256; i++) of[i] = 0xFF;
        for (int i = 0; i < 64; i++) of[(uint8_t)alphabet[i]] = (uint8_t)i;
    }
};
static constexpr sBase64Values kBase64Values;

// The last group, which alone may be padded: "xx==" or "xxx=" stand for one or two bytes.
static bool prv_base64_decode_last(const uint8_t *g, uint8_t *out, size_t *decoded) {
    uint32_t a = kBase64Values.of[g[0]], b = kBase64Values.of[g[1]];
    bool pad2 = g[2] == '=', pad3 = g[3] == '=';
    if (pad2 && !pad3) return false;
    uint32_t c = pad2 ? 0 : kBase64Values.of[g[2]];
    uint32_t d = pad3 ? 0 : kBase64Values.of[g[3]];
    if ((a | b | c | d) & 0x80) return false;
    uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
    out[(*decoded)++] = (uint8_t)(bits >> 16);
    if (!pad2) out[(*decoded)++] = (uint8_t)(bits >> 8);
    if (!pad3) out[(*decoded)++] = (uint8_t)bits;
    return true;
}

uint32_t OvUtil_Base64_DecodeInPlace(char *text, size_t length) {
    // The decoder of the texts we receive is strict: whole groups of four, padded only at the
    // end. It checks and decodes in one pass with a table lookup per character, since the
    // install path decodes every chunk of a bundle here. The output trails the input (three
    // bytes for every four characters read), so decoding into the same buffer never overwrites
    // characters still to be read; a text found invalid part way is left partly decoded.
    if (!text || length == 0 || length % kGroupChars != 0) return 0;
    const uint8_t *in = (const uint8_t *)text;
    uint8_t *out = (uint8_t *)text;
    size_t decoded = 0;
    size_t last = length - kGroupChars;
    for (size_t group = 0; group < last; group += kGroupChars) {
        const uint8_t *g = in + group;
        uint32_t a = kBase64Values.of[g[0]], b = kBase64Values.of[g[1]];
        uint32_t c = kBase64Values.of[g[2]], d = kBase64Values.of[g[3]];
        // Every byte outside the alphabet, padding included, maps to 0xFF.
        if ((a | b | c | d) & 0x80) return 0;
        uint32_t bits = (a << 18) | (b << 12) | (c << 6) | d;
        out[decoded] = (uint8_t)(bits >> 16);
        out[decoded + 1] = (uint8_t)(bits >> 8);
        out[decoded + 2] = (uint8_t)bits;
        decoded += kGroupBytes;
    }
    if (!prv_base64_decode_last(in + last, out, &decoded)) return 0;
    return (uint32_t)decoded;
}

int OvUtil_Base64_Append(char *buffer_start, size_t capacity, char *cursor, size_t *out_added,
                         const void *data, size_t length) {
    if (out_added) *out_added = 0;
    if (!buffer_start || !cursor || cursor < buffer_start ||
        (size_t)(cursor - buffer_start) > capacity || (!data && length > 0))
        return MBEDTLS_ERR_BASE64_INVALID_CHARACTER;
    size_t before = (size_t)(cursor - buffer_start);
    size_t room = capacity - before;
    if (prv_base64_encoded_length(length) > room) return kOvBase64BufferTooSmall;
    if (length == 0) return 0;

    const uint8_t *bytes = (const uint8_t *)data;
    uint8_t tail[kGroupBytes];
    size_t tail_bytes = 0, absorbed = 0;
    bool padded = before >= kGroupChars && cursor[-1] == '=';
    if (padded) {
        int rc = mbedtls_base64_decode(tail, sizeof tail, &tail_bytes,
                                       (const unsigned char *)cursor - kGroupChars, kGroupChars);
        if (rc != 0) return rc;
        absorbed = kGroupBytes - tail_bytes < length ? kGroupBytes - tail_bytes : length;
    }
    size_t rest = length - absorbed;
    // The encoder also writes a terminator: check the whole need before changing anything.
    size_t need = (rest ? prv_base64_encoded_length(rest) : 0) + 1;
    if (need > room) return kOvBase64BufferTooSmall;

    if (padded) {
        memcpy(tail + tail_bytes, bytes, absorbed);
        size_t written = 0;
        int rc = mbedtls_base64_encode((unsigned char *)cursor - kGroupChars, room + kGroupChars,
                                       &written, tail, tail_bytes + absorbed);
        if (rc != 0) return rc;
    }
    size_t added = 0;
    if (rest) {
        int rc =
            mbedtls_base64_encode((unsigned char *)cursor, room, &added, bytes + absorbed, rest);
        if (rc != 0) return rc;
    }
    if (out_added) *out_added = added;
    return 0;
}
