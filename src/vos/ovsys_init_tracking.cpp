// Init tracking: the event-flag group "SysIntEG" on which the system threads wait for each other.
#include "vos/ovsys_init_tracking.h"

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr const char *kInitThreadName = "init";

sOvVosFlags s_group;
// Ovsys_InitTracking_Init must run before any mark or wait, since both assert this flag.
volatile bool s_created = false;

eOvStatus prv_wait(uint32_t bits, uint32_t timeout_ms) {
    OV_ASSERT_FATAL(s_created);
    return Ov_Vos_FlagsWait(&s_group, bits, nullptr, 1, 0, timeout_ms);
}

} // namespace

void Ovsys_InitTracking_Init() {
    OV_ASSERT_FATAL(Ov_Vos_FlagsCreate(&s_group, "SysIntEG") == kov_ok);
    // Set only after creation succeeded, so the flag never announces a group that failed to be
    // created.
    s_created = true;
}

eOvStatus Ovsys_InitTracking_MarkDone(uint32_t bit) {
    // Takes a bit number, not a mask: 3 sets 0x08. The check also keeps the shift below in range.
    if (bit >= kOvInitBitCount) return kov_invalid_param;
    OV_ASSERT_FATAL(s_created);
    OV_ASSERT_FATAL(Ov_Vos_FlagsSet(&s_group, 1u << bit, 1) == kov_ok);
    return kov_ok;
}

eOvStatus Ovsys_InitTracking_WaitAll() {
    return Ovsys_InitTracking_WaitBits(kOvInitAllBits);
}

eOvStatus Ovsys_InitTracking_WaitBits(uint32_t bits) {
    // With no time limit, any other status is fatal, so callers only ever see kov_ok.
    OV_ASSERT_FATAL(prv_wait(bits, kOvVosWaitForever) == kov_ok);
    return kov_ok;
}

eOvStatus Ovsys_InitTracking_WaitAllTimeout(uint32_t timeout_ms) {
    return prv_wait(kOvInitAllBits, timeout_ms);
}

eOvStatus Ovsys_InitTracking_WaitBitsTimeout(uint32_t bits, uint32_t timeout_ms) {
    return prv_wait(bits, timeout_ms);
}

// Judges by the thread, not by the flags: a missing thread counts as finished, a failed query as
// still running.
bool Ovsys_InitTracking_IsInitDone() {
    if (!s_created) return false;
    uint32_t handle = 0;
    if (Ov_Vos_ThreadFindByName(kInitThreadName, &handle) != kov_ok) return true;
    uint8_t ended = 0;
    return Ov_Vos_ThreadHasEnded(handle, &ended) == kov_ok && ended;
}

// Works before the group exists, and a thread that is found gives false even if it has ended.
bool Ovsys_InitTracking_NoInitThread() {
    uint32_t handle = 0;
    return Ov_Vos_ThreadFindByName(kInitThreadName, &handle) != kov_ok;
}
