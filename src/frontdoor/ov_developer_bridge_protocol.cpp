// Developer bridge protocol: the host's requests (handshake, sideload install, launch, screenshot,
// evaluation, app contents, heap snapshot), the streams the simulator sends back as "io.write"
// requests, its console and lifecycle notifications, and the raw screenshot file.
//
// Everything here runs on the "DeveloperBridge" thread, inside the handlers of the connection's
// JSON-RPC endpoint or when the thread takes a message from "DBridge". Params are read with the
// connection's current value getter (JSON, or CBOR after the host switched), so every method
// reads both; replies are always JSON text.
#include "frontdoor/ov_developer_bridge_protocol_private.h"

#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "appmgmt/net/ovpub_system.h"
#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_app_asset_manifest.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "gui/ov_gui_app_launcher.h"
#include "gui/ov_wm.h"
#include "host/ov_service_sdl.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ovsys_js_repl.h"
#include "services/ov_service_display.h"
#include "util/ovutil_base64.h"
#include "util/ovutil_cbor.h"
#include "util/ovutil_json.h"
#include "util/ovutil_json_writer.h"
#include "util/ovutil_uuid.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"

// One open sideload stream.
struct OvDevBridgeInstallStream {
    OvDevBridgeInstallStream *next;
    int32_t id;
    FILE *file; // null once closed
    char path[48];
    uint8_t finalizing; // "app.install.stream.finalize" has closed the file: the install owns it
    uint8_t no_space;   // a write found the device full: the staged bundle is not whole
};

// One finalize in progress.
struct OvDevBridgeInstallJob {
    uint32_t generation;
    char *request_id; // a copy of the finalize request's id text
    OvDevBridgeInstallStream *stream;
    OvAppBundle bundle;
    uint8_t done;      // the install succeeded
    const char *error; // the message of a failure (a static text or message below), or null
    char message[kOvDevBridgeErrorTextSize];
};

namespace {

constexpr int32_t kInvalidParams = kov_jsonrpc_invalid_params;
constexpr int32_t kMethodNotFound = kov_jsonrpc_method_not_found;
constexpr int32_t kInternalError = kov_jsonrpc_internal_error;
constexpr int32_t kAppError = -1; // an application failure, answered with a message of its own

constexpr const char *kStagingPrefix = "/system/staging/app_install.tmp";
constexpr const char *kScreenshotPath = "bridge_screenshot.dat";
constexpr const char *kHeapSnapshotPathFormat = "/system/apps/%u/assets/cache/heapsnapshot.cbor";
constexpr const char *kVersionSuffix = "-sim-d2b0f0bc9f";
constexpr uint32_t kJsMajorVersion = 35;

// Buffers of the params members; a longer value does not read.
constexpr uint32_t kStreamTextSize = 16;
constexpr uint32_t kWriteStreamTextSize = 8;
constexpr uint32_t kEncodingSize = 8;
constexpr uint32_t kBundleKindSize = 16;
constexpr uint32_t kComponentSize = 10;
constexpr uint32_t kLaunchUuidSize = 38;
constexpr uint32_t kListUuidSize = 37;
constexpr uint32_t kImageFormatSize = 8;
constexpr uint32_t kSnapshotFormatSize = 14;
constexpr uint32_t kSerializationSize = 16;
constexpr uint32_t kEncodingNameSize = 730;
constexpr uint32_t kCommandSize = 128;

// Sizes of what we write.
constexpr uint32_t kInitializeResultSize = 730;
constexpr uint32_t kInstallResultSize = 256;
constexpr uint32_t kLaunchResultSize = 128;
constexpr uint32_t kEvalResultSize = 256;
constexpr uint32_t kConsoleParamsSize = 512;
constexpr uint32_t kLifecycleParamsSize = 128;
constexpr uint32_t kStreamEndParamsSize = 64;
// A file chunk is built in this many bytes, so that the "io.write" request around it stays
// within a message; its data never holds more than the bytes below.
constexpr uint32_t kFileChunkSize = 7936;
constexpr uint32_t kFileChunkMaxBytes = 5952;
// A contents chunk keeps its data within this many bytes of the message.
constexpr uint32_t kContentsChunkSize = 8064;
// What closes a chunk behind its data: the data's quote and the params' brace.
constexpr char kDataClose[] = "\"}";
constexpr size_t kDataCloseLength = sizeof kDataClose - 1;
constexpr uint32_t kPpmHeaderMax = 15;
// How often a screenshot waiting for its frame looks whether the display is still on.
constexpr uint32_t kScreenshotStepMs = 100;
// A trace frame is written only while at least its source's length and this much room is left.
constexpr uint32_t kTraceFrameRoom = 39;
// A console line's "]}" after its cut text, and the room a trace's cut text leaves for the stack.
constexpr size_t kMessageCloseLength = 2;
constexpr size_t kTraceStackRoom = 16;

constexpr int16_t kHeapSnapshotRequest = 106;
constexpr uint32_t kLaunchAnimation = 3;

constexpr const char *kMsgDisplayOff = "Cannot capture a screenshot: the display is off.";
constexpr const char *kMsgConcurrentEval = "Concurrent eval requests are not supported.";
constexpr const char *kMsgEvalAppEnded = "The application ended before the eval completed.";
constexpr const char *kMsgEvalConsolePrompt =
    "The console's JS prompt holds the engine; leave it (type ! there) to evaluate from the "
    "bridge.";
constexpr const char *kMsgEvalBusy = "The application is still evaluating a command; try again.";
// The bridge thread never waits on the console: it takes the hand-off only when no prompt holds
// it, giving an app that is finishing an evaluation this long to give it back.
constexpr uint32_t kEvalLockWaitMs = 100;
constexpr const char *kMsgEvalNotJs =
    "Eval requests are permitted only for sideloaded JS applications.";
constexpr const char *kMsgNoAppQueue = "Application queue not found - is the app running?";
constexpr const char *kMsgEvalQueueFull = "Application queue is full, cannot initiate eval.";
constexpr const char *kMsgEvalEnqueueFailed =
    "Eval request failed to enqueue - app may have closed.";
constexpr const char *kMsgSnapshotNotJs =
    "Snapshot requests are permitted only for sideloaded JS applications.";
constexpr const char *kMsgConcurrentSnapshot = "Concurrent snapshot requests are not supported.";
constexpr const char *kMsgSnapshotQueueFull = "Application queue is full, cannot capture snapshot.";
constexpr const char *kMsgSnapshotEnqueueFailed =
    "Snapshot request failed to enqueue - app may have closed.";
constexpr const char *kMsgReplaceGallery = "Cannot replace an application installed via the "
                                           "gallery; uninstall the application and try again.";
constexpr const char *kMsgNotPermitted = "Cannot install application. Either this is a Orvek "
                                         "application or you used an internal only permission.";
constexpr const char *kMsgTooLarge = "Application bundle too large; reduce size and try again.";
constexpr const char *kMsgTooManyApps =
    "Too many applications installed; uninstall an application and try again.";
constexpr const char *kMsgQuota = "Exceeded filesystem quota while installing application; "
                                  "uninstall this application and try again.";
// A full device, when a bundle is staged and when it is installed.
constexpr const char *kMsgNoSpaceWrite =
    "Internal Error: no space left on the device; the bundle cannot be staged";
constexpr const char *kMsgNoSpaceStaged =
    "Failed to read bundle: it was not staged whole: no space left on the device";
constexpr const char *kMsgNoSpaceInstall = "Cannot install application: no space left on the "
                                           "device; free some space and try again.";

// A heap-snapshot request, owned by its handle in "JsHpSnp".
struct sSnapshotRequest {
    int32_t stream;
    uint32_t app_id;
};

// Protocol state of the connections, owned by the bridge thread.
OvDevBridgeInstallStream *g_streams; // newest first
int32_t g_next_stream_id;
// The id copy handed to the app with the pending evaluation; null when none is pending. Only
// the result that brings this very copy back answers the request.
char *g_eval_pending_id;
// The app the pending evaluation went to.
uint32_t g_eval_app_id = kOvAppIdNone;

// -- reading params

OvDevBridgeLink *prv_link(void *user) {
    return static_cast<OvDevBridgeLink *>(user);
}

// A scalar member into the buffer; false when it is absent or does not fit.
bool prv_get(OvDevBridgeLink *link, const char *params, uint32_t length, const char *key,
             char *buffer, uint32_t size, uint32_t *out_length = nullptr) {
    uint32_t copied = 0;
    int rc = link->getter(params, length, key, -1, buffer, size, &copied);
    if (rc != kov_json_ok) {
        if (size > 0) buffer[0] = '\0';
        return false;
    }
    if (copied < size) buffer[copied] = '\0';
    if (out_length) *out_length = copied;
    return true;
}

// Whether the member holds an array; present tells whether it is there at all.
bool prv_member_is_array(OvDevBridgeLink *link, const char *params, uint32_t length,
                         const char *key, bool *present) {
    *present = false;
    if (link->getter == OvUtil_Json_GetRawValue) {
        const char *value = nullptr;
        if (params[length] != '\0' ||
            OvUtil_Json_FindTopValue(params, key, -1, &value) != kov_json_ok || !value) {
            return false;
        }
        *present = true;
        return *value == '[';
    }
    // Raw CBOR: an array is major type 4.
    static char raw[kOvDevBridgeMessageMax + 1];
    uint32_t copied = 0;
    int rc = link->getter(params, length, key, -1, raw, sizeof raw, &copied);
    if (rc == kov_json_key_missing) return false;
    *present = true;
    return rc == kov_json_ok && copied > 0 && ((uint8_t)raw[0] & 0xE0) == 0x80;
}

// A decimal integer that is the whole text (the host's stream ids).
bool prv_parse_int(const char *text, int32_t *out_value) {
    if (!text || !*text) return false;
    errno = 0;
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
    *out_value = (int32_t)value;
    return true;
}

bool prv_get_int(OvDevBridgeLink *link, const char *params, uint32_t length, const char *key,
                 uint32_t size, int32_t *out_value) {
    char text[kStreamTextSize];
    if (size > sizeof text) size = sizeof text;
    return prv_get(link, params, length, key, text, size) && prv_parse_int(text, out_value);
}

void prv_build_id_text(uint64_t build_id, char *out /* 17 bytes */) {
    snprintf(out, 17, "%016" PRIX64, build_id);
}

// The firmware version triple with the simulator's suffix: "255.1.1207-sim-d2b0f0bc9f".
void prv_version_text(char *out, size_t size) {
    uint16_t minor = 0, patch = 0, build = 0;
    Ovpub_System_GetFirmwareVersion(nullptr, &minor, &patch, &build);
    snprintf(out, size, "%d.%d.%d%s", (int)minor, (int)patch, (int)build, kVersionSuffix);
}

void prv_send_stream_end(OvJsonRpcContext *endpoint, const char *method, int32_t stream) {
    char params[kStreamEndParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof params);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Int(&out, "stream", stream, false);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, method);
    if (text) Ov_JsonRpc_SendRequest(endpoint, method, text, nullptr);
}

