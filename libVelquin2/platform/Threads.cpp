// OS abstraction over POSIX threads (module Threads).
#include "Threads.h"

#include "PlatformAssert.h"
#include "ThreadsInternal.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

// The capability sets of the calling thread (declared by no header of the C
// library).
extern "C" int capget(cap_user_header_t header, cap_user_data_t data);

namespace
{

const char kSource[] = "Threads";

// Programming errors end the program with the assertion texts of this module.
[[noreturn]] void fail(const char* expression, unsigned line, const char* function)
{
    platform_assert_fail(expression, kSource, line, function);
}

// A thread cancelled while it waits on a record's condition holds the
// record's mutex again when it ends: released here.
void unlockMutex(void* mutex)
{
    pthread_mutex_unlock(static_cast<pthread_mutex_t*>(mutex));
}

// A successful lock or the owner's own relock: both count.
bool counts(int rc)
{
    return rc == 0 || rc == EDEADLK;
}

// Whether the calling thread already holds an error-checking mutex that a
// try-lock found busy: a timed lock with a deadline long past reports
// EDEADLK to the owner and times out at once for anybody else.
bool ownedByCaller(pthread_mutex_t* mutex, bool* acquired)
{
    struct timespec past = {0, 0};
    int rc = pthread_mutex_timedlock(mutex, &past);
    *acquired = rc == 0; // freed between the two calls: now ours
    return rc == EDEADLK;
}

// Whether the calling thread's user namespace is known to be one below the
// first: a privileged parent may map such a namespace's ids whole, so that
// its map reads as the first's. The first is named by a number fixed in the
// kernel; where there is no name (before namespaces had one), no.
bool InNamespaceBelowTheFirst()
{
    char name[64];
    const ssize_t n = readlink("/proc/self/ns/user", name, sizeof name - 1);
    if (n <= 0)
        return false;
    name[n] = 0;
    return strcmp(name, "user:[4026531837]") != 0;
}

// Whether the process lives in the first user namespace, whose
// capabilities are the ones the kernel checks for a raise: its user ids map
// whole onto themselves. Without the file there are no other namespaces.
bool InFirstUserNamespace()
{
    // No cancel while the descriptor has no owner but this frame.
    int cancel;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancel);
    char text[64] = {}; // what is read stays terminated
    int fd = open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        (void)!read(fd, text, sizeof text - 1);
        close(fd);
    }
    pthread_setcancelstate(cancel, nullptr);
    if (fd < 0)
        return true;
    unsigned long inside = 1, outside = 1, count = 0; // what a short line leaves
    (void)sscanf(text, "%lu %lu %lu", &inside, &outside, &count);
    return inside == 0 && outside == 0 && count == 4294967295UL && !InNamespaceBelowTheFirst();
}

// The privilege to raise any priority: CAP_SYS_NICE in the effective set,
// where the kernel honours it (not in a user namespace of its own).
bool MayRaiseAnyPriority()
{
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (capget(&header, data) != 0 || !(data[0].effective & (1u << CAP_SYS_NICE)))
        return false;
    return InFirstUserNamespace();
}

long long nanoseconds(const struct timespec& t)
{
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

} // namespace

namespace osal_internal
{

// RLIMIT_NICE allows nice values down to 20 - limit, the privilege any.
bool MayRaisePriorityTo(int priority)
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_NICE, &limit) == 0 &&
        (limit.rlim_cur == RLIM_INFINITY ||
         20 - priority <= static_cast<long long>(limit.rlim_cur)))
        return true;
    return MayRaiseAnyPriority();
}

} // namespace osal_internal

extern "C" {

HRESULT osal_MutexCreate(osal_mutex_t* pThis)
{
    static const char fn[] = "HRESULT osal_MutexCreate(osal_mutex_t*)";
    pthread_mutexattr_t attr;
    if (pthread_mutexattr_init(&attr) != 0)
        fail("0", 513, fn);
    if (pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) != 0)
        fail("0", 515, fn);
    if (pthread_mutex_init(&pThis->mutex, &attr) != 0)
        fail("0", 517, fn);
    if (pthread_mutexattr_destroy(&attr) != 0)
        fail("0", 519, fn);
    pThis->lockCount = 0;
    pThis->tag = OSAL_TAG_MUTEX;
    return HR_OK;
}

