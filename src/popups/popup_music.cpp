// The music popup.
#include "popups/popup_music_private.h"

#include <cstdio>
#include <cstring>

#include "gui/ov_wm.h"
#include "host/sim/ov_sim_bt_audio.h"
#include "host/sim/ov_sim_music.h"
#include "popups/ovgui_popups_product.h"
#include "popups/popup_texts_private.h"
#include "popups/popup_view_fill_private.h"
#include "sysapps/widgets/system_widget_common.h"
#include "sysapps/widgets/system_widgets.h"
#include "toolkit/event/gravu_event_loop.h"
#include "toolkit/event/gravu_view.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/gravulib/gravu_status.h"
#include "toolkit/widgets/gravu_widgets.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_time.h"

namespace {

// Controls music from a popup with a player view and an output view. prv_popup_music_notice_action
// turns music and system notices into status bits, a play state and a text-refresh flag in the
// private data, and the view handler draws its elements from these. On a root setup the \"popup\"
// element recomputes the track bits ahead of the other elements, and the refresh flag is cleared
// once all are filled. Two file-level times, the last sync start and the last event, are shared by
// both sides and are not part of the private data.
constexpr const char *kMainView = "./Resources/popups/popup_music.gui";
constexpr const char *kOutputView = "./Resources/popups/popup_music_select_output.gui";
constexpr const char *kFirstUseFile = "/private/data/music_first_use_data.bin";

// Bits of the status word. kErrorBits joins the two device and link faults, events 13 and 15 and
// kSyncing: 0x000F + 0x0400 = 0x040F. The tests against 0x048F add kTrackInfo, so they ask for a
// track and no error at once.
enum : uint16_t {
    kNoAudioDevice = 0x0001,
    kEvent13 = 0x0002,
    kEvent15 = 0x0004,
    kPhoneUnlinked = 0x0008,
    kConnecting = 0x0010,
    kPlaybackChanged = 0x0020,
    kNothingToPlay = 0x0040,
    kTrackInfo = 0x0080,
    kLibrary = 0x0100,
    kTrackQuery = 0x0200,
    kSyncing = 0x0400,
    kPreviousForbidden = 0x0800,
    kPreviousKnown = 0x1000,
    kProgress = 0x2000,
    kErrorBits = 0x040F,
};

constexpr uint32_t kSourceWatch = 1;
constexpr uint32_t kSourcePhone = 2;
constexpr uint32_t kSyncWindowS = 120;
constexpr uint32_t kRecentEventMs = 3600000;
// Matches neither of the states the buttons are given, so the first comparison after a reset
// always differs.
constexpr int32_t kUnknownState = (int32_t)0x80000000;
constexpr int32_t kSourceKey = 49;
constexpr uint8_t kLibraryPreset = 23;
constexpr uint32_t kTextEmptyTitle = 923120303;
constexpr uint32_t kTextEmptyArtist = 405514797;
constexpr uint32_t kTextNoTrack = 195977962;

// The progress bar's view timer; it wakes the popup at most once a frame for a short track.
constexpr int64_t kProgressTimerId = 1;
// On a short track a pixel can last less than this: 5 s over 200 pixels is 25 ms each, and the
// wait is raised to 33 ms.
constexpr uint32_t kProgressMinStepMs = 33;

constexpr uint32_t kAssertLogType = 2;
constexpr uint32_t kMusicWidgetTag = 0x4D555349; // "MUSI"

// Set by event 14, in UTC seconds, and cleared once prv_check_provider_sync finds no sync to show
// or the popup is discarded.
uint32_t s_sync_start; // seconds, 0 none
// Measured on the millisecond clock, unlike the sync start, so the two must not be compared.
uint32_t s_last_event; // ms tick, 0 none

sOvMusicData *prv_data(PopupContext *context) {
    return context ? (sOvMusicData *)Ovgui_Popupmgr_GetUserData(context) : nullptr;
}

// The nearest "m-texts[n]" ancestor of the element (or the element itself), 0 when none; a
// slot number other than 0 or 1 is reported and reads as none.
int32_t prv_text_slot(svgml *view, int32_t element, int *slot) {
    // Climbs through the parents until a name such as \"m-texts[1]\" parses, which gives slot 1.
    // Elements without a matching name are stepped over, and the climb ends at 0 above the root.
    for (int32_t at = element; at > 0; at = gravuGetParentElement(view, at)) {
        const char *id = gravuGetElementName(view, at);
        int number = -1;
        if (!id || strncmp(id, "m-texts", 7) != 0 || sscanf(id + 7, "[%d]", &number) != 1) continue;
        if (number < 0 || number > 1) {
            ASSERT_Print(__FILE__, __LINE__, "prv_popup_music_get_text_slot", "slot above 1");
            return 0;
        }
        if (slot) *slot = number;
        return at;
    }
    return 0;
}

// The source is usable only when this returns true. The two tests below treat an unreadable source
// as neither the phone nor a watch provider.
bool prv_source(sOvMusicSource *source) {
    return Ov_Music_GetSource(source) == kov_ok;
}

bool prv_is_phone() {
    sOvMusicSource source = {};
    return prv_source(&source) && source.local_source == kSourcePhone;
}

bool prv_is_watch_provider(uint32_t provider) {
    sOvMusicSource source = {};
    return prv_source(&source) && source.local_source == kSourceWatch && source.source == provider;
}

// Both buffers must hold 100 bytes, the size passed to the service. The duration is handed out
// even on failure, so it counts only when the result is true.
bool prv_track(char *artist, char *title, uint32_t *duration) {
    sOvMusicTrackTexts texts = {0, 0, 100, artist, 0, 100, title, 0};
    eOvStatus status = Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, nullptr);
    if (duration) *duration = texts.duration_s;
    return status == kov_ok;
}

// Provider 4 tells from the track's position whether "previous" may go back; for the other
// sources nothing is known, so nothing forbids it.
void prv_read_previous(sOvMusicData *data) {
    // Both bits are cleared first, so an early return leaves \"previous\" unknown and therefore
    // allowed.
    data->status &= ~(kPreviousKnown | kPreviousForbidden);
    sOvMusicTrackRecord record = {};
    if (!prv_is_watch_provider(4) ||
        Ov_Music_GetTrackInfo(&record, 0, nullptr, 0, nullptr) != kov_ok)
        return;
    data->status |= kPreviousKnown;
    if (record.positionClass == kOvMusicPositionNoPrevious) data->status |= kPreviousForbidden;
}

// The bar's width in pixels: a percentage is taken of the display width.
int32_t prv_bar_width(svgml *view, int32_t bar) {
    int32_t width = 0, height = 0;
    if (gravuGetSize(view, bar, &width, &height) != 0) return 0;
    return sw_resolve(width, kWmScreenSize);
}

