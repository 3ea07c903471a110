// The service thread's queue as the switchboard and the settings find it.
#include "host/sim/ov_sim_service_thread.h"

#include "vos/ov_vos_queue.h"

uint32_t Ovsys_ServiceThread_GetQueue(uint32_t n) {
    if (n != 0) return 0;
    uint32_t queue = Ov_Vos_MsgQueueFindByName("srvThrQ");
    return queue == kOvVosQueueNone ? 0 : queue;
}
