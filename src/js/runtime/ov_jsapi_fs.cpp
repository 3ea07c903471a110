// Module "fs": synchronous file access for apps inside their own data folder and assets, with
// five descriptor slots, whole-file text, JSON and CBOR encodings, and directory listings.
#include "js/runtime/ov_jsapi_fs_private.h"

#include <cstdio>
#include <cstring>

#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_util_cbor_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_fs_private.h"
#include "js/runtime/ov_tolvaport_private.h"

namespace {

// Mode strings longer than this count as empty.
constexpr size_t kFlagsSize = 11;

// Encoding codes of readFileSync and writeFileSync.
enum : uint32_t {
    // Doubles as the answer for an unknown encoding name, so no real encoding may use 0.
    kEncodingInvalid = 0,
    kEncodingAscii = 1,
    kEncodingUtf8 = 2,
    kEncodingJson = 3,
    kEncodingCbor = 4,
};

// Scripts get the index of a slot as their descriptor, not the host's. With host descriptor 17 in
// slot 0, the script sees 0, and prv_read_or_write translates it back.
struct FsSlot {
    uint8_t in_use;
    // Meaningful only while in_use is set; a free slot carries the port's reset value.
    int32_t fd;
};

// Shared by every module object of the context, so the slots limit the open files of the app as a
// whole.
struct tOvJsFsState {
    FsSlot slots[kOvJsFsSlots];
};

// Null when the module has no state; Ov_JsAPI_Fs_CloseSlot and Ov_JsAPI_Fs_Deinit depend on that
// to do nothing.
tOvJsFsState *prv_state() {
    return (tOvJsFsState *)Ov_JsAPI_StateGet(kOvJsStateFs);
}

// Matches exact spelling and case: "utf-8" gives 2, while "utf8" and "UTF-8" give 0, the invalid
// code.
uint32_t prv_encoding_code(const char *encoding) {
    if (strcmp(encoding, "ascii") == 0) return kEncodingAscii;
    if (strcmp(encoding, "utf-8") == 0) return kEncodingUtf8;
    if (strcmp(encoding, "json") == 0) return kEncodingJson;
    if (strcmp(encoding, "cbor") == 0) return kEncodingCbor;
    return kEncodingInvalid;
}

// JSON.parse or JSON.stringify of the global JSON object, called on one value.
quoll_value_t prv_json(const char *method, quoll_value_t argument) {
    quoll_value_t global = quoll_get_global_object();
    quoll_value_t json = Ov_JsAPI_GetNamed(global, "JSON");
    quoll_value_t function =
        quoll_value_is_object(json) ? Ov_JsAPI_GetNamed(json, method) : quoll_create_undefined();
    // The functions are looked up on each call, so a script that replaced JSON or one of its
    // methods gets its own version run. Whatever the call returns, an error included, goes to the
    // caller, who releases it.
    quoll_value_t result =
        quoll_value_is_function(function)
            ? quoll_call_function(function, json, &argument, 1)
            : Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE, "JSON.%s is not a function", method);
    quoll_release_value(function);
    quoll_release_value(json);
    quoll_release_value(global);
    return result;
}

// The bytes of an ArrayBuffer, or those a typed array views (not its whole buffer). The
// pointer stays valid while the value lives and no script runs. False for other values.
bool prv_bytes_of(quoll_value_t value, uint8_t **out, uint32_t *length) {
    if (quoll_value_is_arraybuffer(value)) {
        *out = quoll_get_arraybuffer_pointer(value);
        *length = quoll_get_arraybuffer_byte_length(value);
        // True means that the value has the right type, not that it holds any bytes.
        return true;
    }
    if (!quoll_value_is_typedarray(value)) return false;
    // A view of 8 bytes starting at byte 4 of a 16-byte buffer yields the buffer's pointer plus 4
    // and a length of 8.
    uint32_t offset = 0;
    quoll_value_t buffer = quoll_get_typedarray_buffer(value, &offset, length);
    uint8_t *bytes = quoll_get_arraybuffer_pointer(buffer);
    // The view keeps its buffer alive.
    quoll_release_value(buffer);
    *out = bytes ? bytes + offset : nullptr;
    // Keeps a null pointer from being paired with a non-zero length, which lets callers rely on
    // the length alone.
    if (*out == nullptr) *length = 0;
    return true;
}

