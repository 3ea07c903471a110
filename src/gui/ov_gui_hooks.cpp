// Calls of the GUI core into the layers above it, and the system app's queue that the window
// manager, the app framework and the launcher post to.
#include "gui/ov_gui_hooks.h"

#include <atomic>

namespace {

std::atomic<const sOvGuiHooks *> s_hooks{nullptr};
std::atomic<uint32_t> s_system_queue{0};

} // namespace

void Ov_Gui_SetHooks(const sOvGuiHooks *hooks) {
    s_hooks.store(hooks);
}

const sOvGuiHooks *Ov_Gui_GetHooks() {
    return s_hooks.load();
}

void Ov_Gui_SystemApp_SetQueue(uint32_t queue) {
    s_system_queue.store(queue);
}

uint32_t Ov_Gui_SystemApp_GetQueue() {
    return s_system_queue.load();
}
