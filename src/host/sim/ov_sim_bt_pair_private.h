// Simulated Bluetooth pairing: five pages of invented scan results and the paired list.
#pragma once

#include <cstdint>

#include "host/sim/ov_sim_bt_audio.h"
#include "vos/ov_status.h"

constexpr uint32_t kOvBtScanPages = 5;
constexpr uint32_t kOvBtScanPageSize = 4;
constexpr uint32_t kOvBtScanNameSize = 36;

// Codes that pairing forwards for results the simulation never gives: result 1, and any
// result without a code of its own.
constexpr eOvStatus kOvBtPairResultOne = (eOvStatus)11;
constexpr eOvStatus kOvBtPairResultOther = (eOvStatus)12;

// One scan result as the pairing screen copies it.
struct sOvBtScanEntry {
    uint8_t reserved0[24];
    uint8_t address[kOvBtAddressLength];
    uint8_t reserved1[6];
    char name[kOvBtScanNameSize];
};

struct sOvBtPairedDevice {
    char name[kOvBtNameLength];
    uint8_t terminator; // always 0, so that a full-length name stays terminated
    uint8_t address[kOvBtAddressLength];
};

// Moves to the next scan page (of five, round). 0.
eOvStatus Ov_BtPair_NextScanPage();
// Writes 4; 1 for a missing pointer.
eOvStatus Ov_BtPair_GetScanPageSize(uint32_t *out_size);
// Entry 0..3 of the current page; 1 for an index above 3 or a missing pointer.
eOvStatus Ov_BtPair_GetScanEntry(uint32_t index, sOvBtScanEntry *out);
// Copies at most the given count (in-out) of paired devices; 3 for a missing buffer.
eOvStatus Ov_BtPair_ListPaired(sOvBtPairedDevice *out, uint32_t *in_out_count);
// Adds a device to the paired list (an address already paired is kept as it is): 0, or -1
// when 9 are paired.
int32_t Ov_BtPair_AddPaired(const char *name, const uint8_t address[kOvBtAddressLength]);
// 14 when the address is not paired; also drops it from the headsets.
eOvStatus Ov_BtPair_RemovePaired(const uint8_t address[kOvBtAddressLength]);
void Ov_BtPair_ClearPaired();
// Pairs with an address and makes it the current headset. The scan entry named "failure"
// ends the pairing without any effect. 0, 3 when no more devices can be paired, 1 for a
// missing address.
eOvStatus Ov_BtPair_Pair(const uint8_t address[kOvBtAddressLength]);
// Whether the address starts with the vendor prefix of the simulated earbuds.
bool Ov_BtPair_HasVendorPrefix(const uint8_t address[kOvBtAddressLength]);
