// Module "barometer": air pressure from the altimeter service, sampled by a periodic timer of
// the app, over the Sensor base class.
#include <cstring>

#include "appmgmt/ovpub_sensors.h"
#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_timer.h"

namespace {

constexpr uint32_t kAvailabilityType = 1;

// One sample as the sensor base passes it around in raw bytes. prv_copy finds each field by its
// offset and steps by the size of the whole struct, so fields can be added without touching the
// stride.
struct BarometerSample {
    float pressure;
    float timestamp;
};

struct BarometerSensor {
    // Must stay the first member: the functions below cast between the base pointer and this type.
    tOvJsSensor base;
    BarometerSample latest;
    // Zero until the first sample is delivered; until then the getters return null instead of the
    // contents of latest.
    uint8_t has_reading;
};

// The port: the altimeter registration and the sampling timer of the app.
struct BarometerPort {
    // Zero or less means not registered.
    int32_t handle;
    // Zero means that no timer exists.
    uint32_t timer;
};
BarometerPort s_port;

// Only apps of version 4.1.0 or later are gated. They get an empty module on a device without the
// sensor, while an older app still gets the classes and finds out when the start fails.
bool prv_gated_out() {
    return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_1_0) &&
           !Ov_Tolvaport_Sensor_IsAvailable(kAvailabilityType);
}

// The sampling period of a frequency: 1 s at 1, 500 ms at 2, 100 ms at anything else.
uint8_t prv_sanitize_barometer_sampling_rate(int32_t frequency) {
    // The values are matched exactly, not rounded to the nearest: 0, 3 and 50 all give 100 ms.
    if (frequency == 1) return kov_Sec;
    if (frequency == 2) return kov_500ms;
    return kov_100ms;
}

// ---- operation table

bool prv_op_start(tOvJsSensor *sensor) {
    if (!Ov_Tolvaport_Sensor_IsAvailable(kAvailabilityType)) return false;
    return Ov_Tolvaport_Barometer_Start(sensor->frequency);
}

// The altimeter registration is shared: it ends with the last active barometer.
void prv_op_stop(tOvJsSensor *sensor) {
    // Starting again for the remaining sensor only re-arms the shared timer with that sensor's
    // period. If a sensor at frequency 10 stops while one at 1 is still active, the timer goes
    // from 100 ms to 1 s.
    tOvJsSensor *other = Ov_JsAPI_Sensor_OtherActive(sensor);
    if (other != nullptr) {
        // A sensor that could not be restarted gets no more samples, so it must not go on
        // reporting itself as active.
        if (!Ov_Tolvaport_Barometer_Start(other->frequency)) other->activated = 0;
        return;
    }
    Ov_Tolvaport_Barometer_Stop();
}

// Splits the samples into one array per field, in the properties that prv_make_readings created.
// The names in both functions have to match.
void prv_copy(const uint8_t *first, quoll_value_t readings, uint32_t start, uint32_t n) {
    Ov_JsAPI_Sensor_CopySamples(first + offsetof(BarometerSample, pressure),
                                sizeof(BarometerSample), "pressure", readings, start, n);
    Ov_JsAPI_Sensor_CopySamples(first + offsetof(BarometerSample, timestamp),
                                sizeof(BarometerSample), "timestamp", readings, start, n);
}

void prv_set_latest(tOvJsSensor *sensor, const uint8_t *sample) {
    BarometerSensor *baro = (BarometerSensor *)sensor;
    // The sample comes as plain bytes, so it is copied and not read through a cast pointer.
    memcpy(&baro->latest, sample, sizeof baro->latest);
    baro->has_reading = 1;
}

quoll_value_t prv_make_readings(tOvJsSensor *sensor) {
    quoll_value_t readings = quoll_create_object();
    Ov_JsAPI_Sensor_MakeArray(sensor, readings, "pressure");
    Ov_JsAPI_Sensor_MakeArray(sensor, readings, "timestamp");
    return readings;
}

// Reads the port's current values and delivers them as a single sample; the message's own payload
// is not used. The three callbacks tell the shared delivery code how this sample type is stored,
// remembered and turned into arrays.
bool prv_op_message(tOvJsSensor *sensor, const void *) {
    BarometerSample sample;
    Ov_Tolvaport_Barometer_Read(&sample.pressure, &sample.timestamp);
    Ov_JsAPI_Sensor_Deliver(sensor, 1, (const uint8_t *)&sample, sizeof sample, prv_copy,
                            prv_set_latest, prv_make_readings);
    return true;
}

const tOvJsSensorOps kOps = {kOvJsSensorBarometer, prv_op_start, prv_op_stop, prv_op_message};

// ---- classes

const tOvJsSensorClass kClass = {
    .name = "BarometerSensor",
    .size = sizeof(BarometerSensor),
    .ops = &kOps,
    .permission = kOvJsSensorAnyApp,
    .takes_options = true,
    .frequency = 1,
    .batch = 0,
    .zero_batch_error = nullptr,
    .make_readings = prv_make_readings,
    .readings_always = false,
};

