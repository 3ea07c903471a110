// The resource folder monitor: watches the source folders of the views and images (inotify on
// every subfolder) and copies changed files over the copies the running system reads, then asks
// the instance to re-read its views.
#include "toolkit/event/monitor_assets_private.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravulib.h"

namespace {

// Keeps the running copies of resource files in step with their sources. Starting reads two path
// lists, puts watches on the source trees and creates one thread, which sleeps until inotify or
// the stop pipe wakes it. The thread gathers changed folders into a batch, and
// monitor_assets_changed maps each to its target folder and copies the files that differ. What the
// parts share sits in s_monitor: its lock covers start, stop and the handling of a batch, while
// the watch map belongs to the thread as long as it runs.
constexpr const char *kSourcePath = "source/gravu/libgravu/event/monitor_assets";
constexpr const char *kDefaultSources = "../../../../../../common/src/ov_apps/Resources";
constexpr const char *kDefaultTargets = "Resources";
constexpr size_t kSplitBuffer = 1285;
constexpr size_t kCompareChunk = 128;
constexpr size_t kCopyChunk = 256;

// The thread uses inotify and watches without the lock. That holds because start fills them before
// the thread is created and stop clears them after it has been joined.
struct Monitor {
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    GravuInstance *instance = nullptr; // the instance the monitor posts to; null once stopped
    pthread_t thread{};
    bool running = false;
    // Stop writes one byte here to wake the thread out of its endless poll.
    int stop_pipe[2] = {-1, -1};
    int inotify = -1;                   // watches of every source subfolder
    std::map<int, std::string> watches; // watch descriptor -> folder
    // Paired with targets by position: sources[i] is copied to targets[i]. An empty string marks
    // an unused entry.
    MonitorPathList sources{};
    MonitorPathList targets{};
};
Monitor s_monitor;

void prv_invalid_path(int line, const char *path, int error) {
    report_error(kSourcePath, line, kGravuInvalid, "Invalid path", path, nullptr, 0);
    (void)error;
    Ov_Gui_Glue_ReportError(kGravuInvalid, 0);
}

bool prv_is_dir(const std::string &path) {
    struct stat st;
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The length of the part of P that the source covers in whole components, 0 when it does not.
size_t prv_component_prefix(const char *source, const char *path) {
    size_t n = strlen(source);
    if (n == 0 || strncmp(source, path, n) != 0) return 0;
    // A match must end at a component border: source "/a/src" covers "/a/src/img" with length 6,
    // but not "/a/srcs".
    if (path[n] == 0 || path[n] == '/' || source[n - 1] == '/') return n;
    return 0;
}

// 0 when the files hold the same bytes, 1 when they differ, -1 on a read error.
int prv_differ(FILE *a, FILE *b) {
    unsigned char x[kCompareChunk], y[kCompareChunk];
    for (;;) {
        size_t n = fread(x, 1, sizeof x, a);
        size_t m = fread(y, 1, sizeof y, b);
        // fread gives a short count only at the end or on an error, so unequal counts mean that
        // the files differ in length.
        if (n != m || memcmp(x, y, n) != 0) return 1;
        if (n == 0) return (ferror(a) || ferror(b)) ? -1 : 0;
    }
}

// Copies through a temporary file beside the target, renamed over it, so that a reader never
// sees half a file.
bool prv_copy(const std::string &from, const std::string &to) {
    FILE *in = fopen(from.c_str(), "rb");
    if (!in) {
        prv_invalid_path(464, from.c_str(), errno);
        return false;
    }
    // Being in the target's folder puts it on the same file system, which rename needs.
    std::string temporary = to + ".monitor-tmp";
    FILE *out = fopen(temporary.c_str(), "wb");
    if (!out) {
        fclose(in);
        prv_invalid_path(476, to.c_str(), errno);
        return false;
    }
    unsigned char buffer[kCopyChunk];
    bool ok = true;
    for (;;) {
        size_t n = fread(buffer, 1, sizeof buffer, in);
        if (n == 0) {
            ok = !ferror(in);
            break;
        }
        if (fwrite(buffer, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    fclose(in);
    // Closing flushes the last buffered bytes, so a full disk may show up only here; the rename
    // must wait for this result.
    if (fclose(out) != 0) ok = false;
    if (ok && rename(temporary.c_str(), to.c_str()) != 0) ok = false;
    if (!ok) {
        remove(temporary.c_str());
        prv_invalid_path(476, to.c_str(), errno);
    }
    return ok;
}

// Copies one folder without its subfolders. Both paths must end in a slash because names are
// appended directly. Returns the number of files copied, or -1 when the source folder cannot be
// opened.
int prv_copy_folder(const std::string &source_dir, const std::string &target_dir) {
    DIR *dir = opendir(source_dir.c_str());
    if (!dir) {
        prv_invalid_path(589, source_dir.c_str(), errno);
        return -1;
    }
    int copied = 0;
    while (struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        // Skips hidden entries, "." and "..", and names containing '#'.
        if (name[0] == '.' || strchr(name, '#')) continue;
        std::string from = source_dir + name, to = target_dir + name;
        struct stat st;
        if (stat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // New files are not copied: only files the running system already has.
        FILE *target = fopen(to.c_str(), "rb");
        if (!target) continue;
        FILE *source = fopen(from.c_str(), "rb");
        if (!source) {
            fclose(target);
            prv_invalid_path(423, from.c_str(), errno);
            continue;
        }
        int differ = prv_differ(source, target);
        fclose(source);
        fclose(target);
        // A read error during the comparison also leads to a copy. A copy that fails is not
        // counted.
        if (differ != 0 && prv_copy(from, to)) copied++;
    }
    closedir(dir);
    return copied;
}

// inotify watches a single folder and not what lies below it, so each subfolder gets its own
// watch. Watching a folder again gives back the same descriptor, so the map entry is replaced and
// not doubled.
void prv_watch_tree(int fd, const std::string &root, std::map<int, std::string> &watches) {
    // The watch is added before the folder is listed, so a subfolder made in between is caught by
    // the listing or by an event.
    int wd = inotify_add_watch(fd, root.c_str(),
                               IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE_SELF);
    if (wd < 0) return;
    watches[wd] = root;
    DIR *dir = opendir(root.c_str());
    if (!dir) return;
    while (struct dirent *entry = readdir(dir)) {
        // Leaving out "." and ".." also keeps the recursion from running in circles.
        if (entry->d_name[0] == '.') continue;
        std::string child = root + "/" + entry->d_name;
        if (prv_is_dir(child)) prv_watch_tree(fd, child, watches);
    }
    closedir(dir);
}

void *prv_thread(void *) {
    int fd = s_monitor.inotify;
    std::map<int, std::string> &watches = s_monitor.watches;
    // Events are read in place through a cast pointer, so the buffer needs their alignment.
    alignas(struct inotify_event) char buffer[4096];
    while (fd >= 0) {
        struct pollfd fds[2] = {{fd, POLLIN, 0}, {s_monitor.stop_pipe[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            // A signal may interrupt the wait; that is no reason to end the monitor.
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        std::set<std::string> changed;
        // A save comes as a burst of events; they are gathered into one batch.
        for (;;) {
            // The descriptor does not block, so a failed read normally means that the queue is
            // empty. The batch ends once 20 ms pass without a new event: events at 0, 15 and 30 ms
            // form one batch that closes at about 50 ms.
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                struct pollfd more = {fd, POLLIN, 0};
                if (poll(&more, 1, 20) > 0) continue;
                break;
            }
            for (char *p = buffer; p < buffer + n;) {
                struct inotify_event *e = (struct inotify_event *)p;
                auto it = watches.find(e->wd);
                if (it != watches.end()) {
                    // A new subfolder is put under watch and does not count as a change by itself.
                    if ((e->mask & IN_ISDIR) && (e->mask & (IN_CREATE | IN_MOVED_TO)) && e->len)
                        prv_watch_tree(fd, it->second + "/" + e->name, watches);
                    else
                        changed.insert(it->second);
                }
                // Events vary in size: len is the space taken by the name with its padding, so a
                // 16-byte header with a len of 16 moves on by 32.
                p += sizeof(struct inotify_event) + e->len;
            }
        }
        if (changed.empty()) continue;
        std::vector<const char *> paths;
        // The pointers refer to strings owned by `changed`, which must stay untouched until the
        // call below is done.
        for (const std::string &path : changed) paths.push_back(path.c_str());
        pthread_mutex_lock(&s_monitor.lock);
        // Read under the lock because stop clears it under the same lock. Once it is cleared no
        // further batch reaches the instance, and a stop that comes during a batch waits for it to
        // finish.
        GravuInstance *instance = s_monitor.instance;
        if (instance)
            monitor_assets_changed(instance, s_monitor.sources, s_monitor.targets, paths.data(),
                                   (int)paths.size());
        pthread_mutex_unlock(&s_monitor.lock);
    }
    return nullptr;
}

} // namespace

// Splits a colon-separated list into fixed entries. Empty parts keep their position, so "a::c"
// leaves entry 1 empty and puts c in entry 2, which keeps sources and targets paired. Parts beyond
// kMonitorPaths are ignored.
void parse_monitor_paths(GravuInstance *instance, const char *text, MonitorPathList entries) {
    for (int i = 0; i < kMonitorPaths; i++) entries[i][0] = 0;
    if (!text) return;
    char buffer[kSplitBuffer];
    snprintf(buffer, sizeof buffer, "%s", text);
    char root[kMonitorPathSize] = {0};
    Ov_Gui_Glue_GetFsRoot(instance, root, sizeof root);
    char *cursor = buffer;
    for (int i = 0; i < kMonitorPaths && cursor; i++) {
        char *colon = strchr(cursor, ':');
        if (colon) *colon = 0;
        const char *entry = cursor;
        cursor = colon ? colon + 1 : nullptr;
        std::string path;
        if (entry[0] == '/' || (entry[0] && entry[1] == ':')) {
            path = entry;
        } else if (entry[0]) {
            // Relative entries start from the file system root of the instance: with root
            // "/opt/app", "../res" becomes "/opt/res".
            std::string base = root;
            while (!base.empty() && base.back() == '/') base.pop_back();
            while (strncmp(entry, "../", 3) == 0) {
                size_t slash = base.rfind('/');
                // Climbing above the top leaves an empty base, so the result then starts at "/".
                base = slash == std::string::npos ? "" : base.substr(0, slash);
                entry += 3;
            }
            path = base + "/" + entry;
        }
        // Without the trailing slash the rest of a changed path, such as "/img", can be appended
        // to a target directly. A lone "/" is kept.
        if (path.size() > 1 && path.back() == '/') path.pop_back();
        snprintf(entries[i], kMonitorPathSize, "%s", path.c_str());
    }
}

int monitor_assets_changed(GravuInstance *instance, const MonitorPathList sources,
                           const MonitorPathList targets, const char *const *changed, int count) {
    int copied = 0;
    for (int n = 0; n < count; n++) {
        const char *path = changed[n];
        int best = -1;
        size_t best_length = 0;
        for (int i = 0; i < kMonitorPaths; i++) {
            size_t length = prv_component_prefix(sources[i], path);
            // The longest source wins: with "/a" and "/a/b", the folder "/a/b/c" belongs to the
            // second. Of two equal sources the first is taken.
            if (length > best_length) {
                best = i;
                best_length = length;
            }
        }
        if (best < 0 || !targets[best][0]) {
            Ov_Gui_Glue_ReportError(kGravuInvalid, 0);
            return copied;
        }
        // For source "/a/src" and target "/run/res", the changed "/a/src/img" becomes
        // "/run/res/img".
        std::string target = std::string(targets[best]) + (path + best_length);
        // The closing slash makes the loop below test the last folder too, and prv_copy_folder
        // needs it for appending names.
        if (target.back() != '/') target += '/';
        bool exists = true;
        // Tests "/run", "/run/res" and "/run/res/img" in turn. The search starts at 1 to pass over
        // a leading slash.
        for (size_t slash = target.find('/', 1); slash != std::string::npos;
             slash = target.find('/', slash + 1)) {
            if (!prv_is_dir(target.substr(0, slash))) {
                exists = false;
                break;
            }
        }
        // Missing target folders are not created; a source folder without a counterpart is passed
        // over.
        if (!exists) continue;
        std::string source = path;
        if (source.back() != '/') source += '/';
        int result = prv_copy_folder(source, target);
        if (result > 0) copied += result;
    }
    // One reload request serves the whole batch, and none is made when no file was copied.
    if (copied > 0) request_host_reload(instance, 2);
    return copied;
}

int start_resource_monitor(GravuInstance *instance) {
    pthread_mutex_lock(&s_monitor.lock);
    // A second start succeeds without effect: the first instance and its paths stay in use.
    if (s_monitor.running) {
        pthread_mutex_unlock(&s_monitor.lock);
        return kGravuOk;
    }
    const char *sources = getenv("RESOURCES_DIRECTORY");
    const char *targets = getenv("RESOURCES_TARGET");
    parse_monitor_paths(instance, sources ? sources : kDefaultSources, s_monitor.sources);
    parse_monitor_paths(instance, targets ? targets : kDefaultTargets, s_monitor.targets);
    int status = kGravuOk;
    int watched = 0;
    for (int i = 0; i < kMonitorPaths; i++) {
        if (!s_monitor.sources[i][0]) continue;
        // A source without a target at the same position refuses the whole start, before any watch
        // is made.
        if (!s_monitor.targets[i][0]) {
            report_error(kSourcePath, 934, kGravuInvalid, "Invalid path", s_monitor.sources[i],
                         nullptr, 0);
            status = kGravuInvalid;
            break;
        }
        // A source folder that cannot be opened is not watched.
        int fd = open(s_monitor.sources[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            // Emptying the entry makes the watch loop below and the later matching pass over it.
            s_monitor.sources[i][0] = 0;
            continue;
        }
        close(fd);
        watched++;
    }
    // The watches exist before start returns, so no change after it is missed.
    if (status == kGravuOk && watched > 0) {
        // IN_NONBLOCK is needed by the thread, which reads until the queue is empty.
        s_monitor.inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        s_monitor.watches.clear();
        for (int i = 0; i < kMonitorPaths && s_monitor.inotify >= 0; i++) {
            if (s_monitor.sources[i][0])
                prv_watch_tree(s_monitor.inotify, s_monitor.sources[i], s_monitor.watches);
        }
        if (s_monitor.inotify < 0) status = kGravuNoMemory;
    }
    if (status == kGravuOk && watched > 0 && pipe(s_monitor.stop_pipe) == 0) {
        // Set before the thread exists, so its first batch already finds the instance.
        s_monitor.instance = instance;
        if (pthread_create(&s_monitor.thread, nullptr, prv_thread, nullptr) == 0) {
            s_monitor.running = true;
        } else {
            s_monitor.instance = nullptr;
            close(s_monitor.stop_pipe[0]);
            close(s_monitor.stop_pipe[1]);
            status = kGravuNoMemory;
        }
    }
    // Shared clean-up when no thread was started. Closing the descriptor also drops its watches.
    if (!s_monitor.running && s_monitor.inotify >= 0) {
        close(s_monitor.inotify);
        s_monitor.inotify = -1;
    }
    pthread_mutex_unlock(&s_monitor.lock);
    return status;
}

void stop_resource_monitor(GravuInstance *instance) {
    pthread_mutex_lock(&s_monitor.lock);
    // A null instance stops the monitor whoever started it; any other instance must be the one
    // that it posts to.
    if (!s_monitor.running || (instance && s_monitor.instance != instance)) {
        pthread_mutex_unlock(&s_monitor.lock);
        return;
    }
    s_monitor.instance = nullptr;
    if (write(s_monitor.stop_pipe[1], "x", 1) < 0) {
    }
    pthread_t thread = s_monitor.thread;
    // The thread takes this lock for each batch, so joining it with the lock held could wait
    // forever.
    pthread_mutex_unlock(&s_monitor.lock);
    pthread_join(thread, nullptr);
    pthread_mutex_lock(&s_monitor.lock);
    // The descriptors are closed only after the join, because the thread polls them until it ends.
    close(s_monitor.stop_pipe[0]);
    close(s_monitor.stop_pipe[1]);
    s_monitor.stop_pipe[0] = s_monitor.stop_pipe[1] = -1;
    close(s_monitor.inotify);
    s_monitor.inotify = -1;
    s_monitor.watches.clear();
    // Cleared last: a start during the join still sees a running monitor and returns without
    // touching this state.
    s_monitor.running = false;
    pthread_mutex_unlock(&s_monitor.lock);
}

// Also false after a successful start that found no source folder to watch.
bool resource_monitor_running() {
    pthread_mutex_lock(&s_monitor.lock);
    bool running = s_monitor.running;
    pthread_mutex_unlock(&s_monitor.lock);
    return running;
}
