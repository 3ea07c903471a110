// Location service: the last GPS fix and live data from the GPS connection, the position
// queries, and up to five client queues told of updates.
#pragma once

#include <cstdint>

#include "vos/ov_vos_mutex.h"

// A GPS fix as the GPS connection hands it over, fields in this order.
struct OvLocationFix {
    uint32_t time;      // UTC seconds
    uint32_t unused;    // not read by the service
    int32_t altitude;   // metres x 16
    uint8_t fix_status; // 0 no fix
    int32_t carried[2]; // carried along, not interpreted
    uint8_t latitude_south;
    uint8_t latitude_degrees;
    int32_t latitude_minutes; // minutes x 16384
    uint8_t longitude_west;
    uint8_t longitude_degrees;
    int32_t longitude_minutes; // minutes x 16384
    int32_t heading;           // degrees x 128
    int32_t speed;             // knots x 128
    uint8_t hour;              // UTC time of the fix
    uint8_t minute;
    int32_t milliseconds; // of the minute
    int32_t accuracy;     // metres x 128
};

// One half of a position: hemisphere flag (south or west), degrees and minutes x 16384.
struct OvLocationCoordinate {
    uint8_t negative;
    uint8_t degrees;
    int32_t minutes;
};

// Kept from each full fix update.
struct OvLocationSummary {
    uint32_t seconds_of_day;
    uint16_t milliseconds;
    OvLocationCoordinate latitude;
    OvLocationCoordinate longitude;
    int32_t heading;  // degrees x 128
    int32_t speed;    // m/s x 128
    int32_t accuracy; // metres x 128
};

// The GPS connection's live data: 80 bytes, of which the service reads words 1 (velocity),
// 2 (distance counter) and 13 (GPS distance x 16384).
struct OvLocationLiveData {
    int32_t words[20];
};
static_assert(sizeof(OvLocationLiveData) == 80, "the live data record is 80 bytes");

// Client kinds and modes; modes 1 and 2 need the GPS.
enum : uint32_t {
    kOvLocationKindLocation = 1,
    kOvLocationKindPosition = 2, // filled in by the JavaScript geolocation port itself
    kOvLocationKindFixStatus = 3,
    kOvLocationKindVelocity = 4,
    kOvLocationKindLivePace = 5,
};
enum : uint32_t {
    kOvLocationModeGps = 1,
    kOvLocationModeGpsToo = 2,
    kOvLocationModeNoGps = 3,
};
constexpr uint32_t kOvLocationClientSlots = 5;

// One client slot; a free slot has channel 0. Messages: class 10, subtype = kind, value = UTC
// seconds, payload = the 8-byte value of the buffer pointer (none without a buffer); the data
// is written into the buffer before the message is sent.
struct OvLocationClient {
    int32_t channel;
    uint32_t kind;
    uint32_t mode;
    int32_t current_value;
    int32_t last_sent_value;
    uint32_t last_send_time; // UTC seconds
    int32_t change_threshold;
    uint32_t min_interval; // seconds
    int32_t spare;
    void *buffer;
};

// -- set-up and data input
// Creates "LocSvc" and "LocDat" (fatal on failure) and clears the state.
void Ov_ServiceLocation_Init();
// A new fix from the GPS connection: stored, and a changed status sent to the fix-status clients.
void GpsSystemFixUpdate(const OvLocationFix *fix);
// A full update: the fix, the position summary, and the position clients.
void Ov_ServiceLocation_UpdateFix(const OvLocationFix *fix);
// Republishes the last fix with the given fix status (0 no fix).
void Ov_ServiceLocation_SetFixStatus(uint8_t status);
// Takes the GPS connection's live data and tells the location, velocity and live-pace clients.
void Ov_ServiceLocation_UpdateLiveData();

// -- queries: false before a fix was seen since the GPS started (and, where said, while the fix
// status is 0)
bool Ov_ServiceLocation_GetFixStatus(uint8_t *out_status);
bool Ov_ServiceLocation_GetRawPosition(uint32_t *out_time, OvLocationCoordinate *out_latitude,
                                       OvLocationCoordinate *out_longitude);
// Degrees, south and west negative.
bool Ov_ServiceLocation_GetPosition(uint32_t *out_time, double *out_latitude,
                                    double *out_longitude);
// Also false while the fix status is 0.
bool Ov_ServiceLocation_GetAccuracy(double *out_metres);
bool Ov_ServiceLocation_GetHeading(double *out_degrees);
bool Ov_ServiceLocation_GetAltitude(double *out_metres);
bool Ov_ServiceLocation_GetSpeed(double *out_metres_per_second);
// Live data; always true.
bool Ov_ServiceLocation_GetDistanceCounter(int32_t *out_value);
bool Ov_ServiceLocation_GetGpsDistance(int32_t *out_value);
bool Ov_ServiceLocation_GetVelocity(int32_t *out_value);
// 2: connected, on this watch.
uint32_t Ov_ServiceLocation_GetConnectionState();
// Raw fields of the last fix.
int32_t Ov_ServiceLocation_GetRawAccuracy();
int32_t Ov_ServiceLocation_GetRawAltitude();
int32_t Ov_ServiceLocation_GetRawSpeed();
int32_t Ov_ServiceLocation_GetRawHeading();
void Ov_ServiceLocation_GetCarried(int32_t *out_first, int32_t *out_second);
// 0, or 7 while no position is available.
uint32_t Ov_ServiceLocation_GetSummary(OvLocationSummary *out_summary);
void Ov_ServiceLocation_GetZeroPair(uint8_t out_pair[2]);
bool Ov_ServiceLocation_IsGpsNeeded();
// Writes the integer, a blank and the Q14 value as decimal text.
void Ov_ServiceLocation_FormatPair(int32_t value, int32_t q14, char *buffer, uint32_t length);

// -- clients (under "LocSvc")
// Fix-status updates into *out_status (which must outlive the registration); starts the GPS.
bool Ov_ServiceLocation_RegisterFixStatus(uint32_t queue, uint8_t *out_status);
// Velocity updates into *out_velocity (or none); modes 1 and 2 start the GPS.
bool Ov_ServiceLocation_RegisterVelocity(uint32_t mode, uint32_t min_interval, uint32_t queue,
                                         int32_t *out_velocity);
// Live-pace updates: the live record copied into the buffer of ten 8-byte words.
bool Ov_ServiceLocation_RegisterLivePace(uint32_t mode, uint32_t min_interval, uint32_t queue,
                                         uint64_t *buffer);
// Location updates (the GPS is not started for them).
bool Ov_ServiceLocation_RegisterLocation(uint32_t min_interval, int32_t change_threshold,
                                         uint32_t queue);
bool Ov_ServiceLocation_Unregister(uint32_t queue, uint32_t kind);
void Ov_ServiceLocation_UnregisterQueue(uint32_t queue);
// For the JavaScript geolocation port, which fills position slots itself: the client lock
// ("LocSvc"), the slots, and the on-close callback its channels must use.
void Ov_ServiceLocation_LockClients();
void Ov_ServiceLocation_UnlockClients();
OvLocationClient *Ov_ServiceLocation_GetClients();
uint32_t Ov_ServiceLocation_ClientClosed(void *client);
// Counts a client of a GPS mode that the geolocation port filled in itself and starts the GPS;
// the caller holds the client lock.
void Ov_ServiceLocation_AddGpsUser();

// The body of a thread for the queue "ovlocQ" that only drops its messages; the system does not
// start it.
void Ov_ServiceLocation_Thread(void *argument);
void Ov_ServiceLocation_StopThread();
