// Location service: keeps the last GPS fix and live data, answers the position queries and
// pushes updates to its client queues; the first client that needs the GPS switches it on.
#include "services/ov_service_location.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "host/sim/ov_service_conn_gps.h"
#include "util/ovutil_math.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"
#include "vos/ovsys_init_tracking.h"

namespace {

// Holds the latest GPS fix, a summary derived from it and the live data, and serves them both to
// callers that ask and to subscribed queues. New data is copied in under the data lock and then
// fanned out to the matching client slots, where any client buffer is written before its message
// is sent. Registering fills a slot and may start the GPS; when a channel closes, its callback
// frees the slot and stops the GPS with its last user. Init must run first, because the mutexes
// used throughout are created there.
constexpr uint32_t kAssertType = 23;
constexpr uint8_t kGpsNeededBit = 0x01;
constexpr int32_t kKnotsToMpsNumerator = 128611; // 1 knot = 0.514444 m/s
constexpr int32_t kKnotsToMpsDenominator = 250000;
constexpr int32_t kKnotsToMpsQ7Factor = 66; // (knots x 66) >> 7 in Q7
constexpr uint32_t kLiveVelocity = 1;
constexpr uint32_t kLiveDistance = 2;
constexpr uint32_t kLiveGpsDistance = 13;
constexpr uint32_t kGpsDistanceShift = 14;
constexpr uint32_t kConnected = 2;
constexpr uint32_t kNoPosition = 7;
constexpr int16_t kThreadQueueDepth = 16;
constexpr uint8_t kThreadQueuePayload = 4;
constexpr uint32_t kInitBitLocation = 4;
constexpr int32_t kThreadPollMs = 100; // how often the idle thread looks at its stop flag

// Where both locks are held, this one is taken first and the data lock inside it. Code that nested
// them the other way round could deadlock against the fan-outs.
sOvVosMutex s_service_lock; // "LocSvc": the client slots and the flags
sOvVosMutex s_data_lock;    // "LocDat": the fix and the live data
OvLocationFix s_fix;
OvLocationSummary s_summary;
OvLocationLiveData s_live;
bool s_fix_seen;
bool s_position_available;
uint8_t s_gps_users;
uint8_t s_gps_needed;
OvLocationClient s_clients[kOvLocationClientSlots];
std::atomic<bool> s_thread_stop{false};

// Sends the address held in the buffer field, not the data behind it, so the buffer must already
// be filled and must stay valid while the receiver reads it. A client without a buffer gets an
// empty payload. A failed send is logged and goes no further, as nothing is returned.
void prv_send(OvLocationClient &client) {
    uint64_t pointer = (uint64_t)(uintptr_t)client.buffer;
    eOvStatus status =
        client.buffer
            ? Ov_Vos_MsgChannelSend(client.channel, kov_msg_location, (int16_t)client.kind,
                                    Ov_Vos_TimeGetUtc(nullptr), &pointer, sizeof pointer)
            : Ov_Vos_MsgChannelSend(client.channel, kov_msg_location, (int16_t)client.kind,
                                    Ov_Vos_TimeGetUtc(nullptr), nullptr, 0);
    if (status != kov_ok)
        ASSERT_Log(kAssertType, OV_HERE(), __FILE__, __LINE__, "GpsSystemFixUpdate",
                   "kov_ok == Ov_Vos_MsgChannelSend(rq->chan, kov_msg_location, rq->type, now, "
                   "&rq->buf, sizeof(rq->buf))");
}

// Sends at most once per minimum interval, and (with a threshold) only after the value moved
// on by at least the threshold, or back.
bool prv_rate_allows(OvLocationClient &client, uint32_t now) {
    // With a minimum interval of 5 and a last send at 100, second 104 gives 4 and is held back,
    // while 105 passes. A fresh slot has a last send time of 0, so with a set clock its first
    // update is not delayed.
    if (client.min_interval != 0 && now - client.last_send_time < client.min_interval) return false;
    int32_t change = client.current_value - client.last_sent_value;
    // With a threshold of 100 and 500 last sent, 550 is held back, while 600 passes, and so does
    // 500 or anything below it. A threshold of 0 or less turns this test off.
    return client.change_threshold <= 0 || change >= client.change_threshold || change <= 0;
}

// Moves the reference point for prv_rate_allows, so it belongs after a send only. Calling it for
// held-back updates would let small steps go by without adding up to the threshold.
void prv_sent(OvLocationClient &client, uint32_t now) {
    client.last_sent_value = client.current_value;
    client.last_send_time = now;
}

bool prv_fix_seen() {
    Ov_Vos_MutexMustLock(&s_service_lock);
    bool seen = s_fix_seen;
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return seen;
}

OvLocationFix prv_fix_copy() {
    Ov_Vos_MutexMustLock(&s_data_lock);
    OvLocationFix fix = s_fix;
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    return fix;
}

// The decimal helpers round non-negative values; a negative one (an altitude below sea level)
// is read by its magnitude.
double prv_q7(int32_t value) {
    int32_t integer = 0, hundredths = 0;
    // The helper splits a value scaled by 128 into whole units and hundredths: 320 gives 2 and 50,
    // hence 2.5, while -320 goes in as 320 and comes out as -2.5.
    OvUtil_Math_Q7ToDecimal2(value < 0 ? -value : value, &integer, &hundredths);
    double decimal = integer + hundredths / 100.0;
    return value < 0 ? -decimal : decimal;
}

double prv_q4(int32_t value) {
    int32_t integer = 0, tenths = 0;
    OvUtil_Math_Q4ToDecimal1(value < 0 ? -value : value, &integer, &tenths);
    double decimal = integer + tenths / 10.0;
    return value < 0 ? -decimal : decimal;
}

// Joins degrees and minutes scaled by 16384 into signed decimal degrees. For 48 degrees and 491520
// the minutes are 30.0, so the result is 48.5, or -48.5 with the negative flag set.
double prv_degrees(const OvLocationCoordinate &coordinate) {
    int32_t integer = 0, fraction = 0;
    OvUtil_Math_Q14ToDecimal4(coordinate.minutes, &integer, &fraction);
    double minutes = integer + fraction / 10000.0;
    double degrees = coordinate.degrees + minutes / 60.0;
    return coordinate.negative ? -degrees : degrees;
}

void prv_position_fan_out() {
    if (prv_fix_copy().fix_status == 0) return;
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    Ov_Vos_MutexMustLock(&s_service_lock);
    for (OvLocationClient &client : s_clients) {
        if (client.channel == 0 || client.kind != kOvLocationKindPosition ||
            client.mode > kOvLocationModeGpsToo)
            continue;
        Ov_Vos_MutexMustLock(&s_data_lock);
        // The rate check works on the distance counter from the live data, not on the coordinates,
        // so a position client's change threshold is measured in counter units.
        client.current_value = s_live.words[kLiveDistance];
        OvLocationCoordinate position[2] = {s_summary.latitude, s_summary.longitude};
        Ov_Vos_MutexMustUnlock(&s_data_lock);
        if (!prv_rate_allows(client, now)) continue;
        // Writes latitude, then longitude, so the client's buffer must hold two
        // OvLocationCoordinate records. The data lock is already released; the local copy keeps
        // the pair consistent.
        if (client.buffer) memcpy(client.buffer, position, sizeof position);
        prv_send(client);
        prv_sent(client, now);
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
}

void prv_live_fan_out() {
    uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
    Ov_Vos_MutexMustLock(&s_service_lock);
    for (OvLocationClient &client : s_clients) {
        if (client.channel == 0) continue;
        if (client.kind != kOvLocationKindLocation && client.kind != kOvLocationKindVelocity &&
            client.kind != kOvLocationKindLivePace)
            continue;
        Ov_Vos_MutexMustLock(&s_data_lock);
        OvLocationLiveData live = s_live;
        Ov_Vos_MutexMustUnlock(&s_data_lock);
        client.current_value = live.words[kLiveDistance];
        client.spare = live.words[kLiveVelocity];
        if (!prv_rate_allows(client, now)) continue;
        switch (client.kind) {
        case kOvLocationKindLivePace:
            if (client.buffer) memcpy(client.buffer, &live, sizeof live);
            break;
        case kOvLocationKindVelocity:
            if (client.buffer) *(int32_t *)client.buffer = live.words[kLiveVelocity];
            break;
        case kOvLocationKindLocation:
            client.current_value = live.words[kLiveDistance];
            break;
        default:
            OV_ASSERT_FATAL(false);
        }
        prv_send(client);
        prv_sent(client, now);
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
}

// A free slot for a new client; prints the text and answers null when there is none.
OvLocationClient *prv_take_slot(uint32_t queue, uint32_t kind, uint32_t mode, const char *full) {
    for (OvLocationClient &client : s_clients) {
        if (client.channel != 0) continue;
        // The slot's address goes along as callback data, which is how ClientClosed knows what to
        // free. Slots must therefore stay at fixed addresses while their channels are open.
        int32_t channel = Ov_Vos_MsgChannelOpen(queue, kov_msg_location,
                                                Ov_ServiceLocation_ClientClosed, &client);
        // The slot is still untouched here, so a failed open leaves it free. This path returns
        // null without printing the text.
        if (channel <= 0) return nullptr;
        client = OvLocationClient{};
        client.channel = channel;
        client.kind = kind;
        client.mode = mode;
        return &client;
    }
    Ov_DebugLog_PrintText(full);
    return nullptr;
}

// Registration and ClientClosed must use the same test, or the user count would drift and the GPS
// would stop early or stay on.
bool prv_needs_gps(uint32_t mode) {
    return mode == kOvLocationModeGps || mode == kOvLocationModeGpsToo;
}

// The caller holds the service lock. Start is called for each added user, not just for the first,
// while ClientClosed calls Stop only when the count reaches zero.
void prv_add_gps_user() {
    s_gps_users++;
    s_gps_needed |= kGpsNeededBit;
    Ov_ServiceConnGps_Start();
}

} // namespace

void Ov_ServiceLocation_Init() {
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_service_lock, "LocSvc") == kov_ok);
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_data_lock, "LocDat") == kov_ok);
    s_fix_seen = false;
    s_position_available = false;
    s_gps_users = 0;
    s_gps_needed = 0;
}

