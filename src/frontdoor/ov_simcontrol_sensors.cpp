// Simulator-control sensor readings: "sensor.update" converts the client's readings into the
// fixed-point forms of the simulated sensor services.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "frontdoor/ov_simcontrol_private.h"
#include "host/sim/ov_service_alt.h"
#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/ov_sim_hrm.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "services/ov_service_location.h"
#include "util/ovutil_json.h"

namespace {

constexpr uint32_t kReadingSize = 256;
constexpr uint32_t kSensorNameSize = 32;
constexpr double kQuaternionOne = 1073741824.0;     // 2^30
constexpr double kAccelerometerFullScale = 39.2266; // m/s^2 at 32767
constexpr double kGyroscopeFullScale = 2000.0;      // degrees per second at 32767
constexpr double kAxisMax = 32767.0;
constexpr double kPi = 3.14159265358979323846;
// Rates are given in radians per second; 2000 degrees per second is the most the axis holds.
constexpr double kGyroscopeMaxRadians = kGyroscopeFullScale * kPi / 180.0;
constexpr double kKnotsPerMetreSecond = 1.9438462;

typedef bool (*tOvSimCtlReading)(OvJsonRpcContext *endpoint, const char *id, const char *reading);

bool prv_simctl_reject(OvJsonRpcContext *endpoint, const char *id, int32_t code,
                       const char *message) {
    Ov_JsonRpc_SendError(endpoint, id, code, message, nullptr);
    return false;
}

// round(value x 100) x scale / 100, truncated; false when it does not fit 32 bits.
bool prv_simctl_centi_scaled(double value, int64_t scale, int32_t *out) {
    double centi = std::round(value * 100);
    if (!(std::fabs(centi) < 9.0e15)) return false;
    int64_t result = (int64_t)centi * scale / 100;
    if (result < INT32_MIN || result > INT32_MAX) return false;
    *out = (int32_t)result;
    return true;
}

// Degrees as {hemisphere flag, whole degrees, minutes x 16384}.
void prv_simctl_degrees(double value, uint8_t *out_negative, uint8_t *out_degrees,
                        int32_t *out_minutes) {
    int64_t scaled = std::llround(value * 10000000.0);
    *out_negative = scaled < 0;
    int64_t magnitude = scaled < 0 ? -scaled : scaled;
    *out_degrees = (uint8_t)(magnitude / 10000000);
    *out_minutes = (int32_t)((magnitude % 10000000) * 60 * 16384 / 10000000);
}

bool prv_simctl_reading_gps(OvJsonRpcContext *endpoint, const char *id, const char *reading) {
    double timestamp, latitude, longitude, altitude, accuracy, heading, speed;
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, &timestamp) ||
        !prv_simctl_get_number(endpoint, id, reading, "latitude", -1, &latitude) ||
        !prv_simctl_get_number(endpoint, id, reading, "longitude", -1, &longitude) ||
        !prv_simctl_get_number(endpoint, id, reading, "altitude", -1, &altitude) ||
        !prv_simctl_get_number(endpoint, id, reading, "accuracy", -1, &accuracy) ||
        !prv_simctl_get_number(endpoint, id, reading, "heading", -1, &heading) ||
        !prv_simctl_get_number(endpoint, id, reading, "speed", -1, &speed)) {
        return false;
    }
    // Coordinates outside the globe, and values that the fix's fields cannot hold, would be
    // stored as something else.
    if (!(std::fabs(latitude) <= 90.0))
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "latitude must be in [-90, 90]");
    if (!(std::fabs(longitude) <= 180.0))
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "longitude must be in [-180, 180]");
    OvLocationFix fix = {};
    int32_t altitude_16 = 0;
    if (!prv_simctl_centi_scaled(altitude, 16, &altitude_16) ||
        !prv_simctl_centi_scaled(heading, 128, &fix.heading) ||
        !prv_simctl_centi_scaled(speed * kKnotsPerMetreSecond, 128, &fix.speed) ||
        !prv_simctl_centi_scaled(accuracy, 128, &fix.accuracy)) {
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "gps reading out of range");
    }
    fix.time = prv_simctl_low_bits(timestamp / 1000);
    fix.altitude = altitude_16;
    fix.fix_status = 1;
    prv_simctl_degrees(latitude, &fix.latitude_south, &fix.latitude_degrees, &fix.latitude_minutes);
    prv_simctl_degrees(longitude, &fix.longitude_west, &fix.longitude_degrees,
                       &fix.longitude_minutes);
    Ov_ServiceLocation_UpdateFix(&fix);
    return true;
}

