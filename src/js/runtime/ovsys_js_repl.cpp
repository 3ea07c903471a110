// JavaScript evaluation hand-off: one command buffer and the binary semaphore that serialises
// its senders (the developer bridge and the console prompt).
#include "js/runtime/ovsys_js_repl.h"

#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_vos_semaphore.h"

namespace {

constexpr size_t kCommandSize = 128; // 127 bytes and the terminator

sOvVosSemaphore s_semaphore;
bool s_created;
char s_command[kCommandSize];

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
