// The asset cache: PNG files of every colour type, ".txi" textures (also beside a PNG), text and
// binary files, 9-patch borders, slots shared by reference and reused, resizing and the
// cache-file names of compiled views.
#include <gtest/gtest.h>

#include <vector>

#include "toolkit/cache/cache_test_support.h"
#include "toolkit/glue/gravu_instance.h"

using namespace cachetest;

namespace {

// Loads fixture files through acquire_cache_entry and checks the decoded data, the slot
// bookkeeping and the error codes. Each test has a cache of its own, built with the fixture object
// and therefore before SetUp calls gluetest::reset. A successful load adds a reference that
// release_cache_entry gives back, while a failed one returns null and leaves nothing to release.
// Data is read before the release, because a free slot can be emptied or reused for another file.
class CacheTest : public ::testing::Test {
  protected:
    void SetUp() override { gluetest::reset(); }
    GravuCacheEntry *load(const std::string &name) {
        return acquire_cache_entry(app.cache, fixture(name).c_str(), kGravuAcquireLoad);
    }
    // Copies size bytes, not capacity, so the result stays valid after the entry is released.
    std::vector<uint8_t> bytes(const GravuCacheEntry *entry) {
        return std::vector<uint8_t>(entry->data, entry->data + entry->size);
    }
    CacheApp app;
};

TEST_F(CacheTest, PngFilesOfEveryColourType) {
    struct Case {
        const char *name;
        uint32_t format;
        int width, height;
        std::vector<uint8_t> first_row; // the first bytes of the data
    } cases[] = {
        {"rgb.png", kGravuFormatRgba8888, 5, 3, {0, 0, 200, 255, 50, 0, 200, 255}},
        {"rgb16.png", kGravuFormatRgba8888, 2, 1, {0x12, 0x56, 0x9A, 255, 0xFF, 0x00, 0x80, 255}},
        {"palette.png",
         kGravuFormatRgba8888,
         3,
         1,
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255}},
        {"grey.png", kGravuFormatAlpha8, 4, 2, {0, 64, 128, 255, 1, 2, 3, 4}},
        {"grey1.png", kGravuFormatAlpha8, 8, 1, {255, 0, 255, 0, 0, 0, 0, 0}},
        {"grey_alpha.png", kGravuFormatAlpha8, 2, 1, {200, 0}}, // over a black background
    };
    for (const Case &c : cases) {
        GravuCacheEntry *entry = load(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->format, c.format) << c.name;
        EXPECT_EQ(cache_entry_width(entry), c.width) << c.name;
        EXPECT_EQ(cache_entry_height(entry), c.height) << c.name;
        std::vector<uint8_t> data = bytes(entry);
        // The data may be longer than the listed bytes, through further rows or row padding, so
        // only the start is compared.
        ASSERT_GE(data.size(), c.first_row.size());
        EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.begin() + c.first_row.size()),
                  c.first_row)
            << c.name;
        release_cache_entry(app.cache, entry);
    }
    GravuCacheEntry *rgb = load("rgb.png");
    EXPECT_EQ(rgb->size, 5 * 4 * 3);
    // Rows are 5 * 4 = 20 bytes, so this range is bytes 56 to 59: the last pixel of the third row.
    EXPECT_EQ(std::vector<uint8_t>(rgb->data + 2 * 20 + 4 * 4, rgb->data + 3 * 20),
              (std::vector<uint8_t>{200, 200, 200, 255}));
    release_cache_entry(app.cache, rgb);
    // The grey image's rows are padded to whole words: 4 bytes, then the second row.
    GravuCacheEntry *interlaced = load("interlaced.png");
    ASSERT_NE(interlaced, nullptr);
    // Every pixel encodes its own position, so one put in the wrong place by the interlacing
    // passes is noticed: at x 8, y 8 the offset is 8 * 36 + 8 * 4 = 320 and the colour is 160,
    // 160, 160.
    for (int y = 0; y < 9; y++) {
        for (int x = 0; x < 9; x++) {
            const uint8_t *p = interlaced->data + y * 36 + x * 4;
            ASSERT_EQ(std::vector<uint8_t>(p, p + 4),
                      (std::vector<uint8_t>{(uint8_t)(x * 20), (uint8_t)(y * 20),
                                            (uint8_t)((x + y) * 10), 255}));
        }
    }
    release_cache_entry(app.cache, interlaced);
}

