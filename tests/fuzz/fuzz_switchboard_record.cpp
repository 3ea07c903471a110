// Fuzzes switchboard records read from files, from validation to the endpoints their events reach.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "../support/scratch.h"
#include "services/ov_switchboard.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_ttl_private.h"
#include "vfs/ov_vfs_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

// Each input is stored as the record kRecordId, and the messages this causes are handled on the
// fuzzer's own thread by prv_pump, in place of a service thread. Scheduling, expiry and eviction
// are then called directly, so no real time has to pass. The store and the queue outlive an input,
// which is why each run ends by removing records and draining the queue.
constexpr uint32_t kRecordId = 0x40000010;
uint32_t s_queue = 0;

// The service thread's share of the switchboard, run until its queue is empty.
void prv_pump() {
    // A timeout of 0 makes the receive return at once on an empty queue, which ends the loop.
    // Messages posted by a handler are taken in the same call. The payload buffer matches the
    // 48-byte message size the queue is created with.
    int16_t type = 0, subtype = 0;
    uint32_t value = 0, length = 0;
    uint8_t payload[48];
    while (Ov_Vos_MsgQueueReceive(s_queue, 0, &type, &subtype, &value, payload, sizeof payload,
                                  &length) == kov_ok) {
        if (type == kov_msg_switchboard_endpoint) {
            Ov_Switchboard_HandleEndpointMessage(type, subtype, value, payload);
        } else if (type == kov_msg_switchboard_store ||
                   (type == kov_msg_timer && subtype == kov_msg_switchboard_store)) {
            Ov_SwitchboardRecordStore_HandleMessage(type, subtype, value, payload);
        } else if (type == kov_msg_timer && subtype == kov_msg_switchboard_scheduler) {
            Ov_SwitchboardScheduler_HandleTimer(type, subtype, value, payload);
        }
    }
}

// Runs once, for the first input. The queue exists before the switchboard starts, and the closing
// pump handles what start-up posted, so the first record meets a settled state.
bool prv_set_up() {
    std::string folder = ovscratch::make_folder("ov_fuzz_swb_");
    if (folder.empty() || chdir(folder.c_str()) != 0) abort();
    Ov_DebugLog_SetLevel(kov_log_always);
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vos_Init();
    int32_t queue = Ov_Vos_MsgQueueCreate("srvThrQ", 20, 48);
    if (queue <= 0) abort();
    s_queue = (uint32_t)queue;
    Ov_SwitchboardRouter_Init();
    if (Ov_Switchboard_Init() != kov_ok) abort();
    prv_pump();
    return true;
}

eOvStatus prv_collect(uint32_t record_id, void *user, uint32_t) {
    ((std::vector<uint32_t> *)user)->push_back(record_id);
    return kov_ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = prv_set_up();
    (void)ready;
    // The status is ignored because a refused record is an ordinary outcome; the steps below run
    // either way.
    Ov_Switchboard_RecordStore_StoreRecord(kRecordId, data, (uint32_t)size, kov_swb_owner_mfgcmd);
    prv_pump();
    Ov_Switchboard_Scheduler_HandleTimer(kov_msg_timer, kov_msg_switchboard_scheduler);
    bool removed = false;
    Ov_Switchboard_Ttl_RemoveExpired(&removed);
    Ov_Switchboard_Ttl_EvictOldest();
    prv_pump();

    // Leave an empty store for the next input.
    std::vector<uint32_t> ids;
    // The ids are gathered first and removed afterwards, so the store is not changed while it is
    // being walked.
    Ov_Switchboard_RecordStore_ForEachRecord(prv_collect, &ids, kov_swb_owner_mfgcmd);
    for (uint32_t id : ids) Ov_Switchboard_RecordStore_RemoveRecord(id, kov_swb_owner_mfgcmd);
    Ov_Switchboard_RecordStore_RemoveRecord(kRecordId, kov_swb_owner_mfgcmd);
    Ov_Switchboard_DataAccess_HandleRecordStoreChange(kov_swb_change_deleted, 0);
    prv_pump();
    return 0;
}
