#include "LockWatch.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace {
// Static TLS of the executable: reading it inside a lock call neither
// allocates nor locks.
[[gnu::tls_model("initial-exec")]] thread_local int watchDepth = 0;
[[gnu::tls_model("initial-exec")]] thread_local long acquired = 0;

// The next definition of a replaced entry point, looked up on first use.
template <typename Lock>
int forward(std::atomic<int (*)(Lock*)>& next, const char* name, Lock* lock)
{
    if (watchDepth > 0)
        ++acquired;
    auto* function = next.load(std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<int (*)(Lock*)>(dlsym(RTLD_NEXT, name));
        next.store(function, std::memory_order_release);
    }
    return function(lock);
}
} // namespace

namespace {
std::atomic<int (*)(pthread_mutex_t*)> nextMutexLock{nullptr}, nextMutexTrylock{nullptr};
std::atomic<int (*)(pthread_rwlock_t*)> nextReadLock{nullptr}, nextWriteLock{nullptr};

// Looked up before main as well, so that no lookup (which may allocate)
// happens inside a test's watch.
[[maybe_unused]] const bool resolvedEarly = [] {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t lock = PTHREAD_RWLOCK_INITIALIZER;
    pthread_mutex_lock(&mutex);
    pthread_mutex_unlock(&mutex);
    if (pthread_mutex_trylock(&mutex) == 0)
        pthread_mutex_unlock(&mutex);
    pthread_rwlock_rdlock(&lock);
    pthread_rwlock_unlock(&lock);
    pthread_rwlock_wrlock(&lock);
    pthread_rwlock_unlock(&lock);
    return true;
}();
} // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    return forward(nextMutexLock, "pthread_mutex_lock", mutex);
}

int pthread_mutex_trylock(pthread_mutex_t* mutex)
{
    return forward(nextMutexTrylock, "pthread_mutex_trylock", mutex);
}

int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
{
    return forward(nextReadLock, "pthread_rwlock_rdlock", lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
{
    return forward(nextWriteLock, "pthread_rwlock_wrlock", lock);
}
}

namespace fenwip::testing {

LockWatch::LockWatch()
{
    if (watchDepth++ == 0)
        acquired = 0;
}

LockWatch::~LockWatch()
{
    --watchDepth;
}

long LockWatch::acquisitions() const
{
    return acquired;
}

} // namespace fenwip::testing
