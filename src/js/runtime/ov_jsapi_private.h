// The API initialisation chain of an app's context, the evaluation of developer commands, the
// script runner with its snapshot cache and require().
#pragma once

#include <cstdint>

#include "js/engine/quoll.h"
#include "js/runtime/ov_jsapi_version.h"

// The chains run by the context's creation and destruction. The app's version must be supported
// by the current API version (the app host refuses other apps before the context exists).
void Ov_JsAPI_Init(const tOvJsApiVersion *app_version);
void Ov_JsAPI_Deinit();
bool Ov_JsAPI_IsInitialized();
// Forgets the chain of a context whose engine failed (its blocks go with the context's memory).
void Ov_JsAPI_Abandon();

// The context's class registry (a borrowed value; fatal when the chain has not run).
quoll_value_t Ov_JsAPI_GetRegistry();

// Promise jobs: the engine's notice that a job was queued, and running the queued jobs.
void Ov_JsAPI_Promises_OnJobQueued();
void Ov_JsAPI_Promises_RunJobs();

// The global console object.
void Ov_JsAPI_Console_Init();
// A value as the console shows it, cut with "..." to the buffer: a plain object or an array as
// its JSON text, anything else as its text. The bytes written.
size_t Ov_JsAPI_Console_FormatValue(quoll_value_t value, char *buffer, size_t size);

// require() and its module table.
void Ov_JsAPI_Require_Init();
void Ov_JsAPI_Require_Deinit();
quoll_value_t Ov_JsAPI_Require_Module(const char *name);

// Evaluates a developer command as global code and sends the result to the developer bridge
// that asked for it (the request's id); without a request the command came from the console's
// prompt, which is shown the value, or the error, there.
void Ov_JsAPI_EvalCommand(const char *text, const void *request);

// Scripts through the snapshot cache.
void Ov_JsAPI_Exec_RunMainScript(const char *path);
quoll_value_t Ov_JsAPI_Exec_RunFile(const char *source_path, const char *cache_path);
quoll_value_t Ov_JsAPI_Exec_RunModuleFile(const char *path);
// Compiles the source into the cache file and reads the file back (a port block the caller
// frees): undefined, or an error value.
quoll_value_t Ov_JsAPI_Exec_GenerateSnapshot(const char *source_path, const char *cache_path,
                                             uint8_t **out_buffer, uint32_t *out_size);
// The cache word and the snapshot of the text into the cache file: true when all was written.
bool Ov_JsAPI_Exec_SaveSnapshot(const char *cache_path, const char *source_path, const char *text,
                                uint32_t length, uint8_t *buffer, uint32_t size);
// Cache names: the main script's ("/mnt/cache/" + file name + ".snapshot") and a module file's
// (the path with '/' replaced by '#'); false when a module name does not fit.
void Ov_JsAPI_Exec_MainCacheName(const char *path, char *out, uint32_t size);
bool Ov_JsAPI_Exec_ModuleCacheName(const char *path, char *out, uint32_t size);
// The device path of an app script: relative names ("./app/index.js") lie in the app's assets,
// where its bundle was installed. False when the path does not fit.
bool Ov_JsAPI_Exec_ScriptPath(const char *name, char *out, uint32_t size);
// Error values of file reading: kind 1 not found, 2 no memory, 3 read failure.
quoll_value_t Ov_JsAPI_Exec_FileError(uint32_t kind, const char *path);
