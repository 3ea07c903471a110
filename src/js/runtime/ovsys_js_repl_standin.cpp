// Stands in for the JavaScript evaluation hand-off until the app runtime is built.
#include "js/runtime/ovsys_js_repl.h"

#include <cstring>

#include "vos/ov_assert.h"
#include "vos/ov_vos_semaphore.h"

namespace {

constexpr size_t kCommandSize = 128; // 127 bytes and the terminator

sOvVosSemaphore s_semaphore;
bool s_created;
char s_command[kCommandSize];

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
    OV_ASSERT_FATAL(s_created);
    Ov_Vos_SemaphoreGive(&s_semaphore);
}

void Ovsys_JsRepl_SetCommand(const char *text) {
    strncpy(s_command, text ? text : "", kCommandSize - 1);
    s_command[kCommandSize - 1] = '\0';
}
