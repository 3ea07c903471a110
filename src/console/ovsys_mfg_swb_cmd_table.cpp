// Console commands of the switchboard: its record store, reference counts, scheduler, section
// cache and device-local notification and call records, and a dump of a stored record's
// protobuf fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <pb_common.h>
#include <pb_decode.h>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "host/sim/ov_sim_notification.h"
#include "ov_switchboard.pb.h"
#include "services/ov_switchboard_dataaccess.h"
#include "services/ov_switchboard_endpoint.h"
#include "services/ov_switchboard_local.h"
#include "services/ov_switchboard_record.h"
#include "services/ov_switchboard_recordstore.h"
#include "services/ov_switchboard_scheduler.h"
#include "vos/ov_debug_log.h"

namespace {

// Operations the console starts carry this reason.
constexpr uint32_t kReasonConsole = 4;
constexpr uint32_t kCallTtlSeconds = 30;
constexpr uint32_t kNotificationTtlSeconds = 2592000;
constexpr uint32_t kDefaultIconId = 131;
constexpr size_t kDumpBytes = 32;
constexpr size_t kRandomBodySize = 250;
constexpr int kRandomBodyMax = 200;

// The most random notifications one line makes: each is a record written to the store.
constexpr uint32_t kMaxRandomNotifications = 100;

// The 32-bit numbers of every word from argv[first] on; FAIL 1 (and false) when one does not
// fit, before anything has been done.
bool prv_numbers(char **argv, int first, int count, uint32_t *out, uint32_t max = UINT32_MAX) {
    for (int i = 0; i < count; i++) {
        if (!Ovsys_MftestTable_ReadU32(argv[first + i], max, &out[i], kOvMftestBaseC)) {
            Ovsys_Mftest_ReportFail(1);
            return false;
        }
    }
    return true;
}

// The switchboard call's status and PASS: the status tells the outcome, and the record leaves
// the line's result as the previous command left it.
void prv_status_record(eOvStatus status) {
    Ovsys_MftestData_PrintRecord(2, "status", kOvMftestU32, (uint32_t)status, "result",
                                 kOvMftestText, "PASS");
}

int prv_annotdump(int, char **) {
    // The desktop keeps no annotations: the dump has nothing to print.
    prv_status_record(kov_ok);
    return 0;
}

int prv_version(int, char **) {
    Ovsys_MftestData_PrintRecord(3, "schema", kOvMftestText, "0.4.5", "NOTIF_UI_VERSION",
                                 kOvMftestS32, 2, "result", kOvMftestText, "PASS");
    return 0;
}

int prv_send_ancs(int, char **argv) {
    OV_LOGA("Ensure Pallox is subscribed first.");
    OV_LOGA("Sending data of length: %d", (int)strlen(argv[1]));
    // The phone's link answers for itself (the desktop has none): the command only hands it on.
    Ov_Notification_SendAncsData(argv[1], (uint32_t)strlen(argv[1]));
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_send_reply(int, char **argv) {
    OV_LOGA("Ensure Pallox is subscribed first.");
    Ov_Notification_SendReplyText(argv[1], (uint32_t)strlen(argv[1]));
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_send_text_reply(int argc, char **argv) {
    if (argc != 3) {
        OV_LOGA("Usage: send_text_reply <section_id> \"string\"");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    uint32_t section = 0;
    if (!prv_numbers(argv, 1, 1, &section)) return 0;
    Ovsys_Mftest_ReportStatus(
        Ov_Switchboard_SendResponseMessage(section, argv[2], (uint32_t)strlen(argv[2])));
    return 0;
}

// -- record store

int prv_rs_create(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(Ov_Switchboard_RecordStore_CreateRecord(id));
    return 0;
}

int prv_rs_delete(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(Ov_Switchboard_RecordStore_DeleteRecord(id, kReasonConsole));
    return 0;
}

eOvStatus prv_delete_one(uint32_t record_id, void *, uint32_t owner) {
    return Ov_Switchboard_RecordStore_DeleteRecord(record_id, owner);
}

int prv_rs_deleteall(int, char **) {
    prv_status_record(
        Ov_Switchboard_RecordStore_ForEachRecord(prv_delete_one, nullptr, kReasonConsole));
    return 0;
}

int prv_rs_append(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(
        Ov_Switchboard_RecordStore_AppendRecord(id, argv[2], (uint32_t)strlen(argv[2])));
    return 0;
}

int prv_rs_save(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(Ov_Switchboard_RecordStore_SaveRecord(id, kReasonConsole));
    return 0;
}

int prv_rs_ts(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(Ov_Switchboard_RecordStore_TouchRecord(id));
    return 0;
}

int prv_rs_cleanup(int, char **) {
    Ovsys_Mftest_ReportStatus(Ov_Switchboard_RecordStore_RequestCleanup());
    return 0;
}

int prv_refcount_list(int, char **) {
    RefCount_Dump();
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_refcount_inc(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(RefCount_Take(id, kReasonConsole));
    return 0;
}

int prv_refcount_dec(int, char **argv) {
    uint32_t id = 0;
    if (!prv_numbers(argv, 1, 1, &id)) return 0;
    prv_status_record(RefCount_Release(id, kReasonConsole));
    return 0;
}

// One message of a record at a depth, field by field, with the message's field table telling
// which length-delimited fields are submessages.
bool prv_dump_message(pb_istream_t *stream, const pb_msgdesc_t *fields, int depth) {
    while (stream->bytes_left > 0) {
        pb_wire_type_t wire_type;
        uint32_t tag = 0;
        bool eof = false;
        if (!pb_decode_tag(stream, &wire_type, &tag, &eof)) return eof;
        int indent = 2 * depth;
        if (wire_type == PB_WT_STRING) {
            pb_istream_t sub;
            if (!pb_make_string_substream(stream, &sub)) return false;
            uint32_t length = (uint32_t)sub.bytes_left;
            pb_field_iter_t iter;
            bool submessage = fields && pb_field_iter_begin(&iter, fields, nullptr) &&
                              pb_field_iter_find(&iter, tag) &&
                              PB_LTYPE(iter.type) == PB_LTYPE_SUBMESSAGE && iter.submsg_desc;
            bool ok = true;
            if (submessage) {
                OV_LOGA("%*s%u: [submessage(%u)]", indent, " ", tag, length);
                ok = prv_dump_message(&sub, iter.submsg_desc, depth + 1);
            } else {
                uint8_t bytes[kDumpBytes];
                size_t shown = length < kDumpBytes ? length : kDumpBytes;
                ok = pb_read(&sub, bytes, shown);
                char hex[kDumpBytes * 3 + 1] = {0};
                for (size_t i = 0; ok && i < shown; i++) {
                    snprintf(hex + i * 3, sizeof hex - i * 3, "%02x ", bytes[i]);
                }
                if (ok) OV_LOGA("%*s%u: [string(%u)] %s", indent, " ", tag, length, hex);
            }
            if (!pb_close_string_substream(stream, &sub)) return false;
            if (!ok) return false;
            continue;
        }
        uint64_t value = 0;
        bool ok = false;
        if (wire_type == PB_WT_VARINT) {
            ok = pb_decode_varint(stream, &value);
        } else if (wire_type == PB_WT_64BIT) {
            ok = pb_decode_fixed64(stream, &value);
        } else if (wire_type == PB_WT_32BIT) {
            uint32_t word = 0;
            ok = pb_decode_fixed32(stream, &word);
            value = word;
        } else {
            if (!stream->errmsg) stream->errmsg = "unexpected wire type";
            return false;
        }
        if (!ok) return false;
        OV_LOGA("%*s%u: [wt %u] %llu (0x%08llx)", indent, " ", tag, (unsigned)wire_type,
                (unsigned long long)value, (unsigned long long)value);
    }
    return true;
}

int prv_rs_decode(int, char **argv) {
    uint32_t record_id = 0;
    if (!prv_numbers(argv, 1, 1, &record_id)) return 0;
    FILE *file = nullptr;
    uint32_t size = 0;
    eOvStatus opened =
        Ov_Switchboard_RecordStore_OpenRecord(record_id, &file, &size, kReasonConsole);
    if (opened != kov_ok) {
        OV_LOGE("Failed getting record %u, err=%lu", record_id, (unsigned long)opened);
        Ovsys_Mftest_ReportFail((int16_t)opened);
        return 0;
    }
    pb_istream_t stream;
    Ov_Switchboard_PbIstreamFromFile(file, size, &stream);
    if (prv_dump_message(&stream, SwitchboardRecord_fields, 0)) {
        Ovsys_Mftest_ReportPass();
    } else {
        OV_LOGE("Failed to decode record %u [%s]", record_id,
                stream.errmsg ? stream.errmsg : "(none)");
        Ovsys_Mftest_ReportFail(3);
    }
    RefCount_Release(record_id, kReasonConsole);
    fclose(file);
    return 0;
}

// -- scheduler, data access

int prv_sch_rsc(int, char **argv) {
    uint32_t words[2] = {0, 0};
    if (!prv_numbers(argv, 1, 2, words)) return 0;
    prv_status_record(Ov_Switchboard_Scheduler_HandleRecordStoreChange(words[0], words[1]));
    return 0;
}

int prv_cache_list(int, char **) {
    Ov_Switchboard_DataAccess_DumpCache();
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_enum_records(int argc, char **argv) {
    uint32_t filter = 0;
    if (argc >= 2 && !prv_numbers(argv, 1, 1, &filter)) return 0;
    Ovsys_MftestData_PrintRecord(1, "section_type_filter", kOvMftestU32, filter);
    OvSwitchboardRecordIterator iterator;
    eOvStatus status = Ov_Switchboard_DataAccess_RecordIteratorInit(&iterator, filter);
    if (status != kov_ok) {
        OV_LOGE("Failed to create record iterator");
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    uint32_t record_id = 0;
    while ((status = Ov_Switchboard_DataAccess_RecordIteratorNext(&iterator, &record_id)) ==
           kov_ok) {
        Ovsys_MftestData_PrintRecord(1, "record_id", kOvMftestU32, record_id);
    }
    Ov_Switchboard_DataAccess_RecordIteratorEnd(&iterator);
    if (status == kov_end_of_iteration) {
        Ovsys_Mftest_ReportPass();
    } else {
        OV_LOGE("Record enumeration failed");
        Ovsys_Mftest_ReportFail((int16_t)status);
    }
    return 0;
}

int prv_enum_sections(int argc, char **argv) {
    if (argc != 2 && argc != 4) {
        OV_LOGA("Usage: enum_sections <record_id> [section_class_filter section_type_filter]");
        OV_LOGA("       section_class_filter: 0 = no filter, 1 = configurations, 2 = expressions");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    uint32_t words[3] = {0, 0, 0};
    if (!prv_numbers(argv, 1, argc - 1, words)) return 0;
    uint32_t record_id = words[0], section_class = words[1], section_type = words[2];
    Ovsys_MftestData_PrintRecord(3, "record_id", kOvMftestU32, record_id, "section_class_filter",
                                 kOvMftestU32, section_class, "section_type_filter", kOvMftestU32,
                                 section_type);
    OvSwitchboardSectionIterator iterator;
    eOvStatus status = Ov_Switchboard_DataAccess_SectionIteratorInit(&iterator, record_id,
                                                                     section_class, section_type);
    if (status != kov_ok) {
        OV_LOGE("Failed to create section iterator");
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    uint32_t section_id = 0, owner_id = 0;
    while ((status = Ov_Switchboard_DataAccess_SectionIteratorNext(&iterator, &section_id,
                                                                   &owner_id)) == kov_ok) {
        Ovsys_MftestData_PrintRecord(2, "section_id", kOvMftestU32, section_id, "record_id",
                                     kOvMftestU32, owner_id);
    }
    Ov_Switchboard_DataAccess_SectionIteratorEnd(&iterator);
    if (status == kov_end_of_iteration) {
        Ovsys_Mftest_ReportPass();
    } else {
        OV_LOGE("Section enumeration failed");
        Ovsys_Mftest_ReportFail((int16_t)status);
    }
    return 0;
}

int prv_section(int, char **argv) {
    uint32_t section_id = 0;
    if (!prv_numbers(argv, 1, 1, &section_id)) return 0;
    Ovsys_MftestData_PrintRecord(1, "section_id", kOvMftestU32, section_id);
    uint32_t record_id = 0, section_type = 0;
    eOvStatus status = Ov_Switchboard_DataAccess_GetSectionRecordId(section_id, &record_id);
    if (status != kov_ok) {
        OV_LOGE("Error getting record id");
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    status = Ov_Switchboard_DataAccess_GetSectionType(section_id, &section_type);
    if (status != kov_ok) {
        OV_LOGE("Error getting section type");
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    Ovsys_MftestData_ReportRecord(0, 2, "record_id", kOvMftestU32, record_id, "section_type",
                                  kOvMftestU32, section_type);
    return 0;
}

// -- local ANCS records

OvSwbText prv_text(const char *text) {
    OvSwbText result = {(uint16_t)(text ? strlen(text) : 0), text};
    return result;
}

int prv_install_call(int, char **argv) {
    uint32_t uid = 0;
    if (!prv_numbers(argv, 2, 1, &uid)) return 0;
    OvSwbAncsNotification notification;
    memset(&notification, 0, sizeof notification);
    notification.ttl_s = kCallTtlSeconds;
    notification.uid = uid;
    notification.show_popup = 1;
    notification.has_positive_action = 1;
    notification.call_action_count = 1;
    notification.sender = prv_text(argv[1]);
    uint32_t record_id = 0;
    Ovsys_Mftest_ReportStatus(Ov_Switchboard_CreateLocalCallRecord(&notification, &record_id));
    return 0;
}

int prv_install_notif(int argc, char **argv) {
    // The uid, and the icon id when one is given.
    uint32_t words[2] = {0, kDefaultIconId};
    if (!prv_numbers(argv, 7, argc - 7, words)) return 0;
    OvSwbAncsNotification notification;
    memset(&notification, 0, sizeof notification);
    notification.ttl_s = kNotificationTtlSeconds;
    notification.uid = words[0];
    notification.show_popup = 1;
    notification.icon_id = words[1];
    if (argc == 9) OV_LOGA("setting app icon id");
    notification.app_id = prv_text(argv[1]);
    notification.title = prv_text(argv[2]);
    notification.app_name = prv_text(argv[3]);
    notification.message = prv_text(argv[4]);
    notification.sender = prv_text(argv[5]);
    notification.positive_action_text = prv_text(argv[6]);
    uint32_t record_id = 0;
    Ovsys_Mftest_ReportStatus(Ov_Switchboard_CreateLocalRecord(&notification, &record_id));
    return 0;
}

int prv_rand_notif(int, char **argv) {
    static const uint32_t kIcons[] = {178, 133, 132, 131, 130, 137, 136, 135, 134, 177, 176, 139,
                                      138, 173, 172, 165, 170, 174, 175, 171, 158, 146, 147, 144};
    static const char *const kWords[] = {
        "the",
        "quick",
        "brown",
        "fox",
        "jumped",
        "over",
        "the",
        "corbomite",
        "something",
        "on",
        "the",
        "wing",
        "\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x9F\x98\x82\xF0\x9F\x98\x83\xF0\x9F\x98\x84"
        "\xF0\x9F\x98\x85\xF0\x9F\x98\x86"};
    static const char *const kTitles[] = {"Test title", "Another test title",
                                          "A rather longer test title for the popup"};
    static const char *const kSenders[] = {"Ada Tester", "Bob Builder", "Chloe Checker",
                                           "Dev Null"};
    uint32_t count = 0;
    if (!prv_numbers(argv, 1, 1, &count, kMaxRandomNotifications)) return 0;
    eOvStatus status = kov_ok;
    for (uint32_t n = 0; n < count && status == kov_ok; n++) {
        OvSwbAncsNotification notification;
        memset(&notification, 0, sizeof notification);
        notification.ttl_s = kNotificationTtlSeconds;
        notification.uid = (uint32_t)rand();
        notification.show_popup = 1;
        notification.icon_id = kIcons[rand() % 24];
        notification.app_id = prv_text("com.orvek.testyourstuff");
        char body[kRandomBodySize] = {0};
        size_t target = (size_t)(rand() % kRandomBodyMax);
        int last = 0;
        while (strlen(body) < target) {
            last = rand();
            const char *word = kWords[last % 13];
            if (strlen(body) + strlen(word) + 2 >= sizeof body) break;
            strcat(body, word);
            strcat(body, " ");
        }
        if (last % 2) notification.title = prv_text(kTitles[rand() % 3]);
        notification.message = prv_text(body);
        if (rand() % 2 == 0) notification.message = prv_text("");
        notification.app_name = prv_text("");
        notification.positive_action_text = prv_text("");
        notification.sender = prv_text(kSenders[rand() % 4]);
        uint32_t record_id = 0;
        status = Ov_Switchboard_CreateLocalRecord(&notification, &record_id);
    }
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

const sOvMftestCmd s_refcount_table[] = {
    {"list", "List all records", prv_refcount_list, 0x00},
    {"inc", "Increase refcount", prv_refcount_inc, 0x22},
    {"dec", "Decrease refcount", prv_refcount_dec, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_refcount_menu, s_refcount_table)

const sOvMftestCmd s_rs_table[] = {
    {"create", "Create a record", prv_rs_create, 0x22},
    {"delete", "Delete a record", prv_rs_delete, 0x22},
    {"deleteall", "Delete all records", prv_rs_deleteall, 0x00},
    {"append", "Append a record", prv_rs_append, 0x33},
    {"save", "Save a record", prv_rs_save, 0x22},
    {"ts", "Update record timestamp", prv_rs_ts, 0x22},
    {"decode", "Decode a record <record_id>", prv_rs_decode, 0x22},
    {"refcount", "Refcount commands", prv_refcount_menu, 0x00},
    {"cleanup", "Cleanup the recordstore", prv_rs_cleanup, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_rs_menu, s_rs_table)

const sOvMftestCmd s_sch_table[] = {
    {"rsc", "Notifies record store changed", prv_sch_rsc, 0x33},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_sch_menu, s_sch_table)

const sOvMftestCmd s_cache_table[] = {
    {"list", "List caches in use", prv_cache_list, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_cache_menu, s_cache_table)

const sOvMftestCmd s_da_table[] = {
    {"cache", "cache commands", prv_cache_menu, 0x00},
    {"enum_records", "Enumerate record ids [section_type_filters]", prv_enum_records, 0x21},
    {"enum_sections", "Enumerate section ids", prv_enum_sections, 0x00},
    {"section", "Get details for a specified <section id>", prv_section, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_da_menu, s_da_table)

const sOvMftestCmd s_ancs_table[] = {
    {"install_call", "Create and install a new ANCS incoming call popup <sender> <uid>",
     prv_install_call, 0x33},
    {"install_notif",
     "Create and install a new ANCS notification popup<app_id> <title> <app_name> <message> "
     "<sender> <action_text> <uid> <icon_id>",
     prv_install_notif, 0x98},
    {"rand_notif", "Create and install random ANCS notifications <num>", prv_rand_notif, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
OV_MFTEST_SUBMENU(prv_ancs_menu, s_ancs_table)

} // namespace

const sOvMftestCmd ovsys_mfgSwbCmdTable[] = {
    {"annotdump", "Print all the annots", prv_annotdump, 0x00},
    {"version", "Prints notification version", prv_version, 0x00},
    {"rs", "Record store commands", prv_rs_menu, 0x00},
    {"sch", "Scheduler commands", prv_sch_menu, 0x00},
    {"send_ancs", "Sends input string as ANCS data <data>", prv_send_ancs, 0x22},
    {"send_reply", "Sends input string as Notif2.0 Reply <data>", prv_send_reply, 0x22},
    {"da", "Data access commands", prv_da_menu, 0x00},
    {"ancs", "ANCS specific record commands", prv_ancs_menu, 0x00},
    {"send_text_reply", "Send input string as device generated text reply", prv_send_text_reply,
     0x00},
    {nullptr, nullptr, nullptr, 0},
};