// The played share of the bar: position (ms) x width / duration; 0 without a track.
int32_t prv_played_width(int32_t width, uint32_t position_ms, uint32_t duration_s) {
    // Milliseconds times pixels can pass 32 bits, so the product is taken in 64. At 60,000 ms of a
    // 240 s track, a 200-pixel bar is filled by 60,000 x 200 / 240,000 = 50 pixels. A position
    // past the end is cut to the full width.
    uint64_t total = (uint64_t)duration_s * 1000;
    if (total == 0) return 0;
    if (position_ms > total) position_ms = (uint32_t)total;
    return (int32_t)((uint64_t)position_ms * (uint64_t)width / total);
}

int32_t prv_progress_animation(svgml *view, int32_t *bar) {
    *bar = gravuFindElement(view, 0, 4, "track-progress");
    // The animation is searched inside the bar, so a view without the bar gives 0 for both and
    // callers leave early.
    return *bar ? gravuFindElement(view, *bar, 4, "progress-animation") : 0;
}

// The bar shows the played share in whole pixels, so it stands still between two of them.
void prv_show_played(svgml *view, int32_t animation, int32_t played) {
    gravuSetAnimationRun(view, animation, 0, played, 0);
    gravuAnimateWidget(view, animation, kEvSelect, 3);
}

// How long until the bar grows by a pixel (the end of the track when none is left); 0 once the
// track has played to its end.
uint32_t prv_next_pixel_ms(int32_t width, uint32_t position_ms, uint32_t duration_s) {
    uint64_t total = (uint64_t)duration_s * 1000;
    if (width <= 0 || position_ms >= total) return 0;
    // Rounds the time of the next pixel up, so that the wake-up does not come just before the bar
    // can grow. With 200 pixels, 240 s and position 60,000 the bar shows 50; pixel 51 is due at
    // 61,200, a wait of 1,200 ms.
    uint64_t played = (uint64_t)position_ms * (uint64_t)width / total;
    uint64_t next = ((played + 1) * total + (uint64_t)width - 1) / (uint64_t)width;
    if (next > total) next = total;
    uint64_t delay = next - position_ms;
    return delay < kProgressMinStepMs ? kProgressMinStepMs : (uint32_t)delay;
}

// While the track plays the bar follows the service's position: the popup wakes only when the
// bar is to grow by a pixel, and not at all while the bar is not shown, so a screen that does
// not change draws no frames. The bar is not seen under the first-use explanation or while
// another popup's view covers this one; the view's next load or reload (the explanation
// acknowledged, the view uncovered) brings it to where the track then is.
void prv_start_progress(svgml *view, sOvMusicData *data) {
    int32_t bar = 0;
    int32_t animation = prv_progress_animation(view, &bar);
    // Needs a known track and none of the error bits, as the service's position means nothing for
    // the bar otherwise.
    if (!animation || (data->status & 0x048F) != kTrackInfo) return;
    if (!data->firstUseSeen || (view->state & kStateCovered)) return;
    char artist[100] = "", title[100] = "";
    sOvMusicTrackTexts texts = {0, 0, 100, artist, 0, 100, title, 0};
    uint32_t position = 0;
    // A duration of 0 also stops here, because the pixel step below divides by the width for a
    // track of known length.
    if (Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, &position) != kov_ok || !texts.duration_s)
        return;
    int32_t width = prv_bar_width(view, bar);
    // Set in place rather than run as an animation, which would ask for a frame of its own.
    int32_t ignored = 0, height = 0;
    // Reads the present height so that the resize changes the width alone.
    gravuGetSize(view, animation, &ignored, &height);
    gravuSetSize(view, animation, prv_played_width(width, position, texts.duration_s), height);
    uint32_t delay = prv_next_pixel_ms(width, position, texts.duration_s);
    // The timer event calls this method again, which sets the next timer. A delay of 0, at the end
    // of the track, ends that chain until a load, a reload or a press of play starts it anew.
    if (delay) gravuSetTimer(view, delay, kProgressTimerId);
}

// A bar that does not play stands still on the played share of the track.
void prv_stop_progress(svgml *view) {
    int32_t bar = 0;
    int32_t animation = prv_progress_animation(view, &bar);
    if (!animation) return;
    char artist[100] = "", title[100] = "";
    sOvMusicTrackTexts texts = {0, 0, 100, artist, 0, 100, title, 0};
    uint32_t position = 0;
    int32_t played = 0;
    // When the position cannot be read, the bar is shown empty.
    if (Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, &position) == kov_ok)
        played = prv_played_width(prv_bar_width(view, bar), position, texts.duration_s);
    prv_show_played(view, animation, played);
}

// Three values come out: 2 when no track can be read, 1 when the service reports state 0, which is
// playing, and 0 for anything else, a failed state read included.
void prv_refresh_play_state(sOvMusicData *data) {
    char artist[100] = "", title[100] = "";
    if (!prv_track(artist, title, nullptr)) {
        data->playState = 2;
        return;
    }
    uint32_t state = 1;
    data->playState = Ov_Music_GetPlaybackState(&state) == kov_ok && state == 0 ? 1 : 0;
}

// Decides whether the sync message shows and, as a side effect, refreshes the play state. A true
// result raises kSyncing and asks for a text refresh; a false one clears the bit and forgets the
// sync start. Callers rely on these changes as much as on the answer, so it is not a plain query.
bool prv_check_provider_sync(sOvMusicData *data) {
    bool sync2 = false, sync4 = false;
    bool asked = Ov_Music_IsProviderSyncing(2, &sync2) == kov_ok &&
                 Ov_Music_IsProviderSyncing(4, &sync4) == kov_ok;
    prv_refresh_play_state(data);
    if (asked) {
        sOvMusicSource source = {};
        bool readable = prv_source(&source);
        uint32_t now = Ov_Vos_TimeGetUtc(nullptr);
        // A start at second 1000 is recent up to second 1119; at 1120 the window of 120 is over. A
        // start of 0 is never recent.
        bool recent = s_sync_start && now - s_sync_start < kSyncWindowS;
        bool watch = readable && source.local_source == kSourceWatch;
        // A sync of provider 2 or 4 shows right after a sync event, with an unreadable source, or
        // with a watch source that has no provider. Past that, it shows only if the syncing
        // provider is the current one and nothing is playing, so music that plays is not covered
        // by the message.
        if (((sync2 || sync4) && (recent || !readable || (watch && source.source == 0))) ||
            (data->playState != 1 &&
             ((sync2 && watch && source.source == 2) || (sync4 && watch && source.source == 4)))) {
            data->status |= kSyncing;
            data->textUpdate |= 0x1;
            return true;
        }
    }
    data->status &= ~kSyncing;
    s_sync_start = 0;
    return false;
}

