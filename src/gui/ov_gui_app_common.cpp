// The app framework's per-app GUI context: creation, release, members and accessors.
#include "gui/ov_gui_app_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui.h"
#include "gui/ov_gui_hooks.h"
#include "gui/ov_wm.h"
#include "host/ov_service_sdl.h"
#include "toolkit/cache/gravu_cache.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/gravu_open.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravu_status.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/create_view.h"
#include "toolkit/svgml/find_element_in_subtree.h"
#include "vos/ov_assert.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_thread.h"

namespace {

constexpr uint64_t kDefaultContextSize = 0x1D800;
constexpr uint64_t kFallbackContextSize = 6144;
constexpr uint64_t kGuiHeapSize = 0x100000;
constexpr uint64_t kMinPayload = 32;
constexpr uint64_t kMaxPayload = 48;
constexpr int16_t kMinQueueDepth = 15;
constexpr uint32_t kSettingsSystemStore = 1;
constexpr uint32_t kNotFound = 14;
constexpr uint32_t kViewClosing = 0x40;

void prv_free_lang(uint64_t *out_capacity, uint8_t **out_table) {
    free(*out_table);
    *out_table = nullptr;
    *out_capacity = 0;
}

} // namespace

AppCommon *appCommon_InitContext(const AppDescriptor *descriptor) {
    OV_ASSERT_FATAL(descriptor && descriptor->allocate);
    uint64_t size = descriptor->contextSize ? descriptor->contextSize : kDefaultContextSize;
    void *block = descriptor->allocate(size);
    if (!block) {
        size = kFallbackContextSize;
        block = descriptor->allocate(size);
    }
    OV_ASSERT_FATAL(block != nullptr && size >= sizeof(AppCommon));
    memset(block, 0, size);
    AppCommon *ctx = (AppCommon *)block;
    ctx->blockSize = size;
    ctx->guiHeap = malloc(kGuiHeapSize);
    OV_ASSERT_FATAL(ctx->guiHeap != nullptr);
    uint64_t payload =
        descriptor->maxPayload < kMinPayload + 1 ? kMinPayload : descriptor->maxPayload;
    OV_ASSERT_FATAL(payload <= kMaxPayload);
    ctx->processId = Ov_Vos_ProcessGetCurrentId();
    char name[8];
    snprintf(name, sizeof name, "appq%x", (unsigned)ctx->processId);
    int16_t depth =
        descriptor->queueDepth < kMinQueueDepth ? kMinQueueDepth : descriptor->queueDepth;
    int32_t queue = Ov_Vos_MsgQueueCreate(name, depth, (uint8_t)payload);
    OV_ASSERT_FATAL(queue > 0);
    ctx->queue = (uint32_t)queue;
    // Pool 1 is the rest of the context block, from the first 4-byte boundary after the record.
    uintptr_t tail = ((uintptr_t)block + sizeof(AppCommon) + 3u) & ~(uintptr_t)3u;
    uint64_t tail_size = size - (uint64_t)(tail - (uintptr_t)block);
    OvGui_LattixCtx_Init(&ctx->lattix, descriptor->glyphCacheCapacity,
                         descriptor->kerningCacheCapacity, 0, nullptr, tail_size, (void *)tail,
                         kGuiHeapSize, ctx->guiHeap, queue, ctx->processId);
    OvGui_LattixCtx_ClearPrivate(&ctx->lattix);
    ctx->instance = Ov_Gui_Glue_CreateContext();
    OV_ASSERT_FATAL(ctx->instance != nullptr);
    set_app_context(ctx->instance, ctx);
    set_client_data(ctx->instance, ctx);
    ctx->payloadSize = payload;
    ctx->messageBuffer = (uint8_t *)calloc(1, payload);
    OV_ASSERT_FATAL(ctx->messageBuffer != nullptr);
    ctx->descriptor = descriptor;
    if (descriptor->privateDataSize) {
        OV_ASSERT_FATAL(Ov_Gui_App_AddMember(ctx, ctx, descriptor->privateDataSize) == kov_ok);
    }
    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    ctx->settingsHandle =
        hooks && hooks->settings_open ? hooks->settings_open(kSettingsSystemStore, ctx->queue) : 0;
    if (ctx->settingsHandle < 1) OV_ASSERT_REPORT(2, "OV_HANDLE_IS_VALID(priv->settings_h)");
    appCommon_InitLang(ctx, (const AppLangInfo *)descriptor->lang, &ctx->langTableCapacity,
                       &ctx->langTable);
    appCommon_ShareLang(ctx);
    ctx->lifeState = kAppLifeCreated;
    return ctx;
}

