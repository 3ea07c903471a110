// Baseline JPEG decoding against libjpeg's own decoding of the same files, the RGB565 cache
// loader, the input limit and chunking, and the conversion into ".txi" texture files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/cache/cache_test_support.h"
#include "toolkit/cache/load_cache_picojpeg.h"

using namespace cachetest;

namespace {

// A file that cannot be opened gives an empty vector, not an error, so a missing fixture first
// shows up as a failed decode or a size mismatch in the test that uses it.
std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

// In-memory input for the decoder callback. Position never passes the end of bytes, while
// requested adds up what the decoder asked for, not what it received, so a test can tell whether
// it asked for more than the input holds.
struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint32_t largest_request = 0;
    uint64_t requested = 0;
};

// Copies at most what is left and reports the count through out_read even when it falls short.
// With 10 bytes left, a request for 252 delivers 10 and returns kJpegShortRead.
uint8_t memory_need_bytes(void *data1, void *, uint8_t *buffer, uint8_t wanted, uint8_t *out_read,
                          void *) {
    MemorySource *source = (MemorySource *)data1;
    source->largest_request = std::max<uint32_t>(source->largest_request, wanted);
    // Counted before the request is clamped; adding n instead would hide any request beyond the
    // end.
    source->requested += wanted;
    // The subtraction cannot wrap, because position only ever advances by n. The result is at most
    // wanted, so it also fits the 8-bit out_read.
    size_t n = std::min<size_t>(wanted, source->bytes.size() - source->position);
    memcpy(buffer, source->bytes.data() + source->position, n);
    source->position += n;
    *out_read = (uint8_t)n;
    return n < wanted ? kJpegShortRead : 0;
}

// Decodes a whole file into RGB rows; the status of the start, or of the first failed MCU.
uint8_t decode_rgb(MemorySource &source, std::vector<uint8_t> &rgb, JpegImageInfo &info) {
    // Every return below has to delete the decoder, including the early one after a failed start.
    JpegDecoder *decoder = new JpegDecoder;
    uint8_t status = jpeg_decode_start(decoder, &source, nullptr, &info, memory_need_bytes, nullptr,
                                       0, (uint32_t)source.bytes.size());
    // Leaves rgb untouched, since the dimensions in info are only used after a successful start.
    if (status) {
        delete decoder;
        return status;
    }
    // Zero filling keeps pixels black when a failing MCU ends the decoding early.
    rgb.assign((size_t)info.width * info.height * 3, 0);
    for (int row = 0; row < info.mcus_per_column; row++) {
        for (int column = 0; column < info.mcus_per_row; column++) {
            status = jpeg_decode_mcu(decoder, &source, nullptr);
            // Leaves only the column loop; the same check after that loop ends the row loop, so
            // the first failing status is the one returned.
            if (status) break;
            for (int y = 0; y < info.mcu_height; y++) {
                for (int x = 0; x < info.mcu_width; x++) {
                    int ox = column * info.mcu_width + x, oy = row * info.mcu_height + y;
                    // MCUs on the right and bottom edges can reach past the image. A 17 x 9
                    // picture with 16 x 16 MCUs is decoded as 32 x 16, and the surplus samples
                    // must not wrap into the next row or run off the buffer.
                    if (ox >= info.width || oy >= info.height) continue;
                    // Each colour plane holds the MCU as consecutive 8 x 8 blocks of 64 samples,
                    // not as plain rows. In a 16 x 16 MCU, x = 9 and y = 10 fall in block 1 * 2 +
                    // 1 = 3, at offset 2 * 8 + 1 = 17, so i = 3 * 64 + 17 = 209.
                    int i = ((y / 8) * (info.mcu_width / 8) + x / 8) * 64 + (y % 8) * 8 + x % 8;
                    uint8_t *p = &rgb[((size_t)oy * info.width + ox) * 3];
                    p[0] = info.red[i];
                    p[1] = info.green[i];
                    p[2] = info.blue[i];
                }
            }
        }
        if (status) break;
    }
    // After the last MCU one further call must report the end. Any other answer becomes 99, a
    // value of this helper that makes the caller's comparison fail.
    if (!status) status = jpeg_decode_mcu(decoder, &source, nullptr) == kJpegNoMoreBlocks ? 0 : 99;
    delete decoder;
    return status;
}

std::vector<uint8_t> ppm_pixels(const std::string &path) {
    std::vector<uint8_t> file = read_file(path);
    // "P6\n<w> <h>\n255\n" then the pixels.
    size_t at = 0;
    // The increment still runs after the third newline is counted, so at lands on the first pixel
    // byte: 3 + 5 + 4 = 12 for a 17 x 9 image. This relies on a header of exactly three lines; an
    // extra comment line would shift the pixels.
    for (int lines = 0; lines < 3 && at < file.size(); at++) lines += file[at] == '\n';
    return std::vector<uint8_t>(file.begin() + (long)at, file.end());
}

