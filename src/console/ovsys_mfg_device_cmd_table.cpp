// Console commands of the simulated devices: heart rate, music, battery and charger, activity
// and GPS, wallet and Wi-Fi.
#include <cstdio>
#include <cstdlib>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "host/sim/ov_sim_activity.h"
#include "host/sim/ov_sim_autodetect.h"
#include "host/sim/ov_sim_battery.h"
#include "host/sim/ov_sim_charger.h"
#include "host/sim/ov_sim_hrm.h"
#include "host/sim/ov_sim_music.h"
#include "host/sim/ov_sim_music_download.h"
#include "host/sim/ov_sim_pay.h"
#include "host/sim/ov_sim_swim.h"
#include "host/sim/ov_sim_wifi.h"
#include "services/ov_service_location.h"

namespace {

constexpr int kMaxPercent = 100;
constexpr int kMaxDownloadSource = 5;
constexpr uint32_t kDefaultDownloadSeconds = 60;
constexpr uint32_t kMaxDownloadSeconds = 120;
constexpr int kMaxMusicSource = 2;
constexpr int kMaxMusicLocalSource = 5;
constexpr int kMaxPlaylist = 100;
constexpr int kMaxChargerState = 3;
constexpr int kAutodetectTypes = 5;
constexpr int kMaxWifiState = 3;
constexpr eOvStatus kPayFull = kov_no_mem;

// -- heart rate

int prv_set_hrm(int argc, char **argv) {
    int64_t bpm = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &bpm)) {
        Ovsys_Mftest_ReportUsage("s.hrm <hrm>", 1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(Ov_Hrm_SetHeartRate((uint32_t)bpm));
    return 0;
}

int prv_get_hrm(int argc, char **) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage("g.hrm", 1);
        return 0;
    }
    Ovsys_MftestData_PrintRecord(1, "hrm", kOvMftestU8, (uint32_t)Ov_Hrm_GetHeartRate());
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- music

int prv_set_download(int argc, char **argv) {
    uint8_t downloading = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadFlag(argv[1], &downloading)) {
        Ovsys_Mftest_ReportUsage("s.download <0|1>", 1);
        return 0;
    }
    Ov_MusicDownload_SetDownloading(downloading);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_dl_progress(int argc, char **argv) {
    uint32_t percent = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadU32(argv[1], kMaxPercent, &percent)) {
        Ovsys_Mftest_ReportUsage("s.dl_progress <0..100>", 1);
        return 0;
    }
    Ov_MusicDownload_SetProgress(percent);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_dl_source(int argc, char **argv) {
    uint32_t source = 0, seconds = kDefaultDownloadSeconds;
    if ((argc != 2 && argc != 3) ||
        !Ovsys_MftestTable_ReadU32(argv[1], kMaxDownloadSource, &source) ||
        (argc == 3 && !Ovsys_MftestTable_ReadU32(argv[2], kMaxDownloadSeconds, &seconds))) {
        Ovsys_Mftest_ReportUsage("s.dl_source <source> [<duration>]", 1);
        return 0;
    }
    Ov_MusicDownload_SetSource((int32_t)source, seconds);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_wifi_not_found(int argc, char **argv) {
    uint8_t not_found = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadFlag(argv[1], &not_found)) {
        Ovsys_Mftest_ReportUsage("s.wifi_not_found <0|1>", 1);
        return 0;
    }
    Ov_MusicDownload_SetWifiNotFound(not_found);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_source(int argc, char **argv) {
    const char *usage = "<source> <localsource> See sOvMusicSource";
    if (argc != 3) {
        Ovsys_Mftest_ReportUsage(usage, 1);
        return 0;
    }
    uint32_t first = 0, second = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], kMaxMusicSource, &first) ||
        !Ovsys_MftestTable_ReadU32(argv[2], kMaxMusicLocalSource, &second)) {
        Ovsys_Mftest_ReportUsage(usage, 2);
        return 0;
    }
    if (Ov_Music_SetLocalSource(first) != kov_ok || Ov_Music_SetSource(second) != kov_ok) {
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_track(int argc, char **argv) {
    uint32_t playlist = 0, track = 0;
    if ((argc != 2 && argc != 3) || !Ovsys_MftestTable_ReadU32(argv[1], kMaxPlaylist, &playlist) ||
        (argc == 3 && !Ovsys_MftestTable_ReadU32(argv[2], INT32_MAX, &track))) {
        Ovsys_Mftest_ReportUsage("s.track <playlist> [<track>]", 1);
        return 0;
    }
    uint32_t cursor = 0;
    uint32_t enumerator = Ov_Music_OpenPlaylistEnumerator(&cursor);
    if (enumerator < 1) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    // Step to the playlist at that index; running out of playlists refuses the index.
    uint32_t found = 0;
    for (uint32_t i = 0; i <= playlist; i++) {
        found = Ov_Music_NextPlaylist(enumerator);
        if (found < 1) break;
    }
    eOvStatus status = kov_invalid_param;
    if (found >= 1) status = Ov_Music_SelectTrack((int32_t)found, (int32_t)track);
    Ov_Music_ClosePlaylistEnumerator(enumerator);
    Ovsys_Mftest_ReportStatus(status == kov_ok ? 0 : 1);
    return 0;
}

// The music service answers a playback request for itself (it logs a refusal): the command
// only hands the request on.
int prv_play_command(int argc, const char *usage, eOvStatus (*action)()) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage(usage, 1);
        return 0;
    }
    action();
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_play(int argc, char **) {
    return prv_play_command(argc, "play", Ov_Music_Play);
}
int prv_pause(int argc, char **) {
    return prv_play_command(argc, "pause", Ov_Music_Pause);
}
int prv_stop(int argc, char **) {
    return prv_play_command(argc, "stop", Ov_Music_Stop);
}

