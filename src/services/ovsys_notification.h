// Notification store.
#pragma once

// Creates the notification pool and locks; failures are fatal.
void Ovsys_Notification_Init();
