// Simulated Bluetooth pairing: five pages of invented scan results and the paired list.
#include "host/sim/ov_sim_bt_pair_private.h"

#include <cstdio>
#include <cstring>

namespace {

// The simulated earbuds' vendor prefix and name.
#define OV_BT_VENDOR 0xAC, 0x7A, 0x4D
// Serves pages of scan results, keeps the paired list and makes a paired device the current
// headset. A page index selects what the entry call copies out, while pairing searches the whole
// scan table, whatever page is current. A new device goes into the paired records here first and
// then into the headsets of Ov_BtAudio, where it is selected. Inside, results travel as signed
// codes until Ov_BtPair_Pair turns them into statuses.
constexpr uint8_t kVendorPrefix[3] = {OV_BT_VENDOR};

struct sScanRow {
    uint8_t address[kOvBtAddressLength];
    const char *name;
};

// An address may stand on several pages, as 00:01:01:03:04:02 does on the first three. Its name is
// the same each time, so a lookup can take the first match.
const sScanRow kScanPages[kOvBtScanPages][kOvBtScanPageSize] = {
    {{{0x00, 0x01, 0x01, 0x03, 0x04, 0x01}, ""},
     {{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}, "dev 22"},
     {{0x00, 0x01, 0x01, 0x03, 0x04, 0x03}, "dev 333"},
     {{0x00, 0x01, 0x01, 0x03, 0x04, 0x04}, "failure"}},
    {{{0x00, 0x01, 0x02, 0x03, 0x04, 0x01}, "dev 1"},
     {{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}, "dev 22"},
     {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05}, "dev 555"},
     {{0x00, 0x01, 0x02, 0x03, 0x04, 0x06}, "dev 666"}},
    {{{0x00, 0x01, 0x03, 0x03, 0x04, 0x07}, "dev 777"},
     {{0x00, 0x01, 0x01, 0x03, 0x04, 0x02}, "dev 22"},
     {{0x00, 0x01, 0x03, 0x03, 0x04, 0x08}, "dev 888"},
     {{0x00, 0x01, 0x03, 0x03, 0x04, 0x09}, "dev 999"}},
    {{{0x00, 0x01, 0x04, 0x03, 0x04, 0x0A}, "dev aaa"},
     {{0x00, 0x01, 0x04, 0x03, 0x04, 0x0B}, "dev bbb"},
     {{0x00, 0x01, 0x04, 0x03, 0x04, 0x0C}, "dev even-longer-named-one hide"},
     {{0x00, 0x01, 0x04, 0x03, 0x04, 0x0D}, "dev quite long named one"}},
    {{{OV_BT_VENDOR, 0x00, 0x00, 0x01}, "Arlet Buds"},
     {{0x00, 0x01, 0x04, 0x03, 0x04, 0x0A}, "dev aaa"},
     {{0x00, 0x01, 0x04, 0x03, 0x04, 0x0B}, "dev bbb"},
     {{OV_BT_VENDOR, 0x00, 0x00, 0x02}, "Another Arlet Buds"}},
};
#undef OV_BT_VENDOR

constexpr const char *kFailureName = "failure";

// Pairing results and the status codes the callers get for them. Only the simulation's own
// results occur here; the rest keep the codes the watch's pairing gives them.
enum : int32_t {
    kPairNotReady = -3,
    kPairNoAddress = -2,
    kPairFull = -1,
    kPairDone = 0,
    kPairResultOne = 1,
};

eOvStatus prv_pair_status(int32_t result) {
    switch (result) {
    case kPairNotReady:
        return kov_not_ready;
    case kPairNoAddress:
        return kov_invalid_param;
    case kPairFull:
        return kov_fail;
    case kPairDone:
        return kov_ok;
    case kPairResultOne:
        return kOvBtPairResultOne;
    default:
        return kOvBtPairResultOther;
    }
}

// Called from the popups' thread only.
uint32_t s_page;
sOvBtPairedDevice s_paired[kOvBtMaxDevices];
// Records 0 to s_paired_count - 1 are valid, without gaps; anything beyond is left over and must
// not be read.
uint32_t s_paired_count;

int32_t prv_find_paired(const uint8_t *address) {
    for (uint32_t i = 0; i < s_paired_count; i++) {
        if (memcmp(s_paired[i].address, address, kOvBtAddressLength) == 0) return (int32_t)i;
    }
    return -1;
}

// Adds the device to the headsets and makes it current.
int32_t prv_connect(const char *name, const uint8_t *address) {
    sOvBtAudioDevice device{};
    snprintf(device.name, sizeof device.name, "%s", name);
    memcpy(device.address, address, kOvBtAddressLength);
    // Adding comes first because only a listed headset can be selected. An address already listed
    // is accepted, so pairing again passes this step.
    if (Ov_BtAudio_AddDevice(&device) != kov_ok) return kPairFull;
    return Ov_BtAudio_SelectDevice(&device) == kov_ok ? kPairDone : kPairFull;
}