// -- battery and charger

int prv_set_bat_soc(int argc, char **argv) {
    uint32_t level = 0;
    if (argc < 2 || !Ovsys_MftestTable_ReadU32(argv[1], kMaxPercent, &level, kOvMftestBaseC)) {
        Ovsys_Mftest_Printf("USAGE: set_bat_soc <0..100>\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = Ov_Battery_SetLevel(level);
    if (status == kov_ok) Ovsys_Mftest_Printf("Battery state of charge set to %d\r\n", (int)level);
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_get_bat_soc(int, char **) {
    uint8_t level = Ov_Battery_GetLevel();
    Ovsys_Mftest_Printf("Battery state of charge is %d\r\n", level);
    Ovsys_Mftest_ReportValue(level);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_charger_state(int argc, char **argv) {
    uint32_t state = 0;
    uint8_t power_good = 1;
    if (argc < 2 || !Ovsys_MftestTable_ReadU32(argv[1], kMaxChargerState, &state, kOvMftestBaseC) ||
        (argc >= 3 && !Ovsys_MftestTable_ReadFlag(argv[2], &power_good, kOvMftestBaseC))) {
        Ovsys_Mftest_Printf("USAGE: set_charger_state <state> [<power_good>]\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = Ov_Charger_SetState(state, power_good);
    if (status == kov_ok) Ovsys_Mftest_Printf("Charger state set to %d\r\n", (int)state);
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_get_charger_state(int, char **) {
    uint32_t state = 0;
    if (Ov_Charger_GetState(&state) != kov_ok) {
        Ovsys_Mftest_Printf("Get charger state failed\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_Printf("Charger state is %d\r\n", (int)state);
    Ovsys_Mftest_ReportValue(state);
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- activity and GPS

int prv_set_dist(int argc, char **argv) {
    int64_t millimetres = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, INT32_MAX, &millimetres)) {
        Ovsys_Mftest_ReportUsage("s.dist <dist>", 1);
        return 0;
    }
    Ov_Activity_SetLocalDistance((int32_t)millimetres);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_get_dist(int argc, char **) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage("g.dist", 1);
        return 0;
    }
    Ovsys_MftestData_PrintRecord(1, "dist", kOvMftestU32, (uint32_t)Ov_Activity_GetDistance(0));
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_step(int argc, char **argv) {
    int64_t steps = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, INT32_MAX, &steps)) {
        Ovsys_Mftest_ReportUsage("s.step <steps>", 1);
        return 0;
    }
    Ov_Activity_SetLocalSteps((int32_t)steps);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_get_step(int argc, char **) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage("g.step", 1);
        return 0;
    }
    Ovsys_MftestData_PrintRecord(1, "steps", kOvMftestU32, (uint32_t)Ov_Activity_GetSteps(0));
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_fix(int argc, char **argv) {
    uint8_t fix = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadFlag(argv[1], &fix)) {
        Ovsys_Mftest_ReportUsage("s.fix <0/1>", 1);
        return 0;
    }
    Ov_ServiceLocation_SetFixStatus(fix);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_set_autodetect(int argc, char **argv) {
    if (argc != 2) {
        Ovsys_Mftest_ReportUsage("s.autodetect <type> 0=pause 1=unpause 2=stop 3=resume 4=run", 1);
        return 0;
    }
    int64_t type = 0;
    if (!Ovsys_MftestTable_ReadNumber(argv[1], 0, kAutodetectTypes - 1, &type)) {
        Ovsys_MftestData_PrintRecord(1, "ERROR", kOvMftestText, "INVALID ARG");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    // The event goes to the run detection when it asked for it; like the watch's own trigger
    // the command prints nothing unless the event could not be posted.
    eOvStatus status = Ov_Autodetect_Trigger(1u << type);
    if (status != kov_ok) Ovsys_Mftest_ReportFail((int16_t)status);
    return 0;
}

int prv_swim_lap(int, char **) {
    Ovsys_Mftest_ReportStatus(Ov_Swim_Lap(0));
    return 0;
}

// -- wallet

// The wallet reads its numbers itself, as 32-bit integers: a word that does not fit is refused
// here, before the wallet sees it.
bool prv_wallet_number(const char *word) {
    int64_t value = 0;
    return Ovsys_MftestTable_ReadNumber(word, INT32_MIN, INT32_MAX, &value);
}

int prv_pay_add(int argc, char **argv) {
    if (argc >= 2 && !prv_wallet_number(argv[1])) {
        Ovsys_Mftest_ReportUsage("add <optional Mifare balance, if blank will be payments card>",
                                 1);
        return 0;
    }
    eOvStatus status = Ov_Payments_AddCard((uint32_t)argc, argv);
    if (status == kov_ok) {
        Ovsys_Mftest_ReportPass();
    } else if (status == kPayFull) {
        Ovsys_MftestData_PrintRecord(1, "FULL", kOvMftestText, "No empty card slots");
        Ovsys_Mftest_ReportFail(2);
    } else {
        Ovsys_Mftest_ReportUsage("add <optional Mifare balance, if blank will be payments card>",
                                 (int16_t)status);
    }
    return 0;
}

int prv_pay_del(int, char **) {
    eOvStatus status = Ov_Payments_DeleteAllCards();
    if (status == kov_ok) {
        Ovsys_Mftest_ReportPass();
    } else {
        Ovsys_Mftest_ReportUsage("del (no params, all cards will be cleared)", (int16_t)status);
    }
    return 0;
}

int prv_pay_activate(int argc, char **argv) {
    if (argc >= 2 && !prv_wallet_number(argv[1])) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(ov_payments_stub_activate_card((uint32_t)argc, argv));
    return 0;
}

int prv_pay_busy(int argc, char **argv) {
    uint32_t busy = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadU32(argv[1], UINT32_MAX, &busy)) {
        Ovsys_Mftest_ReportUsage("busy <x>", 1);
        return 0;
    }
    Ov_Payments_SetSeBusy(busy);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_pay_payment(int, char **) {
    Ovsys_Mftest_ReportStatus(Ov_Payments_SimulateNfcPayment());
    return 0;
}

int prv_pay_mifare(int argc, char **argv) {
    eOvStatus status = argc >= 2 && !prv_wallet_number(argv[1])
                           ? kov_invalid_param
                           : Ov_Payments_SimulateMifarePayment((uint32_t)argc, argv);
    if (status == kov_ok) {
        Ovsys_Mftest_ReportPass();
    } else {
        Ovsys_Mftest_ReportUsage("mifare <pay amount>", (int16_t)status);
    }
    return 0;
}

int prv_pay_tries_left(int argc, char **argv) {
    uint32_t tries = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadU32(argv[1], UINT8_MAX, &tries)) {
        Ovsys_Mftest_ReportUsage("tries_left <x>", 1);
        return 0;
    }
    Ov_Payments_SetPinTriesLeft((uint8_t)tries);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_pay_lock(int, char **) {
    Ov_Payments_LockDevice();
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_pay_unlock(int, char **) {
    Ov_Payments_UnlockDevice();
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- Wi-Fi

int prv_wifi_state(int argc, char **argv) {
    uint32_t state = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadU32(argv[1], kMaxWifiState, &state)) {
        Ovsys_Mftest_ReportUsage("s.state <0/1/2/3>", 1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(Ov_Wifi_SetState(state));
    return 0;
}

OV_MFTEST_HELP(prv_hrm_help, ovsys_mfgHrmCmdTable)
OV_MFTEST_HELP(prv_music_help, ovsys_mfgMusicCmdTable)
OV_MFTEST_HELP(prv_charger_help, ovsys_mfgChargerCmdTable)
OV_MFTEST_HELP(prv_track_help, ovsys_mfgTrackCmdTable)
OV_MFTEST_HELP(prv_pay_help, ovsys_mfgPayCmdTable)
OV_MFTEST_HELP(prv_wifi_help, ovsys_mfgWifiCmdTable)

} // namespace

const sOvMftestCmd ovsys_mfgHrmCmdTable[] = {
    {"s.hrm", "Set now hrm", prv_set_hrm, 0x00},
    {"g.hrm", "Get now hrm", prv_get_hrm, 0x00},
    {"?", "Prints this table", prv_hrm_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgMusicCmdTable[] = {
    {"s.download", "0|1 Set all local source to downloading state", prv_set_download, 0x00},
    {"s.dl_progress", "0-100 Set download progress", prv_set_dl_progress, 0x00},
    {"s.dl_source", "Set download source and time (seconds)", prv_set_dl_source, 0x00},
    {"s.wifi_not_found", "0|1 Set wifi not found", prv_set_wifi_not_found, 0x00},
    {"s.source", "<source> <localsource> See sOvMusicSource", prv_set_source, 0x00},
    {"s.track", "<playlist id> [<track id>]", prv_set_track, 0x00},
    {"play", "Starts playing music", prv_play, 0x00},
    {"pause", "Pause music", prv_pause, 0x00},
    {"stop", "Stop music", prv_stop, 0x00},
    {"?", "Prints this table", prv_music_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgChargerCmdTable[] = {
    {"set_bat_soc", "<0..100> Set battery state of charge", prv_set_bat_soc, 0x00},
    {"get_bat_soc", "Get battery state of charge", prv_get_bat_soc, 0x00},
    {"set_charger_state", "<state> [<power_good>] Set charger state (see eOvChargerState)",
     prv_set_charger_state, 0x00},
    {"get_charger_state", "Get charger state", prv_get_charger_state, 0x00},
    {"?", "Prints this table", prv_charger_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgTrackCmdTable[] = {
    {"s.dist", "Set now distance", prv_set_dist, 0x00},
    {"g.dist", "Get now distance", prv_get_dist, 0x00},
    {"s.step", "Set now steps", prv_set_step, 0x00},
    {"g.step", "Get now steps", prv_get_step, 0x00},
    {"s.fix", "Set Gps Fix", prv_set_fix, 0x00},
    {"s.autodetect", "Trigger autodetect events", prv_set_autodetect, 0x00},
    {"s.swimlap", "Trigger swim lap", prv_swim_lap, 0x00},
    {"?", "Prints this table", prv_track_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgPayCmdTable[] = {
    {"add", "Adds a Card", prv_pay_add, 0x00},
    {"del", "Deletes a Card", prv_pay_del, 0x00},
    {"activate", "Activates a Card", prv_pay_activate, 0x00},
    {"busy", "Triggers SE element as busy", prv_pay_busy, 0x00},
    {"payment", "Simulate an NFC dip for payment", prv_pay_payment, 0x00},
    {"mifare", "Simulate an NFC dip for Mifare", prv_pay_mifare, 0x00},
    {"tries_left", "Set number of Pin Attempts left before locking", prv_pay_tries_left, 0x00},
    {"lock", "Enable Device Lock", prv_pay_lock, 0x00},
    {"unlock", "Disable Device Lock", prv_pay_unlock, 0x00},
    {"?", "Prints this table", prv_pay_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgWifiCmdTable[] = {
    {"s.state",
     "Set wifi state\n\t0:Uninitialized\n\t1:Disconnected\n\t2:Connecting\n\t3:Connected",
     prv_wifi_state, 0x00},
    {"?", "Prints this table", prv_wifi_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
