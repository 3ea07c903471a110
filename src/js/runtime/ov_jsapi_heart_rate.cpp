// Modules "heart-rate" and "body-presence": the heart rate with its confidence from the
// heart-rate library, and whether the watch is worn from the body-presence service, over the
// Sensor base class. Both give data only to apps that hold their permission.
#include <cstddef>
#include <cstring>

#include "appmgmt/ovpub_sensors.h"
#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "sysapps/lib/ov_apps_lib_heart_rate.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// ---- heart rate

struct HeartRateSample {
    // The three floats are also the layout that prv_hr_copy walks, using each field's offset and
    // the struct size as the stride. A new field that scripts should see needs its own copy call,
    // array and accessor.
    float heart_rate;
    float confidence;
    float timestamp;
};

// The base has to stay the first member: the callbacks receive a tOvJsSensor pointer and cast it
// to this type. The latest sample means nothing until has_reading is set.
struct HeartRateSensor {
    tOvJsSensor base;
    HeartRateSample latest;
    uint8_t has_reading;
};

// Confidence values of the readings, for apps that may see them.
const struct {
    const char *name;
    uint32_t value;
} kConfidence[] = {{"invalid", 0}, {"tentative", 1}, {"good", 2}, {"microstill", 3}, {"max", 4}};

// Both conditions must hold: the app supports API 4.0.0 and has the raw PPG permission. The batch
// arrays, the copying and the prototype's accessor all ask this one function, so they agree on
// whether confidence exists.
bool prv_has_confidence() {
    return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0) &&
           Ov_Tolvaport_HasPermission(kOvJsPermRawPpg);
}

// Entry point for library samples, reached through the registered callback or
// Ov_Tolvaport_HeartRate_OnSample. A null record or one without a reading is dropped, so sensors
// keep their previous value. The timestamp is the system tick taken here, not a time from the
// record.
void prv_on_hrm_msg(const tOvLibHeartRateSample *record, void *) {
    if (record == nullptr || !record->has_reading) return;
    HeartRateSample sample = {(float)record->heart_rate, (float)(uint8_t)record->quality,
                              (float)Ov_Vos_TickGetMs()};
    // The sample lives on this stack frame, and dispatch gets only its address; it comes back as
    // the payload of prv_hr_message.
    Ov_JsAPI_Sensor_Dispatch(kOvJsSensorHeartRate, &sample);
}

// The sensor argument is unused because the library subscription belongs to the app, not to one
// sensor object.
bool prv_hr_start(tOvJsSensor *) {
    return Ov_Tolvaport_HeartRate_Start();
}

// The library's subscription is shared: it ends with the last active heart-rate sensor.
void prv_hr_stop(tOvJsSensor *sensor) {
    Ov_JsAPI_Sensor_StopWhenLast(sensor, Ov_Tolvaport_HeartRate_Stop);
}

// Copies n samples into the arrays of a readings object, one field at a time. The first pointer is
// moved to the field and then steps by the full struct size, so with 4-byte floats confidence is
// read at bytes 4, 16, 28 and so on.
void prv_hr_copy(const uint8_t *first, quoll_value_t readings, uint32_t start, uint32_t n) {
    Ov_JsAPI_Sensor_CopySamples(first + offsetof(HeartRateSample, heart_rate),
                                sizeof(HeartRateSample), "heartRate", readings, start, n);
    // Has to use the same test as prv_hr_make_readings, since the "confidence" array exists only
    // when that test passed.
    if (prv_has_confidence())
        Ov_JsAPI_Sensor_CopySamples(first + offsetof(HeartRateSample, confidence),
                                    sizeof(HeartRateSample), "confidence", readings, start, n);
    Ov_JsAPI_Sensor_CopySamples(first + offsetof(HeartRateSample, timestamp),
                                sizeof(HeartRateSample), "timestamp", readings, start, n);
}

// Called through Ov_JsAPI_Sensor_Deliver. The bytes are copied because the sample pointer is not
// kept, and has_reading then switches the accessors from null to numbers.
void prv_hr_set_latest(tOvJsSensor *sensor, const uint8_t *sample) {
    HeartRateSensor *hr = (HeartRateSensor *)sensor;
    memcpy(&hr->latest, sample, sizeof hr->latest);
    hr->has_reading = 1;
}

// The array names must match those written by prv_hr_copy. The caller owns the returned object.
quoll_value_t prv_hr_make_readings(tOvJsSensor *sensor) {
    quoll_value_t readings = quoll_create_object();
    Ov_JsAPI_Sensor_MakeArray(sensor, readings, "heartRate");
    if (prv_has_confidence()) Ov_JsAPI_Sensor_MakeArray(sensor, readings, "confidence");
    Ov_JsAPI_Sensor_MakeArray(sensor, readings, "timestamp");
    return readings;
}

