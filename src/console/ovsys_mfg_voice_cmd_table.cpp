// Console commands of the simulated dictation and voice assistant: switch the overrides on,
// set their state, error and answers, and assemble custom assistant responses.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "host/sim/ov_sim_dictation.h"
#include "host/sim/ov_sim_dictation_override.h"
#include "host/sim/ov_sim_voice_assistant_fake.h"
#include "host/sim/ov_sim_voice_assistant_override.h"
#include "popups/popup_media_init.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr int32_t kDictationStates = 6;
constexpr int32_t kDictationErrors = 7;
constexpr size_t kResponseMax = 500;
constexpr size_t kUsageSize = 100;
constexpr uint32_t kWeatherCard = 4;

const char *const kVaStates[] = {
    "Idle",
    "Ready to listen",
    "Listenting but no speech detected",
    "Listening and speech detected.",
    "Stopped listening. Waiting for response.",
    "Response received.",
};
constexpr uint32_t kVaStateCount = sizeof kVaStates / sizeof kVaStates[0];

struct sPrvVaError {
    uint32_t value;
    const char *name;
};
const sPrvVaError kVaErrors[] = {
    {1, "General error"}, {2, "Voice disabled"}, {3, "Comms error"}, {4, "Timeout error"}};
constexpr uint32_t kVaErrorCount = sizeof kVaErrors / sizeof kVaErrors[0];

struct sPrvVaResponse {
    const char *name;
    eOvStatus (*send)();
};
const sPrvVaResponse kVaResponses[] = {
    {"closed caption", Ov_Voice_AssistantOverride_Response_Closed_Caption},
    {"continuation", Ov_Voice_AssistantOverride_Response_Continuation},
    {"default display card", Ov_Voice_AssistantOverride_Response_Default_Display_Card},
    {"list display card", Ov_Voice_AssistantOverride_Response_List_Display_Card},
    {"weather display card", nullptr},
    {"set 10 second timer", Ov_Voice_AssistantOverride_Response_Set_Timer},
    {"delete 10 second timer", Ov_Voice_AssistantOverride_Response_Delete_Timer},
    {"delete all alerts", Ov_Voice_AssistantOverride_Response_Delete_Alerts},
    {"no internet error", Ov_Voice_AssistantOverride_Response_No_Internet_Error},
    {"unsupported media error", Ov_Voice_AssistantOverride_Response_Unsupported_Media_Error},
    {"missing response error", Ov_Voice_AssistantOverride_Response_Missing_Response_Error},
    {"closed caption with standard view",
     Ov_Voice_AssistantOverride_Response_Closed_Caption_Standard_View},
};
constexpr uint32_t kVaResponseCount = sizeof kVaResponses / sizeof kVaResponses[0];

// "<command> <pattern>" as the USAGE record.
void prv_usage(const char *format, const char *command) {
    char usage[kUsageSize];
    snprintf(usage, sizeof usage, format, command);
    Ovsys_MftestData_PrintRecord(1, "USAGE", kOvMftestText, usage);
}

// -- dictation

int prv_dict_get(int, char **) {
    bool enabled = Ov_DictationOverride_IsEnabled();
    int32_t error = 0;
    int32_t state = enabled ? Ov_DictationOverride_GetState(&error) : Ov_Dictation_GetState(&error);
    Ovsys_MftestData_ReportRecord(0, 3, "override", kOvMftestU8, (uint32_t)enabled, "state",
                                  kOvMftestText, Ov_Dictation_StateName(state), "error",
                                  kOvMftestText, Ov_Dictation_ErrorName(error));
    return 0;
}

int prv_dict_set_override(int argc, char **argv) {
    if (argc != 2 || (strcmp(argv[1], "0") != 0 && strcmp(argv[1], "1") != 0)) {
        OV_LOGA("Usage: override set_override <0, 1>");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ov_DictationOverride_SetEnabled(argv[1][0] == '1');
    return prv_dict_get(argc, argv);
}

int prv_dict_set_state(int argc, char **argv) {
    int64_t state = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, kDictationStates - 1, &state)) {
        OV_LOGA("Usage: override set_state <state>");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ov_DictationOverride_SetState((int32_t)state);
    return prv_dict_get(argc, argv);
}

