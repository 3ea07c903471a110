// Module "file-transfer": files the companion sends to the app (the inbox) and files the app
// sends to the companion (the outbox), with the state of every outgoing transfer.
#include "js/runtime/ov_jsapi_filetransfer_private.h"

#include <cstdio>
#include <cstring>

#include "appmgmt/ov_app_file_transfer.h"
#include "js/runtime/ov_jcontext_private.h"
#include "js/runtime/ov_jsapi_bind_private.h"
#include "js/runtime/ov_jsapi_events_private.h"
#include "js/runtime/ov_jsapi_fs_private.h"
#include "js/runtime/ov_jsapi_util_private.h"
#include "js/runtime/ov_jsapi_version.h"
#include "js/runtime/ov_tolvaport_filetransfer_private.h"
#include "js/runtime/ov_tolvaport_fs_private.h"
#include "js/runtime/ov_tolvaport_private.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr size_t kWarningText = 64;
// Holds the pending folder, a filename and the terminator together. With a 64-character name the
// folder may take up to 191 characters; prv_enqueue rejects a longer result instead of going on
// with a cut path.
constexpr size_t kPathSize = 256;
// What a filename may hold besides ASCII letters and digits. '/' is absent, so an accepted name
// stays a single path component when prv_enqueue appends it to the pending folder; a space is
// refused as well.
const char kNameCharacters[] = "!#$%&'()-@^_`{}~+,.;=[]";
// Indexed directly by the state value, so the order must follow the state constants from 0 to 4.
// Ov_JsAPI_FileTransfer_OnOutgoingChange refuses values outside that range, which keeps the lookup
// in prv_get_ready_state inside the table.
const char *const kStateNames[] = {"pending", "transferring", "transferred", "canceled", "error"};

// One outgoing transfer. The record's memory belongs to its script object and is freed with it,
// while the list holds a reference to that object. A running transfer therefore lives on when the
// script drops it, and an ended one stays readable for a script that kept it.
struct tOvJsFileTransfer {
    tOvJsFileTransfer *next;
    char *name;
    // A counted reference while the record is listed; it becomes undefined when the record is
    // taken off the list and the reference is given back.
    quoll_value_t object;
    uint64_t file_id;
    int32_t state;
};

// The list runs in order of creation, because new records go to its end.
struct tOvJsFileTransferState {
    tOvJsFileTransfer *head;
    // Undefined until the first successful Ov_JsAPI_FileTransfer_Get. The module constructor and
    // Ov_JsAPI_FileTransfer_OnNewFile both read it to learn whether the module exists.
    quoll_value_t module;
};

// The result can be null when the module's state is not there, so code that may run outside the
// span from Init to Deinit tests it first.
tOvJsFileTransferState *prv_state() {
    return (tOvJsFileTransferState *)Ov_JsAPI_StateGet(kOvJsStateFileTransfer);
}

// Walks the links rather than the records, so the head needs no case of its own. A record that is
// not in the list changes nothing.
void prv_unlink(tOvJsFileTransferState *state, tOvJsFileTransfer *record) {
    for (tOvJsFileTransfer **link = &state->head; *link; link = &(*link)->next) {
        if (*link == record) {
            *link = record->next;
            record->next = nullptr;
            return;
        }
    }
}

// The record goes with its object: out of the list when still there, then freed.
void prv_transfer_free(void *native) {
    tOvJsFileTransfer *record = (tOvJsFileTransfer *)native;
    // The context's clean-up frees objects after the module's state is gone.
    tOvJsFileTransferState *state =
        Ov_JContext_Get() ? prv_state() : (tOvJsFileTransferState *)nullptr;
    // A listed record holds its object, so normally the record has left the list before its object
    // is freed and this walk finds nothing. It must still come before the frees, or a listed
    // record would leave a dangling link.
    if (state) prv_unlink(state, record);
    Ov_Tolvaport_Free(record->name);
    Ov_Tolvaport_Free(record);
}

// Serves as clean-up hook and as type tag: prv_record_of passes its address to recognise transfer
// objects.
const quoll_object_native_info_t kTransferInfo = {prv_transfer_free};