// A missing payload is reported as not handled. Otherwise exactly one sample is delivered, with
// the three callbacks that copy it into batches, store it as the latest and create the arrays.
bool prv_hr_message(tOvJsSensor *sensor, const void *payload) {
    if (payload == nullptr) return false;
    Ov_JsAPI_Sensor_Deliver(sensor, 1, (const uint8_t *)payload, sizeof(HeartRateSample),
                            prv_hr_copy, prv_hr_set_latest, prv_hr_make_readings);
    return true;
}

// Ties the sensor kind to its start, stop and message handlers. The kind has to be the one
// prv_on_hrm_msg dispatches to and prv_hr_get checks for.
const tOvJsSensorOps kHeartRateOps = {kOvJsSensorHeartRate, prv_hr_start, prv_hr_stop,
                                      prv_hr_message};
// Without the heart-rate permission the sensor cannot start and is never given a reading.
const tOvJsSensorClass kHeartRateClass = {
    .name = "HeartRateSensor",
    .size = sizeof(HeartRateSensor),
    .ops = &kHeartRateOps,
    .permission = kOvJsPermHeartRate,
    .takes_options = true,
    .frequency = 1,
    .batch = 0,
    .zero_batch_error = nullptr,
    .make_readings = prv_hr_make_readings,
    .readings_always = false,
};

quoll_value_t prv_hr_constructor(const quoll_value_t, const quoll_value_t self,
                                 const quoll_value_t args[], const uint32_t count) {
    return Ov_JsAPI_Sensor_Construct(self, args, count, &kHeartRateClass);
}

