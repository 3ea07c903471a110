// Public file interface for apps: files and directories by device path, closed together at app end.
#include "vfs/ovpub_file_stub.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_thread.h"

namespace {

// Gives apps file and directory access by device path and remembers who opened what. Opening calls
// go through the checked operations and push a node with the caller's process id onto one shared
// list; later calls look the descriptor or directory id up there, so an app reaches only its own
// handles while a system process is not held to the list's owners. The list and the directory id
// table change only under s_lock. Calls that run on raw paths, such as copying, recursive removal
// and the directory walk, check the access class first, and the walk merges the listings of both
// roots.
constexpr uint8_t kKindFile = 0;
constexpr uint8_t kKindDirectory = 1;
// Ids run from 0 to 4 and are shared by all processes, so at most five directories opened here can
// be open at once.
constexpr int32_t kDirIdCount = 5;
// Open bits that callers may pass; the rest of the host's flags are not for apps.
constexpr uint32_t kKeptOpenFlags = O_ACCMODE | O_APPEND | O_CREAT | O_TRUNC;
constexpr mode_t kDefaultFileMode = 0664;
// Longest host path the walk passes to stat, without its terminator.
constexpr size_t kWalkPathMax = 1023;

// The open list and the directory ids are shared by every thread that uses this interface.
std::mutex s_lock;
OvPubFileHandle *s_open_list;
// Indexed by directory id, which is also what a directory node keeps in its fd field.
bool s_dir_id_in_use[kDirIdCount];

uint32_t prv_pid() {
    return Ov_Vos_ProcessGetCurrentId();
}

// A system process sees the nodes of every owner; this decides lookups as well as what a close-all
// takes down.
bool prv_visible_to(const OvPubFileHandle *node, uint32_t pid) {
    return Ov_AppId_IsSystem(pid) || node->owner == pid;
}

// Caller holds s_lock.
OvPubFileHandle **prv_find(int32_t fd, uint8_t kind, uint32_t pid) {
    // Answers the link that points at the node, not the node, so a caller can unlink it without
    // knowing its predecessor, even at the head. The link holds only while s_lock is held. The
    // kind must match because directory id 3 and file descriptor 3 can both be open.
    for (OvPubFileHandle **link = &s_open_list; *link; link = &(*link)->next) {
        if ((*link)->fd == fd && (*link)->kind == kind && prv_visible_to(*link, pid)) return link;
    }
    return nullptr;
}

// Caller holds s_lock. The new node goes to the head, and the list owns it until a close call
// frees it.
void prv_push(int32_t fd, uint8_t kind, DIR *dir, uint32_t pid) {
    OvPubFileHandle *node = (OvPubFileHandle *)malloc(sizeof *node);
    OV_ASSERT_FATAL(node != nullptr);
    node->fd = fd;
    node->kind = kind;
    node->dir = dir;
    node->owner = pid;
    node->next = s_open_list;
    s_open_list = node;
}

// An app may use only descriptors it opened here; a system process may use any descriptor.
bool prv_may_use_fd(int32_t fd) {
    uint32_t pid = prv_pid();
    if (Ov_AppId_IsSystem(pid)) return true;
    // The lock is released on return, before the caller's read or write starts, so a blocking
    // transfer does not hold up other threads.
    std::lock_guard<std::mutex> guard(s_lock);
    if (prv_find(fd, kKindFile, pid)) return true;
    errno = EBADF;
    return false;
}

// Zeroes the whole record first, so fields not set here reach the app as 0. Size and time are
// narrowed to 32 bits.
void prv_fill_stat(const struct stat &st, OvFileStat *out) {
    memset(out, 0, sizeof *out);
    out->size = (uint32_t)st.st_size;
    out->mtime = (uint32_t)st.st_mtime;
}

bool prv_class_allows(const char *path, uint8_t need) {
    // Starts from no access, so a path for which the mapping sets no class is judged like one that
    // no row serves.
    uint16_t access_class = kov_vfs_no_access;
    Ov_Vfs_MapPathWithOverlay(path, nullptr, &access_class);
    if (Ov_Vfs_ClassAllows(access_class, need)) return true;
    errno = EACCES;
    return false;
}

// Strips whole path components only: with "/system", "/system/fonts" becomes "/fonts" and
// "/system" becomes "", but "/systems" stays as it is. The answer points into the directory text,
// so it lives only as long as that.
const char *prv_strip_prefix(const char *directory, const char *prefix) {
    size_t length = strlen(prefix);
    if (strncmp(directory, prefix, length) == 0 &&
        (directory[length] == '\0' || directory[length] == '/')) {
        return directory + length;
    }
    return directory;
}

// One root's sorted listing; absent when the directory does not exist there.
struct Listing {
    struct dirent **entries = nullptr;
    int count = 0;
    char host[kOvVfsPathSize] = {};
};

// A directory missing from this root counts as success with an empty listing, since the other root
// may have it. Any other error answers false.
bool prv_list_root(const char *directory, uint32_t root_index, Listing &listing) {
    if (Ov_Vfs_ResolveInRoot(directory, root_index, R_OK, listing.host, nullptr) != 0) {
        return errno == ENOENT || errno == ENOTDIR;
    }
    int count = scandir(listing.host, &listing.entries, nullptr, alphasort);
    if (count < 0) {
        // Back to null so that prv_free_listing can run on a failed listing.
        listing.entries = nullptr;
        return errno == ENOENT || errno == ENOTDIR;
    }
    listing.count = count;
    return true;
}

// Also works on a listing that was never filled: the count is 0 and free accepts null.
void prv_free_listing(Listing &listing) {
    for (int i = 0; i < listing.count; i++) free(listing.entries[i]);
    free(listing.entries);
}

// Reports one entry; false ends the walk.
bool prv_report(OvPubFileWalkEntry *record, const char *host_folder, const char *name,
                tOvPubFileWalkCallback callback, void *user_data) {
    snprintf(record->name, sizeof record->name, "%s", name);
    char host[kWalkPathMax + 2];
    int length = snprintf(host, sizeof host, "%s%c%s", host_folder, '/', name);
    // A name that cannot be joined or examined ends the walk, unless it begins with "..", in which
    // case it is passed over.
    bool skip_on_failure = strncmp(name, "..", 2) == 0;
    if (length < 0 || (size_t)length > kWalkPathMax) {
        errno = ENAMETOOLONG;
        return skip_on_failure;
    }
    if (stat(host, &record->status) != 0) return skip_on_failure;
    return callback(record, user_data);
}

} // namespace

