// Module "geolocation": getCurrentPosition, watchPosition and clearWatch over the location
// service, with position messages on the app's queue and one time-out timer per app.
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"

enum : uint32_t { kOvJsStateGeolocation = 13 };
// The location message subtype that carries position news.
constexpr int16_t kOvJsGeolocationPositionSubtype = 2;

void Ov_JsAPI_Geolocation_Init();
void Ov_JsAPI_Geolocation_Deinit();
quoll_value_t Ov_JsAPI_Geolocation_Get();
// A position message {10, 2}: one pass over the open requests.
void Ov_JsAPI_Geolocation_OnPosition();
// The time-out timer expired.
void Ov_JsAPI_Geolocation_OnTimeout();

// One position reading.
struct tOvJsPosition {
    double accuracy;
    double latitude;
    double longitude;
    uint8_t has_altitude;
    double altitude;
    uint8_t has_altitude_accuracy;
    double altitude_accuracy;
    uint8_t has_heading;
    double heading;
    uint8_t has_speed;
    double speed;
    uint64_t timestamp; // ms since 1970
};

// The geolocation port.
bool Ov_Tolvaport_Geolocation_Start();
void Ov_Tolvaport_Geolocation_Stop();
// 0 with the position, 1 without the location permission, 2 without a fix or its accuracy.
uint32_t Ov_Tolvaport_Geolocation_ReadPosition(tOvJsPosition *out);