// The bytes to write for a value and encoding, made before the file is touched: either
// borrowed (an ArrayBuffer's) or a port block in *owned. Undefined, or the error value.
quoll_value_t prv_prepare(quoll_value_t value, const char *encoding, const uint8_t **data,
                          uint32_t *size, uint8_t **owned) {
    *data = nullptr;
    *size = 0;
    *owned = nullptr;
    if (encoding == nullptr) {
        uint8_t *bytes = nullptr;
        // The bytes are borrowed, not copied, so nothing is left in *owned and the caller's free
        // has no block to release. The value must outlive the write.
        if (!prv_bytes_of(value, &bytes, size))
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE,
                                         "Value is not an ArrayBuffer or ArrayBufferView");
        *data = bytes;
        return quoll_create_undefined();
    }
    quoll_value_t text = quoll_create_undefined();
    switch (prv_encoding_code(encoding)) {
    case kEncodingAscii:
    case kEncodingUtf8:
        // Both encodings take the same route and write UTF-8; "ascii" does not check or replace
        // other characters. Values that are not strings are refused rather than converted.
        if (!quoll_value_is_string(value))
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Argument not a string");
        // Takes a reference so that the release at the end fits both this case and the string made
        // by stringify.
        text = quoll_acquire_value(value);
        break;
    case kEncodingJson:
        text = prv_json("stringify", value);
        if (quoll_value_is_error(text)) return text;
        break;
    case kEncodingCbor: {
        quoll_value_t error = 0;
        // The encoder allocates the block itself, so the caller frees it through *owned just like
        // the text copy below.
        if (!Ov_JsAPI_Util_ValueToCbor(value, owned, size, &error, nullptr, nullptr)) return error;
        *data = *owned;
        return quoll_create_undefined();
    }
    default:
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid encoding");
    }
    // A stringify result that is not a string (undefined) writes nothing.
    if (quoll_value_is_string(text)) {
        // By size, not by terminator: a string may hold NUL characters.
        uint32_t length = quoll_get_utf8_string_size(text);
        *owned = (uint8_t *)Ov_Tolvaport_Malloc(length ? length : 1);
        // An empty string still asks for 1 byte, because an allocation of 0 bytes may return null
        // and would then look like a lack of memory.
        if (*owned == nullptr) {
            quoll_release_value(text);
            return Ov_JsAPI_Error_OutOfMemory("file data");
        }
        *data = *owned;
        *size = length ? quoll_string_to_utf8_char_buffer(text, *owned, length) : 0;
    }
    // The text has been copied into the port block by now, so the data does not depend on this
    // reference.
    quoll_release_value(text);
    return quoll_create_undefined();
}

// Despite its name it answers yes or no: the descriptor is in range and its slot is open. The
// range tests come first because the last one indexes the array.
bool prv_slot_index(int32_t fd, tOvJsFsState *state) {
    return fd >= 0 && fd < (int32_t)kOvJsFsSlots && state->slots[fd].in_use;
}

// Binds a path argument into a port block (freed by the caller).
quoll_value_t prv_bind_path(uint32_t count, const quoll_value_t args[], char **path) {
    *path = nullptr;
    const tOvJsArgSpec arg_desc = {path, kOvJsArgStringAlloc, 0, {}};
    return Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
}

// ---- JavaScript methods

quoll_value_t prv_open_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                            const uint32_t count) {
    char *path = nullptr;
    char flags[kFlagsSize] = {};
    tOvJsArgSpec arg_descs[2] = {{&path, kOvJsArgStringAlloc, 0, {}},
                                 {flags, kOvJsArgStringBuffer, 0, {}}};
    // The binder needs the size of the buffer it fills: at most 10 characters and the terminator
    // fit.
    arg_descs[1].extra.size = sizeof flags;
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    if (quoll_value_is_error(bound)) {
        Ov_Tolvaport_Free(path);
        return bound;
    }
    // The lowest free slot wins, so numbers are reused: after closing 1 while 0 is still open, the
    // next open returns 1 again. A script must therefore not use a descriptor it has closed.
    tOvJsFsState *state = prv_state();
    uint32_t slot = 0;
    while (slot < kOvJsFsSlots && state->slots[slot].in_use) slot++;
    quoll_value_t result;
    // Tested before the file is opened, so a full table leaves no host descriptor behind to close.
    if (slot == kOvJsFsSlots) {
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "No available fd slots");
    } else {
        // Only a plain read may fall back to the assets; every other mode may change the file.
        bool read_only =
            flags[0] == 'r' && flags[1] != '+' && !(flags[1] == 'b' && flags[2] == '+');
        // "r" and "rb" count as read-only; "r+", "rb+", "w", "a" and an empty mode do not. A
        // refused path becomes -1 and ends in the same error as a failed open, so the script
        // cannot tell the two apart.
        int32_t fd =
            Ov_Tolvaport_Fs_IsAppPath(path, read_only) ? Ov_Tolvaport_Fs_Open(path, flags) : -1;
        if (Ov_Tolvaport_Fs_IsBadHandle(fd)) {
            result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't open file: %s", path);
        } else {
            // The slot is claimed only after the open succeeded, so a failure leaves it free.
            state->slots[slot].in_use = 1;
            state->slots[slot].fd = fd;
            result = quoll_create_number(slot);
        }
    }
    Ov_Tolvaport_Free(path);
    return result;
}

