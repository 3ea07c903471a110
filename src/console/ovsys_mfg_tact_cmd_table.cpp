// Console commands of the hardware buttons: press, release and click them, and count real
// presses for a tactile test.
#include <cstring>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_wm.h"
#include "services/ov_service_button.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr uint32_t kButtonA = 0, kButtonMode = 1, kButtonB = 2;
constexpr uint32_t kExtendedPressMs = 500;
// A code list ends at the first 0 (no button code is 0: each carries an event bit); the pause
// marker sits where an extended press holds the button.
constexpr uint32_t kPause = 0xFFFFFFFFu;

enum : uint32_t { kCounterNever = 0, kCounterStopped = 1, kCounterCounting = 2 };

struct sPrvCounter {
    uint32_t state;
    uint32_t a, b, mode;
    sOvVosMutex mutex;
};
sPrvCounter s_counter;

void prv_lock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexLock(&s_counter.mutex, kOvVosWaitForever) == kov_ok);
}
void prv_unlock() {
    OV_ASSERT_FATAL(Ov_Vos_MutexUnlock(&s_counter.mutex) == kov_ok);
}

eOvStatus prv_count_hook(WM_ButtonCode code) {
    if (s_counter.state != kCounterCounting) return kov_ok;
    prv_lock();
    if (code == (kOvButtonPressed | kButtonA)) {
        s_counter.a++;
        Ovsys_Mftest_Printf("  A button pressed\r\n");
    } else if (code == (kOvButtonPressed | kButtonB)) {
        s_counter.b++;
        Ovsys_Mftest_Printf("  B button pressed\r\n");
    } else if (code == (kOvButtonPressed | kButtonMode)) {
        s_counter.mode++;
        Ovsys_Mftest_Printf("  Mode button pressed\r\n");
    }
    prv_unlock();
    return kov_ok;
}

void prv_send(const uint32_t *codes) {
    eOvStatus status = kov_ok;
    for (; *codes; codes++) {
        if (*codes == kPause) {
            Ov_Vos_ThreadSleep(kExtendedPressMs);
            continue;
        }
        uint32_t sent = Ov_WM_InjectButton(*codes);
        if (sent != kov_ok && status == kov_ok) status = (eOvStatus)sent;
    }
    Ovsys_Mftest_ReportStatus(status);
}

#define PRV_BUTTON_ROW(function, ...)                                                              \
    int function(int, char **) {                                                                   \
        static const uint32_t codes[] = {__VA_ARGS__, 0};                                          \
        prv_send(codes);                                                                           \
        return 0;                                                                                  \
    }

PRV_BUTTON_ROW(prv_bcm, 9, 33, 65)
PRV_BUTTON_ROW(prv_bpm, 9)
PRV_BUTTON_ROW(prv_brm, 65)
PRV_BUTTON_ROW(prv_bca, 8, 32, 64)
PRV_BUTTON_ROW(prv_bpa, 8)
PRV_BUTTON_ROW(prv_bra, 64)
PRV_BUTTON_ROW(prv_bcb, 10, 34, 66)
PRV_BUTTON_ROW(prv_bpb, 10)
PRV_BUTTON_ROW(prv_brb, 66)
PRV_BUTTON_ROW(prv_xbpm, 9, 17, kPause, 65)
PRV_BUTTON_ROW(prv_xbpa, 8, 16, kPause, 64)
PRV_BUTTON_ROW(prv_xbpb, 10, 18, kPause, 66)

void prv_print_results() {
    if (s_counter.state == kCounterNever) {
        Ovsys_Mftest_Printf("  Tact Counter uninitalized!\r\n");
        return;
    }
    prv_lock();
    Ovsys_MftestData_PrintRecord(3, "A_count", kOvMftestU32, s_counter.a, "B_count", kOvMftestU32,
                                 s_counter.b, "Mode_count", kOvMftestU32, s_counter.mode);
    prv_unlock();
}

int prv_count(int argc, char **argv) {
    if (argc != 2) {
        Ovsys_Mftest_Printf("  Error: Invalid subcommand. Usage: count <start|stop|print>\r\n");
        Ovsys_Mftest_ReportFail(0);
        return 0;
    }
    if (strcmp(argv[1], "start") == 0) {
        if (s_counter.state == kCounterNever) {
            // Both hook slots of the button service may be taken: that refuses the counter, it
            // does not end the program.
            eOvStatus hooked = Ov_ServiceButton_RegisterHook(prv_count_hook);
            if (hooked != kov_ok) {
                Ovsys_Mftest_Printf("  Error: the button service takes no more hooks\r\n");
                Ovsys_Mftest_ReportFail((int16_t)hooked);
                return 0;
            }
            OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_counter.mutex, "MFGTACT") == kov_ok);
            s_counter.state = kCounterStopped;
        }
        prv_lock();
        Ovsys_Mftest_Printf(s_counter.state == kCounterCounting ? "  Tact Counts reset.\r\n"
                                                                : "  Tact Counter started.\r\n");
        s_counter.state = kCounterCounting;
        s_counter.a = s_counter.b = s_counter.mode = 0;
        prv_unlock();
    } else if (strcmp(argv[1], "stop") == 0) {
        if (s_counter.state == kCounterCounting) {
            s_counter.state = kCounterStopped;
            Ovsys_Mftest_Printf("  Tact Counter stopped. Results:\r\n");
            prv_print_results();
        } else {
            Ovsys_Mftest_Printf("  Tact Counter was not running!\r\n");
        }
    } else if (strcmp(argv[1], "print") == 0) {
        prv_print_results();
    } else {
        Ovsys_Mftest_Printf("  Error: Invalid subcommand. Usage: count <start|stop|print>\r\n");
        Ovsys_Mftest_ReportFail(0);
        return 0;
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

} // namespace

const sOvMftestCmd ovsys_mfgTactCmdTable[] = {
    {"bcm", "Click Button Mode (bcm)", prv_bcm, 0x00},
    {"bpm", "Press Button Mode (bpm)", prv_bpm, 0x00},
    {"brm", "Release Button Mode (brm)", prv_brm, 0x00},
    {"bca", "Click Button A (bca)", prv_bca, 0x00},
    {"bpa", "Press Button A (bpa)", prv_bpa, 0x00},
    {"bra", "Release Button A (bra)", prv_bra, 0x00},
    {"bcb", "Click Button B (bcb)", prv_bcb, 0x00},
    {"bpb", "Press Button B (bpb)", prv_bpb, 0x00},
    {"brb", "Release Button B (brb)", prv_brb, 0x00},
    {"xbpm", "Extended Press Button Mode", prv_xbpm, 0x00},
    {"xbpa", "Extended Press Button A", prv_xbpa, 0x00},
    {"xbpb", "Extended Press Button B", prv_xbpb, 0x00},
    {"count",
     "<start|stop|print> Button press counter:\r\n   start - Reset counters to zero and start "
     "counting button presses\r\n   stop  - Stop counting button presses (values not reset)\r\n  "
     " print - display current counts in CSV format (values not reset)\r\n",
     prv_count, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
