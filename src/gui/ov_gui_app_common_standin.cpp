// Stands in for the app framework's context look-ups until the framework is built: the
// instance is the one in the context, and no app has views to search.
#include "gui/ov_gui_app_common.h"

#include "vos/ov_status.h"

GravuInstance *Ov_Gui_App_GetLattixContext(void *app_context) {
    return app_context ? ((AppCommon *)app_context)->instance : nullptr;
}

uint32_t appCommon_FindElementById(void *app_context, const char *element_id, const char *,
                                   svgml **out_view, int32_t *out_element) {
    if (!app_context || !element_id || !out_view || !out_element) return kov_invalid_param;
    return kov_not_found;
}
