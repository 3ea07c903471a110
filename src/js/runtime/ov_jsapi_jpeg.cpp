// Module "jpeg": converts a JPEG file (typically one the app received through its file-transfer
// inbox) into the toolkit's texture file with RGB565 pixels. decodeSync converts at once;
// decode takes one minimum coded unit per continuation message on the app's own queue, so the
// app stays responsive. Both read and write only inside the app's own folders, and both decode
// into a temporary file beside the destination that replaces it only once the image is whole.
#include "js/runtime/ov_jsapi_jpeg_private.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "gui/ov_gui_app_common.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_fs_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "toolkit/cache/load_cache_picojpeg.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

namespace {

// The decoder asks for its context size; the rest is room the decoder's callers keep beside it.
constexpr size_t kContextExtra = 80;
// The temporary file a decode writes before it replaces the destination.
constexpr const char *kTempSuffix = ".decoding";

struct Options {
    bool remove_source;
    bool overwrite;
};

// A running decode: it lives in its continuation messages until its promise is settled.
struct tOvJsJpegJob {
    tOvJsJpegJob *next;
    quoll_value_t promise;
    void *context;
    char *source;
    char *destination;
    char *temporary;
    uint8_t remove_source;
};

struct JpegState {
    quoll_value_t module;
    tOvJsJpegJob *jobs;
};

JpegState *prv_state() {
    return (JpegState *)Ov_JsAPI_StateGet(kOvJsStateJpeg);
}

// The text of a path argument (any value, converted with ToString).
bool prv_path_arg(quoll_value_t value, std::string *out, quoll_value_t *error) {
    quoll_value_t text = quoll_value_to_string(value);
    if (quoll_value_is_error(text)) {
        *error = text;
        return false;
    }
    uint32_t size = quoll_get_utf8_string_size(text);
    out->assign(size, '\0');
    if (size > 0) quoll_string_to_utf8_char_buffer(text, (uint8_t *)out->data(), size);
    quoll_release_value(text);
    return true;
}

// Ov_JsAPI_Jpeg_ParseOptions: `delete` and `overwrite` of an options object, each undefined or
// a Boolean; any other options value means both false.
bool prv_parse_options(quoll_value_t options, Options *out, quoll_value_t *error) {
    *out = Options{false, false};
    if (!quoll_value_is_object(options)) return true;
    const struct {
        const char *name;
        bool *flag;
        const char *message;
    } rows[] = {{"delete", &out->remove_source, "delete option needs to be true or false"},
                {"overwrite", &out->overwrite, "overwrite option needs to be true or false"}};
    for (const auto &row : rows) {
        quoll_value_t value = Ov_JsAPI_GetNamed(options, row.name);
        if (quoll_value_is_error(value)) {
            *error = value;
            return false;
        }
        bool ok = quoll_value_is_undefined(value) || quoll_value_is_boolean(value);
        if (ok && quoll_value_is_boolean(value)) *row.flag = quoll_get_boolean_value(value);
        quoll_release_value(value);
        if (!ok) {
            *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s", row.message);
            return false;
        }
    }
    return true;
}

// The checks before a decode: both paths inside the app's folders (the destination in its
// private data), a destination that exists only with `overwrite`, and room for the temporary
// name. The destination is not touched here: it is replaced only after a successful decode.
bool prv_check_paths(const std::string &source, const std::string &destination,
                     const Options &options, std::string *temporary, quoll_value_t *error) {
    if (source.empty() || source.size() >= kOvJsFsPathSize ||
        !Ov_Tolvaport_Fs_IsAppPath(source.c_str(), true)) {
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't decode %s", source.c_str());
        return false;
    }
    *temporary = destination + kTempSuffix;
    if (destination.empty() || temporary->size() >= kOvJsFsPathSize ||
        !Ov_Tolvaport_Fs_IsAppPath(destination.c_str(), false)) {
        *error = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON,
                                       "Failed to decode: %s, destination is not a file of the app",
                                       destination.c_str());
        return false;
    }
    OvFileStat status = {};
    if (!options.overwrite && Ov_Tolvaport_Fs_Stat(destination.c_str(), &status) == 0) {
        *error = Ov_JsAPI_Error_Create(
            QUOLL_ERROR_COMMON, "Failed to decode: %s, overwrite option false and file exists",
            destination.c_str());
        return false;
    }
    // A temporary file left by an interrupted decode goes first.
    Ov_Tolvaport_Fs_Remove(temporary->c_str());
    return true;
}

