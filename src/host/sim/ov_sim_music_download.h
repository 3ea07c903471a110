// Simulated music download: the progress that the music popups show, driven from the console.
#pragma once

#include <cstdint>

#include "vos/ov_status.h"

// Status words of Ov_MusicDownload_GetStatus out[0].
constexpr uint32_t kOvMusicDownloadInProgress = 1;
constexpr uint32_t kOvMusicDownloadFinished = 5;

// Console side ("s.download", "s.dl_progress", "s.dl_source", "s.wifi_not_found").
void Ov_MusicDownload_SetDownloading(uint8_t flag);
void Ov_MusicDownload_SetProgress(uint32_t percent);
// A timed transfer of the source (1 to 5) over the given seconds. After a pause the transfer
// goes on from where it stopped.
void Ov_MusicDownload_SetSource(int32_t source, uint32_t seconds);
// During a transfer, 1 pauses it (its progress holds still) and 0 lets the clock run again;
// without one it raises or clears the Wi-Fi-not-found flag.
void Ov_MusicDownload_SetWifiNotFound(uint8_t flag);

// Popup side. out[0]: in progress or finished; out[1]: 1 while paused or without Wi-Fi. A
// source other than the current one leaves the outputs untouched. 0.
eOvStatus Ov_MusicDownload_GetStatus(int32_t source, uint32_t out[2]);
// Seconds done of the total for the current source; percent of 100 for any other. 0.
eOvStatus Ov_MusicDownload_GetProgress(int32_t source, uint32_t *out_done, uint32_t *out_total);