HRESULT osal_MutexLock(osal_mutex_t* pThis)
{
    int rc = pthread_mutex_lock(&pThis->mutex);
    if (!counts(rc)) {
        errno = rc;
        perror("osal_Mutexlock failed\n");
        fail("0", 537, "HRESULT osal_MutexLock(osal_mutex_t*)");
    }
    pThis->lockCount++;
    return HR_OK;
}

HRESULT osal_MutexTryLock(osal_mutex_t* pThis)
{
    int rc = pthread_mutex_trylock(&pThis->mutex);
    if (rc == EBUSY) {
        // An error-checking mutex reports the owner's own try-lock as busy
        // too; the owner may lock again, so find out who holds it.
        bool acquired = false;
        if (ownedByCaller(&pThis->mutex, &acquired) || acquired)
            rc = 0;
    }
    if (!counts(rc))
        return HR_FAIL;
    pThis->lockCount++;
    return HR_OK;
}

HRESULT osal_MutexTimedLock(osal_mutex_t* pThis, long milliseconds)
{
    int rc;
    if (milliseconds < 0) {
        rc = pthread_mutex_lock(&pThis->mutex);
    } else {
        // Now, to the millisecond, plus the time-out, normalised whatever its size.
        // The whole seconds are added apart, so that no time-out overflows.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        long ms = now.tv_nsec / 1000000 + milliseconds % 1000;
        struct timespec deadline;
        deadline.tv_sec = now.tv_sec + static_cast<time_t>(milliseconds / 1000 + ms / 1000);
        deadline.tv_nsec = (ms % 1000) * 1000000L;
        rc = pthread_mutex_timedlock(&pThis->mutex, &deadline);
    }
    if (counts(rc)) {
        pThis->lockCount++;
        return HR_OK;
    }
    if (rc == ETIMEDOUT) {
        printf("MutexTimedLock timeout\n");
        return HR_FALSE;
    }
    return HR_FAIL;
}

HRESULT osal_MutexLock_BoostPriority(osal_mutex_t* pThis, int priority)
{
    osal_internal::ScopedPriority boosted(priority);
    osal_MutexLock(pThis);
    return HR_OK;
}

HRESULT osal_MutexUnlock(osal_mutex_t* pThis)
{
    pThis->lockCount--;
    if (!(pThis->lockCount >= 0))
        fail("pThis->lockCount >= 0", 638, "HRESULT osal_MutexUnlock(osal_mutex_t*)");
    if (pThis->lockCount == 0)
        pthread_mutex_unlock(&pThis->mutex);
    return HR_OK;
}

HRESULT osal_MutexDestroy(osal_mutex_t* pThis)
{
    // Unlocked only when the caller holds it (or it was free): unlocking a
    // mutex of another thread is not ours to do.
    bool acquired = pthread_mutex_trylock(&pThis->mutex) == 0;
    if (acquired || ownedByCaller(&pThis->mutex, &acquired) || acquired)
        pthread_mutex_unlock(&pThis->mutex);
    pthread_mutex_destroy(&pThis->mutex);
    pThis->tag = 0;
    return HR_OK;
}

int posix_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex, long milliseconds,
                    struct timespec* deadline)
{
    if (!(milliseconds != 0))
        fail("millisecondsTimeout != 0", 665,
             "int posix_cond_wait(pthread_cond_t*, pthread_mutex_t*, long int, timespec*)");
    if (milliseconds < 0)
        return pthread_cond_wait(cond, mutex);
    if (deadline->tv_sec == 0) {
        struct timeval now;
        gettimeofday(&now, nullptr);
        // total = milliseconds + the current milliseconds, its whole seconds
        // taken apart so that no time-out overflows it.
        long total = milliseconds % 1000 + now.tv_usec / 1000;
        deadline->tv_sec = now.tv_sec + milliseconds / 1000 + total / 1000;
        deadline->tv_nsec = (now.tv_usec % 1000) * 1000 + (total % 1000) * 1000000L;
    }
    return pthread_cond_timedwait(cond, mutex, deadline);
}

HRESULT osal_EventCreate(osal_event_t* pThis)
{
    pthread_mutex_init(&pThis->mutex, nullptr);
    pthread_cond_init(&pThis->cond, nullptr);
    pThis->flag = 0;
    pThis->tag = OSAL_TAG_EVENT;
    return HR_OK;
}

