// App manager: the conversion of an app's display names from the old fixed layout (a locale
// mask and packed name records) to the locale list and the signed display-name list, with store
// 122 as the backup that makes an interrupted conversion start again from the old data.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "appmgmt/ovsys_app_mgr.h"
#include "appmgmt/ovsys_app_mgr_private.h"
#include "host/ov_kv.h"
#include "services/settings/ov_system_settings.h"
#include "vos/ov_assert.h"
#include "vos/ov_debug_log.h"

namespace {

constexpr OvKvStoreId kBackupStoreId = 122;
constexpr uint16_t kFirstNameKey = kOvAppPropLocales; // keys 14 to 17 make the old layout
constexpr uint16_t kLastNameKey = kOvAppPropOldLayout;
constexpr uint16_t kFirstNameRecord = kOvAppPropDisplayNameHeader;
constexpr uint32_t kOldLocaleCount = 11;
constexpr uint32_t kOldNameSize = 32;
constexpr uint32_t kOldNamesPerRecord = 4;
constexpr uint16_t kLocaleSetting = 1;

// The locales of the old layout by bit.
const char *const kOldLocales[kOldLocaleCount] = {"en_us", "fr_fr", "it_it", "de_de",
                                                  "es_es", "zh_cn", "ja_jp", "ko_kr",
                                                  "sv_se", "nl_nl", "zh_tw"};

OvLocaleCode prv_old_code(uint32_t index) {
    const char *text = kOldLocales[index];
    return ((OvLocaleCode)(uint8_t)text[0] << 24) | ((OvLocaleCode)(uint8_t)text[1] << 16) |
           ((OvLocaleCode)(uint8_t)text[3] << 8) | (OvLocaleCode)(uint8_t)text[4];
}

void prv_report(const char *func, const char *expr) {
    ASSERT_Log(kOvAppmgrAssertType, OV_HERE(), __FILE__, __LINE__, func, expr);
}

// Copies one key of the app between stores; a key the source does not have is deleted from the
// target, so that the copy is exact.
void _copyKey(uint32_t app_id, uint16_t property, int32_t source, int32_t target) {
    uint8_t record[kOvKvSlotSize];
    uint16_t length = 0;
    uint16_t key = Ovsys_Appmgr_Key(app_id, property);
    uint32_t status = Ov_Kv_Read(source, key, sizeof record, &length, record);
    if (status == kOvAppmgrPropertyMissing) {
        Ov_Kv_Delete(target, key);
        return;
    }
    if (status != kov_ok && status != kOvAppmgrMoreData) {
        prv_report("_copyKey", "false");
        return;
    }
    if (Ov_Kv_Write(target, key, length, record) != kov_ok)
        prv_report("_copyKey", "kov_ok == status");
}

void _deleteKey(uint32_t app_id, int32_t store, uint16_t property) {
    if (Ov_Kv_Delete(store, Ovsys_Appmgr_Key(app_id, property)) != kov_ok)
        prv_report("_deleteKey", "kov_ok == status");
}

void prv_copy_name_keys(uint32_t app_id, int32_t source, int32_t target) {
    for (uint16_t property = kFirstNameKey; property <= kLastNameKey; property++)
        _copyKey(app_id, property, source, target);
}

// The mask of old locales that have a name: the app's stored mask (only en_us when it has
// none), or for built-in apps and system ids the current system locale alone.
bool prv_old_mask(uint32_t app_id, uint32_t *out_mask) {
    uint8_t builtin = 0;
    bool system_id = Ov_AppId_IsSystem(app_id);
    if (!system_id && Ovsys_Appmgr_IsBuiltin(app_id, &builtin) != kov_ok) return false;
    if (!system_id && !builtin) {
        uint32_t mask = 0;
        uint16_t got = 0;
        uint32_t status =
            Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(app_id, kOvAppPropLocales),
                       sizeof mask, &got, &mask);
        *out_mask =
            (status == kov_ok || status == kOvAppmgrMoreData) && got == sizeof mask ? mask : 1;
        return true;
    }
    OvLocaleCode locale = kOvLocaleEnUs;
    if (OvSystemSettings_Get(kLocaleSetting, &locale, sizeof locale) != kov_ok)
        locale = kOvLocaleEnUs;
    *out_mask = 1u << Ovsys_Appmgr_OldLocaleIndex(locale);
    return true;
}

