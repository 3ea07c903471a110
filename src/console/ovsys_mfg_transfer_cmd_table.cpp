// Console commands of the app file transfer: stage files for the phone and play its answers
// ("outft"), and hand host files to the foreground app as if the phone had sent them
// ("appcomms").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ov_app_file_transfer.h"
#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui_app_launcher.h"
#include "host/sim/ov_sim_file_props.h"
#include "vfs/ov_vfs_sim.h"
#include "vfs/ovutil_arrayfs.h"
#include "vfs/ovutil_filesystem_sim.h"
#include "vos/ov_debug_log.h"
#include "vos/ov_vos_queue.h"

namespace {

constexpr int16_t kEventQueueDepth = 10;
constexpr uint8_t kEventQueuePayload = 8;
constexpr uint32_t kMobileComplete = 1;
constexpr uint32_t kMobileExpire = 2;
constexpr uint32_t kEnumerateMax = 10;
constexpr size_t kHostPathSize = 4096;
constexpr size_t kBatchLineSize = 256;
constexpr size_t kDevicePathSize = 256;

uint32_t s_event_queue = 0;
bool s_registered = false;

int prv_notify(int, char **) {
    OV_LOGA("Sending notification to mobile");
    Ovsys_Mftest_ReportStatus(Ov_AppFileTransferOutgoing_NotifyMobile());
    return 0;
}

int prv_stage(int, char **argv) {
    uint16_t file_id = 0;
    eOvStatus status = Ovpub_AppFileTransfer_StageOutbound(argv[1], argv[2], &file_id);
    if (status == kov_ok) {
        Ovsys_MftestData_PrintRecord(1, "staged_file_id", kOvMftestS16, (uint32_t)file_id);
    }
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

// A file id (16 bits) in the given base; FAIL 1 (and false) when the word does not fit.
bool prv_file_id(const char *word, uint32_t *out, int base = kOvMftestBaseC) {
    if (Ovsys_MftestTable_ReadU32(word, UINT16_MAX, out, base)) return true;
    Ovsys_Mftest_ReportFail(1);
    return false;
}

int prv_unstage(int, char **argv) {
    uint32_t file_id = 0;
    if (!prv_file_id(argv[1], &file_id)) return 0;
    Ovsys_Mftest_ReportStatus(Ov_AppFileTransferOutgoing_UnstageFile((uint16_t)file_id));
    return 0;
}

int prv_list(int, char **) {
    const char *path = nullptr;
    uint32_t count = Ov_AppFileTransferOutgoing_FreezeList(&path);
    Ovsys_MftestData_PrintRecord(1, "nb_of_staged_files", kOvMftestS16, count);
    if (!path) {
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    sOvUtilArrayFs list;
    uint32_t status = OvUtil_ArrayFs_Init(&list, path, kOvAppFileTransferRecordSize);
    for (uint32_t i = 0; status == 0 && i < count; i++) {
        AppFileTransferListRecord record;
        if (OvUtil_ArrayFs_Read(&list, i, &record) != 0) break;
        record.name[kOvAppFileTransferNameMax] = '\0';
        Ovsys_MftestData_PrintRecord(3, "file_id", kOvMftestS16, (uint32_t)record.file_id,
                                     "file_name", kOvMftestText, record.name, "file_size",
                                     kOvMftestS32, record.size);
    }
    Ovsys_Mftest_ReportStatus((int32_t)status);
    return 0;
}

int prv_mgmt(int, char **argv) {
    uint32_t answer = 0;
    if (strcmp(argv[2], "complete") == 0) {
        answer = kMobileComplete;
    } else if (strcmp(argv[2], "expire") == 0) {
        answer = kMobileExpire;
    } else {
        OV_LOGA("Second parameter should be 'complete' or 'expire'");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    uint32_t file_id = 0;
    if (!prv_file_id(argv[1], &file_id)) return 0;
    Ovsys_Mftest_ReportStatus(
        Ov_AppFileTransferOutgoing_HandleMobileAction((int32_t)file_id, answer));
    return 0;
}

int prv_register(int, char **) {
    if (s_registered) {
        OV_LOGA("Queue is already registered");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    if (!s_event_queue) {
        int32_t queue = Ov_Vos_MsgQueueCreate("OutFT", kEventQueueDepth, kEventQueuePayload);
        if (queue <= 0) {
            OV_LOGA("Could not create message queue");
            Ovsys_Mftest_ReportStatus(-queue);
            return 0;
        }
        s_event_queue = (uint32_t)queue;
    }
    eOvStatus status = Ov_AppFileTransfer_RegisterListener((int32_t)s_event_queue);
    if (status == kov_ok) s_registered = true;
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_unregister(int, char **) {
    if (!s_registered) OV_LOGA("Queue was not registered so it can not be unregistered");
    eOvStatus status = Ov_AppFileTransfer_UnregisterListener((int32_t)s_event_queue);
    if (status != kov_ok) {
        Ovsys_Mftest_ReportStatus(status);
        return 0;
    }
    s_registered = false;
    status = Ov_Vos_MsgQueueDelete(s_event_queue);
    s_event_queue = 0;
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_check_events(int, char **) {
    if (!s_registered) OV_LOGA("The queue was not registered");
    for (;;) {
        int16_t type = 0, subtype = 0;
        uint32_t value = 0, length = 0;
        uint8_t payload[kEventQueuePayload] = {0};
        eOvStatus got = s_event_queue
                            ? Ov_Vos_MsgQueueReceive(s_event_queue, 0, &type, &subtype, &value,
                                                     payload, sizeof payload, &length)
                            : kov_fail;
        if (got == kov_queue_empty) {
            Ovsys_Mftest_ReportPass();
            return 0;
        }
        if (got != kov_ok || type != kov_msg_appfiletransfer || subtype != 1 ||
            length != kEventQueuePayload) {
            Ovsys_Mftest_ReportFail(3);
            return 0;
        }
        AppFileTransferEvent event;
        memcpy(&event, payload, sizeof event);
        Ovsys_MftestData_PrintRecord(2, "file_id", kOvMftestU16, (uint32_t)(uint16_t)event.file_id,
                                     "event", kOvMftestU8, (uint32_t)(uint8_t)event.event);
    }
}

int prv_set_file_id(int, char **argv) {
    uint32_t file_id = 0;
    if (!prv_file_id(argv[2], &file_id, kOvMftestBase16)) return 0;
    if (Ov_FileProps_SetFileId(Ov_FileProps_GetContext(), argv[1], (uint16_t)file_id) != 0) {
        OV_LOGA("Could not set file_id in file properties");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_enumerate(int, char **) {
    StagedFileEntry entries[kEnumerateMax];
    uint32_t count = 0;
    eOvStatus status =
        Ov_AppFileTransferOutgoing_EnumerateStagedFiles(kEnumerateMax, entries, &count);
    for (uint32_t i = 0; status == kov_ok && i < count && i < kEnumerateMax; i++) {
        entries[i].name[kOvAppFileTransferNameMax] = '\0';
        Ovsys_MftestData_PrintRecord(2, "file_id", kOvMftestS16, (uint32_t)entries[i].file_id,
                                     "file_name", kOvMftestText, entries[i].name);
    }
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

// -- appcomms

// A name that stays inside the transfer folder: one path part, not "." or "..".
bool prv_name_is_safe(const char *name) {
    if (!name || name[0] == '\0' || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        return false;
    }
    for (const char *c = name; *c; c++) {
        if (*c == '/' || *c == '\\' || (unsigned char)*c < 0x20) return false;
    }
    return true;
}

// Copies the host file into the transfer folder under the name and tells the foreground app.
bool prv_stage_one(const char *path, const char *name) {
    if (!name) {
        const char *slash = strrchr(path, '/');
        if (!slash) slash = strrchr(path, '\\');
        if (!slash) return false;
        name = slash + 1;
    }
    if (!prv_name_is_safe(name)) {
        Ovsys_Mftest_Printf("Refused file name \"%s\"\r\n", name);
        return false;
    }
    char device_path[kDevicePathSize];
    int written = snprintf(device_path, sizeof device_path, "/%s/%s", "transfer", name);
    if (written <= 0 || (size_t)written >= sizeof device_path) return false;
    static char host_path[kHostPathSize];
    host_path[0] = '\0';
    if (Ov_Vfs_MapPathWithOverlay(device_path, host_path, nullptr) != 0 || host_path[0] == '\0') {
        return false;
    }
    if (OvUtil_File_CopyHost(path, host_path) != 0) return false;
    return Ov_AppFileTransfer_FileReceived(device_path, Ov_Gui_Launcher_GetForegroundAppId()) ==
           kov_ok;
}

int prv_appcomms_stage(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        Ovsys_Mftest_Printf("USAGE: stage <path> [<name>]\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(prv_stage_one(argv[1], argc == 3 ? argv[2] : nullptr) ? 0 : 2);
    return 0;
}

int prv_appcomms_batch(int argc, char **argv) {
    if (argc < 2) {
        Ovsys_Mftest_ReportFail(0);
        return 0;
    }
    FILE *file = Ov_Vfs_Fopen(argv[1], "r");
    if (!file) {
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    char line[kBatchLineSize];
    bool ok = true;
    while (ok && fgets(line, sizeof line, file)) {
        size_t length = strlen(line);
        if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
        if (length > 0 && line[length - 1] == '\r') line[--length] = '\0';
        ok = prv_stage_one(line, nullptr);
    }
    fclose(file);
    Ovsys_Mftest_ReportStatus(ok ? 0 : 2);
    return 0;
}

OV_MFTEST_HELP(prv_appcomms_help, ovsys_mfgAppCommsCmdTable)

} // namespace

const sOvMftestCmd ovsys_mfgOutftCmdTable[] = {
    {"notify", "Notify the mobile that new files are available", prv_notify, 0x11},
    {"stage", "Stages the given file: <file-name-with-path> <file-name-for-mobile>", prv_stage,
     0x33},
    {"unstage", "Unstages the requested file: <file-id>", prv_unstage, 0x22},
    {"list", "Lists staged files", prv_list, 0x11},
    {"mgmt", "Simulates the response received from mobile: <file-id> <complete|expire>", prv_mgmt,
     0x33},
    {"register", "Registers a queue for receiving events about status of the file transfer",
     prv_register, 0x11},
    {"unregister", "Unregisters the previous registered queue", prv_unregister, 0x11},
    {"check-evt", "Check all the events received on the registered queue", prv_check_events, 0x11},
    {"set-file-id", "Set file id in file properties <file-name-with-path> <file-id>",
     prv_set_file_id, 0x33},
    {"enumerate", "List all the files staged by the current application", prv_enumerate, 0x11},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgAppCommsCmdTable[] = {
    {"stage", "<path> <name> stage a file for the foreground application under the provided name.",
     prv_appcomms_stage, 0x00},
    {"batch", "<filename> stages a set of files for the foreground application", prv_appcomms_batch,
     0x00},
    {"?", "Prints this table", prv_appcomms_help, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
