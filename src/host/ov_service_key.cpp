// Key service: delivers the desktop keyboard and the mouse pointer to the app in front.
#include "host/ov_service_key.h"

#include <atomic>
#include <cstring>

#include <SDL.h>

#include "host/ov_service_sdl.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_cond.h"
#include "vos/ov_vos_mutex.h"
#include "vos/ovutil_msgmgr.h"

namespace {

constexpr uint32_t kKeyLogType = 2;
constexpr uint32_t kSecondLogType = 14;

// Set by the start-up, read on the main thread.
std::atomic<tOvServiceKeyCloseHandler> s_close_handler{nullptr};
// Clients of the second manager ask for this event; nothing is ever sent through it.
constexpr uint16_t kSecondClientMask = 2;

// Each manager has one slot: only the app in front receives keys.
sOvUtilMsgMgrClient s_key_client[1];
sOvUtilMsgMgrClient s_second_client[1];

sOvUtilMsgMgr s_key_manager = {1, kov_msg_wm, kKeyLogType, s_key_client, nullptr, 0, 0xFFFF, 0};
sOvUtilMsgMgr s_second_manager = {
    1, kov_msg_launcher, kSecondLogType, s_second_client, nullptr, 0, 0xFFFF, 0};

// "ov_service_key": guards both managers, on the main thread and on app threads alike.
sOvVosMutex s_lock;

// A client's channel has closed (unregistered, shut down, or its app ended): free its slot.
uint32_t prv_key_client_closed(void *client) {
    Ov_Vos_MutexMustLock(&s_lock);
    Ovutil_MsgMgr_UpdateMask(&s_key_manager, static_cast<sOvUtilMsgMgrClient *>(client));
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

uint32_t prv_second_client_closed(void *client) {
    Ov_Vos_MutexMustLock(&s_lock);
    Ovutil_MsgMgr_UpdateMask(&s_second_manager, static_cast<sOvUtilMsgMgrClient *>(client));
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

// The close is asked again a little later while the launcher cannot take it (the system is
// still starting, or its queue is full); after a few seconds of that the event loop's own quit
// ends the program. Either way the window's close ends it rather than aborting it.
constexpr Uint32 kCloseRetryMs = 100;
constexpr int kCloseRetries = 50;
std::atomic<int> s_close_retries{0};

Uint32 prv_ask_close_again(Uint32, void *) {
    SDL_Event close = {};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    Ov_ServiceSdl_PushEvent(&close);
    return 0;
}

void prv_close_not_taken() {
    if (s_close_retries.fetch_add(1) < kCloseRetries &&
        SDL_AddTimer(kCloseRetryMs, prv_ask_close_again, nullptr) != 0)
        return;
    OV_LOGW("Close button: the launcher did not take the request; quitting");
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    Ov_ServiceSdl_PushEvent(&quit);
}

// A key that cannot be posted (the client's queue is full) is lost; the manager reports it.
void prv_key(uint32_t kind, uint32_t key_code, uint32_t modifiers) {
    if (key_code == kOvKeyCodeClose) {
        // The close button asks the launcher to leave the foreground app.
        tOvServiceKeyCloseHandler handler = s_close_handler.load();
        if (handler && handler() != kov_ok) prv_close_not_taken();
        return;
    }
    sOvKeyMessage message;
    memset(&message, 0, sizeof message);
    message.kind = kOvWmMessageKey;
    message.event = (int32_t)kind;
    message.key_code = (int32_t)key_code;
    message.modifiers = (int32_t)modifiers;
    Ov_Vos_MutexMustLock(&s_lock);
    Ovutil_MsgMgr_Send(&s_key_manager, (uint16_t)kOvKeySubtypeKey, &message, sizeof message);
    Ov_Vos_MutexMustUnlock(&s_lock);
}

uint32_t prv_pointer(uint32_t time_ms, uint16_t x, uint16_t y) {
    sOvPointerMessage message;
    memset(&message, 0, sizeof message);
    message.kind = kOvWmMessageTouch;
    message.x = x;
    message.y = y;
    message.touch_kind = kOvWmTouchHover;
    message.time_ms = time_ms;
    Ov_Vos_MutexMustLock(&s_lock);
    eOvStatus status = Ovutil_MsgMgr_Send(&s_key_manager, (uint16_t)kOvKeySubtypePointer, &message,
                                          sizeof message);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return status;
}

} // namespace

void Ov_ServiceKey_Init() {
    Ov_ServiceSdl_RegisterKeyCallback(prv_key);
    Ov_ServiceSdl_RegisterPointerCallback(prv_pointer);
    OV_ASSERT_FATAL(Ov_Vos_MutexCreate(&s_lock, "ov_service_key") == kov_ok);
}

eOvStatus Ov_ServiceKey_RegisterClient(uint32_t queue) {
    Ov_Vos_MutexMustLock(&s_lock);
    // Mask 0: every event, keys (0) and pointer movement (73) alike.
    OV_ASSERT_FATAL(Ovutil_MsgMgr_RegisterClient(&s_key_manager, prv_key_client_closed, queue, 0) ==
                    kov_ok);
    OV_ASSERT_FATAL(Ovutil_MsgMgr_RegisterClient(&s_second_manager, prv_second_client_closed, queue,
                                                 kSecondClientMask) == kov_ok);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

eOvStatus Ov_ServiceKey_UnregisterClient(uint32_t queue) {
    Ov_Vos_MutexMustLock(&s_lock);
    OV_ASSERT_FATAL(Ovutil_MsgMgr_UnregisterClient(&s_key_manager, queue) == kov_ok);
    OV_ASSERT_FATAL(Ovutil_MsgMgr_UnregisterClient(&s_second_manager, queue) == kov_ok);
    Ov_Vos_MutexMustUnlock(&s_lock);
    return kov_ok;
}

void Ov_ServiceKey_Stop() {
    Ov_Vos_MutexMustLock(&s_lock);
    Ov_ServiceSdl_RegisterKeyCallback(nullptr);
    Ov_ServiceSdl_RegisterPointerCallback(nullptr);
    Ovutil_MsgMgr_Shutdown(&s_key_manager);
    Ovutil_MsgMgr_Shutdown(&s_second_manager);
    Ov_Vos_MutexMustUnlock(&s_lock);
    Ov_Vos_MutexDelete(&s_lock);
}

void Ov_ServiceKey_SetCloseHandler(tOvServiceKeyCloseHandler handler) {
    s_close_handler = handler;
}
