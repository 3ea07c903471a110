// The app debug-command channel: a system test sends a running app a command as an ordinary
// message and waits for the bytes it answers; and the recording of input and app events.
#include "appmgmt/ovpubdnt_app.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "gui/ov_gui_app_launcher.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_flags.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ov_vos_time.h"

namespace {

// Carries one debug command at a time from a sender to an app and brings the answer back, and
// writes events to a recording file. The sender queues the message, notes the target and its
// result buffer in the shared context, then waits on a flag. The app's answer is copied straight
// into that buffer and the flag is raised. One mutex covers both the command fields and the
// recording stream, and the senders and the start and stop calls create it on first use.
constexpr uint32_t kResultDelivered = 1;
constexpr uint32_t kDntAssertType = 83;
constexpr uint8_t kKindMax = 2;
constexpr uint8_t kSubKindMax = 3;
// The watch's Bluetooth address, which the desktop fixes.
constexpr uint8_t kDeviceAddress[6] = {0x02, 0x34, 0x56, 0x78, 0x9A, 0xBC};

struct __attribute__((packed)) sRecordingHeader {
    uint16_t version;
    // Holds the address as text: six hex pairs and five colons make 17 characters, and the
    // terminator fills the 18th.
    char address[18];
};
static_assert(sizeof(sRecordingHeader) == 20, "the recording header is 20 bytes");

struct __attribute__((packed)) sRecordHeader {
    // Counts the payload bytes that follow, not this 8-byte header.
    uint8_t length;
    uint8_t kind;
    uint8_t sub_kind;
    uint8_t zero;
    uint32_t time_ms;
};

struct sDntAppCtx {
    sOvVosMutex mutex;
    sOvVosFlags flags;
    uint8_t initialized;
    uint8_t active;
    uint32_t target;
    // Borrowed from the waiting sender. The answering app writes through it, so it may be used
    // only under the mutex while the command is active.
    uint8_t *result;
    uint64_t expected;
    FILE *recording;
};

sDntAppCtx dnt_app_ctx;
std::once_flag s_once;

// Creates the mutex and flags exactly once, even when several threads arrive together. It must run
// before any prv_lock, and a failed creation is fatal.
void prv_first_use() {
    std::call_once(s_once, [] {
        if (Ov_Vos_MutexCreate(&dnt_app_ctx.mutex, "DNT_APP") != kov_ok ||
            Ov_Vos_FlagsCreate(&dnt_app_ctx.flags, "DNT_APP") != kov_ok)
            OV_Assert_Fatal(__FILE__, __LINE__, __func__, "DNT_APP", 0);
        dnt_app_ctx.active = 0;
        dnt_app_ctx.target = kOvAppIdNone;
        dnt_app_ctx.initialized = 1;
    });
}

void prv_lock() {
    if (Ov_Vos_MutexLock(&dnt_app_ctx.mutex, kOvVosWaitForever) != kov_ok)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "DNT_APP", 0);
}

void prv_unlock() {
    Ov_Vos_MutexUnlock(&dnt_app_ctx.mutex);
}

// The system's own ids all answer as the system.
uint32_t prv_target_of(uint32_t app_id) {
    // Applied both when a command is noted and when an answer arrives, so a command sent to one
    // system id can be answered under another.
    return Ov_AppId_IsSystem(app_id) ? kOvAppIdSystem : app_id;
}

void prv_clear_command() {
    dnt_app_ctx.active = 0;
    dnt_app_ctx.target = kOvAppIdNone;
    dnt_app_ctx.result = nullptr;
    dnt_app_ctx.expected = 0;
}

// Sends the command once and, when it was queued, marks it in flight before the app can answer.
eOvStatus prv_offer_command(uint32_t queue, uint32_t app_id, int16_t type, int16_t subtype,
                            const void *payload, uint64_t payload_size, void *result,
                            uint64_t result_size) {
    prv_lock();
    // One command at a time: the senders all run on the console thread.
    if (dnt_app_ctx.active) OV_Assert_Fatal(__FILE__, __LINE__, __func__, "command in flight", 0);
    // Drops a flag left over from an earlier answer, for example one that came after its sender
    // had timed out. Otherwise the next wait would end at once. The AND with the inverted bit
    // leaves other flags alone.
    Ov_Vos_FlagsSet(&dnt_app_ctx.flags, ~kResultDelivered, kOvVosFlagsAnd);
    // The message goes out while the lock is held. An app that answers immediately blocks in
    // prv_lock until the fields below are filled in, so it finds its command.
    eOvStatus status = Ov_Vos_MsgQueueSend(queue, type, subtype, Ov_Vos_TimeGetMs(), payload,
                                           (uint32_t)payload_size);
    if (status == kov_ok) {
        dnt_app_ctx.active = 1;
        dnt_app_ctx.target = prv_target_of(app_id);
        dnt_app_ctx.result = (uint8_t *)result;
        dnt_app_ctx.expected = result_size;
    }
    prv_unlock();
    return status;
}

} // namespace

