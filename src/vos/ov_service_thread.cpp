// Jobs handed to the service thread; on the desktop they run at once on the caller.
#include "vos/ov_service_thread_private.h"

bool Ov_ServiceThread_Run(tOvServiceThreadJob job, void *argument) {
    if (job) job(argument);
    return true;
}
