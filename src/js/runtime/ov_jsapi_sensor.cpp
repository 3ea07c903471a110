// The Sensor base class of the sensor modules: native records, the list of live sensors,
// options, start and stop, the delivery of samples as latest values and batches, and the
// constructor and class set-up that the sensor classes share.
#include "js/runtime/ov_jsapi_sensor_private.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "appmgmt/ovpub_sensors.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_assert.h"

namespace {

// Availability query types.
enum : uint32_t {
    kTypeAccelerometer = 0,
    kTypeBarometer = 1,
    kTypeGyroscope = 3,
    kTypeOrientation = 4,
};

// Per-context state. The list runs newest first through each record's next pointer, and a record
// sits either in it or in the collected chain, which reuses the same pointer. While dispatching is
// set, records must stay linked, so a collection then sets removal_deferred and leaves the
// unlinking to the dispatcher.
struct SensorState {
    tOvJsSensor *first;
    uint8_t dispatching;
    uint8_t removal_deferred;
    quoll_value_t prototype;
    uint32_t serial;
    // Records of collected sensors, whose readings are released outside the collector.
    tOvJsSensor *collected;
};

void prv_sensor_collected(void *native);
// The address of this table marks an object as a sensor: it is passed both when a record is
// attached and when it is looked up, so it must be the same object in both places.
const quoll_object_native_info_t kSensorInfo = {prv_sensor_collected};

SensorState *prv_state() {
    return (SensorState *)Ov_JsAPI_StateGet(kOvJsStateSensor);
}

// Calls the object's on<event> property with no arguments when it is a function.
void prv_call_no_args(quoll_value_t object, const char *property) {
    // An error thrown by the handler is printed and dropped here, so the caller carries on; after
    // a failing onactivate the "activate" event is still raised.
    quoll_value_t handler = Ov_JsAPI_GetNamed(object, property);
    if (quoll_value_is_function(handler)) {
        quoll_value_t result = quoll_call_function(handler, object, nullptr, 0);
        if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
        quoll_release_value(result);
    }
    quoll_release_value(handler);
}

void prv_raise(quoll_value_t object, const char *type) {
    if (Ov_JsAPI_Events_HasListeners(object, type))
        Ov_JsAPI_Events_DispatchByName(object, quoll_create_undefined(), type);
}

// An option read as a number rounded to the nearest integer (halves away from zero); a value
// that is not a number counts as 0. Values past the 32-bit range are held at its ends.
int32_t prv_rounded(quoll_value_t value) {
    if (!quoll_value_is_number(value)) return 0;
    // Rounding comes before the callers' range checks: a frequency of 0.5 becomes 1 and passes,
    // 0.4 becomes 0 and is refused, and a batch of -0.4 becomes 0. NaN and values past the ends
    // are caught first because casting them to int32_t is undefined in C++; Infinity ends up as
    // INT32_MAX.
    double d = std::round(quoll_get_number_value(value));
    if (std::isnan(d)) return 0;
    if (d > 2147483647.0) return INT32_MAX;
    if (d < -2147483648.0) return INT32_MIN;
    return (int32_t)d;
}

// Tells an absent option from a given one and leaves *out untouched when it is absent. A property
// read that yields an error counts as absent. A null counts as given and reads as 0, so
// {frequency: null} fails the callers' minimum of 1 while {batch: null} asks for no batching.
bool prv_option(quoll_value_t options, const char *name, int32_t *out) {
    quoll_value_t value = Ov_JsAPI_GetNamed(options, name);
    bool given = !quoll_value_is_undefined(value) && !quoll_value_is_error(value);
    if (given) *out = prv_rounded(value);
    quoll_release_value(value);
    return given;
}

// A sensor whose port refused to start stays inactive and raises no "activate"; the refusal
// is written to the console.
bool prv_start(tOvJsSensor *sensor) {
    // The flag goes up before the port starts because the dispatcher skips inactive sensors: a
    // message dispatched from inside start would otherwise miss this one. A refusal takes it down
    // again.
    sensor->activated = 1;
    if (!sensor->ops->start(sensor)) {
        sensor->activated = 0;
        Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelError, "Sensor start failed");
        return false;
    }
    return true;
}

tOvJsSensor *prv_this(quoll_value_t self) {
    return Ov_JsAPI_Sensor_FromObject(self);
}