void GpsSystemFixUpdate(const OvLocationFix *fix) {
    if (!fix) return;
    Ov_Vos_MutexMustLock(&s_data_lock);
    uint8_t previous = s_fix.fix_status;
    s_fix = *fix;
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    // The data lock is released before this point; taking the service lock inside it would reverse
    // the order used by the fan-outs.
    Ov_Vos_MutexMustLock(&s_service_lock);
    s_fix_seen = true;
    // Only a change is reported, and with no rate check: starting from 0, the statuses 1, 1, 0
    // give two messages, for the first and the third.
    if (fix->fix_status != previous) {
        for (OvLocationClient &client : s_clients) {
            if (client.channel == 0 || client.kind != kOvLocationKindFixStatus) continue;
            if (client.buffer) *(uint8_t *)client.buffer = fix->fix_status;
            prv_send(client);
        }
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
}

void Ov_ServiceLocation_UpdateFix(const OvLocationFix *fix) {
    if (!fix) return;
    GpsSystemFixUpdate(fix);
    Ov_Vos_MutexMustLock(&s_data_lock);
    uint32_t milliseconds = (uint32_t)fix->milliseconds;
    // The milliseconds count within the minute, so they carry the seconds too: 12:34 with 56789
    // gives 43200 + 2040 + 56 = 45296, and 789 stays as the rest.
    s_summary.seconds_of_day =
        (uint32_t)fix->hour * 3600 + (uint32_t)fix->minute * 60 + milliseconds / 1000;
    s_summary.milliseconds = (uint16_t)(milliseconds % 1000);
    s_summary.latitude = {fix->latitude_south, fix->latitude_degrees, fix->latitude_minutes};
    s_summary.longitude = {fix->longitude_west, fix->longitude_degrees, fix->longitude_minutes};
    s_summary.heading = fix->heading;
    // Converts knots to m/s in integers, widened to 64 bits so that the product cannot overflow.
    // 10 knots is 1280, and 1280 x 66 >> 7 = 660, or about 5.16 m/s.
    s_summary.speed = (int32_t)(((int64_t)fix->speed * kKnotsToMpsQ7Factor) >> 7);
    s_summary.accuracy = fix->accuracy;
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    Ov_ServiceConnGps_FixHook(fix);
    Ov_Vos_MutexMustLock(&s_service_lock);
    // Set only after the summary is filled, because GetSummary hands it out once the flag is up.
    s_position_available = true;
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    prv_position_fan_out();
}

// Goes through GpsSystemFixUpdate so that a changed status reaches the fix-status clients; the
// time, coordinates and other fields keep their last values. The summary and the position clients
// are left alone.
void Ov_ServiceLocation_SetFixStatus(uint8_t status) {
    OvLocationFix fix = prv_fix_copy();
    fix.fix_status = status;
    GpsSystemFixUpdate(&fix);
}

void Ov_ServiceLocation_UpdateLiveData() {
    Ov_Vos_MutexMustLock(&s_data_lock);
    memcpy(&s_live, Ov_ServiceConnGps_GetLiveData(), sizeof s_live);
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    prv_live_fan_out();
}

// True means that a fix was seen, not that it is usable: with status 0 this still returns true and
// gives 0.
bool Ov_ServiceLocation_GetFixStatus(uint8_t *out_status) {
    if (!prv_fix_seen()) return false;
    if (out_status) *out_status = prv_fix_copy().fix_status;
    return true;
}

bool Ov_ServiceLocation_GetRawPosition(uint32_t *out_time, OvLocationCoordinate *out_latitude,
                                       OvLocationCoordinate *out_longitude) {
    if (!prv_fix_seen()) return false;
    OvLocationFix fix = prv_fix_copy();
    if (out_time) *out_time = fix.time;
    if (out_latitude)
        *out_latitude = {fix.latitude_south, fix.latitude_degrees, fix.latitude_minutes};
    if (out_longitude)
        *out_longitude = {fix.longitude_west, fix.longitude_degrees, fix.longitude_minutes};
    return true;
}

bool Ov_ServiceLocation_GetPosition(uint32_t *out_time, double *out_latitude,
                                    double *out_longitude) {
    OvLocationCoordinate latitude, longitude;
    if (!Ov_ServiceLocation_GetRawPosition(out_time, &latitude, &longitude)) return false;
    if (out_latitude) *out_latitude = prv_degrees(latitude);
    if (out_longitude) *out_longitude = prv_degrees(longitude);
    return true;
}

bool Ov_ServiceLocation_GetAccuracy(double *out_metres) {
    if (!prv_fix_seen()) return false;
    OvLocationFix fix = prv_fix_copy();
    // A stored fix keeps its old numbers when only its status drops to 0, so this test keeps stale
    // values from being handed out. Heading, altitude and speed do the same.
    if (fix.fix_status == 0) return false;
    if (out_metres) *out_metres = prv_q7(fix.accuracy);
    return true;
}

bool Ov_ServiceLocation_GetHeading(double *out_degrees) {
    if (!prv_fix_seen()) return false;
    OvLocationFix fix = prv_fix_copy();
    if (fix.fix_status == 0) return false;
    if (out_degrees) *out_degrees = prv_q7(fix.heading);
    return true;
}

bool Ov_ServiceLocation_GetAltitude(double *out_metres) {
    if (!prv_fix_seen()) return false;
    OvLocationFix fix = prv_fix_copy();
    if (fix.fix_status == 0) return false;
    if (out_metres) *out_metres = prv_q4(fix.altitude);
    return true;
}

bool Ov_ServiceLocation_GetSpeed(double *out_metres_per_second) {
    if (!prv_fix_seen()) return false;
    OvLocationFix fix = prv_fix_copy();
    if (fix.fix_status == 0) return false;
    if (out_metres_per_second)
        *out_metres_per_second = prv_q7(fix.speed) * kKnotsToMpsNumerator / kKnotsToMpsDenominator;
    return true;
}

bool Ov_ServiceLocation_GetDistanceCounter(int32_t *out_value) {
    Ov_Vos_MutexMustLock(&s_data_lock);
    if (out_value) *out_value = s_live.words[kLiveDistance];
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    return true;
}

bool Ov_ServiceLocation_GetGpsDistance(int32_t *out_value) {
    Ov_Vos_MutexMustLock(&s_data_lock);
    // The shift drops the fraction: 24576 is 1.5 and gives 1.
    if (out_value) *out_value = s_live.words[kLiveGpsDistance] >> kGpsDistanceShift;
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    return true;
}

bool Ov_ServiceLocation_GetVelocity(int32_t *out_value) {
    Ov_Vos_MutexMustLock(&s_data_lock);
    if (out_value) *out_value = s_live.words[kLiveVelocity];
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    return true;
}

uint32_t Ov_ServiceLocation_GetConnectionState() {
    return kConnected;
}

// Unlike GetAccuracy, the raw getters check neither for a seen fix nor for its status, so 0 can
// mean that nothing was stored yet.
int32_t Ov_ServiceLocation_GetRawAccuracy() {
    return prv_fix_copy().accuracy;
}

int32_t Ov_ServiceLocation_GetRawAltitude() {
    return prv_fix_copy().altitude;
}

int32_t Ov_ServiceLocation_GetRawSpeed() {
    return prv_fix_copy().speed;
}

int32_t Ov_ServiceLocation_GetRawHeading() {
    return prv_fix_copy().heading;
}

void Ov_ServiceLocation_GetCarried(int32_t *out_first, int32_t *out_second) {
    OvLocationFix fix = prv_fix_copy();
    if (out_first) *out_first = fix.carried[0];
    if (out_second) *out_second = fix.carried[1];
}

uint32_t Ov_ServiceLocation_GetSummary(OvLocationSummary *out_summary) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    bool available = s_position_available;
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    if (!available) return kNoPosition;
    Ov_Vos_MutexMustLock(&s_data_lock);
    if (out_summary) *out_summary = s_summary;
    Ov_Vos_MutexMustUnlock(&s_data_lock);
    return kov_ok;
}