// Brings the fault bits in line with the current source. The watch needs a connected audio device
// and the phone needs link state 2; the fault bit that belongs to the other source is cleared, so
// switching source does not leave an old fault behind.
void prv_check_output(sOvMusicData *data) {
    uint16_t before = data->status;
    if (!prv_is_phone()) {
        data->status &= ~kPhoneUnlinked;
        sOvBtAudioDevice device = {};
        if (Ov_BtAudio_GetConnectedDevice(&device) != kov_ok) {
            data->status |= kNoAudioDevice;
            data->playState = 2;
        } else {
            data->status &= ~kNoAudioDevice;
        }
        // The exclusive-or leaves the bit set only if it changed, so an unchanged output does not
        // ask for new texts.
        if ((before ^ data->status) & kNoAudioDevice) data->textUpdate |= 0x1;
        prv_check_provider_sync(data);
        return;
    }
    // A sync concerns the watch's providers, so for the phone the bit is cleared without asking.
    data->status &= ~(kNoAudioDevice | kSyncing);
    uint32_t link = 0;
    bool connected = Ov_Music_GetPhoneConnectionState(&link) == kov_ok && link == 2;
    if (connected)
        data->status &= ~kPhoneUnlinked;
    else
        data->status |= kPhoneUnlinked;
    if ((before ^ data->status) & kPhoneUnlinked) data->textUpdate |= 0x1;
    // While the link is not up, the phone is set as the source again.
    if (!connected) Ov_Music_SetLocalSource(kSourcePhone);
}

// Tells whether there is something worth showing controls for. A sync, or a track query without a
// track, counts as ready at once. Then the source must pass: a phone track needs an artist, and
// the watch needs a readable library or music playing. Last, playing music is ready, and so is an
// event less than an hour old.
bool prv_is_ready(sOvMusicData *data) {
    if (prv_check_provider_sync(data) || s_sync_start ||
        (data->status & (kTrackInfo | kTrackQuery)) == kTrackQuery)
        return true;
    if (prv_is_phone()) {
        char artist[100] = "", title[100] = "";
        if (prv_track(artist, title, nullptr) && !artist[0]) return false;
    } else {
        uint32_t info = 0;
        if (Ov_Music_GetLocalLibraryInfo(&info) != kov_ok && data->playState != 1) return false;
    }
    if (data->playState == 1) return true;
    return s_last_event && Ov_Vos_TimeGetMs() - s_last_event < kRecentEventMs;
}

void prv_reset(sOvMusicData *data) {
    // Clears the view path too, which brings the popup back to the player view. It must come
    // first, since the lines below fill the cleared data.
    memset(data, 0, sizeof *data);
    FILE *file = Ov_Vfs_Fopen(kFirstUseFile, "rb");
    if (file) {
        uint8_t seen = 0;
        // A missing or empty file, or a byte other than 1, leaves the mark at 0 and the first-use
        // explanation shows.
        if (fread(&seen, 1, 1, file) == 1) data->firstUseSeen = seen == 1;
        fclose(file);
    }
    // No headset is connected on the user's behalf: the popup shows that none is.
    data->playButtonState = kUnknownState;
    data->pauseButtonState = kUnknownState;
    data->textUpdate = 1;
    // The output check comes after the play state because it adds the fault bits and the text
    // refresh to freshly cleared data.
    prv_refresh_play_state(data);
    prv_check_output(data);
    Ovgui_Popups_SetMusicControlsActive(true);
}

struct sMessage {
    uint32_t header, copy;
};

// The first match wins. An empty or unreadable library on the watch comes before a sync, and a
// sync comes before the faults. Without a fault the text depends on the source; event 15 then
// outranks a lacking device, which outranks the phone's link. What is left, such as event 13
// alone, gets the last pair.
sMessage prv_message(sOvMusicData *data) {
    bool phone = prv_is_phone();
    if (!phone && (!(data->status & kLibrary) || (data->status & kNothingToPlay)))
        return {718419652, 896590696};
    if (data->status & kSyncing) return {255783046, 763710137};
    if (!(data->status & (kNoAudioDevice | kEvent13 | kEvent15 | kPhoneUnlinked | kSyncing)))
        return {255783046, phone ? 902664440u : 865041554u};
    if (data->status & kEvent15) return {255783046, 648833652};
    if (data->status & kNoAudioDevice) return {255783046, 212416058};
    if ((data->status & kPhoneUnlinked) && phone) {
        // A link that reports a state without being up gets another text than a phone that reports
        // nothing.
        uint32_t link = 0;
        return Ov_Music_GetPhoneConnectionState(&link) == kov_ok && link != 0
                   ? sMessage{255783046, 835865722}
                   : sMessage{900960244, 656489625};
    }
    return {255783046, 971499796};
}

// The playback container shows when this is true and the message when it is false, so both must
// use the same test. prv_is_ready stands before the play-state check because it refreshes that
// state. A play state of 2 rules playback out only when a track is known.
bool prv_playback_shown(sOvMusicData *data) {
    return (data->status & (kTrackInfo | kTrackQuery)) && !(data->status & kErrorBits) &&
           prv_is_ready(data) && (data->playState != 2 || !(data->status & kTrackInfo));
}

// Cuts a text before an incomplete UTF-8 sequence; a truncated one gets "…" within the buffer.
} // namespace

// Works in place on a buffer of size bytes. The size must be at least 1, and at least 4 with
// truncated set, as the ellipsis takes 3 bytes and the terminator 1; the callers here pass 100.
void PopupMusic_FitText(char *text, size_t size, bool truncated) {
    size_t n = strnlen(text, size - 1);
    size_t i = n;
    while (i > 0 && ((uint8_t)text[i - 1] & 0xC0) == 0x80) i--;
    // Checks the last character against the length its lead byte announces. For 99 bytes ending in
    // E2 82, the lead at index 97 needs 3 bytes but only 2 are there, so the text is cut to 97. A
    // complete or plain ASCII ending stays.
    if (i > 0 && ((uint8_t)text[i - 1] & 0x80)) {
        uint8_t lead = (uint8_t)text[i - 1];
        size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (n - (i - 1) < need) n = i - 1;
    }
    text[n] = 0;
    if (!truncated) return;
    // Drops whole characters until the ellipsis fits: in a buffer of 100 the text may keep at most
    // 96 bytes, since 96 + 3 + 1 = 100. The inner loop steps back over continuation bytes to the
    // start of the character.
    while (n + 3 > size - 1) {
        n--;
        while (n > 0 && ((uint8_t)text[n] & 0xC0) == 0x80) n--;
    }
    // The fourth byte copied is the literal's terminator, which ends the text at its new length.
    memcpy(text + n, "\xE2\x80\xA6", 4);
}