quoll_value_t prv_method_start(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    if (sensor->activated) return quoll_create_undefined();
    if (!prv_start(sensor)) return quoll_create_undefined();
    // The handlers may drop the last script reference to the sensor, so the object is held across
    // both calls. The record is not read again after them.
    quoll_value_t object = quoll_acquire_value(sensor->object);
    prv_call_no_args(object, "onactivate");
    prv_raise(object, "activate");
    quoll_release_value(object);
    return quoll_create_undefined();
}

quoll_value_t prv_method_stop(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    // Stopping an inactive sensor does nothing, so the port's stop is not called twice for one
    // start. No event is raised here.
    if (sensor->activated) {
        sensor->activated = 0;
        sensor->ops->stop(sensor);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_get_activated(const quoll_value_t, const quoll_value_t self,
                                const quoll_value_t[], const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return quoll_create_boolean(sensor->activated != 0);
}

quoll_value_t prv_get_frequency(const quoll_value_t, const quoll_value_t self,
                                const quoll_value_t[], const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return quoll_create_number(sensor->frequency);
}

quoll_value_t prv_get_batch(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                            const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    return quoll_create_number(sensor->batch);
}

quoll_value_t prv_get_readings(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                               const uint32_t) {
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr) return Ov_JsAPI_Sensor_NotASensor();
    // The caller gets its own reference, so a script can keep a finished batch after delivery has
    // moved on to a new object. Between "reading" events the object may be partly filled, and
    // without batching the value can be undefined.
    return quoll_acquire_value(sensor->readings);
}

// Changes the rate or batch size of an existing sensor. Both options are validated before the
// record is touched, so a refused call leaves the sensor running as it was. An active sensor is
// stopped, updated and started again.
quoll_value_t prv_set_options(const quoll_value_t, const quoll_value_t self,
                              const quoll_value_t args[], const uint32_t count) {
    int32_t frequency = -1, batch = -1;
    bool frequency_given = false, batch_given = false;
    if (count >= 1 && quoll_value_is_object(args[0])) {
        int32_t f = 0, b = 0;
        frequency_given = prv_option(args[0], "frequency", &f);
        batch_given = prv_option(args[0], "batch", &b);
        if (frequency_given && f < 1)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid sensor frequency option");
        if (batch_given && b < 0)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid sensor batch option");
        frequency = f;
        batch = b;
    }
    tOvJsSensor *sensor = prv_this(self);
    if (sensor == nullptr)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "No internal sensor obj");
    // An option left out keeps the sensor's present value, not the class default. When nothing
    // changes the call ends here, which spares a restart and keeps a partly filled batch.
    if (!frequency_given) frequency = sensor->frequency;
    if (!batch_given) batch = sensor->batch;
    if (frequency == sensor->frequency && batch == sensor->batch) return quoll_create_undefined();

    bool was_active = sensor->activated != 0;
    // The activated flag stays set during this stop. Ov_JsAPI_Sensor_StopWhenLast still works,
    // since the search for other active sensors leaves out the sensor itself. The new values are
    // stored before start, which receives nothing but the record.
    if (was_active) sensor->ops->stop(sensor);
    sensor->frequency = frequency;
    if (batch == 0 && sensor->batch != 0) {
        sensor->fill = 0;
        quoll_release_value(sensor->readings);
        sensor->readings = quoll_create_undefined();
    }
    // A full fill makes the next sample start a readings object of the new size.
    sensor->batch = batch;
    // Going from a batch of 10 to 4 sets fill to 4, so the next delivered sample finds fill equal
    // to batch and replaces the 10-slot object before anything is copied. Until then the old
    // readings stay visible. With batch 0 both are 0 and no object is made.
    sensor->fill = batch;
    if (was_active && !sensor->ops->start(sensor)) {
        // The port is stopped: the sensor no longer claims to be active.
        sensor->activated = 0;
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Sensor start failed");
    }
    return quoll_create_undefined();
}

// Releases an engine value, so it must not run inside the collector; collected records wait in a
// chain or stay marked in the list until a later call gets here.
void prv_free(tOvJsSensor *sensor) {
    quoll_release_value(sensor->readings);
    Ov_Tolvaport_Free(sensor);
}

void prv_unlink(SensorState *state, tOvJsSensor *sensor) {
    // Walking the links instead of the records lets the head be removed like any other entry. A
    // sensor that is not in the list changes nothing.
    for (tOvJsSensor **link = &state->first; *link != nullptr; link = &(*link)->next) {
        if (*link == sensor) {
            *link = sensor->next;
            return;
        }
    }
}

