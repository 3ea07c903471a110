// Device file system: device paths mapped onto host folders, with access classes per prefix.
#include "vfs/ov_vfs_sim.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "vfs/ov_xattr.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_thread.h"

namespace {

// Searched from the top, first match wins: the specific shared rows come before the per-app
// rows whose prefixes contain them ("/mnt/assets/Resources/fonts" before "/mnt/assets").
const OvVfsPrefix s_prefixes[] = {
    {"/system/cache", "cache", 0, 0, kov_vfs_read_only},
    {"/system/staging", "staging", 0, 0, kov_vfs_read_only},
    {"/system/switchboard", "Resources/switchboard", 0, 0, kov_vfs_read_only},
    {"/system/apps", "apps", 0, 0, kov_vfs_read_only},
    {"/system/approot", "apps", 0, 0, kov_vfs_read_only},
    {"/mnt/sysassets", "Resources", 0, 0, kov_vfs_read_only},
    {"/Resources", "Resources", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/shared", "Resources/shared", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/switcher", "Resources/switcher", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/popups", "Resources/popups", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/gps", "Resources/gps", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/research", "Resources/research", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/fwup", "Resources/fwup", 0, 0, kov_vfs_read_only},
    {"/mnt/assets/Resources/fonts", "Resources/fonts", 0, 0, kov_vfs_read_only},
    {"/private/data/Resources/fonts", "Resources/fonts", 0, 0, kov_vfs_read_only},
    {"/mnt/assets", "assets", 1, 0, kov_vfs_read_only},
    {"/mnt/cache", "assets/cache", 1, 0, kov_vfs_read_write},
    {"/private/data", "private/data", 1, 0, kov_vfs_read_write},
    {"/transfer", "transfer", 1, 0, kov_vfs_read_only},
    {"/stage", "stage", 1, 0, kov_vfs_read_only},
    {"/pending", "pending", 1, 0, kov_vfs_read_write},
    {"/outgoing/stage", "outgoing/stage", 1, 0, kov_vfs_read_only},
    {"/outgoing/pending", "outgoing/pending", 1, 0, kov_vfs_read_write},
    // The exercise history service keeps its file here; it needs a folder that persists.
    {"/system/service/exhist", "service/exhist", 0, 0, kov_vfs_read_only},
};
constexpr size_t kPrefixCount = sizeof s_prefixes / sizeof s_prefixes[0];

// The host folder that holds every app's folders; an app may reach only its own one in it.
constexpr const char *kAppsHostFolder = "apps";

// One record per process id; ids above the table (none should exist) have no view.
constexpr uint32_t kRecordCount = 128;
OvVfsThreadRecord s_records[kRecordCount];

char s_host_root[kOvVfsPathSize];
char s_overlay_root[kOvVfsPathSize];
std::once_flag s_root_once;

bool prv_copy(char *out, size_t size, const std::string &text) {
    if (text.size() >= size) {
        out[0] = '\0';
        return false;
    }
    memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

uint32_t prv_current_pid() {
    return Ov_Vos_ProcessGetCurrentId();
}

OvVfsThreadRecord *prv_record(uint32_t pid) {
    return pid < kRecordCount ? &s_records[pid] : nullptr;
}

// Folder-boundary prefix test: "/stage" matches "/stage" and "/stage/x", never "/stagefoo".
bool prv_has_prefix(const char *text, const char *prefix, size_t length) {
    if (strncmp(text, prefix, length) != 0) return false;
    return text[length] == '\0' || text[length] == '/' || (length > 0 && prefix[length - 1] == '/');
}

// Joins parts with exactly one '/' between each two.
void prv_append_part(std::string &path, const char *part) {
    if (!part || !*part) return;
    while (*part == '/') part++;
    if (!*part) return;
    if (!path.empty() && path.back() != '/') path += '/';
    path += part;
}

std::string prv_normalized(const std::string &text) {
    std::vector<std::string> segments;
    bool absolute = !text.empty() && (text[0] == '/' || text[0] == '\\');
    size_t i = 0;
    while (i < text.size()) {
        size_t j = i;
        while (j < text.size() && text[j] != '/' && text[j] != '\\') j++;
        std::string segment = text.substr(i, j - i);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        i = j + 1;
    }
    std::string out;
    for (const std::string &segment : segments) {
        if (absolute || !out.empty()) out += '/';
        out += segment;
    }
    return out;
}

// realpath() done by the kernel: the path is opened as a bare reference (following its links)
// and the name of what was opened is read back. realpath() itself reads every component of the
// path as a possible link, each read walking the whole path again, and every file operation maps
// its path. Where /proc cannot answer, realpath() does the work.
bool prv_real_path(const char *path, char *out) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    // Out of descriptors, realpath() can still answer.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE)) return realpath(path, out) != nullptr;
    if (fd < 0) return false;
    char link[32];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, out, PATH_MAX - 1);
    close(fd);
    if (length <= 0 || length >= PATH_MAX - 1 || out[0] != '/')
        return realpath(path, out) != nullptr;
    out[length] = '\0';
    return true;
}

