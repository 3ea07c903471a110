// Stands in for the console's standard-input service until the console is built: input that
// arrives is read and dropped, so that its end is seen (feof) by the start-up's poll thread.
#include "console/ov_service_stdio.h"

#include <cstdio>
#include <sys/select.h>
#include <unistd.h>

namespace {

bool prv_ready() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(STDIN_FILENO, &readable);
    struct timeval none = {0, 0};
    return select(STDIN_FILENO + 1, &readable, nullptr, nullptr, &none) > 0;
}

} // namespace

void Ov_ServiceStdio_PollRx() {
    // One read per ready check, so the call never blocks.
    while (!feof(stdin) && prv_ready()) {
        if (fgetc(stdin) == EOF) break;
    }
}
