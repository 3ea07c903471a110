// Sensors offered to apps: accelerometer, gyroscope and orientation batches from the sensor hub,
// the barometer, body presence, and raw PPG (which this system does not have).
#include "appmgmt/ovpub_sensors.h"

#include "host/sim/ov_service_alt.h"
#include "host/sim/ov_service_sensorhub.h"
#include "host/sim/ov_sim_off_wrist.h"
#include "vos/ov_vos_thread.h"

namespace {

// Full scale of an axis (32767) becomes these in the apps' units.
constexpr int64_t kAccelerometerScale = 41132071;
constexpr int64_t kGyroscopeScale = 36602207;
// 64-bit on purpose: a full-scale axis times the scale is about 1.3 * 10^12, far beyond 32 bits,
// before the division brings it back into range.
constexpr int64_t kAxisFullScale = 32767;
// Orientation components arrive in Q10 fixed point.
constexpr int32_t kQuaternionScale = 1024;
// The barometer service hands out no handle here, so successful registrations get this fixed one.
// It is positive, which keeps it apart from the negated error codes, and the other barometer calls
// ignore the handle they are given.
constexpr int32_t kBarometerHandle = 1;
// Negative, so apps see it as a failed registration like those of the other sensors.
constexpr int32_t kPpgUnavailable = -3;

// Folds handle and status into one result: the hub's handle on success, otherwise the status
// negated, so a status of 3 comes back as -3. Callers must test the sign before using the result
// as a handle.
int32_t prv_register(uint32_t sensor, int32_t queue, uint16_t rate_hz) {
    int32_t handle = 0;
    eOvStatus status = Ov_ServiceSensorhub_Open(sensor, queue, rate_hz, &handle);
    return status == kov_ok ? handle : -(int32_t)status;
}

// Takes the calling app's pending batch: at most count samples, the out count 0 on failure.
eOvStatus prv_batch(uint32_t sensor, int32_t handle, uint32_t count, uint32_t *out_count,
                    OvSensorSampleBatch *batch) {
    // An oversized count is refused rather than cut down, and before the hub is asked. On this
    // path the out count is not written, so callers must look at the status first.
    if (count > kOvSensorBatchMax || !out_count) return kov_invalid_param;
    // The hub fills a whole batch of its own size, which is why callers supply a local batch
    // instead of the app's array. The app then gets the smaller of the two counts: 5 asked with 8
    // pending gives 5, 5 asked with 3 pending gives 3.
    eOvStatus status = Ov_ServiceSensorhub_ReadSamples(sensor, batch, handle);
    if (status != kov_ok) {
        *out_count = 0;
        return status;
    }
    *out_count = count < batch->count ? count : batch->count;
    return kov_ok;
}

// Shared by the accelerometer and the gyroscope, which differ only in sensor id and scale. The
// app's array must have room for count samples.
eOvStatus prv_axes(uint32_t sensor, int64_t scale, int32_t handle, uint32_t count,
                   uint32_t *out_count, OvSensorReading3 *out_samples) {
    // Checked before the hub is read, so a call that has nowhere to put the samples does not take
    // a batch.
    if (!out_samples) return kov_invalid_param;
    OvSensorSampleBatch batch;
    eOvStatus status = prv_batch(sensor, handle, count, out_count, &batch);
    if (status != kov_ok) return status;
    // The bound was already limited to both the app's count and the batch's, so neither array is
    // overrun. With the gyroscope scale, an axis value of 1 becomes 36602207 / 32767, which is
    // 1117, and -1 becomes -1117.
    for (uint32_t i = 0; i < *out_count; i++) {
        const OvSensorSample &sample = batch.samples[i];
        // C++ division truncates toward zero, as the conversion wants.
        out_samples[i] = {sample.timestamp,
                          (int32_t)(sample.value.axis[0] * scale / kAxisFullScale),
                          (int32_t)(sample.value.axis[1] * scale / kAxisFullScale),
                          (int32_t)(sample.value.axis[2] * scale / kAxisFullScale)};
    }
    return kov_ok;
}

// Reports a constant chosen by the calling function, without asking the sensor. A null out gives
// the invalid-handle status, not the invalid-parameter one used by the batch reads.
eOvStatus prv_status_flag(uint8_t *out_flag, uint8_t value) {
    if (!out_flag) return kov_invalid_handle;
    *out_flag = value;
    return kov_ok;
}

} // namespace

