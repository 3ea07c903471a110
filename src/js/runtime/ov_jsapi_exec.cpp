// Script execution: app script files compiled and run, through the snapshot cache when the
// engine has one.
#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jsapi_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vfs/ovpub_file_stub.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

#include <fcntl.h>

namespace {

constexpr const char *kCacheFolder = "/mnt/cache/";
constexpr uint32_t kResourceNameMax = 512;
// The module part of a cache name: a path longer than this keeps its last characters behind a
// hash of the whole path, so two long paths with the same ending get different files.
constexpr size_t kModuleNameMax = 107;
constexpr size_t kModuleTailKept = kModuleNameMax - 9;

constexpr uint32_t kCacheFormat = 3;
constexpr uint32_t kCacheWordRoom = 8;
constexpr uint32_t kWorkBufferSize = 0x40000 + kCacheWordRoom;
constexpr size_t kRefusalTextSize = 97;
constexpr const char *kScriptFolder = "/mnt/assets/";
constexpr size_t kDevicePathSize = 256;
constexpr size_t kSyntaxMessageSize = 160;

struct FileData {
    char *data;
    uint32_t size;
};

// Reads a file whole through the public file layer: 0, or the file error kind.
uint32_t prv_read_file(const char *name, FileData *out) {
    out->data = nullptr;
    out->size = 0;
    char path[kDevicePathSize];
    if (!Ov_JsAPI_Exec_ScriptPath(name, path, sizeof path)) return 1;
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

uint32_t prv_cache_format(const char *data) {
    uint32_t format;
    memcpy(&format, data, sizeof format);
    return format;
}

void prv_annotate(uint16_t type, uint16_t subtype, uint64_t value) {
    uint8_t record[18] = {};
    uint16_t kind = 9;
    memcpy(record, &kind, 2);
    memcpy(record + 2, &value, 8);
    Ov_Tolvaport_Annotate(type, subtype, record, sizeof record);
}

quoll_value_t prv_exec(const uint8_t *buffer, uint32_t size) {
    uint64_t started = Ov_Tolvaport_GetTickMs();
    // The engine's snapshot follows the 4-byte cache format word.
    quoll_value_t result = quoll_exec_snapshot((const uint32_t *)(buffer + 4), size - 4, 0, 1);
    if (!quoll_value_is_error(result)) prv_annotate(1, 3, Ov_Tolvaport_GetTickMs() - started);
    return result;
}

// The engine's refusal of a snapshot before any of it ran: a TypeError with one of its two
// texts and no frames. A script that throws the same text itself has frames, and runs once.
bool prv_refused_by_engine(quoll_value_t result) {
    if (!quoll_value_is_error(result) || quoll_get_error_type(result) != QUOLL_ERROR_TYPE)
        return false;
    quoll_frame_location_t frame;
    if (quoll_get_error_backtrace(result, &frame, 1) != 0) return false;
    char text[kRefusalTextSize];
    Ov_JsAPI_ToStringEllipsis(result, text, sizeof text, false);
    return strcmp(text, "TypeError: Invalid snapshot version or unsupported features present") ==
               0 ||
           strcmp(text, "TypeError: Invalid snapshot format") == 0;
}

bool prv_save_snapshot(const char *cache_path, const char *source_path, const char *text,
                       uint32_t length, uint8_t *buffer, uint32_t size, quoll_value_t *out_error);
bool prv_syntax_location(quoll_value_t error, char *message, size_t size, uint32_t *line,
                         uint32_t *column);

uint32_t prv_hash(const char *text) {
    uint32_t hash = 2166136261u;
    for (const char *p = text; *p; p++) hash = (hash ^ (uint8_t)*p) * 16777619u;
    return hash;
}

} // namespace

bool Ov_JsAPI_Exec_ScriptPath(const char *name, char *out, uint32_t size) {
    int n;
    if (name[0] == '/') {
        n = snprintf(out, size, "%s", name);
    } else {
        while (name[0] == '.' && name[1] == '/') name += 2;
        n = snprintf(out, size, "%s%s", kScriptFolder, name);
    }
    return n > 0 && (uint32_t)n < size;
}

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

quoll_value_t Ov_JsAPI_Exec_GenerateSnapshot(const char *source_path, const char *cache_path,
                                             uint8_t **out_buffer, uint32_t *out_size) {
    *out_buffer = nullptr;
    *out_size = 0;
    uint64_t started = Ov_Tolvaport_GetTickMs();
    FileData source;
    uint32_t error = prv_read_file(source_path, &source);
    if (error != 0) return Ov_JsAPI_Exec_FileError(error, source_path);
    uint8_t *work = (uint8_t *)Ov_Tolvaport_Malloc(kWorkBufferSize);
    if (work == nullptr) {
        Ov_Tolvaport_Free(source.data);
        return Ov_JsAPI_Error_OutOfMemory("Couldn't allocate snapshot");
    }
    quoll_value_t compile_error;
    bool saved = prv_save_snapshot(cache_path, source_path, source.data, source.size, work,
                                   kWorkBufferSize, &compile_error);
    Ov_Tolvaport_Free(source.data);
    Ov_Tolvaport_Free(work);
    // A script that does not compile is answered with its own error, which names where it
    // stopped; a cache that cannot be written with the common one.
    if (quoll_value_is_error(compile_error)) return compile_error;
    quoll_release_value(compile_error);
    if (!saved) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "failed to pre-parse snapshot");
    prv_annotate(1, 2, Ov_Tolvaport_GetTickMs() - started);
    Ov_Tolvaport_NotifyLauncherBusy();
    FileData cache;
    error = prv_read_file(cache_path, &cache);
    if (error != 0) return Ov_JsAPI_Exec_FileError(error, cache_path);
    *out_buffer = (uint8_t *)cache.data;
    *out_size = cache.size;
    return quoll_create_undefined();
}

