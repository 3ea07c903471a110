// The app framework's per-app GUI context and the look-ups the toolkit glue makes in it.
#pragma once

#include <cstdint>

#include "toolkit/glue/ov_gui_lattix_ctx.h"

struct GravuInstance;
struct svgml;

// The per-app GUI context. It starts with the toolkit glue's fields, so the toolkit reaches
// them from the instance's app-context pointer.
struct AppCommon {
    sOvGuiLattixCtx lattix;
    GravuInstance *instance; // the app's toolkit instance
};

// The app's toolkit instance.
GravuInstance *Ov_Gui_App_GetLattixContext(void *app_context);
// 0 and the element of the app's top view with that id (inside the named ancestor when one is
// given); 1 for bad arguments, 14 when no view or element is found.
uint32_t appCommon_FindElementById(void *app_context, const char *element_id,
                                   const char *ancestor_id, svgml **out_view, int32_t *out_element);