// An ended transfer takes no further state, and prv_sweep removes its record from the list.
bool prv_is_terminal(int32_t state) {
    return state == kOvJsTransferTransferred || state == kOvJsTransferCanceled ||
           state == kOvJsTransferError;
}

// Null for a value without this native tag. Scripts can call the accessors and cancel with another
// object as this, so each of them tests the result before touching the record.
tOvJsFileTransfer *prv_record_of(quoll_value_t object) {
    void *native = nullptr;
    if (!quoll_get_object_native_pointer_checked(object, &native, &kTransferInfo)) return nullptr;
    return (tOvJsFileTransfer *)native;
}

quoll_value_t prv_invalid_object() {
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Invalid FileTransfer object");
}

quoll_value_t prv_get_name(const quoll_value_t, const quoll_value_t this_value,
                           const quoll_value_t[], const uint32_t) {
    tOvJsFileTransfer *record = prv_record_of(this_value);
    return record ? Ov_JsAPI_String(record->name) : prv_invalid_object();
}

// A valid transfer object gets an error here too, with a different text, so reading options never
// yields a value.
quoll_value_t prv_get_options(const quoll_value_t, const quoll_value_t this_value,
                              const quoll_value_t[], const uint32_t) {
    if (prv_record_of(this_value) == nullptr) return prv_invalid_object();
    return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "no options available");
}

quoll_value_t prv_get_ready_state(const quoll_value_t, const quoll_value_t this_value,
                                  const quoll_value_t[], const uint32_t) {
    tOvJsFileTransfer *record = prv_record_of(this_value);
    if (record == nullptr) return prv_invalid_object();
    return Ov_JsAPI_String(kStateNames[record->state]);
}

// Sends a request and returns undefined at once; readyState still shows the old value afterwards.
// For a transfer that has already ended the call does nothing.
quoll_value_t prv_cancel(const quoll_value_t, const quoll_value_t this_value, const quoll_value_t[],
                         const uint32_t) {
    tOvJsFileTransfer *record = prv_record_of(this_value);
    if (record == nullptr) return prv_invalid_object();
    // The state changes only when the service's event arrives.
    if (record->state == kOvJsTransferPending || record->state == kOvJsTransferTransferring)
        Ov_Tolvaport_FileTransfer_Cancel((uint32_t)record->file_id);
    return quoll_create_undefined();
}

// A new transfer object in state pending, listed; an error value without memory.
quoll_value_t prv_new_transfer(const char *name, uint32_t file_id) {
    // The caller gets one reference to the object and the list holds another. Releasing the
    // returned value, as prv_outbox_constructor does, therefore leaves the transfer alive until
    // its record is swept.
    tOvJsFileTransferState *state = prv_state();
    tOvJsFileTransfer *record = (tOvJsFileTransfer *)Ov_Tolvaport_Malloc(sizeof *record);
    size_t length = strlen(name);
    char *copy = record ? (char *)Ov_Tolvaport_Malloc(length + 1) : nullptr;
    // The name is not allocated when the record already failed, so at most the record has to be
    // given back here. It is not yet attached to an object or the list, which makes a plain free
    // enough.
    if (record == nullptr || copy == nullptr) {
        Ov_Tolvaport_Free(record);
        return Ov_JsAPI_Error_OutOfMemory("file transfer");
    }
    memcpy(copy, name, length + 1);
    // The events prototype lets scripts listen for "change" on the transfer. The local reference
    // is dropped once the object has been created with it.
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    quoll_value_t object = Ov_JsAPI_CreateWithPrototype(events);
    quoll_release_value(events);
    Ov_JsAPI_DefineAccessor(object, "name", prv_get_name, nullptr);
    Ov_JsAPI_DefineAccessor(object, "options", prv_get_options, nullptr);
    Ov_JsAPI_DefineAccessor(object, "readyState", prv_get_ready_state, nullptr);
    Ov_JsAPI_DefineFunction(object, "cancel", prv_cancel);
    record->next = nullptr;
    record->name = copy;
    // This extra reference is the list's own; prv_sweep or Deinit releases it.
    record->object = quoll_acquire_value(object);
    record->file_id = file_id;
    record->state = kOvJsTransferPending;
    // From here the object owns the record, and prv_transfer_free will run when it is collected.
    // The fields are filled in before this so that the hook finds a complete record.
    quoll_set_object_native_pointer(object, record, &kTransferInfo);
    // Appending at the end keeps the oldest transfer first, which is also the order prv_enumerate
    // reports.
    tOvJsFileTransfer **link = &state->head;
    while (*link) link = &(*link)->next;
    *link = record;
    return object;
}

