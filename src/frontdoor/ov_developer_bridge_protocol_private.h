// Developer bridge protocol: the host's requests and the messages the simulator sends, served on
// the "DeveloperBridge" thread; shared by the bridge client and its protocol handlers only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "frontdoor/ov_developer_bridge_private.h"
#include "host/ov_jsonrpc.h"
#include "vos/ov_handle.h"

// Every message on the bridge, in both directions, is at most this long.
constexpr uint32_t kOvDevBridgeMessageMax = 8192;
// The message of an install refusal: a reason, its step and its code.
constexpr uint32_t kOvDevBridgeErrorTextSize = 320;

// Peer-encodings bits: what the host accepts in "io.write" data besides its default.
enum : uint32_t {
    kOvDevBridgeEncodingBase64 = 1u << 0,
    kOvDevBridgeEncodingNone = 1u << 1,
};

// The record the JSON-RPC endpoint of a connection hands back to every handler.
struct OvDevBridgeLink {
    uint32_t generation;  // incremented at every connect attempt
    OvValueGetter getter; // the endpoint reads incoming values through this cell
    uint32_t encodings;   // kOvDevBridgeEncoding* bits the host offered
};

// One finished sideload install, posted from the install work to the bridge thread.
struct OvDevBridgeInstallStream;
struct OvDevBridgeInstallJob;

// A finished evaluation, posted to the bridge thread.
constexpr uint32_t kOvDevBridgeEvalTextMax = 127;
struct OvDevBridgeEvalResult {
    char *request_id; // the id copy the bridge handed to the app; freed by the bridge thread
    uint8_t success;
    char text[135];
};

// Resource type of heap-snapshot requests in the table "JsHpSnp".
constexpr uint8_t kOvDevBridgeSnapshotHandleType = 29;
sOvHandleTable *Ov_DeveloperBridge_SnapshotTable();

// -- calls of the protocol handlers into the client (ov_developer_bridge.cpp)

// The host's "initialize" was answered: {85, 1} to the bridge thread.
eOvStatus Ov_DeveloperBridge_NotifyInitialized();
// Work of the protocol that may wait (an install, which waits for the app it replaces to end)
// or takes the package manager's lock runs on the bridge's worker thread, so that the bridge
// thread goes on answering; its answer is written by the bridge thread, the endpoint's only
// writer, through a reply posted back. Without the worker (a program that runs the handlers
// on a thread of its own) the work runs at once on the caller. 0, or the post's status.
typedef void (*tOvDevBridgeWork)(void *argument);
eOvStatus Ov_DeveloperBridge_RunInWorker(tOvDevBridgeWork work, void *argument);
// The reply of finished work, called on the bridge thread with the endpoint (null outside
// state 4, where only the resources are released). Wakes the bridge thread with {85, 7}; 0.
typedef void (*tOvDevBridgeReply)(OvJsonRpcContext *endpoint, void *argument);
eOvStatus Ov_DeveloperBridge_PostWorkDone(tOvDevBridgeReply reply, void *argument);
// A sideload install finished: its reply (Ov_DevBridgeProtocol_InstallReply) posted back.
eOvStatus Ov_DeveloperBridge_PostInstallResult(OvDevBridgeInstallJob *job);
// Writes the reply of every piece of work finished so far; the bridge thread calls it after
// each message it takes.
void Ov_DeveloperBridge_ReplyFinishedWork();
// The current connection's generation, for answers that must not reach a later connection.
uint32_t Ov_DeveloperBridge_CurrentGeneration();
// How many messages the connections have failed to send so far; a stream compares it before
// and after its chunks to learn whether every chunk went out.
uint32_t Ov_DeveloperBridge_SendFailures();

// -- the protocol, called by the client on the bridge thread (ov_developer_bridge_protocol.cpp)

