// The file port of the JavaScript runtime: open modes, the asset fallback, whole-file reads,
// listable and app-owned paths, over the public file interface.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vfs/ovpub_file_stub.h"

// The folders an app's scripts reach: its private data, and its read-only assets.
constexpr const char *kOvJsFsDataFolder = "/private/data";
constexpr const char *kOvJsFsAssetFolder = "/mnt/assets/";
constexpr const char *kOvJsFsResourceFolder = "/mnt/assets/resources";
constexpr size_t kOvJsFsPathSize = 256;

// Results of Ov_Tolvaport_Fs_ReadWholeFile.
enum : uint32_t {
    kOvJsFsReadDone = 0,
    kOvJsFsReadCannotOpen = 1,
    kOvJsFsReadNoMemory = 2,
    kOvJsFsReadFailed = 3,
};

// A descriptor (> 0), or a value <= 0 (-1 for a bad mode). A path that does not open as given
// is tried again below the app's assets.
int32_t Ov_Tolvaport_Fs_Open(const char *path, const char *mode);
int32_t Ov_Tolvaport_Fs_Close(int32_t fd);
// Bytes read (size x count asked), negative on failure.
int64_t Ov_Tolvaport_Fs_Read(void *buffer, size_t size, size_t count, int32_t fd);
// Bytes written, 0 to size x count.
int64_t Ov_Tolvaport_Fs_Write(const void *data, size_t size, size_t count, int32_t fd);
// True when the seek failed.
bool Ov_Tolvaport_Fs_Seek(int32_t fd, int32_t offset, int whence);
bool Ov_Tolvaport_Fs_Exists(const char *path);
// 0, or the status of the public stat; both with the asset fallback.
int32_t Ov_Tolvaport_Fs_Stat(const char *path, OvFileStat *out);
int32_t Ov_Tolvaport_Fs_Remove(const char *path);
int32_t Ov_Tolvaport_Fs_Rename(const char *path, const char *new_path);
// The whole file in a port block of size + 1 bytes (terminated), freed with FreeBuffer.
uint32_t Ov_Tolvaport_Fs_ReadWholeFile(const char *path, uint8_t **out_buffer, uint32_t *out_size);
void Ov_Tolvaport_Fs_FreeBuffer(void *buffer);
// Below "/private/data" or "/mnt/assets/resources"; a refused path is shown on the developer
// bridge with the two folders to try.
bool Ov_Tolvaport_Fs_IsListablePath(const char *path);
int32_t Ov_Tolvaport_Fs_Opendir(const char *path);
// The next entry name other than "." and ".." (a port block), or none at the end.
char *Ov_Tolvaport_Fs_Readdir(int32_t dir_id);
int32_t Ov_Tolvaport_Fs_Closedir(int32_t dir_id);
// A descriptor is valid only above 0.
bool Ov_Tolvaport_Fs_IsBadHandle(int32_t fd);
int32_t Ov_Tolvaport_Fs_ResetHandle();
// Whether a script may use the path: inside the app's private data folder, or (for reads) its
// assets; never through "..", and never where a symbolic link leads out of those folders.
bool Ov_Tolvaport_Fs_IsAppPath(const char *path, bool for_read);
// An app path that may be removed or renamed: inside the data folder, not the folder itself
// (removing it would leave the app nowhere to write until its next start).
bool Ov_Tolvaport_Fs_IsMovablePath(const char *path);
