// Public file interface for apps: files and directories by device path, closed together at app end.
#pragma once

#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>

// The status record given to callers: only the size and the modification time are filled.
struct OvFileStat {
    uint64_t reserved0[3];
    uint32_t size; // the low 32 bits of the host size
    uint8_t reserved1[16];
    uint32_t mtime; // seconds since 1970
    uint32_t reserved2;
};

// One node of the list of everything opened through this interface, newest first.
struct OvPubFileHandle {
    OvPubFileHandle *next;
    int32_t fd;   // the descriptor, or the directory id
    uint8_t kind; // 0 file, 1 directory
    DIR *dir;
    uint32_t owner; // the process that opened it
};

// The caller's directory entry record: only the name is filled.
struct OvPubFileDirEntry {
    char name[256];
};

// The entry handed to the callback of the merged directory walk.
struct OvPubFileWalkEntry {
    uint8_t kind;         // 1
    char directory[1024]; // the listed device directory without a leading "/system" or "/media"
    char name[1024];
    struct stat status; // the entry's host status
};
typedef bool (*tOvPubFileWalkCallback)(const OvPubFileWalkEntry *entry, void *user_data);

// Descriptors and directory ids that an app passes in must be ones it opened here; system
// processes may pass any descriptor. Failures answer -1 with errno set unless stated.
int32_t Ovpub_File_open_mode(const char *path, uint32_t flags, uint32_t mode);
int32_t Ovpub_File_open(const char *path, uint32_t flags);
int64_t Ovpub_File_read(int32_t fd, void *buffer, uint32_t size);
int64_t Ovpub_File_write(int32_t fd, const void *data, uint32_t length);
int64_t Ovpub_File_lseek(int32_t fd, int32_t offset, int whence);
int32_t Ovpub_File_close(int32_t fd);
// Closes everything the calling app opened here (for a system process: everything).
int32_t Ovpub_File_close_all();
int32_t Ovpub_File_stat(const char *path, OvFileStat *out);
int32_t Ovpub_File_fstat(int32_t fd, OvFileStat *out);
bool Ovpub_File_exists(const char *path);
int32_t Ovpub_File_rename(const char *path, const char *new_path);
int32_t Ovpub_File_remove(const char *path);
int32_t Ovpub_File_copy(const char *path, const char *target_path);
// The absolute, normalised device path: 0, or 7 when it does not fit.
uint32_t Ovpub_File_realpath(const char *path, char *out, uint32_t size);
// A directory id 0 to 4, or -1.
int32_t Ovpub_File_opendir(const char *path);
// Always 0; the out entry is null at the end or for an id that is not open.
int32_t Ovpub_File_readdir(int32_t dir_id, OvPubFileDirEntry *entry, OvPubFileDirEntry **out_entry);
int32_t Ovpub_File_closedir(int32_t dir_id);
// Folder operations inside the caller's writable folders: 0 or -1.
int32_t Ovpub_File_mkdir(const char *path, uint32_t mode);
int32_t Ovpub_File_mkdir_r(const char *path);
int32_t Ovpub_File_rm_r(const char *path);
// Lists a device directory under both roots in name order (a name in both: the overlay's entry).
int32_t Ovpub_File_scandir(const char *directory, tOvPubFileWalkCallback callback, void *user_data);
