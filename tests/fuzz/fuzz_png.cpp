// Fuzzes the asset cache's PNG decoder, the 9-patch scan of what it decodes and the ".txi"
// texture reader on arbitrary files.
#include "fuzz_image_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzimage::World &w = fuzzimage::world();
    FILE *file = fuzzimage::as_file(data, size);
    if (!file) return 0;
    GravuCacheEntry *entry = fuzzimage::slot();
    if (decode_png_asset(w.cache, entry, file) == 0) scan_nine_patch(entry, "fuzz.9.png");
    rewind(file);
    entry = fuzzimage::slot();
    if (read_texture_file(w.cache, entry, file) == 0) scan_nine_patch(entry, "fuzz.9.png.txi");
    fclose(file);
    fuzzimage::slot();
    return 0;
}
