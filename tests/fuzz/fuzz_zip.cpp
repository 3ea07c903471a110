// Fuzzes the ZIP reader of app bundles: opening an archive, the entry walk, stored and deflated
// reads, the manifest keys and the partial-update list of arbitrary bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/scratch.h"
#include "appmgmt/ov_app_bundle.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"

namespace {

// The input is written unchanged as the archive file, so most of the work is in what happens after
// Ov_AppBundle_Open accepts or refuses it. An accepted archive goes through the entry walk, the
// manifest getters and the partial-delete list, and must then close with kov_ok. Loops driven by
// archive contents are capped here, to keep one input from running for long.
constexpr const char *kDevicePath = "/system/staging/fuzz.zip";

eOvStatus prv_count(const char *path, void *context) {
    if (!path) abort();
    // The first 49 paths return kov_ok and the 50th returns 99, a status other than success.
    return ++*(int *)context < 50 ? kov_ok : (eOvStatus)99;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string folder = ovscratch::make_folder("fuzz_zip_");
    if (folder.empty() || chdir(folder.c_str()) != 0) abort();
    Ov_DebugLog_SetLevel(1000);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    if (system("mkdir -p staging") != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FILE *file = fopen("staging/fuzz.zip", "wb");
    if (!file) abort();
    // An empty input skips the write, as data may then be null; opening with "wb" has already cut
    // the file to zero length.
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);

    OvAppBundle bundle;
    // Clearing the whole object also clears any padding, which the byte-by-byte comparison after a
    // refusal relies on.
    memset(&bundle, 0, sizeof bundle);
    if (Ov_AppBundle_Open(kDevicePath, &bundle) != kov_ok) {
        // A refused archive leaves the handle as it was given: zeroed.
        for (size_t i = 0; i < sizeof bundle; i++) {
            if (((const uint8_t *)&bundle)[i] != 0) abort();
        }
        return 0;
    }
    // Every entry is read whole, in pieces, as the asset installer does.
    OvBundleEntryRecord record;
    uint8_t piece[512];
    Ov_AppBundle_RewindEntries(&bundle);
    for (int entries = 0; entries < 64 && Ov_AppBundle_NextEntry(&bundle, &record); entries++) {
        if (record.name[record.name_length] != '\0' || record.name_length > kOvZipNameMax) abort();
        for (uint32_t offset = 0; offset < record.size && offset < (1u << 20);) {
            // The last piece is cut to what remains: a 1300-byte entry is read as 512, 512 and
            // 276. The loop condition keeps offset below size, so the subtraction cannot wrap.
            uint32_t length =
                record.size - offset < sizeof piece ? record.size - offset : sizeof piece;
            if (Ov_AppBundle_ReadEntry(&bundle, &record, offset, length, piece) != kov_ok) break;
            offset += length;
        }
    }
    Ov_AppBundle_EndEntries(&bundle);

    char text[128];
    OvUuid uuid;
    uint64_t build_id;
    int32_t type, count = 0;
    Ov_AppBundle_GetName(&bundle, text);
    Ov_AppBundle_GetUuid(&bundle, &uuid);
    Ov_AppBundle_GetBuildId(&bundle, &build_id);
    Ov_AppBundle_GetAppType(&bundle, &type);
    // A count of at least 1 means codes[0] is within the requested list, and one below 64 fits the
    // array.
    if (Ov_AppBundle_GetLocaleCount(&bundle, &count) == kov_ok && count > 0 && count < 64) {
        OvLocaleCode codes[64];
        if (Ov_AppBundle_GetLocaleList(&bundle, count, codes) == kov_ok)
            Ov_AppBundle_GetNameForLocale(&bundle, codes[0], text);
    }
    int paths = 0;
    Ov_AppBundle_ForEachPartialDelete(&bundle, prv_count, &paths);
    if (Ov_AppBundle_Close(&bundle) != kov_ok) abort();
    return 0;
}
