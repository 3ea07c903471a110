// GUI thread and system app: the window manager's loop on "GUIQ" and the "GuiSystemApp" thread.
#pragma once

#include <cstdint>

struct AppDescriptor;

// The process id of the system app ("GuiSystemApp"), which runs the switcher and the launcher.
constexpr uint32_t kOvGuiSystemAppId = 116;

// The module code of the GUI's assertion reports.
constexpr uint32_t kOvGuiAssertType = 14;

// Thread "GUI": creates "GUIQ" (20 entries, 32-byte payloads), starts the window manager, sets
// init bit 1, waits for all init bits, starts the system app and runs the GUI loop for the life
// of the process.
void Ov_Gui_Thread(void *argument);
void Ov_Gui_ThreadMain(void *argument);
// The GUI loop: drains the queue; on an idle pass completes display transitions, removes deleted
// windows and draws and presents a frame when something is dirty. Never returns.
void Ov_Gui_RunLoop(uint32_t queue);
// A pause after every frame (the firmware-update popup slows drawing down); 0 at start.
void Ov_Gui_SetFrameDelay(uint32_t ms);
void Ov_Gui_GetFrameStats(uint32_t *a, uint32_t *b, uint32_t *c, uint32_t *d);

// The switcher's descriptor, hosted by the system app; registered before the GUI thread starts.
// Without one the system app runs without a view.
void Ov_Gui_SystemApp_SetSwitcher(const AppDescriptor *descriptor);
// Starts the fonts (once) and the "GuiSystemApp" thread; failures are fatal. The system app
// ends the whole process when it ends, unless Ov_Gui_SystemApp_Shutdown stopped it.
void Ov_Gui_SystemApp_Launch();
// Waits until the system app takes its messages, at most timeout_ms: false when it did not come
// up in time. Input from outside (the console, the control server) waits for it at start, so that
// nothing it sends finds the system app's endpoints not registered yet and is dropped.
bool Ov_Gui_SystemApp_WaitUp(uint32_t timeout_ms);
// How long start-up input waits for the system app before it goes on regardless.
constexpr uint32_t kOvGuiSystemAppUpWaitMs = 20000;
// 1 for a missing output; 8 (and 0) when not started (never, or stopped); else 0 with the
// running flag.
uint32_t Ov_Gui_SystemApp_IsRunning(uint8_t *out_running);
// Stops the system app alone and waits up to wait_ms: 8 when it has ended (the process goes on
// and Ov_Gui_SystemApp_Launch may start it again) or was not started, 259 when it still runs,
// or the error of a shut-down message that could not be posted.
uint32_t Ov_Gui_SystemApp_Shutdown(uint32_t wait_ms);