quoll_value_t prv_close_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    int32_t fd = 0;
    const tOvJsArgSpec arg_desc = {&fd, kOvJsArgI32, 0, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    // Negative numbers are dropped before the cast to unsigned. Closing a free or unknown slot is
    // not an error, so closing twice does no harm.
    if (fd >= 0) Ov_JsAPI_Fs_CloseSlot((uint32_t)fd);
    return quoll_create_undefined();
}

// Body of readSync and writeSync, which differ in the direction of the transfer. Offset, length
// and position are optional, and the number of arguments decides which defaults apply.
quoll_value_t prv_read_or_write(const quoll_value_t args[], uint32_t count, bool write) {
    int32_t fd = 0, offset = 0, length = 0, position = 0;
    quoll_value_t buffer = 0;
    const tOvJsArgSpec arg_descs[5] = {{&fd, kOvJsArgI32, 0, {}},
                                       {&buffer, kOvJsArgAny, 0, {}},
                                       {&offset, kOvJsArgI32, 1, {}},
                                       {&length, kOvJsArgI32, 1, {}},
                                       {&position, kOvJsArgI32, 1, {}}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 5, 0);
    if (quoll_value_is_error(bound)) return bound;
    tOvJsFsState *state = prv_state();
    // Nothing else is looked at until the descriptor is known to name an open slot, since it
    // indexes the table further down.
    if (!prv_slot_index(fd, state)) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Bad fd");
    if (!quoll_value_is_object(buffer)) return Ov_JsAPI_Error_ArgNotTypeAt(1, "ArrayBuffer");
    uint8_t *bytes = nullptr;
    uint32_t total = 0;
    if (!prv_bytes_of(buffer, &bytes, &total))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_TYPE,
                                     "Value is not an ArrayBuffer or ArrayBufferView");
    // Without a length the rest of the buffer is used: 16 bytes with offset 4 give 12. An offset
    // beyond the end makes this difference meaningless, but the check below then refuses the
    // offset itself.
    if (count < 4) length = (int32_t)(total - (uint32_t)offset);
    // Compares by subtraction, so a large offset and length cannot overflow a sum. In 16 bytes
    // with offset 4, length 12 passes and 13 fails. Offset 16 is refused even with length 0,
    // whereas an empty buffer accepts just offset 0 and length 0.
    bool fits = total == 0 ? (offset == 0 && length == 0)
                           : (offset >= 0 && (uint32_t)offset < total && length >= 0 &&
                              (uint32_t)length <= total - (uint32_t)offset);
    if (!fits)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON,
                                     "Length + Offset extends beyond bounds of buffer");
    int32_t host_fd = state->slots[fd].fd;
    // Without a position the transfer goes on from where the file stands. The seek also happens
    // when the length turns out to be 0.
    if (count >= 5 && Ov_Tolvaport_Fs_Seek(host_fd, position, SEEK_SET))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Seek failed");
    // Returns before the port is called, and before a null pointer of an empty buffer could be
    // used.
    if (length == 0) return quoll_create_number(0);
    int64_t done = write ? Ov_Tolvaport_Fs_Write(bytes + offset, 1, (size_t)length, host_fd)
                         : Ov_Tolvaport_Fs_Read(bytes + offset, 1, (size_t)length, host_fd);
    if (done < 0) return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Read failed");
    // The items are one byte each, so this is a byte count. It can be lower than the length asked
    // for, for example near the end of a file, and the script has to look at it.
    return quoll_create_number((double)done);
}

