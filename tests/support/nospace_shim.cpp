// A full disk for the tests, loaded into a program with LD_PRELOAD: while the control file that
// OV_NOSPACE_CONTROL names exists, every write to a regular file whose path holds one of the
// control file's lines fails as a full device fails it (ENOSPC); without the file, writes go
// through untouched. The test makes the disk full and frees it again by writing and removing the
// control file, while the program runs.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr size_t kControlMax = 4096;

// True when a write to the descriptor is to fail for lack of space.
bool prv_full(int fd) {
    const char *control = getenv("OV_NOSPACE_CONTROL");
    if (!control || !control[0] || access(control, F_OK) != 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) return false;
    path[length] = '\0';
    // Read with the system calls themselves: a stream would come back here.
    int control_fd = open(control, O_RDONLY | O_CLOEXEC);
    if (control_fd < 0) return false;
    char lines[kControlMax + 1];
    ssize_t got = read(control_fd, lines, kControlMax);
    close(control_fd);
    if (got <= 0) return false;
    lines[got] = '\0';
    char *rest = nullptr;
    for (char *line = strtok_r(lines, "\n", &rest); line; line = strtok_r(nullptr, "\n", &rest)) {
        if (line[0] && strstr(path, line)) return true;
    }
    return false;
}

template <typename Function> Function prv_next(const char *name) {
    return (Function)dlsym(RTLD_NEXT, name);
}

} // namespace

extern "C" {

ssize_t write(int fd, const void *data, size_t length) {
    static auto next = prv_next<ssize_t (*)(int, const void *, size_t)>("write");
    if (length > 0 && prv_full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, length);
}

ssize_t pwrite(int fd, const void *data, size_t length, off_t offset) {
    static auto next = prv_next<ssize_t (*)(int, const void *, size_t, off_t)>("pwrite");
    if (length > 0 && prv_full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, length, offset);
}

ssize_t pwrite64(int fd, const void *data, size_t length, off64_t offset) {
    static auto next = prv_next<ssize_t (*)(int, const void *, size_t, off64_t)>("pwrite64");
    if (length > 0 && prv_full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, data, length, offset);
}

ssize_t writev(int fd, const struct iovec *parts, int count) {
    static auto next = prv_next<ssize_t (*)(int, const struct iovec *, int)>("writev");
    if (prv_full(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, parts, count);
}

// The stream functions write through the C library's own inner calls, which no preload sees:
// they are failed here, before anything reaches the stream's buffer.
size_t fwrite(const void *data, size_t size, size_t count, FILE *stream) {
    static auto next = prv_next<size_t (*)(const void *, size_t, size_t, FILE *)>("fwrite");
    if (size > 0 && count > 0 && prv_full(fileno(stream))) {
        errno = ENOSPC;
        return 0;
    }
    return next(data, size, count, stream);
}

int fputs(const char *text, FILE *stream) {
    static auto next = prv_next<int (*)(const char *, FILE *)>("fputs");
    if (text[0] && prv_full(fileno(stream))) {
        errno = ENOSPC;
        return EOF;
    }
    return next(text, stream);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    static auto next = prv_next<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (prv_full(fd)) return ENOSPC;
    return next(fd, offset, length);
}

} // extern "C"
