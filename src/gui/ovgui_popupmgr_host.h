// The popup manager's host in the system app: the toolkit instance with the base view, the
// messages of the host queue and the host window's place above the apps.
#pragma once

#include <cstdint>

struct AppCommon;
struct svgml;

// In the system app's create hook: starts the toolkit on the system app's instance with an
// empty, transparent base view, then starts and enables the popup manager on it.
void Ovgui_Popupmgr_Host_Start(AppCommon *app);
// When the system app stops and the process goes on: the popup manager ends (its popups are
// discarded) and the host forgets the instance, so that a later start begins afresh.
void Ovgui_Popupmgr_Host_Stop(AppCommon *app);
// The system app's messages before the app framework sees them: 8 when the manager consumed
// the message, 12 when the framework is to handle it (update requests go to both).
uint32_t Ovgui_Popupmgr_Host_ProcessEvent(AppCommon *app, int16_t type, int16_t subtype,
                                          const void *payload);
// Makes a view of the system app's own (the switcher's main view, opened above the host's empty
// one) the view the popups lie above.
void Ovgui_Popupmgr_Host_UseBaseView(svgml *view);
// The host's base view; none before the start.
svgml *Ovgui_Popupmgr_Host_GetBaseView();
