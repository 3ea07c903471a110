// UTF-8 helpers of the toolkit's text layer: sequence length, decoding, encoding, truncation at
// whole characters and Latin upper-casing.
#pragma once

#include <cstddef>
#include <cstdint>

// 1 for U+0001..U+007F, 2 to 4 for the lead bytes of longer sequences; 0 for a zero byte, a
// continuation byte or 0xF8..0xFF.
uint32_t uifwk_utf8_sequence_length(uint8_t lead);
// The code point at the start of the text; 0 for a zero byte or any invalid or overlong form.
uint32_t uifwk_utf8_decode(const char *text);
// As uifwk_utf8_decode, with the sequence's byte length (0 when invalid).
uint32_t uifwk_utf8_decode_length(const char *text, uint32_t *out_length);
// Bytes written (1 to 4) for code points up to U+1FFFFF; 0 when it does not fit the room.
uint32_t uifwk_utf8_encode(uint32_t code_point, char *destination, uint8_t room);
// Copies the longest whole-character prefix that fits size - 1 bytes and terminates it; the
// bytes copied + 1, or 0 for a missing argument or size 0.
size_t uifwk_utf8_copy_truncated(char *destination, const char *source, size_t size);
// Upper-cases ASCII letters and the Latin-1 letters U+00E0..U+00FE (not U+00F7) in place; stops
// at a zero byte or a byte that starts no sequence.
void uifwk_utf8_upper(char *text, uint16_t length);
void uifwk_utf8_upper_first(char *text);
// The byte length of the longest prefix of whole characters within the byte budget and the
// character count. With a cut flag, a cut leaves room for the 3-byte ellipsis.
uint32_t truncate_utf8(const char *text, uint32_t budget, uint32_t count, bool *out_cut);