// -- the running JavaScript app

// A JavaScript app with an id the bridge may debug (1 to 126).
bool prv_is_js_app(uint32_t app_id) {
    uint8_t is_js = 0;
    return app_id >= 1 && app_id <= kOvAppIdSystemLast &&
           Ovsys_Appmgr_IsJsApp(app_id, &is_js) == kov_ok && is_js;
}

// The app in the launcher's running slot when it is such an app.
bool prv_running_js_app(uint32_t *out_app_id) {
    uint32_t app_id = kOvAppIdNone;
    if (Ov_Gui_Launcher_GetRunningAppId(0, &app_id) != kov_ok) return false;
    if (!prv_is_js_app(app_id)) return false;
    *out_app_id = app_id;
    return true;
}

// The app a console line is from: its emitter while that is a JavaScript app (it may have ended
// since it printed the line), else the JavaScript app that runs.
bool prv_emitting_js_app(uint32_t emitter, uint32_t *out_app_id) {
    if (prv_is_js_app(emitter)) {
        *out_app_id = emitter;
        return true;
    }
    return prv_running_js_app(out_app_id);
}

bool prv_app_identity(uint32_t app_id, char *uuid_text /* 37 bytes */, char *build_text) {
    OvUuid uuid;
    uint64_t build_id = 0;
    if (Ovsys_Appmgr_GetAppUuid(app_id, &uuid) != kov_ok) return false;
    if (Ovsys_Appmgr_GetBuildId(app_id, &build_id) != kov_ok) return false;
    OvUtil_Uuid_ToString(&uuid, uuid_text);
    prv_build_id_text(build_id, build_text);
    return true;
}

// -- install streams

OvDevBridgeInstallStream *prv_stream_find(int32_t id) {
    for (OvDevBridgeInstallStream *s = g_streams; s; s = s->next) {
        // A stream whose install has started no longer takes requests: its file is closed
        // and the install owns it.
        if (s->id == id && !s->finalizing) return s;
    }
    return nullptr;
}

// The open stream a request's "stream" field names (read within text_size bytes), or null.
OvDevBridgeInstallStream *prv_stream_of(OvDevBridgeLink *link, const char *params, uint32_t length,
                                        uint32_t text_size) {
    int32_t stream_id = 0;
    if (!prv_get_int(link, params, length, "stream", text_size, &stream_id)) return nullptr;
    return prv_stream_find(stream_id);
}

