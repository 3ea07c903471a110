// File properties: the file id of a transferred file, kept as the file's "version" attribute.
#include "host/sim/ov_sim_file_props.h"

#include <sys/stat.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ov_xattr.h"

namespace {

constexpr const char *kIdAttribute = "version";

} // namespace

void *Ov_FileProps_GetContext() {
    return nullptr;
}

int32_t Ov_FileProps_SetFileId(void *, const char *path, uint16_t id) {
    // A property belongs to a file: none is kept for a path that names nothing.
    struct stat st;
    if (!path || Ov_Vfs_Stat(path, &st) != 0) return -1;
    return Ov_Xattr_Set(path, kIdAttribute, &id, sizeof id) == sizeof id ? 0 : -1;
}

int32_t Ov_FileProps_GetFileId(void *, const char *path, uint16_t *out_id) {
    if (!path || !out_id) return -1;
    uint16_t id = 0;
    if (Ov_Xattr_Get(path, kIdAttribute, &id, sizeof id) != sizeof id) return -1;
    *out_id = id;
    return 0;
}