quoll_value_t prv_sensor_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t args[], const uint32_t count) {
    return Ov_JsAPI_Sensor_Construct(self, args, count, &kClass);
}

quoll_value_t prv_get_pressure(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    // A script can call the getter on any object, so the kind is checked before the cast result is
    // used.
    BarometerSensor *baro = (BarometerSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorBarometer);
    if (baro == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return Ov_JsAPI_Sensor_NumberOrNull(baro->has_reading, baro->latest.pressure);
}

quoll_value_t prv_get_timestamp(const quoll_value_t, const quoll_value_t self,
                                const quoll_value_t[], const uint32_t) {
    BarometerSensor *baro = (BarometerSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorBarometer);
    if (baro == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return Ov_JsAPI_Sensor_NumberOrNull(baro->has_reading, baro->latest.timestamp);
}

quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    // Apps that declare a version before 2.0.0 see no default export on the module.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_Sensor_DefineDefault(self, "Barometer");
    return quoll_create_undefined();
}

} // namespace

void Ov_JsAPI_Barometer_Init() {
    // Ov_JsAPI_Barometer_Get applies the same test. The two must agree, because it constructs a
    // registry class that is only defined past this line.
    if (prv_gated_out()) return;
    quoll_value_t proto = Ov_JsAPI_Sensor_DefineClasses(
        "BarometerModule", prv_module_constructor, "Barometer", prv_sensor_constructor, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "pressure", prv_get_pressure, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "timestamp", prv_get_timestamp, nullptr);
    quoll_release_value(proto);
}

// The module holds no state slot and no engine value of its own, so there is nothing to release.
void Ov_JsAPI_Barometer_Deinit() {}

quoll_value_t Ov_JsAPI_Barometer_Get() {
    if (prv_gated_out()) return quoll_create_object();
    return Ov_JsAPI_ConstructRegistryClass("BarometerModule", nullptr, 0);
}

// May be called while already running: an existing registration and timer are reused and only the
// period changes, so the latest caller's frequency applies to all. Only a refused registration
// returns false; a timer that cannot be created or armed is fatal.
bool Ov_Tolvaport_Barometer_Start(int32_t frequency) {
    if (s_port.handle <= 0) {
        int32_t handle = Ovpub_Barometer_Register(Ov_Tolvaport_GetAppQueue());
        if (handle <= 0) return false;
        s_port.handle = handle;
    }
    if (s_port.timer == 0) {
        AppCommon *app = Ov_Tolvaport_GetApp();
        OV_ASSERT_FATAL(app != nullptr);
        // The timer reports to the app's queue with the altimeter message id, so the sampling is
        // driven from the app's own message loop.
        OV_ASSERT_FATAL(Ov_Vos_TimerCreate(&s_port.timer, (int32_t)app->queue,
                                           kov_msg_altim_service) == kov_ok);
    }
    OV_ASSERT_FATAL(Ov_Vos_TimerEnableRelClock(
                        s_port.timer, prv_sanitize_barometer_sampling_rate(frequency)) == kov_ok);
    return true;
}

// Ends the timer before the registration it samples. Both fields are tested first and zeroed last,
// so stopping twice is harmless and a later start creates both again.
void Ov_Tolvaport_Barometer_Stop() {
    if (s_port.timer != 0) {
        OV_ASSERT_FATAL(Ov_Vos_TimerDisable(s_port.timer) == kov_ok);
        OV_ASSERT_FATAL(Ov_Vos_TimerDelete(s_port.timer) == kov_ok);
    }
    if (s_port.handle > 0) (void)Ovpub_Barometer_Unregister(s_port.handle);
    s_port.handle = 0;
    s_port.timer = 0;
}

void Ov_Tolvaport_Barometer_OnTimer() {
    // A timer message may still be queued when the barometer stops, so the registration is tested
    // again here.
    if (s_port.handle > 0) (void)Ovpub_Barometer_RequestReading(s_port.handle);
}

// Both outputs are written on every path. With no registration or a failed read they are 0, so the
// caller's uninitialised sample never goes out with stray contents.
void Ov_Tolvaport_Barometer_Read(float *out_pressure, float *out_timestamp) {
    uint32_t time_ms = 0, pressure = 0;
    if (s_port.handle <= 0 || Ovpub_Barometer_Read(s_port.handle, &time_ms, &pressure) != kov_ok) {
        *out_pressure = 0;
        *out_timestamp = 0;
        return;
    }
    *out_pressure = (float)pressure;
    *out_timestamp = (float)time_ms;
}

// Lets a caller learn the period kind for a frequency without touching the timer.
uint32_t Ov_Tolvaport_Barometer_TimerPeriodKind(int32_t frequency) {
    return prv_sanitize_barometer_sampling_rate(frequency);
}
