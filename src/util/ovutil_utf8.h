// UTF-8 sequences: lengths, decoding, encoding and whole-sequence copies.
#pragma once

#include <cstdint>

// 1 for 0x00-0x7F, 2 to 6 for the lead bytes 110xxxxx to 1111110x, 0 for a continuation byte
// (10xxxxxx) and for 0xFE and 0xFF.
uint8_t OvUtil_Utf8_SequenceLength(uint8_t lead);
// The code point of the sequence at the start of text; 0 for a null text, a continuation byte in
// lead position, 0xFE or 0xFF, or a sequence broken before its end.
uint32_t OvUtil_Utf8_Decode(const char *text);
// Writes 1 to 4 bytes (code points up to 0x1FFFFF); 0 when the sequence does not fit in size or
// the code point is larger.
uint8_t OvUtil_Utf8_Encode(uint32_t code_point, char *dst, uint8_t size);
// Copies whole sequences while they fit in size-1 bytes, stops at the first invalid lead byte and
// terminates; the bytes copied plus one, 0 for null arguments or size 0.
uint32_t OvUtil_Utf8_CopyWhole(char *dst, const char *src, uint32_t size);
