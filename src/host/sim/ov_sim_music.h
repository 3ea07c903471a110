// Simulated music service: a source record, playlist enumerators, a client and the one track
// the control channel may give the player.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

struct sOvMusicSource {
    uint32_t local_source;
    uint32_t source; // 2 the phone
};

// Event mask bits of the client: bit 0 source and track events (subtype 1), bit 2 playback
// events (subtype 4). Events are {27, subtype, value = time in ms, sOvMusicEventMsg}.
constexpr uint32_t kOvMusicEventSource = 0x1;
constexpr uint32_t kOvMusicEventPlayback = 0x4;
enum : int16_t {
    kOvMusicEventSubtypeSource = 1,
    kOvMusicEventSubtypePaused = 2,
    kOvMusicEventSubtypePlayback = 4,
    kOvMusicEventSubtypeStopped = 8,
};

struct sOvMusicEventMsg {
    sOvMusicSource source;
    uint32_t reserved;
};
static_assert(sizeof(sOvMusicEventMsg) == 12, "a music event carries 12 bytes");

// A music transfer that ended: {27, 64, value = time in ms, sOvMusicTransferEndedMsg}; done is
// 0 when the transfer failed.
constexpr int16_t kOvMusicEventSubtypeTransferEnded = 64;
struct sOvMusicTransferEndedMsg {
    sOvMusicSource source;
    uint8_t done;
    uint8_t reserved[3];
};
static_assert(sizeof(sOvMusicTransferEndedMsg) == 12, "a transfer's end carries 12 bytes");

// Playback states of Ov_Music_GetPlaybackState: playing or paused on the track, stopped while
// there is none.
constexpr uint32_t kOvMusicPlaying = 0;
constexpr uint32_t kOvMusicPaused = 1;
constexpr uint32_t kOvMusicStopped = 2;

// The track the player holds, as the control channel describes it.
constexpr uint32_t kOvMusicTextSize = 256;
struct sOvMusicTrack {
    char title[kOvMusicTextSize];
    char artist[kOvMusicTextSize];
    uint32_t duration_s;
    uint32_t position_ms; // where playback stands when the track is given
    bool playing;
    bool previous_allowed; // false: the position forbids going back a track
};

// The caller's text record of the track information: the sizes of its two buffers in, the
// texts (cut to fit, with their truncated flags) and the duration out.
struct sOvMusicTrackTexts {
    uint32_t reserved;
    uint32_t duration_s;
    uint64_t artistSize;
    char *artist;
    uint8_t artistTruncated;
    uint64_t titleSize;
    char *title;
    uint8_t titleTruncated;
};

// The caller's track record: the position class 4 forbids "previous".
constexpr uint32_t kOvMusicPositionNoPrevious = 4;
struct sOvMusicTrackRecord {
    uint32_t id;
    uint32_t positionClass;
};

// 2 when a different queue is registered; 3 for a negative queue without mask bit 0; else
// the queue and mask are stored and the track library is built (once); 0. A refused
// registration stores nothing.
eOvStatus Ov_Music_RegisterClient(int32_t queue, uint32_t mask);
eOvStatus Ov_Music_UnregisterClient(int32_t queue);
// The registered client queue, 0 when none.
int32_t Ov_Music_GetClientQueue();
eOvStatus Ov_Music_GetSource(sOvMusicSource *out);
// Stores the source and tells the client (subtype 1).
eOvStatus Ov_Music_SetSource(uint32_t source);
eOvStatus Ov_Music_SetLocalSource(uint32_t local_source);
// The enumerator id 1 or 2 with cursor 0; 0 (and a warning line) when both are taken.
uint32_t Ov_Music_OpenPlaylistEnumerator(uint32_t *out_cursor);
// 1 for an id outside 1..2, 3 when it is not open; else 0.
eOvStatus Ov_Music_ClosePlaylistEnumerator(uint32_t id);
// 0: there are no playlists.
uint32_t Ov_Music_NextPlaylist(uint32_t enumerator);
// 1 for a playlist id below 1, else 3: no tracks.
eOvStatus Ov_Music_OpenTrackEnumerator(int32_t playlist);
eOvStatus Ov_Music_SelectTrack(int32_t playlist, int32_t track);
// 1 for an id below 1, 3 when it is not open; else 0.
eOvStatus Ov_Music_CloseTrackEnumerator(int32_t id);
// Gives the player a track (nullptr takes it away) and tells the client: subtype 1 for the
// track, then 4 or 2 when it starts or stops playing. A title or artist too long for its field
// is refused with 1.
eOvStatus Ov_Music_SetTrack(const sOvMusicTrack *track);
// 8 while the player has no track; else fills what is asked for (each pointer may be null):
// the track record, the texts and the position in ms, which moves on while the track plays.
// The two 0 arguments are kept for the watch's calling convention.
eOvStatus Ov_Music_GetTrackInfo(sOvMusicTrackRecord *track, uint32_t, sOvMusicTrackTexts *texts,
                                uint32_t, uint32_t *position_ms);
// Without a track: play, stop, previous and next answer 3. With one, play and pause start and
// stop it (subtypes 4 and 2), stop goes back to its start (subtype 8), previous restarts it
// (subtype 1) and next answers 3: there is no further track.
eOvStatus Ov_Music_Play();
eOvStatus Ov_Music_Pause();
eOvStatus Ov_Music_Stop();
eOvStatus Ov_Music_GetPlaybackState(uint32_t *out_state);
eOvStatus Ov_Music_PreviousTrack();
eOvStatus Ov_Music_NextTrack();
eOvStatus Ov_Music_VolumeUp();
eOvStatus Ov_Music_VolumeDown();
// The popup's play/pause flag.
eOvStatus Ov_Music_GetPlayPause(uint8_t *out);
eOvStatus Ov_Music_TogglePlayPause();
eOvStatus Ov_Music_SetPlayPause(uint8_t on);
// A byte with any of its low 5 bits set is left alone (0); otherwise it is cleared and the
// answer is 1 (also for a missing pointer).
uint32_t Ov_Music_TakeUpdateMark(uint8_t *mark);
eOvStatus Ov_Music_PopupHook();
// The phone's media link: writes 0 (not connected); 0.
eOvStatus Ov_Music_GetPhoneConnectionState(uint32_t *out_state);

// The popup's queries of the library and the providers. Library flags: 0 when a preset flag
// among bits 0 to 4 is kept (the watch's library is there), else 1. Shuffle: the popup's
// play/pause flag. Output status 0 and no provider synchronising; the local library reports
// 120.
uint32_t Ov_Music_GetLibraryFlags(uint8_t *in_out_flags);
eOvStatus Ov_Music_GetShuffle(uint32_t *out);
uint32_t Ov_Music_GetOutputStatus();
eOvStatus Ov_Music_IsProviderSyncing(uint32_t provider, bool *out);
eOvStatus Ov_Music_GetLocalLibraryInfo(uint32_t *out);

// Back to the start-up state (the library, once built, stays).
void Ov_Music_Reset();