eOvStatus Ovpubdnt_App_SendDebugCommand(uint32_t app_id, int16_t type, int16_t subtype,
                                        const void *payload, uint64_t payload_size, void *result,
                                        uint64_t result_size) {
    prv_first_use();
    // A pointer and its size must be both present or both absent: a null payload with size 4 is
    // refused, a null payload with size 0 is a command without data.
    if ((payload == nullptr) != (payload_size == 0) || (result == nullptr) != (result_size == 0)) {
        printf("Ovpubdnt_App_SendDebugCommand: Invalid payload or result buffer. id=%d, "
               "payload=0x%p payload_size=%llu result=%p result_size=%llu\r\n",
               (int)app_id, payload, (unsigned long long)payload_size, result,
               (unsigned long long)result_size);
        return kov_invalid_param;
    }
    uint32_t queue = 0;
    if (Ov_Gui_Launcher_GetAppQueue(app_id, &queue) != kov_ok || queue == 0) return kov_not_found;

    // A burst of messages in front (a settings reset posts dozens) must not cost the command:
    // while the app's queue is full it is offered again, without holding the channel's lock.
    eOvStatus status =
        prv_offer_command(queue, app_id, type, subtype, payload, payload_size, result, result_size);
    uint32_t started = Ov_Vos_TickGetMs();
    // The unsigned subtraction survives a wrap of the tick counter: from 0xFFFFFFF0 to 0x10 it
    // still gives 32 ms. This limit is separate from the wait for the answer below, so a call can
    // last about twice the time-out.
    while (status == kov_queue_full && Ov_Vos_TickGetMs() - started < kOvDebugCommandTimeoutMs) {
        Ov_Vos_ThreadSleep(1);
        status = prv_offer_command(queue, app_id, type, subtype, payload, payload_size, result,
                                   result_size);
    }
    if (status != kov_ok) {
        printf("Ovpubdnt_App_SendDebugCommand: Failed sending debug command to app id=%d; "
               "error=%d\r\n",
               (int)app_id, (int)status);
        return status;
    }

    eOvStatus waited = Ov_Vos_FlagsWait(&dnt_app_ctx.flags, kResultDelivered, nullptr, 1, 1,
                                        kOvDebugCommandTimeoutMs);
    if (waited != kov_ok && waited != kov_timeout)
        OV_Assert_Fatal(__FILE__, __LINE__, __func__, "DNT_APP wait", 0);

    prv_lock();
    // The first of the answer and the time-out clears the command.
    status = kov_ok;
    // Still active means that no matching answer has taken the command. An answer that slips in
    // between the end of the wait and the lock has already cleared it, and then counts as success.
    if (dnt_app_ctx.active) {
        if (dnt_app_ctx.result) memset(dnt_app_ctx.result, 0, (size_t)dnt_app_ctx.expected);
        status = kov_timeout;
    }
    // From here the result buffer is no longer referenced, so the caller may release it. A later
    // answer finds no command and is turned away.
    prv_clear_command();
    prv_unlock();
    return status;
}