void Ov_Gui_App_ReleaseContext(AppCommon *ctx) {
    if (!ctx) return;
    if (ctx->descriptor && ctx->descriptor->onDestroy) ctx->descriptor->onDestroy(ctx);
    const sOvGuiGlueHooks *hooks = Ov_Gui_Glue_GetHooks();
    if (ctx->settingsHandle > 0 && hooks && hooks->settings_close)
        hooks->settings_close(ctx->settingsHandle);
    if (ctx->instance) {
        set_client_data(ctx->instance, nullptr);
        Ov_Gui_Glue_Exit(ctx->instance, 0);
        // The table is the context's, freed below, not the toolkit's.
        ctx->lattix.string_table = nullptr;
        OvGui_LattixCtx_Deinit(&ctx->lattix, ctx->instance);
        set_app_context(ctx->instance, nullptr);
        Ov_Gui_Glue_DestroyContext(ctx->instance);
    }
    // The queue of an app ended from outside was freed with its other handles.
    if (ctx->queue && Ov_Vos_MsgQueueCanAccess(ctx->queue, Ov_Vos_ProcessGetCurrentId()))
        Ov_Vos_MsgQueueDelete(ctx->queue);
    free(ctx->messageBuffer);
    free(ctx->langTable);
    for (AppMember &m : ctx->members) free(m.data);
    free(ctx->guiHeap);
    free(ctx);
}

uint32_t Ov_Gui_App_AddMember(AppCommon *ctx, const void *key, uint64_t size) {
    if (!ctx || !key || size == 0) return kov_invalid_param;
    AppMember *free_slot = nullptr;
    for (AppMember &m : ctx->members) {
        if (m.key == key) return kOvAppMemberExists;
        if (!m.key && !free_slot) free_slot = &m;
    }
    if (!free_slot) return kov_not_ready;
    void *data = calloc(1, size);
    if (!data) return kov_no_mem;
    free_slot->key = key;
    free_slot->data = data;
    return kov_ok;
}

void *Ov_Gui_App_GetMember(AppCommon *ctx, const void *key) {
    if (!ctx || !key) return nullptr;
    for (AppMember &m : ctx->members)
        if (m.key == key) return m.data;
    return nullptr;
}

void *Ov_Gui_App_GetPrivateData(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx && ctx->descriptor && ctx->descriptor->privateDataSize);
    return Ov_Gui_App_GetMember(ctx, ctx);
}

const AppDescriptor *Ov_Gui_App_GetDescriptor(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx != nullptr);
    return ctx->descriptor;
}

uint32_t Ov_Gui_App_GetQueue(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx != nullptr);
    return ctx->queue;
}

int32_t Ov_Gui_App_GetWindow(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx != nullptr);
    return ctx->window;
}

bool Ov_Gui_App_GetScreenSize(void *, uint32_t *out_width, uint32_t *out_height) {
    if (!out_width || !out_height) return true;
    *out_width = kWmScreenSize;
    *out_height = kWmScreenSize;
    return false;
}

GravuInstance *Ov_Gui_App_GetLattixContext(void *app_context) {
    return app_context ? ((AppCommon *)app_context)->instance : nullptr;
}

uint32_t appCommon_FindElementById(void *app_context, const char *element_id,
                                   const char *ancestor_id, svgml **out_view,
                                   int32_t *out_element) {
    if (!app_context || !element_id || !out_view || !out_element) return kov_invalid_param;
    svgml *view = get_view_list(((AppCommon *)app_context)->instance);
    if (!view) return kNotFound;
    view = top_view(view);
    while (view && (view->state & kViewClosing)) view = view->below;
    if (!view) return kNotFound;
    int32_t start = 0;
    if (ancestor_id) {
        start = find_element_in_subtree(view, 0, 0, kFindWithStart, 0, ancestor_id);
        if (start < 0) return kNotFound;
    }
    int32_t element = find_element_in_subtree(view, start, 0, kFindWithStart, 0, element_id);
    if (element < 0) return kNotFound;
    *out_view = view;
    *out_element = element;
    return kov_ok;
}

svgml *Ov_Gui_App_CreateBaseView(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx && ctx->instance);
    OV_ASSERT_FATAL(create_event_loop(ctx->instance) == 0);
    OV_ASSERT_FATAL(create_cache(ctx->instance) != nullptr);
    ctx->baseView = create_view(ctx->instance, "placeholder", kWmScreenSize, kWmScreenSize, 0,
                                nullptr, nullptr, nullptr, nullptr, nullptr);
    OV_ASSERT_FATAL(ctx->baseView != nullptr);
    return ctx->baseView;
}