bool prv_simctl_reading_hrm(OvJsonRpcContext *endpoint, const char *id, const char *reading) {
    double timestamp, rate;
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, &timestamp) ||
        !prv_simctl_get_number(endpoint, id, reading, "heartRate", -1, &rate)) {
        return false;
    }
    if (!(rate >= 0 && rate <= 255))
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "heartRate must be in [0, 256)");
    if (Ov_Hrm_SetHeartRate((uint32_t)rate) != kov_ok)
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_internal_error,
                                 "Could not update simulated HRM");
    return true;
}

bool prv_simctl_push_sample(OvJsonRpcContext *endpoint, const char *id, uint32_t sensor,
                            const OvSensorSample &sample, const char *failure) {
    OvSensorSampleBatch batch = {};
    batch.newest = sample.timestamp;
    batch.count = 1;
    batch.samples[0] = sample;
    if (Ov_ServiceSensorhub_PushSamples(sensor, &batch) != kov_ok)
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_internal_error, failure);
    return true;
}

bool prv_simctl_reading_orientation(OvJsonRpcContext *endpoint, const char *id,
                                    const char *reading) {
    double timestamp, q[4];
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, &timestamp)) return false;
    for (int32_t i = 0; i < 4; i++) {
        if (!prv_simctl_get_number(endpoint, id, reading, "quaternion", i, &q[i])) return false;
        if (!(std::fabs(q[i]) < 2.0))
            return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                     "quaternion components must have magnitude < 2.0");
    }
    OvSensorSample sample = {};
    sample.timestamp = prv_simctl_low_bits(timestamp);
    for (int i = 0; i < 4; i++) sample.value.quaternion[i] = (int32_t)(q[i] * kQuaternionOne);
    return prv_simctl_push_sample(endpoint, id, kOvSensorOrientation, sample,
                                  "Could not enqueue simulated orientation reading");
}

// x, y and z of a motion reading, each within the limit.
bool prv_simctl_read_axes(OvJsonRpcContext *endpoint, const char *id, const char *reading,
                          double limit, const char *range_message, double *timestamp,
                          double axes[3]) {
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, timestamp) ||
        !prv_simctl_get_number(endpoint, id, reading, "x", -1, &axes[0]) ||
        !prv_simctl_get_number(endpoint, id, reading, "y", -1, &axes[1]) ||
        !prv_simctl_get_number(endpoint, id, reading, "z", -1, &axes[2])) {
        return false;
    }
    for (int i = 0; i < 3; i++) {
        if (!(std::fabs(axes[i]) <= limit))
            return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params, range_message);
    }
    return true;
}

bool prv_simctl_reading_gyroscope(OvJsonRpcContext *endpoint, const char *id, const char *reading) {
    double timestamp, axes[3];
    if (!prv_simctl_read_axes(endpoint, id, reading, kGyroscopeMaxRadians,
                              "|x|, |y|, and |z| must be <= 34.906585", &timestamp, axes))
        return false;
    OvSensorSample sample = {};
    sample.timestamp = prv_simctl_low_bits(timestamp);
    for (int i = 0; i < 3; i++) {
        double scaled = axes[i] * kAxisMax * 180.0 / kPi / kGyroscopeFullScale;
        // The bound itself may scale to a hair above full scale.
        if (scaled > kAxisMax) scaled = kAxisMax;
        if (scaled < -kAxisMax) scaled = -kAxisMax;
        sample.value.axis[i] = (int16_t)scaled;
    }
    return prv_simctl_push_sample(endpoint, id, kOvSensorGyroscope, sample,
                                  "Could not enqueue simulated gyroscope reading");
}

