// Simulated sensor hub: motion samples pushed by the control peer wait in a batch per sensor
// until the app that opened the sensor reads them.
#include "host/sim/ov_service_sensorhub.h"

#include <cstring>

#include "host/sim/ov_sim_notify_private.h"
#include "vos/ov_assert.h"
#include "vos/ov_handle.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr int kHandleSlots = 128;
constexpr uint8_t kHandleType = 0;

struct sSensor {
    int16_t message_class;
    sOvVosMutex mutex; // "shubmtx": guards the batch
    uint32_t rate_hz;
    int32_t client_queue; // 0 or less: no client
    OvSensorSampleBatch batch;
    // The client was not told of pending samples (its queue was full): the next push tells it.
    bool notice_owed;
};

sSensor s_sensors[kOvSensorCount] = {
    {kov_msg_accelerometer, {}, 0, 0, {}, false},
    {kov_msg_gyroscope, {}, 0, 0, {}, false},
    {kov_msg_orientation, {}, 0, 0, {}, false},
};
sOvHandleSlot s_slots[kHandleSlots];
sOvHandleTable s_handles;
bool s_initialised;
int32_t s_control_queue;

sSensor *prv_sensor(uint32_t sensor) {
    return sensor < kOvSensorCount ? &s_sensors[sensor] : nullptr;
}

// Runs when the handle goes, by a close or by the clean-up of an app that ended without
// closing: the sensor is free for the next client either way.
uint32_t prv_on_handle_deleted(void *resource) {
    auto *s = (sSensor *)resource;
    s->client_queue = 0;
    return kov_ok;
}

} // namespace

void Ov_ServiceSensorhub_Init() {
    if (!s_initialised) {
        OV_ASSERT_FATAL(Ov_Handle_Init(&s_handles, s_slots, kHandleSlots, kHandleSlots,
                                       kHandleSlots, 0, "SmSnsHb") == kov_ok);
        for (sSensor &sensor : s_sensors)
            OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&sensor.mutex, "shubmtx") == kov_ok);
        s_initialised = true;
    }
    for (sSensor &sensor : s_sensors) sensor.client_queue = 0;
}

eOvStatus Ov_ServiceSensorhub_Open(uint32_t sensor, int32_t client_queue, uint16_t rate_hz,
                                   int32_t *out_handle) {
    sSensor *s = prv_sensor(sensor);
    if (!s || !out_handle) return kov_invalid_param;
    if (s->client_queue > 0) return kOvSensorhubHasClient;
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    tOvHandle handle =
        Ov_Handle_Create(&s_handles, s, caller, kHandleType, 0, prv_on_handle_deleted);
    if (handle <= 0) return kov_no_mem;
    s->client_queue = client_queue;
    s->rate_hz = rate_hz;
    *out_handle = handle;
    return kov_ok;
}

bool Ov_ServiceSensorhub_IsOwnHandle(uint32_t sensor, int32_t handle) {
    sSensor *s = prv_sensor(sensor);
    if (!s || !s_initialised) return false;
    uint32_t caller = Ov_Vos_ProcessGetCurrentId();
    return Ov_Handle_GetResource(&s_handles, handle, caller, kHandleType) == s &&
           Ov_Handle_GetOwner(&s_handles, handle) == caller;
}

eOvStatus Ov_ServiceSensorhub_Close(uint32_t sensor, int32_t handle) {
    sSensor *s = prv_sensor(sensor);
    if (!s) return kov_invalid_param;
    // Only the process that opened the sensor may end its subscription.
    if (s->client_queue <= 0 || !Ov_ServiceSensorhub_IsOwnHandle(sensor, handle))
        return kov_invalid_handle;
    return Ov_Handle_Delete(&s_handles, handle, Ov_Vos_ProcessGetCurrentId());
}

uint32_t Ov_ServiceSensorhub_GetSamplePeriod(uint32_t sensor, uint32_t *out_remainder) {
    sSensor *s = prv_sensor(sensor);
    uint32_t rate = s ? s->rate_hz : 0;
    if (out_remainder) *out_remainder = rate ? 1000000 % rate : 0;
    return rate ? 1000000 / rate : 0;
}