void Ov_ServiceLocation_GetZeroPair(uint8_t out_pair[2]) {
    if (out_pair) out_pair[0] = out_pair[1] = 0;
}

bool Ov_ServiceLocation_IsGpsNeeded() {
    Ov_Vos_MutexMustLock(&s_service_lock);
    bool needed = s_gps_needed & kGpsNeededBit;
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return needed;
}

void Ov_ServiceLocation_FormatPair(int32_t value, int32_t q14, char *buffer, uint32_t length) {
    if (!buffer || length == 0) return;
    int written = snprintf(buffer, length, "%d ", (int)value);
    // snprintf returns the length it wanted, so this test also stops the subtraction below from
    // wrapping round. With 123 and a length of 4, the text needs four characters plus the
    // terminator, so only "123" is left in the buffer.
    if (written < 0 || (uint32_t)written >= length) return;
    // Sign, five integer digits, the point, four decimals and the terminator.
    char number[16];
    OvUtil_Math_FormatQ14(q14, sizeof number, number);
    snprintf(buffer + written, length - (uint32_t)written, "%s", number);
}

bool Ov_ServiceLocation_RegisterFixStatus(uint32_t queue, uint8_t *out_status) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    OvLocationClient *client = prv_take_slot(queue, kOvLocationKindFixStatus, kOvLocationModeGpsToo,
                                             "No available queue for GPS system fix updates.\r\n");
    if (client) {
        client->buffer = out_status;
        prv_add_gps_user();
        // Gives the caller a starting value, because messages follow only when the status changes.
        if (out_status) *out_status = s_fix_seen ? prv_fix_copy().fix_status : 0;
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return client != nullptr;
}

