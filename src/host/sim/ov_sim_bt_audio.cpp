// Simulated Bluetooth audio: the headsets the music popup may play through (none unless one
// was paired).
#include "host/sim/ov_sim_bt_audio.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "host/sim/ov_sim_bt_pair_private.h"
#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_notify_private.h"

namespace {

constexpr int16_t kSubtypeHeadsetSelected = 4;
constexpr int32_t kNone = -1;

// Used by the popups' thread and, for a headset the control channel connects, by its thread.
std::mutex s_lock;
sOvBtAudioDevice s_devices[kOvBtMaxDevices];
uint32_t s_count;
int32_t s_current = kNone;
int32_t s_pending = kNone;

int32_t prv_find(const uint8_t *address) {
    for (uint32_t i = 0; i < s_count; i++) {
        if (memcmp(s_devices[i].address, address, kOvBtAddressLength) == 0) return (int32_t)i;
    }
    return kNone;
}

// Under the lock: the index of the listed headset, added when it is new; kNone when the list
// is full.
int32_t prv_add(const sOvBtAudioDevice *device) {
    int32_t index = prv_find(device->address);
    if (index != kNone) return index;
    if (s_count >= kOvBtMaxDevices) return kNone;
    sOvBtAudioDevice &slot = s_devices[s_count];
    snprintf(slot.name, sizeof slot.name, "%s", device->name);
    memcpy(slot.address, device->address, kOvBtAddressLength);
    return (int32_t)s_count++;
}

} // namespace

eOvStatus Ov_BtAudio_GetConnectedDevice(sOvBtAudioDevice *out) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (s_current == kNone) return kov_invalid_handle;
    if (!out) return kov_invalid_param;
    const sOvBtAudioDevice &device = s_devices[s_current];
    snprintf(out->name, sizeof out->name, "%s", device.name);
    memcpy(out->address, device.address, kOvBtAddressLength);
    return kov_ok;
}

eOvStatus Ov_BtAudio_ListDevices(sOvBtAudioDevice *out, uint32_t *in_out_count) {
    if (!out || !in_out_count) return kov_invalid_param;
    uint32_t room = *in_out_count < kOvBtMaxDevices ? *in_out_count : kOvBtMaxDevices;
    uint32_t copied = 0;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        for (; copied < room && copied < s_count; copied++) out[copied] = s_devices[copied];
    }
    for (uint32_t i = 0; i < copied; i++) Ov_BtPair_AddPaired(out[i].name, out[i].address);
    *in_out_count = copied;
    return kov_ok;
}

eOvStatus Ov_BtAudio_SelectDevice(const sOvBtAudioDevice *device) {
    if (!device) return kov_invalid_param;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        int32_t index = prv_find(device->address);
        if (index == kNone) return kov_fail;
        s_current = index;
        s_pending = kNone;
    }
    uint8_t connected = 1;
    Ov_SimNotify_ToClient(Ov_Music_GetClientQueue(), kov_msg_bt_headset, kSubtypeHeadsetSelected,
                          Ov_SimClock_GetMs(), &connected, sizeof connected);
    return kov_ok;
}

eOvStatus Ov_BtAudio_AddDevice(const sOvBtAudioDevice *device) {
    if (!device) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    return prv_add(device) == kNone ? kov_invalid_handle : kov_ok;
}

eOvStatus Ov_BtAudio_BeginConnection(const sOvBtAudioDevice *device) {
    if (!device) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    int32_t index = prv_add(device);
    if (index == kNone) return kov_invalid_handle;
    // A headset being connected is not yet the one the watch plays through.
    if (s_current == index) s_current = kNone;
    s_pending = index;
    return kov_ok;
}

eOvStatus Ov_BtAudio_RemoveDevice(const uint8_t address[kOvBtAddressLength]) {
    if (!address) return kov_invalid_param;
    std::lock_guard<std::mutex> guard(s_lock);
    int32_t index = prv_find(address);
    if (index == kNone) return kov_not_found;
    for (int32_t *slot : {&s_current, &s_pending}) {
        if (*slot == index)
            *slot = kNone;
        else if (*slot > index)
            (*slot)--;
    }
    memmove(&s_devices[index], &s_devices[index + 1],
            (s_count - (uint32_t)index - 1) * sizeof(sOvBtAudioDevice));
    s_count--;
    return kov_ok;
}

eOvStatus Ov_BtAudio_GetDeviceCount(uint32_t *out_count) {
    if (!out_count) return kov_invalid_param;
    *out_count = 0;
    return kov_ok;
}

uint32_t Ov_BtAudio_GetPendingConnection() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_pending == kNone ? 0 : 1;
}

void Ov_BtAudio_GetPendingDevice(sOvBtAudioDevice *out) {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!out || s_pending == kNone) return;
    const sOvBtAudioDevice &device = s_devices[s_pending];
    snprintf(out->name, sizeof out->name, "%s", device.name);
    memcpy(out->address, device.address, kOvBtAddressLength);
}

eOvStatus Ov_BtAudio_ConnectDevice(const sOvBtAudioDevice *device) {
    return Ov_BtAudio_SelectDevice(device);
}
