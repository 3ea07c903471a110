// The toolkit's platform glue: what the toolkit asks of the app framework and window manager.
#pragma once

struct GravuInstance;

// Invalidates the whole app window of the instance now, so that a frame is drawn; answers what
// the window manager's invalidation answers (22 for a bad instance).
int Ov_Gui_Glue_InvalidateAppWindow(GravuInstance *instance);
