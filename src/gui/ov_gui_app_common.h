// The app framework's per-app GUI context, the app descriptor and their accessors.
#pragma once

#include <cstdint>

#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "vos/ov_status.h"

struct GravuInstance;
struct svgml;
struct AppCommon;

// The static description an app hands to the framework.
struct AppDescriptor {
    const char *mainViewPath; // none: a native app that draws through the toolkit glue itself
    const char *widgetDefinitionsPath;
    void *viewEventHandler;
    void *scriptEventHandler;
    void (*onCreate)(AppCommon *context);
    void (*onForeground)(AppCommon *context);
    void (*onBackground)(AppCommon *context);
    void (*onPause)(AppCommon *context);
    void (*onResume)(AppCommon *context);
    void (*onUpdate)(AppCommon *context);
    void (*onDestroy)(AppCommon *context);
    // 8 consumed, 12 not.
    uint32_t (*onMessage)(AppCommon *context, int16_t type, int16_t subtype, const void *payload);
    uint32_t (*onSystemMessage)(AppCommon *context, int16_t type, int16_t subtype,
                                const void *payload);
    void (*onLocaleChanged)(AppCommon *context);
    const void *lang;
    uint64_t privateDataSize;
    uint64_t maxPayload;              // below 33: 32; above 48 fatal
    uint64_t contextSize;             // 0: 0x1D800 bytes
    void *(*allocate)(uint64_t size); // required; the block is given back with free()
    void (*log)(const char *format, ...);
    uint64_t glyphCacheCapacity;   // 0: 100
    uint64_t kerningCacheCapacity; // 0: 200
    int16_t queueDepth;            // below 15: 15
};

constexpr int kAppMembers = 4;

struct AppMember {
    const void *key;
    void *data;
};

// Life states of an app context.
enum : uint32_t {
    kAppLifeCreated = 0,
    kAppLifeLoaded = 1,
    kAppLifeForeground = 2,
    kAppLifeBackground = 3,
    kAppLifeClosing = 4,
};

// The per-app GUI context. It starts with the toolkit glue's fields, so the toolkit reaches
// them from the instance's app-context pointer; the rest of the block follows it.
struct AppCommon {
    sOvGuiLattixCtx lattix;
    GravuInstance *instance; // the app's toolkit instance
    uint32_t localeCode;
    int32_t window;
    uint32_t queue;
    uint32_t processId;
    uint8_t unmanaged;
    uint8_t paused;
    uint8_t exiting;
    uint8_t closing;
    uint8_t inputDisabled;
    uint8_t firstFrameSent;
    const AppDescriptor *descriptor;
    AppMember members[kAppMembers];
    uint64_t payloadSize;
    uint8_t *messageBuffer;
    uint32_t lifeState;
    int32_t settingsHandle;
    void *guiHeap;
    uint64_t blockSize;
};

// ---- context (app thread)
AppCommon *appCommon_InitContext(const AppDescriptor *descriptor);
void Ov_Gui_App_ReleaseContext(AppCommon *context);
// 1 for a missing context or key or size 0, 17 for a key already present, 18 when all four
// slots are taken, 2 when the allocation fails; else 0.
uint32_t Ov_Gui_App_AddMember(AppCommon *context, const void *key, uint64_t size);
void *Ov_Gui_App_GetMember(AppCommon *context, const void *key);
void *Ov_Gui_App_GetPrivateData(AppCommon *context);
const AppDescriptor *Ov_Gui_App_GetDescriptor(AppCommon *context);
uint32_t Ov_Gui_App_GetQueue(AppCommon *context);
int32_t Ov_Gui_App_GetWindow(AppCommon *context);
// True (failure) when an output is missing; else 300 by 300.
bool Ov_Gui_App_GetScreenSize(void *any, uint32_t *out_width, uint32_t *out_height);

// The app's toolkit instance.
GravuInstance *Ov_Gui_App_GetLattixContext(void *app_context);
// 0 and the element of the app's top view with that id (inside the named ancestor when one is
// given); 1 for bad arguments, 14 when no view or element is found.
uint32_t appCommon_FindElementById(void *app_context, const char *element_id,
                                   const char *ancestor_id, svgml **out_view, int32_t *out_element);
// The app's settings-manager client handle (the system settings, subscribed with the app queue).
int32_t Ov_Gui_App_GetSettingsHandle(AppCommon *context);
