// The simulator program: JavaScript apps run in the app threads.
#include "frontdoor/ov_app_entry_private.h"
#include "host/ovsys_process_mgr.h"
#include "js/runtime/runjs_app.h"

int main(int argc, char **argv) {
    Ovsys_ProcessMgr_SetAppRunner(runjs_app_main);
    Ovsys_ProcessMgr_SetAbandonHook(runjs_app_abandoned);
    return Ov_AppEntry_Main(argc, argv);
}
