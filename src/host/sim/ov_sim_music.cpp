// Simulated music service: a source record, playlist enumerators, a client and the one track
// the control channel may give the player.
#include "host/sim/ov_sim_music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "host/sim/ov_sim_clock_private.h"
#include "host/sim/ov_sim_notify_private.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr int kPlaylistEnumerators = 2;
constexpr int kTrackEnumerators = 2;
constexpr int32_t kFree = -1;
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
uint8_t s_play_pause;
int32_t s_client_queue;
uint32_t s_mask;
sTrack *s_library; // built at the first registration, kept for the program's life

// The player's track. The control channel's thread gives it and the popups' thread plays it,
// so it has its own lock; events are sent after the lock is let go.
struct sPlayer {
    bool has_track;
    sOvMusicTrack track;
    uint32_t started_ms; // clock time at which track.position_ms was reached while playing
    bool end_untold;     // the track played to its end and the client was not told yet
};
std::mutex s_player_lock;
sPlayer s_player;

// Where playback stands now; a track that played to its end stops there.
uint32_t prv_position_locked(uint32_t now) {
    sOvMusicTrack &track = s_player.track;
    uint32_t end = track.duration_s * 1000;
    if (!track.playing) return track.position_ms;
    uint32_t played = now - s_player.started_ms;
    if (played >= end - track.position_ms) {
        track.position_ms = end;
        track.playing = false;
        s_player.end_untold = true;
    } else {
        track.position_ms += played;
        s_player.started_ms = now;
    }
    return track.position_ms;
}

// Copies a text into the caller's buffer of `size` bytes; true when it had to be cut.
bool prv_copy_text(const char *text, char *out, uint64_t size) {
    if (!out || size == 0) return false;
    size_t length = strlen(text);
    size_t n = length < size - 1 ? length : (size_t)(size - 1);
    memcpy(out, text, n);
    out[n] = 0;
    return n < length;
}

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

// Track and playback events go only to a client that asked for them.
void prv_send_if_asked(int16_t subtype) {
    uint32_t bit =
        subtype == kOvMusicEventSubtypeSource ? kOvMusicEventSource : kOvMusicEventPlayback;
    if (s_client_queue != 0 && (s_mask & bit)) prv_send(subtype);
}

