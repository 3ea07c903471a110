// Simulated music service: a source record, playlist enumerators and a client, without any
// playlist or selected track.
#include "host/sim/ov_sim_music.h"

#include <cstdio>
#include <cstdlib>

#include "host/sim/ov_sim_clock.h"
#include "host/sim/ov_sim_notify.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr int kPlaylistEnumerators = 2;
constexpr int kTrackEnumerators = 2;
constexpr int32_t kFree = -1;
constexpr int32_t kNone = -1;
constexpr eOvStatus kNoTrackInfo = (eOvStatus)8;
constexpr uint8_t kUpdateMarkBits = 0x1F;

// The generated library: 800 tracks with ids from 800, all 7 s long.
constexpr uint32_t kLibraryTracks = 800;
constexpr uint32_t kFirstTrackId = 800;
constexpr uint32_t kTrackLengthMs = 7000;
struct sTrack {
    uint32_t id;
    uint32_t reserved;
    char title[16];
    char subtitle[16];
    uint32_t length_ms;
};

// Driven by the popups' thread and the console one step at a time.
sOvMusicSource s_source = {1, 1};
int32_t s_playlist_enumerators[kPlaylistEnumerators] = {kFree, kFree};
struct {
    int32_t state;
    int32_t value;
} s_track_enumerators[kTrackEnumerators] = {{kFree, 0}, {kFree, 0}};
int32_t s_selected_track = kNone;
uint8_t s_play_pause;
int32_t s_client_queue;
uint32_t s_mask;
sTrack *s_library; // built at the first registration, kept for the program's life

void prv_build_library() {
    if (s_library) return;
    auto *library = (sTrack *)calloc(kLibraryTracks, sizeof(sTrack));
    if (!library) return;
    for (uint32_t i = 0; i < kLibraryTracks; i++) {
        library[i].id = kFirstTrackId + i;
        snprintf(library[i].title, sizeof library[i].title, "Party I %u", (unsigned)i);
        snprintf(library[i].subtitle, sizeof library[i].subtitle, "8-%u", (unsigned)i);
        library[i].length_ms = kTrackLengthMs;
    }
    s_library = library;
}

void prv_send(int16_t subtype) {
    sOvMusicEventMsg message = {s_source, 0};
    Ov_SimNotify_ToClient(s_client_queue, kov_msg_music, subtype, Ov_SimClock_GetMs(), &message,
                          sizeof message);
}

} // namespace

eOvStatus Ov_Music_RegisterClient(int32_t queue, uint32_t mask) {
    if (s_client_queue != 0 && s_client_queue != queue) return kov_no_mem;
    if (queue < 0 && !(mask & kOvMusicEventSource)) return kov_fail;
    s_client_queue = queue;
    s_mask = mask;
    prv_build_library();
    return kov_ok;
}

eOvStatus Ov_Music_UnregisterClient(int32_t) {
    return kov_ok;
}

int32_t Ov_Music_GetClientQueue() {
    return s_client_queue;
}

eOvStatus Ov_Music_GetSource(sOvMusicSource *out) {
    if (!out) return kov_invalid_param;
    *out = s_source;
    return kov_ok;
}

eOvStatus Ov_Music_SetSource(uint32_t source) {
    s_source.source = source;
    prv_send(kOvMusicEventSubtypeSource);
    return kov_ok;
}

eOvStatus Ov_Music_SetLocalSource(uint32_t local_source) {
    s_source.local_source = local_source;
    return kov_ok;
}

uint32_t Ov_Music_OpenPlaylistEnumerator(uint32_t *out_cursor) {
    for (int i = 0; i < kPlaylistEnumerators; i++) {
        if (s_playlist_enumerators[i] != kFree) continue;
        s_playlist_enumerators[i] = (int32_t)s_source.local_source;
        if (out_cursor) *out_cursor = 0;
        return (uint32_t)(i + 1);
    }
    printf("Simulator WARN: Ran out of playlist enumerator resource\r\n");
    return 0;
}

