// CRC-32 of a whole file on the device file system.
#include "util/file/ovutil_crc_file.h"

#include <cstdio>

#include "util/ovutil_crc.h"
#include "vfs/ov_vfs_sim.h"

// Reads a file through one stack buffer of this size, so memory use stays the same however long
// the file is.
static constexpr uint32_t kCrcFileBlockSize = 256;

bool OvUtil_Crc32_File(const char *device_path, uint32_t *out_crc) {
    if (!out_crc) return false;
    *out_crc = 0;
    if (!device_path) return false;
    FILE *file = Ov_Vfs_Fopen(device_path, "rb");
    if (!file) return false;
    uint8_t block[kCrcFileBlockSize];
    uint32_t crc = OvUtil_Crc32(0, block);
    size_t count;
    while ((count = fread(block, 1, sizeof block, file)) > 0)
        crc = OvUtil_Crc32_Update(crc, (uint32_t)count, block, true);
    // fread gives 0 both at the end and on a read error, so the stream's flags decide, and they
    // must be read before fclose.
    bool complete = feof(file) && !ferror(file);
    fclose(file);
    *out_crc = complete ? crc : 0;
    return complete;
}
