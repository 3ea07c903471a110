// Bit sets of 128 and 256 bits.
#include <gtest/gtest.h>

#include "util/ovutil_bits.h"

namespace {

// Builds a set from a list of bit indexes, starting from the empty set. An index of 128 or more
// would be dropped without a sign, as SetBit ignores it.
tOvUtilBits128 prv_set128(std::initializer_list<uint32_t> bits) {
    tOvUtilBits128 set = OvUtil_Bits128_Empty();
    for (uint32_t n : bits) OvUtil_Bits128_SetBit(&set, n);
    return set;
}

TEST(Bits128, SearchesFromAnyBit) {
    tOvUtilBits128 set = prv_set128({5, 40});
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&set, 0), 5);
    // The start bit belongs to the search: from 5 the answer is 5 itself, and only from 6 does it
    // move on to 40. A loop over a set must therefore go on from the found bit plus one.
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&set, 5), 5);
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&set, 6), 40);
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&set, 41), -1);
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&set, 128), -1);

    tOvUtilBits128 low = prv_set128({0, 1, 2});
    EXPECT_EQ(OvUtil_Bits128_FindNextClear(&low, 0), 3);
    // Inverting {0, 1, 2} gives bits 3 to 127, and Or then adds the three low bits in place to its
    // first argument. All 128 bits are set, so a search for a clear bit has to end with -1.
    tOvUtilBits128 full = OvUtil_Bits128_Inverted(&low);
    OvUtil_Bits128_Or(&full, &low);
    EXPECT_EQ(OvUtil_Bits128_Count(&full), 128u);
    EXPECT_EQ(OvUtil_Bits128_FindNextClear(&full, 0), -1);
    tOvUtilBits128 top = prv_set128({127});
    EXPECT_EQ(OvUtil_Bits128_FindNextSet(&top, 100), 127);
}

TEST(Bits128, IndexesOutsideTheSetChangeNothing) {
    tOvUtilBits128 set = prv_set128({3});
    tOvUtilBits128 before = set;
    OvUtil_Bits128_SetBit(&set, 200);
    OvUtil_Bits128_ClearBit(&set, 200);
    EXPECT_FALSE(OvUtil_Bits128_Test(&set, 200));
    EXPECT_TRUE(OvUtil_Bits128_Equal(&set, &before));
    // 128 is the first index past the end. WithBit still returns a copy, equal to its source.
    tOvUtilBits128 copy = OvUtil_Bits128_WithBit(&set, 128);
    EXPECT_TRUE(OvUtil_Bits128_Equal(&copy, &before));
}

TEST(Bits128, RangesCopiesAndSetAlgebra) {
    tOvUtilBits128 set = OvUtil_Bits128_Empty();
    // The last bit comes before the first in the arguments: this asks for 126 to 130 and gets 126
    // and 127.
    OvUtil_Bits128_SetRange(&set, 130, 126); // clipped at the last bit
    EXPECT_EQ(OvUtil_Bits128_Count(&set), 2u);
    EXPECT_TRUE(OvUtil_Bits128_Test(&set, 126));
    EXPECT_TRUE(OvUtil_Bits128_Test(&set, 127));
    OvUtil_Bits128_SetRange(&set, 10, 20); // first above last: nothing
    // Here the first bit, 128, is itself outside the set, so clipping the end at 127 leaves
    // nothing to set.
    OvUtil_Bits128_SetRange(&set, 200, 128);
    EXPECT_EQ(OvUtil_Bits128_Count(&set), 2u);

    tOvUtilBits128 source = prv_set128({1, 31, 32, 100});
    // Left uninitialised on purpose: copying one word has to clear the other three as well, or the
    // comparison with {1, 31} would meet leftover bits.
    tOvUtilBits128 copied;
    OvUtil_Bits128_CopyWords(&copied, &source, 1);
    tOvUtilBits128 expected = prv_set128({1, 31});
    EXPECT_TRUE(OvUtil_Bits128_Equal(&copied, &expected));
    // A count above the four words of the set is cut to four and copies the whole set.
    OvUtil_Bits128_CopyWords(&copied, &source, 9);
    EXPECT_TRUE(OvUtil_Bits128_Equal(&copied, &source));

    tOvUtilBits128 a = prv_set128({1, 2, 70}), b = prv_set128({2, 70, 90});
    tOvUtilBits128 both = OvUtil_Bits128_Intersection(&a, &b);
    tOvUtilBits128 either = OvUtil_Bits128_Union(&a, &b);
    tOvUtilBits128 expected_both = prv_set128({2, 70});
    EXPECT_TRUE(OvUtil_Bits128_Equal(&both, &expected_both));
    EXPECT_EQ(OvUtil_Bits128_Count(&either), 4u);
    tOvUtilBits128 without = OvUtil_Bits128_WithoutBit(&a, 70);
    EXPECT_TRUE(OvUtil_Bits128_NotEqual(&without, &a));
    EXPECT_FALSE(OvUtil_Bits128_Test(&without, 70));
    EXPECT_TRUE(OvUtil_Bits128_Test(&a, 70)); // the copy's source is untouched
}

TEST(Bits256, TheWideFamilyCoversAllEightWords) {
    tOvUtilBits256 set;
    // The set starts out uninitialised, so it must be cleared before single bits are added.
    OvUtil_Bits256_Clear(&set);
    OvUtil_Bits256_SetBit(&set, 255);
    OvUtil_Bits256_SetBit(&set, 128);
    EXPECT_EQ(OvUtil_Bits256_FindNextSet(&set, 129), 255);
    EXPECT_EQ(OvUtil_Bits256_FindNextSet(&set, 256), -1);
    EXPECT_FALSE(OvUtil_Bits256_Test(&set, 256));

    tOvUtilBits256 inverted;
    // The 256-bit operations write their result through the first pointer, where the 128-bit ones
    // return it by value.
    OvUtil_Bits256_Inverted(&inverted, &set);
    EXPECT_EQ(OvUtil_Bits256_Count(&inverted), 254u);
    EXPECT_EQ(OvUtil_Bits256_FindNextClear(&inverted, 130), 255);

    tOvUtilBits256 range;
    OvUtil_Bits256_ClearAll(&range);
    OvUtil_Bits256_SetRange(&range, 300, 250);
    EXPECT_EQ(OvUtil_Bits256_Count(&range), 6u);
    tOvUtilBits256 meet, join, with;
    OvUtil_Bits256_Intersection(&meet, &range, &set);
    // The range holds 250 to 255 and the set holds 128 and 255. They share only 255, so the union
    // has 6 + 2 - 1 = 7 bits.
    EXPECT_EQ(OvUtil_Bits256_Count(&meet), 1u);
    OvUtil_Bits256_Union(&join, &range, &set);
    EXPECT_EQ(OvUtil_Bits256_Count(&join), 7u);
    OvUtil_Bits256_WithBit(&with, &set, 0);
    EXPECT_TRUE(OvUtil_Bits256_NotEqual(&with, &set));
    // The target still holds bits 0, 128 and 255 here. The first four words of the source are
    // empty, which wipes bit 0, and the words not copied are cleared, which wipes the other two.
    OvUtil_Bits256_CopyWords(&with, &join, 4);
    EXPECT_EQ(OvUtil_Bits256_Count(&with), 0u); // bits 128 and up are not in the first 4 words
}

} // namespace
