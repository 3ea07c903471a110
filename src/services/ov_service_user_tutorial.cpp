// User tutorial service: one message manager of class 98 with two clients, under its own lock.
#include "services/ov_service_user_tutorial.h"

#include "vos/ov_assert.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ovutil_msgmgr.h"

namespace {

// Passes tutorial events to registered client queues through one message manager, which does the
// sending and the bookkeeping. Sends, registrations, removals and the close callback take the same
// lock, as they share the manager and its client table. Init must come first, since that lock is
// created there.
constexpr uint16_t kEveryEvent = 0;

sOvVosMutex s_lock; // "user tutorial lock"
bool s_lock_created;
sOvUtilMsgMgrClient s_clients[kOvTutorialClientCount];
sOvUtilMsgMgr s_manager = {kOvTutorialClientCount,
                           (uint32_t)kOvMsgTutorial,
                           0,
                           s_clients,
                           nullptr,
                           0,
                           kOvMsgMgrAllEvents,
                           0};

void prv_lock() {
    // Stops at once if Init has not run, rather than locking a mutex that was not created.
    OV_ASSERT_FATAL(s_lock_created);
    Ov_Vos_MutexMustLock(&s_lock);
}

// A client's channel closed: its place is free and the manager's mask is worked out again.
uint32_t prv_client_closed(void *user_data) {
    prv_lock();
    Ovutil_MsgMgr_UpdateMask(&s_manager, (sOvUtilMsgMgrClient *)user_data);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

} // namespace

void Ov_ServiceUserTutorial_Init() {
    // A repeated Init returns here and leaves the existing mutex and its holders alone.
    if (s_lock_created) return;
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "user tutorial lock") == kov_ok);
    s_lock_created = true;
}

eOvStatus Ov_ServiceUserTutorial_SendState(uint32_t state, uint16_t events) {
    // Sends the state as a four-byte payload; it lives in this call's parameter, so its address is
    // good only until this function returns.
    return Ov_ServiceUserTutorial_Send(events, &state, sizeof state);
}

eOvStatus Ov_ServiceUserTutorial_Send(uint16_t events, const void *payload, uint32_t length) {
    prv_lock();
    eOvStatus status = Ovutil_MsgMgr_Send(&s_manager, events, payload, length);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ov_ServiceUserTutorial_RegisterClient(uint32_t queue) {
    prv_lock();
    eOvStatus status =
        Ovutil_MsgMgr_RegisterClient(&s_manager, prv_client_closed, queue, kEveryEvent);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

eOvStatus Ov_ServiceUserTutorial_UnregisterClient(uint32_t queue) {
    prv_lock();
    eOvStatus status = Ovutil_MsgMgr_UnregisterClient(&s_manager, queue);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}
