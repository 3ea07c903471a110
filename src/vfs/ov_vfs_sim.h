// Device file system: device paths mapped onto host folders, with access classes per prefix.
#pragma once

#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

// Device and host paths kept by the file system: 255 characters and a terminator.
constexpr uint32_t kOvVfsPathSize = 256;

// What a device prefix allows the checked operations to do.
enum eOvVfsAccessClass : uint16_t {
    kov_vfs_read_only = 0,
    kov_vfs_write_only = 1,
    kov_vfs_read_write = 2,
    kov_vfs_no_access = 3, // a device path that no row serves
};

// The view of one process: where its relative paths start and where its own folders lie.
struct OvVfsThreadRecord {
    char current_dir[kOvVfsPathSize]; // a device path such as "/private/data/"
    char app_folder[kOvVfsPathSize];  // a host folder below the root such as "apps/7/"; empty: none
};

// One row of the prefix table.
struct OvVfsPrefix {
    const char *device_prefix;
    const char *host_folder; // below the root, or below the process's app folder when per_app
    uint8_t per_app;
    uint8_t reserved;
    uint8_t access_class;
};

// Set-up and paths.
// Fixes the host root (first call only), sets the calling process's view and creates the host
// folders of the shared rows, and of the per-app rows when an app folder is given.
void Ov_Vfs_Init(const char *app_folder, const char *current_dir);
// Sets (or, with null, clears) the second root that serves files missing under the host root.
// Answers the overlay root now in force ("" for none).
const char *Ov_Vfs_SetOverlayRoot(const char *folder);
void Ov_Vfs_GetHostRoot(char *out /* kOvVfsPathSize */);
void Ov_Vfs_NormalizePath(char *path);
// 0, 1 for a null argument, 2 when the absolute form does not fit (the out text is then empty).
uint32_t Ov_Vfs_MakeAbsolute(const char *device_path, char *out /* kOvVfsPathSize */);
// The absolute, normalised device path in out, or null when it does not fit.
char *Ov_Vfs_GetDevicePath(const char *device_path, char *out /* kOvVfsPathSize */);
// Maps a device path below a root. The host path (when asked) is empty when the path matches no
// row or resolves outside its row's folder. Answers 0 when a host path was found (or, without an
// out host path, when a row matched), else -1.
int32_t Ov_Vfs_MapPath(const char *root, const char *device_path, char *out_host,
                       uint16_t *out_class);
// Maps below the host root; falls back to the overlay when the host file is not readable and the
// overlay's is.
int32_t Ov_Vfs_MapPathWithOverlay(const char *device_path, char *out_host, uint16_t *out_class);
// Root 0 is the host root, 1 the overlay; 0 when the mapped host path passes access(mode).
int32_t Ov_Vfs_ResolveInRoot(const char *device_path, uint32_t root_index, int mode, char *out_host,
                             uint16_t *out_class);

// Raw operations for system code: no access class check.
FILE *Ov_Vfs_Fopen(const char *path, const char *mode);
int Ov_Vfs_Open(const char *path, int flags, mode_t mode);
DIR *Ov_Vfs_Opendir(const char *path);
int Ov_Vfs_Mkdir(const char *path, mode_t mode);
int Ov_Vfs_Rename(const char *path, const char *new_path);
int Ov_Vfs_Remove(const char *path);
int Ov_Vfs_Unlink(const char *path);
int Ov_Vfs_Rmdir(const char *path);
int Ov_Vfs_Stat(const char *path, struct stat *st);
int Ov_Vfs_Fstat(int fd, struct stat *st);

// Checked operations for app-visible access: a refusal sets EACCES and answers -1 or null.
FILE *Ov_Vfs_CheckedFopen(const char *path, const char *mode);
int Ov_Vfs_CheckedOpen(const char *path, int flags, mode_t mode);
DIR *Ov_Vfs_CheckedOpendir(const char *path);
int Ov_Vfs_CheckedMkdir(const char *path, mode_t mode);
int Ov_Vfs_CheckedRename(const char *path, const char *new_path);
int Ov_Vfs_CheckedRemove(const char *path);
int Ov_Vfs_CheckedUnlink(const char *path);
int Ov_Vfs_CheckedRmdir(const char *path);
int Ov_Vfs_CheckedStat(const char *path, struct stat *st);
int Ov_Vfs_CheckedAccess(const char *path);

// The access a checked operation needs, and whether a class grants it.
enum eOvVfsNeed : uint8_t {
    kov_vfs_need_read = 0,
    kov_vfs_need_write = 1,
    kov_vfs_need_read_write = 2,
};
bool Ov_Vfs_ClassAllows(uint16_t access_class, uint8_t need);

// Copies a file between two device paths (both mapped with the overlay fallback): 0, or the
// copy status of OvUtil_File_CopyHost.
uint32_t Ov_Vfs_CopyFile(const char *path, const char *target_path);