// Frees the records of collected sensors; runs outside the collector, where values may be
// released.
void prv_free_collected(SensorState *state) {
    while (state->collected != nullptr) {
        tOvJsSensor *sensor = state->collected;
        state->collected = sensor->next;
        prv_free(sensor);
    }
}

// The engine frees a sensor object. A sensor that was still active is stopped, so the port does
// not feed an object that is gone. Inside a walk of the dispatcher the record is only marked.
void prv_sensor_collected(void *native) {
    tOvJsSensor *sensor = (tOvJsSensor *)native;
    // The object is going away, so the handle is cleared before the port is stopped and nothing
    // can pick up a dead value through the record.
    sensor->object = quoll_create_undefined();
    if (sensor->activated) {
        sensor->activated = 0;
        sensor->ops->stop(sensor);
    }
    SensorState *state = prv_state();
    if (state == nullptr) {
        // The context's clean-up: the list is gone and the readings were released with it.
        Ov_Tolvaport_Free(sensor);
        return;
    }
    if (state->dispatching) {
        // The record stays linked because the walk may be standing on it and still has to read its
        // next pointer. From here on Ov_JsAPI_Sensor_FromObject and the dispatcher treat it as
        // gone.
        sensor->removed = 1;
        state->removal_deferred = 1;
        return;
    }
    // Unlinking must come first: the next line reuses the next pointer for the collected chain,
    // which would cut off the rest of the live list.
    prv_unlink(state, sensor);
    sensor->next = state->collected;
    state->collected = sensor;
}

// The elements of a Float32Array, and their count.
float *prv_elements(quoll_value_t array, uint32_t *out_length) {
    *out_length = 0;
    // Any other array type gives null and a length of 0, so loops over the length do nothing. The
    // returned pointer holds no reference, so the caller must keep the array alive while using it.
    if (quoll_get_typedarray_type(array) != QUOLL_TYPEDARRAY_FLOAT32) return nullptr;
    uint32_t offset = 0, bytes = 0;
    quoll_value_t buffer = quoll_get_typedarray_buffer(array, &offset, &bytes);
    uint8_t *data = quoll_get_arraybuffer_pointer(buffer);
    quoll_release_value(buffer);
    if (data == nullptr) return nullptr;
    *out_length = bytes / sizeof(float);
    return (float *)(data + offset);
}

} // namespace

// Builds the shared prototype on the first call in a context and returns the same one afterwards.
// Each call hands out a new reference that the caller must release, while the state keeps its own
// until Ov_JsAPI_Sensor_Deinit.
quoll_value_t Ov_JsAPI_Sensor_ClassInit() {
    SensorState *state = prv_state();
    if (state != nullptr) return quoll_acquire_value(state->prototype);
    state = (SensorState *)Ov_JsAPI_StateAlloc(kOvJsStateSensor, sizeof(SensorState));
    state->first = nullptr;
    state->dispatching = 0;
    state->removal_deferred = 0;
    state->collected = nullptr;
    state->serial = 0;
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("Sensor", Ov_JsAPI_NoConstructor);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    Ov_JsAPI_SetPrototype(proto, events);
    quoll_release_value(events);
    Ov_JsAPI_DefineFunction(proto, "start", prv_method_start);
    Ov_JsAPI_DefineFunction(proto, "stop", prv_method_stop);
    Ov_JsAPI_DefineAccessor(proto, "activated", prv_get_activated, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "frequency", prv_get_frequency, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "readings", prv_get_readings, nullptr);
    Ov_JsAPI_DefineAccessor(proto, "batch", prv_get_batch, nullptr);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0))
        Ov_JsAPI_DefineFunction(proto, "setOptions", prv_set_options);
    state->prototype = proto;
    return quoll_acquire_value(proto);
}

quoll_value_t Ov_JsAPI_Sensor_GetPrototype() {
    return Ov_JsAPI_Sensor_ClassInit();
}