quoll_value_t prv_read_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                            const uint32_t count) {
    return prv_read_or_write(args, count, false);
}

quoll_value_t prv_write_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                             const uint32_t count) {
    return prv_read_or_write(args, count, true);
}

quoll_value_t prv_stat_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                            const uint32_t count) {
    char *path = nullptr;
    quoll_value_t bound = prv_bind_path(count, args, &path);
    if (quoll_value_is_error(bound)) return bound;
    OvFileStat status = {};
    quoll_value_t result;
    // The path test comes first, so the port never sees a refused path. The true flag is the one
    // for reading, which lets asset files be examined too.
    if (!Ov_Tolvaport_Fs_IsAppPath(path, true) || Ov_Tolvaport_Fs_Stat(path, &status) != 0) {
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't stat file: %s", path);
    } else {
        result = quoll_create_object();
        quoll_value_t size = quoll_create_number(status.size);
        // Turns seconds into the milliseconds a JavaScript Date counts in: 10 becomes 10000. The
        // cast comes before the multiplication, so large times do not overflow an integer.
        quoll_value_t mtime = Ov_JsAPI_CreateDate((double)status.mtime * 1000.0);
        Ov_JsAPI_SetNamed(result, "size", size);
        Ov_JsAPI_SetNamed(result, "mtime", mtime);
        quoll_release_value(size);
        quoll_release_value(mtime);
    }
    Ov_Tolvaport_Free(path);
    return result;
}

quoll_value_t prv_unlink_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    char *path = nullptr;
    quoll_value_t bound = prv_bind_path(count, args, &path);
    if (quoll_value_is_error(bound)) return bound;
    quoll_value_t result = quoll_create_undefined();
    // The check short-circuits, so a path that may not be moved or removed is never passed to
    // Remove. The error text is the same for both causes.
    if (!Ov_Tolvaport_Fs_IsMovablePath(path) || Ov_Tolvaport_Fs_Remove(path) != 0)
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't remove file: %s", path);
    Ov_Tolvaport_Free(path);
    return result;
}

quoll_value_t prv_rename_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    char *from = nullptr, *to = nullptr;
    const tOvJsArgSpec arg_descs[2] = {{&from, kOvJsArgStringAlloc, 0, {}},
                                       {&to, kOvJsArgStringAlloc, 0, {}}};
    quoll_value_t result = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    // Both ends must be movable, otherwise a rename could carry a file into or out of a place the
    // app may not change. After a failed binding the short circuit skips all of this, as the paths
    // may be null.
    if (!quoll_value_is_error(result) &&
        (!Ov_Tolvaport_Fs_IsMovablePath(from) || !Ov_Tolvaport_Fs_IsMovablePath(to) ||
         Ov_Tolvaport_Fs_Rename(from, to) != 0))
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't rename file: %s", from);
    Ov_Tolvaport_Free(from);
    Ov_Tolvaport_Free(to);
    return result;
}

// The file's bytes decoded by the encoding code.
quoll_value_t prv_decode(uint32_t code, uint8_t *bytes, uint32_t size, const char *path) {
    switch (code) {
    case kEncodingAscii:
    case kEncodingUtf8:
        return Ov_JsAPI_Util_StringFromBytes(bytes, size);
    case kEncodingJson: {
        quoll_value_t text = Ov_JsAPI_Util_StringFromBytes(bytes, size);
        // A parse error is returned unchanged, so the script sees the engine's own message without
        // the file path.
        quoll_value_t parsed = prv_json("parse", text);
        quoll_release_value(text);
        return parsed;
    }
    case kEncodingCbor: {
        quoll_value_t value = 0;
        if (Ov_JsAPI_Util_CborToValue(nullptr, bytes, size, &value) != 0)
            return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to deserialize CBOR file: %s",
                                         path);
        return value;
    }
    default:
        return Ov_JsAPI_Error_ArgInvalidAt(2, "Invalid encoding");
    }
}

