// Stands in for the GUI thread and the window manager until they are built: frame ticks arrive
// on "GUIQ" and each one presents an empty (black) frame, so the window and the control client
// see the watch's frames at the window manager's pace.
#include "gui/ov_gui.h"

#include "host/ov_service_sdl.h"
#include "vos/ov_status.h"
#include "vos/ov_vos_queue.h"
#include "vos/ov_vos_time.h"
#include "vos/ovsys_init_tracking.h"

namespace {

constexpr uint32_t kInitBitGui = 1;
constexpr int16_t kGuiQueueDepth = 20;
constexpr uint8_t kGuiQueuePayload = 32;
constexpr int16_t kGuiFrameTick = 0;
constexpr uint32_t kFrameTickFlag = 1u;

uint32_t s_gui_queue;

// Runs on the main thread: only posts, as window callbacks must.
void prv_frame_tick(uint32_t flags) {
    if (!(flags & kFrameTickFlag)) return;
    Ov_Vos_MsgQueueSend(s_gui_queue, kov_msg_gui, kGuiFrameTick, Ov_Vos_TimeGetMs(), nullptr, 0);
}

void prv_present_empty_frame() {
    const sOvGlTable *gl = Ov_ServiceSdl_GetGlTable();
    Ov_ServiceSdl_AcquireGl();
    gl->glClearColor(0, 0, 0, 1);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    Ov_ServiceSdl_ReleaseGl();
    Ov_ServiceSdl_PresentFrame(nullptr);
}

} // namespace

void Ov_Gui_Thread(void *) {
    s_gui_queue = (uint32_t)Ov_Vos_MsgQueueCreate("GUIQ", kGuiQueueDepth, kGuiQueuePayload);
    Ovsys_InitTracking_MarkDone(kInitBitGui);
    Ovsys_InitTracking_WaitAll();
    Ov_ServiceSdl_RegisterFrameTickCallback(prv_frame_tick);
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kGuiQueuePayload];
        if (Ov_Vos_MsgQueueReceive(s_gui_queue, -1, &type, &subtype, &value, payload,
                                   sizeof payload, &length) != kov_ok) {
            continue;
        }
        if (type == kov_msg_gui && subtype == kGuiFrameTick) prv_present_empty_frame();
    }
}