void Ov_JsAPI_Sensor_Deinit() {
    SensorState *state = prv_state();
    if (state == nullptr) return;
    // The records stay attached to their objects until the engine frees them.
    for (tOvJsSensor *sensor = state->first; sensor != nullptr; sensor = sensor->next) {
        // The flag is cleared before each stop so that sensors sharing a port count down properly.
        // With three active ones of a kind, the first two stops still find another active sensor
        // and the third finds none. It also keeps the later collection of the object from stopping
        // the port again.
        if (sensor->activated) {
            sensor->activated = 0;
            sensor->ops->stop(sensor);
        }
        quoll_release_value(sensor->readings);
        // Readings must be released while the engine values are still valid. When the objects are
        // collected later the state is gone, and prv_sensor_collected then frees just the memory
        // of the record.
        sensor->readings = quoll_create_undefined();
    }
    state->first = nullptr;
    prv_free_collected(state);
    quoll_release_value(state->prototype);
    Ov_JsAPI_StateFree(kOvJsStateSensor);
}

quoll_value_t Ov_JsAPI_Sensor_ParseOptions(const quoll_value_t args[], uint32_t count,
                                           int32_t *frequency, int32_t *batch) {
    if (count < 1 || !quoll_value_is_object(args[0])) return quoll_create_undefined();
    // Works on copies, so the caller's defaults change only when both options are valid. With
    // defaults of 1 and 0, {batch: 5} gives 1 and 5, while {frequency: 5, batch: -1} returns an
    // error and changes neither.
    int32_t f = *frequency, b = *batch;
    if (prv_option(args[0], "frequency", &f) && f < 1)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid sensor frequency option");
    if (prv_option(args[0], "batch", &b) && b < 0)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid sensor batch option");
    *frequency = f;
    *batch = b;
    return quoll_create_undefined();
}

// Allocates and links a record of the caller's size, which must begin with a tOvJsSensor because
// the code here casts between the two. Ov_JsAPI_Sensor_ClassInit must have run first. A null
// return means no memory, and then the object has no record attached.
tOvJsSensor *Ov_JsAPI_Sensor_Create(size_t size, quoll_value_t object, const tOvJsSensorOps *ops,
                                    int32_t frequency, int32_t batch) {
    SensorState *state = prv_state();
    OV_ASSERT_FATAL(state != nullptr);
    OV_ASSERT_FATAL(size >= sizeof(tOvJsSensor));
    prv_free_collected(state);
    tOvJsSensor *sensor = (tOvJsSensor *)Ov_Tolvaport_Malloc(size);
    if (sensor == nullptr) return nullptr;
    // Clearing the full size, not just the common part, gives the fields of the derived record a
    // zero start and leaves removed unset.
    memset(sensor, 0, size);
    // Kept without acquiring a reference: a counted one would keep the object alive for good, and
    // prv_sensor_collected would not run.
    sensor->object = object;
    sensor->ops = ops;
    sensor->frequency = frequency;
    // Batches came with API 3.0.0; older apps always get single readings.
    sensor->batch = Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_3_0_0) ? batch : 0;
    sensor->fill = 0;
    sensor->readings = quoll_create_undefined();
    sensor->next = state->first;
    state->first = sensor;
    quoll_set_object_native_pointer(object, sensor, &kSensorInfo);
    return sensor;
}

tOvJsSensor *Ov_JsAPI_Sensor_FromObject(quoll_value_t object) {
    void *native = nullptr;
    // Once the module's state is freed, records may still hang on their objects, but they no
    // longer count as sensors and script calls get the "Not a sensor object" error.
    if (prv_state() == nullptr ||
        !quoll_get_object_native_pointer_checked(object, &native, &kSensorInfo))
        return nullptr;
    tOvJsSensor *sensor = (tOvJsSensor *)native;
    return sensor->removed ? nullptr : sensor;
}

tOvJsSensor *Ov_JsAPI_Sensor_OfKind(quoll_value_t object, uint32_t kind) {
    tOvJsSensor *sensor = Ov_JsAPI_Sensor_FromObject(object);
    // The kind check allows a caller to cast the result to its own record type. Sensors refused
    // for lack of permission pass too, since their table carries the same kind.
    return sensor != nullptr && sensor->ops->kind == kind ? sensor : nullptr;
}

quoll_value_t Ov_JsAPI_Sensor_NotASensor() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "Invalid argument: %s", "Not a sensor object");
}

