// Stand-in for the toolkit's platform glue until the toolkit and window manager exist: there is
// no app window to invalidate.
#include "toolkit/glue/ov_gui_glue.h"

#include "toolkit/gravulib/gravu_status.h"

int Ov_Gui_Glue_InvalidateAppWindow(GravuInstance *instance) {
    return instance ? kGravuOk : kGravuInvalid;
}
