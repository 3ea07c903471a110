// Fixed-size bit sets of 128 and 256 bits: app-id sets, permission sets, app-manager flags.
#include "util/ovutil_bits.h"

#include <cstring>

// Both families share these word-array routines; count is the set's number of words.

static bool prv_bits_test(const uint32_t *words, uint32_t count, uint32_t n) {
    // The range test comes first and stops the expression, so words is never read past its end.
    // For n = 37 the bit is bit 5 of word 1.
    return n < count * 32 && (words[n / 32] >> (n % 32) & 1u) != 0;
}

static void prv_bits_set(uint32_t *words, uint32_t count, uint32_t n) {
    // An index outside the set changes nothing, and the caller gets no sign of it.
    if (n < count * 32) words[n / 32] |= 1u << (n % 32);
}

static void prv_bits_clear(uint32_t *words, uint32_t count, uint32_t n) {
    if (n < count * 32) words[n / 32] &= ~(1u << (n % 32));
}

// Searches upward from n, n itself included, and does not wrap round to the bits below n. A
// clear-bit search inverts each word, so that both searches come down to finding the lowest 1.
static int32_t prv_bits_find(const uint32_t *words, uint32_t count, uint32_t n, bool want_set) {
    if (n >= count * 32) return -1;
    uint32_t index = n / 32;
    // Bits below n are masked away: as clear bits for a set-bit search, as set for a clear one.
    uint32_t below = (1u << (n % 32)) - 1u;
    // With words[0] = 0x21 and n = 5, below is 0x1F: the set search keeps 0x20 and answers 5,
    // while the clear search keeps 0xFFFFFFC0 and answers 6.
    uint32_t word = want_set ? words[index] & ~below : ~words[index] & ~below;
    while (true) {
        // __builtin_ctz is undefined for 0, so the test for a nonzero word has to come first.
        if (word != 0) return (int32_t)(index * 32 + (uint32_t)__builtin_ctz(word));
        if (++index == count) return -1;
        // Later words are taken whole, because all their bits lie above n.
        word = want_set ? words[index] : ~words[index];
    }
}

static uint32_t prv_bits_count(const uint32_t *words, uint32_t count) {
    uint32_t total = 0;
    for (uint32_t i = 0; i < count; i++) total += (uint32_t)__builtin_popcount(words[i]);
    return total;
}

// The upper bound comes before the lower one in the parameters; swapped arguments set nothing
// unless both are equal.
static void prv_bits_set_range(uint32_t *words, uint32_t count, uint32_t last, uint32_t first) {
    if (first >= count * 32 || first > last) return;
    // The clamp keeps the loop inside the array and also lets it end: with last at 0xFFFFFFFF, n
    // <= last would hold for every n. For a 128-bit set, first 120 and last 500 set bits 120 to
    // 127.
    if (last >= count * 32) last = count * 32 - 1;
    for (uint32_t n = first; n <= last; n++) words[n / 32] |= 1u << (n % 32);
}

// k counts words, not bits: k = 2 keeps bits 0 to 63 and clears the rest, and k = 0 clears the
// whole of dst. Each word is read before the same word is written, so dst and src may be the same
// array.
static void prv_bits_copy_words(uint32_t *dst, const uint32_t *src, uint32_t count, uint32_t k) {
    if (k > count) k = count;
    for (uint32_t i = 0; i < count; i++) dst[i] = i < k ? src[i] : 0;
}

// 128-bit family.

