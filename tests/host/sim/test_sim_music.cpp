// The simulated music service and its enumerators, the music-download timeline, the hourly
// activity scenarios and the file-id attribute.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/sim/ov_sim_file_props.h"
#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_music_download.h"
#include "host/sim/ov_sim_rtm.h"
#include "sim_test_support.h"
#include "support/capture.h"
#include "support/scratch.h"
#include "vfs/ov_vfs_sim.h"

using simtest::FakeClock;
using simtest::Queue;

namespace {

// The music service holds its client, track and enumerators in state shared by the whole process.
// Resetting on both sides of a test keeps a client or track from carrying over into the next one.
class Music : public ::testing::Test {
  protected:
    void SetUp() override { Ov_Music_Reset(); }
    void TearDown() override { Ov_Music_Reset(); }
};

} // namespace

TEST_F(Music, PlaylistEnumeratorsRunOutAfterTwo) {
    // Opening must set the cursor back to 0, so it starts at another value.
    uint32_t cursor = 7;
    EXPECT_EQ(Ov_Music_OpenPlaylistEnumerator(&cursor), 1u);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(Ov_Music_OpenPlaylistEnumerator(&cursor), 2u);
    // The answer is printed so that it is captured together with the warning. The 0 at the end of
    // the expected text is the returned handle, which means that no enumerator was opened.
    auto third = ovtest::run_captured([] {
        uint32_t c = 0;
        printf("%u", Ov_Music_OpenPlaylistEnumerator(&c));
    });
    EXPECT_EQ(third.out, "Simulator WARN: Ran out of playlist enumerator resource\r\n0");
    EXPECT_EQ(Ov_Music_NextPlaylist(1), 0u);

    EXPECT_EQ(Ov_Music_ClosePlaylistEnumerator(1), kov_ok);
    // Handle 1 is valid but no longer open, so closing it again fails. 3 and 0 lie outside the two
    // handles 1 and 2 and are invalid parameters instead.
    EXPECT_EQ(Ov_Music_ClosePlaylistEnumerator(1), kov_fail);
    EXPECT_EQ(Ov_Music_ClosePlaylistEnumerator(3), kov_invalid_param);
    EXPECT_EQ(Ov_Music_ClosePlaylistEnumerator(0), kov_invalid_param);
    EXPECT_EQ(Ov_Music_OpenPlaylistEnumerator(&cursor), 1u); // the freed slot again

    // There are no tracks.
    EXPECT_EQ(Ov_Music_OpenTrackEnumerator(0), kov_invalid_param);
    // 0 is refused as a parameter, while 1 passes that check and then fails for want of tracks.
    // The close calls below make the same distinction.
    EXPECT_EQ(Ov_Music_OpenTrackEnumerator(1), kov_fail);
    EXPECT_EQ(Ov_Music_SelectTrack(1, 0), kov_fail);
    EXPECT_EQ(Ov_Music_CloseTrackEnumerator(0), kov_invalid_param);
    EXPECT_EQ(Ov_Music_CloseTrackEnumerator(1), kov_fail);
}

TEST_F(Music, SourceChangesReachTheClientAndPlaybackNeedsATrack) {
    Queue client, other;
    ASSERT_EQ(Ov_Music_RegisterClient(client.handle(), kOvMusicEventSource | kOvMusicEventPlayback),
              kov_ok);
    // The queue that already holds the client slot may register again. A different queue is turned
    // away with kov_no_mem.
    EXPECT_EQ(Ov_Music_RegisterClient(client.handle(), kOvMusicEventSource), kov_ok);
    EXPECT_EQ(Ov_Music_RegisterClient(other.handle(), kOvMusicEventSource), kov_no_mem);

    // Setting the local source sends nothing by itself. The single event after Ov_Music_SetSource
    // carries both values.
    Ov_Music_SetLocalSource(3);
    ASSERT_EQ(Ov_Music_SetSource(2), kov_ok);
    auto got = client.drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, kov_msg_music);
    EXPECT_EQ(got[0].subtype, kOvMusicEventSubtypeSource);
    // The size is asserted before the payload is read as a structure, so a short message ends the
    // test here.
    ASSERT_EQ(got[0].payload.size(), 12u);
    auto event = got[0].as<sOvMusicEventMsg>();
    EXPECT_EQ(event.source.local_source, 3u);
    EXPECT_EQ(event.source.source, 2u);
    EXPECT_EQ(event.reserved, 0u);
    EXPECT_TRUE(other.drain().empty());

    EXPECT_EQ(Ov_Music_Play(), kov_fail);
    EXPECT_EQ(Ov_Music_Stop(), kov_fail);
    EXPECT_EQ(Ov_Music_NextTrack(), kov_fail);
    // Status 8 is the answer when there is no track, and it comes even if all the output pointers
    // are null.
    EXPECT_EQ(Ov_Music_GetTrackInfo(nullptr, 0, nullptr, 0, nullptr), (eOvStatus)8);
    uint32_t state = 0;
    Ov_Music_GetPlaybackState(&state);
    EXPECT_EQ(state, kOvMusicStopped);
    EXPECT_TRUE(client.drain().empty()); // nothing started, nothing sent
}