// A promise settled at once with the value (taken over).
quoll_value_t prv_settled(quoll_value_t value, bool resolve) {
    quoll_value_t promise = quoll_create_promise();
    // When no promise could be made, result is the same error value as promise, not a second
    // reference. That is why the failure branch releases promise only if it is not an error.
    quoll_value_t result = quoll_value_is_error(promise)
                               ? promise
                               : quoll_resolve_or_reject_promise(promise, value, resolve);
    // Released on success and failure alike, so a caller must not use or release the value after
    // handing it over.
    quoll_release_value(value);
    if (quoll_value_is_error(result)) {
        quoll_release_value(result);
        if (!quoll_value_is_error(promise)) quoll_release_value(promise);
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Failed to resolve/reject promise\n");
    }
    quoll_release_value(result);
    return promise;
}

// The rejection reason is a plain string, not an Error object; prv_settled takes over its
// reference.
quoll_value_t prv_rejected(const char *text) {
    return prv_settled(Ov_JsAPI_String(text), false);
}

// Stages the file with the service under the name: a promise of the new transfer object.
quoll_value_t prv_stage(const char *source, const char *name) {
    // Both failures come back as rejected promises rather than thrown errors. The service assigns
    // the file id, and that id later links its events to the new record.
    uint32_t file_id = 0;
    if (Ov_Tolvaport_FileTransfer_Stage(source, name, &file_id) != 0)
        return prv_rejected("Failed to stage file for transfer");
    quoll_value_t transfer = prv_new_transfer(name, file_id);
    if (quoll_value_is_error(transfer)) {
        quoll_release_value(transfer);
        return prv_rejected("Not enough memory to create file transfer object");
    }
    return prv_settled(transfer, true);
}

// Takes the next waiting file, optionally storing it under a name given by the script. The outcome
// is undefined when nothing waits, the received name when the file was saved, or an error naming
// the file that could not be written.
quoll_value_t prv_next_file(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                            const uint32_t count) {
    char *name = nullptr;
    const tOvJsArgSpec arg_desc = {&name, kOvJsArgStringAlloc, 1, {}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, &arg_desc, 1, 0);
    if (quoll_value_is_error(bound)) return bound;
    // The name is checked before a file is taken: a refused one leaves the file waiting.
    size_t length = name ? strlen(name) : 0;
    // Refuses an empty name and one that ends in '/': "in/a.txt" passes, "in/" does not. An
    // omitted name is null and skips the whole check.
    bool names_a_file = length > 0 && name[length - 1] != '/';
    if (name && (!names_a_file || !Ov_Tolvaport_Fs_IsAppPath(name, false))) {
        quoll_value_t error =
            Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't write file: %s", name);
        Ov_Tolvaport_Free(name);
        return error;
    }
    // One byte more than the longest name, for the terminator. The buffer also supplies the name
    // in the error text when the script gave none.
    char received[kOvJsFileTransferNameMax + 1];
    uint32_t taken = Ov_Tolvaport_FileTransfer_TakeNextFile(name, received);
    quoll_value_t result;
    if (taken == kOvJsTakeNone)
        result = quoll_create_undefined();
    else if (taken == kOvJsTakeSaved)
        result = Ov_JsAPI_String(received);
    else
        result = Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "Couldn't write file: %s",
                                       name ? name : received);
    Ov_Tolvaport_Free(name);
    return result;
}