bool Ov_ServiceLocation_RegisterVelocity(uint32_t mode, uint32_t min_interval, uint32_t queue,
                                         int32_t *out_velocity) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    OvLocationClient *client = prv_take_slot(queue, kOvLocationKindVelocity, mode,
                                             "No available velocity queue slot.\r\n");
    if (client) {
        client->min_interval = min_interval;
        client->buffer = out_velocity;
        if (prv_needs_gps(mode)) prv_add_gps_user();
        if (out_velocity) Ov_ServiceLocation_GetVelocity(out_velocity);
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return client != nullptr;
}

bool Ov_ServiceLocation_RegisterLivePace(uint32_t mode, uint32_t min_interval, uint32_t queue,
                                         uint64_t *buffer) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    OvLocationClient *client = prv_take_slot(queue, kOvLocationKindLivePace, mode,
                                             "No available livepace queue slot.\r\n");
    if (client) {
        client->min_interval = min_interval;
        client->buffer = buffer;
        if (prv_needs_gps(mode)) prv_add_gps_user();
        if (buffer) {
            Ov_Vos_MutexMustLock(&s_data_lock);
            memcpy(buffer, &s_live, sizeof s_live);
            Ov_Vos_MutexMustUnlock(&s_data_lock);
        }
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return client != nullptr;
}