bool prv_no_space(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// False when the file did not close cleanly: its last bytes may be missing.
bool prv_stream_close(OvDevBridgeInstallStream *stream) {
    bool closed = !stream->file || fclose(stream->file) == 0;
    if (!closed && prv_no_space(errno)) stream->no_space = 1;
    stream->file = nullptr;
    return closed;
}

// Deletes the staging file, unlinks the node and frees it.
void prv_stream_remove(OvDevBridgeInstallStream *stream) {
    prv_stream_close(stream);
    Ov_Vfs_Remove(stream->path);
    for (OvDevBridgeInstallStream **link = &g_streams; *link; link = &(*link)->next) {
        if (*link == stream) {
            *link = stream->next;
            break;
        }
    }
    free(stream);
}

// Each write reaches the file at once, so that a full disk fails the write that met it.
bool prv_stream_write(OvDevBridgeInstallStream *stream, const void *bytes, size_t length) {
    if (length == 0) return true;
    if (!stream->file || fwrite(bytes, 1, length, stream->file) != length ||
        fflush(stream->file) != 0) {
        if (stream->file && prv_no_space(errno)) stream->no_space = 1;
        OV_LOGE("Failed writing data to file%s",
                stream->no_space ? ": no space left on the device" : "");
        return false;
    }
    return true;
}

// After an abort has emptied the list, numbering starts over.
void prv_streams_restart_numbering() {
    if (!g_streams) g_next_stream_id = 0;
}

// -- file chunks ("io.write" with Base64 data)

// Sends the bytes from the file's position to its end (exactly expected bytes unless expected
// is negative), after an optional header block, as "io.write" chunks of the stream. True when
// every chunk went out.
bool prv_devbridge_send_file_chunks(OvJsonRpcContext *endpoint, FILE *file, int64_t expected,
                                    const uint8_t *header, uint32_t header_length, int32_t stream) {
    long start = ftell(file);
    if (start < 0 || fseek(file, 0, SEEK_END) != 0) return false;
    long end = ftell(file);
    if (end < start || fseek(file, start, SEEK_SET) != 0) return false;
    uint64_t remaining = (uint64_t)(end - start);
    if (expected >= 0 && remaining != (uint64_t)expected) return false;
    if (remaining == 0 && header_length == 0) return true;

    static char message[kFileChunkSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, message, sizeof message);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Int(&out, "stream", stream, false);
    OvUtil_JsonWriter_String(&out, "encoding", "base64", true);
    // The data's opening: the name and its quote.
    OvUtil_JsonWriter_Raw(&out, "data", "\"", true);
    if (!OvUtil_JsonWriter_Ok(&out)) return false;
    size_t prefix = OvUtil_JsonWriter_Length(&out);
    // The closing quote, the brace and the terminator follow the Base64 text.
    uint32_t payload = (uint32_t)((kFileChunkSize - prefix - kDataCloseLength - 1) / 4 * 3);
    if (payload > kFileChunkMaxBytes || payload == 0) return false;

    uint32_t failures = Ov_DeveloperBridge_SendFailures();
    static uint8_t bytes[kFileChunkMaxBytes];
    bool first = header_length > 0;
    while (first || remaining > 0) {
        const uint8_t *data;
        uint32_t count;
        if (first) {
            if (header_length > payload) return false;
            data = header;
            count = header_length;
            first = false;
        } else {
            count = remaining < payload ? (uint32_t)remaining : payload;
            if (fread(bytes, 1, count, file) != count) return false;
            data = bytes;
            remaining -= count;
        }
        OvUtil_JsonWriter_Rewind(&out, prefix);
        OvUtil_JsonWriter_Keep(&out, kDataCloseLength);
        OvUtil_JsonWriter_Base64(&out, data, count);
        OvUtil_JsonWriter_Keep(&out, 0);
        OvUtil_JsonWriter_Text(&out, kDataClose);
        const char *text = OvUtil_JsonWriter_Finish(&out, "io.write");
        if (!text || Ov_JsonRpc_SendRequest(endpoint, "io.write", text, nullptr) <= 0) return false;
    }
    return Ov_DeveloperBridge_SendFailures() == failures;
}

// -- contents chunks

// Builds the chunks of a text stream piece by piece: with the host's "none" encoding each
// piece is appended JSON-escaped, otherwise the pieces form one Base64 text. Base64 chunks
// carry a multiple of three bytes except the last, so the chunks' data also decode as one
// text when joined.
struct sContentsWriter {
    OvJsonRpcContext *endpoint;
    int32_t stream;
    bool plain;
    bool ok;
    size_t prefix; // length of the chunk's opening, up to and with the data's quote
    size_t raw_capacity;
    size_t raw_length;
    uint32_t failures;
    sOvJsonWriter out; // the chunk being built in message
    char message[kOvDevBridgeMessageMax];
    uint8_t raw[kContentsChunkSize];
};

void prv_contents_start(sContentsWriter *w) {
    sOvJsonWriter *out = &w->out;
    // The data stays within the chunk; only its closing goes beyond.
    OvUtil_JsonWriter_Start(out, w->message, kContentsChunkSize + kDataCloseLength);
    OvUtil_JsonWriter_Object(out, nullptr, false);
    OvUtil_JsonWriter_Int(out, "stream", w->stream, false);
    if (w->plain) OvUtil_JsonWriter_String(out, "encoding", "none", true);
    // The data's opening: the name and its quote.
    OvUtil_JsonWriter_Raw(out, "data", "\"", true);
    w->prefix = OvUtil_JsonWriter_Length(out);
    w->ok = w->ok && OvUtil_JsonWriter_Ok(out);
    OvUtil_JsonWriter_Keep(out, kDataCloseLength);
}

void prv_contents_send(sContentsWriter *w) {
    if (!w->ok) return;
    if (!w->plain && w->raw_length > 0) OvUtil_JsonWriter_Base64(&w->out, w->raw, w->raw_length);
    w->raw_length = 0;
    OvUtil_JsonWriter_Keep(&w->out, 0);
    OvUtil_JsonWriter_Text(&w->out, kDataClose);
    const char *text = OvUtil_JsonWriter_Finish(&w->out, "io.write");
    if (!text || Ov_JsonRpc_SendRequest(w->endpoint, "io.write", text, nullptr) <= 0) {
        w->ok = false;
    }
    prv_contents_start(w);
}

void prv_contents_init(sContentsWriter *w, OvJsonRpcContext *endpoint, int32_t stream, bool plain) {
    w->endpoint = endpoint;
    w->stream = stream;
    w->plain = plain;
    w->ok = true;
    w->raw_length = 0;
    w->failures = Ov_DeveloperBridge_SendFailures();
    prv_contents_start(w);
    // The Base64 text, its terminator and the closing quote and brace fit in the chunk.
    w->raw_capacity = (kContentsChunkSize - w->prefix - 1) / 4 * 3;
}

// Appends one piece of the text; the last one also sends the chunk.
void prv_devbridge_contents_write(sContentsWriter *w, const char *piece, bool last) {
    if (!w->ok) return;
    if (w->plain) {
        size_t mark = OvUtil_JsonWriter_Length(&w->out);
        OvUtil_JsonWriter_Escaped(&w->out, piece);
        if (!OvUtil_JsonWriter_Ok(&w->out)) {
            // The piece opens the next chunk instead.
            OvUtil_JsonWriter_Rewind(&w->out, mark);
            prv_contents_send(w);
            // A piece that does not fit an empty chunk can never be sent.
            if (w->ok) OvUtil_JsonWriter_Escaped(&w->out, piece);
            if (!OvUtil_JsonWriter_Ok(&w->out)) w->ok = false;
        }
    } else {
        size_t length = strlen(piece);
        while (w->ok && length > 0) {
            size_t room = w->raw_capacity - w->raw_length;
            size_t take = length < room ? length : room;
            memcpy(w->raw + w->raw_length, piece, take);
            w->raw_length += take;
            piece += take;
            length -= take;
            if (w->raw_length == w->raw_capacity) prv_contents_send(w);
        }
    }
    if (last && w->ok) prv_contents_send(w);
}

bool prv_contents_all_sent(const sContentsWriter *w) {
    return w->ok && Ov_DeveloperBridge_SendFailures() == w->failures;
}

// -- requests: handshake

int32_t prv_initialize(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                       const char *params, uint32_t length) {
    if (!params) return kInvalidParams;
    // The getters take an index into a value that is no array as the value itself: only an
    // array's elements are read, so that a scalar or an object cannot be read for ever.
    bool present = false;
    if (!prv_member_is_array(link, params, length, "additionalEncodings", &present) && present) {
        return kInvalidParams;
    }
    link->encodings = kOvDevBridgeEncodingBase64;
    static char element[kEncodingNameSize];
    for (int32_t i = 0; present && (uint32_t)i <= length; i++) {
        uint32_t copied = 0;
        if (link->getter(params, length, "additionalEncodings", i, element, sizeof element,
                         &copied) != kov_json_ok) {
            break;
        }
        if (copied < sizeof element) element[copied] = '\0';
        if (strcmp(element, "none") == 0) link->encodings |= kOvDevBridgeEncodingNone;
    }

    Ov_DeveloperBridge_NotifyInitialized();
    uint32_t app_id = kOvAppIdNone;
    if (prv_running_js_app(&app_id)) {
        Ovpub_DeveloperBridge_SendAppLifecycle((int32_t)app_id, kOvDevBridgeAppRunning);
    }

    char version[48];
    prv_version_text(version, sizeof version);
    char device[64];
    snprintf(device, sizeof device, "Tessen %u.%s", (unsigned)kJsMajorVersion, version);
    char api_version[32] = "";
    tOvJsApiVersion current = Ov_JsAPI_Version_GetCurrent();
    Ov_JsAPI_Version_ToString(&current, api_version);

    char result[kInitializeResultSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, sizeof result);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "device", device, false);
    OvUtil_JsonWriter_String(&out, "hostKind", "device", true);
    OvUtil_JsonWriter_Object(&out, "capabilities", true);
    {
        OvUtil_JsonWriter_Object(&out, "protocol", false);
        OvUtil_JsonWriter_Bool(&out, "batchRequest", false, false);
        OvUtil_JsonWriter_Uint(&out, "maxMessageSize", kOvDevBridgeMessageMax, true);
        OvUtil_JsonWriter_Array(&out, "additionalSerializations", true);
        OvUtil_JsonWriter_ArrayString(&out, "cbor-definite", false);
        OvUtil_JsonWriter_ArrayEnd(&out);
        OvUtil_JsonWriter_ObjectEnd(&out);

        OvUtil_JsonWriter_Object(&out, "io", true);
        OvUtil_JsonWriter_Bool(&out, "write", true, false);
        OvUtil_JsonWriter_Array(&out, "additionalEncodings", true);
        OvUtil_JsonWriter_ArrayString(&out, "none", false);
        OvUtil_JsonWriter_ArrayEnd(&out);
        OvUtil_JsonWriter_ObjectEnd(&out);

        OvUtil_JsonWriter_Object(&out, "appHost", true);
        {
            OvUtil_JsonWriter_Object(&out, "install", false);
            OvUtil_JsonWriter_Bool(&out, "sideloadStream", true, false);
            OvUtil_JsonWriter_Bool(&out, "appBundle", true, true);
            OvUtil_JsonWriter_Bool(&out, "companionBundle", false, true);
            OvUtil_JsonWriter_Bool(&out, "partialBundle", true, true);
            OvUtil_JsonWriter_Array(&out, "appCompatibility", true);
            OvUtil_JsonWriter_Object(&out, nullptr, false);
            OvUtil_JsonWriter_String(&out, "family", "Tessen", false);
            OvUtil_JsonWriter_String(&out, "version", version, true);
            OvUtil_JsonWriter_String(&out, "maxAPIVersion", api_version, true);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_ArrayEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);

            OvUtil_JsonWriter_Object(&out, "launch", true);
            OvUtil_JsonWriter_Object(&out, "appComponent", false);
            OvUtil_JsonWriter_Bool(&out, "canLaunch", true, false);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);

            OvUtil_JsonWriter_Object(&out, "screenshot", true);
            OvUtil_JsonWriter_Bool(&out, "stream", true, false);
            OvUtil_JsonWriter_Array(&out, "imageFormats", true);
            OvUtil_JsonWriter_ArrayString(&out, "P6.sRGB", false);
            OvUtil_JsonWriter_ArrayEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);

            OvUtil_JsonWriter_Object(&out, "debug", true);
            OvUtil_JsonWriter_Object(&out, "app", false);
            OvUtil_JsonWriter_Object(&out, "evalToString", false);
            OvUtil_JsonWriter_Bool(&out, "supported", true, false);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_Object(&out, "heapSnapshot", true);
            OvUtil_JsonWriter_Bool(&out, "supported", true, false);
            OvUtil_JsonWriter_Array(&out, "formats", true);
            OvUtil_JsonWriter_ArrayString(&out, "quoll-1", false);
            OvUtil_JsonWriter_ArrayEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_ObjectEnd(&out);
        }
        OvUtil_JsonWriter_ObjectEnd(&out);

        OvUtil_JsonWriter_Object(&out, "experimental", true);
        OvUtil_JsonWriter_Bool(&out, "appLifecycle", true, false);
        OvUtil_JsonWriter_ObjectEnd(&out);
    }
    OvUtil_JsonWriter_ObjectEnd(&out);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "initialize");
    if (!text) return kInternalError;
    Ov_JsonRpc_SendResult(endpoint, id, text);
    return 0;
}

// -- requests: sideload install

int32_t prv_install_begin(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                          const char *params, uint32_t length) {
    OV_LOGD("Got app.install.stream.begin request");
    if (!params) return kInvalidParams;
    char kind[kBundleKindSize];
    if (!prv_get(link, params, length, "componentBundle", kind, sizeof kind) ||
        strcmp(kind, "app") != 0) {
        return kInvalidParams;
    }
    OvDevBridgeInstallStream *stream =
        (OvDevBridgeInstallStream *)calloc(1, sizeof(OvDevBridgeInstallStream));
    if (!stream) return kInternalError;
    stream->id = g_next_stream_id++;
    snprintf(stream->path, sizeof stream->path, "%s%d", kStagingPrefix, (int)stream->id);
    stream->file = Ov_Vfs_Fopen(stream->path, "wb");
    // Every chunk is written through at once (a full disk fails the write that met it): without
    // the stream's buffer that takes one write instead of two.
    if (stream->file) setvbuf(stream->file, nullptr, _IONBF, 0);
    if (!stream->file) {
        OV_LOGE("Developer bridge: cannot create the staging file %s", stream->path);
        free(stream);
        return kInternalError;
    }
    if (g_streams && Ovpub_DeveloperBridge_IsInitialized()) {
        OvDevBridgeConsoleMessage warning = {};
        warning.from_host = 1;
        warning.kind = kOvDevBridgeConsoleWarn;
        warning.message = (char *)"Another installation is already in progress.";
        Ovpub_DeveloperBridge_SendConsoleMessage(&warning);
    }
    stream->next = g_streams;
    g_streams = stream;

    char result[32];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, sizeof result);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Int(&out, "stream", stream->id, false);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "app.install.stream.begin");
    if (!text) {
        prv_stream_remove(stream);
        return kInternalError;
    }
    Ov_JsonRpc_SendResult(endpoint, id, text);
    return 0;
}

