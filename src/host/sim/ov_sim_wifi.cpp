// Simulated Wi-Fi: a state set from the console, a fixed address and hardware address.
#include "host/sim/ov_sim_wifi.h"

#include <cstdio>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"

namespace {

// Keeps one connection state and reports changes to a single client queue. The console, Connect
// and the link notices pass through prv_set_state, which stores the state and posts an event with
// the time and a fixed signal level. The address getters answer only in the connected state, while
// the hardware address is available in any state. The busy and not-found flags are set separately
// and alter what Connect returns.
constexpr uint8_t kMacAddress[6] = {0x02, 0x34, 0x56, 0x78, 0x9A, 0xBC};
constexpr uint32_t kMacTextMin = 18;      // 17 characters and the terminator
constexpr uint32_t kAddressTextMin = 16;  // room for any dotted address
constexpr uint32_t kAddress = 0xC0A8018D; // 192.168.1.141
constexpr eOvStatus kNotFound = (eOvStatus)10;
constexpr int32_t kNoClient = -1;

// Written by the console, read by the apps and popups.
uint32_t s_state = kov_wifi_uninitialized;
// Besides kNoClient, 0 and other negative numbers also count as no client.
int32_t s_client_queue = kNoClient;
uint8_t s_not_found;
// While set, Connect leaves the state alone.
uint8_t s_busy;

// Stores the state and tells the client; the post's status, 0 without a client.
eOvStatus prv_set_state(uint32_t state) {
    // Stored before the event is posted, so a client that reacts by calling Ov_Wifi_GetState finds
    // the new state. Setting the same state again sends another event.
    s_state = state;
    if (s_client_queue <= 0) return kov_ok;
    sOvWifiEventMsg event = {state, kOvWifiSignalLevel};
    return Ov_SimNotify_ToClient(s_client_queue, kov_msg_wifi, kOvWifiEventState,
                                 Ov_SimClock_GetUtc(), &event, sizeof event);
}

} // namespace

eOvStatus Ov_Wifi_GetMacAddressText(char *buffer, uint32_t size, uint8_t *out_valid) {
    // Cleared first, so every early return below leaves the flag at 0.
    if (out_valid) *out_valid = 0;
    if (!buffer || size < kMacTextMin) return kov_invalid_param;
    snprintf(buffer, size, "%02X:%02X:%02X:%02X:%02X:%02X", kMacAddress[0], kMacAddress[1],
             kMacAddress[2], kMacAddress[3], kMacAddress[4], kMacAddress[5]);
    if (out_valid) *out_valid = 1;
    return kov_ok;
}

eOvStatus Ov_Wifi_SetState(uint32_t state) {
    if (state > kov_wifi_connected) return kov_invalid_param;
    return prv_set_state(state);
}

eOvStatus Ov_Wifi_RegisterClient(int32_t queue) {
    s_client_queue = queue;
    return kov_ok;
}

eOvStatus Ov_Wifi_UnregisterClient() {
    s_client_queue = kNoClient;
    return kov_ok;
}

uint32_t Ov_Wifi_GetState() {
    return s_state;
}

bool Ov_Wifi_IsInitialised() {
    return s_state != kov_wifi_uninitialized;
}

// Busy is tested before the kind, so an invalid kind goes unreported while busy. A failed post to
// the client does not change the result.
eOvStatus Ov_Wifi_Connect(uint32_t, uint32_t kind) {
    if (s_busy) return s_not_found ? kNotFound : kov_ok;
    if (kind > 2) return kov_invalid_param;
    prv_set_state(kov_wifi_connected);
    return kov_ok;
}

void Ov_Wifi_OnConnected() {
    prv_set_state(kov_wifi_connected);
}

void Ov_Wifi_OnDisconnected() {
    prv_set_state(kov_wifi_disconnected);
}

void Ov_Wifi_OnConnectionLost() {
    prv_set_state(kov_wifi_disconnected);
}

eOvStatus Ov_Wifi_GetAddressText(char *buffer, uint32_t size, uint8_t *out_valid) {
    if (out_valid) *out_valid = 0;
    if (!buffer || size < kAddressTextMin) return kov_invalid_param;
    if (s_state != kov_wifi_connected) return kov_fail;
    // Takes the address from the highest byte down: 0xC0, 0xA8, 0x01 and 0x8D print as
    // 192.168.1.141. The shift binds tighter than the mask.
    snprintf(buffer, size, "%d.%d.%d.%d", (int)(kAddress >> 24), (int)(kAddress >> 16 & 0xFF),
             (int)(kAddress >> 8 & 0xFF), (int)(kAddress & 0xFF));
    if (out_valid) *out_valid = 1;
    return kov_ok;
}

// On failure neither output is written.
eOvStatus Ov_Wifi_GetAddress(uint8_t *out_flag, uint32_t *out_address) {
    if (!out_flag || !out_address) return kov_invalid_param;
    if (s_state != kov_wifi_connected) return kov_fail;
    *out_address = kAddress;
    *out_flag = 1;
    return kov_ok;
}

eOvStatus Ov_Wifi_GetStatus(sOvWifiStatus *out) {
    if (!out) return kov_invalid_param;
    *out = {s_not_found, (uint8_t)s_state, {0, 0}};
    return kov_ok;
}

// Switching the flag off does not restore the earlier state; it stays uninitialized until
// something sets it.
void Ov_Wifi_SetNotFound(uint8_t on) {
    if (on) {
        s_not_found = 1;
        prv_set_state(kov_wifi_uninitialized);
    } else {
        s_not_found = 0;
    }
}

void Ov_Wifi_SetBusy(uint8_t busy) {
    s_busy = busy;
}

eOvStatus Ov_Wifi_GetVersion(sOvWifiVersion *out) {
    if (!out) return kov_invalid_param;
    *out = {123, 456, 789};
    return kov_ok;
}