// Whether two paths name the same file (removing the source must not remove the new image).
bool prv_same_file(const char *a, const char *b) {
    char first[kOvJsFsPathSize], second[kOvJsFsPathSize];
    return Ovpub_File_realpath(a, first, sizeof first) == 0 &&
           Ovpub_File_realpath(b, second, sizeof second) == 0 && strcmp(first, second) == 0;
}

// Puts the finished temporary file in the destination's place.
bool prv_replace(const char *temporary, const char *destination) {
    if (Ov_Tolvaport_Fs_Rename(temporary, destination) == 0) return true;
    OV_LOGE("Couldn't move the decoded image to %s", destination);
    Ov_Tolvaport_Fs_Remove(temporary);
    return false;
}

char *prv_copy_text(const std::string &text) {
    char *copy = (char *)Ov_Tolvaport_Malloc(text.size() + 1);
    if (copy) memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

quoll_value_t prv_decode_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    if (count < 2) return Ov_JsAPI_Error_NotEnoughArguments();
    std::string source, destination, temporary;
    quoll_value_t error;
    if (!prv_path_arg(args[0], &source, &error) || !prv_path_arg(args[1], &destination, &error))
        return error;
    Options options;
    if (!prv_parse_options(count > 2 ? args[2] : quoll_create_undefined(), &options, &error))
        return error;
    if (!prv_check_paths(source, destination, options, &temporary, &error)) return error;
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    int status = instance ? jpeg_convert_file(instance, source.c_str(), temporary.c_str()) : -1;
    bool decoded = status == 0 && prv_replace(temporary.c_str(), destination.c_str());
    if (!decoded) {
        Ov_Tolvaport_Fs_Remove(temporary.c_str());
        // Older apps learn of a failed decode only from the missing file.
        if (!Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_3_0_0))
            return quoll_create_undefined();
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't decode %s", source.c_str());
    }
    if (options.remove_source && !prv_same_file(source.c_str(), destination.c_str()) &&
        Ov_Tolvaport_Fs_Remove(source.c_str()) < 0)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't delete file: %s",
                                     source.c_str());
    return quoll_create_undefined();
}

void prv_job_free(JpegState *state, tOvJsJpegJob *job) {
    for (tOvJsJpegJob **link = &state->jobs; *link; link = &(*link)->next) {
        if (*link != job) continue;
        *link = job->next;
        break;
    }
    quoll_release_value(job->promise);
    Ov_Tolvaport_Free(job->context);
    Ov_Tolvaport_Free(job->source);
    Ov_Tolvaport_Free(job->destination);
    Ov_Tolvaport_Free(job->temporary);
    Ov_Tolvaport_Free(job);
}

void prv_job_settle(JpegState *state, tOvJsJpegJob *job, quoll_value_t value) {
    bool failed = quoll_value_is_error(value);
    quoll_value_t payload = failed ? quoll_get_value_from_error(value, true) : value;
    quoll_release_value(quoll_resolve_or_reject_promise(job->promise, payload, !failed));
    quoll_release_value(payload);
    prv_job_free(state, job);
}

// Ov_Tolvaport_RegisterJpegDecodeCallback: the continuation message carries the job.
bool prv_post(tOvJsJpegJob *job) {
    AppCommon *app = Ov_Tolvaport_GetApp();
    eOvStatus status =
        app ? Ov_Vos_MsgQueueSend(app->queue, kov_msg_js_jpeg, kOvJsJpegContinueSubtype,
                                  Ov_Vos_TimeGetMs(), &job, sizeof job)
            : kov_fail;
    if (status != kov_ok) {
        OV_LOGE("Ov_Tolvaport_RegisterJpegDecodeCallback failed to register chunked decode: "
                "status=%d",
                (int)status);
        return false;
    }
    return true;
}

// Ov_JsAPI_Jpeg_HandleStep: a further continuation, completion, or rejection.
void prv_handle_step(JpegState *state, tOvJsJpegJob *job, int status) {
    if (status == kJpegMore) {
        if (prv_post(job)) return;
        Ov_Tolvaport_Fs_Remove(job->temporary);
        prv_job_settle(
            state, job,
            Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON,
                                  "Internal Error: Couldn't decode %s. Failed to continue decode.",
                                  job->source));
        return;
    }
    if (status != 0 || !prv_replace(job->temporary, job->destination)) {
        Ov_Tolvaport_Fs_Remove(job->temporary);
        prv_job_settle(state, job,
                       Ov_JsAPI_Error_Create(
                           QUOLL_ERROR_COMMON,
                           "Internal Error: Couldn't decode %s. pjpeg bad status.", job->source));
        return;
    }
    if (job->remove_source && !prv_same_file(job->source, job->destination) &&
        Ov_Tolvaport_Fs_Remove(job->source) < 0) {
        prv_job_settle(state, job,
                       Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON,
                                             "Couldn't decode %s. Failed to delete jpeg.",
                                             job->source));
        return;
    }
    prv_job_settle(state, job, quoll_create_undefined());
}

