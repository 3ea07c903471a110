// Stands in for the console core until it is built: its threads take part in the start-up and
// serve their queue, but no command is interpreted.
#include "console/ovsys_mftest.h"

#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr uint32_t kInitBitConsole = 7;
constexpr uint32_t kInitWaitMs = 60000;
constexpr int16_t kTxQueueDepth = 2;
constexpr uint8_t kTxPayload = 48;
constexpr uint32_t kIdleSleepMs = 1000;

} // namespace

void Ov_Mftest_RunRxThread(void *) {
    Ovsys_InitTracking_MarkDone(kInitBitConsole);
    if (Ovsys_InitTracking_WaitAllTimeout(kInitWaitMs) != kov_ok) {
        Ov_DebugLog_Log(kov_log_always, "Console: the system did not come up within %u ms",
                        kInitWaitMs);
    }
    for (;;) Ov_Vos_ThreadSleep(kIdleSleepMs);
}

void Ov_Mftest_RunTxThread(void *) {
    int32_t queue = Ov_Vos_MsgQueueCreate("MftstTx", kTxQueueDepth, kTxPayload);
    for (;;) {
        int16_t type, subtype;
        uint32_t value, length;
        uint8_t payload[kTxPayload];
        Ov_Vos_MsgQueueReceive((uint32_t)queue, -1, &type, &subtype, &value, payload,
                               sizeof payload, &length);
    }
}