int prv_dict_set_error(int argc, char **argv) {
    int64_t error = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, kDictationErrors - 1, &error)) {
        OV_LOGA("Usage: override set_state <state>");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    Ov_DictationOverride_SetError((int32_t)error);
    return prv_dict_get(argc, argv);
}

int prv_dict_set_response(int argc, char **argv) {
    if (argc != 2) {
        OV_LOGA("Usage: override set_response \"response\"");
        Ovsys_Mftest_ReportFail(3);
        return 0;
    }
    char text[kResponseMax + 1];
    snprintf(text, sizeof text, "%s", argv[1]);
    Ov_DictationOverride_SetResponse(text);
    Ovsys_Mftest_ReportPass();
    return 0;
}

// -- voice assistant

int prv_va_open(int, char **) {
    Ovgui_Popups_DebugShowVoiceAssistant();
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_va_state(int argc, char **argv) {
    int64_t index = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, kVaStateCount - 1, &index)) {
        prv_usage("%s <state_idx>", argv[0]);
        for (uint32_t i = 0; i < kVaStateCount; i++) {
            Ovsys_MftestData_PrintRecord(2, "state_idx", kOvMftestU8, i, "name", kOvMftestText,
                                         kVaStates[i]);
        }
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ov_Voice_AssistantOverride_SetState((uint32_t)index);
    Ov_Voice_AssistantOverride_SetError(0);
    Ovsys_Mftest_ReportStatus(Ov_Voice_AssistantOverride_NotifyClient());
    return 0;
}