namespace {

// The texts go into zeroed fields through snprintf, which leaves a terminator in each.
// Ov_Music_SetTrack refuses a text without one.
sOvMusicTrack prv_track(uint32_t duration_s, uint32_t position_ms, bool playing) {
    sOvMusicTrack track{};
    snprintf(track.title, sizeof track.title, "%s", "Blue Hour");
    snprintf(track.artist, sizeof track.artist, "%s", "The Quiet Coast");
    track.duration_s = duration_s;
    track.position_ms = position_ms;
    track.playing = playing;
    track.previous_allowed = true;
    return track;
}

// Asks for the position alone, with the other outputs null. It needs a track to be set, or the
// status check fails.
uint32_t prv_position() {
    uint32_t position = 0;
    EXPECT_EQ(Ov_Music_GetTrackInfo(nullptr, 0, nullptr, 0, &position), kov_ok);
    return position;
}

uint32_t prv_state() {
    // Starts at 99 so that a call that writes nothing is not taken for a state.
    uint32_t state = 99;
    Ov_Music_GetPlaybackState(&state);
    return state;
}

// Empties the queue, so each comparison covers only the events since the last one.
std::vector<int16_t> prv_subtypes(Queue &client) {
    std::vector<int16_t> subtypes;
    for (const auto &m : client.drain()) subtypes.push_back(m.subtype);
    return subtypes;
}

} // namespace

TEST_F(Music, AGivenTrackPlaysOnTheClockAndStopsAtItsEnd) {
    // The track's position follows this clock, so the test moves through the track without
    // waiting.
    FakeClock clock;
    Queue client;
    ASSERT_EQ(Ov_Music_RegisterClient(client.handle(), kOvMusicEventSource | kOvMusicEventPlayback),
              kov_ok);
    sOvMusicTrack track = prv_track(10, 4000, true);
    ASSERT_EQ(Ov_Music_SetTrack(&track), kov_ok);
    EXPECT_EQ(prv_subtypes(client), (std::vector<int16_t>{1, 4})); // the track, then playing

    EXPECT_EQ(prv_state(), kOvMusicPlaying);
    FakeClock::advance_ms(2500);
    // 4000 ms at the start plus 2500 ms played gives 6500.
    EXPECT_EQ(prv_position(), 6500u);
    EXPECT_EQ(Ov_Music_Pause(), kov_ok);
    EXPECT_EQ(prv_state(), kOvMusicPaused);
    FakeClock::advance_ms(2000);
    EXPECT_EQ(prv_position(), 6500u); // a paused track stands still
    EXPECT_EQ(Ov_Music_Play(), kov_ok);
    EXPECT_EQ(Ov_Music_Play(), kov_ok); // already playing: nothing to tell
    // Pausing sent 2 and the first play sent 4. The second play changed nothing and so sent
    // nothing.
    EXPECT_EQ(prv_subtypes(client), (std::vector<int16_t>{2, 4}));

    // Played past its end, the track stops there and the client hears it paused, once; played
    // again, it starts from the beginning.
    FakeClock::advance_ms(60000);
    // 6500 + 60000 ms would be 66500, but the position is held at the duration, 10 s x 1000 =
    // 10000.
    EXPECT_EQ(prv_position(), 10000u);
    EXPECT_EQ(prv_state(), kOvMusicPaused);
    // Position and state were both asked for after the end had passed, yet the pause is reported
    // once.
    EXPECT_EQ(prv_subtypes(client), (std::vector<int16_t>{2}));
    EXPECT_EQ(Ov_Music_Play(), kov_ok);
    EXPECT_EQ(prv_position(), 0u);

    // Previous starts the one track again; next has nowhere to go.
    FakeClock::advance_ms(3000);
    EXPECT_EQ(Ov_Music_PreviousTrack(), kov_ok);
    EXPECT_EQ(prv_position(), 0u);
    EXPECT_EQ(Ov_Music_NextTrack(), kov_fail);
    EXPECT_EQ(Ov_Music_Stop(), kov_ok);
    // Stopping leaves a track that is still set in the paused state. The stopped state appears
    // here only when there is no track.
    EXPECT_EQ(prv_state(), kOvMusicPaused);
    // Play sent 4, previous sent 1 and stop sent 8. The refused next sent nothing.
    EXPECT_EQ(prv_subtypes(client), (std::vector<int16_t>{4, 1, 8}));

    // Taken away, the player is back to having nothing.
    ASSERT_EQ(Ov_Music_SetTrack(nullptr), kov_ok);
    EXPECT_EQ(Ov_Music_GetTrackInfo(nullptr, 0, nullptr, 0, nullptr), (eOvStatus)8);
    EXPECT_EQ(prv_state(), kOvMusicStopped);
    EXPECT_EQ(Ov_Music_Play(), kov_fail);
}

