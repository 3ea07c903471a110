// Fuzzes the manifest reader: arbitrary text as the "manifest.json" of a well-formed bundle,
// read through every manifest-backed operation.
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../support/scratch.h"
#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_permission_migration.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"

namespace {

// Each input is wrapped by prv_archive in a one-entry ZIP, written under a scratch folder and
// opened again through its device path. The headers, sizes and checksum are computed to match the
// input, so the fuzzed bytes are met by the manifest code and not by the archive checks. The
// getters may refuse a manifest; the run aborts when one reports success with a value outside its
// limits. LLVMFuzzerInitialize has to come first, since it makes the folder that the relative file
// path depends on.
constexpr const char *kDevicePath = "/system/staging/manifest.zip";
constexpr const char kName[] = "manifest.json";

void prv_u16(std::string &out, uint16_t value) {
    out.push_back((char)(value & 0xFF));
    out.push_back((char)(value >> 8));
}
// The low half goes first, as ZIP fields are little-endian: 0x04034B50 comes out as the bytes 50
// 4B 03 04.
void prv_u32(std::string &out, uint32_t value) {
    prv_u16(out, (uint16_t)value);
    prv_u16(out, (uint16_t)(value >> 16));
}

// One stored entry named "manifest.json" holding the bytes: local header, data, central
// directory and end record.
std::string prv_archive(const uint8_t *data, size_t size) {
    uint32_t crc = (uint32_t)crc32(0, data, (uInt)size);
    // The array size counts the terminating NUL, which ZIP names do not carry: 14 - 1 = 13.
    uint16_t name_length = sizeof kName - 1;
    std::string zip;
    prv_u32(zip, 0x04034B50);
    prv_u16(zip, 10);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u32(zip, 0);
    prv_u32(zip, crc);
    prv_u32(zip, (uint32_t)size);
    prv_u32(zip, (uint32_t)size);
    prv_u16(zip, name_length);
    prv_u16(zip, 0);
    zip.append(kName, name_length);
    zip.append((const char *)data, size);
    // Offset of the central directory, which the end record must repeat: 30 header bytes, 13 of
    // name and the data, so a 100-byte input gives 143.
    uint32_t directory = (uint32_t)zip.size();
    prv_u32(zip, 0x02014B50);
    prv_u16(zip, 20);
    prv_u16(zip, 10);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u32(zip, 0);
    prv_u32(zip, crc);
    prv_u32(zip, (uint32_t)size);
    prv_u32(zip, (uint32_t)size);
    prv_u16(zip, name_length);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u32(zip, 0);
    prv_u32(zip, 0);
    zip.append(kName, name_length);
    // Taken before the end record is appended, so it covers just the one directory entry: 46 + 13
    // = 59 bytes.
    uint32_t directory_size = (uint32_t)zip.size() - directory;
    prv_u32(zip, 0x06054B50);
    prv_u16(zip, 0);
    prv_u16(zip, 0);
    prv_u16(zip, 1);
    prv_u16(zip, 1);
    prv_u32(zip, directory_size);
    prv_u32(zip, directory);
    prv_u16(zip, 0);
    return zip;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    std::string folder = ovscratch::make_folder("fuzz_manifest_");
    // The working directory changes before the file system is set up and "staging" is made, so
    // that relative paths land in the scratch folder.
    if (folder.empty() || chdir(folder.c_str()) != 0) abort();
    Ov_DebugLog_SetLevel(1000);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    if (system("mkdir -p staging") != 0) abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 2048) return 0;
    std::string zip = prv_archive(data, size);
    FILE *file = fopen("staging/manifest.zip", "wb");
    if (!file || fwrite(zip.data(), 1, zip.size(), file) != zip.size()) abort();
    // Closing flushes the buffered bytes; the open below would otherwise find a short or empty
    // file.
    fclose(file);

    OvAppBundle bundle;
    memset(&bundle, 0, sizeof bundle);
    if (Ov_AppBundle_Open(kDevicePath, &bundle) != kov_ok) abort(); // the archive is sound
    char name[31], icon[128], wipe[8];
    OvUuid uuid;
    uint64_t build_id;
    int32_t type = -1, count = 0;
    // strnlen gives 31 when no NUL lies within the buffer, so this catches an unterminated name
    // without reading past it. The icon and wipe checks work the same way with 127 and 7.
    if (Ov_AppBundle_GetName(&bundle, name) == kov_ok && strnlen(name, sizeof name) > 30) abort();
    Ov_AppBundle_GetUuid(&bundle, &uuid);
    Ov_AppBundle_GetBuildId(&bundle, &build_id);
    if (Ov_AppBundle_GetAppType(&bundle, &type) == kov_ok && type != 0 && type != 18 && type != 19)
        abort();
    if (Ov_AppBundle_GetIconFile(&bundle, icon) == kov_ok && strnlen(icon, sizeof icon) > 127)
        abort();
    if (Ov_AppBundle_GetWipeColor(&bundle, wipe) == kov_ok && strnlen(wipe, sizeof wipe) > 7)
        abort();
    // The upper bound is the size of codes, since the list call is told to fill count elements.
    if (Ov_AppBundle_GetLocaleCount(&bundle, &count) == kov_ok && count > 0 && count <= 256) {
        OvLocaleCode codes[256];
        if (Ov_AppBundle_GetLocaleList(&bundle, count, codes) == kov_ok) {
            for (int32_t i = 0; i < count; i++) {
                if (Ov_AppBundle_GetNameForLocale(&bundle, codes[i], name) == kov_ok &&
                    strnlen(name, sizeof name) > 30)
                    abort();
            }
        }
    }
    // Permission records built from any manifest hold only what a manifest may grant.
    OvPermissionRecord record;
    OvRequestedPermissions requested;
    if (Ov_AppBundle_GetPermissions(&bundle, &record) == kov_ok &&
        !Ovsys_Permission_InternalBitsAllowed(1, &record))
        abort();
    if (Ov_AppBundle_GetRequestedPermissions(&bundle, &requested) == kov_ok &&
        !Ovsys_Permission_RequestedIdsValid(1, &requested))
        abort();
    OvAppStoreList stores;
    if (Ov_AppBundle_GetStoreList(&bundle, &stores) == kov_ok && stores.log_count > 1) abort();
    Ov_AppBundle_Close(&bundle);
    return 0;
}
