// The app framework: app creation on its context, the main loop and the messages an app handles.
#pragma once

#include <cstdint>

#include "gui/ov_gui_app_common.h"
#include "gui/ov_gui_app_launcher.h"

// Creates the context, the window "app%x" on the app queue and the toolkit instance; a managed
// app then reports 103 to the launcher.
AppCommon *OnCreate(const AppDescriptor *descriptor, uint8_t unmanaged);
// Until exiting is set: every message of the app queue through Ov_Gui_App_HandleMessage inside
// the toolkit's event loop.
void Ov_Gui_App_RunEventLoop(AppCommon *context);
// 8 consumed, 12 not.
uint32_t Ov_Gui_App_HandleMessage(AppCommon *context, int16_t type, int16_t subtype,
                                  const void *payload);
uint32_t Ov_Gui_App_ProcessEvent(AppCommon *context, int16_t type, int16_t subtype,
                                 const void *payload);
void Ov_Gui_App_OnDestroy(AppCommon *context);
// OnCreate, the loop and the clean-up of a managed app.
void Ov_Gui_App_Main(const AppDescriptor *descriptor);
void Ov_Gui_App_SetInputEnabled(AppCommon *context, bool on);
// Asks the launcher to end the app (reason 2 for a normal exit); nothing for the system app.
uint32_t Ov_Gui_App_Exit(AppCommon *context);
uint32_t Ov_Gui_App_ExitWithReason(AppCommon *context, uint32_t reason);
uint32_t Ov_Gui_App_StartWindowSlide(AppCommon *context, uint32_t duration_ms);
// The descriptor's message hooks: 8 consumed, 12 not (also when the hook is missing); the system
// hook hands toolkit glue messages (type 59) to the toolkit instead.
uint32_t Ov_Gui_App_CallMessageHook(AppCommon *context, int16_t type, int16_t subtype,
                                    const void *payload);
uint32_t Ov_Gui_App_CallSystemHook(AppCommon *context, int16_t type, int16_t subtype,
                                   const void *payload);
// Sets option flag 12 of the app's toolkit instance; 1 for a bad context.
uint32_t Ov_Gui_App_EnableToolkitOption12(AppCommon *context);

// Notifications to the launcher (type 12 on the system app's queue): 0, or 4 when the post fails.
uint32_t Ov_Gui_App_NotifyCreated(int32_t window, uint32_t queue);
uint32_t Ov_Gui_App_NotifyForegroundDone();
uint32_t Ov_Gui_App_NotifyBackgroundDone();
uint32_t Ov_Gui_App_RequestExit(uint32_t reason);
uint32_t Ov_Gui_App_RequestKeepAlive();
uint32_t Ov_Gui_App_NotifyFirstFrame();
