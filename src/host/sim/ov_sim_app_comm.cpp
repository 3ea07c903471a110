// Companion messaging: the control client plays the phone for the running app, one app message
// in flight at a time.
#include "host/sim/ov_sim_app_comm.h"

#include <cstdlib>
#include <cstring>

#include "appmgmt/appdata/ov_app_data.h"
#include "host/sim/ov_sim_config.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr uint32_t kSentPauseMs = 10;

// Guards the in-flight counter and the refused flag; the queue handles and the transport
// state are plain words written at registration and by the control server.
sOvVosMutex s_mutex;
int32_t s_app_queue;
int32_t s_peer_queue;
sOvAppCommTransportState s_transport;
uint32_t s_in_flight;
uint8_t s_refused;

void prv_free_bytes(void *bytes) {
    free(bytes);
}

// Ends the flight of an app message that never reached the control server.
void prv_cancel_flight() {
    Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
    s_in_flight = 0;
    Ov_Vos_MutexUnlock(&s_mutex);
}

eOvStatus prv_appcomm_send(bool from_app, int32_t to_queue, uint32_t owner, uint32_t length,
                           const void *bytes) {
    if (from_app) {
        Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
        if (s_in_flight > 0) {
            s_refused = 1;
            Ov_Vos_MutexUnlock(&s_mutex);
            return kOvAppCommBusy;
        }
        s_in_flight = 1;
        Ov_Vos_MutexUnlock(&s_mutex);
    }
    eOvStatus status = kov_invalid_handle;
    if (to_queue > 0) {
        // A private copy: the object frees it when the receiver deletes the handle.
        void *copy = malloc(length ? length : 1);
        OV_ASSERT_FATAL(copy != nullptr);
        if (length) memcpy(copy, bytes, length);
        int32_t handle = Ov_AppData_NewFromMemory(copy, length, owner, prv_free_bytes);
        if (handle <= 0) {
            free(copy);
            status = kov_no_mem;
        } else {
            sOvAppCommDataMsg message{};
            message.length = length;
            message.data_handle = handle;
            status = Ov_Vos_MsgQueueSend((uint32_t)to_queue, kov_msg_companion, kOvAppCommMessage,
                                         0, &message, sizeof message);
            if (status != kov_ok) Ov_AppData_Delete(handle);
        }
    }
    if (from_app && status != kov_ok) prv_cancel_flight();
    return status;
}

} // namespace

eOvStatus Ov_AppComm_Init() {
    Ov_Vos_MutexCreate(&s_mutex, "ICOMMtx");
    return kov_ok;
}

uint32_t Ov_AppComm_RegisterAppQueue(int32_t queue) {
    OV_ASSERT_FATAL(s_app_queue == 0);
    s_app_queue = queue;
    return 1;
}

eOvStatus Ov_AppComm_UnregisterAppQueue(uint32_t n) {
    OV_ASSERT_FATAL(n == 1 && s_app_queue != 0);
    s_app_queue = 0;
    return kov_ok;
}

eOvStatus Ov_AppComm_RegisterSimControlQueue(int32_t queue) {
    OV_ASSERT_FATAL(s_peer_queue == 0);
    s_peer_queue = queue;
    return kov_ok;
}

eOvStatus Ov_AppComm_GetTransportState(uint32_t, sOvAppCommTransportState *out) {
    if (!out) return kov_invalid_param;
    *out = s_transport;
    return kov_ok;
}

eOvStatus Ov_AppComm_SetTransportState(const sOvAppCommTransportState *state) {
    if (!state) return kov_invalid_param;
    s_transport = *state;
    if (s_app_queue <= 0) return kov_ok;
    sOvAppCommStateMsg message{};
    message.state = *state;
    return Ov_Vos_MsgQueueSend((uint32_t)s_app_queue, kov_msg_companion, kOvAppCommTransportChanged,
                               0, &message, sizeof message);
}

eOvStatus Ov_AppComm_SendToPeer(void *, uint32_t length, const void *bytes) {
    if (length && !bytes) return kov_invalid_param;
    return prv_appcomm_send(true, s_peer_queue, kOvAppCommPeerOwner, length, bytes);
}

eOvStatus Ov_AppComm_DeliverToApp(uint32_t app_id, uint32_t length, const void *bytes) {
    if (length && !bytes) return kov_invalid_param;
    return prv_appcomm_send(false, s_app_queue, app_id, length, bytes);
}

eOvStatus Ov_AppComm_MessageSent() {
    Ov_Vos_ThreadSleep(kSentPauseMs);
    bool tell_app = false;
    Ov_Vos_MutexLock(&s_mutex, kOvVosWaitForever);
    if (s_in_flight > 0) s_in_flight--;
    if (s_refused) {
        s_refused = 0;
        tell_app = s_app_queue > 0;
    }
    Ov_Vos_MutexUnlock(&s_mutex);
    if (!tell_app) return kov_ok;
    return Ov_Vos_MsgQueueSend((uint32_t)s_app_queue, kov_msg_companion, kOvAppCommMaySendAgain, 0,
                               nullptr, 0);
}

void Ov_AppComm_OnAppExit(uint32_t) {}

void Ov_AppComm_OnAppLaunch(uint32_t) {}

uint32_t Ov_AppComm_GetPairingSecret() {
    return Ov_SimConfig_GetPairingCode();
}

uint32_t Ov_AppComm_IsPairingSecretActive() {
    return 1;
}