namespace {

// Pass 1 works out the library and track bits without touching the view; pass 2 draws from them.
// They must run in that order, and before the other elements, which read the same bits.
void prv_popup_element(svgml *view, int32_t element, sOvMusicData *data, int32_t pass) {
    if (pass == 1) {
        data->textUpdate = 1;
        uint8_t flags = kLibraryPreset;
        uint32_t link = 0;
        bool phone_link = Ov_Music_GetPhoneConnectionState(&link) == kov_ok && link == 2;
        if (Ov_Music_GetLibraryFlags(&flags) == 0)
            data->status |= kLibrary;
        else
            data->status &= ~kLibrary;
        // Either a readable library or a phone link at state 2 is enough to look for a track; with
        // neither, there is nothing to play.
        if ((data->status & kLibrary) || phone_link) {
            data->status &= ~kNothingToPlay;
            // An error takes away both track bits, so the message shows in place of the controls.
            if (data->status & kErrorBits) {
                data->status &= ~(kTrackInfo | kTrackQuery);
            } else {
                char artist[100] = "", title[100] = "";
                sOvMusicTrackTexts texts = {0, 0, 100, artist, 0, 100, title, 0};
                eOvStatus status = Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, nullptr);
                if (status != kov_ok) {
                    data->status &= ~kTrackInfo;
                    // Status 3 sets the query bit without the track bit. The buttons read that
                    // pair as no track shown and offer the single play/pause button.
                    if (status == 3)
                        data->status |= kTrackQuery;
                    else
                        data->status &= ~kTrackQuery;
                } else {
                    data->status |= kTrackInfo | kTrackQuery;
                    // A phone track with an empty title is treated as no track at all.
                    if (!title[0] && prv_is_phone()) data->status &= ~(kTrackInfo | kTrackQuery);
                }
            }
        } else {
            data->status &= ~kTrackInfo;
            data->status |= kNothingToPlay;
        }
        return;
    }
    sOvMusicSource source = {};
    // With an unreadable source the general music colour stays; the watch's providers 2 and 4 have
    // elements of their own.
    bool readable = prv_source(&source);
    const char *colour = "music-color-id";
    if (readable && source.local_source == kSourceWatch && source.source == 2)
        colour = "vantrel-color-id";
    if (readable && source.local_source == kSourceWatch && source.source == 4)
        colour = "quil-color-id";
    int32_t colour_element = gravuFindElement(view, 0, 4, colour);
    if (colour_element) gravuAnimateWidget(view, colour_element, kEvCustom, 0);
    // The more button leads to the output choice, which an output status of 9 rules out.
    if (Ov_Music_GetOutputStatus() == 9) {
        int32_t more = gravuFindElement(view, 0, 4, "m-more-button");
        if (!more)
            ASSERT_Log(kAssertLogType, (const void *)prv_popup_music_view_event, __FILE__, __LINE__,
                       "prv_popup_music_popup_event", "more_button != NULL");
        else
            gravuAnimateWidget(view, more, kEvDisable, 0);
    }
    if (data->textUpdate & 0x2) data->textSlot ^= 1;
    int32_t progress = gravuFindElement(view, 0, 4, "track-progress");
    if (progress)
        gravuAnimateWidget(view, progress, data->status & kTrackInfo ? kEvEnable : kEvDisable, 0);
    uint32_t state = kOvMusicStopped;
    if (Ov_Music_GetPlaybackState(&state) == kov_ok && state == kOvMusicPlaying) {
        // This bit lets the progress timer go on. It is cleared when the music is not playing, so
        // a timer still pending then does nothing when it fires.
        data->status |= kProgress;
        prv_start_progress(view, data);
    } else {
        data->status &= ~kProgress;
        prv_stop_progress(view);
    }
    (void)element;
    data->status &= ~kPlaybackChanged;
}

// The track texts go into the slot that shows the current texts (`textSlot`, already flipped
// for a swap by the popup element). With a swap the other slot collapses while this one takes
// the new texts hidden and plays its intro; without, this slot shows at once.
void prv_track_text(svgml *view, int32_t element, sOvMusicData *data, bool title_element) {
    // Without a pending refresh the texts are left alone, so a scrolling artist line does not
    // begin again.
    if (!data->textUpdate) return;
    int number = 0;
    int32_t slot = prv_text_slot(view, element, &number);
    if (!slot) {
        if (title_element)
            ASSERT_Print(__FILE__, 917, "prv_popup_music_track_text_event", "no text slot");
        return;
    }
    bool swap = data->textUpdate & 0x2;
    bool info = (data->status & 0x048F) == kTrackInfo;
    // Title and artist exist in both slots, and the event reaches either; the slot that does not
    // hold the current texts goes no further.
    if (number != data->textSlot) {
        if (title_element && info && swap) gravuAnimateWidget(view, slot, kEvCollapse, 0);
        return;
    }
    char artist[100] = "", title[100] = "";
    sOvMusicTrackTexts texts = {0, 0, 100, artist, 0, 100, title, 0};
    // The track bit may be out of date, so the texts count only if this second read succeeds as
    // well.
    if (info) info = Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, nullptr) == kov_ok;
    if (title_element) {
        if (!info) {
            // The title acts for the whole slot: without a track it disables the slot instead of
            // showing an empty line.
            gravuAnimateWidget(view, slot, kEvDisable, 0);
            return;
        }
        if (!swap) {
            char other[16];
            // The exclusive-or turns 0 into 1 and 1 into 0, which names the other slot.
            snprintf(other, sizeof other, "m-texts[%d]", number ^ 1);
            int32_t other_slot = gravuFindElement(view, 0, 4, other);
            if (other_slot) gravuAnimateWidget(view, other_slot, kEvCollapse, 3);
            gravuAnimateWidget(view, slot, kEvExpand, 3);
        }
        // Done before the text is set, because the service's cut at 100 bytes can fall inside a
        // character.
        PopupMusic_FitText(title, sizeof title, texts.titleTruncated);
        gravuSetWidgetText(view, element, (int32_t)0x80000000,
                           title[0] ? title : Popup_GetViewText(view, kTextEmptyTitle));
        gravuSetWidgetState(view, element, swap ? kEvDisable : kEvEnable, 0);
        if (swap) gravuAnimateWidget(view, slot, kEvExpand, 0);
        return;
    }
    const char *text = "";
    // Under a title the artist keeps to one line and ends in an ellipsis; alone it scrolls.
    bool single_line = false;
    if (info) {
        PopupMusic_FitText(artist, sizeof artist, texts.artistTruncated);
        text = artist[0] ? artist : Popup_GetViewText(view, kTextEmptyArtist);
        // The title was filled by the same read, so it tells here whether the artist stands under
        // one.
        single_line = title[0] != 0;
    } else if (data->status & kTrackQuery) {
        text = Popup_GetViewText(view, kTextNoTrack);
    }
    MarqueeTextWidget_SetText(view, element, (int32_t)0x80000000, text, single_line);
    if (swap)
        gravuSetWidgetState(view, element, kEvDisable, 0);
    else
        MarqueeTextWidget_StartScroll(view, element);
}

// The phone's status: lit while its media link is up, dimmed while it is down but the phone
// reports a state, hidden for the watch source or when the phone tells nothing.
void prv_phone_status(svgml *view, int32_t element, sOvMusicData *data) {
    // Link state 0 counts as the phone telling nothing, the same as a failed read.
    uint32_t link = 0;
    bool reports = Ov_Music_GetPhoneConnectionState(&link) == kov_ok && link != 0;
    // A silent phone hides the element only while the link bit is set as down; both must hold for
    // the phone source.
    if (!prv_is_phone() || (!reports && (data->status & kPhoneUnlinked))) {
        gravuAnimateWidget(view, element, kEvDisable, 0);
        return;
    }
    gravuAnimateWidget(view, element, kEvEnable, 0);
    gravuAnimateWidget(view, element, data->status & kPhoneUnlinked ? kEvUnhighlight : kEvHighlight,
                       0);
}

