// Companion messaging: the control client plays the phone for the running app, one app message
// in flight at a time.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Messages of class 61 to the app (32-byte payloads) and to the control notification queue.
enum : int16_t {
    kOvAppCommTransportChanged = 0, // payload sOvAppCommStateMsg
    kOvAppCommMessage = 2,          // payload sOvAppCommDataMsg
    kOvAppCommMaySendAgain = 3,     // no payload: a refused app may send again
};

// Transport status: 2 open; 3 closed because the connection was lost; 0 closed by the peer.
// The error flag is 1 for the two closed states.
struct sOvAppCommTransportState {
    uint32_t status;
    uint32_t error;
};

struct sOvAppCommStateMsg {
    uint8_t reserved[8];
    sOvAppCommTransportState state;
    uint8_t reserved_tail[16];
};
static_assert(sizeof(sOvAppCommStateMsg) == 32, "companion messages carry 32 bytes");

// The bytes travel in a memory-backed app-data object; the receiver reads them and deletes
// the handle.
struct sOvAppCommDataMsg {
    uint32_t reserved0[4];
    uint64_t length;
    int32_t data_handle;
    uint32_t reserved1;
};
static_assert(sizeof(sOvAppCommDataMsg) == 32, "companion messages carry 32 bytes");

// The owner of app-to-phone data objects.
constexpr uint32_t kOvAppCommPeerOwner = 126;
// An app message refused because another is still on its way.
constexpr eOvStatus kOvAppCommBusy = kov_in_use;
// A refusal the watch's service gives for its state; the simulation never gives it.
constexpr eOvStatus kOvAppCommWrongState = kov_wrong_state;

eOvStatus Ov_AppComm_Init();
// The running app's messaging client; a second registration is a programming error (fatal).
// Answers 1.
uint32_t Ov_AppComm_RegisterAppQueue(int32_t queue);
// n must be 1 and a queue must be registered (fatal otherwise); 0.
eOvStatus Ov_AppComm_UnregisterAppQueue(uint32_t n);
// The control server's notification queue; a second registration is fatal. 0.
eOvStatus Ov_AppComm_RegisterSimControlQueue(int32_t queue);
eOvStatus Ov_AppComm_GetTransportState(uint32_t selector, sOvAppCommTransportState *out);
// Stores the state and tells a registered app; the post's status, 0 without an app.
eOvStatus Ov_AppComm_SetTransportState(const sOvAppCommTransportState *state);
// App to phone: 17 while another message is in flight (the app is told when it may send
// again), 7 without a control server; else the post's status. A message that could not be
// handed on leaves nothing in flight.
eOvStatus Ov_AppComm_SendToPeer(void *context, uint32_t length, const void *bytes);
// Phone to app: 7 without a registered app; else the post's status.
eOvStatus Ov_AppComm_DeliverToApp(uint32_t app_id, uint32_t length, const void *bytes);
// The control server has sent the app's message on: the flight ends after a 10 ms pause, and
// an app that was refused meanwhile is told it may send again.
eOvStatus Ov_AppComm_MessageSent();
void Ov_AppComm_OnAppExit(uint32_t app_id);
void Ov_AppComm_OnAppLaunch(uint32_t app_id);
// The four-digit pairing code the pairing popup shows (OV_SIM_PAIRING_CODE, default 7643).
uint32_t Ov_AppComm_GetPairingSecret();
uint32_t Ov_AppComm_IsPairingSecretActive();