// Writes the data to a file in the pending folder, stages that file and removes it again, whether
// staging worked or not. Malformed arguments are returned as errors straight away, while a bad
// filename or a failed write or staging gives a rejected promise.
quoll_value_t prv_enqueue(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                          const uint32_t count) {
    char *name = nullptr;
    quoll_value_t data = 0, options = 0;
    const tOvJsArgSpec arg_descs[3] = {{&name, kOvJsArgStringAlloc, 0, {}},
                                       {&data, kOvJsArgAny, 0, {}},
                                       {&options, kOvJsArgAny, 1, {}}};
    quoll_value_t bound = Ov_JsAPI_BindArgs(count, args, arg_descs, 3, 0);
    if (quoll_value_is_error(bound)) {
        // Binding may have allocated the name before a later argument failed, so it is freed on
        // this way out too.
        Ov_Tolvaport_Free(name);
        return bound;
    }
    char *encoding = nullptr;
    // Options left out or given as undefined mean no encoding, and so does an options object
    // without one. The data must then be an ArrayBuffer or a view of one.
    if (count >= 3 && !quoll_value_is_undefined(options)) {
        if (!quoll_value_is_object(options)) {
            Ov_Tolvaport_Free(name);
            return Ov_JsAPI_Error_ArgInvalidAt(3, "Expected options object");
        }
        quoll_value_t value = Ov_JsAPI_GetNamed(options, "encoding");
        if (quoll_value_is_error(value)) {
            Ov_Tolvaport_Free(name);
            return value;
        }
        if (!quoll_value_is_undefined(value)) {
            encoding = Ov_JsAPI_ToAllocatedString(value);
            if (encoding == nullptr) {
                quoll_release_value(value);
                Ov_Tolvaport_Free(name);
                return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "'encoding' is not a string");
            }
        }
        quoll_release_value(value);
    }
    quoll_value_t result;
    char path[kPathSize];
    // Has to precede the path building below, since the name is joined to the folder unchanged.
    if (!Ov_JsAPI_FileTransfer_IsValidFilename(name)) {
        result = prv_rejected("Invalid filename");
    } else if (snprintf(path, sizeof path, "%s%s", Ov_Tolvaport_FileTransfer_GetPendingFolder(),
                        name) >= (int)sizeof path) {
        OV_LOGE("failed to get stage file path");
        result = prv_rejected("Failed to write data to file for transfer");
    } else {
        quoll_value_t written = Ov_JsAPI_Fs_WriteEncoded(path, data, encoding);
        if (quoll_value_is_error(written)) {
            // The script sees just the general rejection text; the actual cause goes out through
            // this call before the error is released.
            Ov_JsAPI_PrintUnhandled(written);
            quoll_release_value(written);
            result = prv_rejected("Failed to write data to file for transfer");
        } else {
            result = prv_stage(path, name);
        }
        (void)Ov_Tolvaport_Fs_Remove(path);
    }
    Ov_Tolvaport_Free(encoding);
    Ov_Tolvaport_Free(name);
    return result;
}

// Stages a file the app already has, without a temporary copy made here and without removing the
// source.
quoll_value_t prv_enqueue_file(const quoll_value_t, const quoll_value_t, const quoll_value_t args[],
                               const uint32_t count) {
    char *path = nullptr, *name = nullptr;
    const tOvJsArgSpec arg_descs[2] = {{&path, kOvJsArgStringAlloc, 0, {}},
                                       {&name, kOvJsArgStringAlloc, 1, {}}};
    // A name given as undefined is an absent name: the file keeps its own.
    uint32_t given = count >= 2 && quoll_value_is_undefined(args[1]) ? 1 : count;
    quoll_value_t result = Ov_JsAPI_BindArgs(given, args, arg_descs, 2, 0);
    if (!quoll_value_is_error(result)) {
        const char *slash = strrchr(path, '/');
        // Without a name the last path component is used: "a/b/pic.png" gives "pic.png", and a
        // path without '/' is used whole. A path ending in '/' gives an empty target, which the
        // filename check refuses.
        const char *target = name ? name : (slash ? slash + 1 : path);
        // Staging only reads the source, so the path is checked with the read flag set, unlike the
        // target of prv_next_file.
        if (!Ov_Tolvaport_Fs_IsListablePath(path) || !Ov_Tolvaport_Fs_IsAppPath(path, true))
            result = prv_rejected("Invalid source file path");
        else if (!Ov_JsAPI_FileTransfer_IsValidFilename(target))
            result = prv_rejected("Invalid destination filename");
        else
            result = prv_stage(path, target);
    }
    Ov_Tolvaport_Free(path);
    Ov_Tolvaport_Free(name);
    return result;
}