quoll_value_t prv_decode(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                         const uint32_t count) {
    if (count < 2) return Ov_JsAPI_Error_NotEnoughArguments();
    std::string source, destination, temporary;
    quoll_value_t error;
    if (!prv_path_arg(args[0], &source, &error) || !prv_path_arg(args[1], &destination, &error))
        return error;
    Options options;
    if (!prv_parse_options(count > 2 ? args[2] : quoll_create_undefined(), &options, &error))
        return error;
    quoll_value_t promise = quoll_create_promise();
    if (quoll_value_is_error(promise)) return promise;
    JpegState *state = prv_state();
    tOvJsJpegJob *job = (tOvJsJpegJob *)Ov_Tolvaport_Malloc(sizeof *job);
    if (job == nullptr) {
        quoll_release_value(promise);
        return Ov_JsAPI_Error_OutOfMemory("Could not allocate JPEG job.");
    }
    memset(job, 0, sizeof *job);
    job->promise = quoll_acquire_value(promise);
    job->next = state->jobs;
    state->jobs = job;
    if (!prv_check_paths(source, destination, options, &temporary, &error)) {
        prv_job_settle(state, job, error);
        return promise;
    }
    job->source = prv_copy_text(source);
    job->destination = prv_copy_text(destination);
    job->temporary = prv_copy_text(temporary);
    job->remove_source = options.remove_source ? 1 : 0;
    job->context = Ov_Tolvaport_Malloc(jpeg_context_size() + kContextExtra);
    GravuInstance *instance = Ov_JContext_GetGlueContext();
    if (!job->source || !job->destination || !job->temporary || !job->context || !instance) {
        prv_job_settle(state, job,
                       Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON,
                                             "Internal Error: Could not allocate JPEG context."));
        return promise;
    }
    prv_handle_step(state, job,
                    jpeg_convert_begin(job->context, instance, job->source, job->temporary));
    return promise;
}

} // namespace

void Ov_JsAPI_Jpeg_Init() {
    JpegState *state = (JpegState *)Ov_JsAPI_StateAlloc(kOvJsStateJpeg, sizeof(JpegState));
    state->module = quoll_create_undefined();
    state->jobs = nullptr;
    quoll_value_t proto = Ov_JsAPI_DefineRegistryClass("JpegModule", Ov_JsAPI_NoConstructor);
    Ov_JsAPI_DefineFunction(proto, "decodeSync", prv_decode_sync);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0))
        Ov_JsAPI_DefineFunction(proto, "decode", prv_decode);
    quoll_release_value(proto);
}

void Ov_JsAPI_Jpeg_Deinit() {
    JpegState *state = prv_state();
    if (state == nullptr) return;
    // Decodes still running end with the app; their temporary files go with them.
    while (state->jobs) {
        tOvJsJpegJob *job = state->jobs;
        if (job->temporary) Ov_Tolvaport_Fs_Remove(job->temporary);
        prv_job_free(state, job);
    }
    quoll_release_value(state->module);
    Ov_JsAPI_StateFree(kOvJsStateJpeg);
}

quoll_value_t Ov_JsAPI_Jpeg_Get() {
    JpegState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("JpegModule", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        state->module = module;
    }
    return quoll_acquire_value(state->module);
}

void Ov_JsAPI_Jpeg_OnContinue(const void *payload) {
    OV_ASSERT_FATAL(payload != nullptr);
    JpegState *state = prv_state();
    if (state == nullptr) return;
    tOvJsJpegJob *job = nullptr;
    memcpy(&job, payload, sizeof job);
    // Only a job of this app that is still running is stepped.
    tOvJsJpegJob *known = state->jobs;
    while (known && known != job) known = known->next;
    if (known == nullptr) {
        OV_LOGE("Ignored the continuation of a JPEG decode that is not running");
        return;
    }
    prv_handle_step(state, job, jpeg_convert_step(job->context));
}
