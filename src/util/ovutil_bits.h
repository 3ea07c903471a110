// Fixed-size bit sets of 128 and 256 bits: app-id sets, permission sets, app-manager flags.
#pragma once

#include <cstdint>

// Bit n lives in word n / 32 at position n mod 32. An index at or beyond the set's size is
// outside it: tests answer false, changes are ignored, searches answer -1.
struct tOvUtilBits128 {
    uint32_t words[4];
};
struct tOvUtilBits256 {
    uint32_t words[8];
};

bool OvUtil_Bits128_Equal(const tOvUtilBits128 *a, const tOvUtilBits128 *b);
bool OvUtil_Bits128_NotEqual(const tOvUtilBits128 *a, const tOvUtilBits128 *b);
bool OvUtil_Bits128_Test(const tOvUtilBits128 *set, uint32_t n);
tOvUtilBits128 *OvUtil_Bits128_ClearAll(tOvUtilBits128 *set);
tOvUtilBits128 OvUtil_Bits128_Empty();
void OvUtil_Bits128_ClearBit(tOvUtilBits128 *set, uint32_t n);
tOvUtilBits128 OvUtil_Bits128_WithoutBit(const tOvUtilBits128 *set, uint32_t n);
void OvUtil_Bits128_SetBit(tOvUtilBits128 *set, uint32_t n);
tOvUtilBits128 OvUtil_Bits128_WithBit(const tOvUtilBits128 *set, uint32_t n);
void OvUtil_Bits128_Invert(tOvUtilBits128 *set);
tOvUtilBits128 OvUtil_Bits128_Inverted(const tOvUtilBits128 *set);
void OvUtil_Bits128_Or(tOvUtilBits128 *set, const tOvUtilBits128 *other);
tOvUtilBits128 OvUtil_Bits128_Union(const tOvUtilBits128 *a, const tOvUtilBits128 *b);
void OvUtil_Bits128_And(tOvUtilBits128 *set, const tOvUtilBits128 *other);
tOvUtilBits128 OvUtil_Bits128_Intersection(const tOvUtilBits128 *a, const tOvUtilBits128 *b);
// The lowest set (clear) bit with index at least n, or -1.
int32_t OvUtil_Bits128_FindNextSet(const tOvUtilBits128 *set, uint32_t n);
int32_t OvUtil_Bits128_FindNextClear(const tOvUtilBits128 *set, uint32_t n);
uint32_t OvUtil_Bits128_Count(const tOvUtilBits128 *set);
// Sets bits first to last inclusive (bits beyond the set are ignored); nothing when first is out
// of range or above last.
void OvUtil_Bits128_SetRange(tOvUtilBits128 *set, uint32_t last, uint32_t first);
// Copies the first k words of src (larger counts as 4) and clears the others.
void OvUtil_Bits128_CopyWords(tOvUtilBits128 *dst, const tOvUtilBits128 *src, uint32_t k);

// The 256-bit family; operations that make a new set write it into dst.
bool OvUtil_Bits256_Equal(const tOvUtilBits256 *a, const tOvUtilBits256 *b);
bool OvUtil_Bits256_NotEqual(const tOvUtilBits256 *a, const tOvUtilBits256 *b);
bool OvUtil_Bits256_Test(const tOvUtilBits256 *set, uint32_t n);
tOvUtilBits256 *OvUtil_Bits256_ClearAll(tOvUtilBits256 *set);
tOvUtilBits256 *OvUtil_Bits256_Clear(tOvUtilBits256 *set);
void OvUtil_Bits256_ClearBit(tOvUtilBits256 *set, uint32_t n);
void OvUtil_Bits256_WithoutBit(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t n);
void OvUtil_Bits256_SetBit(tOvUtilBits256 *set, uint32_t n);
void OvUtil_Bits256_WithBit(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t n);
void OvUtil_Bits256_Invert(tOvUtilBits256 *set);
void OvUtil_Bits256_Inverted(tOvUtilBits256 *dst, const tOvUtilBits256 *src);
void OvUtil_Bits256_Or(tOvUtilBits256 *set, const tOvUtilBits256 *other);
void OvUtil_Bits256_Union(tOvUtilBits256 *dst, const tOvUtilBits256 *a, const tOvUtilBits256 *b);
void OvUtil_Bits256_And(tOvUtilBits256 *set, const tOvUtilBits256 *other);
void OvUtil_Bits256_Intersection(tOvUtilBits256 *dst, const tOvUtilBits256 *a,
                                 const tOvUtilBits256 *b);
int32_t OvUtil_Bits256_FindNextSet(const tOvUtilBits256 *set, uint32_t n);
int32_t OvUtil_Bits256_FindNextClear(const tOvUtilBits256 *set, uint32_t n);
uint32_t OvUtil_Bits256_Count(const tOvUtilBits256 *set);
void OvUtil_Bits256_SetRange(tOvUtilBits256 *set, uint32_t last, uint32_t first);
void OvUtil_Bits256_CopyWords(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t k);