bool Ov_ServiceLocation_RegisterLocation(uint32_t min_interval, int32_t change_threshold,
                                         uint32_t queue) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    // These clients have no buffer, so their messages are bare notices and the data has to be
    // fetched through the queries.
    OvLocationClient *client = prv_take_slot(queue, kOvLocationKindLocation, kOvLocationModeNoGps,
                                             "No available queue for location updates.\r\n");
    if (client) {
        client->min_interval = min_interval;
        client->change_threshold = change_threshold;
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return client != nullptr;
}

bool Ov_ServiceLocation_Unregister(uint32_t queue, uint32_t kind) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    int32_t channel = 0;
    // Picks the first slot with this kind and queue; a queue registered twice for one kind needs
    // two calls.
    for (const OvLocationClient &client : s_clients) {
        if (client.channel != 0 && client.kind == kind &&
            Ov_Vos_MsgChannelGetQueue(client.channel, kov_msg_location) == queue) {
            channel = client.channel;
            break;
        }
    }
    if (channel != 0) {
        // Only the channel is closed here; ClientClosed, passed in when it was opened, frees the
        // slot and settles the GPS count.
        Ov_Vos_MsgChannelClose(channel);
    } else {
        Ov_DebugLog_PrintText("Attempt to unregister queue not registered.");
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return channel != 0;
}

