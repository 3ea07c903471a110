// PPG library: one app's shared subscription to the raw optical heart-rate samples.
#include "sysapps/lib/ov_apps_lib_ppg.h"

#include <cstring>

#include "appmgmt/ovpub_sensors.h"
#include "gui/ov_gui_app_common.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// Keeps one PPG sample block per app context and shares it among a list of callbacks. Init must
// come first, because it attaches the block that the other calls look up through the context;
// Register then opens the sensor subscription on the app's queue. Each sample message makes the
// handler read new data into the block and pass that same block to the clients in turn, while
// GetSamples copies it out on request. Callbacks and the subscription are independent, so either
// can be set up first.
constexpr int kClientPool = 1;
constexpr uint16_t kSubtypeSamples = 128;
constexpr uint32_t kMemberLimit = 0xFFFF; // the member block's size fits 16 bits

struct sPpgClient {
    sPpgClient *next;
    tOvLibPpgCallback callback;
    void *user_data;
};

struct sMember {
    sPpgClient *clients;
    int32_t subscription;
    uint16_t channel_count;
    uint8_t block[]; // header, then the channels
};

// Only the address serves as the lookup key; the value is never read.
const char kMemberKey = 0;

sMember *prv_member(AppCommon *context) {
    return context ? static_cast<sMember *>(Ov_Gui_App_GetMember(context, &kMemberKey)) : nullptr;
}

// Two channels, for example, take 16 + 2 * 208 = 432 bytes.
uint32_t prv_block_size(uint32_t channels) {
    return kOvLibPpgHeaderBytes + kOvLibPpgChannelBytes * channels;
}

} // namespace

uint32_t Ovapps_Lib_PpgGetChannelCount() {
    return Ovpub_Ppg_GetChannelCount();
}

eOvStatus Ovapps_Lib_PpgInit(AppCommon *context, uint32_t) {
    if (!context) return kov_invalid_param;
    // A second Init leaves the existing block, clients and subscription untouched.
    if (prv_member(context)) return kOvLibPpgInitialisedAlready;
    uint32_t channels = Ovpub_Ppg_GetChannelCount();
    uint64_t size = sizeof(sMember) + prv_block_size(channels);
    if (size > kMemberLimit) return kov_fail;
    uint32_t rc = Ov_Gui_App_AddMember(context, &kMemberKey, size);
    if (rc == kov_no_mem || rc == kov_not_ready) return kov_no_mem;
    sMember *m = prv_member(context);
    if (rc != kov_ok || !m) return kov_fail;
    m->channel_count = static_cast<uint16_t>(channels);
    uint16_t header_count = m->channel_count;
    // Stores the count in the header so that GetSamples has a channel count even before the first
    // read. The block is a plain byte array, so the header is accessed by memcpy.
    memcpy(m->block, &header_count, sizeof header_count);
    return kov_ok;
}

// A callback and user_data pair is listed once; registering it again succeeds without a new entry,
// and call_now still takes effect.
eOvStatus Ovapps_Lib_PpgRegisterCallback(AppCommon *context, tOvLibPpgCallback callback,
                                         void *user_data, bool call_now) {
    if (!context || !callback) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibPpgNotInitialised;
    // Walking the links rather than the nodes lets an empty list and an append share the same
    // code.
    sPpgClient **tail = &m->clients;
    bool known = false;
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->callback == callback && (*tail)->user_data == user_data) known = true;
        if (known) break;
    }
    if (!known) {
        auto *client = static_cast<sPpgClient *>(Ov_Gui_Glue_Alloc(
            Ov_Gui_App_GetLattixContext(context), kClientPool, sizeof(sPpgClient)));
        if (!client) {
            Ov_DebugLog_PrintText(
                "Ovapps_Lib_PpgRegisterCallback: Failed allocating client structure\r\n");
            return kov_no_mem;
        }
        *client = sPpgClient{nullptr, callback, user_data};
        *tail = client;
    }
    // Runs before this function returns, with whatever the block holds at that moment.
    if (call_now) callback(m->block, user_data);
    return kov_ok;
}

eOvStatus Ovapps_Lib_PpgUnregisterCallback(AppCommon *context, tOvLibPpgCallback callback,
                                           void *user_data) {
    if (!context || !callback) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibPpgNotInitialised;
    // Holding the link to the current node lets the head be removed like any other entry.
    for (sPpgClient **link = &m->clients; *link; link = &(*link)->next) {
        sPpgClient *c = *link;
        if (c->callback != callback || c->user_data != user_data) continue;
        *link = c->next;
        Ov_Gui_Glue_Free(Ov_Gui_App_GetLattixContext(context), c);
        return kov_ok;
    }
    Ov_DebugLog_PrintText("Ovapps_Lib_PpgUnregisterCallback: Callback is not registered\r\n");
    return kov_not_found;
}

eOvStatus Ovapps_Lib_PpgRegister(AppCommon *context) {
    sMember *m = prv_member(context);
    if (!m) return context ? kOvLibPpgNotInitialised : kov_invalid_param;
    int32_t id = Ovpub_Ppg_Register(static_cast<int32_t>(Ov_Gui_App_GetQueue(context)));
    // A refused subscription (the simulator has no optical sensor) is a failure, not a start.
    if (id <= 0) return kov_not_supported;
    // Stored before the start, so Unregister can still release the subscription if starting fails.
    m->subscription = id;
    return Ovpub_Ppg_Start(id);
}

// The member and its client list stay, so a later Register serves the same callbacks again.
eOvStatus Ovapps_Lib_PpgUnregister(AppCommon *context) {
    sMember *m = prv_member(context);
    if (!m) return kov_ok;
    Ovpub_Ppg_Stop(m->subscription);
    if (Ovpub_Ppg_Unregister(m->subscription) != kov_ok) ASSERT_Log_Brief(3, OV_HERE());
    m->subscription = 0;
    return kov_ok;
}

uint32_t Ovapps_Lib_PpgHandleMessage(AppCommon *context, uint16_t subtype, const void *) {
    if (subtype != kSubtypeSamples) return kOvMsgConsumed;
    sMember *m = prv_member(context);
    OV_ASSERT_FATAL(m);
    // The size comes from the count fixed at Init, which also sized the allocation. A failed read
    // notifies no client.
    if (Ovpub_Ppg_ReadSamples(m->subscription, m->block, prv_block_size(m->channel_count)) !=
        kov_ok)
        return kOvMsgNotConsumed;
    for (sPpgClient *c = m->clients; c; c = c->next) c->callback(m->block, c->user_data);
    return kOvMsgConsumed;
}

eOvStatus Ovapps_Lib_PpgGetSamples(AppCommon *context, void *destination) {
    if (!context || !destination) return kov_invalid_param;
    sMember *m = prv_member(context);
    OV_ASSERT_FATAL(m);
    uint16_t capacity, count;
    // Read the capacity first, since the final copy overwrites it with the actual count; a caller
    // reusing the buffer must set it again. Capacity 2 against count 3 returns before anything is
    // written.
    memcpy(&capacity, destination, sizeof capacity);
    memcpy(&count, m->block, sizeof count);
    if (capacity < count) return kov_buffer_too_small;
    memcpy(destination, m->block, prv_block_size(count));
    return kov_ok;
}