bool prv_simctl_reading_accelerometer(OvJsonRpcContext *endpoint, const char *id,
                                      const char *reading) {
    double timestamp, axes[3];
    if (!prv_simctl_read_axes(endpoint, id, reading, kAccelerometerFullScale,
                              "|x|, |y|, and |z| must be <= 39.2266", &timestamp, axes))
        return false;
    OvSensorSample sample = {};
    sample.timestamp = prv_simctl_low_bits(timestamp);
    for (int i = 0; i < 3; i++)
        sample.value.axis[i] = (int16_t)(axes[i] / kAccelerometerFullScale * kAxisMax);
    return prv_simctl_push_sample(endpoint, id, kOvSensorAccelerometer, sample,
                                  "Could not enqueue simulated accelerometer reading");
}

bool prv_simctl_reading_barometer(OvJsonRpcContext *endpoint, const char *id, const char *reading) {
    double timestamp, pressure;
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, &timestamp) ||
        !prv_simctl_get_number(endpoint, id, reading, "pressure", -1, &pressure)) {
        return false;
    }
    if (!(pressure >= -2147483648.0 && pressure <= 2147483647.0))
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "pressure must be in (-2147483647, 2147483647)");
    sOvAltReading value = {prv_simctl_low_bits(timestamp), (int32_t)pressure, 0};
    if (Ov_ServiceAlt_SetReading(&value) != kov_ok)
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_internal_error,
                                 "Could not update simulated barometer");
    return true;
}

bool prv_simctl_reading_bodypresence(OvJsonRpcContext *endpoint, const char *id,
                                     const char *reading) {
    double timestamp;
    if (!prv_simctl_get_number(endpoint, id, reading, "timestamp", -1, &timestamp)) return false;
    char present[6];
    if (!prv_simctl_get_text(reading, "present", -1, present, sizeof(present)))
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "present field missing or too long");
    uint8_t flag;
    if (strcmp(present, "true") == 0) {
        flag = 1;
    } else if (strcmp(present, "false") == 0) {
        flag = 0;
    } else {
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                                 "present must be true or false");
    }
    if (Ov_OffWrist_SetPresence(flag) != kov_ok)
        return prv_simctl_reject(endpoint, id, kov_jsonrpc_internal_error,
                                 "Could not update simulated body presence");
    return true;
}

struct sOvSimCtlSensor {
    const char *name;
    tOvSimCtlReading reading;
};

const sOvSimCtlSensor kSensors[] = {
    {"gps", prv_simctl_reading_gps},
    {"hrm", prv_simctl_reading_hrm},
    {"orientation", prv_simctl_reading_orientation},
    {"gyroscope", prv_simctl_reading_gyroscope},
    {"accelerometer", prv_simctl_reading_accelerometer},
    {"barometer", prv_simctl_reading_barometer},
    {"bodypresence", prv_simctl_reading_bodypresence},
};

const char *prv_simctl_skip_blanks(const char *p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') p++;
    return p;
}

} // namespace

int32_t prv_simctl_sensor_update(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    char name[kSensorNameSize];
    if (!prv_simctl_get_text(params, "sensor", -1, name, sizeof(name))) {
        prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params, "Sensor type field missing");
        return 0;
    }
    const char *readings = nullptr;
    if (OvUtil_Json_FindValue(params, "readings", -1, &readings) != 0 || !readings) {
        prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                          "Sensor readings field missing");
        return 0;
    }
    tOvSimCtlReading handler = nullptr;
    for (const sOvSimCtlSensor &sensor : kSensors) {
        if (strcmp(sensor.name, name) == 0) handler = sensor.reading;
    }
    if (!handler) {
        prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params, "Unrecognized sensor type");
        return 0;
    }
    if (*readings != '[') {
        prv_simctl_reject(endpoint, id, kov_jsonrpc_invalid_params,
                          "Sensor readings field must be an array");
        return 0;
    }
    // The elements are walked once, from one to the next.
    const char *p = readings + 1;
    for (;;) {
        p = prv_simctl_skip_blanks(p);
        if (*p == ']') break;
        char reading[kReadingSize];
        uint32_t consumed = 0, written = 0;
        if (OvUtil_Json_CopyValue(p, &consumed, reading, sizeof(reading), &written) != 0 ||
            consumed == 0)
            return kov_jsonrpc_internal_error;
        if (reading[0] == '\0') break;
        if (!handler(endpoint, id, reading)) return 0;
        p = prv_simctl_skip_blanks(p + consumed);
        if (*p == ',') {
            p++;
        } else if (*p != ']') {
            return kov_jsonrpc_internal_error;
        }
    }
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}
