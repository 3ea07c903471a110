// Event-flag groups of the virtual OS: 32 bits on which threads wait for any or all of a set.
#include "vos/ov_vos_flags.h"

#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"

namespace {

// With bits 0110 set, waiting for 0011 holds in any mode (bit 1 matches) but not in all mode. An
// empty set of bits holds at once in all mode and can't hold in any mode.
bool prv_condition_holds(uint32_t flags, uint32_t bits, uint8_t wait_for_all) {
    return wait_for_all ? (flags & bits) == bits : (flags & bits) != 0;
}

void prv_append(sOvVosFlags *group, sOvVosFlagsWaiter *waiter) {
    waiter->next = nullptr;
    if (group->last_waiter) {
        group->last_waiter->next = waiter;
    } else {
        group->first_waiter = waiter;
    }
    group->last_waiter = waiter;
}

void prv_remove(sOvVosFlags *group, sOvVosFlagsWaiter *waiter) {
    sOvVosFlagsWaiter *previous = nullptr;
    // The list is singly linked, so previous trails one step behind to let the record be cut out.
    // A record that is not in the list changes nothing.
    for (sOvVosFlagsWaiter *at = group->first_waiter; at; previous = at, at = at->next) {
        if (at != waiter) continue;
        if (previous) {
            previous->next = at->next;
        } else {
            group->first_waiter = at->next;
        }
        // Removing the tail moves it back to previous, which is null when the list becomes empty.
        // prv_append relies on that null to set first_waiter again.
        if (group->last_waiter == at) group->last_waiter = previous;
        return;
    }
}

} // namespace

eOvStatus Ov_Vos_FlagsCreate(sOvVosFlags *group, const char *) {
    OV_ASSERT_FATAL(group);
    group->flags = 0;
    group->first_waiter = nullptr;
    group->last_waiter = nullptr;
    // A default mutex, not a recursive one: the condition wait in Ov_Vos_FlagsWait gives up a
    // single level, and setters must be able to get in while a thread sleeps.
    OV_ASSERT_FATAL(pthread_mutex_init(&group->mutex, nullptr) == 0);
    return kov_ok;
}

eOvStatus Ov_Vos_FlagsDelete(sOvVosFlags *group) {
    OV_ASSERT_FATAL(group);
    OV_ASSERT_FATAL(pthread_mutex_lock(&group->mutex) == 0);
    group->flags = 0;
    OV_ASSERT_FATAL(group->first_waiter == nullptr);
    OV_ASSERT_FATAL(pthread_mutex_unlock(&group->mutex) == 0);
    pthread_mutex_destroy(&group->mutex);
    return kov_ok;
}

eOvStatus Ov_Vos_FlagsSet(sOvVosFlags *group, uint32_t bits, uint8_t set_mode) {
    OV_ASSERT_FATAL(group);
    OV_ASSERT_FATAL(pthread_mutex_lock(&group->mutex) == 0);
    if (set_mode) {
        group->flags |= bits;
    } else {
        group->flags &= bits;
    }
    // Every waiter is judged against the flags as set here, before any waiter's clear, so one
    // set can release several waiters that each clear the same bit.
    const uint32_t flags = group->flags;
    for (sOvVosFlagsWaiter *waiter = group->first_waiter; waiter; waiter = waiter->next) {
        // A released waiter stays linked until its own thread runs again. Skipping it keeps a
        // second set from overwriting its result or clearing its bits twice.
        if (!waiter->still_waiting) continue;
        if (!prv_condition_holds(flags, waiter->bits, waiter->wait_for_all)) continue;
        waiter->result = flags;
        // The clear is done here for the waiter, not when it wakes, so a thread that calls
        // Ov_Vos_FlagsWait in between no longer finds these bits.
        if (waiter->clear_on_exit) group->flags &= ~waiter->bits;
        waiter->still_waiting = 0;
        // Signalled with the mutex held: the waiter can't return and destroy its condition, which
        // lives on its stack, before this call is over.
        OV_ASSERT_FATAL(pthread_cond_signal(&waiter->cond) == 0);
    }
    OV_ASSERT_FATAL(pthread_mutex_unlock(&group->mutex) == 0);
    return kov_ok;
}

eOvStatus Ov_Vos_FlagsWait(sOvVosFlags *group, uint32_t bits, uint32_t *out_flags,
                           uint8_t wait_for_all, uint8_t clear_on_exit, uint32_t timeout_ms) {
    OV_ASSERT_FATAL(group);
    OV_ASSERT_FATAL(pthread_mutex_lock(&group->mutex) == 0);
    if (prv_condition_holds(group->flags, bits, wait_for_all)) {
        // Reported before the clear, so the caller still sees the bits that satisfied it.
        if (out_flags) *out_flags = group->flags;
        if (clear_on_exit) group->flags &= ~bits;
        OV_ASSERT_FATAL(pthread_mutex_unlock(&group->mutex) == 0);
        return kov_ok;
    }
    if (timeout_ms == 0) {
        OV_ASSERT_FATAL(pthread_mutex_unlock(&group->mutex) == 0);
        return kov_timeout;
    }
    sOvVosFlagsWaiter waiter;
    waiter.wait_for_all = wait_for_all;
    waiter.clear_on_exit = clear_on_exit;
    waiter.bits = bits;
    waiter.result = 0;
    waiter.still_waiting = 1;
    Ov_Vos_CondInit(&waiter.cond);
    // The mutex has been held since the check above, so no set can fall between finding the
    // condition unmet and joining the list.
    prv_append(group, &waiter);
    // The wait drops the mutex while it sleeps and ends early only once still_waiting is 0, so a
    // spurious wake does not count as a release.
    Ov_Vos_CondTimedWait(&waiter.cond, &group->mutex, timeout_ms, &waiter.still_waiting, 0);
    // The setter's mark decides: a release that came together with the deadline still counts.
    eOvStatus status = waiter.still_waiting ? kov_timeout : kov_ok;
    if (status == kov_ok && out_flags) *out_flags = waiter.result;
    // The setter never unlinks records, so this must happen after a release and a time-out alike;
    // otherwise the list would point into a stack frame that is gone.
    prv_remove(group, &waiter);
    pthread_cond_destroy(&waiter.cond);
    OV_ASSERT_FATAL(pthread_mutex_unlock(&group->mutex) == 0);
    return status;
}
