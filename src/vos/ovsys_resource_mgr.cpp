// Resource manager: per-app clean-up callbacks that run when an app ends.
#include "vos/ovsys_resource_mgr.h"

#include <pthread.h>

#include "vos/ov_assert.h"

namespace {

struct sOvResourceMgrEntry {
    tOvResourceMgrAppExitCallback callback;
    void *context;
};

sOvResourceMgrEntry s_entries[kOvResourceMgrMaxCallbacks];
int s_count = 0;
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;

} // namespace

eOvStatus Ovsys_ResourceMgr_Register_Global(tOvResourceMgrAppExitCallback callback, void *context) {
    if (!callback) return kov_invalid_param;
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_mutex) == 0);
    eOvStatus status = kov_no_mem;
    if (s_count < kOvResourceMgrMaxCallbacks) {
        s_entries[s_count++] = {callback, context};
        status = kov_ok;
    }
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_mutex) == 0);
    return status;
}

eOvStatus Ovsys_ResourceMgr_AppExited(uint32_t app_id) {
    if (app_id < 1 || app_id >= kOvAppIdNone) return kov_invalid_param;
    // The callbacks run without the list lock: they free handles, whose own callbacks may
    // call back into services that register here.
    OV_ASSERT_FATAL(pthread_mutex_lock(&s_mutex) == 0);
    sOvResourceMgrEntry entries[kOvResourceMgrMaxCallbacks];
    int count = s_count;
    for (int i = 0; i < count; i++) entries[i] = s_entries[i];
    OV_ASSERT_FATAL(pthread_mutex_unlock(&s_mutex) == 0);

    eOvStatus result = kov_ok;
    for (int i = 0; i < count; i++) {
        uint32_t status = entries[i].callback(app_id, entries[i].context);
        if (status != kov_ok) result = (eOvStatus)status;
    }
    return result;
}