class JpegTest : public ::testing::Test {
  protected:
    // The app member is constructed before SetUp runs, so the reset happens after its
    // construction, once for each test.
    void SetUp() override { gluetest::reset(); }
    CacheApp app;
};

// The transform and the colour conversion are integer approximations of libjpeg's; samples of
// photographic images stay within a few steps of its decoding without smoothing.
TEST_F(JpegTest, DecodesLikeLibjpeg) {
    struct Case {
        const char *name;
        uint8_t scan_type;
        int mcu_width, mcu_height;
    } cases[] = {
        {"photo_444.jpg", kJpegYH1V1, 8, 8},       {"photo_422.jpg", kJpegYH2V1, 16, 8},
        {"photo_440.jpg", kJpegYH1V2, 8, 16},      {"photo_420.jpg", kJpegYH2V2, 16, 16},
        {"photo_restart.jpg", kJpegYH2V2, 16, 16}, {"photo_optimized.jpg", kJpegYH2V2, 16, 16},
        {"grey.jpg", kJpegGreyscale, 8, 8},        {"gradient_420.jpg", kJpegYH2V2, 16, 16},
    };
    for (const Case &c : cases) {
        MemorySource source;
        source.bytes = read_file(std::string(OV_FIXTURES) + "/" + c.name);
        std::vector<uint8_t> rgb;
        JpegImageInfo info = {};
        ASSERT_EQ(decode_rgb(source, rgb, info), 0) << c.name;
        EXPECT_EQ(info.scan_type, c.scan_type) << c.name;
        EXPECT_EQ(info.mcu_width, c.mcu_width) << c.name;
        EXPECT_EQ(info.mcu_height, c.mcu_height) << c.name;
        std::vector<uint8_t> reference =
            ppm_pixels(std::string(OV_FIXTURES) + "/" + c.name + ".ppm");
        if (reference.size() * 3 == rgb.size()) { // libjpeg writes a grey image as one channel
            std::vector<uint8_t> grey;
            // Repeats each sample for red, green and blue so that the loop below can compare byte
            // by byte.
            for (uint8_t v : reference) grey.insert(grey.end(), {v, v, v});
            reference = grey;
        }
        ASSERT_EQ(rgb.size(), reference.size()) << c.name;
        int worst = 0;
        double total = 0;
        for (size_t i = 0; i < rgb.size(); i++) {
            // Both operands are promoted to int, so a negative difference does not wrap before
            // abs.
            int d = std::abs(rgb[i] - reference[i]);
            worst = std::max(worst, d);
            total += d;
        }
        // Two limits work together: the first catches a single bad sample, the second a slight
        // drift over the whole image. The average is taken over channel bytes, not pixels.
        EXPECT_LE(worst, 12) << c.name;
        EXPECT_LT(total / rgb.size(), 2.0) << c.name;
        EXPECT_LE(source.largest_request, 252u);
        EXPECT_LE(source.requested, source.bytes.size()); // never past the input limit
    }
}

TEST_F(JpegTest, StartFailuresAndTruncatedInput) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint8_t status;
    } cases[] = {
        {read_file(OV_FIXTURES "/photo_progressive.jpg"), kJpegProgressive},
        {std::vector<uint8_t>(5000, 0x11), kJpegNoSoi},
        {{0xFF, 0xD8, 0x00, 0x00}, kJpegNoSoi},
        // A frame header of 16-bit precision.
        {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x10, 0x00, 0x08, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00},
         kJpegBadPrecision},
        // Zero height, then zero width.
        {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 0x08, 0x01, 0x01, 0x11, 0x00},
         kJpegBadHeight},
        {{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x00, 0x01, 0x01, 0x11, 0x00},
         kJpegBadWidth},
        // Arithmetic coding and a lossless frame.
        {{0xFF, 0xD8, 0xFF, 0xC9, 0x00, 0x0B}, kJpegArithmetic},
        {{0xFF, 0xD8, 0xFF, 0xC3, 0x00, 0x0B}, kJpegUnsupportedFrame},
        {{0xFF, 0xD8, 0xFF, 0xD0}, kJpegUnexpectedMarker},
    };
    for (const Case &c : cases) {
        MemorySource source;
        source.bytes = c.bytes;
        std::vector<uint8_t> rgb;
        JpegImageInfo info = {};
        // The cast makes a failure message print the status as a number; a uint8_t would be
        // streamed as a character.
        EXPECT_EQ(decode_rgb(source, rgb, info), c.status) << (int)c.status;
    }
    // Past the end of a cut file the decoder feeds itself end markers instead of reading on.
    MemorySource cut;
    cut.bytes = read_file(OV_FIXTURES "/photo_truncated.jpg");
    std::vector<uint8_t> rgb;
    JpegImageInfo info = {};
    // Zero means that every MCU was decoded and the extra call after them reported the end, even
    // though the data stops early.
    EXPECT_EQ(decode_rgb(cut, rgb, info), 0);
    EXPECT_EQ(info.width, 40);
    // Equality is stricter than the limit check in the test above: the decoder must ask for all
    // the bytes there are, and for none beyond them.
    EXPECT_EQ(cut.requested, cut.bytes.size());
}