void Ov_ServiceLocation_UnregisterQueue(uint32_t queue) {
    Ov_Vos_MutexMustLock(&s_service_lock);
    for (const OvLocationClient &client : s_clients) {
        if (client.channel != 0 &&
            Ov_Vos_MsgChannelGetQueue(client.channel, kov_msg_location) == queue)
            Ov_Vos_MsgChannelClose(client.channel);
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
}

void Ov_ServiceLocation_LockClients() {
    Ov_Vos_MutexMustLock(&s_service_lock);
}

void Ov_ServiceLocation_UnlockClients() {
    Ov_Vos_MutexMustUnlock(&s_service_lock);
}

// Hands out the live array, not a copy, so it should be read or changed only between LockClients
// and UnlockClients.
OvLocationClient *Ov_ServiceLocation_GetClients() {
    return s_clients;
}

void Ov_ServiceLocation_AddGpsUser() {
    prv_add_gps_user();
}

// A client's channel closed (also when its queue went away): the slot is free again, and the
// last GPS user's departure switches the GPS off.
uint32_t Ov_ServiceLocation_ClientClosed(void *user_data) {
    OvLocationClient *client = (OvLocationClient *)user_data;
    Ov_Vos_MutexMustLock(&s_service_lock);
    // Read before the slot is cleared, since clearing sets the mode to 0 and the GPS user count
    // would not go down.
    bool gps_user = prv_needs_gps(client->mode);
    *client = OvLocationClient{};
    // With two users, the first close takes the count to 1 and the GPS runs on; the second takes
    // it to 0 and stops it. The test against 0 comes first so that the unsigned count cannot wrap
    // to 255.
    if (gps_user && s_gps_users > 0 && --s_gps_users == 0) {
        // Stopping republishes the fix as invalid; what was seen is forgotten after that.
        Ov_ServiceConnGps_Stop();
        s_gps_needed &= (uint8_t)~kGpsNeededBit;
        s_fix_seen = false;
        s_position_available = false;
    }
    Ov_Vos_MutexMustUnlock(&s_service_lock);
    return kov_ok;
}

void Ov_ServiceLocation_Thread(void *) {
    s_fix_seen = false;
    s_position_available = false;
    // Clears an earlier stop, so StopThread takes effect only after this line has run.
    s_thread_stop.store(false);
    int32_t queue = Ov_Vos_MsgQueueCreate("ovlocQ", kThreadQueueDepth, kThreadQueuePayload);
    OV_ASSERT_FATAL(queue > 0);
    Ovsys_InitTracking_MarkDone(kInitBitLocation);
    while (!s_thread_stop.load()) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kThreadQueuePayload];
        Ov_Vos_MsgQueueReceive((uint32_t)queue, kThreadPollMs, &type, &subtype, &value, payload,
                               sizeof payload, &length);
    }
    Ov_Vos_MsgQueueDelete((uint32_t)queue);
}

// Only raises the flag and returns; the thread deletes its queue and ends once its current receive
// comes back, so it may still be running after this call.
void Ov_ServiceLocation_StopThread() {
    s_thread_stop.store(true);
}
