// Module "internal/heart-rate-ppg": the raw optical heart-rate signal (green, red and infrared
// channels, transmitted and received values) in batches, over the Sensor base class.
#include <cstddef>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_modules_private.h"
#include "js/runtime/ov_jsapi_sensor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "sysapps/lib/ov_apps_lib_ppg.h"

namespace {

constexpr int32_t kDefaultFrequency = 25;
// Equal to the most samples a message can carry, so by default one full message fills one batch.
constexpr int32_t kDefaultBatch = 25;
// A PPG message carries at most this many samples a channel.
constexpr uint32_t kMaxSamples = 25;
// Also the limit for the channel type in a message, since the type is used directly as an index.
constexpr uint32_t kChannels = 3;
constexpr uint8_t kFlagInvalid = 0x01;
constexpr uint8_t kFlagDiscontinuity = 0x02;

// The order follows the type number in a channel record: type 0 is stored and published as green,
// 1 as red and 2 as ir.
const char *const kChannelNames[kChannels] = {"green", "red", "ir"};

// The message of the PPG library: a header, then one record per channel.
struct PpgHeader {
    uint16_t channel_count;
    uint16_t sample_count;
    uint32_t reserved;
    uint64_t timestamp;
};
// The size is 25 * 4 + 25 * 4 + 4 + 1 + 3 = 208 bytes. Messages are copied straight into these
// structs, so the asserts below stop the build if the layout drifts from the library's.
struct PpgChannelRecord {
    uint32_t transmitted[kMaxSamples];
    uint32_t received[kMaxSamples];
    int32_t type;
    uint8_t flags;
    uint8_t reserved[3];
};
static_assert(sizeof(PpgHeader) == kOvLibPpgHeaderBytes, "the header is 16 bytes");
static_assert(sizeof(PpgChannelRecord) == kOvLibPpgChannelBytes, "a channel is 208 bytes");

struct PpgChannelSample {
    uint32_t transmitted;
    uint32_t received;
    uint8_t flags;
};
// One moment across all channels, the form the base class is given. The library's message is
// ordered the other way, by channel first.
struct PpgSample {
    float timestamp;
    PpgChannelSample channel[kChannels];
};

// The base has to come first, as the base class hands back a tOvJsSensor pointer that is cast to
// this type.
struct PpgSensor {
    tOvJsSensor base;
    uint8_t has_reading;
};

// The native record of a channel object: flags accumulated over one batch.
struct PpgChannel {
    uint8_t invalid;
    uint8_t discontinuity;
};

void prv_channel_free(void *native) {
    Ov_Tolvaport_Free(native);
}
// The address of this record doubles as a type tag: prv_channel accepts an object only if its
// native pointer was set with it. It also names the function that frees the record when the object
// is collected.
const quoll_object_native_info_t kChannelInfo = {prv_channel_free};

PpgChannel *prv_channel(quoll_value_t object) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(object, &native, &kChannelInfo)) return nullptr;
    return (PpgChannel *)native;
}

// ---- operation table

bool prv_op_start(tOvJsSensor *) {
    // The sensor's frequency is not passed on; the library sets the pace of the signal.
    return Ov_Tolvaport_Ppg_Start();
}

void prv_op_stop(tOvJsSensor *sensor) {
    // All sensors of the kind share one library subscription, so stopping one must not cut off the
    // others.
    Ov_JsAPI_Sensor_StopWhenLast(sensor, Ov_Tolvaport_Ppg_Stop);
}

void prv_copy(const uint8_t *first, quoll_value_t readings, uint32_t start, uint32_t n) {
    Ov_JsAPI_Sensor_CopySamples(first + offsetof(PpgSample, timestamp), sizeof(PpgSample),
                                "timestamp", readings, start, n);
    for (uint32_t c = 0; c < kChannels; c++) {
        quoll_value_t channel = Ov_JsAPI_GetNamed(readings, kChannelNames[c]);
        // For red, c is 1 and the offset is 4 + 12 = 16: tx is read at byte 16 and rx at byte 20,
        // each stepping by the size of a whole PpgSample.
        size_t at = offsetof(PpgSample, channel) + c * sizeof(PpgChannelSample);
        Ov_JsAPI_Sensor_CopySamples(first + at + offsetof(PpgChannelSample, transmitted),
                                    sizeof(PpgSample), "tx", channel, start, n);
        Ov_JsAPI_Sensor_CopySamples(first + at + offsetof(PpgChannelSample, received),
                                    sizeof(PpgSample), "rx", channel, start, n);
        quoll_release_value(channel);
    }
}