// Builds names such as \"output-item[2]\". The loops over the rows stop at the first name not
// found, so the view must number its rows from 0 without a gap.
int32_t prv_output_row(svgml *view, uint32_t index) {
    char name[24];
    snprintf(name, sizeof name, "%s[%u]", "output-item", (unsigned)index);
    return gravuFindElement(view, 0, 4, name);
}

// The output rows: the watch's listed headphones by name, the one it plays through lit and
// marked, a connection under way marked as connecting; rows beyond the list hidden.
void prv_output_rows(svgml *view, sOvMusicData *data, const sOvBtAudioDevice *devices,
                     uint32_t count) {
    sOvBtAudioDevice connected = {}, pending = {};
    // With an empty list the service is not asked, and no row can be taken for connected or
    // pending.
    bool has_connected = count && Ov_BtAudio_GetConnectedDevice(&connected) == kov_ok;
    bool has_pending = count && Ov_BtAudio_GetPendingConnection() == 1;
    if (has_pending) Ov_BtAudio_GetPendingDevice(&pending);
    // The view sets the number of rows: spare rows are disabled, and devices beyond the last row
    // are not shown.
    for (uint32_t i = 0;; i++) {
        int32_t row = prv_output_row(view, i);
        if (!row) break;
        if (i >= count) {
            gravuAnimateWidget(view, row, kEvDisable, 3);
            continue;
        }
        gravuSetWidgetText(view, row, (int32_t)0x80000000, devices[i].name);
        gravuAnimateWidget(view, row, kEvEnable, 3);
        // Compared by address, since two devices may carry the same name.
        bool is_connected =
            has_connected && memcmp(devices[i].address, connected.address, kOvBtAddressLength) == 0;
        bool is_pending =
            has_pending && memcmp(devices[i].address, pending.address, kOvBtAddressLength) == 0;
        int32_t mark = gravuFindElement(view, row, 4, "connected");
        int32_t text = gravuFindElement(view, row, 4, "name");
        int32_t connecting = gravuFindElement(view, row, 4, "connecting");
        if (mark) gravuAnimateWidget(view, mark, is_connected ? kEvEnable : kEvDisable, 0);
        if (text) gravuAnimateWidget(view, text, is_connected ? kEvHighlight : kEvUnhighlight, 0);
        if (!connecting) {
            ASSERT_Print(__FILE__, __LINE__, "prv_popup_music_select_output_event",
                         "connecting != NULL");
            continue;
        }
        gravuSetWidgetState(view, connecting, is_pending ? kEvEnable : kEvDisable, 0);
        // Raised from the service's pending connection too, so a view opened during a connection
        // also refuses another choice.
        if (is_pending) data->status |= kConnecting;
    }
}

void prv_tile_state(svgml *view, const char *id, bool shown) {
    int32_t tile = gravuFindElement(view, 0, 4, id);
    if (tile) gravuSetWidgetState(view, tile, shown ? kEvEnable : kEvDisable, 0);
}

// The output choice: the current source's button filled in; for the watch its headphones, or a
// tile when none are paired; for the phone a tile that tells whether its media link is known.
void prv_output_view(svgml *view, sOvMusicData *data) {
    bool phone = prv_is_phone();
    uint32_t link = 0;
    bool reports = false;
    if (phone) {
        // For the phone, link state 3 sets the phone as the source again.
        reports = Ov_Music_GetPhoneConnectionState(&link) == kov_ok && link != 0;
        if (reports && link == 3) Ov_Music_SetLocalSource(kSourcePhone);
    }
    int32_t button = gravuFindElement(view, 0, 4, phone ? "phone-button" : "watch-button");
    if (button) gravuSetWidgetValue(view, button, 1, 3);
    sOvBtAudioDevice devices[kOvBtMaxDevices] = {};
    // Goes in as the capacity of the array and is read back as the number of devices. For the
    // phone or on failure it is set to 0, which disables the rows below.
    uint32_t count = kOvBtMaxDevices;
    if (phone || Ov_BtAudio_ListDevices(devices, &count) != kov_ok) count = 0;
    prv_output_rows(view, data, devices, count);
    // For the watch the tile shows only when the list is empty; for the phone exactly one of its
    // two tiles shows, depending on whether it reports a state.
    prv_tile_state(view, "watch-empty-tile", !phone && count == 0);
    prv_tile_state(view, "phone-empty-tile", phone && reports);
    prv_tile_state(view, "phone-android-tile", phone && !reports);
}

// Finds the row around the pressed button, reads the device list again and connects to the entry
// of the same number. On failure, or when that device is already connected, the view is only
// refreshed. On success the row shows as connecting and kConnecting stays set until a notice, the
// back key or the discard clears it.
void prv_select_output(PopupContext *context, svgml *view, int32_t element, sOvMusicData *data) {
    // One connection at a time: presses are ignored until the one under way has ended.
    if (data->status & kConnecting) return;
    int index = -1;
    // The button sits somewhere below its row, so the climb looks for the row's name. The compare
    // covers 12 characters with the bracket, and the scan starts at the 12th: \"output-item[2]\"
    // gives 2.
    for (int32_t at = element; at && index < 0; at = gravuGetParentElement(view, at)) {
        const char *id = gravuGetElementName(view, at);
        if (id && strncmp(id, "output-item[", 12) == 0) sscanf(id + 11, "[%d]", &index);
    }
    sOvBtAudioDevice devices[kOvBtMaxDevices] = {};
    uint32_t count = kOvBtMaxDevices;
    // The list may have shrunk since the rows were drawn, so the number is checked against the
    // fresh count before it is used as an index.
    if (index < 0 || Ov_BtAudio_ListDevices(devices, &count) != kov_ok ||
        (uint32_t)index >= count) {
        ASSERT_Print(__FILE__, __LINE__, "prv_popup_music_output_select_button_event",
                     "no such device");
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        return;
    }
    sOvBtAudioDevice connected = {};
    if (Ov_BtAudio_GetConnectedDevice(&connected) == kov_ok &&
        memcmp(connected.address, devices[index].address, kOvBtAddressLength) == 0) {
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        return;
    }
    if (Ov_BtAudio_ConnectDevice(&devices[index]) != kov_ok) {
        ASSERT_Print(__FILE__, __LINE__, "prv_popup_music_output_select_button_event",
                     "connect failed");
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
        return;
    }
    OV_LOGI("Music: connecting to \"%s\"", devices[index].name);
    // Until the service tells that the connection is made, no row is marked and the chosen one
    // shows that it is connecting.
    for (uint32_t i = 0;; i++) {
        int32_t row = prv_output_row(view, i);
        if (!row) break;
        int32_t mark = gravuFindElement(view, row, 4, "connected");
        if (mark) gravuAnimateWidget(view, mark, kEvDisable, 0);
    }
    int32_t chosen = prv_output_row(view, (uint32_t)index);
    int32_t connecting = chosen ? gravuFindElement(view, chosen, 4, "connecting") : 0;
    if (connecting)
        gravuSetWidgetState(view, connecting, kEvEnable, 0);
    else
        ASSERT_Print(__FILE__, __LINE__, "prv_popup_music_output_select_button_event",
                     "connecting != NULL");
    // Set last, once the service has taken the request; the failing paths above return before it
    // and leave the rows open to another try.
    data->status |= kConnecting;
}

} // namespace

