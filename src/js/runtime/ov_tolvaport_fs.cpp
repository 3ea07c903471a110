// The file port of the JavaScript runtime: open modes, the asset fallback, whole-file reads,
// listable and app-owned paths, over the public file interface.
#include "js/runtime/ov_tolvaport_fs_private.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "host/ovpub_developer_bridge.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"

namespace {

// Passes file calls to the public file interface and adds a second try below the assets folder:
// Open, Stat and Exists take the path as given first, then joined to that folder. ReadWholeFile
// builds on Open, Read and Close, so it finds assets too. The path tests stand apart: of the file
// operations only Opendir runs one itself, and the rest use the path they are handed. No state is
// kept here between calls; joined paths, file contents and entry names are blocks of the port's
// allocator and go back through it.
constexpr uint32_t kFileMode = 0664;
constexpr size_t kModeSize = 4;
// The hint in prv_show_invalid_path has 63 characters, so with its terminator it fills this
// exactly; a longer folder name there would be cut by snprintf.
constexpr size_t kInvalidPathText = 64;

// Folder-boundary prefix test: "/private/data" and "/private/data/x", not "/private/database".
bool prv_in_folder(const char *path, const char *folder) {
    // Trailing slashes of the folder are dropped first, so "/mnt/assets/" compares as 11
    // characters and matches both "/mnt/assets" and "/mnt/assets/x".
    size_t length = strlen(folder);
    while (length > 0 && folder[length - 1] == '/') length--;
    if (strncmp(path, folder, length) != 0) return false;
    return path[length] == '\0' || path[length] == '/';
}

bool prv_has_parent_segment(const char *path) {
    const char *segment = path;
    // The terminator ends a segment just as a slash does, and the segment is tested before the
    // loop returns, so a final ".." counts: "a/.." is found, "a/..b" is not, as its segment has
    // three characters.
    for (const char *p = path;; p++) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
            if (p - segment == 2 && segment[0] == '.' && segment[1] == '.') return true;
            if (*p == '\0') return false;
            segment = p + 1;
        }
    }
}

// The open flags of a mode string, or -1.
int32_t prv_mode_flags(const char *mode) {
    if (mode == nullptr) {
        OV_LOGE("Invalid file mode");
        return -1;
    }
    // At most three characters pass, so the copy below stays terminated and can be indexed up to 2
    // even for a one-letter or empty mode.
    size_t length = strnlen(mode, kModeSize);
    if (length >= kModeSize) {
        OV_LOGE("Invalid file mode");
        return -1;
    }
    char copy[kModeSize] = {};
    memcpy(copy, mode, length);
    // The plus may stand before or after the b: "r+b" matches at index 1, "rb+" at index 2.
    bool plus = copy[1] == '+' || (copy[1] == 'b' && copy[2] == '+');
    switch (copy[0]) {
    case 'r':
        // "r+" also asks for creation, so a missing file need not make the open fail.
        return plus ? (O_RDWR | O_CREAT) : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        OV_LOGE("invalid open mode:%s", copy);
        return -1;
    }
}

// "/mnt/assets/" and the path in a new port block of 256 bytes, or none.
char *prv_create_asset_path(const char *path, int32_t *status) {
    char *joined = (char *)Ov_Tolvaport_Malloc(kOvJsFsPathSize);
    if (joined == nullptr) {
        // A status that already holds an error becomes -1 when no path can be made; 0 is left
        // alone, and callers without a status pass null.
        if (status && *status != 0) *status = -1;
        return nullptr;
    }
    int n = snprintf(joined, kOvJsFsPathSize, "%s%s", kOvJsFsAssetFolder, path);
    // The folder takes 12 characters and the terminator one, so a path of up to 243 bytes fits in
    // 256; a longer one is refused, not cut, since a cut path could name another file.
    if (n < 0 || (size_t)n >= kOvJsFsPathSize) {
        OV_LOGE("%s: %s + %s length exceeds max path length", "prv_create_asset_path",
                kOvJsFsAssetFolder, path);
        Ov_Tolvaport_Free(joined);
        if (status && *status != 0) *status = -1;
        return nullptr;
    }
    return joined;
}

void prv_show_invalid_path() {
    if (!Ovpub_DeveloperBridge_IsInitialized()) return;
    char text[kInvalidPathText];
    snprintf(text, sizeof text, "Invalid path.  Try \"%s\" or \"%s\"", "/private/data/",
             "/mnt/assets/resources/");
    OvDevBridgeConsoleMessage message = {};
    message.from_host = 1;
    message.kind = kOvDevBridgeConsoleWarn;
    message.message = text;
    (void)Ovpub_DeveloperBridge_SendConsoleMessage(&message);
}

} // namespace