HRESULT osal_EventSet(osal_event_t* pThis)
{
    pthread_mutex_lock(&pThis->mutex);
    if (pThis->flag == 0) {
        pThis->flag = 1;
        pthread_cond_broadcast(&pThis->cond);
    }
    pthread_mutex_unlock(&pThis->mutex);
    return HR_OK;
}

HRESULT osal_EventReset(osal_event_t* pThis)
{
    pthread_mutex_lock(&pThis->mutex);
    pThis->flag = 0;
    pthread_mutex_unlock(&pThis->mutex);
    return HR_OK;
}

HRESULT osal_EventTest(osal_event_t* pThis)
{
    pthread_mutex_lock(&pThis->mutex);
    int flag = pThis->flag;
    pthread_mutex_unlock(&pThis->mutex);
    return flag ? HR_OK : HR_FAIL;
}

HRESULT osal_EventWait(osal_event_t* pThis, long milliseconds)
{
    struct timespec deadline = {0, 0};
    int flag;
    pthread_mutex_lock(&pThis->mutex);
    pthread_cleanup_push(unlockMutex, &pThis->mutex);
    while (pThis->flag == 0 && milliseconds != 0 &&
           posix_cond_wait(&pThis->cond, &pThis->mutex, milliseconds, &deadline) == 0) {
    }
    flag = pThis->flag;
    pthread_cleanup_pop(1);
    return flag ? HR_OK : HR_FAIL;
}

HRESULT osal_EventDestroy(osal_event_t* pThis)
{
    pthread_cond_destroy(&pThis->cond);
    pthread_mutex_destroy(&pThis->mutex);
    pThis->tag = 0;
    return HR_OK;
}

static void setExitEvent(void* thread)
{
    osal_EventSet(&static_cast<osal_thread_t*>(thread)->exitEvent);
}

void* posix_start_address(void* thread)
{
    osal_thread_t* pThis = static_cast<osal_thread_t*>(thread);
    // Set however the thread ends: returning, osal_ThreadExit or cancelled.
    pthread_cleanup_push(setExitEvent, pThis);
    pThis->function(pThis->argument);
    pthread_cleanup_pop(1);
    return nullptr;
}

} // extern "C"

namespace
{

HRESULT beginThread(osal_thread_func_t function, void* argument, const pthread_attr_t* attr,
                    osal_thread_t* pThis)
{
    pThis->tag = 0;
    pThis->function = function;
    pThis->argument = argument;
    osal_EventCreate(&pThis->exitEvent);
    if (pthread_create(&pThis->thread, attr, posix_start_address, pThis) != 0) {
        osal_EventDestroy(&pThis->exitEvent);
        return HR_FAIL;
    }
    pThis->tag = OSAL_TAG_THREAD;
    return HR_OK;
}

} // namespace

extern "C" {

HRESULT osal_ThreadBegin(osal_thread_func_t function, void* argument, unsigned long, unsigned long,
                         osal_thread_t* pThis)
{
    return beginThread(function, argument, nullptr, pThis);
}

HRESULT osal_ThreadBeginEx(osal_thread_func_t function, void* argument, unsigned long, int policy,
                           int priority, osal_thread_t* pThis)
{
    int schedPolicy = policy == 1 ? SCHED_FIFO : policy == 2 ? SCHED_RR : SCHED_OTHER;
    int lowest = sched_get_priority_min(schedPolicy);
    int highest = sched_get_priority_max(schedPolicy);
    struct sched_param param = {};
    param.sched_priority = priority < lowest ? lowest : priority > highest ? highest : priority;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Without explicit scheduling the new thread inherits the creator's
    // policy and the requested one is silently ignored.
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, schedPolicy);
    pthread_attr_setschedparam(&attr, &param);
    HRESULT hr = beginThread(function, argument, &attr, pThis);
    pthread_attr_destroy(&attr);
    return hr;
}

HRESULT osal_ThreadEnd(osal_thread_t* pThis, long milliseconds)
{
    if (milliseconds >= 0 && osal_EventWait(&pThis->exitEvent, milliseconds) != HR_OK)
        return HR_FAIL;
    pthread_join(pThis->thread, nullptr);
    osal_EventDestroy(&pThis->exitEvent);
    pThis->tag = 0;
    return HR_OK;
}