int32_t prv_io_write(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                     const char *params, uint32_t length) {
    OV_LOGD("Got io.write request");
    if (!params) return kInvalidParams;
    OvDevBridgeInstallStream *stream = prv_stream_of(link, params, length, kWriteStreamTextSize);
    if (!stream) return kInvalidParams;

    char encoding[kEncodingSize];
    bool base64 = true;
    uint32_t copied = 0;
    int rc = link->getter(params, length, "encoding", -1, encoding, sizeof encoding, &copied);
    if (rc == kov_json_ok) {
        if (copied < sizeof encoding) encoding[copied] = '\0';
        if (strcmp(encoding, "none") == 0) {
            base64 = false;
        } else if (strcmp(encoding, "base64") != 0) {
            return kInvalidParams;
        }
    } else if (rc != kov_json_key_missing) {
        return kInvalidParams;
    }

    static char data[kOvDevBridgeMessageMax];
    memset(data, 0, sizeof data);
    copied = 0;
    rc = link->getter(params, length, "data", -1, data, sizeof data, &copied);
    if (rc == kov_json_key_missing) {
        copied = 0;
    } else if (rc != kov_json_ok) {
        return kInvalidParams;
    } else if (base64 && copied > 0) {
        uint32_t decoded = OvUtil_Base64_DecodeInPlace(data, copied);
        // Data that is not Base64 would go into the bundle as nothing at all.
        if (decoded == 0) return kInvalidParams;
        copied = decoded;
    }
    if (!prv_stream_write(stream, data, copied)) {
        if (!stream->no_space) return kInternalError;
        Ov_JsonRpc_SendError(endpoint, id, kInternalError, kMsgNoSpaceWrite, nullptr);
        return 0;
    }
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}

int32_t prv_install_abort(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                          const char *params, uint32_t length) {
    OV_LOGD("Got app.install.stream.abort request");
    if (!params) return kInvalidParams;
    OvDevBridgeInstallStream *stream = prv_stream_of(link, params, length, kStreamTextSize);
    if (!stream) return kInvalidParams;
    prv_stream_remove(stream);
    prv_streams_restart_numbering();
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}

void prv_job_release(OvDevBridgeInstallJob *job) {
    Ov_AppBundle_Close(&job->bundle);
    prv_stream_remove(job->stream);
    free(job->request_id);
    free(job);
}

// The install itself, run by the service-thread runner while "PkgMgr" is held.
void prv_devbridge_install_done(void *argument) {
    OvDevBridgeInstallJob *job = static_cast<OvDevBridgeInstallJob *>(argument);
    Ovsys_PkgMgr_Lock();
    bool proceed = true;
    OvUuid uuid;
    uint32_t installed_id = kOvAppIdNone;
    // The system's own UUID names no installed app: the install's checks refuse it, saying so.
    if (Ov_AppBundle_GetUuid(&job->bundle, &uuid) == kov_ok &&
        Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &installed_id) == kov_ok &&
        !Ov_AppId_IsSystem(installed_id)) {
        uint8_t sideloaded = 0;
        if (Ovsys_Appmgr_IsSideloaded(installed_id, &sideloaded) != kov_ok) {
            OV_LOGE("Failed to check sideloaded flag on installed app");
            proceed = false;
        } else if (!sideloaded) {
            job->error = kMsgReplaceGallery;
            proceed = false;
        }
    }
    if (proceed) {
        // An app with this UUID before the install: a failure then leaves that version in place.
        bool upgrade = installed_id != kOvAppIdNone && !Ov_AppId_IsSystem(installed_id);
        eOvStatus result = Ovsys_PkgMgr_InstallBundle(&job->bundle, Ovsys_PkgMgr_AppBundleType(),
                                                      kOvPkgMgrClientSideload);
        // The package manager's results are numbers beyond the common status names.
        switch ((uint32_t)result) {
        case kov_ok: {
            uint32_t app_id = kOvAppIdNone;
            if (Ov_AppBundle_GetUuid(&job->bundle, &uuid) != kov_ok ||
                Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok ||
                Ovsys_Appmgr_SetSideloaded(app_id, 1) != kov_ok) {
                OV_LOGE("Error marking app as sideloaded");
            } else {
                job->done = 1;
            }
            break;
        }
        case (uint32_t)kOvPkgMgrAlreadyInstalled:
            // The same build: nothing was replaced. When the bundle's files differ from the
            // installed ones the developer must hear that the change did not land.
            if (upgrade && !Ovsys_PkgMgr_BundleMatchesInstalled(&job->bundle, installed_id)) {
                uint64_t build_id = 0;
                Ov_AppBundle_GetBuildId(&job->bundle, &build_id);
                snprintf(job->message, sizeof job->message,
                         "Nothing was replaced: build %016" PRIX64 " of this app is installed "
                         "already and the bundle's files differ from it; bump buildId in "
                         "manifest.json to install them.",
                         build_id);
                job->error = job->message;
            } else {
                job->done = 1;
            }
            break;
        case (uint32_t)kOvPkgMgrNotPermitted:
            job->error = kMsgNotPermitted;
            break;
        case (uint32_t)kOvPkgMgrTooLarge:
            job->error = kMsgTooLarge;
            break;
        case (uint32_t)kOvPkgMgrNoFreeId:
            job->error = kMsgTooManyApps;
            break;
        case (uint32_t)kOvPkgMgrWriteFailed:
            job->error = kMsgQuota;
            break;
        case (uint32_t)kOvPkgMgrNoSpace:
            job->error = kMsgNoSpaceInstall;
            break;
        default: {
            const OvPkgMgrFailure *failure = Ovsys_PkgMgr_GetLastFailure();
            snprintf(job->message, sizeof job->message, "Install failed%s%s (%s, error %d)%s",
                     failure->detail[0] ? ": " : "", failure->detail,
                     failure->step ? failure->step : "install", (int)result,
                     upgrade ? "; the installed version is kept" : "");
            job->error = job->message;
            break;
        }
        }
    }
    Ovsys_PkgMgr_Unlock();
    Ovsys_Appmgr_NotifyAppListChanged();
    if (Ov_DeveloperBridge_PostInstallResult(job) != kov_ok) {
        // Nobody will answer the finalize request; at least nothing is left behind.
        OV_LOGE("Developer bridge: the install result of %s was lost", job->stream->path);
        prv_job_release(job);
    }
}

int32_t prv_install_finalize(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                             const char *params, uint32_t length) {
    OV_LOGD("Got app.install.stream.finalize request");
    if (!params) return kInvalidParams;
    OvDevBridgeInstallStream *stream = prv_stream_of(link, params, length, kStreamTextSize);
    if (!stream) return kInvalidParams;
    stream->finalizing = 1;
    bool closed = prv_stream_close(stream);
    if (!closed) OV_LOGE("Failed writing data to file");
    // A stream that met a full device holds part of the bundle at most: that is the answer,
    // rather than the bundle's format that a part of it fails.
    if (stream->no_space) {
        OV_LOGE("Failed to read bundle %s: no space left on the device", stream->path);
        Ov_JsonRpc_SendError(endpoint, id, kInternalError, kMsgNoSpaceStaged, nullptr);
        prv_stream_remove(stream);
        return 0;
    }
    if (!closed) {
        prv_stream_remove(stream);
        return kInternalError;
    }

    OvDevBridgeInstallJob *job = (OvDevBridgeInstallJob *)calloc(1, sizeof(OvDevBridgeInstallJob));
    char *request_id = strdup(id);
    if (!job || !request_id) {
        free(job);
        free(request_id);
        prv_stream_remove(stream);
        return kInternalError;
    }
    if (Ov_AppBundle_Open(stream->path, &job->bundle) != kov_ok) {
        OV_LOGE("Failed to read bundle %s", stream->path);
        char message[kOvDevBridgeErrorTextSize];
        snprintf(message, sizeof message, "Failed to read bundle: %s",
                 Ov_AppBundle_GetLastError()[0] ? Ov_AppBundle_GetLastError()
                                                : "it cannot be opened");
        Ov_JsonRpc_SendError(endpoint, id, kInternalError, message, nullptr);
        free(job);
        free(request_id);
        prv_stream_remove(stream);
        return 0;
    }
    job->generation = link->generation;
    job->request_id = request_id;
    job->stream = stream;
    // On the worker: the install may wait for the app it replaces to end, and the bridge goes
    // on answering meanwhile.
    if (Ov_DeveloperBridge_RunInWorker(prv_devbridge_install_done, job) != kov_ok) {
        OV_LOGE("Could not initiate service thread install for app");
        prv_job_release(job);
        return kInternalError;
    }
    // The answer follows when the install has finished.
    return 0;
}

// -- requests: launch