// Resolves a host path that may name something not yet created: the deepest existing folder is
// resolved by realpath and the missing rest appended. Something that exists but cannot be
// resolved (a dangling symbolic link) is refused, so an open cannot follow it elsewhere.
bool prv_resolve(const std::string &path, std::string &out) {
    std::string work = path;
    std::string rest;
    char resolved[PATH_MAX];
    while (!work.empty()) {
        if (prv_real_path(work.c_str(), resolved)) {
            out = resolved;
            prv_append_part(out, rest.c_str());
            out = prv_normalized(out);
            return true;
        }
        struct stat st;
        if (lstat(work.c_str(), &st) == 0) return false;
        size_t slash = work.rfind('/');
        if (slash == std::string::npos) return false;
        std::string tail = work.substr(slash + 1);
        rest = rest.empty() ? tail : tail + "/" + rest;
        work.resize(slash);
    }
    return false;
}

// Row folders that resolved whole, with what they resolved to. A mapping checks every path
// against its row's folder, and resolving that folder anew each time cost as much as resolving
// the path itself. The folders are made at start and not replaced; were one replaced, its kept
// resolution would only make the check stricter, since a path resolved through the new folder
// no longer falls below the old one. A folder not made yet is resolved again each time.
constexpr size_t kResolvedBasesMax = 64;
std::mutex s_bases_lock;
std::vector<std::pair<std::string, std::string>> s_resolved_bases;

bool prv_resolve_base(const std::string &base, std::string &out) {
    {
        std::lock_guard<std::mutex> guard(s_bases_lock);
        for (const auto &entry : s_resolved_bases) {
            if (entry.first == base) {
                out = entry.second;
                return true;
            }
        }
    }
    char resolved[PATH_MAX];
    if (!prv_real_path(base.c_str(), resolved)) return prv_resolve(base, out);
    out = prv_normalized(resolved);
    std::lock_guard<std::mutex> guard(s_bases_lock);
    if (s_resolved_bases.size() >= kResolvedBasesMax) s_resolved_bases.clear();
    s_resolved_bases.emplace_back(base, out);
    return true;
}

// The row a normalised absolute device path falls in, as seen by the given process. The shared
// tree of app folders narrows, for an app, to its own folder: another app's folder is no row.
struct MatchedRow {
    const OvVfsPrefix *row = nullptr;
    size_t prefix_length = 0;
    std::string host_folder;
};

bool prv_match(const char *device_path, uint32_t pid, MatchedRow &match) {
    for (size_t i = 0; i < kPrefixCount; i++) {
        const OvVfsPrefix &row = s_prefixes[i];
        size_t length = strlen(row.device_prefix);
        if (!prv_has_prefix(device_path, row.device_prefix, length)) continue;
        match.row = &row;
        match.prefix_length = length;
        match.host_folder = row.host_folder;
        if (!row.per_app && strcmp(row.host_folder, kAppsHostFolder) == 0 &&
            !Ov_AppId_IsSystem(pid)) {
            const char *rest = device_path + length;
            if (*rest == '/') rest++;
            size_t segment = strcspn(rest, "/");
            std::string own = std::to_string(pid);
            if (segment != own.size() || strncmp(rest, own.c_str(), segment) != 0) return false;
            match.prefix_length = (size_t)(rest - device_path) + segment;
            match.host_folder += "/" + own;
        }
        return true;
    }
    return false;
}

