// Simulator-control music: "music.update" gives the simulated player the track it plays and,
// when asked, connects the simulated headset it plays through (or starts connecting it).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frontdoor/ov_simcontrol_private.h"
#include "host/sim/ov_sim_bt_audio.h"
#include "host/sim/ov_sim_music.h"

namespace {

// A day is longer than any track; the bound keeps the position in milliseconds in 32 bits.
constexpr double kMaxDurationS = 86400;
// The headset the control channel connects: the simulated earbuds of the pairing scan.
constexpr uint8_t kHeadsetAddress[kOvBtAddressLength] = {0xAC, 0x7A, 0x4D, 0x00, 0x00, 0x01};
constexpr const char *kHeadsetName = "Arlet Buds";

// "true" or "false": 1, 0, or -1 for any other text.
int prv_bool(const char *text) {
    if (strcmp(text, "true") == 0) return 1;
    if (strcmp(text, "false") == 0) return 0;
    return -1;
}

bool prv_reject(OvJsonRpcContext *endpoint, const char *id, const char *message) {
    prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params, "%s", message);
    return false;
}

// A text member of at most kOvMusicTextSize - 1 bytes.
bool prv_text(OvJsonRpcContext *endpoint, const char *id, const char *params, const char *key,
              char *out) {
    if (prv_simctl_get_text(params, key, -1, out, kOvMusicTextSize)) return true;
    prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params, "%s field missing or too long",
                           key);
    return false;
}

// An optional true/false member: its default when absent; false (after the reply) otherwise.
bool prv_flag(OvJsonRpcContext *endpoint, const char *id, const char *params, const char *key,
              bool fallback, bool *out) {
    char text[8];
    *out = fallback;
    if (!prv_simctl_get_text(params, key, -1, text, sizeof text)) return true;
    int value = prv_bool(text);
    if (value < 0) {
        prv_simctl_reply_error(endpoint, id, kov_jsonrpc_invalid_params,
                               "%s field must be true or false", key);
        return false;
    }
    *out = value == 1;
    return true;
}

bool prv_read_track(OvJsonRpcContext *endpoint, const char *id, const char *params,
                    sOvMusicTrack *track) {
    if (!prv_text(endpoint, id, params, "title", track->title) ||
        !prv_text(endpoint, id, params, "artist", track->artist))
        return false;
    double duration = 0, position = 0;
    if (!prv_simctl_get_number(endpoint, id, params, "duration", -1, &duration) ||
        !prv_simctl_get_number(endpoint, id, params, "position", -1, &position))
        return false;
    if (!(duration >= 1 && duration <= kMaxDurationS) || duration != std::floor(duration))
        return prv_reject(endpoint, id, "duration field must be whole seconds from 1 to 86400");
    if (!(position >= 0 && position <= duration * 1000) || position != std::floor(position))
        return prv_reject(endpoint, id,
                          "position field must be whole milliseconds within the duration");
    track->duration_s = (uint32_t)duration;
    track->position_ms = (uint32_t)position;
    char playing[8];
    if (!prv_simctl_get_text(params, "playing", -1, playing, sizeof playing))
        return prv_reject(endpoint, id, "playing field missing or too long");
    int value = prv_bool(playing);
    if (value < 0) return prv_reject(endpoint, id, "playing field must be true or false");
    track->playing = value == 1;
    return prv_flag(endpoint, id, params, "previous", true, &track->previous_allowed);
}

// What "headset" asks of the simulated headset.
enum eHeadset { kHeadsetAway, kHeadsetConnected, kHeadsetConnecting };

// "true", "false" or "connecting"; false (after the reply) for anything else.
bool prv_read_headset(OvJsonRpcContext *endpoint, const char *id, const char *params, bool *given,
                      eHeadset *out) {
    char text[16];
    *given = prv_simctl_get_text(params, "headset", -1, text, sizeof text);
    if (!*given) return true;
    int value = prv_bool(text);
    if (value < 0 && strcmp(text, "connecting") != 0)
        return prv_reject(endpoint, id, "headset field must be true or false, or \"connecting\"");
    *out = value == 1 ? kHeadsetConnected : value == 0 ? kHeadsetAway : kHeadsetConnecting;
    return true;
}

// Connects the simulated headset, starts a connection to it that stays under way, or takes it
// away; the music client hears of a connection made.
int32_t prv_headset(eHeadset headset) {
    if (headset == kHeadsetAway) {
        eOvStatus status = Ov_BtAudio_RemoveDevice(kHeadsetAddress);
        return status == kov_ok || status == kov_not_found ? 0 : kov_jsonrpc_internal_error;
    }
    sOvBtAudioDevice device = {};
    snprintf(device.name, sizeof device.name, "%s", kHeadsetName);
    memcpy(device.address, kHeadsetAddress, kOvBtAddressLength);
    if (headset == kHeadsetConnecting)
        return Ov_BtAudio_BeginConnection(&device) == kov_ok ? 0 : kov_jsonrpc_internal_error;
    if (Ov_BtAudio_AddDevice(&device) != kov_ok || Ov_BtAudio_SelectDevice(&device) != kov_ok)
        return kov_jsonrpc_internal_error;
    return 0;
}

} // namespace

int32_t prv_simctl_music_update(OvJsonRpcContext *endpoint, const char *id, const char *params) {
    if (!params) return kov_jsonrpc_invalid_params;
    // Everything is checked before anything changes.
    sOvMusicTrack track = {};
    if (!prv_read_track(endpoint, id, params, &track)) return 0;
    bool has_headset = false;
    eHeadset headset = kHeadsetAway;
    if (!prv_read_headset(endpoint, id, params, &has_headset, &headset)) return 0;
    if (has_headset && prv_headset(headset) != 0) return kov_jsonrpc_internal_error;
    if (Ov_Music_SetTrack(&track) != kov_ok) return kov_jsonrpc_internal_error;
    Ov_JsonRpc_SendResult(endpoint, id, nullptr);
    return 0;
}
