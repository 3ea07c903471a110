// Modules "accelerometer", "gyroscope" and "orientation": motion sensor classes over the Sensor
// base class, and their port, which reads batches of 100 Hz samples from the sensor hub and
// thins them to the requested frequency.
#include <cmath>
#include <cstring>

#include "appmgmt/ovpub_sensors.h"
#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_status.h"

namespace {

// The hub samples at 100 Hz and hands out at most 14 samples a read.
constexpr uint32_t kSourceRate = 100;
// Sizes both the raw buffers and the per-dispatch cache. The same number goes to the hub as the
// read limit, so a read cannot overrun them.
constexpr uint32_t kMaxSamples = 14;
// The samples right after a start settle the sensor; this many are dropped on top of a step.
constexpr int32_t kSettleSamples = 13;
// The public reads carry values in units of 2^-20.
constexpr float kUnit = 1.0f / 1048576.0f;
constexpr int32_t kDefaultFrequency = 10;
// Orientation needs all five floats. The three-axis readers set four, and the fifth stays zero.
constexpr uint32_t kMaxFloats = 5;

// These values index kMotion, s_ports and kOps and serve as the template argument M, so the rows
// of those tables must keep this order.
enum : uint32_t { kAccel = 0, kGyro = 1, kOrient = 2, kMotionCount = 3 };

// One port sample as the base class receives it: x, y, z, timestamp (orientation: scalar, i, j,
// k, timestamp), each a 32-bit float.
struct PortSample {
    // Only floats may live here: prv_copy finds field f at byte f * 4 and steps from sample to
    // sample by the size of the struct.
    float value[kMaxFloats];
};

// The base must stay the first member, because the code casts between tOvJsSensor and MotionSensor
// pointers. The constructor passes the size of the whole struct, so the extra fields share the
// base's allocation.
struct MotionSensor {
    tOvJsSensor base;
    float latest[kMaxFloats];
    uint8_t has_reading;
};

// The port of one motion sensor: one hub handle for every sensor object of the app.
struct MotionPort {
    // Below 1 means not registered with the hub.
    int32_t handle;
    // The rate in use, 1 to 100, set only once the hub has started. Zero makes prv_port_read
    // return nothing.
    uint16_t frequency;
    // Raw samples still to drop before the next one is kept. It outlives a read, so the spacing of
    // kept samples runs on across batches.
    int32_t skip;
    // The samples of the current dispatch, read once and given to every active sensor.
    uint32_t serial;
    uint32_t count;
    PortSample samples[kMaxSamples];
};

// One row per sensor kind. The templates below are written once against this row, and whatever
// differs between the kinds comes from here.
struct MotionDef {
    const char *module_class;
    const char *sensor_class;
    uint32_t kind;
    uint32_t availability;
    const char *out_of_memory;
    // How many entries of fields are in use. Loops must stop here, since the fifth name is null
    // for the three-axis sensors.
    uint32_t floats;
    const char *fields[kMaxFloats];
    int32_t (*register_queue)(int32_t queue, uint16_t rate_hz);
    eOvStatus (*start)(int32_t handle);
    eOvStatus (*stop)(int32_t handle);
    eOvStatus (*unregister)(int32_t handle);
    // Reads at most 14 raw samples as port samples: the count, or the failure status.
    eOvStatus (*read)(int32_t handle, uint32_t *out_count, PortSample *out);
};

// Serves both three-axis sensors, whose hub reads share one signature. The count is used only
// after a good status, and a raw value of 1048576 comes out as 1.0.
eOvStatus prv_read_axes(eOvStatus (*batch)(int32_t, uint32_t, uint32_t *, OvSensorReading3 *),
                        int32_t handle, uint32_t *out_count, PortSample *out) {
    OvSensorReading3 raw[kMaxSamples];
    eOvStatus status = batch(handle, kMaxSamples, out_count, raw);
    if (status != kov_ok) return status;
    for (uint32_t i = 0; i < *out_count; i++)
        out[i] = {{raw[i].x * kUnit, raw[i].y * kUnit, raw[i].z * kUnit, (float)raw[i].time_ms}};
    return kov_ok;
}

eOvStatus prv_read_accel(int32_t handle, uint32_t *out_count, PortSample *out) {
    return prv_read_axes(Ovpub_Accelerometer_ReadBatch, handle, out_count, out);
}

eOvStatus prv_read_gyro(int32_t handle, uint32_t *out_count, PortSample *out) {
    return prv_read_axes(Ovpub_Gyroscope_ReadBatch, handle, out_count, out);
}

// Raw orientation samples are {time, i, j, k, scalar}; the port hands on scalar first.
eOvStatus prv_read_orient(int32_t handle, uint32_t *out_count, PortSample *out) {
    OvSensorReading4 raw[kMaxSamples];
    eOvStatus status = Ovpub_Orientation_ReadBatch(handle, kMaxSamples, out_count, raw);
    if (status != kov_ok) return status;
    for (uint32_t i = 0; i < *out_count; i++) {
        // The hub puts the scalar last, so q[3] moves to the front. A raw value of {0, 0, 0,
        // 1048576} becomes scalar 1 with i, j and k at 0.
        const int32_t *q = raw[i].value;
        out[i] = {{q[3] * kUnit, q[0] * kUnit, q[1] * kUnit, q[2] * kUnit, (float)raw[i].time_ms}};
    }
    return kov_ok;
}

// The field names of a row must follow the order in which its read function fills PortSample,
// because prv_copy pairs them by index alone.
const MotionDef kMotion[kMotionCount] = {
    {"AccelerometerModule",
     "Accelerometer",
     kOvJsSensorAccelerometer,
     0,
     "Couldn't create AccelerationSensor",
     4,
     {"x", "y", "z", "timestamp"},
     Ovpub_Accelerometer_Register,
     Ovpub_Accelerometer_Start,
     Ovpub_Accelerometer_Stop,
     Ovpub_Accelerometer_Unregister,
     prv_read_accel},
    {"GyroscopeModule",
     "Gyroscope",
     kOvJsSensorGyroscope,
     3,
     "Couldn't create GyroscopeSensor",
     4,
     {"x", "y", "z", "timestamp"},
     Ovpub_Gyroscope_Register,
     Ovpub_Gyroscope_Start,
     Ovpub_Gyroscope_Stop,
     Ovpub_Gyroscope_Unregister,
     prv_read_gyro},
    {"OrientationSensorModule",
     "OrientationSensor",
     kOvJsSensorOrientation,
     4,
     "Couldn't create OrientationSensor",
     5,
     {"scalar", "i", "j", "k", "timestamp"},
     Ovpub_Orientation_Register,
     Ovpub_Orientation_Start,
     Ovpub_Orientation_Stop,
     Ovpub_Orientation_Unregister,
     prv_read_orient},
};

// One port per sensor for the whole app (only one JavaScript app runs at a time).
MotionPort s_ports[kMotionCount];

// Only apps that support API 4.1.0 lose the class when the sensor is unavailable; for others it is
// defined regardless. Class setup and prv_get both ask here, so that a class left undefined is not
// constructed.
bool prv_gated_out(uint32_t m) {
    return Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_1_0) &&
           !Ov_Tolvaport_Sensor_IsAvailable(kMotion[m].availability);
}