// The endpoint's request and notification handlers; the user pointer is the OvDevBridgeLink.
int32_t Ov_DevBridgeProtocol_HandleRequest(OvJsonRpcContext *endpoint, const char *id,
                                           const char *method, const char *params,
                                           uint32_t params_length, void *user);
int32_t Ov_DevBridgeProtocol_HandleNotification(OvJsonRpcContext *endpoint, const char *method,
                                                const char *params, uint32_t params_length,
                                                void *user);
// The connection ends: unfinished install streams are closed and removed, a pending evaluation
// and a pending heap snapshot are forgotten.
// A message longer than kOvDevBridgeMessageMax: a request among them is answered with its id
// and -32602 (as a member too long for its buffer is), with the sizes in the message.
void Ov_DevBridgeProtocol_RefuseOversized(OvJsonRpcContext *endpoint, void *user,
                                          const char *message, uint32_t length);
void Ov_DevBridgeProtocol_ConnectionEnded();
// Closes and removes every install stream that is not being installed.
void Ov_DevBridgeProtocol_AbortInstallStreams();
// The messages of {85, 3} to {85, 8}; endpoint is null outside state 4, where nothing is sent
// and only the resources are released. A console line or trace not from the host comes from the
// emitter (the app whose thread posted it) when that is a JavaScript app, else from the
// JavaScript app that runs now.
void Ov_DevBridgeProtocol_SendConsole(OvJsonRpcContext *endpoint,
                                      const OvDevBridgeConsoleMessage *message, uint32_t emitter);
void Ov_DevBridgeProtocol_SendTrace(OvJsonRpcContext *endpoint,
                                    const OvDevBridgeTraceMessage *trace, uint32_t emitter);
// The app has ended: an evaluation still pending with it is answered with an error.
void Ov_DevBridgeProtocol_AppEnded(OvJsonRpcContext *endpoint, uint32_t app_id);
void Ov_DevBridgeProtocol_SendEvalResult(OvJsonRpcContext *endpoint,
                                         const OvDevBridgeEvalResult *result);
// An evaluation result that could not be allocated: answered with error -32603 "OOM".
void Ov_DevBridgeProtocol_SendEvalOutOfMemory(OvJsonRpcContext *endpoint, char *request_id);
void Ov_DevBridgeProtocol_SendLifecycle(OvJsonRpcContext *endpoint, int32_t app_id, uint32_t event);
void Ov_DevBridgeProtocol_InstallReply(OvJsonRpcContext *endpoint, OvDevBridgeInstallJob *job);
void Ov_DevBridgeProtocol_HeapSnapshotReply(OvJsonRpcContext *endpoint, int32_t handle,
                                            bool success);

// -- the raw screenshot file: magic, width, height, bits per pixel, then 3-byte pixels

constexpr uint32_t kOvScreenshotFileMagic = 0xFACEFEED;
constexpr uint32_t kOvScreenshotFileHeaderSize = 10;
// Takes a snapshot of the screen and writes it to the device path; a relative path that no
// device folder serves lands below the host root. With out_file the file is reopened for
// reading from its start. 0; 1 the file cannot be created; 2 no memory for the
// pixels; 3 a write or the reopening failed (the file is removed); 4 the display is off, so no
// frame is drawn to capture; 5 no frame was drawn within kOvScreenshotFrameWaitMs.
enum : uint32_t {
    kOvScreenshotDisplayOff = 4,
    kOvScreenshotNoFrame = 5,
};
// While the display is on a frame comes at the next tick; a frame that never comes must not
// hold the bridge, whose requests wait behind the screenshot.
constexpr uint32_t kOvScreenshotFrameWaitMs = 10000;
uint32_t Ov_ScreenshotFile_Write(const char *path, FILE **out_file);
// Reads the 10-byte header: 0 when the magic matches, the pixels have 24 bits and both sizes are
// not 0, else 1.
uint32_t Ov_ScreenshotFile_ReadHeader(FILE *file, uint16_t *out_width, uint16_t *out_height);