int32_t Ov_Tolvaport_Fs_Open(const char *path, const char *mode) {
    int32_t flags = prv_mode_flags(mode);
    if (flags < 0) return -1;
    int32_t fd = Ovpub_File_open_mode(path, (uint32_t)flags, kFileMode);
    if (fd > 0) return fd;
    int32_t status = fd;
    char *asset = prv_create_asset_path(path, &status);
    // Without a joined path the result of the first try stands.
    if (asset == nullptr) return fd;
    fd = Ovpub_File_open_mode(asset, (uint32_t)flags, kFileMode);
    Ov_Tolvaport_Free(asset);
    return fd;
}

int32_t Ov_Tolvaport_Fs_Close(int32_t fd) {
    return Ovpub_File_close(fd);
}

int64_t Ov_Tolvaport_Fs_Read(void *buffer, size_t size, size_t count, int32_t fd) {
    size_t total = size * count;
    // The public read takes a 32-bit size, so a larger request is refused before the cast could
    // shorten it.
    if (total > UINT32_MAX) return -1;
    return Ovpub_File_read(fd, buffer, (uint32_t)total);
}

int64_t Ov_Tolvaport_Fs_Write(const void *data, size_t size, size_t count, int32_t fd) {
    size_t total = size * count;
    size_t written = 0;
    // Goes on after a partial write and stops at an error or at no progress. A failure shows as a
    // short count, never a negative one: 4 of 10 bytes taken, then an error, gives 4.
    while (written < total) {
        size_t rest = total - written;
        int64_t n = Ovpub_File_write(fd, (const uint8_t *)data + written,
                                     rest > UINT32_MAX ? UINT32_MAX : (uint32_t)rest);
        if (n < 0) OV_LOGE("Write failed");
        if (n <= 0) break;
        written += (size_t)n;
    }
    return (int64_t)written;
}

bool Ov_Tolvaport_Fs_Seek(int32_t fd, int32_t offset, int whence) {
    // Only a negative result counts as failure, so a seek to position 0 succeeds.
    return Ovpub_File_lseek(fd, offset, whence) < 0;
}

bool Ov_Tolvaport_Fs_Exists(const char *path) {
    if (Ovpub_File_exists(path)) return true;
    char *asset = prv_create_asset_path(path, nullptr);
    bool exists = asset && Ovpub_File_exists(asset);
    // Also reached when no path was made, so the port's free has to accept null.
    Ov_Tolvaport_Free(asset);
    return exists;
}

int32_t Ov_Tolvaport_Fs_Stat(const char *path, OvFileStat *out) {
    OvFileStat status = {};
    int32_t result = Ovpub_File_stat(path, &status);
    if (result != 0) {
        // The failed status goes in, so a path too long to join yields -1 in place of the first
        // error.
        char *asset = prv_create_asset_path(path, &result);
        if (asset) result = Ovpub_File_stat(asset, &status);
        Ov_Tolvaport_Free(asset);
    }
    // The caller's record is written only on success, and may be null when only the status
    // matters.
    if (result == 0 && out) *out = status;
    return result;
}

int32_t Ov_Tolvaport_Fs_Remove(const char *path) {
    return Ovpub_File_remove(path);
}

int32_t Ov_Tolvaport_Fs_Rename(const char *path, const char *new_path) {
    return Ovpub_File_rename(path, new_path);
}

uint32_t Ov_Tolvaport_Fs_ReadWholeFile(const char *path, uint8_t **out_buffer, uint32_t *out_size) {
    int32_t fd = Ov_Tolvaport_Fs_Open(path, "rb");
    if (Ov_Tolvaport_Fs_IsBadHandle(fd)) return kOvJsFsReadCannotOpen;
    OvFileStat status = {};
    // Asks the descriptor, not the path, because Open may have found the file among the assets.
    if (Ovpub_File_fstat(fd, &status) != 0) {
        Ov_Tolvaport_Fs_Close(fd);
        return kOvJsFsReadFailed;
    }
    // One byte more than the file holds, for the terminator: a 5-byte file gets 6 bytes, a zero at
    // index 5 and a reported size of 5. An empty file still gets a block.
    uint8_t *buffer = (uint8_t *)Ov_Tolvaport_Malloc((size_t)status.size + 1);
    if (buffer == nullptr) {
        Ov_Tolvaport_Fs_Close(fd);
        return kOvJsFsReadNoMemory;
    }
    int64_t n = Ov_Tolvaport_Fs_Read(buffer, 1, status.size, fd);
    Ov_Tolvaport_Fs_Close(fd);
    // A single read must deliver the whole file; a short one fails, and the caller's outputs stay
    // untouched.
    if (n != (int64_t)status.size) {
        Ov_Tolvaport_Free(buffer);
        return kOvJsFsReadFailed;
    }
    buffer[status.size] = 0;
    *out_buffer = buffer;
    *out_size = status.size;
    return kOvJsFsReadDone;
}

