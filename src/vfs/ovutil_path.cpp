// Path texts: folder and name parts, comparison, joining and slash direction.
#include "vfs/ovutil_path.h"

#include <cstring>

#include "vos/ov_status.h"

namespace {

// Paths handled here are at most this many characters.
constexpr size_t kPathTextMax = 1023;

// Copies the folder part (up to and including the last '/') and then the name.
uint32_t prv_folder_and_name(const char *path, char *out, size_t size, const char *name) {
    if (!path || !out || size == 0) return kov_invalid_param;
    const char *slash = strrchr(path, '/');
    if (!slash) return kov_invalid_handle;
    size_t folder_length = (size_t)(slash - path) + 1;
    size_t name_length = name ? strlen(name) : 0;
    if (folder_length + name_length >= size) return kov_no_mem;
    memcpy(out, path, folder_length);
    if (name_length) memcpy(out + folder_length, name, name_length);
    out[folder_length + name_length] = '\0';
    return kov_ok;
}

size_t prv_length_without_trailing_slash(const char *path) {
    size_t length = strlen(path);
    if (length > 1 && path[length - 1] == '/') length--;
    return length;
}

} // namespace

uint32_t OvUtil_Path_GetDirectory(const char *path, char *out, size_t size) {
    return prv_folder_and_name(path, out, size, nullptr);
}

uint32_t OvUtil_Path_ReplaceName(const char *path, char *out, size_t size, const char *new_name) {
    return prv_folder_and_name(path, out, size, new_name);
}

uint32_t OvUtil_Path_CutAtLastSlash(char *path) {
    if (!path) return kov_invalid_param;
    char *slash = strrchr(path, '/');
    if (!slash) return kov_invalid_handle;
    *slash = '\0';
    return kov_ok;
}

uint32_t OvUtil_Path_GetFileName(const char *path, const char **out_name) {
    if (!path || !out_name) return kov_invalid_param;
    const char *slash = strrchr(path, '/');
    if (!slash) return kov_invalid_handle;
    *out_name = slash + 1;
    return kov_ok;
}

bool OvUtil_Path_Equal(const char *path, const char *other) {
    if (!path || !other) return false;
    size_t length = prv_length_without_trailing_slash(path);
    return length == prv_length_without_trailing_slash(other) && strncmp(path, other, length) == 0;
}

bool OvUtil_Path_IsPlainName(const char *name) {
    if (!name || !*name) return false;
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return false;
    return strpbrk(name, "/\\") == nullptr;
}

uint32_t OvUtil_Path_Join(char *target, size_t size, const char *part, size_t part_bound) {
    if (!target || !part || size == 0) return kov_invalid_param;
    size_t target_length = OvUtil_String_Nlen(target, kPathTextMax + 1);
    size_t part_length = OvUtil_String_Nlen(part, part_bound);
    if (target_length > kPathTextMax || part_length > kPathTextMax) return kov_invalid_param;
    if (part_length == 0) return kov_ok;
    if (target_length == 0) {
        if (part_length > kPathTextMax || part_length >= size) return kov_no_mem;
        memcpy(target, part, part_length);
        target[part_length] = '\0';
        return kov_ok;
    }
    while (part_length > 0 && *part == '/') {
        part++;
        part_length--;
    }
    bool add_slash = target[target_length - 1] != '/';
    size_t total = target_length + (add_slash ? 1 : 0) + part_length;
    if (total > kPathTextMax || total >= size) return kov_no_mem;
    if (add_slash) target[target_length++] = '/';
    memcpy(target + target_length, part, part_length);
    target[total] = '\0';
    return kov_ok;
}

uint32_t OvUtil_Path_ToForwardSlashes(char *text, size_t length) {
    if (!text) return kov_invalid_param;
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\0') return kov_fail;
        if (text[i] == '\\') text[i] = '/';
    }
    return kov_ok;
}

size_t OvUtil_String_Nlen(const char *text, size_t bound) {
    if (!text) return 0;
    size_t length = 0;
    while (length < bound && text[length] != '\0') length++;
    return length;
}