// The caller has bound both strings and frees them; a null encoding asks for an ArrayBuffer. The
// size from the stat call fixes how much is read.
quoll_value_t prv_read_file(const char *path, const char *encoding) {
    OvFileStat status = {};
    if (!Ov_Tolvaport_Fs_IsAppPath(path, true) || Ov_Tolvaport_Fs_Stat(path, &status) != 0)
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't find file: %s", path);
    // The encoding is known before the file opens: an invalid one reads nothing.
    uint32_t code = encoding ? prv_encoding_code(encoding) : kEncodingInvalid;
    // Needed as a separate test because a null encoding also yields the invalid code, and that
    // case is allowed.
    if (encoding && code == kEncodingInvalid)
        return Ov_JsAPI_Error_ArgInvalidAt(2, "Invalid encoding");
    int32_t fd = Ov_Tolvaport_Fs_Open(path, "r");
    if (Ov_Tolvaport_Fs_IsBadHandle(fd))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't open file: %s", path);
    quoll_value_t result;
    if (encoding == nullptr) {
        result = quoll_create_arraybuffer(status.size);
        // The read must deliver exactly the size found earlier: a file that has shrunk since gives
        // an error, and bytes added since are not read. An empty file skips the read and returns
        // an empty buffer.
        if (!quoll_value_is_error(result) && status.size > 0 &&
            Ov_Tolvaport_Fs_Read(quoll_get_arraybuffer_pointer(result), 1, status.size, fd) !=
                (int64_t)status.size) {
            quoll_release_value(result);
            result =
                Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to read entire file: %s", path);
        }
    } else {
        // The extra byte holds the terminator set below and keeps the request above 0 for an empty
        // file. Decoding gets the real size, without that byte.
        uint8_t *bytes = (uint8_t *)Ov_Tolvaport_Malloc((size_t)status.size + 1);
        if (bytes == nullptr) {
            result = Ov_JsAPI_Error_Create(QUOLL_ERROR_RANGE, "Out of memory: %s",
                                           "Couldn't create buffer");
        } else if (Ov_Tolvaport_Fs_Read(bytes, 1, status.size, fd) != (int64_t)status.size) {
            result =
                Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to read entire file: %s", path);
        } else {
            bytes[status.size] = 0;
            result = prv_decode(code, bytes, status.size, path);
        }
        // Decoded values must not point into this block, which is gone as soon as the function
        // returns.
        Ov_Tolvaport_Free(bytes);
    }
    // Each way out after a successful open passes here, so new branches above must not return
    // early.
    Ov_Tolvaport_Fs_Close(fd);
    return result;
}

quoll_value_t prv_read_file_sync(const quoll_value_t, const quoll_value_t,
                                 const quoll_value_t args[], const uint32_t count) {
    char *path = nullptr, *encoding = nullptr;
    const tOvJsArgSpec arg_descs[2] = {{&path, kOvJsArgStringAlloc, 0, {}},
                                       {&encoding, kOvJsArgStringAlloc, 1, {}}};
    // Both pointers start as null and are freed below whether binding succeeded or not, including
    // when just the path was allocated.
    quoll_value_t result = Ov_JsAPI_BindArgs(count, args, arg_descs, 2, 0);
    if (!quoll_value_is_error(result)) result = prv_read_file(path, encoding);
    Ov_Tolvaport_Free(path);
    Ov_Tolvaport_Free(encoding);
    return result;
}

quoll_value_t prv_write_file_sync(const quoll_value_t, const quoll_value_t,
                                  const quoll_value_t args[], const uint32_t count) {
    char *path = nullptr, *encoding = nullptr;
    quoll_value_t data = 0;
    const tOvJsArgSpec arg_descs[3] = {{&path, kOvJsArgStringAlloc, 0, {}},
                                       {&data, kOvJsArgAny, 0, {}},
                                       {&encoding, kOvJsArgStringAlloc, 1, {}}};
    quoll_value_t result = Ov_JsAPI_BindArgs(count, args, arg_descs, 3, 0);
    if (!quoll_value_is_error(result)) {
        // The false flag marks a write, which may not reach the assets. This is the place for the
        // test, as Ov_JsAPI_Fs_WriteEncoded does not check its path.
        if (!Ov_Tolvaport_Fs_IsAppPath(path, false))
            result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't open file: %s", path);
        else
            result = Ov_JsAPI_Fs_WriteEncoded(path, data, encoding);
    }
    Ov_Tolvaport_Free(path);
    Ov_Tolvaport_Free(encoding);
    return result;
}

// ---- directory iterators