// The second argument is ignored; the hub decides from the sensor id and the handle.
bool Ovpub_Accelerometer_IsOwnHandle(int32_t handle, uint32_t) {
    return Ov_ServiceSensorhub_IsOwnHandle(kOvSensorAccelerometer, handle);
}
int32_t Ovpub_Accelerometer_Register(int32_t queue, uint16_t rate_hz) {
    return prv_register(kOvSensorAccelerometer, queue, rate_hz);
}
eOvStatus Ovpub_Accelerometer_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                        OvSensorReading3 *out_samples) {
    return prv_axes(kOvSensorAccelerometer, kAccelerometerScale, handle, count, out_count,
                    out_samples);
}
eOvStatus Ovpub_Accelerometer_Unregister(int32_t handle) {
    return Ov_ServiceSensorhub_Close(kOvSensorAccelerometer, handle);
}
// Start and stop act on the sensor kind and ignore the handle, here and for the gyroscope and the
// orientation sensor. Only closing, reading and the ownership test pass the handle to the hub.
eOvStatus Ovpub_Accelerometer_Start(int32_t) {
    return Ov_ServiceSensorhub_Start(kOvSensorAccelerometer);
}
eOvStatus Ovpub_Accelerometer_Stop(int32_t) {
    return Ov_ServiceSensorhub_Stop(kOvSensorAccelerometer);
}
uint32_t Ovpub_Accelerometer_GetSamplePeriod() {
    return Ov_ServiceSensorhub_GetSamplePeriod(kOvSensorAccelerometer, nullptr);
}
eOvStatus Ovpub_Accelerometer_GetStatusFlag(uint8_t *out_flag) {
    return prv_status_flag(out_flag, 0);
}
// The settings go to the hub together with the calling process's id, so this must run in the
// context of the app that wants them.
eOvStatus Ovpub_Accelerometer_Configure(uint32_t value1, uint32_t value2) {
    return Ov_ServiceSensorhub_Configure(kOvSensorAccelerometer, Ov_Vos_ProcessGetCurrentId(),
                                         value1, value2);
}

bool Ovpub_Gyroscope_IsOwnHandle(int32_t handle, uint32_t) {
    return Ov_ServiceSensorhub_IsOwnHandle(kOvSensorGyroscope, handle);
}
int32_t Ovpub_Gyroscope_Register(int32_t queue, uint16_t rate_hz) {
    return prv_register(kOvSensorGyroscope, queue, rate_hz);
}
eOvStatus Ovpub_Gyroscope_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                    OvSensorReading3 *out_samples) {
    return prv_axes(kOvSensorGyroscope, kGyroscopeScale, handle, count, out_count, out_samples);
}
eOvStatus Ovpub_Gyroscope_Unregister(int32_t handle) {
    return Ov_ServiceSensorhub_Close(kOvSensorGyroscope, handle);
}
eOvStatus Ovpub_Gyroscope_Start(int32_t) {
    return Ov_ServiceSensorhub_Start(kOvSensorGyroscope);
}
eOvStatus Ovpub_Gyroscope_Stop(int32_t) {
    return Ov_ServiceSensorhub_Stop(kOvSensorGyroscope);
}
uint32_t Ovpub_Gyroscope_GetSamplePeriod() {
    return Ov_ServiceSensorhub_GetSamplePeriod(kOvSensorGyroscope, nullptr);
}
eOvStatus Ovpub_Gyroscope_GetStatusFlag(uint8_t *out_flag) {
    return prv_status_flag(out_flag, 0);
}