quoll_value_t prv_enumerate(const quoll_value_t, const quoll_value_t, const quoll_value_t[],
                            const uint32_t) {
    tOvJsFileTransferState *state = prv_state();
    if (state == nullptr) return prv_settled(quoll_create_undefined(), false);
    quoll_value_t array = quoll_create_array(0);
    uint32_t index = 0;
    for (tOvJsFileTransfer *record = state->head; record; record = record->next) {
        // Ended transfers may still be listed while their change event runs; the filter keeps them
        // out. The index moves on only for reported transfers, so with states 0, 2, 1 the array
        // gets entries 0 and 1.
        if (record->state != kOvJsTransferPending && record->state != kOvJsTransferTransferring)
            continue;
        quoll_value_t stored = quoll_set_property_by_index(array, index++, record->object);
        if (quoll_value_is_error(stored))
            quoll_port_log(1, "Failed to add FileTransfer object to list");
        quoll_release_value(stored);
    }
    return prv_settled(array, true);
}

// Rebuilds the list from files the service already has staged. Each transfer starts as pending,
// and the list's reference alone keeps it; a failed creation skips that file. The staged names
// belong to this function and are freed one by one.
quoll_value_t prv_outbox_constructor(const quoll_value_t, const quoll_value_t,
                                     const quoll_value_t[], const uint32_t) {
    tOvJsStagedFile staged[kOvJsFileTransferStagedMax];
    uint32_t count = Ov_Tolvaport_FileTransfer_ListStaged(staged);
    for (uint32_t i = 0; i < count; i++) {
        quoll_value_t transfer = prv_new_transfer(staged[i].name, staged[i].file_id);
        quoll_release_value(transfer);
        Ov_Tolvaport_Free(staged[i].name);
    }
    return quoll_create_undefined();
}

quoll_value_t prv_module_constructor(const quoll_value_t, const quoll_value_t this_value,
                                     const quoll_value_t[], const uint32_t) {
    tOvJsFileTransferState *state = prv_state();
    // Scripts reach the constructor through the module's prototype; a second module would
    // share the one inbox and outbox of the app.
    if (state == nullptr || !quoll_value_is_undefined(state->module))
        return Ov_JsAPI_Error_Create(QUOLL_ERROR_COMMON, "FileTransferModule already exists");
    quoll_value_t inbox = Ov_JsAPI_ConstructRegistryClass("Inbox", nullptr, 0);
    if (quoll_value_is_error(inbox)) return inbox;
    Ov_JsAPI_DefineReadOnly(this_value, "inbox", inbox);
    // The same inbox object under a second name, for apps on API 2.0.0 or later.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_2_0_0))
        Ov_JsAPI_DefineReadOnly(this_value, "default", inbox);
    quoll_release_value(inbox);
    // Must use the same version as the registration in prv_register_classes, because the Outbox
    // class is not registered for older apps.
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0)) {
        quoll_value_t outbox = Ov_JsAPI_ConstructRegistryClass("Outbox", nullptr, 0);
        if (quoll_value_is_error(outbox)) return outbox;
        Ov_JsAPI_DefineReadOnly(this_value, "outbox", outbox);
        quoll_release_value(outbox);
    }
    return quoll_create_undefined();
}

