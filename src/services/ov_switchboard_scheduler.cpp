// Switchboard scheduler: configurations that send their events at once, after a delay or at a time.
#include "services/ov_switchboard_scheduler.h"

#include <atomic>

#include "host/sim/ov_sim_service_thread.h"
#include "services/ov_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_util_private.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"
#include "vos/ov_vos_timer.h"

namespace {

// A configuration whose mode is none of these three is neither fired on storing nor given a
// trigger time, so it stays silent.
constexpr uint32_t kModeAtOnce = 0;
constexpr uint32_t kModeAfterDelay = 1;
constexpr uint32_t kModeAtTime = 2;
// Starting value for the search for the nearest wait. It is larger than any accepted wait, so the
// first candidate replaces it, and finding it unchanged afterwards means there is nothing to arm.
constexpr uint32_t kNoWait = 0xFFFFFFFFu;

// Triggers at or before this are done. Written by the timer pass on the service thread, read by
// the re-arm passes of any thread that stores a record.
std::atomic<uint64_t> s_last_dispatch_ms{0};
// Valid only while the flag below is set; the id is not cleared when the timer is deleted.
uint32_t s_timer = 0;
bool s_timer_made = false;

uint64_t prv_now_ms() {
    return Ov_Vos_TimeGetMs64(nullptr);
}

// The configuration's trigger in wall-clock milliseconds; false when it has none.
bool prv_trigger_time(const SchedulerConfiguration &configuration, uint32_t record_id,
                      uint64_t *out_ms) {
    // The delay counts from the time the record store holds for the record. A record time of 1000
    // s with a delay of 5000 ms gives 1005000. The seconds are widened to 64 bits before the
    // multiplication, because a present-day wall-clock time in milliseconds does not fit in 32
    // bits.
    if (configuration.mode == kModeAfterDelay && configuration.has_delay_ms) {
        uint32_t seconds = 0;
        // Without a record time the delay has no starting point, so the configuration is treated
        // as having no trigger.
        if (Ov_Switchboard_RecordStore_GetRecordTime(record_id, &seconds) != kov_ok) return false;
        *out_ms = (uint64_t)seconds * 1000u + configuration.delay_ms;
        return true;
    }
    // This mode carries its own time in seconds and does not depend on the record: a time of 2000
    // becomes a trigger at 2000000 ms.
    if (configuration.mode == kModeAtTime && configuration.has_time) {
        *out_ms = configuration.time * 1000u;
        return true;
    }
    // Mode 0 ends here too, as does a mode whose field is absent from the message.
    return false;
}

// Holds the record for the length of a callback. Failure is only logged, and the callback carries
// on and still calls the matching release.
void prv_take(uint32_t record_id) {
    if (RefCount_Take(record_id, kov_swb_owner_scheduler) != kov_ok) {
        OV_LOGE("Scheduler cannot take reference on record %u", record_id);
    }
}

void prv_release(uint32_t record_id) {
    if (RefCount_Release(record_id, kov_swb_owner_scheduler) != kov_ok) {
        OV_LOGE("Scheduler cannot release reference on record %u", record_id);
    }
}

// Result and input of one walk, handed to the callbacks through the context's user pointer.
// Zero-initialised it means no failure and nothing found; passes that compare times must set
// now_ms first, and the nearest-wait pass must also set wait_ms.
struct sPass {
    eOvStatus first_failure;
    bool found; // a trigger time (new record), or a dispatch (timer pass)
    uint64_t now_ms;
    uint32_t wait_ms;
};

// Keeps the earliest failure, so later ones neither replace it nor stop the walk.
void prv_note(sPass *pass, eOvStatus status) {
    if (status != kov_ok && pass->first_failure == kov_ok) pass->first_failure = status;
}

// Returns kov_ok whatever happens, because any other status would end the walk. With two sections
// of which the first cannot be decoded, the second is still fired and the decoding error reaches
// the caller through first_failure.
eOvStatus prv_fire_at_once(OvSwbForEachSection *context) {
    sPass *pass = (sPass *)context->user;
    prv_take(context->record_id);
    SchedulerConfiguration configuration;
    eOvStatus status = Ov_Switchboard_Scheduler_ReadConfiguration(context->swbid, &configuration);
    if (status == kov_ok && configuration.mode == kModeAtOnce) {
        status = Ov_Switchboard_Scheduler_DispatchConfiguration(context->swbid);
    }
    prv_note(pass, status);
    prv_release(context->record_id);
    return kov_ok;
}

// Only asks whether a trigger exists at all. One that already lies in the past counts as found as
// well; the re-arm decides whether there is anything to wait for.
eOvStatus prv_note_trigger(OvSwbForEachSection *context) {
    sPass *pass = (sPass *)context->user;
    SchedulerConfiguration configuration;
    eOvStatus status = Ov_Switchboard_Scheduler_ReadConfiguration(context->swbid, &configuration);
    prv_note(pass, status);
    uint64_t trigger = 0;
    if (status == kov_ok && prv_trigger_time(configuration, context->record_id, &trigger))
        pass->found = true;
    return kov_ok;
}

// With now at 1000000, triggers at 1009000 and 1004000 give waits of 9000 and 4000, and 4000
// remains in the pass. Sections that cannot be read are skipped, so one bad record does not keep
// the others from being scheduled.
eOvStatus prv_nearest_wait(OvSwbForEachSection *context) {
    sPass *pass = (sPass *)context->user;
    prv_take(context->record_id);
    SchedulerConfiguration configuration;
    uint64_t trigger = 0;
    if (Ov_Switchboard_Scheduler_ReadConfiguration(context->swbid, &configuration) == kov_ok &&
        prv_trigger_time(configuration, context->record_id, &trigger) &&
        trigger > s_last_dispatch_ms && trigger > pass->now_ms) {
        // The condition above guarantees that the trigger is later than now, so this unsigned
        // subtraction cannot wrap.
        uint64_t wait = trigger - pass->now_ms;
        OV_LOGD("Trigger time for record %u = %u", context->record_id, (unsigned)wait);
        // Waits beyond the 31-bit range are left to a later re-arm.
        if ((int32_t)(uint32_t)wait > 0 && (uint32_t)wait < pass->wait_ms)
            pass->wait_ms = (uint32_t)wait;
    }
    prv_release(context->record_id);
    return kov_ok;
}

// Fires triggers later than the last dispatch and not later than now. With a last dispatch at
// 10000 and now at 15000, triggers at 12000 and 15000 fire, while 10000 counts as done and 15001
// has to wait. The lower bound does not move during the walk, so several triggers with the same
// time all fire.
eOvStatus prv_fire_due(OvSwbForEachSection *context) {
    sPass *pass = (sPass *)context->user;
    prv_take(context->record_id);
    SchedulerConfiguration configuration;
    uint64_t trigger = 0;
    if (Ov_Switchboard_Scheduler_ReadConfiguration(context->swbid, &configuration) == kov_ok &&
        prv_trigger_time(configuration, context->record_id, &trigger) &&
        trigger > s_last_dispatch_ms && trigger <= pass->now_ms) {
        Ov_Switchboard_Scheduler_DispatchConfiguration(context->swbid);
        // Set for the attempt, whatever status the dispatch returned.
        pass->found = true;
    }
    prv_release(context->record_id);
    return kov_ok;
}

// Record id 0 walks the scheduler sections of all records. The walk then writes each visited id
// into the context, which is why a fresh context is built per call.
eOvStatus prv_walk(uint32_t record_id, tOvSwbForEachSectionCallback callback, sPass *pass) {
    OvSwbForEachSection context = {};
    context.callback = callback;
    context.record_id = record_id;
    context.section_type = kov_swb_type_scheduler;
    context.user = pass;
    return Ov_Switchboard_Util_ForEachSection(&context);
}

} // namespace