// ---- port

bool prv_port_start(uint32_t m, int32_t frequency) {
    const MotionDef *def = &kMotion[m];
    MotionPort *port = &s_ports[m];
    // The cast turns a negative frequency into a huge number, which is then capped at 100. Zero is
    // raised to 1 because the next step divides by it.
    uint32_t f = (uint32_t)frequency > kSourceRate ? kSourceRate : (uint32_t)frequency;
    if (f == 0) f = 1;
    // At 10 Hz this is 100 / 10 + 13 = 23, so 23 raw samples, about 230 ms, pass before the first
    // one is kept.
    port->skip = (int32_t)(kSourceRate / f) + kSettleSamples;
    // A restart for another frequency keeps the existing handle. The hub is always registered at
    // 100 Hz, and the requested rate is reached only by thinning in prv_port_read.
    if (port->handle < 1) {
        int32_t handle = def->register_queue(Ov_Tolvaport_GetAppQueue(), (uint16_t)kSourceRate);
        if (handle < 1) {
            quoll_port_log(3, "failed to register sensor: %d\n", (int)-handle);
            return false;
        }
        port->handle = handle;
    }
    eOvStatus status = def->start(port->handle);
    if (status != kov_ok) {
        // A failed start gives the handle back even if the port was running before, so the next
        // start registers afresh.
        quoll_port_log(3, "failed to start sensor: %d\n", (int)status);
        (void)def->unregister(port->handle);
        port->handle = 0;
        port->frequency = 0;
        return false;
    }
    port->frequency = (uint16_t)f;
    return true;
}