int32_t prv_pair(const uint8_t *address) {
    if (!address) return kPairNoAddress;
    int32_t paired = prv_find_paired(address);
    // A paired address keeps its stored name and needs no new record, so a full paired list does
    // not stop it here.
    if (paired >= 0) return prv_connect(s_paired[paired].name, address);
    const char *name = nullptr;
    for (const auto &page : kScanPages) {
        for (const sScanRow &row : page) {
            if (!name && memcmp(row.address, address, kOvBtAddressLength) == 0) name = row.name;
        }
    }
    // Stands before Ov_BtPair_AddPaired so that neither list changes, while the caller still gets
    // kov_ok.
    if (name && strcmp(name, kFailureName) == 0) return kPairDone;
    // Declared outside the block below because name points into it until the function returns. The
    // 18 bytes are six hex pairs, five colons and the terminator.
    char formatted[18];
    if (!name) {
        snprintf(formatted, sizeof formatted, "%02X:%02X:%02X:%02X:%02X:%02X", address[0],
                 address[1], address[2], address[3], address[4], address[5]);
        name = formatted;
    }
    if (Ov_BtPair_AddPaired(name, address) != 0) return kPairFull;
    return prv_connect(name, address);
}

} // namespace

eOvStatus Ov_BtPair_NextScanPage() {
    // From the last page the step gives (4 + 1) % 5 = 0.
    s_page = (s_page + 1) % kOvBtScanPages;
    return kov_ok;
}

eOvStatus Ov_BtPair_GetScanPageSize(uint32_t *out_size) {
    if (!out_size) return kov_invalid_param;
    *out_size = kOvBtScanPageSize;
    return kov_ok;
}

eOvStatus Ov_BtPair_GetScanEntry(uint32_t index, sOvBtScanEntry *out) {
    if (index >= kOvBtScanPageSize || !out) return kov_invalid_param;
    const sScanRow &row = kScanPages[s_page][index];
    *out = sOvBtScanEntry{};
    memcpy(out->address, row.address, kOvBtAddressLength);
    snprintf(out->name, sizeof out->name, "%s", row.name);
    return kov_ok;
}

eOvStatus Ov_BtPair_ListPaired(sOvBtPairedDevice *out, uint32_t *in_out_count) {
    if (!out || !in_out_count) return kov_fail;
    // With room for 2 and 3 paired, 2 are copied and reported.
    uint32_t count = *in_out_count < s_paired_count ? *in_out_count : s_paired_count;
    memcpy(out, s_paired, count * sizeof(sOvBtPairedDevice));
    *in_out_count = count;
    return kov_ok;
}

int32_t Ov_BtPair_AddPaired(const char *name, const uint8_t address[kOvBtAddressLength]) {
    // Checked before the limit, so an address already paired succeeds even with 9 records.
    if (prv_find_paired(address) >= 0) return 0;
    if (s_paired_count >= kOvBtMaxDevices) return kPairFull;
    sOvBtPairedDevice &slot = s_paired[s_paired_count++];
    slot = sOvBtPairedDevice{};
    // strncpy writes no terminator when the name fills all 29 bytes; the zeroed terminator field
    // behind it ends the string then. The 30 characters of "dev even-longer-named-one hide" lose
    // their last one here.
    strncpy(slot.name, name ? name : "", sizeof slot.name);
    memcpy(slot.address, address, kOvBtAddressLength);
    return 0;
}

eOvStatus Ov_BtPair_RemovePaired(const uint8_t address[kOvBtAddressLength]) {
    if (!address) return kov_invalid_param;
    int32_t index = prv_find_paired(address);
    if (index < 0) return kov_not_found;
    // Closes the gap and keeps the order: with 3 records, removing index 0 moves 2 down, and
    // removing index 2 moves none.
    memmove(&s_paired[index], &s_paired[index + 1],
            (s_paired_count - (uint32_t)index - 1) * sizeof(sOvBtPairedDevice));
    s_paired_count--;
    Ov_BtAudio_RemoveDevice(address);
    return kov_ok;
}

void Ov_BtPair_ClearPaired() {
    // Dropping the count is enough, since the readers of s_paired stop at it. The headset list
    // stays as it is.
    s_paired_count = 0;
}

eOvStatus Ov_BtPair_Pair(const uint8_t address[kOvBtAddressLength]) {
    return prv_pair_status(prv_pair(address));
}

bool Ov_BtPair_HasVendorPrefix(const uint8_t address[kOvBtAddressLength]) {
    return address && memcmp(address, kVendorPrefix, sizeof kVendorPrefix) == 0;
}
