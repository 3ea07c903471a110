// The app framework's per-app GUI context, the app descriptor and their accessors.
#pragma once

#include <cstdint>

#include "toolkit/glue/ov_gui_lattix_ctx.h"
#include "vos/ov_status.h"

// What a message handler answers: the message was consumed, or the next handler gets it.
enum : uint32_t {
    kOvMsgConsumed = 8,
    kOvMsgNotConsumed = 12,
};

struct GravuInstance;
struct svgml;
struct AppCommon;

// One translation table of an app: its locale ("en_US" or "en-us": language letters 0-1, region
// letters 3-4, in any case), its size in bytes and its file; a row without size or path does not
// count.
struct AppLangEntry {
    const char *locale;
    uint64_t tableSize;
    const char *path;
};

// An app's translation tables (a 32-byte record): the largest table it accepts, a field the
// framework ignores and the rows.
struct AppLangInfo {
    uint64_t bufferSize;
    uint64_t reserved;
    uint64_t count;
    const AppLangEntry *entries;
};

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
    const void *lang; // an AppLangInfo, or none: no translations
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
    uint8_t *langTable; // the loaded translation table, or none
    uint64_t langTableCapacity;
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
    svgml *baseView; // the empty view the toolkit opens on; gone once it opened
};

// ---- context (app thread)
AppCommon *appCommon_InitContext(const AppDescriptor *descriptor);
void Ov_Gui_App_ReleaseContext(AppCommon *context);
// A member block under that key exists already.
constexpr eOvStatus kOvAppMemberExists = kov_in_use;
// 1 for a missing context or key or size 0, kOvAppMemberExists for a key already present, 18
// when all four slots are taken, 2 when the allocation fails; else 0.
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

// Prepares the toolkit instance for its views: its event loop, its asset cache and an empty base
// view, which it answers (also kept as baseView); each failure is fatal.
svgml *Ov_Gui_App_CreateBaseView(AppCommon *context);
// Opens the toolkit on the base view with the descriptor's definitions and main view, under the
// GL lock: 0 when a view lies above the definitions now, else the toolkit's error (or 14).
uint32_t Ov_Gui_App_OpenViews(AppCommon *context);
// Calls the function with the app's toolkit instance (the app's widget types and handlers); a
// non-zero result is reported and answered. A missing function is fatal.
uint32_t Ov_Gui_RegisterWidgetEventHandler(AppCommon *context,
                                           int (*register_function)(GravuInstance *instance));
// Loads (or reloads into the existing buffer) the translation table of the current locale; on
// failure both outputs are cleared and the app has no translations.
void appCommon_InitLang(AppCommon *context, const AppLangInfo *lang, uint64_t *out_capacity,
                        uint8_t **out_table);
// Shows the toolkit the app's own translation table (or its absence), so that the texts of the
// app's views that are keys ("_name") are looked up in it. The app keeps owning the table.
void appCommon_ShareLang(AppCommon *context);
// The translated text of an id from the table of the app owning the view: "NO SVGML" for a view
// of no app, "NO TRANS" for an id the table lacks; none for no view.
const char *Ov_Gui_App_GetViewText(svgml *view, uint32_t text_id);