namespace {

// Compiles the source and writes the cache file: true when the whole file was written. A source
// that does not compile hands the engine's error back (the caller's to release).
bool prv_save_snapshot(const char *cache_path, const char *source_path, const char *text,
                       uint32_t length, uint8_t *buffer, uint32_t size, quoll_value_t *out_error) {
    *out_error = quoll_create_undefined();
    // The engine lays its records out on 8-byte boundaries: the snapshot is made 8 bytes into
    // the block (which the port allocates 8-aligned) and the cache word put right before it.
    if (size < 2 * kCacheWordRoom) return false;
    quoll_value_t result = quoll_generate_snapshot(
        (const uint8_t *)source_path, strnlen(source_path, kResourceNameMax), (const uint8_t *)text,
        length, 0, (uint32_t *)(buffer + kCacheWordRoom), size - kCacheWordRoom);
    buffer += kCacheWordRoom - 4;
    uint32_t format = kCacheFormat;
    memcpy(buffer, &format, sizeof format);
    if (quoll_value_is_error(result)) {
        *out_error = result;
        return false;
    }
    uint32_t total = (uint32_t)quoll_get_number_value(result) + 4;
    quoll_release_value(result);
    // Written beside the cache file and renamed over it: a failed write leaves the old file or
    // none, never a partial one.
    char temporary[kDevicePathSize];
    int n = snprintf(temporary, sizeof temporary, "%s.tmp", cache_path);
    if (n < 0 || (size_t)n >= sizeof temporary) return false;
    int32_t fd = Ovpub_File_open_mode(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    int64_t written = Ovpub_File_write(fd, buffer, total);
    bool closed = Ovpub_File_close(fd) == 0;
    if (written != (int64_t)total || !closed || Ovpub_File_rename(temporary, cache_path) != 0) {
        OV_LOGE("Write failed");
        Ovpub_File_remove(temporary);
        return false;
    }
    return true;
}

// The location the engine gives a syntax error at the end of its message, "... [line: L,
// column: C]": the message without it goes to `message`.
bool prv_syntax_location(quoll_value_t error, char *message, size_t size, uint32_t *line,
                         uint32_t *column) {
    quoll_value_t thrown = quoll_get_value_from_error(error, false);
    char name[16] = {};
    quoll_value_t name_value = Ov_JsAPI_GetNamed(thrown, "name");
    quoll_value_t text_value = Ov_JsAPI_GetNamed(thrown, "message");
    Ov_JsAPI_ToStringEllipsis(name_value, name, sizeof name, false);
    Ov_JsAPI_ToStringEllipsis(text_value, message, size, false);
    quoll_release_value(name_value);
    quoll_release_value(text_value);
    quoll_release_value(thrown);
    if (strcmp(name, "SyntaxError") != 0) return false;
    char *at = strrchr(message, '[');
    unsigned l = 0, c = 0;
    if (!at || sscanf(at, "[line: %u, column: %u]", &l, &c) != 2 || l == 0 || c == 0) return false;
    while (at > message && at[-1] == ' ') at--;
    *at = '\0';
    *line = l;
    *column = c;
    return true;
}

} // namespace

bool Ov_JsAPI_Exec_SaveSnapshot(const char *cache_path, const char *source_path, const char *text,
                                uint32_t length, uint8_t *buffer, uint32_t size) {
    quoll_value_t error;
    bool saved = prv_save_snapshot(cache_path, source_path, text, length, buffer, size, &error);
    if (quoll_value_is_error(error)) Ov_JsAPI_PrintUnhandled(error);
    quoll_release_value(error);
    return saved;
}

quoll_value_t Ov_JsAPI_Exec_RunFile(const char *source_path, const char *cache_path) {
    uint64_t started = Ov_Tolvaport_GetTickMs();
    FileData cache = {nullptr, 0};
    OvFileStat cache_status = {}, source_status = {};
    char source_device[kDevicePathSize];
    bool have_source = Ov_JsAPI_Exec_ScriptPath(source_path, source_device, sizeof source_device) &&
                       Ovpub_File_stat(source_device, &source_status) == 0;
    bool generate = true;
    if (Ovpub_File_stat(cache_path, &cache_status) != 0) {
        quoll_port_log(0, "No snapshot found");
    } else if (have_source && cache_status.mtime < source_status.mtime) {
        quoll_port_log(0, cache_status.size ? "Snapshot outdated" : "No snapshot found");
    } else if (prv_read_file(cache_path, &cache) != 0) {
        // An unreadable cache entry is rebuilt; the script still runs from the new one.
        quoll_port_log(0, cache_status.size ? "Snapshot outdated" : "No snapshot found");
    } else if (cache.size < 4 || prv_cache_format(cache.data) != kCacheFormat) {
        quoll_port_log(0, "Snapshot format outdated/corrupt");
        Ov_Tolvaport_Free(cache.data);
        cache.data = nullptr;
    } else {
        quoll_port_log(0, "Snapshot found: %s\n", cache_path);
        generate = false;
    }
    uint8_t *buffer = (uint8_t *)cache.data;
    uint32_t size = cache.size;
    if (generate) {
        quoll_port_log(0, ", creating new snapshot...\n");
        quoll_value_t made =
            Ov_JsAPI_Exec_GenerateSnapshot(source_path, cache_path, &buffer, &size);
        if (quoll_value_is_error(made)) {
            quoll_port_log(0, "Failed to create new snapshot\n");
            return made;
        }
        quoll_release_value(made);
        quoll_port_log(0, "Snapshot saved: %s\n", cache_path);
    }
    quoll_value_t result = prv_exec(buffer, size);
    if (prv_refused_by_engine(result)) {
        quoll_release_value(result);
        Ov_Tolvaport_Free(buffer);
        quoll_value_t made =
            Ov_JsAPI_Exec_GenerateSnapshot(source_path, cache_path, &buffer, &size);
        if (quoll_value_is_error(made)) {
            quoll_port_log(0, "Failed to re-generate new snapshot\n");
            return made;
        }
        quoll_release_value(made);
        result = prv_exec(buffer, size);
    }
    uint64_t total = Ov_Tolvaport_GetTickMs() - started;
    quoll_port_log(0, "Snapshot loaded and executed (total time: %llu ms)\n",
                   (unsigned long long)total);
    prv_annotate(1, 1, total);
    Ov_Tolvaport_Free(buffer);
    return result;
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
    if (quoll_value_is_error(result)) {
        // A syntax error has no frame to name: it is printed at the place in the file where
        // the compiler stopped, as a run-time error is at its frame.
        char message[kSyntaxMessageSize], text[kSyntaxMessageSize + 32];
        uint32_t line = 0, column = 0;
        if (prv_syntax_location(result, message, sizeof message, &line, &column)) {
            snprintf(text, sizeof text, "Unhandled SyntaxError: %s", message);
            Ov_Tolvaport_ConsoleLog(kOvJsLevelError, path, line - 1, column - 1, true, text);
        } else {
            Ov_JsAPI_PrintUnhandled(result);
        }
    }
    quoll_release_value(result);
}
