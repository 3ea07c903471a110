// The clock the simulated services read: the host clock, or a fixed one put in by a test.
#include "host/sim/ov_sim_clock_private.h"

#include <atomic>

#include "vos/ov_vos_time.h"

namespace {

// Routes the simulated services' clock readings through one atomic pointer, which starts at the
// host clock and can be swapped while other threads read. Only the pointer is stored, so a source
// must outlive its use.
uint32_t prv_host_ms() {
    return Ov_Vos_TimeGetMs();
}

uint32_t prv_host_utc() {
    return Ov_Vos_TimeGetUtc(nullptr);
}

void prv_host_local_time(uint8_t *hour, uint8_t *minute, uint8_t *second) {
    Ov_Vos_TimeGetLocalDate(nullptr, nullptr, nullptr, hour, minute, second);
}

const sOvSimClock s_host_clock = {prv_host_ms, prv_host_utc, prv_host_local_time};

std::atomic<const sOvSimClock *> s_clock{&s_host_clock};

} // namespace

void Ov_SimClock_SetSource(const sOvSimClock *clock) {
    s_clock.store(clock ? clock : &s_host_clock);
}

uint32_t Ov_SimClock_GetMs() {
    return s_clock.load()->get_ms();
}

uint32_t Ov_SimClock_GetUtc() {
    return s_clock.load()->get_utc();
}

void Ov_SimClock_GetLocalTime(uint8_t *hour, uint8_t *minute, uint8_t *second) {
    // The locals give the source valid pointers whatever the caller leaves null, and zeros for
    // anything it does not write.
    uint8_t h = 0, m = 0, s = 0;
    s_clock.load()->get_local_time(&h, &m, &s);
    if (hour) *hour = h;
    if (minute) *minute = m;
    if (second) *second = s;
}