int32_t Ovpub_File_open_mode(const char *path, uint32_t flags, uint32_t mode) {
    // Bits outside the mask are dropped silently rather than refused; O_EXCL, for instance, never
    // reaches the host.
    int fd = Ov_Vfs_CheckedOpen(path, (int)(flags & kKeptOpenFlags), (mode_t)mode);
    if (fd < 0) return fd;
    std::lock_guard<std::mutex> guard(s_lock);
    prv_push(fd, kKindFile, nullptr, prv_pid());
    return fd;
}

int32_t Ovpub_File_open(const char *path, uint32_t flags) {
    return Ovpub_File_open_mode(path, flags, kDefaultFileMode);
}

int64_t Ovpub_File_read(int32_t fd, void *buffer, uint32_t size) {
    // The 64-bit result keeps every 32-bit byte count apart from the -1 of a failure.
    return prv_may_use_fd(fd) ? read(fd, buffer, size) : -1;
}

int64_t Ovpub_File_write(int32_t fd, const void *data, uint32_t length) {
    return prv_may_use_fd(fd) ? write(fd, data, length) : -1;
}

int64_t Ovpub_File_lseek(int32_t fd, int32_t offset, int whence) {
    return prv_may_use_fd(fd) ? lseek(fd, offset, whence) : -1;
}

int32_t Ovpub_File_close(int32_t fd) {
    uint32_t pid = prv_pid();
    std::lock_guard<std::mutex> guard(s_lock);
    OvPubFileHandle **link = prv_find(fd, kKindFile, pid);
    // A system process may close a descriptor that has no node here; then there is nothing to
    // unlink below.
    if (!link && !Ov_AppId_IsSystem(pid)) {
        errno = EBADF;
        return -1;
    }
    // Closed and unlinked under one lock: the host may hand the same number to another thread's
    // open at once, and that thread must wait to push its node until the old one is gone. If the
    // close fails, the node stays listed.
    int result = close(fd);
    if (result != 0) return result;
    if (link) {
        OvPubFileHandle *node = *link;
        *link = node->next;
        free(node);
    }
    return 0;
}

