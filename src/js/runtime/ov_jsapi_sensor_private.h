// The Sensor base class of the sensor modules: the native record of each sensor object, the
// per-app list of live sensors, options, start and stop through a per-kind operation table, the
// delivery of samples (latest values, batches in Float32Arrays, "reading") and "activate", and
// what the sensor classes share: their constructor, their module classes and the refusal of a
// sensor whose permission the app lacks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "js/engine/quoll.h"
#include "vos/ov_status.h"

// State slot of the sensor list.
enum : uint32_t { kOvJsStateSensor = 26 };

// Sensor kinds: which notices a sensor consumes.
enum : uint32_t {
    kOvJsSensorAccelerometer = 0,
    kOvJsSensorHeartRate = 2,
    kOvJsSensorGyroscope = 3,
    kOvJsSensorOrientation = 4,
    kOvJsSensorBarometer = 5,
    kOvJsSensorBodyPresence = 6,
    kOvJsSensorPpg = 7,
};

struct tOvJsSensor;

struct tOvJsSensorOps {
    uint32_t kind;
    // Asks the port for samples at the sensor's frequency: false when the port refused.
    bool (*start)(tOvJsSensor *sensor);
    void (*stop)(tOvJsSensor *sensor);
    // Consumes one notice of the kind; false ends the walk of the dispatcher.
    bool (*on_message)(tOvJsSensor *sensor, const void *payload);
};

// The native record of one sensor object. The classes allocate a larger block whose first
// member is this record and whose latest-reading fields follow it.
struct tOvJsSensor {
    tOvJsSensor *next;
    // The sensor object, not held: the record is attached to it and goes when it is collected.
    quoll_value_t object;
    uint8_t activated;
    int32_t frequency;
    int32_t batch;
    int32_t fill;
    quoll_value_t readings;
    // Collected while the dispatcher walked the list: freed after the walk.
    uint8_t removed;
    const tOvJsSensorOps *ops;
};

// Per class: write n samples into the readings arrays from the start index, store one sample as
// the latest reading, and make a fresh readings object.
typedef void (*tOvJsSensorCopy)(const uint8_t *first, quoll_value_t readings, uint32_t start,
                                uint32_t n);
typedef void (*tOvJsSensorSetLatest)(tOvJsSensor *sensor, const uint8_t *sample);
typedef quoll_value_t (*tOvJsSensorMakeReadings)(tOvJsSensor *sensor);

// Defines the Sensor class once per app and answers its prototype (a new reference).
quoll_value_t Ov_JsAPI_Sensor_ClassInit();
// Stops every active sensor and frees the list.
void Ov_JsAPI_Sensor_Deinit();
// The Sensor prototype of the app, made by the first sensor module loaded (a new reference).
quoll_value_t Ov_JsAPI_Sensor_GetPrototype();

// Options {frequency, batch} over the caller's values: undefined or the error value.
quoll_value_t Ov_JsAPI_Sensor_ParseOptions(const quoll_value_t args[], uint32_t count,
                                           int32_t *frequency, int32_t *batch);
// Allocates a record of the size (at least the base record) for the object, fills the base
// and links it at the front of the list; none when memory runs out.
tOvJsSensor *Ov_JsAPI_Sensor_Create(size_t size, quoll_value_t object, const tOvJsSensorOps *ops,
                                    int32_t frequency, int32_t batch);
// The record of a sensor object made by a sensor constructor; none for any other value.
tOvJsSensor *Ov_JsAPI_Sensor_FromObject(quoll_value_t object);
// The record of `this` with the class's ops, or none (the caller throws the error).
tOvJsSensor *Ov_JsAPI_Sensor_OfKind(quoll_value_t object, uint32_t kind);
// The TypeError of a member called on an object that is no sensor of its class.
quoll_value_t Ov_JsAPI_Sensor_NotASensor();

// A new Float32Array of `batch` NaNs as the read-only enumerable field of the readings object.
void Ov_JsAPI_Sensor_MakeArray(const tOvJsSensor *sensor, quoll_value_t readings,
                               const char *field);
// Copies n 32-bit words, one per sample record (stride bytes apart), into the named
// Float32Array of the readings from the start index, bit for bit.
void Ov_JsAPI_Sensor_CopySamples(const uint8_t *source, size_t stride, const char *field,
                                 quoll_value_t readings, uint32_t start, uint32_t n);