eOvStatus Ov_Switchboard_Scheduler_Init() {
    // Triggers at or before the start are thereby counted as done and are not fired afterwards.
    s_last_dispatch_ms = prv_now_ms();
    OV_LOGD("Scheduler starting dispatch time: %llu",
            (unsigned long long)s_last_dispatch_ms.load());
    // A repeated start keeps the existing timer and only stops a run left from before, so no
    // second timer is created.
    if (s_timer_made) {
        Ov_Vos_TimerDisable(s_timer);
        return kov_ok;
    }
    eOvStatus status = Ov_Vos_TimerCreate(&s_timer, (int32_t)Ovsys_ServiceThread_GetQueue(0),
                                          kov_msg_switchboard_scheduler);
    if (status != kov_ok) {
        OV_LOGE("Scheduler cannot create timer");
        return status;
    }
    // Set only after a successful creation, so a failed start can be tried again.
    s_timer_made = true;
    return kov_ok;
}

// Clearing the flag first makes a second call a no-op and lets the next start create a new timer,
// even when the deletion reports an error.
eOvStatus Ov_Switchboard_Scheduler_Deinit() {
    if (!s_timer_made) return kov_ok;
    s_timer_made = false;
    return Ov_Vos_TimerDelete(s_timer);
}

uint32_t Ov_Switchboard_Scheduler_GetTimer() {
    return s_timer;
}