TEST_F(Music, TrackInformationFitsTheCallersBuffers) {
    Queue client;
    // A client without the playback events hears of the track only.
    ASSERT_EQ(Ov_Music_RegisterClient(client.handle(), kOvMusicEventSource), kov_ok);
    sOvMusicTrack track = prv_track(200, 1000, true);
    snprintf(track.title, sizeof track.title, "%s", "A title that is longer than eight");
    // This is what makes the record below report kOvMusicPositionNoPrevious.
    track.previous_allowed = false;
    ASSERT_EQ(Ov_Music_SetTrack(&track), kov_ok);
    // The track is set as playing, but the playing event, subtype 4, is held back because this
    // client did not ask for playback events.
    EXPECT_EQ(prv_subtypes(client), (std::vector<int16_t>{1}));

    char artist[100], title[8];
    // The two truncation flags start at values that differ from the expected ones, 9 and 0, so
    // both must be written. Eight bytes hold seven characters of the title and the terminator,
    // which gives "A title".
    sOvMusicTrackTexts texts = {0, 0, sizeof artist, artist, 9, sizeof title, title, 0};
    sOvMusicTrackRecord record = {};
    ASSERT_EQ(Ov_Music_GetTrackInfo(&record, 0, &texts, 0, nullptr), kov_ok);
    EXPECT_STREQ(artist, "The Quiet Coast");
    EXPECT_EQ(texts.artistTruncated, 0);
    EXPECT_STREQ(title, "A title");
    EXPECT_EQ(texts.titleTruncated, 1);
    EXPECT_EQ(texts.duration_s, 200u);
    EXPECT_EQ(record.positionClass, kOvMusicPositionNoPrevious);

    // A text that fills its whole field has no terminator: refused, the old track stays.
    sOvMusicTrack unterminated = prv_track(5, 0, false);
    memset(unterminated.artist, 'a', sizeof unterminated.artist);
    EXPECT_EQ(Ov_Music_SetTrack(&unterminated), kov_invalid_param);
    ASSERT_EQ(Ov_Music_GetTrackInfo(nullptr, 0, &texts, 0, nullptr), kov_ok);
    EXPECT_EQ(texts.duration_s, 200u);
}

TEST_F(Music, ARefusedRegistrationStoresNothing) {
    Queue client;
    // A negative queue without the source events is refused and leaves no client behind.
    EXPECT_EQ(Ov_Music_RegisterClient(-5, kOvMusicEventPlayback), kov_fail);
    // A client queue of 0 means that no client is registered.
    EXPECT_EQ(Ov_Music_GetClientQueue(), 0);
    EXPECT_EQ(Ov_Music_RegisterClient(client.handle(), kOvMusicEventSource), kov_ok);
    EXPECT_EQ(Ov_Music_GetClientQueue(), client.handle());
}

