// File utilities over the device file system: whole files, folders, copies and file regions.
#pragma once

#include <cstdint>
#include <cstdio>

// Status codes of the copy operations, beside the common ones.
enum eOvUtilFileStatus : uint32_t {
    kov_file_source_open_failed = 2849, // the source cannot be opened
    kov_file_target_failed = 2850, // the target cannot be opened or written, or the source failed
};

// Whole files and folders (device paths, raw access).
uint32_t OvUtil_FileSystem_ReadFile(const char *path, void *buffer, uint32_t length);
uint32_t OvUtil_FileSystem_WriteFile(const char *path, const void *data, uint32_t length);
// 0 with the size, or the failing status call's result.
int32_t OvUtil_FileSystem_GetFileSize(const char *path, uint64_t *out_size);
int32_t OvUtil_FileSystem_GetFdSize(int fd, uint64_t *out_size);
int32_t OvUtil_FileSystem_GetStreamSize(FILE *stream, uint64_t *out_size);
bool OvUtil_FileSystem_Exists(const char *path);
bool OvUtil_FileSystem_IsDirectory(const char *path);
uint32_t OvUtil_File_EnsureDir(const char *folder);
// Makes sure the folder of a file path exists.
uint32_t OvUtil_FileSystem_EnsureDirectory(const char *file_path);
// Creates every missing folder along the path below the host root; 0, 1 for null, 3 when a folder
// could not be made.
uint32_t OvUtil_File_MkdirP(const char *path, uint32_t mode);
// The same for a host path.
uint32_t OvUtil_File_MkdirHostPath(const char *host_path);
// True when the file (and its attributes) were removed.
bool OvUtil_FileSystem_Delete(const char *path);
uint32_t OvUtil_File_RemoveRecursive(const char *path);
uint32_t OvUtil_File_RemoveWithParents(const char *path);
uint32_t OvUtil_File_CopyHost(const char *host_path, const char *host_target_path);

// Regions of open host streams: 0, 2 without memory, 3 for a null stream or an I/O failure (and,
// for the compare, a difference). Every copy and fill writes exactly the asked length.
uint32_t OvUtil_File_CopyRegion(FILE *source, uint32_t source_offset, uint32_t length, FILE *target,
                                uint32_t target_offset);
uint32_t OvUtil_File_CompareRegion(FILE *source, uint32_t source_offset, uint32_t length,
                                   FILE *other, uint32_t other_offset);
uint32_t OvUtil_File_ReadAt(FILE *stream, uint32_t offset, uint32_t length, void *buffer);
uint32_t OvUtil_File_ZeroFill(FILE *stream, uint32_t offset, uint32_t length);

// The buffers of the region operations come from the system's scratch allocator; the start-up
// registers it, and until then they are plain heap blocks.
typedef void *(*tOvUtilFileScratchAlloc)(uint32_t size);
typedef uint32_t (*tOvUtilFileScratchFree)(void *memory);
void OvUtil_File_SetScratchAllocator(tOvUtilFileScratchAlloc alloc, tOvUtilFileScratchFree release);