eOvStatus prv_port_stop(uint32_t m) {
    const MotionDef *def = &kMotion[m];
    MotionPort *port = &s_ports[m];
    // Stopping a port that is not open counts as success.
    if (port->handle < 1) return kov_ok;
    eOvStatus status = def->stop(port->handle);
    if (status != kov_ok) quoll_port_log(3, "failed to stop sensor: %d\n", (int)status);
    // Unregistering goes ahead even when the stop failed, and its status is the one returned. The
    // fields are cleared either way, so a later start never reuses the old handle.
    status = def->unregister(port->handle);
    if (status != kov_ok) quoll_port_log(3, "failed to unregister sensor: %d\n", (int)status);
    port->handle = 0;
    port->frequency = 0;
    port->skip = 0;
    return status;
}

// Reads the pending raw samples and keeps one in every step after the skip counter runs out.
uint32_t prv_port_read(uint32_t m, PortSample *out) {
    const MotionDef *def = &kMotion[m];
    MotionPort *port = &s_ports[m];
    if (port->handle < 1 || port->frequency == 0) return 0;
    PortSample raw[kMaxSamples];
    uint32_t count = 0;
    eOvStatus status = def->read(port->handle, &count, raw);
    if (status != kov_ok) {
        // No pending samples is no failure: a notice may find them taken already.
        if (status != kov_invalid_handle)
            quoll_port_log(3, "failed to get sensor samples: %d\n", (int)status);
        return 0;
    }
    // Whole-number division, so not every rate is met exactly: 30 Hz gives a step of 3, about 33
    // samples a second, and anything from 51 to 100 Hz gives a step of 1, which keeps every
    // sample.
    int32_t step = (int32_t)(kSourceRate / port->frequency);
    uint32_t written = 0;
    for (uint32_t i = 0; i < count; i++) {
        // With skip at 23 and reads of 14 samples, the first read drops all 14 and leaves 9. The
        // second drops 9, keeps the one at index 9, sets skip to 9 and drops the last 4, leaving 5
        // for the third read.
        if (port->skip > 0) {
            port->skip--;
            continue;
        }
        out[written++] = raw[i];
        port->skip += step - 1;
    }
    return written;
}

// ---- operation tables

template <uint32_t M> bool prv_op_start(tOvJsSensor *sensor) {
    // This sets the port shared by the whole kind. If one sensor runs at 10 Hz and a second starts
    // at 50, the step becomes 2 for both, as both receive the same cached samples.
    return prv_port_start(M, sensor->frequency);
}

// The hub handle is shared: it stays open, at the frequency of a sensor still running, while
// any other sensor of the kind is active.
template <uint32_t M> void prv_op_stop(tOvJsSensor *sensor) {
    tOvJsSensor *other = Ov_JsAPI_Sensor_OtherActive(sensor);
    if (other != nullptr) {
        // A restart drops the settling samples again: only a change of frequency needs it.
        uint32_t f = (uint32_t)other->frequency > kSourceRate ? kSourceRate : other->frequency;
        // When the restart fails the port has already given up its handle, so the remaining sensor
        // is marked inactive instead of waiting for samples that cannot come.
        if (f != s_ports[M].frequency && !prv_port_start(M, other->frequency)) other->activated = 0;
        return;
    }
    (void)prv_port_stop(M);
}

