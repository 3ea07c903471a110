// Start-up and shut-down of the assistant, dictation, alert and music popups on the host app.
#include "popups/popup_media_init.h"

#include "appmgmt/ovpubdnt_app.h"
#include "gui/ov_gui.h"
#include "gui/ov_gui_app_common.h"
#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_voice_assistant.h"
#include "host/sim/ov_sim_voice_assistant_override.h"
#include "popups/ovgui_popups_debug.h"
#include "popups/popup_dictation_private.h"
#include "services/ov_alarm_mgr.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

// The music events the host asks for: sources, tracks, playback and the event records.
constexpr uint32_t kMusicEventMask = 239;

int32_t s_alarm_channel;
constexpr uint8_t kVoiceAssistantShortcut = 3;

} // namespace

void Ovgui_Popups_MediaInit(AppCommon *host) {
    int32_t queue = (int32_t)host->queue;
    OV_ASSERT_FATAL(Ov_Voice_AssistantOverride_RegisterClient(queue) == kov_ok);
    OV_ASSERT_FATAL(Ov_Voice_Assistant_RegisterClient(queue) == kov_ok);
    s_alarm_channel = Ovpub_AlarmMgr_Register(host->queue);
    OV_ASSERT_FATAL(s_alarm_channel > 0);
    OV_ASSERT_FATAL(Dictation_Init(queue) == 0);
    // The music popup follows the player through the host queue, which is the switcher's.
    eOvStatus music = Ov_Music_RegisterClient(queue, kMusicEventMask);
    if (music != kov_ok) OV_LOGW("Popups: music events not registered: %d", (int)music);
}

void Ovgui_Popups_MediaUninit(AppCommon *host) {
    OV_ASSERT_FATAL(Ovpub_AlarmMgr_Unregister(s_alarm_channel) == kov_ok);
    s_alarm_channel = 0;
    OV_ASSERT_FATAL(Dictation_Uninit() == 0);
    Ov_Voice_AssistantOverride_UnregisterClient();
    Ov_Voice_Assistant_UnregisterClient((int32_t)host->queue);
    Ov_Music_UnregisterClient((int32_t)host->queue);
}

uint32_t Ovgui_Popups_DebugShowVoiceAssistant() {
    sPopupDebugRequest request = {};
    request.operation = kPopupDebugShortcut;
    request.id = kVoiceAssistantShortcut;
    sPopupDebugAnswer answer = {};
    eOvStatus sent =
        Ovpubdnt_App_SendDebugCommand(kOvGuiSystemAppId, kov_msg_view_debug, kPopupDebugSubtype,
                                      &request, sizeof request, &answer, sizeof answer);
    return sent == kov_ok ? answer.status : (uint32_t)sent;
}
