// Extended attributes of device files, kept as files in a folder beside the file.
#include "vfs/ov_xattr.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vfs/ovutil_path.h"
#include "vos/ov_status.h"

namespace {

// Composed attribute paths are device paths of at most this many characters.
constexpr size_t kAttrPathMax = 1023;
constexpr const char *kAttrFolderSuffix = ".xattr";

// "<path without one trailing '/'>.xattr", then "/<name>" when a name is given.
bool prv_compose(const char *path, const char *name, char *out, size_t size) {
    if (!path || !*path) return false;
    size_t length = strlen(path);
    if (path[length - 1] == '/') length--;
    int written = name
                      ? snprintf(out, size, "%.*s%s/%s", (int)length, path, kAttrFolderSuffix, name)
                      : snprintf(out, size, "%.*s%s", (int)length, path, kAttrFolderSuffix);
    return written > 0 && (size_t)written <= kAttrPathMax && (size_t)written < size;
}

} // namespace

uint32_t Ov_Xattr_Set(const char *path, const char *name, const void *data, uint32_t length) {
    char attr_path[kAttrPathMax + 1];
    if (!OvUtil_Path_IsPlainName(name) || !prv_compose(path, name, attr_path, sizeof attr_path)) {
        return kOvXattrFailed;
    }
    if (length > 0 && !data) return kOvXattrFailed;
    if (OvUtil_FileSystem_EnsureDirectory(attr_path) != kov_ok) return kOvXattrFailed;
    // Replaced whole: a kill while it is written leaves the old value or the new one.
    if (OvUtil_FileSystem_WriteFile(attr_path, data, length) != kov_ok) return kOvXattrFailed;
    return length;
}

uint32_t Ov_Xattr_Get(const char *path, const char *name, void *buffer, uint32_t length) {
    char attr_path[kAttrPathMax + 1];
    if (!OvUtil_Path_IsPlainName(name) || !prv_compose(path, name, attr_path, sizeof attr_path)) {
        return kOvXattrFailed;
    }
    if (length > 0 && !buffer) return kOvXattrFailed;
    FILE *file = Ov_Vfs_Fopen(attr_path, "rb");
    if (!file) return kOvXattrFailed;
    size_t got = length ? fread(buffer, 1, length, file) : 0;
    bool failed = ferror(file) != 0;
    fclose(file);
    return failed ? kOvXattrFailed : (uint32_t)got;
}

uint32_t Ov_Xattr_RemoveAll(const char *path) {
    char folder[kAttrPathMax + 1];
    if (!prv_compose(path, nullptr, folder, sizeof folder)) return kov_invalid_param;
    struct stat st;
    if (Ov_Vfs_Stat(folder, &st) != 0) return kov_ok;
    return OvUtil_File_RemoveRecursive(folder);
}
