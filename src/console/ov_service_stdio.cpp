// Standard-input service of the console: wakes the console when input may be waiting, and the
// raw reads and writes of standard input and output.
#include "console/ov_service_stdio.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "vos/ov_assert.h"

namespace {

std::atomic<sOvVosFlags *> s_rx_group{nullptr};
std::atomic<uint8_t> s_rx_bits{0};

// Bytes that the standard-input stream has read ahead and not handed out yet.
bool prv_buffered() {
#ifdef __GLIBC__
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

// Waits without holding the stream's lock until a read would not block (a byte, or the end of
// the input): a reader blocked inside the stream would hold its lock, and the program's exit
// paths flush every stream under that lock.
void prv_wait_readable() {
    for (;;) {
        if (prv_buffered()) return;
        // No time-out: the end of the input or a byte ends the wait, and an idle console sleeps.
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    }
}

} // namespace

void Ov_ServiceStdio_RegisterRx(sOvVosFlags *group, uint8_t bits) {
    s_rx_bits.store(bits);
    s_rx_group.store(group);
}

void Ov_ServiceStdio_UnregisterRx() {
    s_rx_group.store(nullptr);
    s_rx_bits.store(0);
}

void Ov_ServiceStdio_NotifyRx() {
    sOvVosFlags *group = s_rx_group.load();
    uint8_t bits = s_rx_bits.load();
    if (!group || bits == 0) return;
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(group, bits, kOvVosFlagsOr) == kov_ok);
}

void Ov_ServiceStdio_WaitInput() {
    for (;;) {
        // The console never blocks inside the stream, so its lock is only held for a moment.
        flockfile(stdin);
        bool buffered = prv_buffered();
        funlockfile(stdin);
        if (buffered) return;
        struct pollfd input = {STDIN_FILENO, POLLIN, 0};
        int ready = poll(&input, 1, -1);
        if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    }
}

void Ov_ServiceStdio_PollRx() {
    if (feof(stdin)) return;
    Ov_ServiceStdio_NotifyRx();
}

bool Ov_ServiceStdio_InputEchoes() {
    struct termios mode;
    return isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &mode) == 0 && (mode.c_lflag & ECHO);
}

uint32_t Ov_ServiceStdio_Write(const void *data, uint32_t length) {
    size_t written = fwrite(data, 1, length, stdout);
    fflush(stdout);
    return (uint32_t)written;
}

uint32_t Ov_ServiceStdio_Read(void *buffer, uint32_t count) {
    if (feof(stdin)) return 0;
    uint8_t *bytes = static_cast<uint8_t *>(buffer);
    uint32_t got = 0;
    while (got < count) {
        prv_wait_readable();
        int c = fgetc(stdin);
        if (c == EOF) break;
        bytes[got++] = (uint8_t)c;
    }
    return got;
}