TEST_F(Music, PlayPauseFlagAndUpdateMarks) {
    uint8_t flag = 9;
    Ov_Music_GetPlayPause(&flag);
    EXPECT_EQ(flag, 0);
    Ov_Music_TogglePlayPause();
    Ov_Music_GetPlayPause(&flag);
    EXPECT_EQ(flag, 1);
    Ov_Music_SetPlayPause(0);
    Ov_Music_GetPlayPause(&flag);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(Ov_Music_GetPlayPause(nullptr), kov_invalid_param);

    // The marks 0x01 and 0x10 answer 0 and stay as they were. 0x20, 0xE0 and 0 answer 1 and leave
    // the mark at 0.
    struct Case {
        uint8_t mark, answer, after;
    } cases[] = {{0x01, 0, 0x01}, {0x10, 0, 0x10}, {0x20, 1, 0}, {0xE0, 1, 0}, {0, 1, 0}};
    for (const auto &c : cases) {
        // The call changes the mark through its pointer, so it works on a copy and the case stays
        // intact for the failure text.
        uint8_t mark = c.mark;
        EXPECT_EQ(Ov_Music_TakeUpdateMark(&mark), c.answer) << int(c.mark);
        EXPECT_EQ(mark, c.after);
    }
    // A missing mark is answered like an empty one.
    EXPECT_EQ(Ov_Music_TakeUpdateMark(nullptr), 1u);
}

TEST(MusicDownload, ATimedTransferRunsPausesAndFinishes) {
    FakeClock clock;
    // The transfer for source 2 takes 30 seconds and starts at the present time of the fake clock.
    Ov_MusicDownload_SetSource(2, 30);
    uint32_t status[2] = {0, 0}, done = 0, total = 0;
    for (uint32_t second : {0u, 12u, 29u}) {
        SCOPED_TRACE(second);
        ASSERT_EQ(Ov_MusicDownload_GetStatus(2, status), kov_ok);
        EXPECT_EQ(status[0], kOvMusicDownloadInProgress);
        EXPECT_EQ(status[1], 0u);
        Ov_MusicDownload_GetProgress(2, &done, &total);
        EXPECT_EQ(done, second);
        EXPECT_EQ(total, 30u);
        // The steps lead from 0 to 12, from 12 to 29 and from 29 to 30, so the loop checks the
        // last second in progress and leaves the clock exactly at the end.
        FakeClock::advance_ms(second == 0 ? 12000 : second == 12 ? 17000 : 1000);
    }
    Ov_MusicDownload_GetStatus(2, status);
    EXPECT_EQ(status[0], kOvMusicDownloadFinished);
    Ov_MusicDownload_GetProgress(2, &done, &total);
    EXPECT_EQ(done, 30u);

    // Another source is not this transfer's business.
    uint32_t untouched[2] = {77, 88};
    Ov_MusicDownload_GetStatus(3, untouched);
    EXPECT_EQ(untouched[0], 77u);
    EXPECT_EQ(untouched[1], 88u);
    // Progress for a source other than the timed one comes from this set value, out of 100, and
    // not from the clock.
    Ov_MusicDownload_SetProgress(40);
    Ov_MusicDownload_GetProgress(3, &done, &total);
    EXPECT_EQ(done, 40u);
    EXPECT_EQ(total, 100u);

    // Losing Wi-Fi during a transfer freezes it, however long the pause lasts; the transfer
    // then goes on from where it stopped.
    Ov_MusicDownload_SetSource(2, 30);
    FakeClock::advance_ms(10000);
    // Ten seconds have been played out when the connection is lost. The 60 seconds that follow are
    // not counted, and the second status word becomes 1 while the first still says in progress.
    Ov_MusicDownload_SetWifiNotFound(1);
    FakeClock::advance_ms(60000);
    Ov_MusicDownload_GetStatus(2, status);
    EXPECT_EQ(status[0], kOvMusicDownloadInProgress);
    EXPECT_EQ(status[1], 1u);
    Ov_MusicDownload_GetProgress(2, &done, &total);
    EXPECT_EQ(done, 10u);
    EXPECT_EQ(total, 30u);
    // Naming the same source again clears the Wi-Fi mark and resumes the transfer. With 10 seconds
    // done before the pause and 5 after it, the progress is 15; a fresh start would show 5.
    Ov_MusicDownload_SetSource(2, 30);
    FakeClock::advance_ms(5000);
    Ov_MusicDownload_GetStatus(2, status);
    EXPECT_EQ(status[1], 0u);
    Ov_MusicDownload_GetProgress(2, &done, &total);
    EXPECT_EQ(done, 15u);

    // The downloading state holds every source in progress.
    Ov_MusicDownload_SetDownloading(1);
    FakeClock::advance_ms(100000);
    Ov_MusicDownload_GetStatus(4, status);
    EXPECT_EQ(status[0], kOvMusicDownloadInProgress);
    // The state stays until it is switched off, so it is cleared before the test ends.
    Ov_MusicDownload_SetDownloading(0);
}

