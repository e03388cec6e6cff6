// Robust process-shared mutexes: a holder that dies leaves the mutex to the next locker with
// word of the death, so that it repairs the content instead of waiting for ever.
#include "platform/shared/shared.h"

#include <cerrno>

namespace plat::shared {

bool InitSharedMutex(pthread_mutex_t* mutex, bool recursive)
{
    pthread_mutexattr_t attributes;
    if (pthread_mutexattr_init(&attributes) != 0)
        return false;
    bool ready = pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                 pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                 pthread_mutexattr_settype(&attributes, recursive ? PTHREAD_MUTEX_RECURSIVE
                                                                  : PTHREAD_MUTEX_NORMAL) == 0 &&
                 pthread_mutex_init(mutex, &attributes) == 0;
    pthread_mutexattr_destroy(&attributes);
    return ready;
}

LockOutcome LockSharedMutex(pthread_mutex_t* mutex)
{
    int result = pthread_mutex_lock(mutex);
    if (result == 0)
        return LockOutcome::Locked;
    if (result == EOWNERDEAD)
        return LockOutcome::OwnerDied;
    return LockOutcome::Failed;
}

void MarkConsistent(pthread_mutex_t* mutex)
{
    pthread_mutex_consistent(mutex);
}

void UnlockSharedMutex(pthread_mutex_t* mutex)
{
    pthread_mutex_unlock(mutex);
}

}
