// Start-up and shut-down of the assistant, dictation, alert and music popups on the host app:
// the host queue registered with the services whose messages they show.
#pragma once

#include <cstdint>

struct AppCommon;

// Failures of the voice-assistant, alarm and dictation registrations are fatal.
void Ovgui_Popups_MediaInit(AppCommon *host);
void Ovgui_Popups_MediaUninit(AppCommon *host);

// Asks the system app, from another thread, to show the voice assistant as the mode-button
// shortcut 3 does; the debug command's status.
uint32_t Ovgui_Popups_DebugShowVoiceAssistant();