bool OvUtil_Bits128_Equal(const tOvUtilBits128 *a, const tOvUtilBits128 *b) {
    // The four words use all 128 bits, so comparing the raw bytes compares exactly the members of
    // the sets.
    return memcmp(a->words, b->words, sizeof a->words) == 0;
}
bool OvUtil_Bits128_NotEqual(const tOvUtilBits128 *a, const tOvUtilBits128 *b) {
    return !OvUtil_Bits128_Equal(a, b);
}
bool OvUtil_Bits128_Test(const tOvUtilBits128 *set, uint32_t n) {
    return prv_bits_test(set->words, 4, n);
}
// Hands back its own argument, so that the call can stand inside a larger expression.
tOvUtilBits128 *OvUtil_Bits128_ClearAll(tOvUtilBits128 *set) {
    memset(set->words, 0, sizeof set->words);
    return set;
}
tOvUtilBits128 OvUtil_Bits128_Empty() {
    return tOvUtilBits128{};
}
void OvUtil_Bits128_ClearBit(tOvUtilBits128 *set, uint32_t n) {
    prv_bits_clear(set->words, 4, n);
}
// Works on a copy and leaves the given set as it was; an index outside the set gives back an equal
// copy.
tOvUtilBits128 OvUtil_Bits128_WithoutBit(const tOvUtilBits128 *set, uint32_t n) {
    tOvUtilBits128 copy = *set;
    prv_bits_clear(copy.words, 4, n);
    return copy;
}
void OvUtil_Bits128_SetBit(tOvUtilBits128 *set, uint32_t n) {
    prv_bits_set(set->words, 4, n);
}
tOvUtilBits128 OvUtil_Bits128_WithBit(const tOvUtilBits128 *set, uint32_t n) {
    tOvUtilBits128 copy = *set;
    prv_bits_set(copy.words, 4, n);
    return copy;
}
void OvUtil_Bits128_Invert(tOvUtilBits128 *set) {
    // No spare bits need masking, since each bit of each word belongs to the set. An empty set
    // becomes one with all 128 bits.
    for (uint32_t &word : set->words) word = ~word;
}
tOvUtilBits128 OvUtil_Bits128_Inverted(const tOvUtilBits128 *set) {
    tOvUtilBits128 copy = *set;
    OvUtil_Bits128_Invert(&copy);
    return copy;
}
void OvUtil_Bits128_Or(tOvUtilBits128 *set, const tOvUtilBits128 *other) {
    for (int i = 0; i < 4; i++) set->words[i] |= other->words[i];
}
tOvUtilBits128 OvUtil_Bits128_Union(const tOvUtilBits128 *a, const tOvUtilBits128 *b) {
    tOvUtilBits128 result = *a;
    // Only the local copy is changed, so a and b may be the same set.
    OvUtil_Bits128_Or(&result, b);
    return result;
}
void OvUtil_Bits128_And(tOvUtilBits128 *set, const tOvUtilBits128 *other) {
    for (int i = 0; i < 4; i++) set->words[i] &= other->words[i];
}
tOvUtilBits128 OvUtil_Bits128_Intersection(const tOvUtilBits128 *a, const tOvUtilBits128 *b) {
    tOvUtilBits128 result = *a;
    OvUtil_Bits128_And(&result, b);
    return result;
}
// To visit all members, start at 0 and continue from the last answer plus 1 until -1 comes back;
// after bit 127 the next start, 128, is out of range and ends the walk.
int32_t OvUtil_Bits128_FindNextSet(const tOvUtilBits128 *set, uint32_t n) {
    return prv_bits_find(set->words, 4, n, true);
}
int32_t OvUtil_Bits128_FindNextClear(const tOvUtilBits128 *set, uint32_t n) {
    return prv_bits_find(set->words, 4, n, false);
}
uint32_t OvUtil_Bits128_Count(const tOvUtilBits128 *set) {
    return prv_bits_count(set->words, 4);
}
void OvUtil_Bits128_SetRange(tOvUtilBits128 *set, uint32_t last, uint32_t first) {
    prv_bits_set_range(set->words, 4, last, first);
}
// k is a number of 32-bit words, so the smallest part that can be copied is 32 bits.
void OvUtil_Bits128_CopyWords(tOvUtilBits128 *dst, const tOvUtilBits128 *src, uint32_t k) {
    prv_bits_copy_words(dst->words, src->words, 4, k);
}

// 256-bit family.