HRESULT osal_ThreadDetach(osal_thread_t* pThis)
{
    pthread_detach(pThis->thread);
    return HR_OK;
}

HRESULT osal_ThreadCancel(osal_thread_t* pThis)
{
    pthread_cancel(pThis->thread);
    return HR_OK;
}

void osal_ThreadExit(void)
{
    pthread_exit(nullptr);
}

int osal_Sleep(unsigned milliseconds)
{
    // Seconds and nanoseconds apart: any unsigned count of milliseconds fits.
    struct timespec left;
    left.tv_sec = static_cast<time_t>(milliseconds / 1000u);
    left.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long end = nanoseconds(now) + nanoseconds(left);
    // A handled signal ends the sleep early: it goes on until the end, the
    // time its handler took counted, so that a stream of signals does not
    // stretch it.
    while (nanosleep(&left, &left) != 0) {
        if (errno != EINTR)
            return -1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long rest = end - nanoseconds(now);
        if (rest <= 0)
            break;
        left.tv_sec = static_cast<time_t>(rest / 1000000000LL);
        left.tv_nsec = static_cast<long>(rest % 1000000000LL);
    }
    return 0;
}

HRESULT osal_SemCreate(unsigned maxCount, unsigned initialCount, osal_sem_t* pThis)
{
    static const char fn[] = "HRESULT osal_SemCreate(unsigned int, unsigned int, osal_sem_t*)";
    if (!(maxCount > 0 && initialCount <= maxCount))
        fail("maxCount > 0 && initialCount <= maxCount", 806, fn);
    if (pthread_mutex_init(&pThis->mutex, nullptr) != 0)
        fail("0", 811, fn);
    if (pthread_cond_init(&pThis->cond, nullptr) != 0)
        fail("0", 813, fn);
    pThis->count = initialCount;
    pThis->max = maxCount;
    pThis->tag = OSAL_TAG_SEM;
    return HR_OK;
}

HRESULT osal_SemGive(osal_sem_t* pThis)
{
    pthread_mutex_lock(&pThis->mutex);
    if (!(pThis->count <= pThis->max))
        fail("pThis->count <= pThis->max", 827, "HRESULT osal_SemGive(osal_sem_t*)");
    if (pThis->count == pThis->max) {
        pthread_mutex_unlock(&pThis->mutex);
        return HR_FAIL;
    }
    pThis->count++;
    pthread_cond_signal(&pThis->cond);
    pthread_mutex_unlock(&pThis->mutex);
    return HR_OK;
}

HRESULT osal_SemWait(osal_sem_t* pThis, long milliseconds)
{
    struct timespec deadline = {0, 0};
    HRESULT hr = HR_FAIL;
    pthread_mutex_lock(&pThis->mutex);
    pthread_cleanup_push(unlockMutex, &pThis->mutex);
    while (pThis->count == 0 && milliseconds != 0 &&
           posix_cond_wait(&pThis->cond, &pThis->mutex, milliseconds, &deadline) == 0) {
    }
    if (pThis->count > 0) {
        pThis->count--;
        hr = HR_OK;
    }
    pthread_cleanup_pop(1);
    return hr;
}

HRESULT osal_SemTryWait(osal_sem_t* pThis)
{
    return osal_SemWait(pThis, 0);
}

HRESULT osal_SemTest(osal_sem_t* pThis)
{
    pthread_mutex_lock(&pThis->mutex);
    unsigned count = pThis->count;
    pthread_mutex_unlock(&pThis->mutex);
    return count > 0 ? HR_OK : HR_FAIL;
}

HRESULT osal_SemSetCount(osal_sem_t* pThis, unsigned count)
{
    pthread_mutex_lock(&pThis->mutex);
    pThis->count = count;
    if (!(pThis->count <= pThis->max))
        fail("pThis->count <= pThis->max", 913,
             "HRESULT osal_SemSetCount(osal_sem_t*, unsigned int)");
    // The new count may hold several units: every waiter gets its chance.
    pthread_cond_broadcast(&pThis->cond);
    pthread_mutex_unlock(&pThis->mutex);
    return HR_OK;
}

HRESULT osal_SemDestroy(osal_sem_t* pThis)
{
    pthread_cond_destroy(&pThis->cond);
    pthread_mutex_destroy(&pThis->mutex);
    pThis->tag = 0;
    return HR_OK;
}

} // extern "C"
