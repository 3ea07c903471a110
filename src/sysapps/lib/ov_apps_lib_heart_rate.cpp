// Heart-rate library: one app's shared subscription to the heart-rate monitor.
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_heart_rate.h"
#include "host/sim/ov_sim_hrm.h"
#include "host/sim/ov_sim_user_profile.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

namespace {

// Shares one heart-rate monitor subscription among the callbacks of an app. The state lives in a
// member block attached to the app context, and Init has to create it first: the calls that need
// the block return a not-initialised status or assert without it. Start subscribes the app's
// queue; messages passed to HandleMessage then update the stored sample and are dispatched to the
// registered callbacks. Stop leaves the monitor running while clients remain, so it takes effect
// after the last one is unregistered. The zone functions set a sample against the thresholds of
// the heart-rate service.
constexpr int kClientPool = 1;
constexpr uint16_t kSubtypeReading = 128;
constexpr uint16_t kSubtypeReset = 129;
// The simulated monitor has a single client and no handles: a subscribed app holds this one.
constexpr int32_t kMonitorHandle = 1;
// The zones the heart-rate service starts with, so a reading the zone record cannot give is
// placed as the service itself would place it.
constexpr uint8_t kDefaultZones[3] = {90, 120, 150};
constexpr uint32_t kDefaultMaxHeartRate = 220;

// A node of the singly linked client list. The pair of callback and user data identifies it, so
// one function may be registered several times with different user data. call_stamp is the number
// of the last dispatch that reached the node, 0 in a new one.
struct sHeartRateClient {
    sHeartRateClient *next;
    tHeartRateCallback callback;
    uint32_t call_stamp;
    void *user_data;
};

// generation counts list changes, so that a walk in progress can notice them; dispatch_stamp
// numbers the dispatches. The sample's monitor_handle doubles as the subscribed flag.
struct sMember {
    sHeartRateClient *clients;
    int32_t generation;
    uint32_t dispatch_stamp;
    tOvLibHeartRateSample sample;
};

// The member key: the address of this object is unique to the library.
const char kMemberKey = 0;

sMember *prv_member(AppCommon *context) {
    return context ? static_cast<sMember *>(Ov_Gui_App_GetMember(context, &kMemberKey)) : nullptr;
}

// Every client registered through the whole walk is called exactly once, even when callbacks
// add or remove clients: a changed generation restarts the walk over the clients not yet called.
void prv_dispatch(sMember *m) {
    // Clients carrying this number have had the current sample, so a restarted walk skips them.
    // With A, B and C listed, if B's callback removes B, the walk starts over, skips A and calls
    // C.
    uint32_t stamp = ++m->dispatch_stamp;
    bool restart = true;
    while (restart) {
        restart = false;
        for (sHeartRateClient *c = m->clients; c; c = c->next) {
            if (c->call_stamp == stamp) continue;
            c->call_stamp = stamp;
            // The callback may free this very client, so once the generation has moved the node
            // must not be touched again, not even for its next pointer.
            int32_t generation = m->generation;
            c->callback(&m->sample, c->user_data);
            if (m->generation != generation) {
                restart = true;
                break;
            }
        }
    }
}

} // namespace

// A repeated call keeps the existing block, and with it the registered clients and the
// subscription.
eOvStatus Ovapps_Lib_HeartRateInit(AppCommon *context) {
    if (!context) return kov_invalid_param;
    if (prv_member(context)) return kov_ok;
    uint32_t rc = Ov_Gui_App_AddMember(context, &kMemberKey, sizeof(sMember));
    if (rc == kov_no_mem || rc == kov_not_ready) return kov_no_mem;
    if (rc != kov_ok) return kov_fail;
    sMember *m = prv_member(context);
    if (!m) return kov_fail;
    *m = sMember{};
    return kov_ok;
}

