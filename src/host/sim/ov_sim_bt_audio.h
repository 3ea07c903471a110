// Simulated Bluetooth audio: the headsets the music popup may play through (none unless one
// was paired).
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

constexpr uint32_t kOvBtAddressLength = 6;
constexpr uint32_t kOvBtNameLength = 29; // characters; records keep a terminator beside them
constexpr uint32_t kOvBtMaxDevices = 9;

// A headset as callers hand it in and get it back.
struct sOvBtAudioDevice {
    char name[kOvBtNameLength + 1];
    uint8_t address[kOvBtAddressLength];
};

// The current headset: 7 when there is none; else its name and address, 0.
eOvStatus Ov_BtAudio_GetConnectedDevice(sOvBtAudioDevice *out);
// Copies at most 9 listed headsets (in-out count: room, then the number copied) and adds each
// to the paired list; 1 for missing pointers.
eOvStatus Ov_BtAudio_ListDevices(sOvBtAudioDevice *out, uint32_t *in_out_count);
// Makes the listed headset of that address current, which ends a connection under way, and
// tells the music client ({4, 4, value = time in ms, u8 1}); 3 when it is not listed.
eOvStatus Ov_BtAudio_SelectDevice(const sOvBtAudioDevice *device);
// The music popup's choice of a listed headset: as Ov_BtAudio_SelectDevice.
eOvStatus Ov_BtAudio_ConnectDevice(const sOvBtAudioDevice *device);
// 7 when 9 are listed; an address already listed is accepted as it is. 0.
eOvStatus Ov_BtAudio_AddDevice(const sOvBtAudioDevice *device);
// 14 when the address is not listed; the current headset, and a connection under way, are
// cleared when they were this one.
eOvStatus Ov_BtAudio_RemoveDevice(const uint8_t address[kOvBtAddressLength]);
// A connection to the headset under way (the control channel's headset that is still
// connecting): the headset is listed (7 when 9 are listed and it is not), is not the current
// one until it is selected, and stays pending until it is selected or removed. 0.
eOvStatus Ov_BtAudio_BeginConnection(const sOvBtAudioDevice *device);
// Headset queries of the popups: the simulator knows no devices beyond the listed ones.
eOvStatus Ov_BtAudio_GetDeviceCount(uint32_t *out_count);
// 1 while a connection is under way, else 0; its headset (left as it is when there is none).
uint32_t Ov_BtAudio_GetPendingConnection();
void Ov_BtAudio_GetPendingDevice(sOvBtAudioDevice *out);