int32_t prv_map(const char *root, const char *device_path, char *out_host, uint16_t *out_class) {
    if (out_host) out_host[0] = '\0';
    if (out_class) *out_class = kov_vfs_no_access;
    if (!root || !device_path) return -1;
    char absolute[kOvVfsPathSize];
    if (!Ov_Vfs_GetDevicePath(device_path, absolute)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    uint32_t pid = prv_current_pid();
    MatchedRow match;
    if (!prv_match(absolute, pid, match)) return -1;
    if (out_class) *out_class = match.row->access_class;
    if (!out_host) return 0;

    std::string base = root;
    if (match.row->per_app) {
        OvVfsThreadRecord *record = prv_record(pid);
        // A process that was never given its folders has no per-app paths. Such paths also come
        // from content (a view's image reference), so they are refused rather than fatal.
        if (!record || record->app_folder[0] == '\0') {
            errno = EACCES;
            return -1;
        }
        prv_append_part(base, record->app_folder);
    }
    prv_append_part(base, match.host_folder.c_str());
    std::string full = base;
    prv_append_part(full, absolute + match.prefix_length);
    full = prv_normalized(full);
    base = prv_normalized(base);

    // A symbolic link may not lead out of the row's folder. The row's folder itself is resolved
    // too, so a root or resource folder that is a link stays usable.
    std::string resolved, resolved_base;
    if (!prv_resolve(full, resolved) || !prv_resolve_base(base, resolved_base)) return -1;
    if (!prv_has_prefix(resolved.c_str(), resolved_base.c_str(), resolved_base.size())) return -1;
    if (!prv_copy(out_host, kOvVfsPathSize, resolved)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

void prv_fix_root() {
    // The bundle location of this build is the working directory.
    char cwd[PATH_MAX];
    OV_ASSERT_FATAL(getcwd(cwd, sizeof cwd) != nullptr);
    std::string root = prv_normalized(cwd) + "/";
    OV_ASSERT_FATAL(prv_copy(s_host_root, sizeof s_host_root, root));
}

// The folders of the rows are made directly below the host root: the caller's own view (an app
// sees no other app's folder) must not keep the shared folders from being made.
void prv_make_row_folder(const OvVfsPrefix &row, const char *app_folder) {
    std::string host = s_host_root;
    if (row.per_app) prv_append_part(host, app_folder);
    prv_append_part(host, row.host_folder);
    if (OvUtil_File_MkdirHostPath(prv_normalized(host).c_str()) != kov_ok) {
        OV_LOGE("Vfs: could not create the folder of \"%s\"", row.device_prefix);
    }
}

bool prv_mode_needs(const char *mode, uint8_t &need) {
    if (!mode || !*mode) return false;
    if (strchr(mode, '+'))
        need = kov_vfs_need_read_write;
    else if (mode[0] == 'r')
        need = kov_vfs_need_read;
    else if (mode[0] == 'w' || mode[0] == 'a')
        need = kov_vfs_need_write;
    else
        need = kov_vfs_need_read_write;
    return true;
}

// Creating or truncating changes the file even when it is opened for reading only.
uint8_t prv_flags_need(int flags) {
    switch (flags & O_ACCMODE) {
    case O_RDONLY:
        return (flags & (O_CREAT | O_TRUNC)) ? kov_vfs_need_write : kov_vfs_need_read;
    case O_WRONLY:
        return kov_vfs_need_write;
    default:
        return kov_vfs_need_read_write;
    }
}

// Maps for a checked operation: false (EACCES) when the path's class does not allow the access.
bool prv_checked_map(const char *path, uint8_t need, char *host) {
    uint16_t access_class = kov_vfs_no_access;
    Ov_Vfs_MapPathWithOverlay(path, host, &access_class);
    if (!Ov_Vfs_ClassAllows(access_class, need)) {
        errno = EACCES;
        return false;
    }
    return true;
}

// Removes a file system object and, once it is gone, its emulated extended attributes.
int prv_remove_with_attributes(const char *path, const char *host,
                               int (*remove_call)(const char *)) {
    int result = remove_call(host);
    if (result == 0) Ov_Xattr_RemoveAll(path);
    return result;
}

} // namespace

bool Ov_Vfs_ClassAllows(uint16_t access_class, uint8_t need) {
    switch (need) {
    case kov_vfs_need_read:
        return access_class == kov_vfs_read_only || access_class == kov_vfs_read_write;
    case kov_vfs_need_write:
        return access_class == kov_vfs_write_only || access_class == kov_vfs_read_write;
    default:
        return access_class == kov_vfs_read_write;
    }
}

void Ov_Vfs_Init(const char *app_folder, const char *current_dir) {
    std::call_once(s_root_once, prv_fix_root);
    OvVfsThreadRecord *record = prv_record(prv_current_pid());
    OV_ASSERT_FATAL(record != nullptr);
    snprintf(record->app_folder, sizeof record->app_folder, "%s", app_folder ? app_folder : "");
    snprintf(record->current_dir, sizeof record->current_dir, "%s", current_dir ? current_dir : "");
    for (size_t i = 0; i < kPrefixCount; i++) {
        if (!s_prefixes[i].per_app || record->app_folder[0] != '\0') {
            prv_make_row_folder(s_prefixes[i], record->app_folder);
        }
    }
}

const char *Ov_Vfs_SetOverlayRoot(const char *folder) {
    s_overlay_root[0] = '\0';
    if (!folder || !*folder) return s_overlay_root;
    std::string root = prv_normalized(folder) + "/";
    // A cut path would name another folder, so a root that does not fit is not taken.
    if (!prv_copy(s_overlay_root, sizeof s_overlay_root, root)) {
        OV_LOGE("Vfs: overlay root \"%s\" is too long", folder);
    }
    return s_overlay_root;
}

void Ov_Vfs_GetHostRoot(char *out) {
    if (out) snprintf(out, kOvVfsPathSize, "%s", s_host_root);
}

void Ov_Vfs_NormalizePath(char *path) {
    if (!path) return;
    std::string normalized = prv_normalized(path);
    memcpy(path, normalized.c_str(), normalized.size() + 1);
}

uint32_t Ov_Vfs_MakeAbsolute(const char *device_path, char *out) {
    if (!device_path || !out) return kov_invalid_param;
    size_t root_length = strlen(s_host_root);
    std::string absolute;
    if (root_length > 0 && strncmp(device_path, s_host_root, root_length) == 0) {
        // A host path below the root: the resource rows below "/mnt/assets" map it back to the
        // same file.
        absolute = std::string("/mnt/assets/") + (device_path + root_length);
    } else if (device_path[0] == '/') {
        absolute = device_path;
    } else {
        OvVfsThreadRecord *record = prv_record(prv_current_pid());
        absolute = record ? record->current_dir : "";
        if (absolute.empty() || absolute.back() != '/') absolute += '/';
        absolute += device_path;
    }
    return prv_copy(out, kOvVfsPathSize, absolute) ? (uint32_t)kov_ok : (uint32_t)kov_no_mem;
}

char *Ov_Vfs_GetDevicePath(const char *device_path, char *out) {
    if (Ov_Vfs_MakeAbsolute(device_path, out) != kov_ok) return nullptr;
    Ov_Vfs_NormalizePath(out);
    return out;
}

int32_t Ov_Vfs_MapPath(const char *root, const char *device_path, char *out_host,
                       uint16_t *out_class) {
    return prv_map(root, device_path, out_host, out_class);
}

int32_t Ov_Vfs_MapPathWithOverlay(const char *device_path, char *out_host, uint16_t *out_class) {
    int32_t result = prv_map(s_host_root, device_path, out_host, out_class);
    if (s_overlay_root[0] == '\0' || !out_host) return result;
    if (result == 0 && access(out_host, R_OK) == 0) return result;
    // Only a file that the overlay really has is served from it; anything new is made under the
    // host root, so written state never lands in the overlay.
    char overlay_host[kOvVfsPathSize];
    uint16_t overlay_class;
    if (prv_map(s_overlay_root, device_path, overlay_host, &overlay_class) == 0 &&
        access(overlay_host, R_OK) == 0) {
        memcpy(out_host, overlay_host, sizeof overlay_host);
        if (out_class) *out_class = overlay_class;
        return 0;
    }
    return result;
}

int32_t Ov_Vfs_ResolveInRoot(const char *device_path, uint32_t root_index, int mode, char *out_host,
                             uint16_t *out_class) {
    const char *root;
    if (root_index == 0)
        root = s_host_root;
    else if (root_index == 1)
        root = s_overlay_root;
    else {
        errno = EINVAL;
        return -1;
    }
    if (root[0] == '\0') {
        errno = ENOTDIR;
        return -1;
    }
    char host[kOvVfsPathSize];
    char *target = out_host ? out_host : host;
    prv_map(root, device_path, target, out_class);
    return access(target, mode) == 0 ? 0 : -1;
}

FILE *Ov_Vfs_Fopen(const char *path, const char *mode) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return fopen(host, mode);
}

int Ov_Vfs_Open(const char *path, int flags, mode_t mode) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return open(host, flags, mode);
}