// The same into a Float32Array value.
void Ov_JsAPI_Sensor_CopyWords(const uint8_t *source, size_t stride, quoll_value_t array,
                               uint32_t start, uint32_t n);
// Delivers count samples (at least 1) laid out stride bytes apart.
void Ov_JsAPI_Sensor_Deliver(tOvJsSensor *sensor, uint32_t count, const uint8_t *samples,
                             size_t stride, tOvJsSensorCopy copy, tOvJsSensorSetLatest set_latest,
                             tOvJsSensorMakeReadings make_readings);
// Offers one notice to the live sensors of the kind.
void Ov_JsAPI_Sensor_Dispatch(uint32_t kind, const void *payload);
// Counts the dispatches: motion sensors read the port once per dispatch and share the samples.
uint32_t Ov_JsAPI_Sensor_DispatchSerial();
// Whether another active sensor of the kind than this one is in the list.
tOvJsSensor *Ov_JsAPI_Sensor_OtherActive(const tOvJsSensor *sensor);

// ---- the constructor and the start and stop skeleton that the sensor classes share

// Permission value of a sensor class that every app may start.
constexpr uint32_t kOvJsSensorAnyApp = 0xFFFFFFFF;

// What a sensor class declares for the shared constructor.
struct tOvJsSensorClass {
    // Named in the error when memory runs out: "Couldn't create <name>".
    const char *name;
    // Bytes of the class's record, whose first member is the base record.
    size_t size;
    const tOvJsSensorOps *ops;
    // The permission the app must hold for ops (an index of the port's permissions, or
    // kOvJsSensorAnyApp); without it the sensor gets the refusing operations of its kind.
    uint32_t permission;
    // Whether the constructor reads the options {frequency, batch}; a class without options
    // runs at frequency 1 and never batches.
    bool takes_options;
    // The option defaults.
    int32_t frequency;
    int32_t batch;
    // The text of the error that refuses a batch of 0; null when single readings are allowed.
    const char *zero_batch_error;
    // Makes the readings object; null for a class that has none. It is made for a batch, and
    // with readings_always also for single readings.
    tOvJsSensorMakeReadings make_readings;
    bool readings_always;
};

// The constructor of a sensor class over `this`: the record attached to the object, or the
// error value (not a fresh object, bad options, out of memory).
quoll_value_t Ov_JsAPI_Sensor_Construct(quoll_value_t self, const quoll_value_t args[],
                                        uint32_t count, const tOvJsSensorClass *cls);
// The operations of a sensor whose app lacks its permission: it never starts and is never
// given a reading.
const tOvJsSensorOps *Ov_JsAPI_Sensor_DeniedOps(uint32_t kind);
// A port shared by the sensors of a kind ends with the last active one of them.
void Ov_JsAPI_Sensor_StopWhenLast(const tOvJsSensor *sensor, void (*stop_port)());
// Defines the module class (a registry class) and the sensor class as its member, the sensor
// prototype based on Sensor's. Answers the sensor prototype and, when asked, the module
// prototype in *out_module (new references).
quoll_value_t Ov_JsAPI_Sensor_DefineClasses(const char *module_class,
                                            quoll_external_handler_t module_constructor,
                                            const char *sensor_class,
                                            quoll_external_handler_t sensor_constructor,
                                            quoll_value_t *out_module);
// The module object's `default`: its sensor class.
void Ov_JsAPI_Sensor_DefineDefault(quoll_value_t module, const char *sensor_class);

// Whether the device has the sensor: 0 accelerometer, 1 barometer, 3 gyroscope, 4 orientation.
bool Ov_Tolvaport_Sensor_IsAvailable(uint32_t type);

// The motion ports (the exercise module shares the accelerometer's).
bool Ov_Tolvaport_Accelerometer_Start(int32_t frequency);
eOvStatus Ov_Tolvaport_Accelerometer_Stop();
uint32_t Ov_Tolvaport_Accelerometer_GetMaxSamples();

// A number value or null: the latest-reading getters answer null before the first sample.
quoll_value_t Ov_JsAPI_Sensor_NumberOrNull(bool has, double value);
