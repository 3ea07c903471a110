// App manager: the installed-app database, its events and its listeners.
#pragma once

#include <cstdint>

#include "util/ovutil_uuid.h"
#include "vos/ov_status.h"

constexpr uint32_t kOvAppmgrNameSize = 32; // 31 bytes and the terminator
constexpr eOvStatus kOvAppmgrPropertyMissing = (eOvStatus)768;
constexpr eOvStatus kOvAppmgrNotInstalled = (eOvStatus)1280; // also the end of the app walk

// Events posted to the listeners as message type 35 with a 24-byte body {16-byte UUID, u32
// local id, u32 value}.
enum : int16_t {
    kOvAppmgrEventInstalled = 1,
    kOvAppmgrEventRemoving = 3, // the removal starts; the app is still known
    kOvAppmgrEventUpgraded = 7,
    kOvAppmgrEventListChanged = 9,
};

// Starts the app manager. It registers the two UUID lookups below with the utility library,
// whose app-UUID helpers forward to them (the library sits below the app manager).
void Ovsys_Appmgr_Init();

// The app's UUID; ids 112 to 126 give the fixed system UUID. 0; 1 for a bad id; else the
// store's status.
eOvStatus Ovsys_Appmgr_GetAppUuid(uint32_t app_id, OvUuid *out_uuid);
// The local id of the installed app with that UUID (the system UUID gives 112). 0; 1 for a
// null argument, 7 for the all-zero UUID, 1280 when no installed app has it.
eOvStatus Ovsys_Appmgr_GetLocalIdByUuid(const OvUuid *uuid, uint32_t *out_app_id);
// The app's 64-bit build id; 0 or a failure status.
eOvStatus Ovsys_Appmgr_GetBuildId(uint32_t app_id, uint64_t *out_build_id);
// The app's name (kOvAppmgrNameSize bytes); 768 when the app has no name, other values on
// failure.
eOvStatus Ovsys_Appmgr_GetName(uint32_t app_id, char *out_name);
// Whether the app is built in; 1 for a bad id, 768 when the record is missing.
eOvStatus Ovsys_Appmgr_IsBuiltin(uint32_t app_id, uint8_t *out_builtin);
// The registered apps in ascending local id: 0 while an id is given, 1280 at the end.
eOvStatus Ovsys_Appmgr_GetFirstRegisteredApp(uint32_t *out_app_id);
eOvStatus Ovsys_Appmgr_GetNextRegisteredApp(uint32_t app_id, uint32_t *out_next_id);
// Removes an installed app completely and tells the listeners; 0 or a failure status.
eOvStatus Ovsys_Appmgr_RemoveApp(uint32_t app_id);
// Tells the listeners that the list of apps changed and waits for their answers.
void Ovsys_Appmgr_NotifyAppListChanged();
// Adds a listener queue (at most 4): 0 (also when it is registered already); 1 for a queue
// that is not valid, 2 when all four slots are taken.
eOvStatus Ovsys_Appmgr_RegisterListener(uint32_t queue);