uint32_t Ov_Gui_App_OpenViews(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx && ctx->baseView);
    const AppDescriptor *d = ctx->descriptor;
    char name[10];
    snprintf(name, sizeof name, "app%x", (unsigned)ctx->processId);
    svgml *base = ctx->baseView;
    // The toolkit takes the base view over (it frees it).
    ctx->baseView = nullptr;
    Ov_ServiceSdl_AcquireGl();
    int status = gravuOpen(base, name, kWmScreenSize, kWmScreenSize, kSvgmlNone, 0, 0, ctx,
                           (GravuViewEventCallback)d->viewEventHandler,
                           (GravuViewEventCallback)d->scriptEventHandler, nullptr,
                           d->widgetDefinitionsPath, d->mainViewPath, nullptr);
    Ov_ServiceSdl_ReleaseGl();
    if (status != 0) return (uint32_t)status;
    // Views that cannot be drawn would leave a black window that takes no touch.
    if (!get_renderer(ctx->instance)) return kGravuInvalid;
    svgml *views = get_view_list(ctx->instance);
    // The definitions are the bottom view; the main view lies above them.
    return views && views->above ? (uint32_t)kov_ok : kNotFound;
}

uint32_t Ov_Gui_RegisterWidgetEventHandler(AppCommon *ctx,
                                           int (*register_function)(GravuInstance *instance)) {
    OV_ASSERT_FATAL(register_function != nullptr);
    int rc = register_function(ctx ? ctx->instance : nullptr);
    if (rc != 0) OV_ASSERT_REPORT(kOvGuiAssertType, "!rc");
    return (uint32_t)rc;
}

void appCommon_InitLang(AppCommon *ctx, const AppLangInfo *lang, uint64_t *out_capacity,
                        uint8_t **out_table) {
    if (!ctx || !lang || !lang->entries || lang->count == 0 || !out_capacity || !out_table) return;
    const sOvGuiHooks *hooks = Ov_Gui_GetHooks();
    int32_t row =
        hooks && hooks->lang_find_entry
            ? hooks->lang_find_entry((uint32_t)lang->count, lang->entries, &ctx->localeCode)
            : -1;
    const AppLangEntry &entry = lang->entries[row >= 0 ? row : 0];
    if (entry.tableSize > lang->bufferSize || !entry.path) {
        OV_ASSERT_REPORT(kOvGuiAssertType, "false");
        return;
    }
    FILE *file = Ov_Gui_Glue_FileOpen(ctx->instance, entry.path, "rb");
    if (!file) return;
    if (!*out_table && lang->bufferSize) {
        *out_table = (uint8_t *)malloc(lang->bufferSize);
        if (!*out_table) {
            OV_ASSERT_REPORT(kOvGuiAssertType, "false");
            Ov_Gui_Glue_FileClose(ctx->instance, file);
            return;
        }
        *out_capacity = lang->bufferSize;
    }
    size_t read = *out_table ? Ov_Gui_Glue_FileRead(ctx->instance, *out_table, 1,
                                                    (size_t)entry.tableSize, file)
                             : 0;
    Ov_Gui_Glue_FileClose(ctx->instance, file);
    bool complete = *out_table && read == entry.tableSize && entry.tableSize > 0;
    bool valid = complete && hooks && hooks->lang_check_table &&
                 hooks->lang_check_table(*out_table, (uint32_t)entry.tableSize) == 0;
    if (valid) return;
    OV_ASSERT_REPORT(kOvGuiAssertType, "false");
    prv_free_lang(out_capacity, out_table);
}

void appCommon_ShareLang(AppCommon *ctx) {
    if (ctx) ctx->lattix.string_table = ctx->langTable;
}

const char *Ov_Gui_App_GetViewText(svgml *view, uint32_t text_id) {
    if (!view) return nullptr;
    AppCommon *ctx = (AppCommon *)get_client_data(view->instance);
    if (!ctx) return "NO SVGML";
    const char *text =
        ctx->langTable
            ? Uifwk_I18n_GetLocaleString((const Uifwk_I18n_Table *)ctx->langTable, text_id)
            : nullptr;
    return text ? text : "NO TRANS";
}

int32_t Ov_Gui_App_GetSettingsHandle(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx != nullptr);
    return ctx->settingsHandle;
}
