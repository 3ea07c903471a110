// Script execution: app script files compiled and run, through the snapshot cache when the
// engine has one.
#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi.h"
#include "js/runtime/ov_jsapi_util.h"
#include "js/runtime/ov_tolvaport.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"

#include <fcntl.h>

namespace {

constexpr const char *kCacheFolder = "/mnt/cache/";
constexpr uint32_t kResourceNameMax = 512;
// The module part of a cache name: a path longer than this keeps its last characters behind a
// hash of the whole path, so two long paths with the same ending get different files.
constexpr size_t kModuleNameMax = 107;
constexpr size_t kModuleTailKept = kModuleNameMax - 9;

struct FileData {
    char *data;
    uint32_t size;
};

// Reads a file whole through the public file layer: 0, or the file error kind.
uint32_t prv_read_file(const char *path, FileData *out) {
    out->data = nullptr;
    out->size = 0;
    int32_t fd = Ovpub_File_open(path, O_RDONLY);
    if (fd < 0) return 1;
    OvFileStat status = {};
    if (Ovpub_File_fstat(fd, &status) != 0) {
        Ovpub_File_close(fd);
        return 3;
    }
    char *data = (char *)Ov_Tolvaport_Malloc((size_t)status.size + 1);
    if (data == nullptr) {
        Ovpub_File_close(fd);
        return 2;
    }
    uint32_t got = 0;
    while (got < status.size) {
        int64_t n = Ovpub_File_read(fd, data + got, status.size - got);
        if (n <= 0) break;
        got += (uint32_t)n;
    }
    Ovpub_File_close(fd);
    if (got != status.size) {
        Ov_Tolvaport_Free(data);
        return 3;
    }
    data[got] = '\0';
    out->data = data;
    out->size = got;
    return 0;
}

quoll_value_t prv_run_source(const char *source_path) {
    FileData source;
    uint32_t error = prv_read_file(source_path, &source);
    if (error != 0) return Ov_JsAPI_Exec_FileError(error, source_path);
    quoll_value_t func = quoll_parse(nullptr, 0, (const uint8_t *)source.data, source.size, 0);
    Ov_Tolvaport_Free(source.data);
    if (quoll_value_is_error(func)) return func;
    size_t name_length = strnlen(source_path, kResourceNameMax);
    quoll_set_resource_name(func, (const uint8_t *)source_path, name_length);
    quoll_value_t result = quoll_run(func);
    quoll_release_value(func);
    return result;
}

uint32_t prv_hash(const char *text) {
    uint32_t hash = 2166136261u;
    for (const char *p = text; *p; p++) hash = (hash ^ (uint8_t)*p) * 16777619u;
    return hash;
}

} // namespace

quoll_value_t Ov_JsAPI_Exec_FileError(uint32_t kind, const char *path) {
    OV_ASSERT_FATAL(kind != 0);
    switch (kind) {
    case 1:
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "%s not found\n", path);
    case 2:
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Not enough mem to alloc buffer for %s\n",
                                     path);
    case 3:
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failure reading %s", path);
    default:
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Unknown file error");
    }
}

void Ov_JsAPI_Exec_MainCacheName(const char *path, char *out, uint32_t size) {
    const char *slash = strrchr(path, '/');
    const char *name = slash ? slash + 1 : nullptr;
    if (name == nullptr || *name == '\0') name = "index.js";
    snprintf(out, size, "%s%s.snapshot", kCacheFolder, name);
}

bool Ov_JsAPI_Exec_ModuleCacheName(const char *path, char *out, uint32_t size) {
    size_t length = strlen(path);
    if (length <= 1) return false;
    char name[kModuleNameMax + 1];
    if (length > kModuleNameMax)
        snprintf(name, sizeof name, "%08x-%s", (unsigned)prv_hash(path),
                 path + length - kModuleTailKept);
    else
        snprintf(name, sizeof name, "%s", path);
    for (char *p = name; *p; p++)
        if (*p == '/') *p = '#';
    int n = snprintf(out, size, "%s%s.snapshot", kCacheFolder, name);
    return n > 0 && (uint32_t)n < size;
}

quoll_value_t Ov_JsAPI_Exec_RunFile(const char *source_path, const char *) {
    return prv_run_source(source_path);
}

quoll_value_t Ov_JsAPI_Exec_RunModuleFile(const char *path) {
    char cache[128];
    OV_ASSERT_FATAL(Ov_JsAPI_Exec_ModuleCacheName(path, cache, sizeof cache)); // "name_result"
    return Ov_JsAPI_Exec_RunFile(path, cache);
}

void Ov_JsAPI_Exec_RunMainScript(const char *path) {
    char cache[128];
    Ov_JsAPI_Exec_MainCacheName(path, cache, sizeof cache);
    quoll_value_t result = Ov_JsAPI_Exec_RunFile(path, cache);
    if (quoll_value_is_error(result)) Ov_JsAPI_PrintUnhandled(result);
    quoll_release_value(result);
}