DIR *Ov_Vfs_Opendir(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return opendir(host);
}

int Ov_Vfs_Mkdir(const char *path, mode_t mode) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return mkdir(host, mode);
}

int Ov_Vfs_Rename(const char *path, const char *new_path) {
    char host[kOvVfsPathSize], new_host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    Ov_Vfs_MapPathWithOverlay(new_path, new_host, nullptr);
    return rename(host, new_host);
}

int Ov_Vfs_Remove(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return prv_remove_with_attributes(path, host, remove);
}

int Ov_Vfs_Unlink(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return prv_remove_with_attributes(path, host, unlink);
}

int Ov_Vfs_Rmdir(const char *path) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return prv_remove_with_attributes(path, host, rmdir);
}

int Ov_Vfs_Stat(const char *path, struct stat *st) {
    char host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    return stat(host, st);
}

int Ov_Vfs_Fstat(int fd, struct stat *st) {
    return fstat(fd, st);
}

FILE *Ov_Vfs_CheckedFopen(const char *path, const char *mode) {
    uint8_t need;
    if (!prv_mode_needs(mode, need)) {
        errno = EINVAL;
        return nullptr;
    }
    char host[kOvVfsPathSize];
    return prv_checked_map(path, need, host) ? fopen(host, mode) : nullptr;
}