eOvStatus _migrateToVersion1(uint32_t app_id) {
    int32_t backup = 0;
    if (Ov_Kv_Open(kBackupStoreId, &backup) != kov_ok)
        OV_APPMGR_FATAL("store 122 cannot be opened");
    int32_t store = Ovsys_Appmgr_GetKvStore();
    uint8_t probe[2];
    uint16_t got = 0;
    uint32_t held =
        Ov_Kv_Read(backup, Ovsys_Appmgr_Key(app_id, kLastNameKey), sizeof probe, &got, probe);
    // A backup left by an interrupted conversion holds the old data: start again from it.
    if (held == kov_ok || held == kOvAppmgrMoreData) Ovsys_Appmgr_RestoreNameKeys(backup, app_id);
    Ovsys_Appmgr_BackupNameKeys(backup, app_id);
    // Key 17 of the backup marks a conversion under way. Most apps have no third name record,
    // so without a marker of its own an interrupted conversion would go unnoticed.
    if (Ov_Kv_Read(backup, Ovsys_Appmgr_Key(app_id, kLastNameKey), sizeof probe, &got, probe) ==
        kOvAppmgrPropertyMissing) {
        const uint8_t marker[2] = {0, 0};
        // Without its marker an interrupted conversion would not be repaired: it does not start.
        if (Ov_Kv_Write(backup, Ovsys_Appmgr_Key(app_id, kLastNameKey), sizeof marker, marker) !=
            kov_ok) {
            prv_report("_migrateToVersion1", "kov_ok == status");
            Ov_Kv_Close(backup);
            return kov_fail;
        }
    }

    char names[kOldLocaleCount][kOldNameSize + 1];
    OvLocaleCode codes[kOldLocaleCount];
    uint32_t count = 0, rank = 0;
    for (uint32_t i = 0; i < kOldLocaleCount && app_id >= 1 && app_id <= kOvAppIdSystemLast; i++) {
        uint32_t mask = 0;
        if (!prv_old_mask(app_id, &mask)) continue;
        if (!(mask & (1u << i))) continue;
        // The k-th named locale is name k mod 4 of record 15 + k / 4.
        uint8_t record[kOldNamesPerRecord * kOldNameSize];
        memset(record, 0, sizeof record);
        uint16_t property = (uint16_t)(kFirstNameRecord + rank / kOldNamesPerRecord);
        if (property <= kLastNameKey) {
            uint32_t status =
                Ov_Kv_Read(store, Ovsys_Appmgr_Key(app_id, property), sizeof record, &got, record);
            if (status != kov_ok && status != kOvAppmgrMoreData) memset(record, 0, sizeof record);
        }
        memcpy(names[count], record + (rank % kOldNamesPerRecord) * kOldNameSize, kOldNameSize);
        names[count][kOldNameSize] = '\0';
        codes[count] = prv_old_code(i);
        count++;
        rank++;
    }

    OvLocaleCode *list = (OvLocaleCode *)malloc(sizeof(OvLocaleCode) * (count ? count : 1));
    if (!list) {
        prv_report("_migrateToVersion1", "false");
        Ov_Kv_Close(backup);
        return kov_no_mem;
    }
    memcpy(list, codes, sizeof(OvLocaleCode) * count);
    eOvStatus last = Ovsys_Appmgr_SetLocaleList(app_id, count, list);
    if (last != kov_ok) prv_report("_migrateToVersion1", "kov_ok == status");
    free(list);
    for (uint16_t property = kFirstNameRecord; property <= kLastNameKey; property++)
        _deleteKey(app_id, store, property);
    Ovsys_Appmgr_DeleteDisplayNames(app_id);
    for (uint32_t n = 0; n < count; n++) {
        eOvStatus status = Ovsys_Appmgr_AppendDisplayNameByLocale(app_id, codes[n], names[n]);
        if (status != kov_ok) {
            prv_report("_migrateToVersion1", "kov_ok == status");
            last = status;
        }
    }
    for (uint16_t property = kFirstNameKey; property <= kLastNameKey; property++)
        _deleteKey(app_id, backup, property);
    Ov_Kv_Close(backup);
    return last;
}

} // namespace

eOvStatus Ovsys_Appmgr_BackupNameKeys(int32_t store, uint32_t app_id) {
    prv_copy_name_keys(app_id, Ovsys_Appmgr_GetKvStore(), store);
    return kov_ok;
}

eOvStatus Ovsys_Appmgr_RestoreNameKeys(int32_t store, uint32_t app_id) {
    prv_copy_name_keys(app_id, store, Ovsys_Appmgr_GetKvStore());
    return kov_ok;
}

uint32_t Ovsys_Appmgr_OldLocaleIndex(OvLocaleCode code) {
    uint8_t language[2] = {(uint8_t)(code >> 24), (uint8_t)(code >> 16)};
    uint8_t country[2] = {(uint8_t)tolower((uint8_t)(code >> 8)), (uint8_t)tolower((uint8_t)code)};
    int32_t same_language = -1;
    for (uint32_t i = 0; i < kOldLocaleCount; i++) {
        const char *text = kOldLocales[i];
        if ((uint8_t)text[0] != language[0] || (uint8_t)text[1] != language[1]) continue;
        if ((uint8_t)text[3] == country[0] && (uint8_t)text[4] == country[1]) return i;
        same_language = (int32_t)i;
    }
    return same_language >= 0 ? (uint32_t)same_language : 0;
}

eOvStatus Ovsys_Appmgr_MigrateDisplayNames(uint32_t app_id) {
    if (app_id < 1 || app_id >= kOvAppIdNone) return kov_invalid_param;
    OvDisplayNameHeader header;
    memset(&header, 0, sizeof header);
    uint16_t got = 0;
    uint32_t status =
        Ov_Kv_Read(Ovsys_Appmgr_GetKvStore(), Ovsys_Appmgr_Key(app_id, kOvAppPropDisplayNameHeader),
                   sizeof header, &got, &header);
    if (status != kov_ok && status != kOvAppmgrMoreData) {
        prv_report("Ovsys_Appmgr_MigrateDisplayNames",
                   "kov_ok == status || kov_kv_more_data_than_allocated == status");
        memset(&header, 0, sizeof header);
    }
    if (header.signature == kOvDisplayNameSignature) {
        if (header.version != 0) return kov_ok;
    } else {
        OV_LOGD("Metadata for app %u has a bad signature, attempting migration.", app_id);
    }
    eOvStatus migrated = _migrateToVersion1(app_id);
    if (migrated != kov_ok && migrated != kOvAppmgrPropertyMissing)
        prv_report("Ovsys_Appmgr_MigrateDisplayNames", "false");
    return migrated;
}