// The channel flags accumulate over the samples of one batch.
void prv_set_latest(tOvJsSensor *sensor, const uint8_t *bytes) {
    PpgSample sample;
    memcpy(&sample, bytes, sizeof sample);
    // The flags are kept on the channel objects of the current readings, so without readings there
    // is nothing to mark.
    for (uint32_t c = 0; c < kChannels && !quoll_value_is_undefined(sensor->readings); c++) {
        quoll_value_t object = Ov_JsAPI_GetNamed(sensor->readings, kChannelNames[c]);
        PpgChannel *channel = prv_channel(object);
        if (channel != nullptr) {
            // Flags are only set here, never cleared. One bad sample marks the batch, and a clean
            // start comes with new channel objects, whose record begins at zero.
            if (sample.channel[c].flags & kFlagInvalid) channel->invalid = 1;
            if (sample.channel[c].flags & kFlagDiscontinuity) channel->discontinuity = 1;
        }
        quoll_release_value(object);
    }
    ((PpgSensor *)sensor)->has_reading = 1;
}

quoll_value_t prv_make_readings(tOvJsSensor *sensor) {
    quoll_value_t readings = quoll_create_object();
    for (uint32_t c = 0; c < kChannels; c++) {
        // Channels are built through their registered class, not as plain objects, because the
        // flags need the native record that the constructor attaches.
        quoll_value_t channel = Ov_JsAPI_ConstructRegistryClass("HeartRatePPGChannel", nullptr, 0);
        // A channel that cannot be built is reported and left out while the others go on;
        // prv_set_latest skips a missing one.
        if (quoll_value_is_error(channel)) {
            Ov_JsAPI_PrintUnhandled(channel);
            continue;
        }
        Ov_JsAPI_Sensor_MakeArray(sensor, channel, "rx");
        Ov_JsAPI_Sensor_MakeArray(sensor, channel, "tx");
        Ov_JsAPI_DefineReadOnly(readings, kChannelNames[c], channel);
        quoll_release_value(channel);
    }
    Ov_JsAPI_Sensor_MakeArray(sensor, readings, "timestamp");
    return readings;
}

// Unlike the motion sensors, the payload here is the sample itself, always exactly one. A full
// message of 25 samples therefore leads to 25 calls.
bool prv_op_message(tOvJsSensor *sensor, const void *payload) {
    if (payload == nullptr) return false;
    Ov_JsAPI_Sensor_Deliver(sensor, 1, (const uint8_t *)payload, sizeof(PpgSample), prv_copy,
                            prv_set_latest, prv_make_readings);
    return true;
}

const tOvJsSensorOps kOps = {kOvJsSensorPpg, prv_op_start, prv_op_stop, prv_op_message};
// Without the raw-PPG permission the sensor cannot start and is never given a sample. The
// signal comes only in batches; the readings exist from the start.
const tOvJsSensorClass kClass = {
    .name = "HrmPPGSensor",
    .size = sizeof(PpgSensor),
    .ops = &kOps,
    .permission = kOvJsPermRawPpg,
    .takes_options = true,
    .frequency = kDefaultFrequency,
    .batch = kDefaultBatch,
    .zero_batch_error = "HR PPG expects the sensor batch option to be greater than 0",
    .make_readings = prv_make_readings,
    .readings_always = true,
};

// Fits the library's callback signature. The same function and null context must be given when
// unregistering.
void prv_on_hrm_ppg_msg(const void *block, void *) {
    Ov_Tolvaport_Ppg_OnMessage(block);
}

// ---- classes

quoll_value_t prv_channel_constructor(const quoll_value_t, const quoll_value_t self,
                                      const quoll_value_t[], const uint32_t) {
    // A second call on the same object does nothing; attaching another record would lose track of
    // the first.
    if (!quoll_value_is_object(self) || prv_channel(self) != nullptr)
        return quoll_create_undefined();
    PpgChannel *channel = (PpgChannel *)Ov_Tolvaport_Malloc(sizeof(PpgChannel));
    if (channel == nullptr) return Ov_JsAPI_Error_OutOfMemory("Couldn't create HrmPPGChannel");
    *channel = PpgChannel{};
    // From here on the object owns the record, and prv_channel_free releases it.
    quoll_set_object_native_pointer(self, channel, &kChannelInfo);
    return quoll_create_undefined();
}

quoll_value_t prv_get_invalid(const quoll_value_t, const quoll_value_t self, const quoll_value_t[],
                              const uint32_t) {
    PpgChannel *channel = prv_channel(self);
    // On an object that is no channel the getter yields undefined, not an error.
    return channel ? quoll_create_boolean(channel->invalid != 0) : quoll_create_undefined();
}

quoll_value_t prv_get_discontinuity(const quoll_value_t, const quoll_value_t self,
                                    const quoll_value_t[], const uint32_t) {
    PpgChannel *channel = prv_channel(self);
    return channel ? quoll_create_boolean(channel->discontinuity != 0) : quoll_create_undefined();
}

quoll_value_t prv_sensor_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t args[], const uint32_t count) {
    return Ov_JsAPI_Sensor_Construct(self, args, count, &kClass);
}

quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t self,
                                     const quoll_value_t[], const uint32_t) {
    Ov_JsAPI_Sensor_DefineDefault(self, "HeartRatePPGSensor");
    return quoll_create_undefined();
}

} // namespace

void Ov_JsAPI_Ppg_Init() {
    // Registered under the name prv_make_readings asks for, so this has to happen before a sensor
    // is constructed.
    quoll_value_t channel_proto =
        Ov_JsAPI_DefineRegistryClass("HeartRatePPGChannel", prv_channel_constructor);
    Ov_JsAPI_DefineAccessor(channel_proto, "invalid", prv_get_invalid, nullptr);
    Ov_JsAPI_DefineAccessor(channel_proto, "discontinuity", prv_get_discontinuity, nullptr);
    quoll_release_value(channel_proto);
    quoll_value_t proto =
        Ov_JsAPI_Sensor_DefineClasses("HeartRatePPGModule", prv_module_constructor,
                                      "HeartRatePPGSensor", prv_sensor_constructor, nullptr);
    quoll_release_value(proto);
}

void Ov_JsAPI_Ppg_Deinit() {}

quoll_value_t Ov_JsAPI_Ppg_Get() {
    // A missing permission is only reported here and the module is still handed out; the refusal
    // itself sits in the sensor class, through its permission entry.
    if (!Ov_Tolvaport_HasPermission(kOvJsPermRawPpg)) Ov_JsAPI_ReportNoPermission("heart rate ppg");
    return Ov_JsAPI_ConstructRegistryClass("HeartRatePPGModule", nullptr, 0);
}

// A watch without the optical sensor refuses the subscription: the start is then reported as
// refused instead of ending the app.
bool Ov_Tolvaport_Ppg_Start() {
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return false;
    eOvStatus status = Ovapps_Lib_PpgInit(app, Ovapps_Lib_PpgGetChannelCount());
    // An app that started before keeps its library member.
    if (status != kov_ok && status != kOvLibPpgInitialisedAlready) return false;
    // The callback goes in before the subscription, so the first message already has a receiver.
    if (Ovapps_Lib_PpgRegisterCallback(app, prv_on_hrm_ppg_msg, nullptr, false) != kov_ok)
        return false;
    // A refused subscription takes the callback out again; otherwise it would stay behind although
    // the start reports failure.
    if (Ovapps_Lib_PpgRegister(app) != kov_ok) {
        (void)Ovapps_Lib_PpgUnregisterCallback(app, prv_on_hrm_ppg_msg, nullptr);
        return false;
    }
    return true;
}

void Ov_Tolvaport_Ppg_Stop() {
    // Stop undoes the callback and the subscription but not the library's initialisation, which is
    // why a later start has to accept the already-initialised status.
    AppCommon *app = Ov_Tolvaport_GetApp();
    if (app == nullptr) return;
    (void)Ovapps_Lib_PpgUnregisterCallback(app, prv_on_hrm_ppg_msg, nullptr);
    (void)Ovapps_Lib_PpgUnregister(app);
}

void Ov_Tolvaport_Ppg_OnMessage(const void *block) {
    if (block == nullptr) return;
    PpgHeader header;
    memcpy(&header, block, sizeof header);
    if (header.sample_count == 0) return;
    // The record arrays hold 25 entries each, so a larger count in the header must not be used as
    // the loop limit.
    uint32_t samples = header.sample_count < kMaxSamples ? header.sample_count : kMaxSamples;
    const uint8_t *records = (const uint8_t *)block + sizeof(PpgHeader);
    // Zeroed once for the whole message, so a channel the message does not carry reads as 0 with
    // no flags in every sample.
    PpgSample sample = {};
    // All samples of a message carry this one timestamp.
    sample.timestamp = (float)header.timestamp;
    // Turns the layout around: the message holds a run of values for each channel, while each
    // dispatch needs one value from every channel.
    for (uint32_t s = 0; s < samples; s++) {
        for (uint32_t c = 0; c < header.channel_count; c++) {
            PpgChannelRecord record;
            // Record c begins at byte 16 + c * 208 of the message, so the third is at 432. Copying
            // it out avoids relying on the alignment of the block.
            memcpy(&record, records + c * sizeof record, sizeof record);
            // A channel of a type this sensor does not know is left out.
            if (record.type < 0 || record.type >= (int32_t)kChannels) continue;
            PpgChannelSample *slot = &sample.channel[record.type];
            slot->transmitted = record.transmitted[s];
            slot->received = record.received[s];
            // Flags belong to the whole record, so every sample of the message gets the same ones;
            // other bits are masked off.
            slot->flags = record.flags & (kFlagInvalid | kFlagDiscontinuity);
        }
        // The sample is a local that the next round overwrites, so receivers must copy what they
        // need before the dispatch returns.
        Ov_JsAPI_Sensor_Dispatch(kOvJsSensorPpg, &sample);
    }
}