TEST_F(CacheTest, TexturesTextAndBinaryFiles) {
    GravuCacheEntry *textured = load("textured.png"); // its ".txi" beside it is taken
    ASSERT_NE(textured, nullptr);
    // The format tells the two sources apart: the PNG files decoded in the test above come out as
    // RGBA or alpha, not as RGB565.
    EXPECT_EQ(textured->format, kGravuFormatRgb565);
    EXPECT_EQ(textured->width, 3);
    EXPECT_EQ(bytes(textured)[15], 15);
    GravuCacheEntry *skipped = load("skipped.txi"); // data behind a gap after the header
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(bytes(skipped), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(load("badversion.txi"), nullptr);
    EXPECT_EQ(load("picture.bmp"), nullptr); // no texture beside it, and BMP is not decoded
    EXPECT_EQ(load("missing.png"), nullptr);
    GravuCacheEntry *text = load("notes.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->format, kGravuFormatText);
    // The literal is split after \xA7 because a hex escape takes in all hex digits that follow,
    // and the "a" of "ais" is one. The comparison also needs a zero byte behind the text.
    EXPECT_STREQ((const char *)text->data, "Texte en fran\xC3\xA7"
                                           "ais\n");
    GravuCacheEntry *blob = load("blob.ttf");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->format, kGravuFormatBinary);
    EXPECT_EQ(blob->size, 45000);
    EXPECT_EQ(blob->data[44999], (uint8_t)((44999 * 7) & 0xFF));
    // The byte just past size is readable and zero, so the buffer holds more than the file.
    EXPECT_EQ(blob->data[45000], 0);
    EXPECT_GE(app.cache->total, blob->capacity + text->capacity);
    for (GravuCacheEntry *e : {textured, skipped, text, blob}) release_cache_entry(app.cache, e);
}

TEST_F(CacheTest, NinePatchBorders) {
    GravuCacheEntry *button = load("button.9.png");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(cache_entry_nine_left(button), 1);
    EXPECT_EQ(cache_entry_nine_right(button), 1);
    EXPECT_EQ(cache_entry_nine_top(button), 1);
    EXPECT_EQ(cache_entry_nine_bottom(button), 1);
    GravuCacheEntry *plain = load("plain.9.png"); // no marks: loaded all the same
    ASSERT_NE(plain, nullptr);
    // The OR is 0 only if both borders are 0.
    EXPECT_EQ(cache_entry_nine_left(plain) | cache_entry_nine_top(plain), 0);
    release_cache_entry(app.cache, button);
    release_cache_entry(app.cache, plain);
}

TEST_F(CacheTest, SlotsAreSharedAndReused) {
    GravuCacheEntry *a = load("rgb.png");
    GravuCacheEntry *b = load("rgb.png");
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->references, 2);
    int32_t loads = cache_entry_load_count(a);
    // Another spelling of the same file is another slot.
    GravuCacheEntry *other =
        acquire_cache_entry(app.cache, "/private/data/./rgb.png", kGravuAcquireLoad);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, a);
    EXPECT_EQ(release_cache_entry(app.cache, a), 0);
    EXPECT_EQ(release_cache_entry(app.cache, a), 0);
    EXPECT_EQ(release_cache_entry(app.cache, a), 22);
    release_cache_entry(app.cache, other);
    // Held slots survive an invalidation; free ones are emptied.
    GravuCacheEntry *held = load("grey.png");
    invalidate_cache_path(app.cache, fixture("grey.png").c_str());
    EXPECT_NE(held->hash, 0u);
    invalidate_cache_path(app.cache, fixture("rgb.png").c_str());
    EXPECT_EQ(a->hash, 0u);
    // The count has risen since it was noted although rgb.png was not loaded again, so a changed
    // count marks a slot whose content is no longer the one seen before.
    EXPECT_GT(cache_entry_load_count(a), loads);
    // Table-only lookups miss: no prebuilt table is installed.
    EXPECT_EQ(acquire_cache_entry(app.cache, fixture("grey.png").c_str(), kGravuAcquireTableOnly),
              nullptr);
    EXPECT_EQ(table_of_entry(app.cache, held), kGravuCacheNoTable);
    // Emptying keeps referenced slots (after waiting for them for 10 s).
    EXPECT_EQ(resize_cache(app.cache, 0), 0);
    EXPECT_NE(held->hash, 0u);
    release_cache_entry(app.cache, held);
    EXPECT_EQ(resize_cache(app.cache, 10), 0);
    // Slot 0 is counted but holds no file, so a cache resized to 10 has 11 slots and valid numbers
    // end at 10.
    EXPECT_EQ(app.cache->slot_count, 11);
    EXPECT_EQ(get_cache_slot(app.cache, 11), nullptr);
    EXPECT_NE(get_cache_slot(app.cache, 10), nullptr);
    GravuCacheEntry *again = load("rgb.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(app.cache->slots[1].number, 1);
    release_cache_entry(app.cache, again);
}