// Works field by field: for each name it starts at that float of the first sample and strides over
// whole samples into the array of that name, which prv_make_readings must have created.
template <uint32_t M>
void prv_copy(const uint8_t *first, quoll_value_t readings, uint32_t start, uint32_t n) {
    const MotionDef *def = &kMotion[M];
    for (uint32_t f = 0; f < def->floats; f++)
        Ov_JsAPI_Sensor_CopySamples(first + f * sizeof(float), sizeof(PortSample), def->fields[f],
                                    readings, start, n);
}

// The sample arrives as plain bytes of a PortSample. All five floats are copied, since the getters
// read them after the port's cache has been overwritten.
void prv_set_latest(tOvJsSensor *sensor, const uint8_t *sample) {
    MotionSensor *motion = (MotionSensor *)sensor;
    memcpy(motion->latest, sample, sizeof motion->latest);
    motion->has_reading = 1;
}

template <uint32_t M> quoll_value_t prv_make_readings(tOvJsSensor *sensor) {
    quoll_value_t readings = quoll_create_object();
    for (uint32_t f = 0; f < kMotion[M].floats; f++)
        Ov_JsAPI_Sensor_MakeArray(sensor, readings, kMotion[M].fields[f]);
    return readings;
}

// The payload is ignored because the message is only a notice; the samples are fetched from the
// hub here.
template <uint32_t M> bool prv_op_message(tOvJsSensor *sensor, const void *) {
    MotionPort *port = &s_ports[M];
    uint32_t serial = Ov_JsAPI_Sensor_DispatchSerial();
    // Reading takes the samples out of the hub, so only the first sensor in a dispatch may read.
    // With two accelerometers in dispatch 7, the first finds an older serial and fills the cache,
    // and the second finds 7 and uses it.
    if (port->serial != serial) {
        port->serial = serial;
        port->count = prv_port_read(M, port->samples);
    }
    if (port->count > 0)
        Ov_JsAPI_Sensor_Deliver(sensor, port->count, (const uint8_t *)port->samples,
                                sizeof(PortSample), prv_copy<M>, prv_set_latest,
                                prv_make_readings<M>);
    return true;
}

const tOvJsSensorOps kOps[kMotionCount] = {
    {kOvJsSensorAccelerometer, prv_op_start<kAccel>, prv_op_stop<kAccel>, prv_op_message<kAccel>},
    {kOvJsSensorGyroscope, prv_op_start<kGyro>, prv_op_stop<kGyro>, prv_op_message<kGyro>},
    {kOvJsSensorOrientation, prv_op_start<kOrient>, prv_op_stop<kOrient>, prv_op_message<kOrient>},
};

// ---- classes

template <uint32_t M>
quoll_value_t prv_sensor_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t args[], const uint32_t count) {
    // Refuses a call without a proper object and a second construction of an object that already
    // is a sensor.
    if (!quoll_value_is_object(self) || Ov_JsAPI_Sensor_FromObject(self) != nullptr)
        return Ov_JsAPI_Sensor_NotASensor();
    int32_t frequency = kDefaultFrequency, batch = 0;
    quoll_value_t parsed = Ov_JsAPI_Sensor_ParseOptions(args, count, &frequency, &batch);
    if (quoll_value_is_error(parsed)) return parsed;
    tOvJsSensor *sensor =
        Ov_JsAPI_Sensor_Create(sizeof(MotionSensor), self, &kOps[M], frequency, batch);
    if (sensor == nullptr) return Ov_JsAPI_Error_OutOfMemory(kMotion[M].out_of_memory);
    // The arrays are needed up front only in batch mode.
    if (sensor->batch > 0) sensor->readings = prv_make_readings<M>(sensor);
    ((MotionSensor *)sensor)->has_reading = 0;
    return quoll_create_undefined();
}

