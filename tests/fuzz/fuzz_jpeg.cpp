// Fuzzes the baseline JPEG decoder through the asset cache's loader (RGB565) on arbitrary files.
#include "fuzz_image_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzimage::World &w = fuzzimage::world();
    FILE *file = fuzzimage::as_file(data, size);
    if (!file) return 0;
    GravuCacheEntry *entry = fuzzimage::slot();
    decode_jpeg_asset(w.cache, entry, file);
    fclose(file);
    fuzzimage::slot();
    return 0;
}
