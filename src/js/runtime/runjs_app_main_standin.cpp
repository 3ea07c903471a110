// Stands in for the JavaScript app host until it exists: an app that ends at once.
#include <cstdint>

#include "vos/ov_debug_log.h"
#include "vos/ov_vos_thread.h"

// A body that tests put in place of the app, run on the app's thread with its arguments.
typedef int (*tOvRunJsStandinBody)(int argc, char **argv);
static tOvRunJsStandinBody s_body;

void Ovapp_RunJsStandin_SetBody(tOvRunJsStandinBody body) {
    s_body = body;
}

int runjs_app_main(int argc, char **argv) {
    OV_LOGI("runjs: app %u has no JavaScript host yet; it ends at once",
            (unsigned)Ov_Vos_ProcessGetCurrentId());
    return s_body ? s_body(argc, argv) : 0;
}
