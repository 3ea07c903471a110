// The system string table and the current locale, as the toolkit sees them.
#include <atomic>
#include <cstring>

#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "toolkit/svgml/svgml.h"
#include "vos/ov_assert.h"

namespace {

// Installed by the switcher from whichever thread loads the language; read by every app.
std::atomic<const Uifwk_I18n_Table *> s_system_table{nullptr};

} // namespace

void Uifwk_I18n_SysLocaleSetTable(const Uifwk_I18n_Table *table) {
    s_system_table.store(table);
}

const Uifwk_I18n_Table *Uifwk_I18n_SysLocaleGetTable() {
    return s_system_table.load();
}

int Uifwk_I18n_SysLocaleGetText(uint32_t id, char *buffer, uint64_t size, uint32_t *out_length) {
    const char *text = Uifwk_I18n_GetLocaleString(s_system_table.load(), id);
    if (!text) return 1;
    size_t length = strlen(text);
    if (out_length) *out_length = (uint32_t)length;
    if (!buffer || size < length + 1) {
        ASSERT_Log(kOvGuiGlueAssertType, OV_HERE(), "uifwk_i18n_sys", __LINE__, __func__, "false");
        return 2;
    }
    memcpy(buffer, text, length + 1);
    return 0;
}

uint32_t Uifwk_I18n_SysLocaleGet() {
    uint32_t locale = Ov_Gui_Glue_SysLocaleGet();
    return Uifwk_I18n_IsSupportedLocale(locale) ? locale : kUifwkLocaleEnUs;
}

bool Uifwk_I18n_LocaleListHas(uint32_t code, const Uifwk_I18n_LocaleList *list) {
    if (!list || !list->codes) return false;
    for (uint32_t i = 0; i < list->count; i++) {
        if (list->codes[i] == code) return true;
    }
    return false;
}

namespace {

// The app table of the instance that owns the view; false when there is none to ask.
bool prv_view_table(svgml *view, const Uifwk_I18n_Table **table) {
    GravuInstance *instance = view ? view->instance : nullptr;
    if (!gravu_instance_valid(instance) || !instance->app_context) return false;
    *table =
        (const Uifwk_I18n_Table *)((const sOvGuiLattixCtx *)instance->app_context)->string_table;
    return true;
}

} // namespace

int32_t Uifwk_I18n_GetViewText(svgml *view, int32_t length, uint64_t size, char *buffer) {
    const Uifwk_I18n_Table *table = nullptr;
    if (!prv_view_table(view, &table)) return -1;
    return Uifwk_I18n_GetText(table, &length, size, buffer) == 0 ? length : -1;
}

int32_t Uifwk_I18n_GetViewTextMaxLength(svgml *view, int32_t length, const char *reference) {
    const Uifwk_I18n_Table *table = nullptr;
    if (!prv_view_table(view, &table)) return 0;
    return Uifwk_I18n_GetTextMaxLength(table, &length, reference) == 0 ? length : 0;
}