// One handler is instantiated per field, with the field's byte offset as the template argument.
// Every field read this way must be a float. A receiver of another kind gets the "not a sensor"
// error, and a sensor without a reading gives null.
template <size_t Offset>
quoll_value_t prv_hr_get(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                         const uint32_t) {
    HeartRateSensor *hr = (HeartRateSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorHeartRate);
    if (hr == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    float value;
    memcpy(&value, (const uint8_t *)&hr->latest + Offset, sizeof value);
    return Ov_JsAPI_Sensor_NumberOrNull(hr->has_reading, value);
}

// Only apps that support API 2.0.0 get the default sensor on the module; for others the module has
// just the class.
quoll_value_t prv_hr_module_constructor(const quoll_value_t, const quoll_value_t self,
                                        const quoll_value_t[], const uint32_t) {
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_Sensor_DefineDefault(self, "HeartRateSensor");
    return quoll_create_undefined();
}

// ---- body presence

struct BodyPresenceNotice {
    // The payload of a presence dispatch. prv_bp_message passes this struct's size and
    // prv_bp_set_latest copies it back out, so both sides must use the same layout.
    uint8_t present;
    uint32_t time_ms;
};

// As with the heart-rate sensor, the base must come first for the casts to hold.
struct BodyPresenceSensor {
    tOvJsSensor base;
    uint8_t present;
    uint32_t timestamp;
    uint8_t has_reading;
};

// The registration shared by all body-presence sensors; zero or less means not registered. Start
// sets it, and both Stop and a failed start reset it to 0.
int32_t s_body_presence_handle;

// A start is reported as refused when the body-presence service did not take the app: the
// sensor then stays inactive instead of waiting for notices that never come.
bool prv_bp_start(tOvJsSensor *) {
    // The start function returns nothing, so its outcome is read from the handle, which is 0 after
    // a failed registration or start.
    Ov_Tolvaport_BodyPresence_Start();
    if (s_body_presence_handle <= 0) return false;
    // Sends the current state at once, so a new sensor need not wait for the wearer to put the
    // watch on or take it off. It must follow the start, because Notify refuses to work without a
    // handle.
    Ov_Tolvaport_BodyPresence_Notify();
    return true;
}

// The single registration serves every body-presence sensor, so it is given up only with the last
// one.
void prv_bp_stop(tOvJsSensor *sensor) {
    Ov_JsAPI_Sensor_StopWhenLast(sensor, Ov_Tolvaport_BodyPresence_Stop);
}

// Body presence has no batch arrays to fill, but the delivery call still takes a copy callback.
void prv_bp_copy(const uint8_t *, quoll_value_t, uint32_t, uint32_t) {}

// The notice is unpacked field by field because the sensor stores present and timestamp
// separately; has_reading then makes both accessors return values.
void prv_bp_set_latest(tOvJsSensor *sensor, const uint8_t *sample) {
    BodyPresenceSensor *bp = (BodyPresenceSensor *)sensor;
    BodyPresenceNotice notice;
    memcpy(&notice, sample, sizeof notice);
    bp->present = notice.present;
    bp->timestamp = notice.time_ms;
    bp->has_reading = 1;
}

quoll_value_t prv_bp_make_readings(tOvJsSensor *) {
    return quoll_create_undefined();
}

// Works like prv_hr_message, with a single notice as the sample.
bool prv_bp_message(tOvJsSensor *sensor, const void *payload) {
    if (payload == nullptr) return false;
    Ov_JsAPI_Sensor_Deliver(sensor, 1, (const uint8_t *)payload, sizeof(BodyPresenceNotice),
                            prv_bp_copy, prv_bp_set_latest, prv_bp_make_readings);
    return true;
}

const tOvJsSensorOps kBodyPresenceOps = {kOvJsSensorBodyPresence, prv_bp_start, prv_bp_stop,
                                         prv_bp_message};
// Without the activity permission the presence of the wearer is not given out. Body presence
// takes no options and never batches.
const tOvJsSensorClass kBodyPresenceClass = {
    .name = "BodyPresenceSensor",
    .size = sizeof(BodyPresenceSensor),
    .ops = &kBodyPresenceOps,
    .permission = kOvJsPermActivity,
    .takes_options = false,
    .frequency = 1,
    .batch = 0,
    .zero_batch_error = nullptr,
    .make_readings = nullptr,
    .readings_always = false,
};

quoll_value_t prv_bp_constructor(const quoll_value_t, const quoll_value_t self,
                                 const quoll_value_t args[], const uint32_t count) {
    return Ov_JsAPI_Sensor_Construct(self, args, count, &kBodyPresenceClass);
}

// Null means no notice has arrived yet, which a script can tell apart from false, the watch not
// being worn.
quoll_value_t prv_bp_get_present(const quoll_value_t, const quoll_value_t self,
                                 const quoll_value_t[], const uint32_t) {
    BodyPresenceSensor *bp =
        (BodyPresenceSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorBodyPresence);
    if (bp == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return bp->has_reading ? quoll_create_boolean(bp->present != 0) : quoll_create_null();
}

quoll_value_t prv_bp_get_timestamp(const quoll_value_t, const quoll_value_t self,
                                   const quoll_value_t[], const uint32_t) {
    BodyPresenceSensor *bp =
        (BodyPresenceSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorBodyPresence);
    if (bp == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return Ov_JsAPI_Sensor_NumberOrNull(bp->has_reading, bp->timestamp);
}

quoll_value_t prv_bp_module_constructor(const quoll_value_t, const quoll_value_t self,
                                        const quoll_value_t[], const uint32_t) {
    Ov_JsAPI_Sensor_DefineDefault(self, "BodyPresenceSensor");
    return quoll_create_undefined();
}

} // namespace

// Defines both classes and then adds the accessors to the sensor prototype. Version and permission
// are checked here once for the confidence accessor and its constants. Both prototypes come back
// as references that must be released at the end.
void Ov_JsAPI_HeartRate_Init() {
    quoll_value_t module_proto;
    quoll_value_t proto =
        Ov_JsAPI_Sensor_DefineClasses("HeartRateModule", prv_hr_module_constructor,
                                      "HeartRateSensor", prv_hr_constructor, &module_proto);
    Ov_JsAPI_DefineAccessor(proto, "heartRate", prv_hr_get<offsetof(HeartRateSample, heart_rate)>,
                            nullptr);
    if (prv_has_confidence()) {
        Ov_JsAPI_DefineAccessor(proto, "confidence",
                                prv_hr_get<offsetof(HeartRateSample, confidence)>, nullptr);
        quoll_value_t constants = quoll_create_object();
        // Each constant becomes a read-only property, so a script can compare a reading with
        // names: a confidence of 2 equals the constant "good". The local reference to each number
        // is released after it is defined.
        for (const auto &c : kConfidence) {
            quoll_value_t value = quoll_create_number(c.value);
            Ov_JsAPI_DefineReadOnly(constants, c.name, value);
            quoll_release_value(value);
        }
        Ov_JsAPI_DefineReadOnly(module_proto, "confidence", constants);
        quoll_release_value(constants);
    }
    Ov_JsAPI_DefineAccessor(proto, "timestamp", prv_hr_get<offsetof(HeartRateSample, timestamp)>,
                            nullptr);
    quoll_release_value(proto);
    quoll_release_value(module_proto);
}

void Ov_JsAPI_HeartRate_Deinit() {}

// A missing permission is reported, but the module is still constructed. The refusal itself comes
// later, through the permission named in the sensor class.
quoll_value_t Ov_JsAPI_HeartRate_Get() {
    if (!Ov_Tolvaport_HasPermission(kOvJsPermHeartRate)) Ov_JsAPI_ReportNoPermission("heart rate");
    return Ov_JsAPI_ConstructRegistryClass("HeartRateModule", nullptr, 0);
}

// Initialises the library for the app before registering the callback. Any failure, or no current
// app, gives false, which prv_hr_start passes on as a refused start.
bool Ov_Tolvaport_HeartRate_Start() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return false;
    if (Ovapps_Lib_HeartRateInit(app) != kov_ok) return false;
    return Ovapps_Lib_HeartRateRegisterWithCallback(app, prv_on_hrm_msg, nullptr, false) == kov_ok;
}

// The callback and the null context are the same pair that was used to register.
void Ov_Tolvaport_HeartRate_Stop() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app != nullptr)
        (void)Ovapps_Lib_HeartRateUnregisterWithCallback(app, prv_on_hrm_msg, nullptr);
}