// The test expects to begin in scenario 0. Its three steps lead through the other two scenarios
// and back, so it can run again in the same process.
TEST(HourlyActivity, ScenariosCycleAndHoursOutsideTheTableAreRefused) {
    EXPECT_EQ(Ov_Rtm_GetGoalHoursMet(), 5u);
    EXPECT_EQ(Ov_Rtm_GetHourStatus(0), 0);
    EXPECT_EQ(Ov_Rtm_GetHourStatus(4), 2);
    EXPECT_EQ(Ov_Rtm_GetHourStatus(13), 3);
    // The table has 14 hours, 0 to 13, so 14 is the first one outside it. The largest unsigned
    // value is refused in the same way.
    EXPECT_EQ(Ov_Rtm_GetHourStatus(14), kOvRtmNoHour);
    EXPECT_EQ(Ov_Rtm_GetHourStatus(UINT32_MAX), kOvRtmNoHour);
    EXPECT_EQ(Ov_Rtm_GetStepsThisHour(), 123u);

    // The answer is true only for the step into the third scenario; the steps into the second and
    // back to the first answer false.
    EXPECT_FALSE(Ov_Rtm_NextScenario());
    EXPECT_EQ(Ov_Rtm_GetHourStatus(13), 1);
    EXPECT_EQ(Ov_Rtm_GetGoalHoursMet(), 14u);
    EXPECT_TRUE(Ov_Rtm_NextScenario());
    EXPECT_EQ(Ov_Rtm_GetHourStatus(5), 0);
    EXPECT_EQ(Ov_Rtm_GetStepsThisHour(), 125u);
    EXPECT_FALSE(Ov_Rtm_NextScenario());
    EXPECT_EQ(Ov_Rtm_GetHourStatus(5), 3); // back in scenario 0
    EXPECT_EQ(Ov_Rtm_GetHourlyStepGoal(), 250u);
}

TEST(FileProps, TheFileIdIsTheHiddenVersionAttribute) {
    std::string pattern = ovscratch::make_folder("ov_simprops_");
    ASSERT_FALSE(pattern.empty());
    char previous[PATH_MAX];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The simulated volume is mounted on a relative folder, so working inside the scratch folder
    // keeps its files there. The working directory belongs to the whole process, hence the saved
    // path.
    ASSERT_EQ(chdir(pattern.c_str()), 0);
    Ov_Vos_ProcessSetDefaultId(kOvAppIdSystem);
    Ov_Vfs_Init(nullptr, nullptr);
    Ov_Vfs_Init("apps/112/", "/private/data/");

    // The context is null, and the calls below accept it as such.
    void *context = Ov_FileProps_GetContext();
    EXPECT_EQ(context, nullptr);
    // A file id belongs to a file: none is kept for a path that names nothing.
    EXPECT_EQ(Ov_FileProps_SetFileId(context, "/private/data/a.bin", 513), -1);
    FILE *file = Ov_Vfs_Fopen("/private/data/a.bin", "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // 513 is 0x0201, so both bytes count: if only the low one were kept, 1 would be read back.
    ASSERT_EQ(Ov_FileProps_SetFileId(context, "/private/data/a.bin", 513), 0);
    uint16_t id = 0;
    ASSERT_EQ(Ov_FileProps_GetFileId(context, "/private/data/a.bin", &id), 0);
    EXPECT_EQ(id, 513);
    char host[kOvVfsPathSize] = "";
    // The attribute lies beside the file on the host, so the simulated path has to be turned into
    // the host path to find it.
    ASSERT_EQ(Ov_Vfs_MapPathWithOverlay("/private/data/a.bin", host, nullptr), 0);
    struct stat st;
    ASSERT_EQ(stat((std::string(host) + ".xattr/version").c_str(), &st), 0);
    // The attribute holds just the 16-bit id, two bytes.
    EXPECT_EQ(st.st_size, 2);
    EXPECT_EQ(Ov_FileProps_GetFileId(context, "/private/data/none.bin", &id), -1);

    // The old directory is restored before the scratch folder is removed, so the process is not
    // left in a folder that no longer exists.
    ASSERT_EQ(chdir(previous), 0);
    std::filesystem::remove_all(pattern);
}
