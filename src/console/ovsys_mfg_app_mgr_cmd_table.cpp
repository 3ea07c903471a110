// Console commands of the installed-app database and the package manager: list, launch,
// install and delete apps, the sideloading policy, permissions and the apps' language.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "appmgmt/ov_app_bundle.h"
#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_pkg_mgr.h"
#include "console/ovsys_mftest_data_private.h"
#include "console/ovsys_mftest_table_util_private.h"
#include "console/ovsys_mftest_tables_private.h"
#include "gui/ov_gui_app_launcher.h"
#include "services/settings/ov_system_settings.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "util/ovutil_bits.h"
#include "util/ovutil_uuid.h"
#include "vos/ov_debug_log.h"

namespace {

const char *const kLocales[kUifwkLocaleCount] = {
    "ro_ro", "ru_ru", "ko_kr", "pt_br", "fr_fr", "zh_cn", "fi_fi", "id_id", "da_dk",
    "zh_tw", "it_it", "sv_se", "no_no", "ja_jp", "nl_nl", "en_us", "de_de", "es_es"};

// Decimal separator, group separator and group size by locale.
struct sPrvNumberFormat {
    const char *locale;
    uint32_t decimal, group;
    uint16_t size;
};
const sPrvNumberFormat kNumberFormats[] = {
    {"en_us", 4, 3, 3}, {"zh_cn", 4, 3, 3}, {"ja_jp", 4, 3, 3}, {"ko_kr", 4, 3, 3},
    {"zh_tw", 4, 3, 3}, {"fr_fr", 3, 1, 3}, {"de_de", 3, 1, 3}, {"sv_se", 3, 1, 3},
    {"fi_fi", 3, 1, 3}, {"no_no", 3, 1, 3}, {"it_it", 3, 4, 3}, {"es_es", 3, 4, 3},
    {"nl_nl", 3, 4, 3}, {"da_dk", 3, 4, 3}, {"ru_ru", 3, 4, 3}, {"ro_ro", 3, 4, 3},
    {"id_id", 3, 4, 3}, {"pt_br", 3, 4, 3},
};

constexpr uint32_t kLaunchAnimation = 2;
constexpr uint32_t kClientConsole = 255;
constexpr uint32_t kApiEntries = 20;
constexpr uint32_t kFirstSystemId = 112;
constexpr uint32_t kLastAppId = 127;

// "ll_cc" packed as four letters, the first in the high byte.
uint32_t prv_pack_locale(const char *text) {
    return ((uint32_t)(uint8_t)text[0] << 24) | ((uint32_t)(uint8_t)text[1] << 16) |
           ((uint32_t)(uint8_t)text[3] << 8) | (uint32_t)(uint8_t)text[4];
}

void prv_locale_text(uint32_t code, char *text /* 6 bytes */) {
    text[0] = (char)(code >> 24);
    text[1] = (char)(code >> 16);
    text[2] = '_';
    text[3] = (char)(code >> 8);
    text[4] = (char)code;
    text[5] = '\0';
}

bool prv_current_locale(char *text) {
    uint32_t code = 0;
    if (OvSystemSettings_Get(kov_system_setting_locale, &code, sizeof code) != kov_ok) {
        return false;
    }
    prv_locale_text(code, text);
    for (int i = 0; i < 5; i++) {
        if (i != 2 && !isalpha((unsigned char)text[i])) return false;
    }
    return true;
}

void prv_print_locale_list() {
    OV_LOGI("Please use an offset from the list below.");
    OV_LOGI("Use 'locale [locale_offset]' to set to new language:");
    for (uint32_t i = 0; i < kUifwkLocaleCount; i++) OV_LOGI("  %d: %.5s", (int)i, kLocales[i]);
}

int prv_clear(int, char **) {
    Ovsys_Mftest_ReportStatus(Ovsys_PkgMgr_ClearAllResults() == kov_ok ? 0 : 3);
    return 0;
}

int prv_get_locale(int, char **) {
    char text[6];
    if (!prv_current_locale(text)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    OV_LOGI("Current LOCALE: '%s'", text);
    Ovsys_MftestData_PrintRecord(1, "locale", kOvMftestText, text);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_locale(int argc, char **argv) {
    char previous[6];
    if (prv_current_locale(previous)) {
        OV_LOGI("Previous apps LOCALE: '%s'", previous);
    } else {
        OV_LOGI("Unrecognized previous locale");
    }
    if (argc < 2) {
        OV_LOGE("Parameter <locale id> or <locale name> missing!");
        prv_print_locale_list();
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    const char *word = argv[1];
    char *end = nullptr;
    (void)strtoul(word, &end, 0);
    uint64_t offset = kUifwkLocaleCount;
    bool have_locale = true;
    if (end != word && *end == '\0') {
        // A number that does not fit reads as out of range, never as a wrapped offset.
        if (!Ovsys_MftestTable_ReadUnsigned(word, UINT64_MAX, &offset, kOvMftestBaseC))
            offset = kUifwkLocaleCount;
    } else {
        if (strlen(word) == 5 && word[2] == '_') {
            char code[6] = {word[0],
                            word[1],
                            '_',
                            (char)tolower((unsigned char)word[3]),
                            (char)tolower((unsigned char)word[4]),
                            '\0'};
            offset = kUifwkLocaleCount;
            for (uint32_t i = 0; i < kUifwkLocaleCount; i++) {
                if (strcmp(kLocales[i], code) == 0) offset = i;
            }
        } else {
            OV_LOGE("Error parsing locale!");
            have_locale = false;
        }
    }
    if (have_locale && offset >= kUifwkLocaleCount) {
        OV_LOGE("New locale out of range or not found!");
        have_locale = false;
    }
    if (!have_locale) {
        prv_print_locale_list();
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    const char *locale = kLocales[offset];
    OV_LOGI("LOCALE: '%s'", locale);
    uint32_t code = prv_pack_locale(locale);
    if (OvSystemSettings_Put(kov_system_setting_locale, &code, sizeof code) != kov_ok) {
        OV_LOGE("Unrecognized locale");
        Ovsys_Mftest_ReportFail(6);
        return 0;
    }
    const sPrvNumberFormat *format = nullptr;
    for (const sPrvNumberFormat &row : kNumberFormats) {
        if (strcmp(row.locale, locale) == 0) format = &row;
    }
    if (!format) {
        OV_LOGE("Failed to set decimal and group separators and group size. Locale settings not "
                "found!");
        Ovsys_Mftest_ReportFail(5);
        return 0;
    }
    bool written = true;
    if (OvSystemSettings_Put(kov_system_setting_decimalSeparator, &format->decimal,
                             sizeof format->decimal) != kov_ok) {
        OV_LOGE("OvSystemSettings_Put(kov_system_setting_decimalSeparator, ...)");
        written = false;
    }
    if (OvSystemSettings_Put(kov_system_setting_groupSeparator, &format->group,
                             sizeof format->group) != kov_ok) {
        OV_LOGE("OvSystemSettings_Put(kov_system_setting_groupSeparator, ...)");
        written = false;
    }
    if (OvSystemSettings_Put(kov_system_setting_groupSize, &format->size, sizeof format->size) !=
        kov_ok) {
        OV_LOGE("OvSystemSettings_Put(kov_system_setting_groupSize, ...)");
        written = false;
    }
    if (!written) {
        Ovsys_Mftest_ReportFail(4);
        return 0;
    }
    OV_LOGI("Also changed decimal, group separators and group size.");
    Ovsys_Mftest_ReportPass();
    return 0;
}

struct sPrvListContext {
    bool perms;
};

eOvStatus prv_list_app(const OvsysAppInfo *info, void *user_data) {
    const sPrvListContext *context = static_cast<const sPrvListContext *>(user_data);
    if (Ov_AppId_IsSystem(info->app_id)) return kov_ok;
    char uuid[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&info->uuid, uuid);
    Ovsys_Mftest_Printf("App: %s Display Name: %s Local ID: %d Ver %d.%d.%d Build Id: %llx Size: "
                        "%d Global ID: %s App Type: %d",
                        info->name, info->display_name, (int)info->app_id, info->version.major,
                        info->version.minor, info->version.patch,
                        (unsigned long long)info->build_id, 0, uuid, info->app_type);
    if (info->sideloaded) {
        Ovsys_Mftest_Printf(" (Sideloaded)");
    } else if (info->builtin) {
        Ovsys_Mftest_Printf(" (Builtin App)");
    } else {
        Ovsys_Mftest_Printf(" (Module) ");
        for (uint32_t i = 0; i < kApiEntries; i++) {
            OvAppApiEntry entry;
            if (Ovsys_Appmgr_GetApiEntry(info->app_id, i, &entry) != kov_ok) break;
            Ovsys_Mftest_Printf(" API: id[%d] %d.%d.%d", entry.bytes[0], entry.bytes[1],
                                entry.bytes[2], entry.bytes[3]);
        }
    }
    if (context->perms && info->permissions.version != 0) {
        Ovsys_Mftest_Printf(" Permissions: version[%d], mask: ", (int)info->permissions.version);
        Ov_DebugLog_PrintHexBytes(&info->permissions.bits, sizeof info->permissions.bits);
    }
    Ovsys_Mftest_Printf("\r\n");
    return kov_ok;
}

void prv_print_results(const char *title, bool staged) {
    OvInstallResultEntry entries[kOvInstallResultEntries];
    uint32_t count = kOvInstallResultEntries;
    eOvStatus listed = staged ? Ovsys_PkgMgr_ListStaged(kOvInstallSiteBundle, entries, &count)
                              : Ovsys_PkgMgr_ListFailed(kOvInstallSiteBundle, entries, &count);
    if (listed != kov_ok) count = 0;
    Ovsys_Mftest_Printf("%s\r\n", title);
    for (uint32_t i = 0; i < count && i < kOvInstallResultEntries; i++) {
        char uuid[kOvUuidTextSize];
        OvUtil_Uuid_ToString(&entries[i].uuid, uuid);
        Ovsys_Mftest_Printf("  Global ID: %s BuildId: %llx\r\n\r\n", uuid,
                            (unsigned long long)entries[i].build_id);
    }
    Ovsys_Mftest_Printf("\r\n");
}

int prv_list(int argc, char **argv) {
    sPrvListContext context = {argc >= 2 && strcasecmp(argv[1], "perms") == 0};
    eOvStatus walked = Ovsys_Appmgr_ForEachInstalledApp(prv_list_app, &context);
    if (walked != kov_ok) Ovsys_Mftest_ReportFail((int16_t)walked);
    Ovsys_Appmgr_Lock();
    tOvUtilBits128 pending;
    bool any = false;
    if (Ovsys_Appmgr_GetPendingApps(&pending) == kov_ok) {
        for (uint32_t id = 1; id < kLastAppId; id++) {
            if (!OvUtil_Bits128_Test(&pending, id)) continue;
            Ovsys_Mftest_Printf("Incomplete install for app id: %u\r\n", id);
            any = true;
        }
    }
    if (!any) Ovsys_Mftest_Printf("No partially installed apps found.\r\n");
    prv_print_results("Staged/Installing apps:", true);
    prv_print_results("Failed installs:", false);
    Ovsys_Appmgr_Unlock();
    if (!context.perms) OV_LOGA("Type 'list perms' to show permissions");
    // A failed walk has been reported already; a second record would contradict it.
    if (walked == kov_ok) Ovsys_Mftest_ReportPass();
    return 0;
}

eOvStatus prv_plist_app(const OvsysAppInfo *info, void *) {
    if (Ov_AppId_IsSystem(info->app_id)) return kov_ok;
    char uuid[kOvUuidTextSize], version[24], build[24];
    OvUtil_Uuid_ToString(&info->uuid, uuid);
    snprintf(version, sizeof version, "%u.%u.%u", info->version.major, info->version.minor,
             info->version.patch);
    snprintf(build, sizeof build, "%llx", (unsigned long long)info->build_id);
    Ovsys_MftestData_PrintRecord(8, "name", kOvMftestText, info->name, "d_name", kOvMftestText,
                                 info->display_name, "L_id", kOvMftestU32, info->app_id, "v",
                                 kOvMftestText, version, "build_id", kOvMftestText, build, "size",
                                 kOvMftestU32, 0u, "G_id", kOvMftestText, uuid, "type", kOvMftestU8,
                                 (uint32_t)info->app_type);
    return kov_ok;
}

int prv_plist(int, char **) {
    Ovsys_Mftest_ReportStatus(Ovsys_Appmgr_ForEachInstalledApp(prv_plist_app, nullptr));
    return 0;
}

int prv_launch(int argc, char **argv) {
    uint32_t app_id = 0;
    OvUuid uuid;
    memset(&uuid, 0, sizeof uuid);
    eOvStatus status;
    if (argc >= 3 && argv[2][0] == 'g') {
        status = OvUtil_Uuid_FromString(argv[1], &uuid)
                     ? Ovsys_Appmgr_GetLocalIdByUuid(&uuid, &app_id)
                     : kov_invalid_param;
    } else {
        status = Ovsys_MftestTable_ReadU32(argv[1], UINT16_MAX, &app_id)
                     ? Ovsys_Appmgr_GetAppUuid(app_id, &uuid)
                     : kov_invalid_param;
    }
    if (status != kov_ok) {
        Ovsys_Mftest_Printf("Failed to lookup local id, error=%d\r\n", (int)status);
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    char text[kOvUuidTextSize];
    OvUtil_Uuid_ToString(&uuid, text);
    Ovsys_Mftest_Printf("Launching app with local id %d [%s]\r\n", (int)app_id, text);
    const char *const *parameters = argc == 4 ? argv + 3 : nullptr;
    status = Ov_Gui_Launcher_LaunchInFront(app_id, kOvLaunchSourceSwitcher, kLaunchAnimation,
                                           parameters, kOvExitReasonRequested, true);
    if (status != kov_ok) Ovsys_Mftest_Printf("Failed to launch app, error=%d\r\n", (int)status);
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

// The sideloading policy word; false (and the FAIL printed) when it cannot be read.
bool prv_read_sideload(uint16_t *flags) {
    eOvStatus status = Ovsys_Appmgr_GetSideloadFlags(flags);
    if (status == kov_ok) return true;
    Ovsys_Mftest_Printf("Failed to read app manager config.\r\n");
    Ovsys_Mftest_ReportFail((int16_t)status);
    return false;
}

// The sideloading policy word: read, change one bit, write. A failed read stops the command so
// that a word that was never read is not written back.
int prv_set_sideload(const char *word, uint16_t bit, const char *expected) {
    uint16_t flags = 0;
    if (!prv_read_sideload(&flags)) return 0;
    if (strcasecmp(word, "enable") == 0) {
        flags |= bit;
    } else if (strcasecmp(word, "disable") == 0) {
        flags &= (uint16_t)~bit;
    } else {
        Ovsys_Mftest_Printf("%s", expected);
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    eOvStatus status = Ovsys_Appmgr_SetSideloadFlags(flags);
    if (status != kov_ok) Ovsys_Mftest_Printf("Failed to write app manager config.\r\n");
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_set_sideload_ov_apps(int, char **argv) {
    return prv_set_sideload(argv[1], kOvSideloadOtherTypes,
                            "expected: sideload_ov_apps <enable|disable>\r\n");
}

int prv_set_sideload_aod(int, char **argv) {
    return prv_set_sideload(argv[1], kOvSideloadAod, "expected: sideload_aod <enable|disable>\r\n");
}

int prv_get_sideload(uint16_t bit, const char *enabled, const char *disabled) {
    uint16_t flags = 0;
    if (!prv_read_sideload(&flags)) return 0;
    Ovsys_Mftest_Printf("%s\r\n", (flags & bit) ? enabled : disabled);
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_get_sideload_ov_apps(int, char **) {
    return prv_get_sideload(kOvSideloadOtherTypes, "Sideloading Orvek apps is enabled",
                            "Sideloading Orvek apps is disabled");
}

int prv_get_sideload_aod(int, char **) {
    return prv_get_sideload(kOvSideloadAod, "Sideloading AOD apps/clocks is enabled",
                            "Sideloading AOD apps/clock is disabled");
}

// Installed and not built in, under the app manager's lock.
bool prv_removable(uint32_t app_id, bool *out_installed) {
    Ovsys_Appmgr_Lock();
    tOvUtilBits128 installed;
    bool is_installed = Ovsys_Appmgr_GetInstalledApps(&installed) == kov_ok &&
                        OvUtil_Bits128_Test(&installed, app_id);
    uint8_t builtin = 1;
    if (is_installed) Ovsys_Appmgr_IsBuiltin(app_id, &builtin);
    Ovsys_Appmgr_Unlock();
    if (out_installed) *out_installed = is_installed;
    return is_installed && !builtin;
}

int prv_delete(int, char **argv) {
    // A local id is one byte: a larger number is refused, never cut to another app's id.
    uint32_t app_id = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], UINT8_MAX, &app_id, kOvMftestBaseC) || app_id == 0 ||
        app_id >= kFirstSystemId) {
        Ovsys_Mftest_Printf("App must be a valid local app id\r\n");
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    if (!prv_removable(app_id, nullptr)) {
        Ovsys_Mftest_Printf("Cannot remove app id %u\r\n", app_id);
        Ovsys_Mftest_ReportFail(2);
        return 0;
    }
    eOvStatus status = Ovsys_Appmgr_RemoveApp(app_id);
    if (status != kov_ok) Ovsys_Mftest_Printf("Error while removing app: %d\r\n", (int)status);
    Ovsys_Mftest_Printf("Application %s deleted.\r\n", argv[1]);
    Ovsys_Appmgr_NotifyAppListChanged();
    Ovsys_Mftest_ReportStatus(status);
    return 0;
}

int prv_deleteall(int, char **) {
    Ovsys_Appmgr_Lock();
    uint32_t count = 0;
    eOvStatus counted = Ovsys_Appmgr_GetNonBuiltinAppCount(&count);
    uint32_t first = 0;
    eOvStatus found =
        counted == kov_ok && count > 0 ? Ovsys_Appmgr_GetFirstRegisteredApp(&first) : kov_ok;
    Ovsys_Appmgr_Unlock();
    if (counted == kov_ok && count == 0) {
        Ovsys_Mftest_Printf("No apps are installed.\r\n");
        Ovsys_Mftest_ReportFail((int16_t)kOvAppmgrNotInstalled);
        return 0;
    }
    if (counted != kov_ok || found != kov_ok) {
        eOvStatus error = counted != kov_ok ? counted : found;
        Ovsys_Mftest_Printf("App manager API failure: %d\r\n", (int)error);
        Ovsys_Mftest_ReportFail((int16_t)error);
        return 0;
    }
    uint32_t removed = 0;
    eOvStatus last_error = kov_ok;
    for (uint32_t id = first; id < kLastAppId; id++) {
        if (!prv_removable(id, nullptr)) continue;
        Ovsys_Mftest_Printf("Removing app_id: %u\r\n", id);
        eOvStatus status = Ovsys_Appmgr_RemoveApp(id);
        if (status != kov_ok) {
            Ovsys_Mftest_Printf("Error while removing app.\r\n");
            last_error = status;
        } else {
            removed++;
        }
    }
    Ovsys_Mftest_Printf("Done! Removed %u apps.\r\n", removed);
    Ovsys_Appmgr_NotifyAppListChanged();
    Ovsys_Mftest_ReportStatus(last_error);
    return 0;
}

int prv_perms(int, char **argv) {
    uint32_t app = 0, perm = 0;
    if (!Ovsys_MftestTable_ReadU32(argv[1], UINT16_MAX, &app) ||
        !Ovsys_MftestTable_ReadU32(argv[2], INT32_MAX, &perm)) {
        Ovsys_Mftest_ReportFail(1);
        return 0;
    }
    bool granted = app > 0 && Ovsys_Appmgr_AppHasPermission(app, perm);
    Ovsys_Mftest_Printf("Appid %u use of permission_id %u is %s\r\n", app, perm,
                        granted ? "granted" : "not granted");
    Ovsys_Mftest_ReportPass();
    return 0;
}

int prv_install(int, char **argv) {
    OvAppBundle bundle;
    memset(&bundle, 0, sizeof bundle);
    eOvStatus status = Ov_AppBundle_Open(argv[1], &bundle);
    if (status != kov_ok) {
        Ovsys_Mftest_Printf("Failed to read bundle <%s>.\r\n", argv[1]);
        Ovsys_Mftest_ReportFail((int16_t)status);
        return 0;
    }
    status = Ovsys_PkgMgr_InstallBundle(&bundle, Ovsys_PkgMgr_AppBundleType(), kClientConsole);
    Ov_AppBundle_Close(&bundle);
    if (status != kov_ok) Ovsys_Mftest_Printf("Failed to install bundle.\r\n");
    Ovsys_Mftest_ReportStatus(status);
    Ovsys_PkgMgr_EmptyDiscarded();
    return 0;
}

} // namespace

const sOvMftestCmd ovsys_mfgAppMgrCmdTable[] = {
    {"clear", "removed failed installs from the log", prv_clear, 0x00},
    {"locale", "select a language for apps", prv_locale, 0x00},
    {"get_locale", "print language for apps", prv_get_locale, 0x00},
    {"list", "Lists installed apps", prv_list, 0x00},
    {"plist", "Pretty Print lists of installed apps", prv_plist, 0x00},
    {"launch",
     "<id> [l/g] [param] Launch app by specified app ID (local or global, default: local) and "
     "pass parameter if given",
     prv_launch, 0x42},
    {"set_sideload_ov_apps", "<enable/disable> Sets whether or not Orvek apps can be sideloaded",
     prv_set_sideload_ov_apps, 0x22},
    {"get_sideload_ov_apps", "Prints whether or not Orvik apps can be sideloaded",
     prv_get_sideload_ov_apps, 0x00},
    {"set_sideload_aod", "<enable/disable> Sets whether or not AOD apps/clocks can be sideloaded",
     prv_set_sideload_aod, 0x22},
    {"get_sideload_aod", "Prints whether or not AOD apps/clocks can be sideloaded",
     prv_get_sideload_aod, 0x11},
    {"delete", "<local_app_id> Delete an app from the database", prv_delete, 0x22},
    {"deleteall", "Delete all apps from the database", prv_deleteall, 0x00},
    {"perms", "<app_id> <perm_id> Querry permissions for app", prv_perms, 0x33},
    {"install", "<bundle_path> Install an app from a bundle", prv_install, 0x22},
    {nullptr, nullptr, nullptr, 0},
};