eOvStatus Ovpubdnt_App_DebugCommandResult(const void *result, uint64_t size) {
    if ((result == nullptr) != (size == 0)) {
        printf("Ovpubdnt_App_DebugCommandResult: Invalid result buffer. result=%p size=%u\r\n",
               result, (unsigned)size);
        return kov_invalid_param;
    }
    // Checked before locking, because the mutex does not exist until prv_first_use has run.
    if (!dnt_app_ctx.initialized) {
        ASSERT_Log(kDntAssertType, OV_HERE(), __FILE__, __LINE__, __func__,
                   "dnt_app_ctx.initialized");
        return kov_invalid_param;
    }
    // The identity comes from the running process, not from an argument, so the answer is matched
    // against the app that actually makes the call.
    uint32_t caller = prv_target_of(Ov_Vos_ProcessGetCurrentId());
    prv_lock();
    eOvStatus status;
    if (dnt_app_ctx.active && dnt_app_ctx.target == caller) {
        uint8_t *target = dnt_app_ctx.result;
        uint64_t expected = dnt_app_ctx.expected;
        // Clearing first is fine because the buffer and size were saved above. The lock is held
        // until the copy is done, so the sender cannot return while its buffer is being written.
        prv_clear_command();
        if (size > expected) {
            printf("Ovpubdnt_App_DebugCommandResult: command result from app id=%d too large. "
                   "expected size=%d actual size=%llu\r\n",
                   (int)caller, (int)size, (unsigned long long)expected);
            // Nothing of an oversized answer is copied. The command is already cleared, so the
            // sender returns kov_ok with a zeroed buffer while the app gets kov_no_mem.
            if (target) memset(target, 0, (size_t)expected);
            status = kov_no_mem;
        } else {
            // A nonzero size that fits implies a nonzero expected size, and so a non-null target.
            // With 3 bytes answered and 8 expected, the last 5 are zeroed.
            if (size) memcpy(target, result, (size_t)size);
            if (expected > size) memset(target + size, 0, (size_t)(expected - size));
            status = kov_ok;
        }
    } else {
        printf("Ovpubdnt_App_DebugCommandResult: no debug command active for app id=%d\r\n",
               (int)caller);
        status = kov_invalid_handle;
    }
    Ov_Vos_FlagsSet(&dnt_app_ctx.flags, kResultDelivered, kOvVosFlagsOr);
    prv_unlock();
    return status;
}

eOvStatus Ovpubdnt_App_StartRecording(const char *device_path) {
    prv_first_use();
    if (!device_path) return kov_invalid_param;
    prv_lock();
    // Starting again while a recording runs closes the earlier file first.
    if (dnt_app_ctx.recording) fclose(dnt_app_ctx.recording);
    dnt_app_ctx.recording = Ov_Vfs_Fopen(device_path, "wb");
    eOvStatus status = kov_ok;
    if (!dnt_app_ctx.recording) {
        status = kov_fail;
    } else {
        sRecordingHeader header;
        memset(&header, 0, sizeof header);
        header.version = kOvDebugRecordingVersion;
        snprintf(header.address, sizeof header.address, "%02X:%02X:%02X:%02X:%02X:%02X",
                 kDeviceAddress[0], kDeviceAddress[1], kDeviceAddress[2], kDeviceAddress[3],
                 kDeviceAddress[4], kDeviceAddress[5]);
        if (fwrite(&header, sizeof header, 1, dnt_app_ctx.recording) != 1) status = kov_fail;
    }
    prv_unlock();
    return status;
}

eOvStatus Ovpubdnt_App_RecordEvent(uint8_t kind, uint8_t sub_kind, const void *data,
                                   uint32_t length) {
    if (kind < 1 || kind > kKindMax || sub_kind > kSubKindMax) return kov_invalid_param;
    // Without a started recording nothing is written, and the channel need not exist yet.
    if (!dnt_app_ctx.initialized || !dnt_app_ctx.recording) return kov_fail;
    prv_lock();
    eOvStatus status = kov_fail;
    // Looked at again under the lock, since a stop may have closed the stream after the check
    // above.
    if (dnt_app_ctx.recording) {
        sRecordHeader header = {(uint8_t)length, kind, sub_kind, 0, Ov_Vos_TickGetMs()};
        bool ok =
            fwrite(&header, sizeof header, 1, dnt_app_ctx.recording) == 1 &&
            (length == 0 || !data || fwrite(data, 1, length, dnt_app_ctx.recording) == length);
        status = ok ? kov_ok : kov_fail;
    }
    prv_unlock();
    return status;
}

eOvStatus Ovpubdnt_App_StopRecording() {
    prv_first_use();
    prv_lock();
    eOvStatus status = kov_ok;
    // Closing writes out buffered records, so a failure here can mean lost data. Stopping with no
    // recording succeeds.
    if (dnt_app_ctx.recording && fclose(dnt_app_ctx.recording) != 0) status = kov_fail;
    // Cleared even after a failed close, because the stream may not be used again once fclose has
    // been called.
    dnt_app_ctx.recording = nullptr;
    prv_unlock();
    return status;
}