void prv_register_classes() {
    quoll_value_t module =
        Ov_JsAPI_DefineRegistryClass("FileTransferModule", prv_module_constructor);
    quoll_release_value(module);
    quoll_value_t inbox = Ov_JsAPI_DefineRegistryClass("Inbox", Ov_JsAPI_NoConstructor);
    quoll_value_t events = Ov_JsAPI_Events_GetPrototype();
    // Gives the inbox its event methods, through which scripts can listen for "newfile".
    Ov_JsAPI_SetPrototype(inbox, events);
    quoll_release_value(events);
    Ov_JsAPI_DefineFunction(inbox, "nextFile", prv_next_file);
    quoll_release_value(inbox);
    if (Ov_JsAPI_Version_IsSupportedByApp(&kOvJsApiVersion_4_0_0)) {
        quoll_value_t outbox = Ov_JsAPI_DefineRegistryClass("Outbox", prv_outbox_constructor);
        Ov_JsAPI_DefineFunction(outbox, "enqueue", prv_enqueue);
        Ov_JsAPI_DefineFunction(outbox, "enqueueFile", prv_enqueue_file);
        Ov_JsAPI_DefineFunction(outbox, "enumerate", prv_enumerate);
        quoll_release_value(outbox);
    }
}

// Drops every record whose transfer has ended, with its hold on the object.
void prv_sweep(tOvJsFileTransferState *state) {
    // Pointing at the link lets a record be cut out without tracking its predecessor. After a
    // removal the link stays where it is, because it already leads to the next record.
    tOvJsFileTransfer **link = &state->head;
    while (*link) {
        tOvJsFileTransfer *record = *link;
        if (!prv_is_terminal(record->state)) {
            link = &record->next;
            continue;
        }
        *link = record->next;
        record->next = nullptr;
        quoll_value_t object = record->object;
        record->object = quoll_create_undefined();
        // Can free the object and with it the record, so the record is unlinked first and not read
        // after this line.
        quoll_release_value(object);
    }
}

} // namespace

void Ov_JsAPI_FileTransfer_Init() {
    tOvJsFileTransferState *state = (tOvJsFileTransferState *)Ov_JsAPI_StateAlloc(
        kOvJsStateFileTransfer, sizeof(tOvJsFileTransferState));
    state->head = nullptr;
    state->module = quoll_create_undefined();
    // Runs after both fields are set, so the state is complete before any class exists.
    prv_register_classes();
}

void Ov_JsAPI_FileTransfer_Deinit() {
    tOvJsFileTransferState *state = prv_state();
    if (state == nullptr) return;
    quoll_release_value(state->module);
    state->module = quoll_create_undefined();
    // Each record is detached before its object is released, since the release may run
    // prv_transfer_free, which searches this same list. The state block goes last for the same
    // reason. An object that a script still holds is freed later without the state.
    while (state->head) {
        tOvJsFileTransfer *record = state->head;
        state->head = record->next;
        record->next = nullptr;
        quoll_value_t object = record->object;
        record->object = quoll_create_undefined();
        quoll_release_value(object);
    }
    Ov_JsAPI_StateFree(kOvJsStateFileTransfer);
}

quoll_value_t Ov_JsAPI_FileTransfer_Get() {
    tOvJsFileTransferState *state = prv_state();
    if (quoll_value_is_undefined(state->module)) {
        // Comes before the construction and is repeated if an earlier attempt failed, because a
        // failure leaves the module undefined.
        Ov_Tolvaport_FileTransfer_OnModuleCreated();
        quoll_value_t module = Ov_JsAPI_ConstructRegistryClass("FileTransferModule", nullptr, 0);
        if (quoll_value_is_error(module)) return module;
        // Stored only after the constructor has returned; the constructor refuses to run when this
        // field is already set.
        state->module = module;
    }
    // The caller gets a reference of its own to release; the state keeps the first one, so later
    // calls return the same module.
    return quoll_acquire_value(state->module);
}

