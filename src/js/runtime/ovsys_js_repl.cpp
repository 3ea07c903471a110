// JavaScript evaluation hand-off: one command buffer and the binary semaphore that serialises
// its senders (the developer bridge and the console prompt).
#include "js/runtime/ovsys_js_repl.h"

#include <atomic>
#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_vos_semaphore.h"

namespace {

constexpr size_t kCommandSize = 128; // 127 bytes and the terminator
// How long a try waits between looks at the console's prompt: an app that finishes an
// evaluation gives the semaphore back within it.
constexpr uint32_t kTrySliceMs = 20;

sOvVosSemaphore s_semaphore;
bool s_created;
char s_command[kCommandSize];
std::atomic<bool> s_console_prompt{false};

void prv_give() {
    OV_ASSERT_FATAL(s_created);
    // Never above 1: an extra give (the switcher after an app ended) is harmless.
    Ov_Vos_SemaphoreGiveMax(&s_semaphore, 1);
}

} // namespace

void Ovsys_JsRepl_Init() {
    if (s_created) return;
    OV_ASSERT_FATAL(Ov_Vos_SemaphoreCreate(&s_semaphore, "JsReplSemaphore", 1) == kov_ok);
    s_created = true;
}

void Ovsys_JsRepl_Lock() {
    OV_ASSERT_FATAL(s_created);
    Ov_Vos_SemaphoreTake(&s_semaphore, kOvVosWaitForever);
}

bool Ovsys_JsRepl_TryLock(uint32_t timeout_ms) {
    OV_ASSERT_FATAL(s_created);
    for (uint32_t waited = 0;; waited += kTrySliceMs) {
        if (s_console_prompt.load()) return false;
        uint32_t slice = timeout_ms - waited < kTrySliceMs ? timeout_ms - waited : kTrySliceMs;
        if (Ov_Vos_SemaphoreTake(&s_semaphore, slice) == kov_ok) {
            // The prompt may have opened while the take waited: it comes first.
            if (!s_console_prompt.load()) return true;
            prv_give();
            return false;
        }
        if (waited + slice >= timeout_ms) return false;
    }
}

void Ovsys_JsRepl_SetConsolePrompt(bool open) {
    s_console_prompt.store(open);
}

bool Ovsys_JsRepl_IsConsolePromptOpen() {
    return s_console_prompt.load();
}

void Ovsys_JsRepl_Unlock() {
    prv_give();
}

void Ovsys_JsRepl_SetCommand(const char *text) {
    strncpy(s_command, text ? text : "", kCommandSize - 1);
    s_command[kCommandSize - 1] = '\0';
}

uint32_t Ovsys_JsRepl_GetCommand(char *out) {
    memcpy(out, s_command, kCommandSize - 1);
    out[kCommandSize - 1] = '\0';
    return 0;
}

uint32_t Ovsys_JsRepl_CommandDone() {
    prv_give();
    return 0;
}