// Appends at the tail, so callbacks run in registration order. Registering an existing pair
// succeeds without a second entry and without the immediate call, even when call_now is set.
eOvStatus Ovapps_Lib_HeartRateRegisterCallback(AppCommon *context, tHeartRateCallback callback,
                                               void *user_data, bool call_now) {
    if (!context || !callback) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibHeartRateNotInitialised;
    sHeartRateClient **tail = &m->clients;
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->callback == callback && (*tail)->user_data == user_data) return kov_ok;
    }
    auto *client = static_cast<sHeartRateClient *>(Ov_Gui_Glue_Alloc(
        Ov_Gui_App_GetLattixContext(context), kClientPool, sizeof(sHeartRateClient)));
    if (!client) {
        Ov_DebugLog_PrintText("Ovapps_Lib_HeartRateRegisterCallback: Failed allocating "
                              "sHeartRateClient structure\r\n");
        return kov_no_mem;
    }
    *client = sHeartRateClient{nullptr, callback, 0, user_data};
    *tail = client;
    m->generation++;
    // Before the first message this hands over the zeroed sample, so a callback has to look at
    // has_reading.
    if (call_now) callback(&m->sample, user_data);
    return kov_ok;
}

eOvStatus Ovapps_Lib_HeartRateUnregisterCallback(AppCommon *context, tHeartRateCallback callback,
                                                 void *user_data) {
    if (!context || !callback) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibHeartRateNotInitialised;
    // Walking the links instead of the nodes lets one assignment unlink the head as well as a
    // later node.
    for (sHeartRateClient **link = &m->clients; *link; link = &(*link)->next) {
        sHeartRateClient *c = *link;
        if (c->callback != callback || c->user_data != user_data) continue;
        *link = c->next;
        m->generation++;
        Ov_Gui_Glue_Free(Ov_Gui_App_GetLattixContext(context), c);
        return kov_ok;
    }
    Ov_DebugLog_PrintText("Ovapps_Lib_HeartRateUnregisterCallback: Callback is not registered\r\n");
    return kov_not_found;
}

// With call_now the callback runs before the monitor is started, so a first registration sees
// monitor_handle 0.
eOvStatus Ovapps_Lib_HeartRateRegisterWithCallback(AppCommon *context, tHeartRateCallback callback,
                                                   void *user_data, bool call_now) {
    eOvStatus rc = Ovapps_Lib_HeartRateRegisterCallback(context, callback, user_data, call_now);
    return rc != kov_ok ? rc : Ovapps_Lib_HeartRateStart(context);
}

eOvStatus Ovapps_Lib_HeartRateUnregisterWithCallback(AppCommon *context,
                                                     tHeartRateCallback callback, void *user_data) {
    eOvStatus rc = Ovapps_Lib_HeartRateUnregisterCallback(context, callback, user_data);
    return rc != kov_ok ? rc : Ovapps_Lib_HeartRateStop(context);
}

eOvStatus Ovapps_Lib_HeartRateStart(AppCommon *context) {
    if (!context) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibHeartRateNotInitialised;
    if (m->sample.monitor_handle != 0) return kov_ok;
    if (Ov_Hrm_RegisterClient(static_cast<int32_t>(Ov_Gui_App_GetQueue(context))) != kov_ok)
        ASSERT_Log_Brief(0, OV_HERE());
    m->sample.monitor_handle = kMonitorHandle;
    return Ov_Hrm_Start();
}

// Does nothing while a client is registered or when there is no subscription. After a failed stop
// the unregistration still goes ahead, and its status is the one returned.
eOvStatus Ovapps_Lib_HeartRateStop(AppCommon *context) {
    if (!context) return kov_invalid_param;
    sMember *m = prv_member(context);
    if (!m) return kOvLibHeartRateNotInitialised;
    if (m->clients || m->sample.monitor_handle == 0) return kov_ok;
    eOvStatus rc = Ov_Hrm_Stop();
    if (rc != kov_ok) Ov_DebugLog_Log(40, "Failed to stop hrm, status = %d", rc);
    rc = Ov_Hrm_UnregisterClient();
    if (rc != kov_ok) ASSERT_Log_Brief(0, OV_HERE());
    m->sample.monitor_handle = 0;
    return rc;
}