// A track found played to its end is paused there, and the client hears so once.
void prv_tell_end() {
    bool untold;
    {
        std::lock_guard<std::mutex> guard(s_player_lock);
        untold = s_player.end_untold;
        s_player.end_untold = false;
    }
    if (untold) prv_send_if_asked(kOvMusicEventSubtypePaused);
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

eOvStatus Ov_Music_SetTrack(const sOvMusicTrack *track) {
    if (track && (strnlen(track->title, kOvMusicTextSize) == kOvMusicTextSize ||
                  strnlen(track->artist, kOvMusicTextSize) == kOvMusicTextSize))
        return kov_invalid_param;
    bool was_playing, playing;
    {
        std::lock_guard<std::mutex> guard(s_player_lock);
        was_playing = s_player.has_track && s_player.track.playing;
        s_player.has_track = track != nullptr;
        if (track) {
            s_player.track = *track;
            s_player.end_untold = false;
            uint32_t end = track->duration_s * 1000;
            if (s_player.track.position_ms > end) s_player.track.position_ms = end;
            s_player.started_ms = Ov_SimClock_GetMs();
        }
        playing = s_player.has_track && s_player.track.playing;
    }
    prv_send_if_asked(kOvMusicEventSubtypeSource);
    if (playing != was_playing)
        prv_send_if_asked(playing ? kOvMusicEventSubtypePlayback : kOvMusicEventSubtypePaused);
    return kov_ok;
}

namespace {

eOvStatus prv_track_info(sOvMusicTrackRecord *record, sOvMusicTrackTexts *texts,
                         uint32_t *position_ms) {
    std::lock_guard<std::mutex> guard(s_player_lock);
    if (!s_player.has_track) return kNoTrackInfo;
    uint32_t position = prv_position_locked(Ov_SimClock_GetMs());
    const sOvMusicTrack &track = s_player.track;
    if (record) {
        record->id = kFirstTrackId;
        record->positionClass = track.previous_allowed ? 0 : kOvMusicPositionNoPrevious;
    }
    if (texts) {
        texts->duration_s = track.duration_s;
        texts->artistTruncated = prv_copy_text(track.artist, texts->artist, texts->artistSize);
        texts->titleTruncated = prv_copy_text(track.title, texts->title, texts->titleSize);
    }
    if (position_ms) *position_ms = position;
    return kov_ok;
}

} // namespace

eOvStatus Ov_Music_GetTrackInfo(sOvMusicTrackRecord *record, uint32_t, sOvMusicTrackTexts *texts,
                                uint32_t, uint32_t *position_ms) {
    eOvStatus status = prv_track_info(record, texts, position_ms);
    prv_tell_end();
    return status;
}

// Starts or stops the track; false when there is none. `changed` tells whether it did.
bool prv_set_playing(bool on, bool *changed) {
    std::lock_guard<std::mutex> guard(s_player_lock);
    *changed = false;
    if (!s_player.has_track) return false;
    uint32_t now = Ov_SimClock_GetMs();
    prv_position_locked(now);
    sOvMusicTrack &track = s_player.track;
    // A track played to its end starts again from its beginning.
    if (on && track.position_ms >= track.duration_s * 1000) track.position_ms = 0;
    if (track.playing == on || (on && track.duration_s == 0)) return true;
    // The caller tells the client of the change, which says all an end would.
    s_player.end_untold = false;
    track.playing = on;
    s_player.started_ms = now;
    *changed = true;
    return true;
}

eOvStatus Ov_Music_Play() {
    bool changed = false;
    if (!prv_set_playing(true, &changed)) {
        OV_LOGI("Music: play (no track selected)");
        return kov_fail;
    }
    OV_LOGI("Music: play");
    if (changed) prv_send_if_asked(kOvMusicEventSubtypePlayback);
    return kov_ok;
}

eOvStatus Ov_Music_Pause() {
    OV_LOGI("Music: pause");
    bool changed = false;
    prv_set_playing(false, &changed);
    if (changed) prv_send_if_asked(kOvMusicEventSubtypePaused);
    return kov_ok;
}

// Puts the track back to its start; false when there is none.
bool prv_rewind(bool stop) {
    std::lock_guard<std::mutex> guard(s_player_lock);
    if (!s_player.has_track) return false;
    s_player.track.position_ms = 0;
    s_player.started_ms = Ov_SimClock_GetMs();
    if (stop) s_player.track.playing = false;
    return true;
}

eOvStatus Ov_Music_Stop() {
    if (!prv_rewind(true)) return kov_fail;
    prv_send_if_asked(kOvMusicEventSubtypeStopped);
    return kov_ok;
}

eOvStatus Ov_Music_GetPlaybackState(uint32_t *out_state) {
    if (!out_state) return kov_invalid_param;
    {
        std::lock_guard<std::mutex> guard(s_player_lock);
        *out_state = kOvMusicStopped;
        if (s_player.has_track) {
            prv_position_locked(Ov_SimClock_GetMs());
            *out_state = s_player.track.playing ? kOvMusicPlaying : kOvMusicPaused;
        }
    }
    prv_tell_end();
    return kov_ok;
}

eOvStatus Ov_Music_PreviousTrack() {
    if (!prv_rewind(false)) {
        OV_LOGI("Music: previous track (no track selected)");
        return kov_fail;
    }
    // The one track is its own previous one: it starts again.
    OV_LOGI("Music: previous track");
    prv_send_if_asked(kOvMusicEventSubtypeSource);
    return kov_ok;
}

eOvStatus Ov_Music_NextTrack() {
    OV_LOGI("Music: next track (no further track)");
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
    s_play_pause = 0;
    s_client_queue = 0;
    s_mask = 0;
    std::lock_guard<std::mutex> guard(s_player_lock);
    s_player = {};
}
