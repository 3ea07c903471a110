// The toolkit's thread and lock wrappers; every failure goes to the glue's error hook.
#include "toolkit/gravulib/gravulib.h"

#include <cerrno>

namespace {

// Failures carry no caller tag of their own here.

int prv_checked(int error) {
    if (error) glue_error(error, kGravuNoCallerTag);
    return error;
}

// The desktop has no object runtime to drain; a pool is a token that is always available.
char s_autorelease_token;

} // namespace

int mutex_create(pthread_mutex_t *mutex) {
    return prv_checked(pthread_mutex_init(mutex, nullptr));
}

int mutex_lock(pthread_mutex_t *mutex, int mode) {
    if (mode == kGravuMutexWait) return prv_checked(pthread_mutex_lock(mutex));
    if (mode != kGravuMutexTry) return kGravuInvalid;
    int error = pthread_mutex_trylock(mutex);
    if (error == EBUSY) return kGravuBusy;
    return prv_checked(error);
}

int mutex_unlock(pthread_mutex_t *mutex) {
    return prv_checked(pthread_mutex_unlock(mutex));
}

int mutex_destroy(pthread_mutex_t *mutex) {
    return prv_checked(pthread_mutex_destroy(mutex));
}

int thread_start_detached(void *(*entry)(void *), void *argument) {
    pthread_attr_t attributes;
    int error = pthread_attr_init(&attributes);
    if (error) return prv_checked(error);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    error = pthread_create(&thread, &attributes, entry, argument);
    pthread_attr_destroy(&attributes);
    return prv_checked(error);
}

void *autorelease_pool_push() {
    return &s_autorelease_token;
}

void autorelease_pool_pop(void *) {}