int Ov_Vfs_CheckedOpen(const char *path, int flags, mode_t mode) {
    char host[kOvVfsPathSize];
    return prv_checked_map(path, prv_flags_need(flags), host) ? open(host, flags, mode) : -1;
}

DIR *Ov_Vfs_CheckedOpendir(const char *path) {
    char host[kOvVfsPathSize];
    return prv_checked_map(path, kov_vfs_need_read, host) ? opendir(host) : nullptr;
}

int Ov_Vfs_CheckedMkdir(const char *path, mode_t mode) {
    char host[kOvVfsPathSize];
    return prv_checked_map(path, kov_vfs_need_write, host) ? mkdir(host, mode) : -1;
}

int Ov_Vfs_CheckedRename(const char *path, const char *new_path) {
    char host[kOvVfsPathSize], new_host[kOvVfsPathSize];
    if (!prv_checked_map(path, kov_vfs_need_write, host) ||
        !prv_checked_map(new_path, kov_vfs_need_write, new_host)) {
        return -1;
    }
    return rename(host, new_host);
}

int Ov_Vfs_CheckedRemove(const char *path) {
    char host[kOvVfsPathSize];
    if (!prv_checked_map(path, kov_vfs_need_write, host)) return -1;
    return prv_remove_with_attributes(path, host, remove);
}

int Ov_Vfs_CheckedUnlink(const char *path) {
    char host[kOvVfsPathSize];
    if (!prv_checked_map(path, kov_vfs_need_write, host)) return -1;
    return prv_remove_with_attributes(path, host, unlink);
}

int Ov_Vfs_CheckedRmdir(const char *path) {
    char host[kOvVfsPathSize];
    if (!prv_checked_map(path, kov_vfs_need_write, host)) return -1;
    return prv_remove_with_attributes(path, host, rmdir);
}

int Ov_Vfs_CheckedStat(const char *path, struct stat *st) {
    char host[kOvVfsPathSize];
    return prv_checked_map(path, kov_vfs_need_read, host) ? stat(host, st) : -1;
}

int Ov_Vfs_CheckedAccess(const char *path) {
    char host[kOvVfsPathSize];
    return prv_checked_map(path, kov_vfs_need_read, host) ? access(host, F_OK) : -1;
}

uint32_t Ov_Vfs_CopyFile(const char *path, const char *target_path) {
    char host[kOvVfsPathSize], target_host[kOvVfsPathSize];
    Ov_Vfs_MapPathWithOverlay(path, host, nullptr);
    Ov_Vfs_MapPathWithOverlay(target_path, target_host, nullptr);
    return OvUtil_File_CopyHost(host, target_host);
}