int32_t prv_launch(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                   const char *params, uint32_t length) {
    OV_LOGD("Got app.launchComponent request");
    if (!params) return kInvalidParams;
    char component[kComponentSize];
    if (!prv_get(link, params, length, "component", component, sizeof component) ||
        strcmp(component, "app") != 0) {
        OV_LOGE("Failed to parse field 'component', %s", params);
        return kInvalidParams;
    }
    char uuid_text[kLaunchUuidSize];
    if (!prv_get(link, params, length, "uuid", uuid_text, sizeof uuid_text)) {
        OV_LOGE("Failed to parse field 'uuid', %s", params);
        return kInvalidParams;
    }
    OvUuid uuid;
    uint32_t app_id = kOvAppIdNone;
    if (!OvUtil_Uuid_FromString(uuid_text, &uuid) ||
        Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok) {
        OV_LOGE("Failed to find local ID for uuid: %s", uuid_text);
        return kInvalidParams;
    }

    Ov_ServiceDisplay_Poke();
    // The bridge's own launch source: a launch from the switcher never takes the pending slot
    // from another, so the switcher's own relaunch of the clock face would win.
    eOvStatus status = Ov_Gui_Launcher_LaunchInFront(
        app_id, kOvLaunchSourceBridge, kLaunchAnimation, nullptr, kOvExitReasonRequested, false);
    if (status != kov_ok) {
        OV_LOGE("Failed to launch app with local ID: %d", (int)app_id);
        return kInternalError;
    }
    uint64_t build_id = 0;
    if (Ovsys_Appmgr_GetBuildId(app_id, &build_id) != kov_ok) {
        OV_LOGE("Failed to obtain build ID with local ID: %d", (int)app_id);
        return kInternalError;
    }
    char build_text[17];
    prv_build_id_text(build_id, build_text);
    char result[kLaunchResultSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, sizeof result);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "component", "app", false);
    OvUtil_JsonWriter_String(&out, "uuid", uuid_text, true);
    OvUtil_JsonWriter_String(&out, "buildID", build_text, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "app.launchComponent");
    if (!text) return kInternalError;
    Ov_JsonRpc_SendResult(endpoint, id, text);
    return 0;
}

// -- requests: debugging

int32_t prv_screenshot(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                       const char *params, uint32_t length) {
    OV_LOGD("Got app.screenshot.stream.capture request");
    if (!params) return kInvalidParams;
    int32_t stream = 0;
    char format[kImageFormatSize];
    if (!prv_get_int(link, params, length, "stream", kStreamTextSize, &stream) ||
        !prv_get(link, params, length, "imageFormat", format, sizeof format) ||
        strcmp(format, "P6.sRGB") != 0) {
        return kInvalidParams;
    }
    FILE *file = nullptr;
    uint32_t written = Ov_ScreenshotFile_Write(kScreenshotPath, &file);
    if (written == kOvScreenshotDisplayOff) {
        OV_LOGE("Screenshot request failed: %s", kMsgDisplayOff);
        Ov_JsonRpc_SendError(endpoint, id, kAppError, kMsgDisplayOff, nullptr);
        return 0;
    }
    if (written != 0 || !file) return kInternalError;
    uint16_t width = 0, height = 0;
    if (Ov_ScreenshotFile_ReadHeader(file, &width, &height) != 0) {
        fclose(file);
        return kInternalError;
    }
    char header[32];
    int header_length = snprintf(header, sizeof header, "P6\n%d %d\n255\n", width, height);
    if (header_length < 0 || header_length > (int)kPpmHeaderMax) {
        fclose(file);
        return kInternalError;
    }
    uint32_t pixel_bytes = (uint32_t)width * height * 3;
    char result[48];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, result, sizeof result);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_Uint(&out, "length", (uint32_t)header_length + pixel_bytes, false);
    OvUtil_JsonWriter_ObjectEnd(&out);
    const char *text = OvUtil_JsonWriter_Finish(&out, "app.screenshot.stream.capture");
    if (!text) {
        fclose(file);
        return kInternalError;
    }
    Ov_JsonRpc_SendResult(endpoint, id, text);

    bool sent = prv_devbridge_send_file_chunks(endpoint, file, pixel_bytes, (const uint8_t *)header,
                                               (uint32_t)header_length, stream);
    fclose(file);
    prv_send_stream_end(
        endpoint, sent ? "app.screenshot.stream.finalize" : "app.screenshot.stream.abort", stream);
    return 0;
}

int32_t prv_eval_fail(OvJsonRpcContext *endpoint, const char *id, const char *text) {
    OV_LOGE("Eval request failed: %s", text);
    Ov_JsonRpc_SendError(endpoint, id, kAppError, text, nullptr);
    return 0;
}

int32_t prv_eval(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                 const char *params, uint32_t length) {
    OV_LOGD("Got app.debug.evalToString request");
    if (!params) return kInvalidParams;
    if (g_eval_pending_id) return prv_eval_fail(endpoint, id, kMsgConcurrentEval);
    char command[kCommandSize];
    if (!prv_get(link, params, length, "cmd", command, sizeof command)) return kInvalidParams;
    uint32_t app_id = kOvAppIdNone;
    if (!prv_running_js_app(&app_id)) return prv_eval_fail(endpoint, id, kMsgEvalNotJs);
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app_id, &queue) != kov_ok) {
        return prv_eval_fail(endpoint, id, kMsgNoAppQueue);
    }

    if (!Ovsys_JsRepl_TryLock(kEvalLockWaitMs)) {
        return prv_eval_fail(endpoint, id,
                             Ovsys_JsRepl_IsConsolePromptOpen() ? kMsgEvalConsolePrompt
                                                                : kMsgEvalBusy);
    }
    Ovsys_JsRepl_SetCommand(command);
    // The whole id is kept: the answer must carry the id the host chose.
    char *id_copy = strdup(id);
    if (!id_copy) {
        Ovsys_JsRepl_Unlock();
        return kInternalError;
    }
    g_eval_pending_id = id_copy;
    g_eval_app_id = app_id;
    eOvStatus status = Ov_Vos_MsgQueueSend(queue, kov_msg_js_eval, 0, Ov_Vos_TimeGetMs(), &id_copy,
                                           sizeof id_copy);
    if (status != kov_ok) {
        g_eval_pending_id = nullptr;
        prv_eval_fail(endpoint, id,
                      status == kov_queue_full ? kMsgEvalQueueFull : kMsgEvalEnqueueFailed);
        Ovsys_JsRepl_Unlock();
        free(id_copy);
    }
    return 0;
}

// A contents listing: its entries are read on the worker under the package manager's lock (an
// install holds it throughout, and the listing shows the app as the install left it), and
// streamed by the bridge thread.
struct sContentsJob {
    uint32_t generation;
    char *request_id;
    uint32_t app_id;
    int32_t stream;
    bool plain;
    bool opened;                     // the manifest could be opened
    bool complete;                   // its entries ended normally
    std::vector<std::string> pieces; // the members of "files", each whole
};

void prv_contents_send_listing(OvJsonRpcContext *endpoint, const sContentsJob *job) {
    if (!job->opened) {
        Ov_JsonRpc_SendError(endpoint, job->request_id, kAppError, "Internal Error", nullptr);
        return;
    }
    Ov_JsonRpc_SendResult(endpoint, job->request_id, nullptr);
    static sContentsWriter writer;
    prv_contents_init(&writer, endpoint, job->stream, job->plain);
    prv_devbridge_contents_write(&writer, "{\"files\":{", false);
    for (const std::string &piece : job->pieces) {
        prv_devbridge_contents_write(&writer, piece.c_str(), false);
    }
    if (job->complete) prv_devbridge_contents_write(&writer, "}}", true);
    prv_send_stream_end(endpoint,
                        job->complete && prv_contents_all_sent(&writer)
                            ? "app.contents.stream.finalize"
                            : "app.contents.stream.abort",
                        job->stream);
}

void prv_contents_collect(void *argument) {
    sContentsJob *job = static_cast<sContentsJob *>(argument);
    Ovsys_PkgMgr_Lock();
    OvAssetManifestHandle *manifest = nullptr;
    job->opened = Ovsys_AppAssetManifest_Open(job->app_id, &manifest) == kov_ok;
    if (job->opened) {
        char name[kOvAssetManifestNameMax + 1];
        uint8_t digest[kOvAssetManifestDigestSize];
        // A name escaped (at most six characters each) and quoted, the digest object and a
        // comma.
        static char piece[(kOvAssetManifestNameMax + 2) * 6 + 96];
        eOvStatus status;
        while ((status = Ovsys_AppAssetManifest_ReadEntry(manifest, name, digest)) == kov_ok) {
            char hex[kOvAssetManifestDigestSize * 2 + 1];
            for (uint32_t i = 0; i < kOvAssetManifestDigestSize; i++) {
                snprintf(hex + 2 * i, sizeof hex - 2 * i, "%02x", digest[i]);
            }
            sOvJsonWriter entry;
            OvUtil_JsonWriter_Start(&entry, piece, sizeof piece);
            OvUtil_JsonWriter_Object(&entry, name, !job->pieces.empty());
            OvUtil_JsonWriter_String(&entry, "sha256", hex, false);
            OvUtil_JsonWriter_ObjectEnd(&entry);
            // An entry that cannot be written leaves the listing unfinished: the stream aborts.
            const char *text = OvUtil_JsonWriter_Finish(&entry, "app.contents.stream.list");
            if (!text) break;
            job->pieces.emplace_back(text);
        }
        job->complete = status == kOvAssetManifestEnd;
        Ovsys_AppAssetManifest_Close(manifest);
    }
    Ovsys_PkgMgr_Unlock();
    Ov_DeveloperBridge_PostWorkDone(
        [](OvJsonRpcContext *endpoint, void *done) {
            sContentsJob *listed = static_cast<sContentsJob *>(done);
            // An answer for an earlier connection would name a request this one never made.
            if (endpoint && listed->generation == Ov_DeveloperBridge_CurrentGeneration())
                prv_contents_send_listing(endpoint, listed);
            free(listed->request_id);
            delete listed;
        },
        job);
}