bool Ov_JsAPI_FileTransfer_IsValidFilename(const char *name) {
    // An empty text doubles as the verdict: any check that fails writes its reason here, and a
    // name that leaves it empty is valid.
    char text[kWarningText] = "";
    // Looks at no more than one byte past the limit, enough to tell that a name is too long
    // without scanning all of it.
    size_t length = strnlen(name, kOvJsFileTransferNameMax + 1);
    if (length < 1 || length > kOvJsFileTransferNameMax) {
        snprintf(text, sizeof text, "Filename length must be between 1 and %d",
                 (int)kOvJsFileTransferNameMax);
    } else if (length == 1 && name[0] == '.') {
        snprintf(text, sizeof text, "Filename cannot be '.'");
    } else if (length > 1 && name[0] == '.' && name[1] == '.') {
        // Only the first two characters count: "..a" is refused, while ".a" and "a..b" pass.
        snprintf(text, sizeof text, "Filename cannot start with '..'");
    } else {
        for (size_t i = 0; i < length; i++) {
            char c = name[i];
            // strchr would match the terminator of the set for a NUL character, hence the separate
            // test for it.
            bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                         (c >= 'A' && c <= 'Z') || (c != '\0' && strchr(kNameCharacters, c));
            if (!plain) {
                // The byte is printed as a signed number: the first byte of a UTF-8 "é", 0xC3,
                // appears as -61. Checking stops at the first bad character.
                snprintf(text, sizeof text, "Invalid character in filename:[%d]", (int)(int8_t)c);
                break;
            }
        }
    }
    if (text[0] == '\0') return true;
    Ov_JsAPI_LogAtCurrentLocation(kOvJsLevelWarn, text);
    return false;
}

int32_t Ov_JsAPI_FileTransfer_StateOfEvent(int32_t event) {
    switch (event) {
    case kOvAppFileTransferStarted:
        return kOvJsTransferTransferring;
    case kOvAppFileTransferComplete:
        return kOvJsTransferTransferred;
    case kOvAppFileTransferExpired:
        // The companion did not take the file in time: the transfer failed.
        return kOvJsTransferError;
    case kOvAppFileTransferRemoved:
        return kOvJsTransferCanceled;
    default:
        // Below the lowest state, so Ov_JsAPI_FileTransfer_OnOutgoingChange logs and ignores it
        // when it is passed on.
        return -1;
    }
}

void Ov_JsAPI_FileTransfer_OnOutgoingChange(uint32_t file_id, int32_t new_state) {
    tOvJsFileTransferState *state = prv_state();
    if (state == nullptr) return;
    if (new_state < kOvJsTransferPending || new_state > kOvJsTransferError) {
        OV_LOGE("Ignoring unknown file transfer state %d for file %u", (int)new_state,
                (unsigned)file_id);
        return;
    }
    tOvJsFileTransfer *record = state->head;
    while (record && record->file_id != file_id) record = record->next;
    // A repeated state raises no event, and an ended transfer cannot change again. With 1, 1, 3
    // arriving for a pending transfer, the handlers run twice: for transferring and for canceled.
    if (record && record->state != new_state && !prv_is_terminal(record->state)) {
        // Set before the events so that a handler reading readyState sees the new value.
        record->state = new_state;
        // Keeps the object, and so the record, alive while script handlers run.
        quoll_value_t object = quoll_acquire_value(record->object);
        quoll_value_t none = quoll_create_undefined();
        Ov_JsAPI_Events_CallHandler(object, "onchange", none);
        Ov_JsAPI_Events_DispatchByName(object, none, "change");
        quoll_release_value(object);
    }
    // Comes after the events, so an ended transfer is still listed while its handlers run. It runs
    // even when no record matched the id.
    prv_sweep(state);
}

void Ov_JsAPI_FileTransfer_OnNewFile() {
    tOvJsFileTransferState *state = prv_state();
    // Without a module there is no inbox to receive the event, so the port is told to keep a
    // notice instead.
    if (state == nullptr || quoll_value_is_undefined(state->module)) {
        Ov_Tolvaport_FileTransfer_SetPendingNotice(true);
        return;
    }
    quoll_value_t inbox = Ov_JsAPI_GetNamed(state->module, "inbox");
    if (quoll_value_is_object(inbox)) {
        quoll_value_t none = quoll_create_undefined();
        // The onnewfile property is called first, then the listeners registered for the event. No
        // file is taken here; the script does that with nextFile.
        Ov_JsAPI_Events_CallHandler(inbox, "onnewfile", none);
        Ov_JsAPI_Events_DispatchByName(inbox, none, "newfile");
    }
    quoll_release_value(inbox);
}
