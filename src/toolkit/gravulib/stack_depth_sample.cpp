// The toolkit's stack-depth sampler and per-offset profile tables.
#include "toolkit/gravulib/gravulib.h"

#include <cstring>

namespace {

constexpr int kProfileOffsets = 4095; // offsets 0x000 to 0xFFE

// The base and lowest addresses belong to the one thread in s_sampled_thread, so they mean
// something only while s_sampling is true.
bool s_sampling = false;
pthread_t s_sampled_thread;
uintptr_t s_base = 0;
uintptr_t s_lowest = 0;
uint16_t s_profile_count[kProfileOffsets];
uint16_t s_profile_time[kProfileOffsets];

// The frame of this call stands for the caller's current stack position.
__attribute__((noinline)) uintptr_t prv_stack_position() {
    return (uintptr_t)__builtin_frame_address(0);
}

} // namespace

// The first call, or one with restart set, makes the caller the sampled thread and returns 0.
// Later calls return the deepest distance so far, not the current one: with the base at 5000,
// samples at 4200 and then 4600 both give 800.
int stack_depth_sample(int restart) {
    uintptr_t position = prv_stack_position();
    if (restart || !s_sampling) {
        s_sampling = true;
        s_sampled_thread = pthread_self();
        s_base = position;
        s_lowest = position;
    }
    // Another thread's stack is a separate region, so its distance from this base would be
    // meaningless.
    if (!pthread_equal(s_sampled_thread, pthread_self())) return 0;
    if (position < s_lowest) s_lowest = position;
    return (int)(s_base - s_lowest);
}

void profile_reset(int) {
    // The next sample then takes a new base and may come from a different thread.
    s_sampling = false;
    s_base = 0;
    s_lowest = 0;
    memset(s_profile_count, 0, sizeof s_profile_count);
    memset(s_profile_time, 0, sizeof s_profile_time);
}

void profile_print() {
    log_printf("GRAVU: Peak stack size: %d", (int32_t)(s_base - s_lowest));
    log_printf("GRAVU: OFFSET, COUNT,  TIME");
    for (int offset = 0; offset < kProfileOffsets; offset++) {
        if (s_profile_count[offset] && s_profile_time[offset]) {
            log_printf("GRAVU:   ?%03X,%6u,%6u", offset, s_profile_count[offset],
                       s_profile_time[offset]);
        }
    }
}