eOvStatus Ov_ServiceSensorhub_Start(uint32_t sensor) {
    sSensor *s = prv_sensor(sensor);
    if (!s) return kov_invalid_param;
    Ov_Vos_MutexLock(&s->mutex, kOvVosWaitForever);
    s->batch.count = 0;
    s->batch.newest = 0;
    s->notice_owed = false;
    Ov_Vos_MutexUnlock(&s->mutex);
    uint32_t rate = s->rate_hz;
    Ov_SimNotify_ToControl(s_control_queue, s->message_class, kOvSensorNoticeStart, &rate,
                           sizeof rate);
    return kov_ok;
}

eOvStatus Ov_ServiceSensorhub_Stop(uint32_t sensor) {
    sSensor *s = prv_sensor(sensor);
    if (!s) return kov_invalid_param;
    Ov_SimNotify_ToControl(s_control_queue, s->message_class, kOvSensorNoticeStop, nullptr, 0);
    return kov_ok;
}

eOvStatus Ov_ServiceSensorhub_ReadSamples(uint32_t sensor, OvSensorSampleBatch *out_batch,
                                          int32_t handle) {
    sSensor *s = prv_sensor(sensor);
    if (!s || !out_batch) return kov_invalid_param;
    // The samples belong to the app that opened the sensor.
    if (!Ov_ServiceSensorhub_IsOwnHandle(sensor, handle)) return kov_invalid_handle;
    Ov_Vos_MutexLock(&s->mutex, kOvVosWaitForever);
    eOvStatus status = kov_invalid_handle;
    if (s->batch.count > 0) {
        *out_batch = s->batch;
        memset(&s->batch, 0, sizeof s->batch);
        s->notice_owed = false;
        status = kov_ok;
    }
    Ov_Vos_MutexUnlock(&s->mutex);
    return status;
}

eOvStatus Ov_ServiceSensorhub_PushSamples(uint32_t sensor, const OvSensorSampleBatch *batch) {
    sSensor *s = prv_sensor(sensor);
    if (!s || !batch) return kov_invalid_param;
    Ov_Vos_MutexLock(&s->mutex, kOvVosWaitForever);
    bool fits = (uint32_t)s->batch.count + batch->count <= kOvSensorBatchMax;
    if (fits) {
        memcpy(&s->batch.samples[s->batch.count], batch->samples,
               batch->count * sizeof(OvSensorSample));
        s->batch.count = (uint8_t)(s->batch.count + batch->count);
        if (batch->newest > s->batch.newest) s->batch.newest = batch->newest;
    }
    int32_t client = s->client_queue;
    // A refused push still brings a notice the client was owed: without it a full batch that
    // nobody announced would stay full.
    bool tell = client > 0 && (fits || s->notice_owed);
    Ov_Vos_MutexUnlock(&s->mutex);
    eOvStatus stored = fits ? kov_ok : kOvSensorhubBatchFull;
    if (!tell) return stored;
    // The samples are stored whatever the post answers: a producer told of a failure would push
    // them again. A notice the client's full queue refused is owed until the next push.
    eOvStatus posted =
        Ov_SimNotify_ToClient(client, s->message_class, kOvSensorNoticeSamples, 0, nullptr, 0);
    Ov_Vos_MutexLock(&s->mutex, kOvVosWaitForever);
    s->notice_owed = posted != kov_ok && s->batch.count > 0;
    Ov_Vos_MutexUnlock(&s->mutex);
    return stored;
}

eOvStatus Ov_ServiceSensorhub_RegisterSimControlQueue(int32_t queue) {
    s_control_queue = queue;
    return kov_ok;
}

eOvStatus Ov_ServiceSensorhub_QueryStatus(uint8_t *out_flag) {
    if (!out_flag) return kov_invalid_handle;
    *out_flag = 0;
    return kov_ok;
}

eOvStatus Ov_ServiceSensorhub_Configure(uint32_t, uint32_t, uint32_t, uint32_t) {
    return kov_ok;
}