void Ov_JsAPI_Sensor_MakeArray(const tOvJsSensor *sensor, quoll_value_t readings,
                               const char *field) {
    quoll_value_t array =
        quoll_create_typedarray(QUOLL_TYPEDARRAY_FLOAT32, (uint32_t)sensor->batch);
    if (quoll_value_is_error(array)) {
        // A batch too large for the heap leaves the field out; the error is reported.
        Ov_JsAPI_PrintUnhandled(array);
        return;
    }
    uint32_t length = 0;
    float *elements = prv_elements(array, &length);
    // Slots not filled yet read as NaN, which sets them apart from a real 0: a batch of 4 with two
    // samples so far shows two values and two NaN.
    for (uint32_t i = 0; i < length; i++) elements[i] = NAN;
    Ov_JsAPI_DefineReadOnly(readings, field, array);
    quoll_release_value(array);
}

void Ov_JsAPI_Sensor_CopyWords(const uint8_t *source, size_t stride, quoll_value_t array,
                               uint32_t start, uint32_t n) {
    uint32_t length = 0;
    float *elements = prv_elements(array, &length);
    // The words go in unchanged; a batch never runs past its arrays.
    if (elements == nullptr || start > length || n > length - start) return;
    // memcpy moves the four bytes without asking for alignment, so a sample's field may sit at any
    // offset in its record. Samples are stride bytes apart in the source and adjacent in the
    // array.
    for (uint32_t i = 0; i < n; i++) memcpy(&elements[start + i], source + i * stride, 4);
}

void Ov_JsAPI_Sensor_CopySamples(const uint8_t *source, size_t stride, const char *field,
                                 quoll_value_t readings, uint32_t start, uint32_t n) {
    quoll_value_t array = Ov_JsAPI_GetNamed(readings, field);
    // The field is missing when Ov_JsAPI_Sensor_MakeArray could not get its array; the samples for
    // it are then dropped and the other fields still fill.
    if (quoll_value_is_object(array)) Ov_JsAPI_Sensor_CopyWords(source, stride, array, start, n);
    quoll_release_value(array);
}

// Splits a run of samples into readings. With batch 3 and 5 samples, sample 2 completes the batch
// and raises "reading"; samples 3 and 4 go into a new object and leave fill at 2. One more sample
// in the next delivery completes that batch. With batch 0, each sample raises its own "reading".
void Ov_JsAPI_Sensor_Deliver(tOvJsSensor *sensor, uint32_t count, const uint8_t *samples,
                             size_t stride, tOvJsSensorCopy copy, tOvJsSensorSetLatest set_latest,
                             tOvJsSensorMakeReadings make_readings) {
    // Besides saving work, this protects the last step, where count - 1 would wrap around for an
    // empty run.
    if (count == 0) return;
    // The object is held for the whole delivery: a listener may stop or drop the sensor.
    quoll_value_t object = quoll_acquire_value(sensor->object);
    // The handler and the presence of listeners are looked up once per delivery, so an onreading
    // replaced during a callback takes effect from the next delivery.
    quoll_value_t handler = Ov_JsAPI_GetNamed(object, "onreading");
    bool has_handler = quoll_value_is_function(handler);
    bool has_listeners = Ov_JsAPI_Events_HasListeners(object, "reading");
    uint32_t pending_start = 0, pending = 0;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *sample = samples + i * stride;
        // A full object is replaced only when another sample arrives, so scripts can read the
        // completed batch until then. A new object is made instead of overwriting, since a script
        // may still hold the old one. Batch and fill are read afresh for each sample because a
        // callback may have called setOptions.
        if (sensor->fill == sensor->batch) {
            if (sensor->fill != 0) {
                sensor->fill = 0;
                quoll_release_value(sensor->readings);
                sensor->readings = make_readings(sensor);
            }
            pending_start = i;
            pending = 0;
        }
        pending++;
        // Samples are only counted until the batch is complete and then copied in one go. With
        // fill 2 and batch 3, a single pending sample is enough.
        if (sensor->batch != 0 && sensor->fill + (int32_t)pending != sensor->batch) continue;
        // Latest values and readings are both updated before the callbacks, so the handler sees
        // the sample that caused the event.
        set_latest(sensor, sample);
        if (!quoll_value_is_undefined(sensor->readings)) {
            copy(samples + pending_start * stride, sensor->readings, (uint32_t)sensor->fill,
                 pending);
            sensor->fill += (int32_t)pending;
        }
        pending_start = i + 1;
        pending = 0;
        if (has_handler) {
            quoll_value_t result = quoll_call_function(handler, object, nullptr, 0);
            if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
            quoll_release_value(result);
        }
        if (has_listeners)
            Ov_JsAPI_Events_DispatchByName(object, quoll_create_undefined(), "reading");
    }
    // The latest values follow the newest sample even when it did not complete a batch and raised
    // no event.
    set_latest(sensor, samples + (count - 1) * stride);
    // Leftover samples must be copied now: the source buffer belongs to the caller, and the next
    // delivery continues from fill.
    if (pending > 0 && !quoll_value_is_undefined(sensor->readings)) {
        copy(samples + pending_start * stride, sensor->readings, (uint32_t)sensor->fill, pending);
        sensor->fill += (int32_t)pending;
    }
    quoll_release_value(handler);
    quoll_release_value(object);
}

