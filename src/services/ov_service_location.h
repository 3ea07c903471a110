// Location service: the last GPS fix and its clients.
#pragma once

#include <cstdint>

// Republishes the last GPS fix with the given fix status (0 no fix) to the location clients.
void Ov_ServiceLocation_SetFixStatus(uint8_t status);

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

// Stores a full fix (from the control client's GPS readings) and publishes it to the clients.
void Ov_ServiceLocation_UpdateFix(const OvLocationFix *fix);

// Creates the location service's locks and clears its state (its thread is never started on
// the desktop).
void Ov_ServiceLocation_Init();