// Closes every node visible to the caller, which for a system process means those of all owners.
// With nodes of processes 7, 9, 7 and caller 7, the first is unlinked, the link steps past the
// second, the third is unlinked, and only 9's node remains.
int32_t Ovpub_File_close_all() {
    uint32_t pid = prv_pid();
    std::lock_guard<std::mutex> guard(s_lock);
    OvPubFileHandle **link = &s_open_list;
    while (*link) {
        OvPubFileHandle *node = *link;
        if (!prv_visible_to(node, pid)) {
            link = &node->next;
            continue;
        }
        if (node->kind == kKindFile) {
            int result = close(node->fd);
            // Stops at the first failure: this node and those after it stay listed, while the ones
            // already closed are gone.
            if (result != 0) {
                OV_LOGE("failed to close file handle %d", (int)node->fd);
                return result;
            }
        } else {
            closedir(node->dir);
            s_dir_id_in_use[node->fd] = false;
        }
        *link = node->next;
        free(node);
    }
    return 0;
}

int32_t Ovpub_File_stat(const char *path, OvFileStat *out) {
    if (!out) return kov_invalid_param;
    struct stat st;
    int result = Ov_Vfs_CheckedStat(path, &st);
    if (result != 0) return result;
    prv_fill_stat(st, out);
    return 0;
}

int32_t Ovpub_File_fstat(int32_t fd, OvFileStat *out) {
    if (!out) return kov_invalid_param;
    if (!prv_may_use_fd(fd)) return -1;
    struct stat st;
    int result = Ov_Vfs_Fstat(fd, &st);
    if (result != 0) return result;
    prv_fill_stat(st, out);
    return 0;
}

// False covers a refused path as well as a missing one.
bool Ovpub_File_exists(const char *path) {
    return Ov_Vfs_CheckedAccess(path) == 0;
}

int32_t Ovpub_File_rename(const char *path, const char *new_path) {
    return Ov_Vfs_CheckedRename(path, new_path);
}

int32_t Ovpub_File_remove(const char *path) {
    return Ov_Vfs_CheckedRemove(path);
}

int32_t Ovpub_File_copy(const char *path, const char *target_path) {
    // The copy itself runs on raw paths, so the caller's rights are checked here first.
    if (!prv_class_allows(path, kov_vfs_need_read) ||
        !prv_class_allows(target_path, kov_vfs_need_write)) {
        return -1;
    }
    return Ov_Vfs_CopyFile(path, target_path) == kov_ok ? 0 : -1;
}

uint32_t Ovpub_File_realpath(const char *path, char *out, uint32_t size) {
    char device_path[kOvVfsPathSize];
    // The size must leave room for the terminator: a size of 10 takes at most 9 characters, and 0
    // is always refused.
    if (!out || !Ov_Vfs_GetDevicePath(path, device_path) || strlen(device_path) >= size) {
        OV_LOGE("Failed to get realpath for \"%s\": ", path ? path : "");
        return kov_invalid_handle;
    }
    memcpy(out, device_path, strlen(device_path) + 1);
    return kov_ok;
}

int32_t Ovpub_File_opendir(const char *path) {
    DIR *dir = Ov_Vfs_CheckedOpendir(path);
    if (!dir) return -1;
    std::lock_guard<std::mutex> guard(s_lock);
    // Takes the lowest free id. The search and the claim share one lock, so two threads cannot get
    // the same id.
    int32_t id = 0;
    while (id < kDirIdCount && s_dir_id_in_use[id]) id++;
    if (id == kDirIdCount) {
        OV_LOGE("Out of directory ids");
        // No node owns the stream yet, so it has to be closed here.
        closedir(dir);
        return -1;
    }
    s_dir_id_in_use[id] = true;
    prv_push(id, kKindDirectory, dir, prv_pid());
    return id;
}

