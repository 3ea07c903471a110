// The app framework's per-app GUI context: creation, release, members and accessors.
#include "gui/ov_gui_app_common.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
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
        OvGui_LattixCtx_Deinit(&ctx->lattix, ctx->instance);
        set_app_context(ctx->instance, nullptr);
        Ov_Gui_Glue_DestroyContext(ctx->instance);
    }
    if (ctx->queue) Ov_Vos_MsgQueueDelete(ctx->queue);
    free(ctx->messageBuffer);
    for (AppMember &m : ctx->members) free(m.data);
    free(ctx->guiHeap);
    free(ctx);
}

uint32_t Ov_Gui_App_AddMember(AppCommon *ctx, const void *key, uint64_t size) {
    if (!ctx || !key || size == 0) return kov_invalid_param;
    AppMember *free_slot = nullptr;
    for (AppMember &m : ctx->members) {
        if (m.key == key) return kov_eviction_refused;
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
    *out_width = 300;
    *out_height = 300;
    return false;
}

GravuInstance *Ov_Gui_App_GetLattixContext(void *app_context) {
    return app_context ? ((AppCommon *)app_context)->instance : nullptr;
}

uint32_t appCommon_FindElementById(void *app_context, const char *element_id, const char *,
                                   svgml **out_view, int32_t *out_element) {
    if (!app_context || !element_id || !out_view || !out_element) return kov_invalid_param;
    // Views come with the toolkit's view loading; until an app has one there is nothing to find.
    svgml *views = get_view_list(((AppCommon *)app_context)->instance);
    if (!views) return kNotFound;
    return kNotFound;
}

int32_t Ov_Gui_App_GetSettingsHandle(AppCommon *ctx) {
    OV_ASSERT_FATAL(ctx != nullptr);
    return ctx->settingsHandle;
}
