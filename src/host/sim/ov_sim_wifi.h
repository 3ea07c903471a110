// Simulated Wi-Fi: a state set from the console, a fixed address and hardware address.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

enum eOvWifiState : uint32_t {
    kov_wifi_uninitialized = 0,
    kov_wifi_disconnected = 1,
    kov_wifi_connecting = 2,
    kov_wifi_connected = 3,
};

// State events to the client: {53, subtype 1, value = UTC seconds, sOvWifiEventMsg}.
constexpr int16_t kOvWifiEventState = 1;
constexpr int32_t kOvWifiSignalLevel = -128;
struct sOvWifiEventMsg {
    uint32_t state;
    int32_t signal_level;
};

struct sOvWifiStatus {
    uint8_t not_found;
    uint8_t state;
    uint8_t reserved[2];
};

struct sOvWifiVersion {
    uint16_t major;
    uint16_t minor;
    uint32_t build;
};

// "02:34:56:78:9A:BC" when the buffer holds more than 17 bytes (out 1); else 1 (out 0).
eOvStatus Ov_Wifi_GetMacAddressText(char *buffer, uint32_t size, uint8_t *out_valid);
// The console's "wifi s.state": 1 for a state above 3; else stores it and sends its event to
// the client: the post's status (0 without a client).
eOvStatus Ov_Wifi_SetState(uint32_t state);
eOvStatus Ov_Wifi_RegisterClient(int32_t queue);
eOvStatus Ov_Wifi_UnregisterClient();
uint32_t Ov_Wifi_GetState();
bool Ov_Wifi_IsInitialised();
// While busy: 10 when the network was not found, else 0, and nothing changes. Kinds 0..2
// connect (state 3 and its event); other kinds 1.
eOvStatus Ov_Wifi_Connect(uint32_t unused, uint32_t kind);
// Link notices: connected (state 3), disconnected and connection lost (state 1).
void Ov_Wifi_OnConnected();
void Ov_Wifi_OnDisconnected();
void Ov_Wifi_OnConnectionLost();
// "192.168.1.141" while connected and the buffer holds more than 15 bytes (out 1); 3 in other
// states; 1 for bad arguments.
eOvStatus Ov_Wifi_GetAddressText(char *buffer, uint32_t size, uint8_t *out_valid);
// While connected: 0xC0A8018D and the flag 1; else 3.
eOvStatus Ov_Wifi_GetAddress(uint8_t *out_flag, uint32_t *out_address);
eOvStatus Ov_Wifi_GetStatus(sOvWifiStatus *out);
// On: the network is not found, state 0 and its event; off: the flag is cleared.
void Ov_Wifi_SetNotFound(uint8_t on);
void Ov_Wifi_SetBusy(uint8_t busy);
eOvStatus Ov_Wifi_GetVersion(sOvWifiVersion *out);
