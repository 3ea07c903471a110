// File utilities over the device file system: whole files, folders, copies and file regions.
#include "vfs/ovutil_filesystem_sim.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_path.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"

namespace {

// Folder texts handled here are device paths of at most 1023 characters.
constexpr size_t kFolderPathSize = 1024;
// The recursive removal keeps at most this many folders open at once.
constexpr int kRemoveOpenFolders = 10;
constexpr size_t kCopyHostPiece = 512;
constexpr uint32_t kRegionCopyPiece = 16384;
constexpr uint32_t kRegionComparePiece = 8192;
constexpr uint32_t kZeroFillPiece = 16384;

void *prv_heap_alloc(uint32_t size) {
    return malloc(size);
}
uint32_t prv_heap_free(void *memory) {
    free(memory);
    return kov_ok;
}

tOvUtilFileScratchAlloc s_scratch_alloc = prv_heap_alloc;
tOvUtilFileScratchFree s_scratch_free = prv_heap_free;

// nftw gives its callback no user value; one removal walks at a time per thread.
thread_local bool t_remove_failed;

int prv_remove_entry(const char *host_path, const struct stat *, int, struct FTW *) {
    if (remove(host_path) != 0) {
        printf("Failed to remove %s during recursive rm: %s\n", host_path, strerror(errno));
        t_remove_failed = true;
        return 1;
    }
    return 0;
}

// Maps below the host root alone: folders are made where new files go.
bool prv_map_main(const char *path, char *host) {
    char root[kOvVfsPathSize];
    Ov_Vfs_GetHostRoot(root);
    return Ov_Vfs_MapPath(root, path, host, nullptr) == 0;
}

bool prv_seek(FILE *stream, uint32_t offset) {
    return fseek(stream, (long)offset, SEEK_SET) == 0;
}

} // namespace

void OvUtil_File_SetScratchAllocator(tOvUtilFileScratchAlloc alloc,
                                     tOvUtilFileScratchFree release) {
    s_scratch_alloc = alloc ? alloc : prv_heap_alloc;
    s_scratch_free = release ? release : prv_heap_free;
}

