// The music popup: the watch's music remote with the current track's title and artist, the
// play, pause, previous, next, volume and shuffle controls, a progress bar, messages when music
// cannot play, a first-use explanation, and a view for choosing the audio output.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/ovgui_popupmgr.h"

struct sOvMusicData {
    const char *viewPath;
    uint8_t firstUseSeen;
    uint16_t status;
    uint8_t playState; // 1 playing, 0 not, 2 unknown
    uint8_t textUpdate;
    uint8_t textSlot;
    int32_t playButtonState;
    int32_t pauseButtonState;
    int32_t shuffleButtonState;
};
static_assert(sizeof(sOvMusicData) <= 32, "fits the popup's private data");

// Cuts a track text (zero-terminated, in a buffer of that size) before an incomplete UTF-8
// sequence at its end; a text the service marked truncated ends with an ellipsis within the
// buffer.
void PopupMusic_FitText(char *text, size_t size, bool truncated);

uint32_t prv_popup_music_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                       uint16_t sub_kind, uintptr_t data);
const char *prv_popup_music_get_gui_path(PopupContext *context, svgml *below);
int prv_popup_music_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                               int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);

// The "music-tray-anim" class: when a text slot's "intro" animation ends, the slot's title is
// enabled and its artist starts scrolling. Registers "spinner" and "text-toggle" first (22 when
// either fails); then 0 or the registry's status.
int MusicTrayAnimWidget_Register(GravuInstance *instance);
int MusicTrayAnimWidget_HandleEvent(svgml *view, int32_t source, int32_t element, int64_t time,
                                    int32_t code, intptr_t a1, intptr_t a2, intptr_t a3);

inline constexpr PopupDescriptor kMusicDescriptor = {"Music",
                                                     prv_popup_music_notice_action,
                                                     prv_popup_music_get_gui_path,
                                                     prv_popup_music_view_event,
                                                     11,
                                                     32};
