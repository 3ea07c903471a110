// Threads of the virtual OS: started from static descriptors, each tied to a process id.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

typedef void (*tOvVosThreadEntry)(void *argument);

// One row per kind of thread. Stack size, priority and flag are carried for the watch build and
// have no effect on the desktop. The name must outlive the thread (descriptors are static).
struct sOvVosThreadDesc {
    uint64_t reserved; // always 0
    const char *name;  // only the first 11 characters are kept in the thread table
    tOvVosThreadEntry entry;
    uint16_t stack_size;
    uint16_t priority;
    uint8_t process_id; // OvAppId; 112 for system threads
    uint8_t flag;
};

// Starts a thread that runs the descriptor's entry with the argument. 0; 2 when all 30 slots
// are in use or there is no memory; 3 when the POSIX creation fails. The handle (the low 32 bits
// of the POSIX thread id) goes to out_handle when one is given.
eOvStatus Ov_Vos_ThreadCreate(const sOvVosThreadDesc *desc, void *argument, uint32_t *out_handle);
// Threads run from creation; starting does nothing.
eOvStatus Ov_Vos_ThreadStart(uint32_t handle);
// Prints a notice and returns 0: threads end only by returning from their entry.
eOvStatus Ov_Vos_ThreadDelete(uint32_t handle);

// The process id of the calling VOS thread; any other thread gets the default process id.
uint32_t Ov_Vos_ProcessGetCurrentId();
void Ov_Vos_ProcessSetDefaultId(uint32_t id);

// The handle of the calling VOS thread, 0 for a thread that the VOS did not create.
uint32_t Ov_Vos_ThreadGetCurrent();
// The first running thread (lowest slot) whose name is the given one; 0, or 4 when none.
eOvStatus Ov_Vos_ThreadFindByName(const char *name, uint32_t *out_handle);
// out = 1 while the thread's slot is in use; 1 for a null out, 4 for an unknown handle.
eOvStatus Ov_Vos_ThreadIsRunning(uint32_t handle, uint8_t *out_running);
// out = 1 once the thread has returned from its entry; 4 for an unknown handle.
eOvStatus Ov_Vos_ThreadHasEnded(uint32_t handle, uint8_t *out_ended);

eOvStatus Ov_Vos_ThreadSleep(uint32_t milliseconds);
// Sleeps 1 ms.
eOvStatus Ov_Vos_ThreadYield();
// Called once per pass by long-running loops (the watchdog point of the watch build).
void Ov_Vos_ThreadKeepAlive();
// Threads carry no printable name on the desktop: an empty text and length 0.
eOvStatus Ov_Vos_ThreadGetCurrentName(const char **out_name, uint32_t *out_length);
