// Stands in for the switcher's system string table until the switcher is built: it answers from
// the table installed in the toolkit (none until something installs one).
#include "sysapps/switcher_i18n.h"

#include "toolkit/i18n/uifwk_i18n.h"

namespace {

constexpr uint32_t kSysStringCount = 38;

} // namespace

const char *Switcher_I18n_GetSystemText(uint32_t string_id) {
    return Uifwk_I18n_GetLocaleString(Uifwk_I18n_SysLocaleGetTable(), string_id);
}

int32_t Switcher_I18n_FindStringIdByKey(const char *key) {
    return Uifwk_I18n_GetKey(Uifwk_I18n_SysLocaleGetTable(), key);
}

eOvStatus Switcher_I18n_GetMaxLength(uint32_t string_id, uint32_t *out_length) {
    return (eOvStatus)Uifwk_I18n_GetMaxLength(Uifwk_I18n_SysLocaleGetTable(), string_id,
                                              out_length);
}

uint32_t Switcher_I18n_GetSysStringCount() {
    return kSysStringCount;
}
