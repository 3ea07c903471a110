// Simulated music download: the progress that the music popups show, driven from the console.
#include "host/sim/ov_sim_music_download.h"

#include "host/sim/ov_sim_clock_private.h"

namespace {

// Written by the console, read by the popups.
int32_t s_source;
uint8_t s_downloading;
uint32_t s_progress;
uint32_t s_duration_ms;
uint32_t s_start_ms;
uint32_t s_pause_ms;
uint8_t s_paused;
uint8_t s_wifi_not_found;

// Time the transfer has run: up to the pause while paused, so a paused transfer neither
// moves on nor finishes.
uint32_t prv_elapsed_ms(uint32_t now) {
    return (s_paused ? s_pause_ms : now) - s_start_ms;
}

} // namespace

void Ov_MusicDownload_SetDownloading(uint8_t flag) {
    s_downloading = flag;
    s_source = 0;
}

void Ov_MusicDownload_SetProgress(uint32_t percent) {
    s_progress = percent;
}

void Ov_MusicDownload_SetSource(int32_t source, uint32_t seconds) {
    uint32_t now = Ov_SimClock_GetMs();
    s_source = source;
    s_duration_ms = seconds * 1000;
    // Restart the transfer clock, moved on by the time spent paused.
    s_start_ms = s_start_ms + now - s_pause_ms;
    s_pause_ms = s_start_ms;
    s_paused = 0;
}

void Ov_MusicDownload_SetWifiNotFound(uint8_t flag) {
    if (s_source) {
        // Keep the duration: the transfer resumes where it stopped.
        s_paused = flag;
        s_pause_ms = Ov_SimClock_GetMs();
    } else {
        s_wifi_not_found = flag;
        if (flag) s_duration_ms = 0;
    }
    s_downloading = !flag;
}

eOvStatus Ov_MusicDownload_GetStatus(int32_t source, uint32_t out[2]) {
    if (!out) return kov_invalid_param;
    if (s_source && s_source != source) return kov_ok;
    if (s_downloading)
        out[0] = kOvMusicDownloadInProgress;
    else
        out[0] = prv_elapsed_ms(Ov_SimClock_GetMs()) < s_duration_ms ? kOvMusicDownloadInProgress
                                                                     : kOvMusicDownloadFinished;
    out[1] = (s_paused == 1 || s_wifi_not_found) ? 1 : 0;
    return kov_ok;
}

eOvStatus Ov_MusicDownload_GetProgress(int32_t source, uint32_t *out_done, uint32_t *out_total) {
    if (!out_done || !out_total) return kov_invalid_param;
    if (!s_source || s_source != source) {
        *out_done = s_progress;
        *out_total = 100;
        return kov_ok;
    }
    uint32_t total = s_duration_ms / 1000;
    uint32_t elapsed = prv_elapsed_ms(Ov_SimClock_GetMs());
    *out_total = total;
    *out_done = elapsed < s_duration_ms ? elapsed / 1000 : total;
    return kov_ok;
}