bool Ovpub_Orientation_IsOwnHandle(int32_t handle, uint32_t) {
    return Ov_ServiceSensorhub_IsOwnHandle(kOvSensorOrientation, handle);
}
int32_t Ovpub_Orientation_Register(int32_t queue, uint16_t rate_hz) {
    return prv_register(kOvSensorOrientation, queue, rate_hz);
}
eOvStatus Ovpub_Orientation_ReadBatch(int32_t handle, uint32_t count, uint32_t *out_count,
                                      OvSensorReading4 *out_samples) {
    // Same order as for the three-axis sensors: the output is checked first, then the batch helper
    // checks the count and reads the hub. This sensor has its own loop because a sample carries
    // four components in another layout.
    if (!out_samples) return kov_invalid_param;
    OvSensorSampleBatch batch;
    eOvStatus status = prv_batch(kOvSensorOrientation, handle, count, out_count, &batch);
    if (status != kov_ok) return status;
    for (uint32_t i = 0; i < *out_count; i++) {
        const int32_t *q = batch.samples[i].value.quaternion;
        // The hub keeps w first; apps get it last.
        out_samples[i] = {batch.samples[i].timestamp,
                          {q[1] / kQuaternionScale, q[2] / kQuaternionScale,
                           q[3] / kQuaternionScale, q[0] / kQuaternionScale}};
    }
    return kov_ok;
}
eOvStatus Ovpub_Orientation_Unregister(int32_t handle) {
    return Ov_ServiceSensorhub_Close(kOvSensorOrientation, handle);
}
eOvStatus Ovpub_Orientation_Start(int32_t) {
    return Ov_ServiceSensorhub_Start(kOvSensorOrientation);
}
eOvStatus Ovpub_Orientation_Stop(int32_t) {
    return Ov_ServiceSensorhub_Stop(kOvSensorOrientation);
}
uint32_t Ovpub_Orientation_GetSamplePeriod() {
    return Ov_ServiceSensorhub_GetSamplePeriod(kOvSensorOrientation, nullptr);
}
eOvStatus Ovpub_Orientation_GetStatusFlag(uint8_t *out_flag) {
    return prv_status_flag(out_flag, 0);
}

// A fixed answer; registration can still fail, so its result has to be checked as well.
bool Ovpub_Barometer_IsAvailable() {
    return true;
}
int32_t Ovpub_Barometer_Register(int32_t queue) {
    eOvStatus status = Ov_ServiceAlt_RegisterClient(queue, 0);
    return status == kov_ok ? kBarometerHandle : -(int32_t)status;
}
eOvStatus Ovpub_Barometer_Unregister(int32_t) {
    return Ov_ServiceAlt_UnregisterClient();
}
// Nothing has to be requested ahead: the read call fetches the reading from the service itself.
// The call succeeds whether or not a client is registered.
eOvStatus Ovpub_Barometer_RequestReading(int32_t) {
    return kov_ok;
}
eOvStatus Ovpub_Barometer_Read(int32_t, uint32_t *out_time_ms, uint32_t *out_pressure) {
    // Both outs are required, and they are written only after the service has answered, so a
    // failed read leaves them as they were.
    if (!out_time_ms || !out_pressure) return kov_invalid_param;
    sOvAltReading reading;
    eOvStatus status = Ov_ServiceAlt_GetReading(0, &reading);
    if (status != kov_ok) return status;
    *out_time_ms = reading.timestamp;
    *out_pressure = (uint32_t)reading.pressure;
    return kov_ok;
}
eOvStatus Ovpub_Barometer_GetStatusFlag(uint8_t *out_flag) {
    // The barometer reports 1 where the three hub sensors report 0.
    return prv_status_flag(out_flag, 1);
}

// The service's result is returned as it is, without the negated-status step of the other
// registrations. The calls below ignore the handle, since the service takes none.
int32_t Ovpub_BodyPresence_Register(int32_t queue) {
    return Ov_OffWrist_RegisterClient(queue);
}
eOvStatus Ovpub_BodyPresence_Unregister(int32_t) {
    return Ov_OffWrist_UnregisterClient();
}
eOvStatus Ovpub_BodyPresence_Start(int32_t) {
    return Ov_OffWrist_Start();
}
eOvStatus Ovpub_BodyPresence_Stop(int32_t) {
    return Ov_OffWrist_Stop();
}
eOvStatus Ovpub_BodyPresence_GetPresence(uint8_t *out_present) {
    return Ov_OffWrist_GetPresence(out_present);
}

// Zero channels tells apps up front that there is no raw PPG; the calls below fail without
// touching any service.
uint32_t Ovpub_Ppg_GetChannelCount() {
    return 0;
}
int32_t Ovpub_Ppg_Register(int32_t) {
    return kPpgUnavailable;
}
eOvStatus Ovpub_Ppg_Unregister(int32_t) {
    return kov_fail;
}
eOvStatus Ovpub_Ppg_Start(int32_t) {
    return kov_fail;
}
eOvStatus Ovpub_Ppg_Stop(int32_t) {
    return kov_fail;
}
// The buffer is left untouched, so it must not be read after this call.
eOvStatus Ovpub_Ppg_ReadSamples(int32_t, void *, uint32_t) {
    return kov_fail;
}