// With both slots referenced there is nothing to reuse, so the third load ends with null and error
// 12.
TEST_F(CacheTest, AFullCacheGivesUpAfterItsRounds) {
    ASSERT_EQ(resize_cache(app.cache, 2), 0);
    GravuCacheEntry *a = load("rgb.png"), *b = load("grey.png");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(load("notes.txt"), nullptr); // 100 rounds of 100 ms
    EXPECT_EQ(gluetest::host().errors.back(), 12);
    release_cache_entry(app.cache, a);
    EXPECT_EQ(load("notes.txt"), a); // the only free slot is reused
    // The pointer now stands for notes.txt in the same slot, so this gives back the reference of
    // that last load, not of rgb.png.
    release_cache_entry(app.cache, a);
    release_cache_entry(app.cache, b);
}

TEST_F(CacheTest, ItsTotalIsTheSizeOfTheBuffersItsSlotsHold) {
    // Two slots reused by loads that succeed and fail, an invalidation and an emptying: the
    // total books each buffer once and gives it back once.
    ASSERT_EQ(resize_cache(app.cache, 2), 0);
    // Recomputes the total from the slots themselves, starting at 1 because slot 0 is not used for
    // files.
    auto held = [&] {
        int64_t sum = 0;
        for (int32_t i = 1; i < app.cache->slot_count; i++) sum += app.cache->slots[i].capacity;
        return sum;
    };
    // Seven names pass through two slots, so buffers are constantly replaced. Repeating the round
    // makes the early loads meet slots that are already filled, and the two names that fail show
    // that an abandoned load leaves the total right too.
    for (int round = 0; round < 3; round++) {
        for (const char *name : {"rgb.png", "missing.png", "blob.ttf", "badversion.txi",
                                 "notes.txt", "grey.png", "skipped.txi"}) {
            GravuCacheEntry *entry = load(name);
            EXPECT_EQ(app.cache->total, held()) << name;
            if (entry) release_cache_entry(app.cache, entry);
        }
        invalidate_cache_path(app.cache, fixture("grey.png").c_str());
        EXPECT_EQ(app.cache->total, held());
    }
    ASSERT_EQ(resize_cache(app.cache, 0), 0);
    EXPECT_EQ(app.cache->total, 0);
}

// Slashes and colons become "-", a leading "." becomes "#", and the scheme and the "#face" part
// are dropped. The name "a-b-c.gui.cache" has 15 characters, 16 bytes with its terminator; a size
// of 16 is still refused with 7, while 20 is enough.
TEST_F(CacheTest, CacheFileNames) {
    struct Case {
        const char *path;
        size_t size;
        bool prefix;
        int result;
        const char *name;
    } cases[] = {
        {"./Resources/clock/main.gui#face", 64, true, 0,
         "/mnt/cache/#-Resources-clock-main.gui.cache"},
        {"a/b/c.gui", 20, false, 0, "a-b-c.gui.cache"},
        {"a/b/c.gui", 16, false, 7, nullptr},
        {"http://host:80/v.gui", 64, false, 0, "host-80-v.gui.cache"},
    };
    for (const Case &c : cases) {
        char buffer[64];
        EXPECT_EQ(make_cache_file_name(app.app.instance, c.path, buffer, c.size, c.prefix),
                  c.result)
            << c.path;
        // A null name marks a case that fails, where the buffer's content is not looked at.
        if (c.name) {
            EXPECT_STREQ(buffer, c.name);
        }
    }
}

// Uses a bare App instead of the fixture, whose CacheApp would destroy its cache by itself. The
// count of 51 is 50 usable slots plus slot 0. Destroying the cache also clears the instance's
// pointer to it, and a null cache is refused with 22.
TEST(CacheLifecycle, CreateStoresTheCacheInItsInstance) {
    gluetest::reset();
    gluetest::App app;
    GravuAssetCache *cache = create_cache(app.instance);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(get_cache(app.instance), cache);
    EXPECT_EQ(cache->slot_count, 51);
    EXPECT_FALSE(cache_not_ready(cache));
    EXPECT_EQ(destroy_cache(cache), 0);
    EXPECT_EQ(get_cache(app.instance), nullptr);
    EXPECT_EQ(destroy_cache(nullptr), 22);
}

} // namespace

// The environment has to be registered before the tests run, since its SetUp enters the device
// root and copies in the fixtures that the "/private/data/" paths reach. The framework takes
// ownership of the object, so it must not be deleted here.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new CacheEnvironment);
    return RUN_ALL_TESTS();
}