// A reset clears the reading but keeps monitor_handle, since the subscription goes on, and clients
// are called for it too. The payload must not be null for a reset either, although nothing is
// decoded from it.
uint32_t Ovapps_Lib_HeartRateHandleMessage(AppCommon *context, uint16_t subtype,
                                           const void *payload) {
    if (!payload) return kov_invalid_param;
    sMember *m = prv_member(context);
    OV_ASSERT_FATAL(m);
    tOvLibHeartRateSample &s = m->sample;
    if (subtype == kSubtypeReset) {
        s.heart_rate = 0;
        s.has_reading = 0;
        s.quality = 0;
        s.flags = 0;
    } else if (subtype == kSubtypeReading) {
        const auto reading = Ov_Vos_MsgPayload<sOvHrmReading>(payload);
        s.flags = reading.flags;
        s.has_reading = s.flags != 0;
        s.heart_rate = reading.bpm;
        s.quality = (reading.quality >> kOvHrmQualityShift) & kOvHrmQualityMask;
    } else {
        return kOvMsgNotConsumed;
    }
    prv_dispatch(m);
    return kOvMsgConsumed;
}

eOvStatus Ovapps_Lib_HeartRateGetSample(AppCommon *context, tOvLibHeartRateSample *out) {
    if (!context || !out) return kov_invalid_param;
    sMember *m = prv_member(context);
    OV_ASSERT_FATAL(m);
    *out = m->sample;
    return kov_ok;
}

eOvStatus Ovapps_Lib_HeartRateGetZoneProgress(AppCommon *context,
                                              tOvLibHeartRateZoneProgress *out) {
    if (!context || !out) return kov_invalid_param;
    sMember *m = prv_member(context);
    OV_ASSERT_FATAL(m);
    sOvHeartRateZones zones{};
    uint32_t z0 = kDefaultZones[0], z1 = kDefaultZones[1], z2 = kDefaultZones[2];
    bool custom = false;
    // Equal neighbouring limits would make a zone without width, so such a record is ignored as a
    // whole, its custom flag included.
    if (Ov_HeartRate_GetZoneThresholds(&zones) == kov_ok && zones.limit1 != zones.limit2 &&
        zones.limit2 != zones.limit3) {
        z0 = zones.limit1;
        z1 = zones.limit2;
        z2 = zones.limit3;
        custom = (zones.flags & 1) != 0;
    }
    uint32_t max = Ov_HeartRate_GetMaxHeartRate();
    if (max == 0) max = kDefaultMaxHeartRate;
    uint32_t rate = m->sample.heart_rate, zone, low, high;
    if (rate < z0) {
        zone = 0, low = 0, high = z0;
    } else if (rate < z1) {
        zone = 1, low = z0, high = z1;
    } else if (custom) {
        // Custom zones end with zone 2: the third limit is not used, and the zone reaches up to
        // the maximum heart rate.
        zone = 2, low = z1, high = max;
    } else if (rate < z2) {
        zone = 2, low = z1, high = z2;
    } else {
        zone = 3, low = z2, high = max;
    }
    // The arithmetic is unsigned, so the conditions rule out a zero width and a rate below the
    // zone first. With the default zones a rate of 105 gives zone 1 and (105 - 90) * 100 / 30 = 50
    // percent.
    uint32_t percent = high > low && rate >= low ? (rate - low) * 100 / (high - low) : 0;
    // Zone 1 with default limits is stored as 2, zone 2 with custom limits as 5.
    out->zone = static_cast<uint8_t>((custom ? 1 : 0) | zone << 1);
    out->percent = percent > 100 ? 100 : percent;
    return kov_ok;
}

bool Ovapps_Lib_HeartRateHasRestingHeartRate() {
    return (Ov_UserProfile_GetRestingHeartRate() & 0xFF) != 0;
}

// Looks at the flag alone. GetZoneProgress also wants differing limits, so it can use the default
// zones although this returns true.
bool Ovapps_Lib_HeartRateHasCustomZones() {
    sOvHeartRateZones zones{};
    return Ov_HeartRate_GetZoneThresholds(&zones) == kov_ok && (zones.flags & 1) != 0;
}

uint8_t Ovapps_Lib_HeartRateGetSampleZone(const tOvLibHeartRateSample *sample) {
    sOvHeartRateZones zones{};
    // The thresholds are fetched just to test that they can be read; their values are not used
    // here.
    if (!sample || !sample->has_reading || Ov_HeartRate_GetZoneThresholds(&zones) != kov_ok)
        return 0;
    return Ov_HeartRate_GetZone(sample->heart_rate);
}