bool OvUtil_Bits256_Equal(const tOvUtilBits256 *a, const tOvUtilBits256 *b) {
    // As in the 128-bit family, there are no unused bits that could make equal sets differ.
    return memcmp(a->words, b->words, sizeof a->words) == 0;
}
bool OvUtil_Bits256_NotEqual(const tOvUtilBits256 *a, const tOvUtilBits256 *b) {
    return !OvUtil_Bits256_Equal(a, b);
}
bool OvUtil_Bits256_Test(const tOvUtilBits256 *set, uint32_t n) {
    return prv_bits_test(set->words, 8, n);
}
tOvUtilBits256 *OvUtil_Bits256_ClearAll(tOvUtilBits256 *set) {
    memset(set->words, 0, sizeof set->words);
    return set;
}
// Same effect and same result as OvUtil_Bits256_ClearAll.
tOvUtilBits256 *OvUtil_Bits256_Clear(tOvUtilBits256 *set) {
    return OvUtil_Bits256_ClearAll(set);
}
void OvUtil_Bits256_ClearBit(tOvUtilBits256 *set, uint32_t n) {
    prv_bits_clear(set->words, 8, n);
}
// The whole source is copied before the bit is cleared, so dst may be src itself, and dst is
// written even when n is outside the set.
void OvUtil_Bits256_WithoutBit(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t n) {
    *dst = *src;
    prv_bits_clear(dst->words, 8, n);
}
void OvUtil_Bits256_SetBit(tOvUtilBits256 *set, uint32_t n) {
    prv_bits_set(set->words, 8, n);
}
void OvUtil_Bits256_WithBit(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t n) {
    *dst = *src;
    prv_bits_set(dst->words, 8, n);
}
void OvUtil_Bits256_Invert(tOvUtilBits256 *set) {
    for (uint32_t &word : set->words) word = ~word;
}
// Copies first and then inverts in place, so src stays unchanged unless dst is the same set.
void OvUtil_Bits256_Inverted(tOvUtilBits256 *dst, const tOvUtilBits256 *src) {
    *dst = *src;
    OvUtil_Bits256_Invert(dst);
}
void OvUtil_Bits256_Or(tOvUtilBits256 *set, const tOvUtilBits256 *other) {
    for (int i = 0; i < 8; i++) set->words[i] |= other->words[i];
}
void OvUtil_Bits256_Union(tOvUtilBits256 *dst, const tOvUtilBits256 *a, const tOvUtilBits256 *b) {
    // Each word of both inputs is read before that word of dst is written, so dst may be a or b.
    for (int i = 0; i < 8; i++) dst->words[i] = a->words[i] | b->words[i];
}
void OvUtil_Bits256_And(tOvUtilBits256 *set, const tOvUtilBits256 *other) {
    for (int i = 0; i < 8; i++) set->words[i] &= other->words[i];
}
void OvUtil_Bits256_Intersection(tOvUtilBits256 *dst, const tOvUtilBits256 *a,
                                 const tOvUtilBits256 *b) {
    for (int i = 0; i < 8; i++) dst->words[i] = a->words[i] & b->words[i];
}
int32_t OvUtil_Bits256_FindNextSet(const tOvUtilBits256 *set, uint32_t n) {
    // The 8 here and in the sibling calls must match the length of words in tOvUtilBits256,
    // because the shared routines have no other bound.
    return prv_bits_find(set->words, 8, n, true);
}
int32_t OvUtil_Bits256_FindNextClear(const tOvUtilBits256 *set, uint32_t n) {
    return prv_bits_find(set->words, 8, n, false);
}
uint32_t OvUtil_Bits256_Count(const tOvUtilBits256 *set) {
    return prv_bits_count(set->words, 8);
}
void OvUtil_Bits256_SetRange(tOvUtilBits256 *set, uint32_t last, uint32_t first) {
    prv_bits_set_range(set->words, 8, last, first);
}
// The limit is 8 words in this family, so a larger k copies the complete set.
void OvUtil_Bits256_CopyWords(tOvUtilBits256 *dst, const tOvUtilBits256 *src, uint32_t k) {
    prv_bits_copy_words(dst->words, src->words, 8, k);
}