TEST_F(JpegTest, CacheLoaderDecodesIntoRgb565) {
    GravuCacheEntry *white =
        acquire_cache_entry(app.cache, fixture("white.jpg").c_str(), kGravuAcquireLoad);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(white->format, kGravuFormatRgb565);
    const uint16_t *w = (const uint16_t *)white->data;
    for (int i = 0; i < 16 * 16; i++) ASSERT_EQ(w[i], 0xFFFF);
    GravuCacheEntry *grey =
        acquire_cache_entry(app.cache, fixture("grey.jpg").c_str(), kGravuAcquireLoad);
    ASSERT_NE(grey, nullptr);
    // 0x7BEF splits into 15, 31 and 15 for the 5, 6 and 5 bit fields, a middle grey.
    EXPECT_EQ(((const uint16_t *)grey->data)[27], 0x7BEF);
    // 17 x 9 with 2 x 2 sampling: 2 x 1 MCUs, rows of 36 bytes, nothing beyond column 16.
    GravuCacheEntry *odd =
        acquire_cache_entry(app.cache, fixture("gradient_420.jpg").c_str(), kGravuAcquireLoad);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->width, 17);
    // A row takes 17 * 2 = 34 bytes and is padded to 36, which gives 324 bytes for nine rows.
    EXPECT_EQ(odd->size, 36 * 9);
    for (int y = 0; y < 9; y++) {
        // Column 16 occupies bytes 32 and 33, so 34 and 35 are padding. The second MCU carries
        // samples for columns 17 to 31, and one written too far would show up here.
        EXPECT_EQ(odd->data[y * 36 + 34], 0);
        EXPECT_EQ(odd->data[y * 36 + 35], 0);
    }
    EXPECT_EQ(
        acquire_cache_entry(app.cache, fixture("photo_progressive.jpg").c_str(), kGravuAcquireLoad),
        nullptr);
    for (GravuCacheEntry *e : {white, grey, odd}) release_cache_entry(app.cache, e);
}

TEST_F(JpegTest, ConversionWritesTextureFilesAndCleansUpOnFailure) {
    GravuInstance *instance = app.app.instance;
    ASSERT_EQ(jpeg_convert_file(instance, fixture("gradient_420.jpg").c_str(),
                                "/private/data/gradient.txi"),
              0);
    // Reads the written texture back through the same cache as the JPEG, so the two entries can be
    // compared directly.
    GravuCacheEntry *texture =
        acquire_cache_entry(app.cache, "/private/data/gradient.txi", kGravuAcquireLoad);
    GravuCacheEntry *decoded =
        acquire_cache_entry(app.cache, fixture("gradient_420.jpg").c_str(), kGravuAcquireLoad);
    ASSERT_TRUE(texture && decoded);
    EXPECT_EQ(texture->format, kGravuFormatRgb565);
    EXPECT_EQ(texture->width, 17);
    EXPECT_EQ(texture->height, 9);
    // Must hold before the memcmp, which reads that many bytes from both entries.
    ASSERT_EQ(texture->size, decoded->size);
    EXPECT_EQ(memcmp(texture->data, decoded->data, (size_t)texture->size), 0);

    // Step by step, one MCU at a time.
    std::vector<uint8_t> context(jpeg_context_size());
    // The caller supplies the context as raw memory of the size the converter asks for, and it has
    // to stay in place until the last step.
    int result = jpeg_convert_begin(context.data(), instance, fixture("photo_420.jpg").c_str(),
                                    "/private/data/photo.txi");
    int steps = 0;
    // An error ends this loop as well as success does; the check of result afterwards tells them
    // apart.
    while (result == kJpegMore) {
        result = jpeg_convert_step(context.data());
        steps++;
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(steps, 3 * 2 + 1); // six MCUs, then the end

    // A failed conversion leaves no destination; one that cannot open it leaves the source.
    EXPECT_EQ(jpeg_convert_file(instance, fixture("photo_progressive.jpg").c_str(),
                                "/private/data/p.txi"),
              22);
    // A null file here shows that no partly written destination remains.
    EXPECT_EQ(Ov_Gui_Glue_FileOpen(instance, "/private/data/p.txi", "rb"), nullptr);
    EXPECT_EQ(jpeg_convert_file(instance, fixture("photo_420.jpg").c_str(), "/mnt/sysassets/p.txi"),
              22);
    FILE *source = Ov_Gui_Glue_FileOpen(instance, fixture("photo_420.jpg").c_str(), "rb");
    ASSERT_NE(source, nullptr);
    fclose(source);
    // A null context is answered with an error code.
    EXPECT_EQ(jpeg_convert_step(nullptr), 22);
    release_cache_entry(app.cache, texture);
    release_cache_entry(app.cache, decoded);
}

} // namespace