// Hands a message to the active sensors of one kind until one returns false from on_message. A
// listener may cause a nested dispatch, so only the outermost call lowers the flag and removes
// marked records; doing so in an inner call could free the record the outer walk stands on.
void Ov_JsAPI_Sensor_Dispatch(uint32_t kind, const void *payload) {
    SensorState *state = prv_state();
    if (state == nullptr) return;
    state->serial++;
    prv_free_collected(state);
    // A listener may drop the last reference to a sensor and the engine may collect it during
    // the walk: such records are only marked, and freed after it. An inactive sensor is passed
    // over: it must not keep the notice from the active ones behind it.
    bool outer = state->dispatching == 0;
    state->dispatching = 1;
    for (tOvJsSensor *s = state->first; s != nullptr; s = s->next) {
        if (s->removed || s->ops->kind != kind || !s->activated) continue;
        if (!s->ops->on_message(s, payload)) break;
    }
    if (!outer) return;
    state->dispatching = 0;
    if (state->removal_deferred) {
        state->removal_deferred = 0;
        // After a removal the link already points to the following record, so it moves forward
        // only past records that stay. This handles several marked neighbours in a row.
        for (tOvJsSensor **link = &state->first; *link != nullptr;) {
            tOvJsSensor *s = *link;
            if (!s->removed) {
                link = &s->next;
                continue;
            }
            *link = s->next;
            prv_free(s);
        }
    }
}

// The number rises at the start of each dispatch, nested ones included, so two equal values from a
// live state mean that no dispatch began in between. Without the module's state it is 0.
uint32_t Ov_JsAPI_Sensor_DispatchSerial() {
    SensorState *state = prv_state();
    return state ? state->serial : 0;
}

tOvJsSensor *Ov_JsAPI_Sensor_OtherActive(const tOvJsSensor *sensor) {
    SensorState *state = prv_state();
    if (state == nullptr) return nullptr;
    for (tOvJsSensor *s = state->first; s != nullptr; s = s->next) {
        if (s != sensor && !s->removed && s->activated && s->ops->kind == sensor->ops->kind)
            return s;
    }
    return nullptr;
}

bool Ov_Tolvaport_Sensor_IsAvailable(uint32_t type) {
    // The motion sensors of this watch answer "not available" to newer apps; the barometer
    // asks its service.
    switch (type) {
    // Type numbers without a case, such as 2, take the default and answer false as well.
    case kTypeBarometer:
        return Ovpub_Barometer_IsAvailable();
    case kTypeAccelerometer:
    case kTypeGyroscope:
    case kTypeOrientation:
    default:
        return false;
    }
}

quoll_value_t Ov_JsAPI_Sensor_NumberOrNull(bool has, double value) {
    return has ? quoll_create_number(value) : quoll_create_null();
}

// ---- the shared constructor and skeleton

namespace {

// Without its permission a sensor cannot start and is never given a reading.
bool prv_refuse_start(tOvJsSensor *) {
    return false;
}
void prv_no_stop(tOvJsSensor *) {}
bool prv_ignore_message(tOvJsSensor *, const void *) {
    return true;
}

constexpr tOvJsSensorOps prv_denied(uint32_t kind) {
    // The kind is the one thing that differs between these tables. A refused start makes prv_start
    // log the failure and leave the sensor inactive, so the dispatcher passes it over.
    return {kind, prv_refuse_start, prv_no_stop, prv_ignore_message};
}

// One refusing table per kind: the kind keeps the class checks and the dispatch apart.
constexpr uint32_t kKindCount = kOvJsSensorPpg + 1;
// The entry's position must equal its kind, because the lookup uses the kind as the index. A kind
// added at the end needs an entry too: an array element without one would be zero-filled, with
// null functions.
const tOvJsSensorOps kDeniedOps[kKindCount] = {prv_denied(0), prv_denied(1), prv_denied(2),
                                               prv_denied(3), prv_denied(4), prv_denied(5),
                                               prv_denied(6), prv_denied(7)};

} // namespace

