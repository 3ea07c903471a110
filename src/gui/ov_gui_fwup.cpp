// Firmware-update progress: its state and percentage, announced to subscribed queues.
#include "gui/ov_gui_fwup.h"

#include <mutex>

#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovutil_msgmgr.h"

namespace {

// Keeps one update's state, byte count and shown percentage under a lock and posts changes to the
// subscribed queues. Ov_Gui_Fwup_Begin opens a run, byte counts pass through
// Ov_Gui_Fwup_TargetPercent to prv_step_to, which walks the bar forward, and Ov_Gui_Fwup_End
// closes it. Byte and percentage changes outside a run are dropped. The stepping runs on the
// caller's thread, so a large jump blocks that caller while it pauses.
constexpr uint32_t kDefaultTotal = 100;
constexpr uint32_t kUnknownTotal = 0xFFFFFFFFu;
constexpr uint32_t kLargeTotal = 1000000;
constexpr uint32_t kStep = 10;
// One less than the pause below, so the step after a pause is past the gap and is announced too.
constexpr uint32_t kNotifyGapMs = 99;
constexpr uint32_t kPauseMs = 100;
constexpr uint16_t kClientSlots = 2;

struct FwupProgress {
    uint32_t state;
    uint32_t bytesDone;
    uint32_t percent;
    uint32_t lastNotify;
    uint32_t total;
};

FwupProgress s_progress;
sOvVosMutex s_lock;
std::once_flag s_once;
sOvUtilMsgMgrClient s_clients[kClientSlots];
sOvUtilMsgMgr s_manager = {
    kClientSlots, kOvMsgFwupProgress, 14, s_clients, nullptr, 0, kOvMsgMgrAllEvents, 0};

void prv_setup() {
    std::call_once(s_once, [] {
        s_progress.total = kDefaultTotal;
        OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "gui_fwup") == kov_ok);
    });
}

void prv_lock() {
    Ov_Vos_MutexLock(&s_lock, 0xFFFFFFFFu);
}
void prv_unlock() {
    Ov_Vos_MutexUnlock(&s_lock);
}

// Called with the lock held; the state travels as the message subtype and the percentage as its
// payload.
void prv_announce() {
    OV_LOGI("Ov_gui_fwup: informing clients state: %u, percent: %u.", s_progress.state,
            s_progress.percent);
    uint32_t percent = s_progress.percent;
    Ovutil_MsgMgr_Send(&s_manager, (uint16_t)s_progress.state, &percent, sizeof percent);
}

uint32_t prv_on_closed(void *user_data) {
    prv_lock();
    Ovutil_MsgMgr_UpdateMask(&s_manager, (sOvUtilMsgMgrClient *)user_data);
    prv_unlock();
    return kov_ok;
}

// Steps towards the target; each announced step of more than 10 is followed by a pause, taken
// with the lock released so other callers and readers are not held up.
void prv_step_to(uint32_t target, uint32_t raw) {
    prv_lock();
    // The state is read again after each pause, so an Ov_Gui_Fwup_End during the sleep stops the
    // walk. From 0 to 45 the steps are 10, 20, 30, 40, 45. A step within 99 ms of the last notice
    // changes the percentage silently and does not pause, unless raw is 100 or more. A target at
    // or below the shown percentage does nothing, so the bar does not move back.
    while (s_progress.state == kFwupInProgress && s_progress.percent < target) {
        uint32_t from = s_progress.percent;
        s_progress.percent = target - from <= kStep ? target : from + kStep;
        bool pause = false;
        if (raw >= 100 || Ov_Vos_TimeGetMs() - s_progress.lastNotify > kNotifyGapMs) {
            prv_announce();
            s_progress.lastNotify = Ov_Vos_TimeGetMs();
            pause = target - from > kStep;
        }
        if (pause) {
            prv_unlock();
            Ov_Vos_ThreadSleep(kPauseMs);
            prv_lock();
        }
    }
    prv_unlock();
}

} // namespace

uint32_t Ov_Gui_Fwup_TargetPercent(uint32_t bytes_done, uint32_t total, uint32_t *out_raw) {
    // Above a million both counts are cut to thousands first: 1,000,000 of 2,000,000 gives 1000 *
    // 100 / 2000 = 50, times 90 is 4500, so 45. At 112 % d is 10080 and the result is 100. A total
    // of 0 gives 0.
    uint64_t d = total > kLargeTotal ? (uint64_t)(bytes_done / 1000) * 100 / (total / 1000) * 90
                                     : (total ? (uint64_t)bytes_done * 100 / total * 90 : 0);
    uint64_t raw = d / 100;
    if (out_raw) *out_raw = raw > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)raw;
    return d < 10000 ? (uint32_t)raw : 100;
}