void Ov_Tolvaport_Fs_FreeBuffer(void *buffer) {
    Ov_Tolvaport_Free(buffer);
}

bool Ov_Tolvaport_Fs_IsListablePath(const char *path) {
    char resolved[kOvJsFsPathSize];
    uint32_t status = Ovpub_File_realpath(path, resolved, sizeof resolved);
    bool listable = false;
    if (status != 0) {
        OV_LOGE("Failed to resolve path: %s status:%u", path ? path : "", (unsigned)status);
    } else {
        listable = strncmp(resolved, kOvJsFsDataFolder, 13) == 0 ||
                   strncmp(resolved, kOvJsFsResourceFolder, 21) == 0;
    }
    if (!listable) prv_show_invalid_path();
    return listable;
}

int32_t Ov_Tolvaport_Fs_Opendir(const char *path) {
    if (!Ov_Tolvaport_Fs_IsListablePath(path)) {
        OV_LOGE("opendir not supported for path: \"%s\"", path ? path : "");
        return -1;
    }
    int32_t id = Ovpub_File_opendir(path);
    // Unlike file descriptors, a directory id of 0 is accepted.
    if (id < 0) OV_LOGE("opendir failed with error: %d for: \"%s\"", (int)id, path);
    return id;
}

char *Ov_Tolvaport_Fs_Readdir(int32_t dir_id) {
    OvPubFileDirEntry entry;
    while (true) {
        OvPubFileDirEntry *out = nullptr;
        int32_t status = Ovpub_File_readdir(dir_id, &entry, &out);
        if (status != 0) {
            OV_LOGE("Readdir failed with: %d for dir_id: %d", (int)status, (int)dir_id);
            return nullptr;
        }
        // Null is returned for the end, a failed read and lack of memory alike; only the failed
        // read is logged.
        if (out == nullptr) return nullptr;
        if (strcmp(out->name, ".") == 0 || strcmp(out->name, "..") == 0) continue;
        size_t length = strnlen(out->name, sizeof out->name - 1);
        char *name = (char *)Ov_Tolvaport_Malloc(length + 1);
        if (name == nullptr) return nullptr;
        memcpy(name, out->name, length);
        name[length] = '\0';
        return name;
    }
}

int32_t Ov_Tolvaport_Fs_Closedir(int32_t dir_id) {
    return Ovpub_File_closedir(dir_id);
}

bool Ov_Tolvaport_Fs_IsBadHandle(int32_t fd) {
    return fd <= 0;
}

int32_t Ov_Tolvaport_Fs_ResetHandle() {
    return -1;
}

bool Ov_Tolvaport_Fs_IsAppPath(const char *path, bool for_read) {
    if (path == nullptr) return false;
    bool allowed = false;
    char device[kOvJsFsPathSize];
    // ".." is looked for in the path as given, before resolving, so "/private/data/../data/x" is
    // refused although it leads back inside.
    if (!prv_has_parent_segment(path) && Ovpub_File_realpath(path, device, sizeof device) == 0) {
        allowed = prv_in_folder(device, kOvJsFsDataFolder) ||
                  (for_read && prv_in_folder(device, kOvJsFsAssetFolder));
        // The file system refuses a mapping whose symbolic links lead out of the folder; such a
        // path is refused here already, so no operation can follow it.
        char host[kOvVfsPathSize];
        // Only the status of the mapping counts; the host path is not used.
        if (allowed && Ov_Vfs_MapPathWithOverlay(device, host, nullptr) != 0) allowed = false;
    }
    if (!allowed) OV_LOGE("Refused path outside the app's folders: \"%s\"", path);
    return allowed;
}

bool Ov_Tolvaport_Fs_IsMovablePath(const char *path) {
    if (!Ov_Tolvaport_Fs_IsAppPath(path, false)) return false;
    char device[kOvJsFsPathSize];
    // Resolved again because IsAppPath returns only its verdict.
    if (Ovpub_File_realpath(path, device, sizeof device) != 0) return false;
    size_t length = strlen(device);
    while (length > 0 && device[length - 1] == '/') length--;
    // With trailing slashes dropped, "/private/data/" has 13 characters like the folder and is
    // refused, while "/private/data/x" is longer and passes.
    bool folder_itself =
        length == strlen(kOvJsFsDataFolder) && strncmp(device, kOvJsFsDataFolder, length) == 0;
    if (folder_itself) OV_LOGE("Refused to move or remove the app's data folder");
    return !folder_itself;
}