// F is the position in latest, matching the row's field order. The kind check is what makes the
// cast valid: a getter applied to another kind of object gets an error, and before the first
// sample the result is null.
template <uint32_t M, uint32_t F>
quoll_value_t prv_get_field(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    MotionSensor *motion = (MotionSensor *)Ov_JsAPI_Sensor_OfKind(self, kMotion[M].kind);
    if (motion == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return Ov_JsAPI_Sensor_NumberOrNull(motion->has_reading, motion->latest[F]);
}

quoll_value_t prv_get_quaternion(const quoll_value_t, const quoll_value_t self,
                                 const quoll_value_t[], const uint32_t) {
    MotionSensor *motion = (MotionSensor *)Ov_JsAPI_Sensor_OfKind(self, kOvJsSensorOrientation);
    if (motion == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    if (!motion->has_reading) return quoll_create_null();
    // A new array on each access, so a script that alters it does not touch the stored reading.
    // Entries 0 to 3 are scalar, i, j and k; the timestamp at 4 is left out.
    quoll_value_t array = quoll_create_array(4);
    for (uint32_t i = 0; i < 4; i++) {
        quoll_value_t value = quoll_create_number(motion->latest[i]);
        quoll_release_value(quoll_set_property_by_index(array, i, value));
        quoll_release_value(value);
    }
    return array;
}

template <uint32_t M>
quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    // Apps on API 2.0.0 or later also find the class as the default export; it is the same class,
    // not a copy.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0)) {
        quoll_value_t sensor_class = Ov_JsAPI_GetNamed(self, kMotion[M].sensor_class);
        Ov_JsAPI_DefineReadOnly(self, "default", sensor_class);
        quoll_release_value(sensor_class);
    }
    return quoll_create_undefined();
}

template <uint32_t M> void prv_class_init() {
    if (prv_gated_out(M)) return;
    const MotionDef *def = &kMotion[M];
    quoll_value_t base = Ov_JsAPI_Sensor_GetPrototype();
    quoll_value_t module_proto =
        Ov_JsAPI_DefineRegistryClass(def->module_class, prv_module_constructor<M>);
    quoll_value_t proto =
        Ov_JsAPI_DefineClass(module_proto, def->sensor_class, prv_sensor_constructor<M>);
    Ov_JsAPI_SetPrototype(proto, base);
    // The timestamp sits after the components, at index 4 for orientation and 3 for the others.
    if (M == kOrient) {
        Ov_JsAPI_DefineAccessor(proto, "quaternion", prv_get_quaternion, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "timestamp", prv_get_field<M, 4>, nullptr);
    } else {
        Ov_JsAPI_DefineAccessor(proto, "x", prv_get_field<M, 0>, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "y", prv_get_field<M, 1>, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "z", prv_get_field<M, 2>, nullptr);
        Ov_JsAPI_DefineAccessor(proto, "timestamp", prv_get_field<M, 3>, nullptr);
    }
    quoll_release_value(proto);
    quoll_release_value(module_proto);
    quoll_release_value(base);
}

// An app that is gated out still gets an object from require, but an empty one, so it can test for
// the class instead of failing on the import.
template <uint32_t M> quoll_value_t prv_get() {
    if (prv_gated_out(M)) return quoll_create_object();
    return Ov_JsAPI_ConstructRegistryClass(kMotion[M].module_class, nullptr, 0);
}

} // namespace

void Ov_JsAPI_Accelerometer_Init() {
    prv_class_init<kAccel>();
}
void Ov_JsAPI_Accelerometer_Deinit() {}
quoll_value_t Ov_JsAPI_Accelerometer_Get() {
    return prv_get<kAccel>();
}

void Ov_JsAPI_Gyroscope_Init() {
    prv_class_init<kGyro>();
}
void Ov_JsAPI_Gyroscope_Deinit() {}
quoll_value_t Ov_JsAPI_Gyroscope_Get() {
    return prv_get<kGyro>();
}

void Ov_JsAPI_Orientation_Init() {
    prv_class_init<kOrient>();
}
void Ov_JsAPI_Orientation_Deinit() {}
quoll_value_t Ov_JsAPI_Orientation_Get() {
    return prv_get<kOrient>();
}

// Uses the same port as the script's Accelerometer objects. A start here changes their rate, and
// the matching stop closes the port without checking for active sensors.
bool Ov_Tolvaport_Accelerometer_Start(int32_t frequency) {
    return prv_port_start(kAccel, frequency);
}
eOvStatus Ov_Tolvaport_Accelerometer_Stop() {
    return prv_port_stop(kAccel);
}
uint32_t Ov_Tolvaport_Accelerometer_GetMaxSamples() {
    return kMaxSamples;
}