eOvStatus Ov_Gui_Fwup_RegisterClient(uint32_t queue) {
    prv_setup();
    prv_lock();
    eOvStatus status = Ovutil_MsgMgr_RegisterClient(&s_manager, prv_on_closed, queue, 0);
    prv_unlock();
    return status;
}

eOvStatus Ov_Gui_Fwup_UnregisterClient(uint32_t queue) {
    prv_setup();
    return Ovutil_MsgMgr_UnregisterClient(&s_manager, queue);
}

void Ov_Gui_Fwup_Begin() {
    prv_setup();
    prv_lock();
    if (s_progress.state != kFwupInProgress) {
        // Subscribers hear the start state once, with 0 %; the switch to in-progress is not
        // announced by itself.
        s_progress.state = kFwupStart;
        s_progress.bytesDone = 0;
        s_progress.percent = 0;
        prv_announce();
        s_progress.lastNotify = Ov_Vos_TimeGetMs();
        s_progress.state = kFwupInProgress;
    }
    prv_unlock();
}

void Ov_Gui_Fwup_SetTotal(uint32_t bytes) {
    prv_setup();
    prv_lock();
    s_progress.total = bytes ? bytes : kUnknownTotal;
    prv_unlock();
}

void Ov_Gui_Fwup_SetBytes(uint32_t bytes) {
    prv_setup();
    prv_lock();
    if (s_progress.state != kFwupInProgress) {
        prv_unlock();
        return;
    }
    s_progress.bytesDone = bytes;
    uint32_t raw = 0;
    uint32_t target = Ov_Gui_Fwup_TargetPercent(bytes, s_progress.total, &raw);
    prv_unlock();
    prv_step_to(target, raw);
}

void Ov_Gui_Fwup_AddBytes(uint32_t delta) {
    prv_setup();
    prv_lock();
    if (s_progress.state != kFwupInProgress) {
        prv_unlock();
        return;
    }
    uint64_t sum = (uint64_t)s_progress.bytesDone + delta;
    // A sum past 32 bits is replaced by the total instead of wrapping to a small count.
    s_progress.bytesDone = sum > 0xFFFFFFFFu ? s_progress.total : (uint32_t)sum;
    uint32_t raw = 0;
    uint32_t target = Ov_Gui_Fwup_TargetPercent(s_progress.bytesDone, s_progress.total, &raw);
    prv_unlock();
    prv_step_to(target, raw);
}

void Ov_Gui_Fwup_AddPercent(uint32_t delta) {
    prv_setup();
    prv_lock();
    if (s_progress.state != kFwupInProgress) {
        prv_unlock();
        return;
    }
    uint64_t raw = (uint64_t)s_progress.percent + delta;
    prv_unlock();
    // Counts from the shown percentage and leaves the bytes alone: 95 plus 10 gives target 100 and
    // raw 105.
    prv_step_to(raw > 100 ? 100 : (uint32_t)raw, raw > 0xFFFFFFFFu ? 0xFFFFFFFFu : (uint32_t)raw);
}

void Ov_Gui_Fwup_End(uint32_t state) {
    OV_ASSERT_FATAL(state == kFwupSuccess || state == kFwupInvalid || state == kFwupFailure);
    prv_setup();
    prv_lock();
    if (state != s_progress.state) {
        s_progress.state = state;
        // A failure keeps the percentage reached; the other two end states show 100. Repeating the
        // same end state announces nothing.
        if (state != kFwupFailure) s_progress.percent = 100;
        prv_announce();
        s_progress.lastNotify = Ov_Vos_TimeGetMs();
    }
    prv_unlock();
}

void Ov_Gui_Fwup_GetState(uint32_t out[2]) {
    prv_setup();
    prv_lock();
    out[0] = s_progress.state;
    out[1] = s_progress.percent;
    prv_unlock();
}

void Ov_Gui_Fwup_GetByteProgress(uint32_t out[2]) {
    prv_setup();
    prv_lock();
    uint64_t total = s_progress.total;
    uint64_t done = s_progress.bytesDone;
    out[0] = s_progress.state;
    // The plain share of the bytes, without the 90 % scaling of the bar.
    out[1] = (uint32_t)(total > kLargeTotal ? (done / 1000 * 100) / (total / 1000)
                                            : (total ? done * 100 / total : 0));
    prv_unlock();
}
