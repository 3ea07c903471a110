// Texts of the assistant, dictation, alert and music popup views by their text ids.
#include "popups/popup_texts_private.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/ov_gui_app_common.h"
#include "toolkit/glue/gravu_instance.h"
#include "toolkit/glue/ov_gui_glue.h"
#include "toolkit/i18n/uifwk_i18n.h"
#include "vos/ov_debug_log.h"

namespace {

// A table image is a few kilobytes; anything larger is not one of ours.
constexpr long kMaxTableBytes = 256 * 1024;
constexpr const char *kTableFolder = "/Resources/media_popups/lang/";

// One cached table file. The image is owned here, and tried also remembers a failed load, so a
// missing file is not opened again at each lookup.
struct sLoaded {
    uint8_t *image;
    uint32_t locale;
    bool tried;
};
// The current locale and the English fallback have separate slots, so switching between them for
// single texts does not reload files.
sLoaded s_table;
sLoaded s_fallback;

// The locale packs four lower-case letters, first letter in the top byte; subtracting 32 makes the
// last two upper case. 0x656E7573, "enus", gives en_US.bin. A file that cannot be opened returns
// null without a log line, one that cannot be read is logged.
uint8_t *prv_read(svgml *view, uint32_t locale) {
    char path[96];
    snprintf(path, sizeof path, "%s%c%c_%c%c.bin", kTableFolder, (char)(locale >> 24),
             (char)(locale >> 16), (char)((locale >> 8) - 32), (char)(locale - 32));
    FILE *file = Ov_Gui_Glue_FileOpen(view->instance, path, "rb");
    if (!file) return nullptr;
    uint8_t *image = nullptr;
    if (fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        // The image is later used as a Uifwk_I18n_Table, so a file smaller than that structure is
        // refused.
        if (size >= (long)sizeof(Uifwk_I18n_Table) && size <= kMaxTableBytes &&
            fseek(file, 0, SEEK_SET) == 0) {
            image = (uint8_t *)malloc((size_t)size);
            if (image && fread(image, 1, (size_t)size, file) != (size_t)size) {
                free(image);
                image = nullptr;
            }
        }
    }
    fclose(file);
    if (!image) OV_LOGE("Popup texts: %s could not be read", path);
    return image;
}

const char *prv_lookup(svgml *view, sLoaded *table, uint32_t locale, uint32_t text_id) {
    // A change of locale replaces the image at the next lookup, with no call to
    // Popup_ResetViewTexts needed.
    if (!table->tried || table->locale != locale) {
        free(table->image);
        table->image = prv_read(view, locale);
        table->locale = locale;
        table->tried = true;
    }
    return table->image
               ? Uifwk_I18n_GetLocaleString((const Uifwk_I18n_Table *)table->image, text_id)
               : nullptr;
}

} // namespace

const char *Popup_GetViewText(svgml *view, uint32_t text_id) {
    if (!view || !view->instance) return "";
    AppCommon *host = (AppCommon *)get_client_data(view->instance);
    if (host && host->langTable) {
        const char *text =
            Uifwk_I18n_GetLocaleString((const Uifwk_I18n_Table *)host->langTable, text_id);
        if (text) return text;
    }
    uint32_t locale = Uifwk_I18n_SysLocaleGet();
    const char *text = prv_lookup(view, &s_table, locale, text_id);
    // Texts a translation lacks are shown in English rather than not at all.
    if (!text && locale != kUifwkLocaleEnUs)
        text = prv_lookup(view, &s_fallback, kUifwkLocaleEnUs, text_id);
    return text ? text : "";
}

void Popup_ResetViewTexts() {
    free(s_table.image);
    free(s_fallback.image);
    // Clearing tried along with the pointer is what lets the next lookup open the files again.
    s_table = {};
    s_fallback = {};
}