int32_t prv_contents_list(OvJsonRpcContext *, const char *id, OvDevBridgeLink *link,
                          const char *params, uint32_t length) {
    OV_LOGD("Got app.contents.stream.list request");
    if (!params) return kInvalidParams;
    char uuid_text[kListUuidSize];
    int32_t stream = 0;
    if (!prv_get(link, params, length, "uuid", uuid_text, sizeof uuid_text) ||
        !prv_get_int(link, params, length, "stream", kStreamTextSize, &stream)) {
        return kInvalidParams;
    }
    // The listing names only what the manifest of an installed app holds: the host chooses the
    // app, never a path.
    OvUuid uuid;
    uint32_t app_id = kOvAppIdNone;
    if (!OvUtil_Uuid_FromString(uuid_text, &uuid) ||
        Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id) != kov_ok) {
        OV_LOGE("Failed to find local ID for uuid: %s", uuid_text);
        return kInvalidParams;
    }
    sContentsJob *job = new (std::nothrow) sContentsJob();
    char *request_id = strdup(id);
    if (!job || !request_id) {
        delete job;
        free(request_id);
        return kInternalError;
    }
    job->generation = link->generation;
    job->request_id = request_id;
    job->app_id = app_id;
    job->stream = stream;
    job->plain = (link->encodings & kOvDevBridgeEncodingNone) != 0;
    if (Ov_DeveloperBridge_RunInWorker(prv_contents_collect, job) != kov_ok) {
        free(request_id);
        delete job;
        return kInternalError;
    }
    // The answer follows when the entries have been read.
    return 0;
}

uint32_t prv_snapshot_request_free(void *resource) {
    free(resource);
    return kov_ok;
}

int32_t prv_snapshot_fail(OvJsonRpcContext *endpoint, const char *id, const char *text) {
    OV_LOGE("Snapshot request failed: %s", text);
    Ov_JsonRpc_SendError(endpoint, id, kAppError, text, nullptr);
    return 0;
}

int32_t prv_heap_snapshot(OvJsonRpcContext *endpoint, const char *id, OvDevBridgeLink *link,
                          const char *params, uint32_t length) {
    OV_LOGD("Got app.debug.heapSnapshot.capture request");
    if (!params) return kInvalidParams;
    char format[kSnapshotFormatSize];
    int32_t stream = 0;
    if (!prv_get(link, params, length, "format", format, sizeof format) ||
        strcmp(format, "quoll-1") != 0 ||
        !prv_get_int(link, params, length, "stream", kStreamTextSize, &stream)) {
        return kInvalidParams;
    }
    uint32_t app_id = kOvAppIdNone;
    if (!prv_running_js_app(&app_id)) return prv_snapshot_fail(endpoint, id, kMsgSnapshotNotJs);
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app_id, &queue) != kov_ok) {
        return prv_snapshot_fail(endpoint, id, kMsgNoAppQueue);
    }
    sSnapshotRequest *request = (sSnapshotRequest *)malloc(sizeof(sSnapshotRequest));
    if (!request) return kInternalError;
    request->stream = stream;
    request->app_id = app_id;
    sOvHandleTable *table = Ov_DeveloperBridge_SnapshotTable();
    tOvHandle handle = Ov_Handle_Create(table, request, app_id, kOvDevBridgeSnapshotHandleType, 0,
                                        prv_snapshot_request_free);
    if (handle <= 0) {
        free(request);
        if (handle == kOvHandleErrFull)
            return prv_snapshot_fail(endpoint, id, kMsgConcurrentSnapshot);
        return kInternalError;
    }
    eOvStatus status = Ov_Vos_MsgQueueSend(queue, kHeapSnapshotRequest, 0, Ov_Vos_TimeGetMs(),
                                           &handle, sizeof handle);
    if (status != kov_ok) {
        prv_snapshot_fail(endpoint, id,
                          status == kov_queue_full ? kMsgSnapshotQueueFull
                                                   : kMsgSnapshotEnqueueFailed);
        Ov_Handle_Delete(table, handle, kOvAppIdSystem);
        return 0;
    }
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}

// -- request table

typedef int32_t (*tRequestHandler)(OvJsonRpcContext *endpoint, const char *id,
                                   OvDevBridgeLink *link, const char *params, uint32_t length);

struct sRequestRow {
    const char *method;
    tRequestHandler handler;
};

const sRequestRow kRequests[] = {
    {"initialize", prv_initialize},
    {"io.write", prv_io_write},
    {"app.install.stream.begin", prv_install_begin},
    {"app.install.stream.finalize", prv_install_finalize},
    {"app.install.stream.abort", prv_install_abort},
    {"app.launchComponent", prv_launch},
    {"app.screenshot.stream.capture", prv_screenshot},
    {"app.debug.evalToString", prv_eval},
    {"app.contents.stream.list", prv_contents_list},
    {"app.debug.heapSnapshot.capture", prv_heap_snapshot},
};

// -- outgoing notifications

// "timestamp" and "emittedBy" of a console line; false (nothing to send) when the emitter has
// no identity.
bool prv_console_head(sOvJsonWriter *out, uint32_t app_id) {
    uint32_t seconds = 0, ms = 0;
    if (Ovpub_DeveloperBridge_GetTimestamp(&seconds, &ms) != kov_ok) return false;
    char uuid_text[kOvUuidTextSize];
    char build_text[17];
    if (!prv_app_identity(app_id, uuid_text, build_text)) return false;
    char timestamp[24];
    snprintf(timestamp, sizeof timestamp, "%u.%03u", (unsigned)seconds, (unsigned)ms);
    OvUtil_JsonWriter_Object(out, nullptr, false);
    OvUtil_JsonWriter_Raw(out, "timestamp", timestamp, false);
    OvUtil_JsonWriter_Object(out, "emittedBy", true);
    OvUtil_JsonWriter_String(out, "uuid", uuid_text, false);
    OvUtil_JsonWriter_String(out, "buildID", build_text, true);
    OvUtil_JsonWriter_String(out, "component", "app", true);
    OvUtil_JsonWriter_ObjectEnd(out);
    return true;
}

// Sends the params the writer holds; params that did not fit are reported, never sent cut.
void prv_send_notification(OvJsonRpcContext *endpoint, const char *method, sOvJsonWriter *params) {
    const char *text = OvUtil_JsonWriter_Finish(params, method);
    if (!text) return;
    OV_LOGD("Sending notification of type: %s", method);
    Ov_JsonRpc_SendNotification(endpoint, method, text);
}

const char *const kConsoleKinds[] = {"log", "info", "warn", "error"};
const char *const kTraceKinds[] = {"trace", "assert", "exception"};

} // namespace

// -- the endpoint's handlers

int32_t Ov_DevBridgeProtocol_HandleRequest(OvJsonRpcContext *endpoint, const char *id,
                                           const char *method, const char *params,
                                           uint32_t params_length, void *user) {
    OvDevBridgeLink *link = prv_link(user);
    if (strcmp(method, "ping") == 0) {
        Ov_JsonRpc_SendResult(endpoint, id, nullptr);
        return 0;
    }
    for (const sRequestRow &row : kRequests) {
        if (strcmp(method, row.method) == 0) {
            return row.handler(endpoint, id, link, params, params_length);
        }
    }
    OV_LOGD("Unknown method: %s %s", method, params ? params : "");
    return kMethodNotFound;
}

int32_t Ov_DevBridgeProtocol_HandleNotification(OvJsonRpcContext *, const char *method,
                                                const char *params, uint32_t params_length,
                                                void *user) {
    OvDevBridgeLink *link = prv_link(user);
    if (strcmp(method, "protocol.serialization.change") != 0) return kMethodNotFound;
    if (!params) return kInvalidParams;
    char serialization[kSerializationSize];
    if (!prv_get(link, params, params_length, "serialization", serialization,
                 sizeof serialization)) {
        return kInvalidParams;
    }
    // The endpoint reads the getter cell for every message: the next one is read this way.
    if (strcmp(serialization, "json") == 0) {
        link->getter = OvUtil_Json_GetRawValue;
    } else if (strcmp(serialization, "cbor-definite") == 0) {
        link->getter = OvUtil_Cbor_GetRawValue;
    } else {
        return kInvalidParams;
    }
    return 0;
}

void Ov_DevBridgeProtocol_RefuseOversized(OvJsonRpcContext *endpoint, void *user,
                                          const char *message, uint32_t length) {
    OvDevBridgeLink *link = prv_link(user);
    OV_LOGE("Developer bridge: a message of %u bytes is longer than %u bytes", (unsigned)length,
            (unsigned)kOvDevBridgeMessageMax);
    if (!endpoint) return;
    char method[64];
    char id_value[kOvDevBridgeMessageMax / 8];
    uint32_t id_length = 0;
    // Only a request (a method and an id) is waiting for an answer.
    if (!prv_get(link, message, length, "method", method, sizeof method) ||
        !prv_get(link, message, length, "id", id_value, sizeof id_value, &id_length) ||
        id_length == 0 || id_length >= sizeof id_value) {
        return;
    }
    bool cbor = link->getter == OvUtil_Cbor_GetRawValue;
    bool is_string = cbor ? OvUtil_Cbor_MemberIsString(message, length, "id")
                          : OvUtil_Json_MemberIsString(message, "id");
    char id[sizeof id_value * 6 + 3];
    if (is_string) {
        OvUtil_Json_EscapeString(id, sizeof id, id_value, true);
    } else {
        snprintf(id, sizeof id, "%s", id_value);
    }
    char text[160];
    snprintf(text, sizeof text,
             "Invalid params: the %s message holds %u bytes, more than maxMessageSize %u", method,
             (unsigned)length, (unsigned)kOvDevBridgeMessageMax);
    Ov_JsonRpc_SendError(endpoint, id, kInvalidParams, text, nullptr);
}