// Feeds a sample into the same path as the library callback, with the same filtering and time
// stamping.
void Ov_Tolvaport_HeartRate_OnSample(const tOvLibHeartRateSample *sample) {
    prv_on_hrm_msg(sample, nullptr);
}

void Ov_JsAPI_BodyPresence_Init() {
    // Null is passed for the module prototype because nothing is added to it here.
    quoll_value_t proto =
        Ov_JsAPI_Sensor_DefineClasses("BodyPresenceModule", prv_bp_module_constructor,
                                      "BodyPresenceSensor", prv_bp_constructor, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "present", prv_bp_get_present, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "timestamp", prv_bp_get_timestamp, nullptr);
    quoll_release_value(proto);
}

void Ov_JsAPI_BodyPresence_Deinit() {}

quoll_value_t Ov_JsAPI_BodyPresence_Get() {
    if (!Ov_Tolvaport_HasPermission(kOvJsPermActivity))
        Ov_JsAPI_ReportNoPermission("body presence");
    return Ov_JsAPI_ConstructRegistryClass("BodyPresenceModule", nullptr, 0);
}

// Registers on the app's queue only when there is no handle yet, then starts the service. Callers
// learn the result from s_body_presence_handle, since failures are only logged.
void Ov_Tolvaport_BodyPresence_Start() {
    if (s_body_presence_handle <= 0) {
        int32_t handle = Ovpub_BodyPresence_Register(Ov_Tolvaport_GetAppQueue());
        // A negative result is an error code; it is negated for the log.
        if (handle < 0) {
            OV_LOGE("Failed to register body presence sensor: %d", (int)-handle);
            s_body_presence_handle = 0;
            return;
        }
        s_body_presence_handle = handle;
    }
    eOvStatus status = Ovpub_BodyPresence_Start(s_body_presence_handle);
    if (status != kov_ok) {
        OV_LOGE("Failed to start body presence sensor: %d", (int)status);
        (void)Ovpub_BodyPresence_Unregister(s_body_presence_handle);
        // After a failed start the registration is undone and the handle cleared, so prv_bp_start
        // reports the refusal and a later start registers afresh.
        s_body_presence_handle = 0;
    }
}

// Does nothing without a handle. A failed stop is logged but does not prevent unregistering, and
// the handle is cleared in every case so that the next start registers again.
void Ov_Tolvaport_BodyPresence_Stop() {
    if (s_body_presence_handle <= 0) return;
    eOvStatus status = Ovpub_BodyPresence_Stop(s_body_presence_handle);
    if (status != kov_ok) OV_LOGE("Failed to stop body presence sensor: %d", (int)status);
    status = Ovpub_BodyPresence_Unregister(s_body_presence_handle);
    if (status != kov_ok) OV_LOGE("Failed to unregister body presence sensor: %d", (int)status);
    s_body_presence_handle = 0;
}

void Ov_Tolvaport_BodyPresence_Notify() {
    if (s_body_presence_handle <= 0) {
        OV_LOGE("Body Presence Sensor is not valid! Make sure BPS is started.");
        return;
    }
    uint8_t present = 0;
    (void)Ovpub_BodyPresence_GetPresence(&present);
    Ov_JsAPI_BodyPresence_OnChange(present != 0);
}

// Presence changes and the first notice from Notify both pass through here. The flag is stored as
// 0 or 1 and stamped with the current tick before it goes to the sensors.
void Ov_JsAPI_BodyPresence_OnChange(bool present) {
    BodyPresenceNotice notice = {(uint8_t)(present ? 1 : 0), Ov_Vos_TickGetMs()};
    Ov_JsAPI_Sensor_Dispatch(kOvJsSensorBodyPresence, &notice);
}