int prv_va_error(int argc, char **argv) {
    int64_t index = 0;
    if (argc != 2 || !Ovsys_MftestTable_ReadNumber(argv[1], 0, kVaErrorCount - 1, &index)) {
        prv_usage("%s <error_idx>", argv[0]);
        for (uint32_t i = 0; i < kVaErrorCount; i++) {
            Ovsys_MftestData_PrintRecord(2, "error_idx", kOvMftestU8, i, "name", kOvMftestText,
                                         kVaErrors[i].name);
        }
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ov_Voice_AssistantOverride_SetError(kVaErrors[index].value);
    Ovsys_Mftest_ReportStatus(Ov_Voice_AssistantOverride_NotifyClient());
    return 0;
}

int prv_va_respond(int argc, char **argv) {
    // The index is a byte; a larger number is refused, never cut to a smaller index.
    int64_t index = kVaResponseCount;
    if (argc >= 2 && !Ovsys_MftestTable_ReadNumber(argv[1], 0, UINT8_MAX, &index))
        index = kVaResponseCount;
    if (argc >= 2 && index == kWeatherCard) {
        if (argc != 3) {
            Ovsys_MftestData_PrintRecord(
                1, "USAGE", kOvMftestText,
                "For weather card set the condition index also: va respond 4 <index 0-11>");
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        uint32_t condition = 0;
        if (!Ovsys_MftestTable_ReadU32(argv[2], UINT32_MAX, &condition)) {
            Ovsys_Mftest_ReportFail(1);
            return 0;
        }
        Ovsys_Mftest_ReportStatus(
            Ov_Voice_AssistantOverride_Response_Weather_Display_Card(condition));
        return 0;
    }
    if (argc != 2 || index >= (int64_t)kVaResponseCount) {
        prv_usage("%s <response_idx>", argv[0]);
        for (uint32_t i = 0; i < kVaResponseCount; i++) {
            Ovsys_MftestData_PrintRecord(2, "response_idx", kOvMftestU8, i, "name", kOvMftestText,
                                         kVaResponses[i].name);
        }
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(kVaResponses[index].send());
    return 0;
}

int prv_build_caption(int argc, char **argv) {
    if (argc != 3) {
        prv_usage("%s <caption string> <token string>", argv[0]);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(FAKE_Voice_Assistant_Add_Caption(argv[1], argv[2]) ? 0 : 1);
    return 0;
}

int prv_build_text(int argc, char **argv, const char *pattern, bool (*add)(const char *)) {
    if (argc != 2) {
        prv_usage(pattern, argv[0]);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(add(argv[1]) ? 0 : 1);
    return 0;
}

#define PRV_BUILD_TEXT(function, pattern, add)                                                     \
    int function(int argc, char **argv) {                                                          \
        return prv_build_text(argc, argv, pattern, add);                                           \
    }

PRV_BUILD_TEXT(prv_ddc_title, "%s <default display card title>", FAKE_Voice_Assistant_Add_DdcTitle)
PRV_BUILD_TEXT(prv_ddc_sub, "%s <default display card subtitle>",
               FAKE_Voice_Assistant_Add_DdcSubtitle)
PRV_BUILD_TEXT(prv_ddc_body, "%s <default display card body>", FAKE_Voice_Assistant_Add_DdcBody)
PRV_BUILD_TEXT(prv_ldc_title, "%s <list display card title>", FAKE_Voice_Assistant_Add_LdcTitle)
PRV_BUILD_TEXT(prv_ldc_sub, "%s <list display card subtitle>", FAKE_Voice_Assistant_Add_LdcSubtitle)
PRV_BUILD_TEXT(prv_wdc_title, "%s <weather display card title>", FAKE_Voice_Assistant_Add_WdcTitle)
PRV_BUILD_TEXT(prv_wdc_sub, "%s <weather display card subtitle>",
               FAKE_Voice_Assistant_Add_WdcSubtitle)

int prv_ldc_item(int argc, char **argv) {
    if (argc != 3) {
        prv_usage("%s <left text> <right text>", argv[0]);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(FAKE_Voice_Assistant_Add_LdcItem(argv[1], argv[2]) ? 0 : 1);
    return 0;
}

int prv_dispatch(int argc, char **argv) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage(argv[0], 1);
        return 0;
    }
    Ovsys_Mftest_ReportStatus(FAKE_Voice_Assistant_Add_Dispatch() ? 0 : 1);
    return 0;
}

int prv_reinit(int argc, char **argv) {
    if (argc != 1) {
        Ovsys_Mftest_ReportUsage(argv[0], 1);
        return 0;
    }
    FAKE_Voice_Assistant_Reinit();
    Ovsys_Mftest_ReportPass();
    return 0;
}

const sOvMftestCmd s_build_table[] = {
    {"caption", "\tadd caption to response", prv_build_caption, 0x00},
    {"ddc/title", "\tadd title to default display card", prv_ddc_title, 0x00},
    {"ddc/sub", "\tadd subtitle to default display card", prv_ddc_sub, 0x00},
    {"ddc/body", "\tadd body to default display card", prv_ddc_body, 0x00},
    {"ldc/title", "\tadd title to list display card", prv_ldc_title, 0x00},
    {"ldc/sub", "\tadd subtitle to list display card", prv_ldc_sub, 0x00},
    {"ldc/item", "\tadd item to list display card", prv_ldc_item, 0x00},
    {"wdc/title", "\tadd title to weather display card", prv_wdc_title, 0x00},
    {"wdc/sub", "\tadd title to weather display card", prv_wdc_sub, 0x00},
    {"dispatch", "\tdispatch the response", prv_dispatch, 0x00},
    {"reinit", "\tclear the response", prv_reinit, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

OV_MFTEST_SUBMENU(prv_build_menu, s_build_table)
OV_MFTEST_HELP(prv_va_help, ovsys_mfgVaCmdTable)

} // namespace

const sOvMftestCmd ovsys_mfgDictCmdTable[] = {
    {"get", "\tGet current values", prv_dict_get, 0x00},
    {"set_override", "Set Override value", prv_dict_set_override, 0x00},
    {"set_state", "Set Override value", prv_dict_set_state, 0x00},
    {"set_error", "Set Error value", prv_dict_set_error, 0x00},
    {"set_response", "Set Response value", prv_dict_set_response, 0x00},
    {nullptr, nullptr, nullptr, 0},
};

const sOvMftestCmd ovsys_mfgVaCmdTable[] = {
    {"?", "\tprints this table", prv_va_help, 0x00},
    {"open", "\topen the Voice Assistant", prv_va_open, 0x00},
    {"state", "\tsend messages from (fake) voice subsystem", prv_va_state, 0x00},
    {"respond", "\tsend response from (fake) voice subsystem", prv_va_respond, 0x00},
    {"error", "\tsend error from (fake) voice subsystem", prv_va_error, 0x00},
    {"build", "\tsubcommands used to build a message for a fake response", prv_build_menu, 0x00},
    {nullptr, nullptr, nullptr, 0},
};