eOvStatus Ov_Music_ClosePlaylistEnumerator(uint32_t id) {
    if (id < 1 || id > kPlaylistEnumerators) return kov_invalid_param;
    if (s_playlist_enumerators[id - 1] == kFree) return kov_fail;
    s_playlist_enumerators[id - 1] = kFree;
    return kov_ok;
}

uint32_t Ov_Music_NextPlaylist(uint32_t) {
    return 0;
}

eOvStatus Ov_Music_OpenTrackEnumerator(int32_t playlist) {
    return playlist < 1 ? kov_invalid_param : kov_fail;
}

eOvStatus Ov_Music_SelectTrack(int32_t playlist, int32_t) {
    return playlist < 1 ? kov_invalid_param : kov_fail;
}

eOvStatus Ov_Music_CloseTrackEnumerator(int32_t id) {
    if (id < 1) return kov_invalid_param;
    if (id > kTrackEnumerators || s_track_enumerators[id - 1].state == kFree) return kov_fail;
    s_track_enumerators[id - 1].state = kFree;
    return kov_ok;
}

eOvStatus Ov_Music_GetTrackInfo(int32_t, void *) {
    return kNoTrackInfo;
}

eOvStatus Ov_Music_Play() {
    OV_LOGI("Music: play (no track selected)");
    return kov_fail;
}

eOvStatus Ov_Music_Pause() {
    OV_LOGI("Music: pause");
    return kov_ok;
}

eOvStatus Ov_Music_Stop() {
    return s_selected_track == kNone ? kov_fail : kov_ok;
}

eOvStatus Ov_Music_GetPlaybackState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    *out_state = s_selected_track == kNone ? kOvMusicStopped : kOvMusicPlaying;
    return kov_ok;
}

eOvStatus Ov_Music_PreviousTrack() {
    OV_LOGI("Music: previous track (no track selected)");
    return kov_fail;
}

eOvStatus Ov_Music_NextTrack() {
    OV_LOGI("Music: next track (no track selected)");
    return kov_fail;
}

eOvStatus Ov_Music_VolumeUp() {
    OV_LOGI("Music: volume up");
    return kov_ok;
}

eOvStatus Ov_Music_VolumeDown() {
    OV_LOGI("Music: volume down");
    return kov_ok;
}

eOvStatus Ov_Music_GetPlayPause(uint8_t *out) {
    if (!out) return kov_invalid_param;
    *out = s_play_pause;
    return kov_ok;
}

eOvStatus Ov_Music_TogglePlayPause() {
    s_play_pause = !s_play_pause;
    return kov_ok;
}

eOvStatus Ov_Music_SetPlayPause(uint8_t on) {
    s_play_pause = on ? 1 : 0;
    return kov_ok;
}

uint32_t Ov_Music_TakeUpdateMark(uint8_t *mark) {
    if (!mark) return 1;
    if (*mark & kUpdateMarkBits) return 0;
    *mark = 0;
    return 1;
}

eOvStatus Ov_Music_PopupHook() {
    return kov_ok;
}

eOvStatus Ov_Music_GetPhoneConnectionState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    *out_state = 0;
    return kov_ok;
}

uint32_t Ov_Music_GetLibraryFlags(uint8_t *in_out_flags) {
    if (!in_out_flags) return 1;
    return (*in_out_flags & kUpdateMarkBits) ? 0 : 1;
}

eOvStatus Ov_Music_GetShuffle(uint32_t *out) {
    if (!out) return kov_invalid_param;
    *out = s_play_pause;
    return kov_ok;
}

uint32_t Ov_Music_GetOutputStatus() {
    return 0;
}

eOvStatus Ov_Music_IsProviderSyncing(uint32_t, bool *out) {
    if (!out) return kov_invalid_param;
    *out = false;
    return kov_ok;
}

eOvStatus Ov_Music_GetLocalLibraryInfo(uint32_t *out) {
    if (!out) return kov_invalid_param;
    *out = 120;
    return kov_ok;
}

void Ov_Music_Reset() {
    s_source = {1, 1};
    for (int32_t &slot : s_playlist_enumerators) slot = kFree;
    for (auto &slot : s_track_enumerators) slot = {kFree, 0};
    s_selected_track = kNone;
    s_play_pause = 0;
    s_client_queue = 0;
    s_mask = 0;
}