// Answers notices by kind. A plain send decides whether an event is worth a popup and leaves the
// private data alone, a send to a queued popup updates the status bits, and the insert kinds start
// from a reset. Music events count only when they concern the current source, apart from event 14,
// whose sync start is noted in any case.
uint32_t prv_popup_music_notice_action(uint32_t kind, PopupContext *context, uint32_t type,
                                       uint16_t sub_kind, uintptr_t payload) {
    sOvMusicData *data = prv_data(context);
    // Only music events carry a record; other notices pass plain values.
    const sOvMusicEventMsg *event =
        type == kov_msg_music ? (const sOvMusicEventMsg *)payload : nullptr;
    uint32_t event_type = event ? event->reserved : 0;
    switch (kind) {
    case kPopupNoticeSend: {
        // A request to show the popup is answered ahead of the display check below, so it also
        // works with the display off.
        if (type == kPopupRequestType && sub_kind == kPopupRequestShow && payload) {
            ((PopupRequest *)payload)->result = 0;
            return kPopupActionShow;
        }
        if (type != kov_msg_music || !Ovgui_Popupmgr_IsDisplayOn()) return 0;
        bool local = event && event->source.local_source == kSourceWatch;
        // These events ask for the popup: types 10, 13, 14 and 15 of sub-kind 128, and sub-kind 4
        // for music on the watch.
        if ((sub_kind == 128 &&
             (event_type == 10 || event_type == 13 || event_type == 14 || event_type == 15)) ||
            (sub_kind == 4 && local)) {
            if (sub_kind == 128 && event_type == 14) s_sync_start = Ov_Vos_TimeGetUtc(nullptr);
            s_last_event = Ov_Vos_TimeGetMs();
            return kPopupActionRefresh;
        }
        sOvMusicSource source = {};
        // These events do not bring the popup up, but one from exactly the current source renews
        // the time that prv_is_ready checks.
        if ((sub_kind == 1 || sub_kind == 2 || sub_kind == 4) && event && prv_source(&source) &&
            memcmp(&source, &event->source, sizeof source) == 0)
            s_last_event = Ov_Vos_TimeGetMs();
        return 0;
    }
    case kPopupNoticeSend | kPopupNoticeQueued: {
        if (type == 4) {
            if (sub_kind >= 4 && sub_kind <= 6) {
                // During a connection such a notice only ends the connecting state; otherwise the
                // output is checked again.
                if (data->status & kConnecting)
                    data->status &= ~kConnecting;
                else
                    prv_check_output(data);
            } else if (sub_kind == 17 || sub_kind == 18) {
                prv_check_output(data);
            }
            return kPopupActionRefresh;
        }
        if (type != kov_msg_music || !event) return 0;
        sOvMusicSource source = {};
        bool readable = prv_source(&source);
        // Sub-kind 8 needs the same local source but not the same provider; other events must
        // match in both.
        bool matches = readable && source.local_source == event->source.local_source &&
                       (sub_kind == 8 || source.source == event->source.source);
        if (!matches) {
            // A sync can start for a provider that is not the current source, so the event is used
            // although the source does not match.
            if (sub_kind == 128 && event_type == 14) {
                s_sync_start = Ov_Vos_TimeGetUtc(nullptr);
                prv_check_provider_sync(data);
            }
            return 0;
        }
        uint16_t before = data->status;
        // Events 13 and 15 lapse with the next matching event. The old bit 13 is kept aside
        // because sub-kind 8, and types 0 and 6 of sub-kind 128, put it back.
        uint16_t old13 = data->status & kEvent13;
        data->status &= ~(kEvent13 | kEvent15);
        switch (sub_kind) {
        case 1:
            data->textUpdate = 3;
            s_last_event = Ov_Vos_TimeGetMs();
            break;
        case 4:
            data->playState = readable ? 1 : 2;
            s_last_event = Ov_Vos_TimeGetMs();
            data->status |= kPlaybackChanged;
            break;
        case 8:
            data->textUpdate = 1;
            [[fallthrough]];
        case 2:
            data->playState = readable ? 0 : 2;
            data->status |= kPlaybackChanged;
            s_last_event = Ov_Vos_TimeGetMs();
            prv_check_output(data);
            if (sub_kind == 8) data->status |= old13;
            // The early return skips the comparison below, which is not needed here: both cases
            // have already asked for a text refresh.
            if (prv_check_provider_sync(data) || sub_kind == 8) return kPopupActionRefresh;
            break;
        case 128:
            prv_refresh_play_state(data);
            prv_check_output(data);
            s_last_event = Ov_Vos_TimeGetMs();
            if (event_type == 0 || event_type == 6) data->status |= old13;
            if (event_type == 13) data->status |= kEvent13;
            if (event_type == 14) {
                // The time is noted before the check, which would otherwise not see the sync as
                // recent.
                s_sync_start = Ov_Vos_TimeGetUtc(nullptr);
                prv_check_provider_sync(data);
            }
            if (event_type == 15) data->status |= kEvent15;
            break;
        default:
            break;
        }
        // Either bit changes the message, so a change in one of them asks for new texts.
        if ((before ^ data->status) & (kEvent13 | kEvent15)) data->textUpdate = 1;
        return kPopupActionRefresh;
    }
    case kPopupNoticeShortcut | kPopupNoticeQueued:
        prv_reset(data);
        return kPopupActionDefault;
    case kPopupNoticeInserted | kPopupNoticeSend:
    case kPopupNoticeInserted | kPopupNoticeShortcut:
    case kPopupNoticeShowById: {
        prv_reset(data);
        // The reset has just cleared the status, so the event that brought the popup up must set
        // its bit again here.
        if (kind == (kPopupNoticeInserted | kPopupNoticeSend) && type == kov_msg_music &&
            sub_kind == 128) {
            if (event_type == 15) data->status |= kEvent15;
            if (event_type == 14) {
                s_sync_start = Ov_Vos_TimeGetUtc(nullptr);
                prv_check_provider_sync(data);
            }
            if (event_type == 13) data->status |= kEvent13;
        }
        char artist[100] = "", title[100] = "";
        // Without a readable track the first playlist is taken, the player paused and the
        // playlist's tracks opened and closed again. Each enumerator that was opened is closed,
        // also when there is no playlist.
        if (!prv_track(artist, title, nullptr)) {
            uint32_t cursor = 0;
            uint32_t enumerator = Ov_Music_OpenPlaylistEnumerator(&cursor);
            if (enumerator > 0) {
                uint32_t playlist = Ov_Music_NextPlaylist(enumerator);
                if (playlist) {
                    Ov_Music_Pause();
                    if (Ov_Music_OpenTrackEnumerator((int32_t)playlist) == kov_ok)
                        Ov_Music_CloseTrackEnumerator((int32_t)playlist);
                }
                Ov_Music_ClosePlaylistEnumerator(enumerator);
            }
        }
        // Opening the popup counts as an event, which keeps an idle player ready for the next
        // hour.
        s_last_event = Ov_Vos_TimeGetMs();
        return kPopupActionDefault;
    }
    case kPopupNoticeDiscard:
        if (data) data->status &= ~kConnecting;
        // Undoes the activation made by prv_reset, so the two must stay paired.
        Ovgui_Popups_SetMusicControlsActive(false);
        s_sync_start = 0;
        return kPopupActionDefault;
    default:
        return kPopupActionDefault;
    }
}