// Answers 0 in every case; the caller recognises the end, or an unknown id, by the null left in
// out_entry.
int32_t Ovpub_File_readdir(int32_t dir_id, OvPubFileDirEntry *entry,
                           OvPubFileDirEntry **out_entry) {
    if (!out_entry) return 0;
    *out_entry = nullptr;
    if (!entry) return 0;
    std::lock_guard<std::mutex> guard(s_lock);
    OvPubFileHandle **link = prv_find(dir_id, kKindDirectory, prv_pid());
    if (!link) return 0;
    struct dirent *next = readdir((*link)->dir);
    if (!next) return 0;
    // The host's entry belongs to the stream and may be overwritten by the next readdir, so the
    // name is copied while the lock is still held.
    snprintf(entry->name, sizeof entry->name, "%s", next->d_name);
    *out_entry = entry;
    return 0;
}

int32_t Ovpub_File_closedir(int32_t dir_id) {
    std::lock_guard<std::mutex> guard(s_lock);
    OvPubFileHandle **link = prv_find(dir_id, kKindDirectory, prv_pid());
    if (!link) return 0;
    OvPubFileHandle *node = *link;
    int result = closedir(node->dir);
    *link = node->next;
    // Read before the node is freed. The id becomes free even when closedir reports an error,
    // because the node is dropped either way.
    s_dir_id_in_use[node->fd] = false;
    free(node);
    return result;
}

int32_t Ovpub_File_mkdir(const char *path, uint32_t mode) {
    return Ov_Vfs_CheckedMkdir(path, (mode_t)mode);
}

int32_t Ovpub_File_mkdir_r(const char *path) {
    if (!prv_class_allows(path, kov_vfs_need_write)) return -1;
    return OvUtil_File_MkdirP(path, 0) == kov_ok ? 0 : -1;
}

// The removal runs on the raw path, so the right to write is checked first.
int32_t Ovpub_File_rm_r(const char *path) {
    if (!prv_class_allows(path, kov_vfs_need_write)) return -1;
    return OvUtil_File_RemoveRecursive(path) == kov_ok ? 0 : -1;
}

int32_t Ovpub_File_scandir(const char *directory, tOvPubFileWalkCallback callback,
                           void *user_data) {
    if (!directory || !callback) return -1;
    // Both roots are listed through raw paths, so the caller's right to read is checked first.
    if (!prv_class_allows(directory, kov_vfs_need_read)) return -1;
    Listing main_listing, overlay_listing;
    // A failure in the first root skips the second, whose listing then still has its empty
    // defaults and can be freed all the same.
    if (!prv_list_root(directory, 0, main_listing) ||
        !prv_list_root(directory, 1, overlay_listing)) {
        prv_free_listing(main_listing);
        prv_free_listing(overlay_listing);
        return -1;
    }
    OvPubFileWalkEntry *record = (OvPubFileWalkEntry *)calloc(1, sizeof(OvPubFileWalkEntry));
    if (!record) {
        prv_free_listing(main_listing);
        prv_free_listing(overlay_listing);
        return -1;
    }
    record->kind = 1;
    // The prefixes come off in turn: "/system/media/a" becomes "/media/a", then "/a". Only the
    // directory text shown to the callback changes; the listings use the full path.
    const char *shown = prv_strip_prefix(prv_strip_prefix(directory, "/system"), "/media");
    snprintf(record->directory, sizeof record->directory, "%s", shown);

    int m = 0, o = 0;
    bool going = true;
    // Merges two sorted lists. The comparison uses strcoll because alphasort orders by it; another
    // order could miss equal names and report them twice.
    while (going && (m < main_listing.count || o < overlay_listing.count)) {
        int order;
        if (m >= main_listing.count)
            order = 1;
        else if (o >= overlay_listing.count)
            order = -1;
        else
            order = strcoll(main_listing.entries[m]->d_name, overlay_listing.entries[o]->d_name);
        if (order < 0) {
            going = prv_report(record, main_listing.host, main_listing.entries[m++]->d_name,
                               callback, user_data);
        } else {
            // Equal names are reported once, from the overlay. With a and c in the main root and b
            // and c in the overlay, the callback gets a from main, then b and c from the overlay.
            if (order == 0) m++;
            going = prv_report(record, overlay_listing.host, overlay_listing.entries[o++]->d_name,
                               callback, user_data);
        }
    }
    free(record);
    prv_free_listing(main_listing);
    prv_free_listing(overlay_listing);
    // A walk ended early by the callback or by a failing entry also answers 0.
    return 0;
}
