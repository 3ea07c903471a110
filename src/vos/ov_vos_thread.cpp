// Threads of the virtual OS: started from static descriptors, each tied to a process id.
#include "vos/ov_vos_thread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pthread.h>

#include "vos/ov_assert.h"

namespace {

constexpr int kThreadSlots = 30;
constexpr size_t kThreadNameLength = 11; // characters kept of a descriptor's name

struct sOvVosThreadSlot {
    uint8_t in_use;
    uint32_t process_id;
    pthread_t thread;
    char name[kThreadNameLength + 1];
    // The descriptor's own text, so a look-up by a long name compares the whole name: two
    // names that share their first 11 characters ("SimControlServer" and
    // "SimControlServerNotification") must not find each other.
    const char *full_name;
};

// Handed to the new thread, which frees it before it runs the entry.
struct sOvVosThreadStart {
    tOvVosThreadEntry entry;
    void *argument;
    int slot;
};

sOvVosThreadSlot s_slots[kThreadSlots];
// Threads that the VOS did not create (the main thread, library threads) act as the system
// until the program entry says otherwise.
uint32_t s_default_process_id = kOvAppIdSystem;
pthread_mutex_t s_table_mutex = PTHREAD_MUTEX_INITIALIZER;

void prv_lock() {
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_table_mutex) == 0);
}
void prv_unlock() {
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_table_mutex) == 0);
}

uint32_t prv_handle_of(pthread_t thread) {
    return (uint32_t)(uintptr_t)thread;
}

// The slot of a handle, or -1. A slot in use wins over an ended one: the host reuses the ids
// of ended threads, so an old slot may carry the same handle as a thread that runs now.
int prv_find_slot_by_handle(uint32_t handle) {
    int ended = -1;
    for (int i = 0; i < kThreadSlots; i++) {
        if (prv_handle_of(s_slots[i].thread) != handle) continue;
        if (s_slots[i].in_use) return i;
        if (ended < 0) ended = i;
    }
    return ended;
}

int prv_find_current_slot() {
    pthread_t self = pthread_self();
    for (int i = 0; i < kThreadSlots; i++) {
        if (s_slots[i].in_use && pthread_equal(s_slots[i].thread, self)) return i;
    }
    return -1;
}

void *prv_trampoline(void *raw) {
    sOvVosThreadStart *start = (sOvVosThreadStart *)raw;
    tOvVosThreadEntry entry = start->entry;
    void *argument = start->argument;
    int slot = start->slot;
    free(start);
    entry(argument);
    prv_lock();
    s_slots[slot].in_use = 0;
    prv_unlock();
    return nullptr;
}

bool prv_name_matches(const sOvVosThreadSlot &slot, const char *name) {
    if (slot.full_name) return strcmp(slot.full_name, name) == 0;
    return strcmp(slot.name, name) == 0;
}

} // namespace

eOvStatus Ov_Vos_ThreadCreate(const sOvVosThreadDesc *desc, void *argument, uint32_t *out_handle) {
    OV_ASSERT_FATAL(desc && desc->entry);
    sOvVosThreadStart *start = (sOvVosThreadStart *)malloc(sizeof *start);
    if (!start) return kov_no_mem;

    prv_lock();
    int slot = -1;
    for (int i = 0; i < kThreadSlots; i++) {
        if (!s_slots[i].in_use) {
            slot = i;
            break;
        }
    }
    if (slot < 0) {
        prv_unlock();
        free(start);
        return kov_no_mem;
    }
    sOvVosThreadSlot &entry = s_slots[slot];
    entry.in_use = 1;
    entry.process_id = desc->process_id;
    memset(entry.name, 0, sizeof entry.name);
    if (desc->name) strncpy(entry.name, desc->name, kThreadNameLength);
    entry.full_name = desc->name;

    start->entry = desc->entry;
    start->argument = argument;
    start->slot = slot;
    // Detached: VOS threads are never joined, and their resources go back when they end.
    // The table stays locked until the slot holds the new thread's id, so the new thread's
    // first look-up of its own process id waits for it.
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&entry.thread, &attributes, prv_trampoline, start);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        entry.in_use = 0;
        entry.full_name = nullptr;
        entry.thread = pthread_t{}; // no stale id for look-ups by handle
        prv_unlock();
        free(start);
        return kov_fail;
    }
    if (out_handle) *out_handle = prv_handle_of(entry.thread);
    prv_unlock();
    return kov_ok;
}

eOvStatus Ov_Vos_ThreadStart(uint32_t) {
    return kov_ok;
}

eOvStatus Ov_Vos_ThreadDelete(uint32_t) {
    fputs("Ov_Vos_ThreadDelete is currently a no-op!", stdout);
    return kov_ok;
}

uint32_t Ov_Vos_ProcessGetCurrentId() {
    prv_lock();
    int slot = prv_find_current_slot();
    uint32_t id = slot >= 0 ? s_slots[slot].process_id : s_default_process_id;
    prv_unlock();
    return id;
}

void Ov_Vos_ProcessSetDefaultId(uint32_t id) {
    prv_lock();
    s_default_process_id = id;
    prv_unlock();
}

uint32_t Ov_Vos_ThreadGetCurrent() {
    prv_lock();
    int slot = prv_find_current_slot();
    uint32_t handle = slot >= 0 ? prv_handle_of(s_slots[slot].thread) : 0;
    prv_unlock();
    return handle;
}

eOvStatus Ov_Vos_ThreadFindByName(const char *name, uint32_t *out_handle) {
    if (!name) return kov_no_thread;
    eOvStatus status = kov_no_thread;
    prv_lock();
    for (int i = 0; i < kThreadSlots; i++) {
        if (s_slots[i].in_use && prv_name_matches(s_slots[i], name)) {
            if (out_handle) *out_handle = prv_handle_of(s_slots[i].thread);
            status = kov_ok;
            break;
        }
    }
    prv_unlock();
    return status;
}

eOvStatus Ov_Vos_ThreadIsRunning(uint32_t handle, uint8_t *out_running) {
    if (!out_running) return kov_invalid_param;
    prv_lock();
    int slot = prv_find_slot_by_handle(handle);
    if (slot >= 0) *out_running = s_slots[slot].in_use ? 1 : 0;
    prv_unlock();
    return slot >= 0 ? kov_ok : kov_no_thread;
}

eOvStatus Ov_Vos_ThreadHasEnded(uint32_t handle, uint8_t *out_ended) {
    if (!out_ended) return kov_invalid_param;
    prv_lock();
    int slot = prv_find_slot_by_handle(handle);
    if (slot >= 0) *out_ended = s_slots[slot].in_use ? 0 : 1;
    prv_unlock();
    return slot >= 0 ? kov_ok : kov_no_thread;
}

eOvStatus Ov_Vos_ThreadSleep(uint32_t milliseconds) {
    struct timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += milliseconds / 1000;
    deadline.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec++;
        deadline.tv_nsec -= 1000000000L;
    }
    // Sleep for whatever is left until the deadline, again after every interruption.
    for (;;) {
        int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (rc == 0) return kov_ok;
        OV_ASSERT_FATAL(rc == EINTR);
    }
}

eOvStatus Ov_Vos_ThreadYield() {
    return Ov_Vos_ThreadSleep(1);
}

void Ov_Vos_ThreadKeepAlive() {}

eOvStatus Ov_Vos_ThreadGetCurrentName(const char **out_name, uint32_t *out_length) {
    if (out_name) *out_name = "";
    if (out_length) *out_length = 0;
    return kov_ok;
}
