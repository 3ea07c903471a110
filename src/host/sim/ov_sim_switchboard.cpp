// The switchboard's simulated phone side: local record ids and the companion-link hooks.
#include "host/sim/ov_sim_switchboard.h"

#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"

namespace {

// Bit 30 less one is 0x3FFFFFFF, the 30 bits that the counter may fill below the marker bit.
constexpr uint32_t kIdMask = kOvSwitchboardLocalIdBit - 1;

sOvVosMutex s_mutex; // "SwbLocalID"
bool s_initialised;
uint32_t s_counter;

} // namespace

void Ov_Switchboard_InitLocalIds() {
    // The mutex is created once; a repeated call only resets the counter, after which ids start
    // again at 0x40000000.
    if (!s_initialised) Ov_Vos_MutexCreate(&s_mutex, "SwbLocalID");
    s_initialised = true;
    Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
    s_counter = 0;
    Ov_Vos_MutexUnlock(&s_mutex);
}

uint32_t Ov_Switchboard_AllocLocalIds(uint32_t n) {
    if (n < 1 || n > kOvSwitchboardLocalIdBit || !s_initialised) return 0;
    Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
    // A block never straddles the wrap. With the counter at 0x3FFFFFFF, n = 1 still fits, while n
    // = 2 restarts at 0 and yields 0x40000000 and 0x40000001.
    if ((uint64_t)s_counter + n > kOvSwitchboardLocalIdBit) s_counter = 0;
    uint32_t first = s_counter;
    s_counter += n;
    Ov_Vos_MutexUnlock(&s_mutex);
    return (first & kIdMask) | kOvSwitchboardLocalIdBit;
}

uint32_t Ov_Switchboard_NextLocalId() {
    if (!s_initialised) return 0;
    Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
    // An allocation that fits exactly leaves the counter at 2^30, one past the last id, so it is
    // wrapped here before use.
    if (s_counter > kIdMask) s_counter = 0;
    uint32_t id = s_counter++;
    Ov_Vos_MutexUnlock(&s_mutex);
    return (id & kIdMask) | kOvSwitchboardLocalIdBit;
}

eOvStatus Ov_SwitchboardComms_Init() {
    return kov_ok;
}

void Ov_SwitchboardComms_Start() {}

int32_t Ov_Ancs_GetNotificationUid(uint32_t) {
    return -1;
}

eOvStatus Ov_Ancs_ForgetRecord(uint32_t) {
    return kov_ok;
}

void Ov_Ancs_SendDismiss(uint32_t, const uint32_t *, uint32_t) {}