// The more button and the back key choose the view by setting viewPath; a cleared path means the
// player view.
const char *prv_popup_music_get_gui_path(PopupContext *context, svgml *) {
    sOvMusicData *data = prv_data(context);
    if (!data) return kMainView;
    if (!data->viewPath) data->viewPath = kMainView;
    return data->viewPath;
}

namespace {
// Declared ahead because the view handler passes it on as the callback for the elements before its
// definition.
int prv_music_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3);
// The elements filled at a root setup. \"popup\" heads the list because its handler works out the
// status and slot that the later ones read.
const char *const kMusicElements[] = {
    "popup",
    "m-track-title-text",
    "m-track-artist-text",
    "playback-container",
    "m-msg",
    "m-splash",
    "m-play-button",
    "m-pause-button",
    "m-playpause-button",
    "music-select-output",
    "shuffle-button",
    "shuffle-tile",
    "m-prev-button",
    "m-replay-button",
    "remote-phone-status",
};
} // namespace

int prv_popup_music_view_event(svgml *view, int32_t element, int32_t target, int64_t time,
                               int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (Popup_IsRootSetup(view, element, event, a3, time)) {
        Popup_FillElements(view, kMusicElements, sizeof kMusicElements / sizeof kMusicElements[0],
                           prv_music_element_event, target, time, event);
        sOvMusicData *data = prv_data((PopupContext *)view->doc->client_data);
        // Cleared only after the whole fill, since title and artist both test it.
        if (data) data->textUpdate = 0;
        return 0;
    }
    return prv_music_element_event(view, element, target, time, event, a1, a2, a3);
}

