// Base64 helpers: decoding a received text in place and appending to a text being built.
#pragma once

#include <cstddef>
#include <cstdint>

// The encoder's status when the destination is too small.
constexpr int kOvBase64BufferTooSmall = -42;

// Decodes the Base64 text of the given length into the same buffer from its start; the number of
// bytes, or 0 when the text is empty or not valid (a length that is not a multiple of 4, a
// character outside the alphabet, padding before the last group).
uint32_t OvUtil_Base64_DecodeInPlace(char *text, size_t length);
// Appends the Base64 form of data at cursor, just behind the Base64 text already in the buffer,
// so that the buffer always holds one continuous encoding of everything appended: a padded last
// group is first refilled with the new bytes. Stores in out_added the characters now standing
// from the cursor. -42 (nothing changed) when the room from the cursor is too small; the
// encoder's or decoder's failure as it comes; out_added is 0 on failure.
int OvUtil_Base64_Append(char *buffer_start, size_t capacity, char *cursor, size_t *out_added,
                         const void *data, size_t length);