const tOvJsSensorOps *Ov_JsAPI_Sensor_DeniedOps(uint32_t kind) {
    OV_ASSERT_FATAL(kind < kKindCount);
    return &kDeniedOps[kind];
}

quoll_value_t Ov_JsAPI_Sensor_Construct(quoll_value_t self, const quoll_value_t args[],
                                        uint32_t count, const tOvJsSensorClass *cls) {
    // An object that already has a record is refused, since attaching a second one would leave the
    // first in the list with no object leading to it.
    if (!quoll_value_is_object(self) || Ov_JsAPI_Sensor_FromObject(self) != nullptr)
        return Ov_JsAPI_Sensor_NotASensor();
    int32_t frequency = 1, batch = 0;
    if (cls->takes_options) {
        frequency = cls->frequency;
        batch = cls->batch;
        quoll_value_t parsed = Ov_JsAPI_Sensor_ParseOptions(args, count, &frequency, &batch);
        if (quoll_value_is_error(parsed)) return parsed;
        // A class that cannot work without batches supplies this message. The test covers an
        // explicit batch of 0 as well as a class default of 0 that the options did not replace.
        if (batch == 0 && cls->zero_batch_error != nullptr)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s", cls->zero_batch_error);
    }
    const tOvJsSensorOps *ops = cls->ops;
    // A missing permission does not fail the constructor. The script gets a normal object of the
    // right kind, and the refusal shows when start is called.
    if (cls->permission != kOvJsSensorAnyApp && !Ov_Tolvaport_HasPermission(cls->permission))
        ops = Ov_JsAPI_Sensor_DeniedOps(ops->kind);
    tOvJsSensor *sensor = Ov_JsAPI_Sensor_Create(cls->size, self, ops, frequency, batch);
    if (sensor == nullptr) {
        char what[64];
        snprintf(what, sizeof what, "Couldn't create %s", cls->name);
        return Ov_JsAPI_Error_OutOfMemory(what);
    }
    if (!cls->takes_options) sensor->batch = 0;
    // The first readings object has to be made here. Delivery makes one only when fill equals
    // batch, and a new sensor with batch 3 begins with fill 0. This comes after the batch is
    // settled because the arrays take their length from it.
    if (cls->make_readings != nullptr && (sensor->batch > 0 || cls->readings_always))
        sensor->readings = cls->make_readings(sensor);
    return quoll_create_undefined();
}

// For stop functions of kinds whose sensors share one port: the port keeps running while another
// sensor of the same kind is active.
void Ov_JsAPI_Sensor_StopWhenLast(const tOvJsSensor *sensor, void (*stop_port)()) {
    if (Ov_JsAPI_Sensor_OtherActive(sensor) == nullptr) stop_port();
}

// Creates a module class with a sensor class in it and puts the sensor class under the shared
// Sensor prototype, from which it inherits start, stop and the accessors. The caller must release
// the returned prototype, and also the module prototype when it asks for it through out_module.
quoll_value_t Ov_JsAPI_Sensor_DefineClasses(const char *module_class,
                                            quoll_external_handler_t module_constructor,
                                            const char *sensor_class,
                                            quoll_external_handler_t sensor_constructor,
                                            quoll_value_t *out_module) {
    quoll_value_t base = Ov_JsAPI_Sensor_GetPrototype();
    quoll_value_t module_proto = Ov_JsAPI_DefineRegistryClass(module_class, module_constructor);
    quoll_value_t proto = Ov_JsAPI_DefineClass(module_proto, sensor_class, sensor_constructor);
    Ov_JsAPI_SetPrototype(proto, base);
    quoll_release_value(base);
    if (out_module != nullptr)
        *out_module = module_proto;
    else
        quoll_release_value(module_proto);
    return proto;
}

void Ov_JsAPI_Sensor_DefineDefault(quoll_value_t module, const char *sensor_class) {
    // The sensor class must already be defined on the module, because "default" is set to the
    // value found under its name at this moment.
    quoll_value_t sensor = Ov_JsAPI_GetNamed(module, sensor_class);
    Ov_JsAPI_DefineReadOnly(module, "default", sensor);
    quoll_release_value(sensor);
}