uint32_t OvUtil_FileSystem_ReadFile(const char *path, void *buffer, uint32_t length) {
    int fd = Ov_Vfs_Open(path, O_RDONLY, 0);
    if (fd < 0) {
        OV_LOGI("Could not open file \"%s\" for read. Error=%d", path, errno);
        return kov_not_found;
    }
    uint32_t done = 0;
    while (done < length) {
        ssize_t got = read(fd, (char *)buffer + done, length - done);
        if (got <= 0) {
            OV_LOGI("Could not read file \"%s\"", path);
            break;
        }
        done += (uint32_t)got;
    }
    if (close(fd) != 0) OV_LOGI("Could not close file \"%s\"", path);
    return done == length ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t OvUtil_FileSystem_WriteFile(const char *path, const void *data, uint32_t length) {
    sOvUtilFileReplace replace;
    if (OvUtil_File_ReplaceBegin(&replace, path) != kov_ok) {
        OV_LOGI("Could not open file \"%s\" for write. Error=%d", path, errno);
        return kov_fail;
    }
    if (length > 0 && OvUtil_File_ReplaceWrite(&replace, data, length) != kov_ok)
        OV_LOGI("Could not write to file \"%s\"", path);
    if (OvUtil_File_ReplaceCommit(&replace) != kov_ok) {
        OV_LOGI("Could not replace file \"%s\"", path);
        return kov_fail;
    }
    return kov_ok;
}

uint32_t OvUtil_File_ReplacePrepare(sOvUtilFileReplace *replace, const char *path) {
    if (!replace || !path) return kov_invalid_param;
    *replace = sOvUtilFileReplace{};
    // New state always goes below the host root, never into the overlay that may serve the
    // old file.
    if (!prv_map_main(path, replace->host_path) || !replace->host_path[0]) return kov_fail;
    const char *slash = strrchr(replace->host_path, '/');
    const char *name = slash ? slash + 1 : replace->host_path;
    if (!*name) return kov_fail;
    int written = snprintf(replace->temp_host_path, sizeof replace->temp_host_path, "%.*s.%s.tmp",
                           (int)(name - replace->host_path), replace->host_path, name);
    if (written < 0 || (size_t)written >= sizeof replace->temp_host_path) return kov_no_mem;
    return kov_ok;
}

uint32_t OvUtil_File_ReplaceOpen(sOvUtilFileReplace *replace) {
    if (!replace || !replace->temp_host_path[0] || replace->stream) return kov_invalid_param;
    replace->failed = 0;
    replace->stream = fopen(replace->temp_host_path, "wb");
    return replace->stream ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t OvUtil_File_ReplaceBegin(sOvUtilFileReplace *replace, const char *path) {
    uint32_t status = OvUtil_File_ReplacePrepare(replace, path);
    return status == kov_ok ? OvUtil_File_ReplaceOpen(replace) : status;
}

uint32_t OvUtil_File_ReplaceWrite(sOvUtilFileReplace *replace, const void *data, uint32_t length) {
    if (!replace || !replace->stream || (length > 0 && !data)) return kov_invalid_param;
    if (length > 0 && fwrite(data, 1, length, replace->stream) != length) replace->failed = 1;
    return replace->failed ? (uint32_t)kov_fail : (uint32_t)kov_ok;
}

uint32_t OvUtil_File_ReplaceWriteAt(sOvUtilFileReplace *replace, uint64_t offset, const void *data,
                                    uint32_t length) {
    if (!replace || !replace->stream) return kov_invalid_param;
    if (offset > (uint64_t)LONG_MAX || fseek(replace->stream, (long)offset, SEEK_SET) != 0) {
        replace->failed = 1;
        return kov_fail;
    }
    return OvUtil_File_ReplaceWrite(replace, data, length);
}

uint32_t OvUtil_File_ReplaceCommit(sOvUtilFileReplace *replace) {
    if (!replace || !replace->stream) return kov_invalid_param;
    // A failed flush or close may mean the data never reached the file.
    bool ok = !replace->failed && fflush(replace->stream) == 0;
    if (fclose(replace->stream) != 0) ok = false;
    replace->stream = nullptr;
    if (ok && rename(replace->temp_host_path, replace->host_path) != 0) ok = false;
    if (!ok) remove(replace->temp_host_path);
    return ok ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

void OvUtil_File_ReplaceAbort(sOvUtilFileReplace *replace) {
    if (!replace || !replace->stream) return;
    fclose(replace->stream);
    replace->stream = nullptr;
    remove(replace->temp_host_path);
}

int32_t OvUtil_FileSystem_GetFileSize(const char *path, uint64_t *out_size) {
    OV_ASSERT_FATAL(out_size != nullptr);
    struct stat st;
    int result = Ov_Vfs_Stat(path, &st);
    if (result != 0) return result;
    *out_size = (uint64_t)st.st_size;
    return 0;
}

int32_t OvUtil_FileSystem_GetFdSize(int fd, uint64_t *out_size) {
    OV_ASSERT_FATAL(out_size != nullptr);
    struct stat st;
    int result = Ov_Vfs_Fstat(fd, &st);
    if (result != 0) return result;
    *out_size = (uint64_t)st.st_size;
    return 0;
}

int32_t OvUtil_FileSystem_GetStreamSize(FILE *stream, uint64_t *out_size) {
    OV_ASSERT_FATAL(out_size != nullptr);
    if (!stream) return -1;
    return OvUtil_FileSystem_GetFdSize(fileno(stream), out_size);
}

bool OvUtil_FileSystem_Exists(const char *path) {
    struct stat st;
    return Ov_Vfs_Stat(path, &st) == 0;
}

bool OvUtil_FileSystem_IsDirectory(const char *path) {
    DIR *dir = Ov_Vfs_Opendir(path);
    if (!dir) return false;
    closedir(dir);
    return true;
}

uint32_t OvUtil_File_EnsureDir(const char *folder) {
    if (!folder) return kov_invalid_param;
    // Looked for under the host root only: a folder that only the overlay has is made under the
    // host root too, where new files go.
    char host[kOvVfsPathSize];
    struct stat st;
    if (prv_map_main(folder, host) && stat(host, &st) == 0 && S_ISDIR(st.st_mode)) {
        return kov_ok;
    }
    return OvUtil_File_MkdirP(folder, 0);
}

uint32_t OvUtil_FileSystem_EnsureDirectory(const char *file_path) {
    if (!file_path) return kov_invalid_param;
    char folder[kFolderPathSize];
    uint32_t status = OvUtil_Path_GetDirectory(file_path, folder, sizeof folder);
    if (status != kov_ok) return status;
    return OvUtil_File_EnsureDir(folder);
}

uint32_t OvUtil_File_MkdirHostPath(const char *host_path) {
    if (!host_path || !*host_path) return kov_fail;
    std::string path = host_path;
    for (size_t i = 1; i <= path.size(); i++) {
        if (i < path.size() && path[i] != '/') continue;
        std::string part = path.substr(0, i);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return kov_fail;
    }
    struct stat st;
    return stat(host_path, &st) == 0 && S_ISDIR(st.st_mode) ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t OvUtil_File_MkdirP(const char *path, uint32_t) {
    if (!path) return kov_invalid_param;
    char host[kOvVfsPathSize];
    if (!prv_map_main(path, host)) return kov_fail;
    return OvUtil_File_MkdirHostPath(host);
}

bool OvUtil_FileSystem_Delete(const char *path) {
    return Ov_Vfs_Remove(path) == 0;
}

uint32_t OvUtil_File_RemoveRecursive(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    t_remove_failed = false;
    // Depth first, and without following symbolic links, so that nothing outside the tree goes.
    int result = nftw(host, prv_remove_entry, kRemoveOpenFolders, FTW_DEPTH | FTW_PHYS);
    if (result != 0 && !t_remove_failed) {
        printf("Failed to remove %s during recursive rm: %s\n", host, strerror(errno));
    }
    return result == 0 ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t OvUtil_File_RemoveTree(const char *path) {
    if (!OvUtil_FileSystem_Exists(path)) return kov_ok;
    return OvUtil_File_RemoveRecursive(path);
}

uint32_t OvUtil_File_RemoveWithParents(const char *path) {
    if (!path) return kov_invalid_param;
    size_t length = OvUtil_String_Nlen(path, kFolderPathSize);
    if (length == 0 || length >= kFolderPathSize) return kov_invalid_handle;
    char current[kOvVfsPathSize];
    if (Ov_Vfs_MakeAbsolute(path, current) != kov_ok) return kov_invalid_handle;
    length = strlen(current);
    if (length > 1 && current[length - 1] == '/') current[length - 1] = '\0';
    while (current[0] != '\0') {
        if (Ov_Vfs_Remove(current) != 0) return kov_fail;
        char *slash = strrchr(current, '/');
        if (!slash) break;
        *slash = '\0';
    }
    return kov_ok;
}

uint32_t OvUtil_File_CopyHost(const char *host_path, const char *host_target_path) {
    FILE *source = fopen(host_path, "rb");
    if (!source) return kov_file_source_open_failed;
    FILE *target = fopen(host_target_path, "wb");
    if (!target) {
        fclose(source);
        return kov_file_target_failed;
    }
    uint32_t status = kov_ok;
    char piece[kCopyHostPiece];
    for (;;) {
        size_t got = fread(piece, 1, sizeof piece, source);
        if (got > 0 && fwrite(piece, 1, got, target) != got) {
            status = kov_file_target_failed;
            break;
        }
        if (got < sizeof piece) break;
    }
    if (ferror(source)) status = kov_file_target_failed;
    fclose(source);
    if (fclose(target) != 0) status = kov_file_target_failed;
    return status;
}

uint32_t OvUtil_File_CopyRegion(FILE *source, uint32_t source_offset, uint32_t length, FILE *target,
                                uint32_t target_offset) {
    if (!source || !target) return kov_fail;
    if (!prv_seek(source, source_offset) || !prv_seek(target, target_offset)) return kov_fail;
    if (length == 0) return kov_ok;
    char *buffer = (char *)s_scratch_alloc(kRegionCopyPiece);
    if (!buffer) return kov_no_mem;
    uint32_t status = kov_ok;
    uint32_t remaining = length;
    while (remaining > 0) {
        // Never more than is left, so the target gets exactly the asked length and nothing of
        // the bytes that follow in the source.
        uint32_t want = remaining < kRegionCopyPiece ? remaining : kRegionCopyPiece;
        size_t got = fread(buffer, 1, want, source);
        if (got == 0 || fwrite(buffer, 1, got, target) != got) {
            status = kov_fail;
            break;
        }
        remaining -= (uint32_t)got;
    }
    s_scratch_free(buffer);
    return status;
}

uint32_t OvUtil_File_CompareRegion(FILE *source, uint32_t source_offset, uint32_t length,
                                   FILE *other, uint32_t other_offset) {
    if (!source || !other) return kov_fail;
    if (!prv_seek(source, source_offset) || !prv_seek(other, other_offset)) return kov_fail;
    if (length == 0) return kov_ok;
    char *mine = (char *)s_scratch_alloc(kRegionComparePiece);
    char *theirs = (char *)s_scratch_alloc(kRegionComparePiece);
    uint32_t status = kov_ok;
    if (!mine || !theirs) status = kov_no_mem;
    uint32_t remaining = length;
    while (status == kov_ok && remaining > 0) {
        uint32_t want = remaining < kRegionComparePiece ? remaining : kRegionComparePiece;
        size_t got = fread(mine, 1, want, source);
        size_t got_other = fread(theirs, 1, want, other);
        if (got == 0 || got != got_other || memcmp(mine, theirs, got) != 0)
            status = kov_fail;
        else
            remaining -= (uint32_t)got;
    }
    if (mine) s_scratch_free(mine);
    if (theirs) s_scratch_free(theirs);
    return status;
}

uint32_t OvUtil_File_ReadAt(FILE *stream, uint32_t offset, uint32_t length, void *buffer) {
    if (!stream || (length > 0 && !buffer)) return kov_fail;
    if (!prv_seek(stream, offset)) return kov_fail;
    return fread(buffer, 1, length, stream) == length ? (uint32_t)kov_ok : (uint32_t)kov_fail;
}

uint32_t OvUtil_File_ZeroFill(FILE *stream, uint32_t offset, uint32_t length) {
    if (!stream || !prv_seek(stream, offset)) return kov_fail;
    if (length == 0) return kov_ok;
    char *zeros = (char *)s_scratch_alloc(kZeroFillPiece);
    if (!zeros) return kov_no_mem;
    memset(zeros, 0, kZeroFillPiece);
    uint32_t status = kov_ok;
    uint32_t remaining = length;
    while (remaining > 0) {
        // The fill ends at the region's end, never in the bytes after it.
        uint32_t piece = remaining < kZeroFillPiece ? remaining : kZeroFillPiece;
        if (fwrite(zeros, 1, piece, stream) != piece) {
            status = kov_fail;
            break;
        }
        remaining -= piece;
    }
    s_scratch_free(zeros);
    return status;
}