eOvStatus Ov_Switchboard_Scheduler_HandleRecordStoreChange(uint32_t change, uint32_t record_id) {
    // Relies on the numeric order of the change values: those up to kov_swb_change_replaced need a
    // record id, and kov_swb_change_started, the highest, must come without one.
    if (change > kov_swb_change_started || (change == kov_swb_change_started && record_id != 0) ||
        (change <= kov_swb_change_replaced && record_id == 0)) {
        return kov_invalid_param;
    }
    // A deletion can only take triggers away. With no timer running there is nothing to recompute.
    if (change == kov_swb_change_deleted) {
        return Ov_Vos_TimerIsActive(s_timer) ? Ov_Switchboard_Scheduler_Rearm() : kov_ok;
    }
    if (change == kov_swb_change_started) return kov_ok;

    sPass pass = {};
    // The lock covers only the pass that dispatches events; the walks that look for triggers run
    // after it is released.
    Ov_Switchboard_Lock();
    eOvStatus status = prv_walk(record_id, prv_fire_at_once, &pass);
    Ov_Switchboard_Unlock();
    // The status reports the earliest failing step: the at-once walk, its sections, the trigger
    // walk, its sections, then the re-arm. A failure does not stop the later steps.
    if (status == kov_ok) status = pass.first_failure;
    sPass triggers = {};
    eOvStatus walk = prv_walk(record_id, prv_note_trigger, &triggers);
    if (status == kov_ok) status = walk != kov_ok ? walk : triggers.first_failure;
    if (triggers.found) {
        // Looks at all records again instead of just this one, since the single timer must follow
        // whichever trigger is nearest.
        eOvStatus rearm = Ov_Switchboard_Scheduler_Rearm();
        if (status == kov_ok) status = rearm;
    }
    return status;
}

eOvStatus Ov_Switchboard_Scheduler_Rearm() {
    sPass pass = {};
    pass.now_ms = prv_now_ms();
    pass.wait_ms = kNoWait;
    eOvStatus status = prv_walk(0, prv_nearest_wait, &pass);
    // Nothing to arm. A run already in progress is not stopped here; if nothing is due when it
    // expires, the timer pass fires nothing and comes back to this method. The walk's status is
    // returned only on this path, otherwise the result of arming counts.
    if (pass.wait_ms == 0 || pass.wait_ms == kNoWait) return status;
    OV_LOGD("Scheduler set a timer for %u", pass.wait_ms);
    eOvStatus armed = Ov_Vos_TimerEnableRelNow(s_timer, pass.wait_ms);
    if (armed != kov_ok) OV_LOGE("Scheduler cannot set timer, status = %d", (int)armed);
    return armed;
}

