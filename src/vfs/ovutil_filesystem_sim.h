// File utilities over the device file system: whole files, folders, copies and file regions.
#pragma once

#include <cstdint>
#include <cstdio>

#include "vfs/ov_vfs_sim.h"

// Status codes of the copy operations, beside the common ones.
enum eOvUtilFileStatus : uint32_t {
    kov_file_source_open_failed = 2849, // the source cannot be opened
    kov_file_target_failed = 2850, // the target cannot be opened or written, or the source failed
};

// Whole files and folders (device paths, raw access).
uint32_t OvUtil_FileSystem_ReadFile(const char *path, void *buffer, uint32_t length);
// Replaces the whole file (see sOvUtilFileReplace): 0, or 3 with the old file left as it was.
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
// The same, where a tree that is not there counts as removed.
uint32_t OvUtil_File_RemoveTree(const char *path);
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

// A state file replaced whole: the new contents go to a temporary file beside it (".<name>.tmp"
// in the same folder, below the host root) and the commit renames that over the old file, so a
// kill at any moment leaves the old file or the new one, never a torn one. The temporary name is
// fixed per file: writers of one file serialise, and a file left by a kill is overwritten by
// the next replacement. Folder listings skip the name by its leading dot.
struct sOvUtilFileReplace {
    FILE *stream;   // the temporary file; null when not begun or already ended
    uint8_t failed; // a write failed: the commit refuses and removes the temporary file
    char host_path[kOvVfsPathSize];
    char temp_host_path[kOvVfsPathSize];
};
// 0 with the temporary file open; 1 for null arguments, 2 for a path that does not fit, 3 when
// the path maps nowhere or the temporary file cannot be made.
uint32_t OvUtil_File_ReplaceBegin(sOvUtilFileReplace *replace, const char *path);
// The two halves of Begin, for a file replaced often: Prepare maps the paths once (same results
// but 3 only for a path that maps nowhere), and each replacement copies the prepared record and
// opens it (0, or 3 when the temporary file cannot be made).
uint32_t OvUtil_File_ReplacePrepare(sOvUtilFileReplace *replace, const char *path);
uint32_t OvUtil_File_ReplaceOpen(sOvUtilFileReplace *replace);
// Writes at the end, or at an offset (a gap reads back as zeros); 0, or 3 (and the replacement
// fails) when fewer bytes were written.
uint32_t OvUtil_File_ReplaceWrite(sOvUtilFileReplace *replace, const void *data, uint32_t length);
uint32_t OvUtil_File_ReplaceWriteAt(sOvUtilFileReplace *replace, uint64_t offset, const void *data,
                                    uint32_t length);
// Flushes, closes and renames over the old file: 0, or 3 with the old file left as it was.
uint32_t OvUtil_File_ReplaceCommit(sOvUtilFileReplace *replace);
// Drops the temporary file; the old file stays.
void OvUtil_File_ReplaceAbort(sOvUtilFileReplace *replace);

// The buffers of the region operations come from the system's scratch allocator; the start-up
// registers it, and until then they are plain heap blocks.
typedef void *(*tOvUtilFileScratchAlloc)(uint32_t size);
typedef uint32_t (*tOvUtilFileScratchFree)(void *memory);
void OvUtil_File_SetScratchAllocator(tOvUtilFileScratchAlloc alloc, tOvUtilFileScratchFree release);