// The directory id rides as id + 1; an iterator whose listing ended carries kDirEnded.
void *const kDirEnded = (void *)(intptr_t)-1;

// Runs when the iterator is collected, possibly before the script reached the end, and then
// returns the id. After a finished listing it must do nothing: the id has already been given back
// and may belong to another listing.
void prv_dir_free(void *native) {
    if (native == kDirEnded) return;
    Ov_Tolvaport_Fs_Closedir((int32_t)((intptr_t)native - 1));
}

// Also the type tag by which prv_dir_next refuses to run on an object that is not a directory
// iterator.
const quoll_object_native_info_t kDirInfo = {prv_dir_free};

quoll_value_t prv_dir_next(const quoll_value_t, const quoll_value_t this_value,
                           const quoll_value_t[], const uint32_t) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(this_value, &native, &kDirInfo))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "failed to get dir_iter_obj");
    char *name = nullptr;
    // Once ended, each further call skips the port and answers done again.
    if (native != kDirEnded) {
        int32_t dir_id = (int32_t)((intptr_t)native - 1);
        name = Ov_Tolvaport_Fs_Readdir(dir_id);
        if (name == nullptr) {
            // Directory ids are few and shared by the whole system: the id goes back at the
            // end of the listing, not only when the iterator is collected.
            Ov_Tolvaport_Fs_Closedir(dir_id);
            // Replaces the id straight after the close, so neither a later call nor the clean-up
            // can use it again.
            quoll_set_object_native_pointer(this_value, kDirEnded, &kDirInfo);
        }
    }
    // Follows the iterator protocol: an entry "a.txt" gives done false and value "a.txt"; the end
    // gives done true and value undefined.
    quoll_value_t result = quoll_create_object();
    quoll_value_t done = quoll_create_boolean(name == nullptr);
    quoll_value_t value = name ? Ov_JsAPI_String(name) : quoll_create_undefined();
    Ov_JsAPI_SetNamed(result, "done", done);
    Ov_JsAPI_SetNamed(result, "value", value);
    quoll_release_value(value);
    quoll_release_value(done);
    // The name comes from the port as a block this function owns; the script string has been made
    // from it by now.
    Ov_Tolvaport_Free(name);
    return result;
}

quoll_value_t prv_list_dir_sync(const quoll_value_t, const quoll_value_t,
                                const quoll_value_t args[], const uint32_t count) {
    char *path = nullptr;
    quoll_value_t bound = prv_bind_path(count, args, &path);
    if (quoll_value_is_error(bound)) return bound;
    // Listing shows names only, but not through ".." or a link out of the app's folders.
    int32_t dir_id = -1;
    if (Ov_Tolvaport_Fs_IsListablePath(path) && Ov_Tolvaport_Fs_IsAppPath(path, true))
        dir_id = Ov_Tolvaport_Fs_Opendir(path);
    quoll_value_t result;
    // Covers both a refused path and a failed open, because the id starts at -1.
    if (dir_id < 0) {
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "opendir failed for: \"%s\"", path);
    } else {
        result = quoll_create_object();
        Ov_JsAPI_DefineFunction(result, "next", prv_dir_next);
        // Adding 1 keeps id 0 from being stored as a null pointer: id 0 is carried as 1 and turned
        // back by subtracting.
        quoll_set_object_native_pointer(result, (void *)(intptr_t)(dir_id + 1), &kDirInfo);
    }
    Ov_Tolvaport_Free(path);
    return result;
}

quoll_value_t prv_exists_sync(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                              const uint32_t count) {
    char *path = nullptr;
    quoll_value_t bound = prv_bind_path(count, args, &path);
    if (quoll_value_is_error(bound)) return bound;
    // A path outside the app's folders answers false, like a missing file, whereas statSync
    // returns an error for it.
    bool exists = Ov_Tolvaport_Fs_IsAppPath(path, true) && Ov_Tolvaport_Fs_Exists(path);
    Ov_Tolvaport_Free(path);
    return quoll_create_boolean(exists);
}

} // namespace

