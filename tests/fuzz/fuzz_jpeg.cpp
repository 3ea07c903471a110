// Fuzzes the baseline JPEG decoder through the asset cache's loader (RGB565) on arbitrary files.
#include "fuzz_image_support.h"

namespace {

// The decoder takes images of up to 16384 pixels a side, and it reads a file that ends early as
// end-of-image markers: a few bytes that declare a large image make it work through every MCU
// of it, seconds that exercise nothing a small image does not. Such inputs are passed over.
constexpr uint64_t kMaxPixels = 512 * 512;

// True when a frame header (SOF0 to SOF15, the Huffman, arithmetic and JPG-extension markers
// aside) anywhere in the input declares more than kMaxPixels.
bool prv_declares_large_frame(const uint8_t *data, size_t size) {
    for (size_t i = 0; i + 9 <= size; i++) {
        uint8_t marker = data[i + 1];
        if (data[i] != 0xFF || marker < 0xC0 || marker > 0xCF || marker == 0xC4 || marker == 0xC8 ||
            marker == 0xCC)
            continue;
        uint64_t height = (uint64_t)data[i + 5] << 8 | data[i + 6];
        uint64_t width = (uint64_t)data[i + 7] << 8 | data[i + 8];
        if (height * width > kMaxPixels) return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (prv_declares_large_frame(data, size)) return 0;
    fuzzimage::World &w = fuzzimage::world();
    FILE *file = fuzzimage::as_file(data, size);
    if (!file) return 0;
    GravuCacheEntry *entry = fuzzimage::slot();
    decode_jpeg_asset(w.cache, entry, file);
    fclose(file);
    fuzzimage::slot();
    return 0;
}