void Ov_Switchboard_Scheduler_HandleTimer(int16_t type, int16_t subtype) {
    if (type != kov_msg_timer && subtype != kov_msg_switchboard_scheduler) return;
    sPass pass = {};
    // One "now" for the whole pass: a trigger that falls due while the pass runs is left for
    // the next one instead of being counted as done.
    pass.now_ms = prv_now_ms();
    Ov_Switchboard_Lock();
    eOvStatus status = prv_walk(0, prv_fire_due, &pass);
    Ov_Switchboard_Unlock();
    // The mark moves only after a complete walk that fired something. After a failed walk the same
    // triggers are still considered due in the next pass; after a walk without a dispatch the next
    // pass covers the longer span from the old mark.
    if (status == kov_ok && pass.found) {
        s_last_dispatch_ms = pass.now_ms;
        OV_LOGD("Scheduler updated last dispatch time: %llu", (unsigned long long)pass.now_ms);
    }
    // Must follow the update of the mark, because the search for the nearest trigger compares
    // against it. It runs even when the walk failed.
    Ov_Switchboard_Scheduler_Rearm();
}

void Ov_SwitchboardScheduler_HandleTimer(int16_t type, int16_t subtype, uint32_t, const uint8_t *) {
    Ov_Switchboard_Scheduler_HandleTimer(type, subtype);
}

eOvStatus Ov_Switchboard_Scheduler_ReadConfiguration(uint32_t swbid, SchedulerConfiguration *out) {
    if (swbid == 0 || !out) return kov_invalid_param;
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(swbid, &record_id, &file, &length,
                                                             kov_swb_owner_scheduler);
    if (status != kov_ok) {
        OV_LOGE("Scheduler cannot get section_id 0x%x, status = %d", swbid, (int)status);
        return status;
    }
    *out = SchedulerConfiguration_init_default;
    OV_LOGI("Parsing Scheduler Configuration for record %u", record_id);
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    // A decoding failure falls through, so the file is closed and the reference given back on this
    // path as well. The callers use the decoded fields only after kov_ok.
    if (!pb_decode(&stream, SchedulerConfiguration_fields, out)) {
        OV_LOGE("Failed to parse record: [%s]", Ov_Switchboard_PbError(&stream));
        status = kov_fail;
    }
    fclose(file);
    prv_release(record_id);
    return status;
}

// Does not look at the mode or the time; the callers decide that the section is due. It opens the
// section afresh, because the events are passed on as a reference made from the stream and not
// from the decoded configuration.
eOvStatus Ov_Switchboard_Scheduler_DispatchConfiguration(uint32_t swbid) {
    uint32_t record_id = 0, length = 0;
    FILE *file = nullptr;
    eOvStatus status = Ov_Switchboard_DataAccess_OpenSection(swbid, &record_id, &file, &length,
                                                             kov_swb_owner_scheduler);
    if (status != kov_ok) {
        OV_LOGE("Scheduler cannot dispatch section 0x%x", swbid);
        return status;
    }
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, length, &stream);
    OvSwbEventRef events;
    Ov_Switchboard_EventRefFromStream(&stream, SchedulerConfiguration_events_tag, &events);
    status = Ov_Switchboard_DispatchEvents(record_id, &events);
    if (status == kov_ok) {
        OV_LOGD("Scheduler successfully dispatched section 0x%x", swbid);
    } else {
        OV_LOGE("Scheduler cannot dispatch section 0x%x", swbid);
    }
    // Closed only after the dispatch, which works from the event reference made from this file's
    // stream.
    fclose(file);
    prv_release(record_id);
    return status;
}