void Ov_JsAPI_Fs_Init() {
    tOvJsFsState *state = (tOvJsFsState *)Ov_JsAPI_StateAlloc(kOvJsStateFs, sizeof(tOvJsFsState));
    // Marks each slot free before any script can call openSync.
    for (FsSlot &slot : state->slots) {
        slot.in_use = 0;
        slot.fd = Ov_Tolvaport_Fs_ResetHandle();
    }
    quoll_value_t prototype =
        Ov_JsAPI_DefineRegistryClass("FileSystemModule", Ov_JsAPI_NoConstructor);
    Ov_JsAPI_DefineFunction(prototype, "openSync", prv_open_sync);
    Ov_JsAPI_DefineFunction(prototype, "closeSync", prv_close_sync);
    Ov_JsAPI_DefineFunction(prototype, "readSync", prv_read_sync);
    Ov_JsAPI_DefineFunction(prototype, "writeSync", prv_write_sync);
    Ov_JsAPI_DefineFunction(prototype, "statSync", prv_stat_sync);
    Ov_JsAPI_DefineFunction(prototype, "unlinkSync", prv_unlink_sync);
    Ov_JsAPI_DefineFunction(prototype, "renameSync", prv_rename_sync);
    Ov_JsAPI_DefineFunction(prototype, "readFileSync", prv_read_file_sync);
    Ov_JsAPI_DefineFunction(prototype, "writeFileSync", prv_write_file_sync);
    // Older apps do not get the method at all, so a script can test for its presence.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineFunction(prototype, "listDirSync", prv_list_dir_sync);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_5_0_0))
        Ov_JsAPI_DefineFunction(prototype, "existsSync", prv_exists_sync);
    quoll_release_value(prototype);
}

void Ov_JsAPI_Fs_Deinit() {
    if (prv_state() == nullptr) return;
    // Closes what the app left open. This has to come before the state is freed, because
    // Ov_JsAPI_Fs_CloseSlot reads the slots from it.
    for (uint32_t i = 0; i < kOvJsFsSlots; i++) Ov_JsAPI_Fs_CloseSlot(i);
    Ov_JsAPI_StateFree(kOvJsStateFs);
}

quoll_value_t Ov_JsAPI_Fs_Get() {
    // Constructs through the registry on each call and keeps no reference here; the open files
    // live in the shared state, not in the object.
    return Ov_JsAPI_ConstructRegistryClass("FileSystemModule", nullptr, 0);
}

// Can be called for any number: one out of range, or a missing state, does nothing. Both
// prv_close_sync and Ov_JsAPI_Fs_Deinit use it.
void Ov_JsAPI_Fs_CloseSlot(uint32_t slot) {
    tOvJsFsState *state = prv_state();
    if (state == nullptr || slot >= kOvJsFsSlots) return;
    FsSlot &entry = state->slots[slot];
    if (entry.in_use && !Ov_Tolvaport_Fs_IsBadHandle(entry.fd)) Ov_Tolvaport_Fs_Close(entry.fd);
    // Clearing the slot makes a second call skip the close, so a host descriptor that was reused
    // in the meantime is not closed by mistake.
    entry.in_use = 0;
    entry.fd = Ov_Tolvaport_Fs_ResetHandle();
}

// Replaces the whole content of a file. The caller must have checked the path: prv_write_file_sync
// does so, and the file-transfer module builds its own from the pending folder and a validated
// name. Returns undefined or an error value for the caller to release.
quoll_value_t Ov_JsAPI_Fs_WriteEncoded(const char *path, quoll_value_t value,
                                       const char *encoding) {
    const uint8_t *data = nullptr;
    uint32_t size = 0;
    uint8_t *owned = nullptr;
    quoll_value_t prepared = prv_prepare(value, encoding, &data, &size, &owned);
    // Returning here leaves an existing file untouched when the value cannot be encoded; the "w"
    // mode below would already have emptied it.
    if (quoll_value_is_error(prepared)) return prepared;
    quoll_value_t result = quoll_create_undefined();
    int32_t fd = Ov_Tolvaport_Fs_Open(path, "w");
    if (Ov_Tolvaport_Fs_IsBadHandle(fd)) {
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't open file: %s", path);
    } else {
        // With size 0 the open alone creates or empties the file. A short write is reported as an
        // error, but the part already written stays in the file.
        if (size > 0 && Ov_Tolvaport_Fs_Write(data, 1, size, fd) != (int64_t)size)
            result =
                Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to write entire file: %s", path);
        Ov_Tolvaport_Fs_Close(fd);
    }
    // Null when the bytes were borrowed from an ArrayBuffer; those belong to the script's value
    // and are not freed here.
    Ov_Tolvaport_Free(owned);
    return result;
}