// -- connection end

void Ov_DevBridgeProtocol_AbortInstallStreams() {
    OvDevBridgeInstallStream *stream = g_streams;
    bool removed = false;
    while (stream) {
        OvDevBridgeInstallStream *next = stream->next;
        if (!stream->finalizing) {
            prv_stream_remove(stream);
            removed = true;
        }
        stream = next;
    }
    if (removed) prv_streams_restart_numbering();
}

void Ov_DevBridgeProtocol_ConnectionEnded() {
    Ov_DevBridgeProtocol_AbortInstallStreams();
    // The copy stays with the app, which brings it back with its result; that result then no
    // longer answers anything.
    g_eval_pending_id = nullptr;
    // A snapshot asked for on this connection can no longer be delivered; dropping its handle
    // lets the next connection ask again. A late result then names a stale handle.
    sOvHandleTable *table = Ov_DeveloperBridge_SnapshotTable();
    tOvHandle handle = Ov_Handle_FindNext(table, 0, kOvAppIdNone, kOvDevBridgeSnapshotHandleType);
    if (handle > 0) Ov_Handle_Delete(table, handle, kOvAppIdSystem);
}

// -- messages taken from "DBridge"

void Ov_DevBridgeProtocol_SendConsole(OvJsonRpcContext *endpoint,
                                      const OvDevBridgeConsoleMessage *message, uint32_t emitter) {
    if (!endpoint) return;
    if (message->kind > kOvDevBridgeConsoleError) return;
    uint32_t app_id = kOvAppIdSystem;
    if (!message->from_host && !prv_emitting_js_app(emitter, &app_id)) {
        OV_LOGE("Not starting a console message: no sideloaded JS app running");
        return;
    }
    char params[kConsoleParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof params);
    if (!prv_console_head(&out, app_id)) return;
    OvUtil_JsonWriter_Bool(&out, "fromHost", message->from_host != 0, true);
    if (message->source) {
        char source[kOvDevBridgeStringMax + 8];
        snprintf(source, sizeof source, "app:///%s", message->source);
        OvUtil_JsonWriter_Object(&out, "position", true);
        OvUtil_JsonWriter_String(&out, "source", source, false);
        OvUtil_JsonWriter_Uint(&out, "line", message->line, true);
        OvUtil_JsonWriter_Uint(&out, "column", message->column, true);
        OvUtil_JsonWriter_ObjectEnd(&out);
    }
    OvUtil_JsonWriter_String(&out, "kind", kConsoleKinds[message->kind], true);
    OvUtil_JsonWriter_Array(&out, "message", true);
    // The text is cut to what the buffer leaves after the closing "]}".
    OvUtil_JsonWriter_Keep(&out, kMessageCloseLength);
    OvUtil_JsonWriter_ArrayStringCut(&out, message->message ? message->message : "", false);
    OvUtil_JsonWriter_Keep(&out, 0);
    OvUtil_JsonWriter_ArrayEnd(&out);
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_send_notification(endpoint, "console.message", &out);
}

void Ov_DevBridgeProtocol_SendTrace(OvJsonRpcContext *endpoint,
                                    const OvDevBridgeTraceMessage *trace, uint32_t emitter) {
    if (!endpoint) return;
    if (trace->kind > kOvDevBridgeTraceException) return;
    uint32_t app_id = kOvAppIdNone;
    if (!prv_emitting_js_app(emitter, &app_id)) {
        OV_LOGE("Not starting a console message: no sideloaded JS app running");
        return;
    }
    char params[kConsoleParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof params);
    if (!prv_console_head(&out, app_id)) return;
    OvUtil_JsonWriter_String(&out, "kind", kTraceKinds[trace->kind], true);
    OvUtil_JsonWriter_Array(&out, "message", true);
    if (trace->message) {
        // Room stays for the stack's opening and closing.
        OvUtil_JsonWriter_Keep(&out, kTraceStackRoom);
        OvUtil_JsonWriter_ArrayStringCut(&out, trace->message, false);
        OvUtil_JsonWriter_Keep(&out, 0);
    }
    OvUtil_JsonWriter_ArrayEnd(&out);
    OvUtil_JsonWriter_Array(&out, "stack", true);
    // The closing "]}" stays free.
    OvUtil_JsonWriter_Keep(&out, kMessageCloseLength);
    for (uint64_t i = 0; OvUtil_JsonWriter_Ok(&out) && i < trace->frame_count; i++) {
        const char *source = trace->frame_sources[i] ? trace->frame_sources[i] : "";
        size_t used = OvUtil_JsonWriter_Length(&out);
        size_t room = sizeof params - used - kMessageCloseLength - 1;
        if (room < strlen(source) + kTraceFrameRoom) break;
        char path[kOvDevBridgeStringMax + 8];
        snprintf(path, sizeof path, "app:///%s", source);
        OvUtil_JsonWriter_Object(&out, nullptr, i > 0);
        OvUtil_JsonWriter_String(&out, "source", path, false);
        OvUtil_JsonWriter_Uint(&out, "line", trace->frame_lines[i], true);
        OvUtil_JsonWriter_Uint(&out, "column", trace->frame_columns[i], true);
        OvUtil_JsonWriter_ObjectEnd(&out);
        // A frame is written whole or not at all, so the stack stays well-formed.
        if (!OvUtil_JsonWriter_Ok(&out)) {
            OvUtil_JsonWriter_Rewind(&out, used);
            break;
        }
    }
    OvUtil_JsonWriter_Keep(&out, 0);
    OvUtil_JsonWriter_ArrayEnd(&out);
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_send_notification(endpoint, "console.traceMessage", &out);
}

void Ov_DevBridgeProtocol_SendEvalResult(OvJsonRpcContext *endpoint,
                                         const OvDevBridgeEvalResult *result) {
    if (!result) return;
    bool current = result->request_id && result->request_id == g_eval_pending_id;
    if (current) {
        g_eval_pending_id = nullptr;
        if (endpoint) {
            char text[kEvalResultSize];
            sOvJsonWriter out;
            OvUtil_JsonWriter_Start(&out, text, sizeof text);
            OvUtil_JsonWriter_Object(&out, nullptr, false);
            OvUtil_JsonWriter_Bool(&out, "success", result->success != 0, false);
            if (result->success) OvUtil_JsonWriter_String(&out, "value", result->text, true);
            OvUtil_JsonWriter_ObjectEnd(&out);
            const char *answer = OvUtil_JsonWriter_Finish(&out, "app.debug.evalToString");
            if (answer) {
                Ov_JsonRpc_SendResult(endpoint, result->request_id, answer);
            } else {
                Ov_JsonRpc_SendError(endpoint, result->request_id, kInternalError, "Internal Error",
                                     nullptr);
            }
        }
    }
    free(result->request_id);
}

void Ov_DevBridgeProtocol_AppEnded(OvJsonRpcContext *endpoint, uint32_t app_id) {
    if (!g_eval_pending_id || app_id != g_eval_app_id) return;
    // The app will never answer (its heap ran out, or it ended before it took the request).
    // Its copy of the id is not freed: an app ended from outside may still bring it back, and
    // then answers nothing.
    char *id = g_eval_pending_id;
    g_eval_pending_id = nullptr;
    if (endpoint) prv_eval_fail(endpoint, id, kMsgEvalAppEnded);
    // The lock the request took for the app: the next request must not wait on an app that is
    // gone.
    Ovsys_JsRepl_Unlock();
}

void Ov_DevBridgeProtocol_SendEvalOutOfMemory(OvJsonRpcContext *endpoint, char *request_id) {
    if (request_id && request_id == g_eval_pending_id) {
        g_eval_pending_id = nullptr;
        if (endpoint) Ov_JsonRpc_SendError(endpoint, request_id, kInternalError, "OOM", nullptr);
    }
    free(request_id);
}

void Ov_DevBridgeProtocol_SendLifecycle(OvJsonRpcContext *endpoint, int32_t app_id,
                                        uint32_t event) {
    if (!endpoint || app_id < 1 || app_id > (int32_t)kOvAppIdSystemLast) return;
    uint8_t is_js = 0;
    if (Ovsys_Appmgr_IsJsApp((uint32_t)app_id, &is_js) != kov_ok || !is_js) return;
    char uuid_text[kOvUuidTextSize];
    char build_text[17];
    if (!prv_app_identity((uint32_t)app_id, uuid_text, build_text)) return;
    char params[kLifecycleParamsSize];
    sOvJsonWriter out;
    OvUtil_JsonWriter_Start(&out, params, sizeof params);
    OvUtil_JsonWriter_Object(&out, nullptr, false);
    OvUtil_JsonWriter_String(&out, "uuid", uuid_text, false);
    OvUtil_JsonWriter_String(&out, "buildID", build_text, true);
    OvUtil_JsonWriter_ObjectEnd(&out);
    prv_send_notification(endpoint,
                          event == kOvDevBridgeAppRunning ? "experimental.lifecycle.appRunning"
                                                          : "experimental.lifecycle.appClosed",
                          &out);
}