namespace {
int prv_music_element_event(svgml *view, int32_t element, int32_t target, int64_t time,
                            int32_t event, intptr_t a1, intptr_t a2, intptr_t a3) {
    void *client = view && view->doc ? view->doc->client_data : nullptr;
    // The view's client data is an untyped pointer, so it is checked before the cast.
    if (!Ovgui_Popupmgr_IsPopupContext(client)) return 0;
    PopupContext *context = (PopupContext *)client;
    sOvMusicData *data = prv_data(context);
    if (!data) return 0;
    if (event == kEvTimer) {
        // Draws the bar at its new place and sets the next timer; once kProgress is gone the chain
        // ends here.
        if (a3 == kProgressTimerId && (data->status & kProgress)) prv_start_progress(view, data);
        return 0;
    }
    const char *name = element ? gravuGetElementName(view, element) : nullptr;
    auto is = [&](const char *id) { return name && strcmp(name, id) == 0; };
    bool second = (event == kEvLoad || event == kEvReload) && a3 == 2;
    bool activate = event == kEvActivate;
    // Taken from the data as the event arrives; the buttons below do not see a change that their
    // own press causes.
    bool playing = data->playState == 1;
    bool shown_none = (data->status & (kTrackInfo | kTrackQuery)) == kTrackQuery;
    if (is("popup") && second) {
        // Only the view's root sees the first pass, so both passes of the popup element run
        // here, ahead of its children; the text refresh ends once the view has loaded.
        prv_popup_element(view, element, data, 1);
        prv_popup_element(view, element, data, 2);
    } else if (is("splash-button") && activate) {
        // Set in memory first, so the explanation goes away for this popup even if the file cannot
        // be written.
        data->firstUseSeen = 1;
        // Replaced whole, so a stop half way leaves the old mark rather than an empty file.
        const uint8_t seen = 1;
        if (OvUtil_FileSystem_WriteFile(kFirstUseFile, &seen, sizeof seen) != kov_ok)
            OV_LOGE("Music: first-use mark not written");
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
    } else if (is("m-track-title-text") || is("m-track-artist-text")) {
        if (second) prv_track_text(view, element, data, is("m-track-title-text"));
    } else if (is("playback-container")) {
        if (second)
            gravuAnimateWidget(view, element, prv_playback_shown(data) ? kEvEnable : kEvDisable, 0);
    } else if (is("m-msg")) {
        if (!second) return 0;
        if (prv_playback_shown(data)) {
            gravuAnimateWidget(view, element, kEvDisable, 0);
        } else {
            gravuAnimateWidget(view, element, kEvEnable, 0);
            sMessage message = prv_message(data);
            int32_t header = gravuFindElement(view, element, 4, "m-msg-header");
            int32_t copy = gravuFindElement(view, element, 4, "m-msg-copy");
            if (header && copy) {
                gravuSetWidgetText(view, header, (int32_t)0x80000000,
                                   Popup_GetViewText(view, message.header));
                gravuSetWidgetText(view, copy, (int32_t)0x80000000,
                                   Popup_GetViewText(view, message.copy));
            }
        }
    } else if (is("m-splash")) {
        if (second && data->firstUseSeen) gravuAnimateWidget(view, element, kEvDisable, 0);
    } else if (is("m-play-button")) {
        if (second) {
            // Without a track to show, the single play/pause button takes over and this one is
            // off. With a track and no error it gives way to pause while music plays; in the
            // remaining cases it is on.
            int32_t state = shown_none ? kEvDisable
                            : (data->status & kTrackInfo) && !(data->status & kErrorBits)
                                ? (playing ? kEvDisable : kEvEnable)
                                : kEvEnable;
            // A load sets the state in any case, as the widget is new; a reload only sets it when
            // it differs.
            if (event == kEvLoad || state != data->playButtonState) {
                gravuSetWidgetState(view, element, state, 0);
                data->playButtonState = state;
            }
        } else if (activate) {
            Ov_Music_Play();
            prv_start_progress(view, data);
        }
    } else if (is("m-pause-button")) {
        if (second) {
            int32_t state = shown_none ? kEvDisable : playing ? kEvEnable : kEvDisable;
            gravuSetWidgetState(view, element, state, 0);
            data->pauseButtonState = state;
        } else if (activate) {
            Ov_Music_Pause();
            int32_t bar = 0;
            int32_t animation = prv_progress_animation(view, &bar);
            if (animation) gravuAnimateWidget(view, animation, kEvUnselect, 1);
        }
    } else if (is("m-playpause-button")) {
        // On exactly when play and pause are both off.
        if (second) gravuSetWidgetState(view, element, shown_none ? kEvEnable : kEvDisable, 0);
        if (activate) Ov_Music_Play();
    } else if (is("m-prev-button")) {
        // The view shows what a press would do, so it reads the availability as a press does.
        if (activate || second) prv_read_previous(data);
        // An unknown position forbids nothing; both bits must be set to block the press.
        bool forbidden = (data->status & kPreviousKnown) && (data->status & kPreviousForbidden);
        if (activate && !forbidden) Ov_Music_PreviousTrack();
        if (second) {
            // Provider 2 replays the track instead of going back.
            gravuAnimateWidget(view, element, prv_is_watch_provider(2) ? kEvDisable : kEvEnable, 0);
            if (forbidden) gravuAnimateWidget(view, element, kEvCustom, 0);
        }
    } else if (is("m-replay-button")) {
        if (activate) Ov_Music_PreviousTrack();
        if (second)
            gravuAnimateWidget(view, element, prv_is_watch_provider(2) ? kEvEnable : kEvDisable, 0);
    } else if (is("shuffle-tile")) {
        if (second) {
            uint8_t flags = kLibraryPreset;
            sOvBtAudioDevice device = {};
            // The shuffle tile needs all three: provider 1 on the watch, a readable library and a
            // connected audio device.
            bool shown = prv_is_watch_provider(1) && Ov_Music_GetLibraryFlags(&flags) == 0 &&
                         Ov_BtAudio_GetConnectedDevice(&device) == kov_ok;
            gravuAnimateWidget(view, element, shown ? kEvEnable : kEvDisable, 0);
        }
    } else if (is("remote-phone-status")) {
        if (second) prv_phone_status(view, element, data);
    } else if (is("m-volume-up-button")) {
        if (activate) Ov_Music_VolumeUp();
    } else if (is("m-volume-down-button")) {
        if (activate) Ov_Music_VolumeDown();
    } else if (is("m-next-button")) {
        if (activate && Ov_Music_NextTrack() != kov_ok)
            ASSERT_Print(__FILE__, 1333, "prv_popup_music_next_button_event", "next track failed");
    } else if (is("m-more-button")) {
        if (activate) {
            // The path is changed before the flag asks for the view, as the path method simply
            // returns what is stored.
            data->viewPath = kOutputView;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceOver);
        }
    } else if (is("music-select-output")) {
        if (second) prv_output_view(view, data);
    } else if (is("output-select-button")) {
        if (activate) prv_select_output(context, view, element, data);
    } else if (is("shuffle-button")) {
        uint32_t shuffle = 0;
        Ov_Music_GetShuffle(&shuffle);
        if (second) {
            gravuSetWidgetValue(view, element, shuffle ? 1 : 0, 3);
            data->shuffleButtonState = shuffle ? kEvSelect : kEvUnselect;
            gravuSetWidgetState(view, element, data->shuffleButtonState, 0);
        } else if (event == kEvSelect || event == kEvUnselect) {
            // An event that repeats the remembered state is ignored.
            if (event != data->shuffleButtonState) {
                Ov_Music_TogglePlayPause();
                data->shuffleButtonState = event;
                gravuSetWidgetState(view, element, event, 0);
            }
        }
    } else if ((is("watch-button") || is("phone-button")) && event == kEvSelect) {
        Ov_Music_SetLocalSource(is("watch-button") ? kSourceWatch : kSourcePhone);
        data->textUpdate |= 0x1;
        Ovgui_Popupmgr_SetActionFlags(context, kPopupActionRefresh);
    } else if (event == kEvKeyPress && a1 == kSourceKey) {
        sOvMusicSource source = {};
        bool watch = prv_source(&source) && source.local_source == kSourceWatch;
        // The key steps through the watch's providers: 2 goes to 4, 4 goes to 1, and anything
        // else, the phone included, goes to 2.
        Ov_Music_SetSource(watch && source.source == 2 ? 4 : watch && source.source == 4 ? 1 : 2);
    } else if (event == kEvKeyPress && a1 == kOvGuiGlueKeyBack) {
        // Leaving gives up waiting for a connection, so that a later visit to the output view can
        // choose again.
        data->status &= ~kConnecting;
        // Compares pointers, not texts, so viewPath must be set from the constants above and not
        // from a copy. From the output view, back returns to the player; from the player it
        // discards the popup.
        if (data->viewPath == kOutputView) {
            // The output may have changed in the other view, so play state and fault bits are read
            // again before the player is drawn.
            prv_refresh_play_state(data);
            prv_check_output(data);
            data->viewPath = kMainView;
            Ovgui_Popupmgr_SetActionFlags(context, kPopupActionReplaceUnder);
            return 0;
        }
        Ovgui_Popupmgr_RequestDiscard(context);
        return 0;
    } else {
        // Reached only by events that none of the branches took; elements matched by name end with
        // 0 and skip the default callback.
        return Ovgui_Popups_DefaultCallback(view, element, target, time, event, a1, a2, a3);
    }
    return 0;
}
} // namespace

// Waits for the end of the animation named \"intro\" and leaves every event that is not an
// animation end to the default widget handler. Ends of other animations are swallowed with 0.
int MusicTrayAnimWidget_HandleEvent(svgml *view, int32_t source, int32_t element, int64_t time,
                                    int32_t code, intptr_t a1, intptr_t a2, intptr_t a3) {
    if (code != kEvAnimationEnd)
        return default_widget_event(view, source, element, time, code, a1, a2, a3);
    const char *id = source > 0 ? gravuGetElementName(view, source) : nullptr;
    if (!id || strcmp(id, "intro") != 0) return 0;
    // The slot's intro has played: its title shows and its artist starts to scroll.
    int32_t slot = prv_text_slot(view, source, nullptr);
    // Searched within the slot around the animation, because the other slot holds elements of the
    // same names.
    int32_t title = slot ? gravuFindElement(view, slot, 4, "m-track-title-text") : 0;
    int32_t artist = slot ? gravuFindElement(view, slot, 4, "m-track-artist-text") : 0;
    if (!title || !artist) {
        ASSERT_Print(__FILE__, __LINE__, "Music_AnimEvent", "intro outside a text slot");
        return 0;
    }
    gravuSetWidgetState(view, title, kEvEnable, 0);
    MarqueeTextWidget_StartScroll(view, artist);
    return 0;
}

// The spinner and text-toggle widgets are registered first, and if either fails this widget is not
// registered at all. A failure of its own registration is reported and its status returned.
int MusicTrayAnimWidget_Register(GravuInstance *instance) {
    if (SpinnerWidget_Register(instance) != 0 || TextToggleWidget_Register(instance) != 0)
        return kGravuInvalid;
    int status = register_widget_type(instance, "music-tray-anim", MusicTrayAnimWidget_HandleEvent);
    if (status != 0) Ov_Gui_Glue_ReportError(status, kMusicWidgetTag);
    return status;
}
