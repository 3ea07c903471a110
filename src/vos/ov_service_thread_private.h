// Jobs handed to the service thread; on the desktop they run at once on the caller.
#pragma once

typedef void (*tOvServiceThreadJob)(void *argument);

// Runs the job (when there is one) on the calling thread and answers true.
bool Ov_ServiceThread_Run(tOvServiceThreadJob job, void *argument);