void Ov_DevBridgeProtocol_InstallReply(OvJsonRpcContext *endpoint, OvDevBridgeInstallJob *job) {
    if (!job) return;
    // Outside state 4 nothing is answered, and an answer for an earlier connection would name
    // a request this one never made; the install's resources are released either way.
    bool answer = endpoint && job->generation == Ov_DeveloperBridge_CurrentGeneration();
    if (endpoint) {
        bool done = job->done != 0;
        OvUuid uuid;
        uint64_t build_id = 0;
        if (done) {
            OV_LOGI("Successfully sideloaded bundle %s", job->stream->path);
            done = Ov_AppBundle_GetUuid(&job->bundle, &uuid) == kov_ok &&
                   Ov_AppBundle_GetBuildId(&job->bundle, &build_id) == kov_ok;
        }
        if (!done) {
            OV_LOGE("Error installing app: %s", job->error ? job->error : "unkown error");
            if (answer) {
                if (job->error) {
                    Ov_JsonRpc_SendError(endpoint, job->request_id, kAppError, job->error, nullptr);
                } else {
                    Ov_JsonRpc_SendError(endpoint, job->request_id, kInternalError,
                                         "Internal Error", nullptr);
                }
            }
        } else if (answer) {
            char uuid_text[kOvUuidTextSize];
            char build_text[17];
            OvUtil_Uuid_ToString(&uuid, uuid_text);
            prv_build_id_text(build_id, build_text);
            bool partial =
                Ov_AppBundle_ForEachPartialDelete(&job->bundle, nullptr, nullptr) == kov_ok;
            char result[kInstallResultSize];
            sOvJsonWriter out;
            OvUtil_JsonWriter_Start(&out, result, sizeof result);
            OvUtil_JsonWriter_Object(&out, nullptr, false);
            OvUtil_JsonWriter_Object(&out, "app", false);
            OvUtil_JsonWriter_String(&out, "uuid", uuid_text, false);
            OvUtil_JsonWriter_String(&out, "buildID", build_text, true);
            OvUtil_JsonWriter_ObjectEnd(&out);
            OvUtil_JsonWriter_Array(&out, "components", true);
            OvUtil_JsonWriter_ArrayString(&out, "app", false);
            OvUtil_JsonWriter_ArrayEnd(&out);
            OvUtil_JsonWriter_String(&out, "installType", partial ? "partial" : "full", true);
            OvUtil_JsonWriter_ObjectEnd(&out);
            // A result that cannot be written must not read as a null result.
            const char *text = OvUtil_JsonWriter_Finish(&out, "app.install.stream.finalize");
            if (text) {
                Ov_JsonRpc_SendResult(endpoint, job->request_id, text);
            } else {
                Ov_JsonRpc_SendError(endpoint, job->request_id, kInternalError, "Internal Error",
                                     nullptr);
            }
        }
    }
    prv_job_release(job);
    // What the install discarded is removed once its answer is on its way, on the worker: it
    // takes the package manager's lock, which the next install may hold.
    Ov_DeveloperBridge_RunInWorker([](void *) { Ovsys_PkgMgr_EmptyDiscarded(); }, nullptr);
}

void Ov_DevBridgeProtocol_HeapSnapshotReply(OvJsonRpcContext *endpoint, int32_t handle,
                                            bool success) {
    sOvHandleTable *table = Ov_DeveloperBridge_SnapshotTable();
    sSnapshotRequest *request = (sSnapshotRequest *)Ov_Handle_GetResource(
        table, handle, kOvAppIdSystem, kOvDevBridgeSnapshotHandleType);
    if (!request) return;
    if (!endpoint) {
        Ov_Handle_Delete(table, handle, kOvAppIdSystem);
        return;
    }
    int32_t stream = request->stream;
    bool sent = false;
    if (success) {
        char path[kOvVfsPathSize];
        snprintf(path, sizeof path, kHeapSnapshotPathFormat, (unsigned)request->app_id);
        FILE *file = Ov_Vfs_Fopen(path, "rb");
        if (file) {
            sent = prv_devbridge_send_file_chunks(endpoint, file, -1, nullptr, 0, stream);
            fclose(file);
        }
    }
    prv_send_stream_end(endpoint,
                        sent ? "app.debug.heapSnapshot.finalize" : "app.debug.heapSnapshot.abort",
                        stream);
    Ov_Handle_Delete(table, handle, kOvAppIdSystem);
}

// -- raw screenshot file

namespace {

void prv_put_u16(uint8_t *at, uint16_t value) {
    at[0] = (uint8_t)value;
    at[1] = (uint8_t)(value >> 8);
}

// The host path of a device path; a relative one that no device folder serves is taken below
// the host root, where the system has its working folder.
bool prv_screenshot_host_path(const char *path, char *out /* kOvVfsPathSize */) {
    if (Ov_Vfs_MapPathWithOverlay(path, out, nullptr) == 0 && out[0] != '\0') return true;
    if (path[0] == '/' || strstr(path, "..") != nullptr) return false;
    char root[kOvVfsPathSize];
    Ov_Vfs_GetHostRoot(root);
    int length = snprintf(out, kOvVfsPathSize, "%s%s", root, path);
    return length > 0 && length < (int)kOvVfsPathSize;
}

// Frames are drawn while the display is on or in the always-on display.
bool prv_display_draws() {
    return Ov_WM_IsDisplayOn() || Ov_WM_IsAodActive();
}

// The next frame, waited for in short steps so that a display switched off meanwhile ends the
// wait at once: 0, kOvScreenshotDisplayOff or kOvScreenshotNoFrame.
uint32_t prv_screenshot_take(uint8_t *pixels) {
    for (uint32_t waited = 0; waited < kOvScreenshotFrameWaitMs; waited += kScreenshotStepMs) {
        if (!prv_display_draws()) return kOvScreenshotDisplayOff;
        if (Ov_ServiceSdl_TakeSnapshotWithin(pixels, kScreenshotStepMs) == kov_ok) return 0;
    }
    return prv_display_draws() ? kOvScreenshotNoFrame : kOvScreenshotDisplayOff;
}

} // namespace

uint32_t Ov_ScreenshotFile_Write(const char *path, FILE **out_file) {
    if (out_file) *out_file = nullptr;
    char host[kOvVfsPathSize];
    if (!path || !prv_screenshot_host_path(path, host)) return 1;
    int64_t width = 0, height = 0, row_bytes = 0;
    Ov_ServiceSdl_GetSnapshotInfo(&width, &height, &row_bytes);
    uint8_t *pixels = (uint8_t *)malloc((size_t)(height * row_bytes));
    uint8_t *row = (uint8_t *)malloc((size_t)width * 3);
    if (!pixels || !row) {
        free(pixels);
        free(row);
        return 2;
    }
    uint32_t taken = prv_screenshot_take(pixels);
    FILE *file = taken == 0 ? fopen(host, "wb") : nullptr;
    if (!file) {
        free(pixels);
        free(row);
        return taken != 0 ? taken : 1;
    }

    uint8_t header[kOvScreenshotFileHeaderSize];
    header[0] = (uint8_t)kOvScreenshotFileMagic;
    header[1] = (uint8_t)(kOvScreenshotFileMagic >> 8);
    header[2] = (uint8_t)(kOvScreenshotFileMagic >> 16);
    header[3] = (uint8_t)(kOvScreenshotFileMagic >> 24);
    prv_put_u16(header + 4, (uint16_t)width);
    prv_put_u16(header + 6, (uint16_t)height);
    prv_put_u16(header + 8, 24);
    bool ok = fwrite(header, 1, sizeof header, file) == sizeof header;
    for (int64_t y = 0; ok && y < height; y++) {
        const uint8_t *source = pixels + y * row_bytes;
        for (int64_t x = 0; x < width; x++) {
            row[x * 3] = source[x * 4];
            row[x * 3 + 1] = source[x * 4 + 1];
            row[x * 3 + 2] = source[x * 4 + 2];
        }
        ok = fwrite(row, 3, (size_t)width, file) == (size_t)width;
    }
    free(pixels);
    free(row);
    ok = fclose(file) == 0 && ok;
    if (ok && out_file) {
        *out_file = fopen(host, "rb");
        ok = *out_file != nullptr;
    }
    if (!ok) {
        remove(host);
        return 3;
    }
    return 0;
}

uint32_t Ov_ScreenshotFile_ReadHeader(FILE *file, uint16_t *out_width, uint16_t *out_height) {
    uint8_t header[kOvScreenshotFileHeaderSize];
    if (!file || fread(header, 1, sizeof header, file) != sizeof header) return 1;
    uint32_t magic = (uint32_t)header[0] | (uint32_t)header[1] << 8 | (uint32_t)header[2] << 16 |
                     (uint32_t)header[3] << 24;
    uint16_t width = (uint16_t)(header[4] | header[5] << 8);
    uint16_t height = (uint16_t)(header[6] | header[7] << 8);
    uint16_t bits = (uint16_t)(header[8] | header[9] << 8);
    if (magic != kOvScreenshotFileMagic || bits != 24 || width == 0 || height == 0) return 1;
    if (out_width) *out_width = width;
    if (out_height) *out_height = height;
    return 0;
}
