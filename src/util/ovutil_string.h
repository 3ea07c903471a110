// String toolkit: bounded copies, numbers as text, hexadecimal, Latin upper-casing, search, CSV.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vos/ov_status.h"

// Copies src with a terminator, cut to size-1 characters; returns strlen(src), so a result of at
// least size means the copy was cut. A null dst or size 0 copies nothing.
size_t OvUtil_String_Copy(char *dst, const char *src, size_t size);
// Copies at most size-1 characters and zero-fills dst up to size; true when the whole source fit.
bool OvUtil_String_CopyPadded(char *dst, const char *src, size_t size);
void OvUtil_String_Reverse(char *buffer, uint16_t length);
// Replaces every zero byte among the first count bytes by a space.
void OvUtil_String_NulsToSpaces(char *buffer, uint16_t count);
// When the byte before position is a space, it becomes the terminator.
void OvUtil_String_TrimSpaceAt(char *buffer, uint32_t position);

// Writes value in base 10 or 16 (upper-case digits) and returns a pointer to the terminator, or
// null when it does not fit (the buffer is then an empty text). Base 10 with is_signed writes the
// value as a signed number; zero_pad fills every place of the buffer.
char *OvUtil_String_FormatInt(uint32_t value, char *buffer, uint8_t size, uint8_t base,
                              bool is_signed, bool zero_pad);
// Writes sign, integer part, "." and exactly decimals (at most 9) truncated fraction digits; with
// 0 decimals the point is left out. The digits are those of the shortest decimal text that reads
// back as the same float, so 2.3f with one decimal gives "2.3". Returns the text's length, or 0
// when it does not fit (the buffer then holds an empty text).
uint32_t OvUtil_String_FormatFloat(char *buffer, uint32_t size, uint32_t decimals, float value);
// strtoul of the first count characters (count at most 10); 0 when the text is shorter.
uint32_t OvUtil_String_ParseUint(const char *text, uint32_t count, int base);
// strtol with base 0; 1 for null arguments, 7 when no digits were read or the value overflowed.
eOvStatus OvUtil_String_ParseLong(const char *text, int64_t *out);
// The value of a hexadecimal digit of either case; -1 for any other character.
int OvUtil_String_HexDigitValue(char c);
// Two upper-case hexadecimal digits per byte, terminated; -1 when the buffer is smaller than
// 2 x count + 1 or an argument is null.
int32_t OvUtil_String_BytesToHex(const void *data, uint32_t count, char *buffer, uint32_t size);
// Reads the text two digits at a time from its end, so its last pair becomes the first byte. The
// text must have an even length of at most 2 x max_bytes and only hexadecimal digits, else 0;
// returns the number of bytes.
uint32_t OvUtil_String_HexToBytesReversed(const char *text, uint8_t *buffer, uint32_t max_bytes);
// The same with the first pair as the first byte.
uint32_t OvUtil_String_HexToBytes(const char *text, uint8_t *buffer, uint32_t max_bytes);

// Upper-cases a-z and the Latin-1 letters C3 A0..C3 BE (not the division sign C3 B7) in place;
// other sequences are stepped over whole, a byte that leads no sequence by itself.
void OvUtil_String_ToUpperLatin(char *text, uint32_t length);
// The same for the one character at text; returns its new first byte (the second byte for a
// two-byte sequence).
uint8_t OvUtil_String_ToUpperLatinChar(char *text);

// The first occurrence of pattern lying entirely within the first count characters of text (an
// empty pattern matches at the start); null when there is none.
const char *OvUtil_String_FindN(const char *text, size_t count, const char *pattern);
// The same search, by first-character scan and compare.
const char *OvUtil_String_FindNAlt(const char *text, size_t count, const char *pattern);
// Puts a backslash before each occurrence of character within size bytes; 1 for a null buffer or
// size 0.
eOvStatus OvUtil_String_EscapeChar(char *buffer, char character, uint32_t size);
// True when the text contains '"', ',', CR or LF.
bool OvUtil_String_NeedsCsvQuote(const char *text);
// The buffer size the text needs as a CSV field, terminator included.
size_t OvUtil_String_CsvQuotedLength(const char *text);
// Writes the text in double quotes with inner quotes doubled: 1 bad argument, 13 no quoting
// needed (nothing written), 22 buffer too small, 0 done.
eOvStatus OvUtil_String_CsvQuote(const char *text, char *dst, size_t size);
