// The OS abstraction: recursive mutexes, events, counting semaphores and
// threads, exercised across real threads (also run under ThreadSanitizer).
#include "Threads.h"

#include "FileFaults.h"
#include "SimClock.h"
#include "SimDevice.h"
#include "SimPriority.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long elapsedMs(Clock::time_point since)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// What a second thread gets from osal_MutexTryLock (releasing it again).
HRESULT tryFromOtherThread(osal_mutex_t* m)
{
    HRESULT hr = HR_OK;
    std::thread t([&] {
        hr = osal_MutexTryLock(m);
        if (hr == HR_OK)
            osal_MutexUnlock(m);
    });
    t.join();
    return hr;
}

class OsalDeath : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST(OsalMutex, OwnerRelocksAndOnlyTheLastUnlockReleases)
{
    osal_mutex_t m;
    ASSERT_EQ(osal_MutexCreate(&m), HR_OK);
    EXPECT_EQ(m.tag, OSAL_TAG_MUTEX);
    EXPECT_EQ(m.lockCount, 0);
    EXPECT_EQ(tryFromOtherThread(&m), HR_OK);

    EXPECT_EQ(osal_MutexLock(&m), HR_OK);
    EXPECT_EQ(osal_MutexLock(&m), HR_OK);    // the owner again: counted, not blocked
    EXPECT_EQ(osal_MutexTryLock(&m), HR_OK); // the owner's try-lock counts too
    EXPECT_EQ(osal_MutexTimedLock(&m, 10), HR_OK);
    EXPECT_EQ(m.lockCount, 4);

    for (int left = 3; left >= 1; left--) {
        EXPECT_EQ(osal_MutexUnlock(&m), HR_OK);
        EXPECT_EQ(m.lockCount, left);
        EXPECT_EQ(tryFromOtherThread(&m), HR_FAIL) << "released with " << left << " locks left";
    }
    EXPECT_EQ(osal_MutexUnlock(&m), HR_OK);
    EXPECT_EQ(tryFromOtherThread(&m), HR_OK);

    EXPECT_EQ(osal_MutexDestroy(&m), HR_OK);
    EXPECT_EQ(m.tag, 0u);
}

TEST(OsalMutex, BoostedLockIsCountedLikeAPlainOne)
{
    osal_mutex_t m;
    osal_MutexCreate(&m);
    errno = 0;
    int before = getpriority(PRIO_PROCESS, 0);
    EXPECT_EQ(osal_MutexLock_BoostPriority(&m, before), HR_OK);
    EXPECT_EQ(osal_MutexLock_BoostPriority(&m, before), HR_OK);
    EXPECT_EQ(m.lockCount, 2);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), before);
    osal_MutexUnlock(&m);
    EXPECT_EQ(tryFromOtherThread(&m), HR_FAIL);
    osal_MutexUnlock(&m);
    EXPECT_EQ(tryFromOtherThread(&m), HR_OK);
    osal_MutexDestroy(&m);
}

// A lock at another priority on a thread of its own (the change stays with
// it), with the stand-in for its nice value: the priority is changed only
// where the caller's own can be put back, and put back after the lock.
TEST(OsalMutex, BoostedLockPutsTheCallersPriorityBack)
{
    struct Case {
        const char* name;
        int start;
        int priority; // asked for
        bool privileged;
        int lowest; // the lowest priority it ran at
    };
    const Case cases[] = {
        {"a drop, privileged", 0, 10, true, 10},
        {"a drop with no right to raise again", 0, 10, false, 0},
        {"a raise with no right to it", 5, 0, false, 5},
        {"a raise, privileged", 5, 0, true, 5},
        // -20 can go no higher: the privilege is known without trying.
        {"a drop from the highest priority, privileged", -20, 10, true, 10},
        {"a drop from the highest priority with no right to raise", -20, 10, false, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osal_mutex_t m;
        osal_MutexCreate(&m);
        int after = 0, lowest = 0;
        std::thread t([&] {
            sim::SimulatePriority(c.start, 0, c.privileged);
            osal_MutexLock_BoostPriority(&m, c.priority);
            after = getpriority(PRIO_PROCESS, 0);
            lowest = sim::LowestSimulatedPriority();
            sim::StopSimulatingPriority();
            osal_MutexUnlock(&m);
        });
        t.join();
        EXPECT_EQ(after, c.start);
        EXPECT_EQ(lowest, c.lowest);
        osal_MutexDestroy(&m);
    }
}

// The same where the process may not raise its priority (the test runs in a
// user namespace): a drop asked for is not made, since it could not be undone.
TEST(OsalMutex, BoostedLockLeavesThePriorityWhereItCannotBeRestored)
{
    // From the suite's own nice value: a run under nice starts above 0.
    const int start = getpriority(PRIO_PROCESS, 0) + 3;
    if (start > 18)
        GTEST_SKIP() << "run at nice " << start - 3 << ": too near 19 to see a change";
    osal_mutex_t m;
    osal_MutexCreate(&m);
    int before = 0, after = 0;
    bool mayRaise = false;
    std::thread t([&] {
        setpriority(PRIO_PROCESS, 0, start); // lowering is always allowed
        mayRaise = setpriority(PRIO_PROCESS, 0, start - 1) == 0;
        setpriority(PRIO_PROCESS, 0, start);
        before = getpriority(PRIO_PROCESS, 0);
        osal_MutexLock_BoostPriority(&m, 19);
        after = getpriority(PRIO_PROCESS, 0);
        osal_MutexUnlock(&m);
    });
    t.join();
    osal_MutexDestroy(&m);
    if (mayRaise)
        GTEST_SKIP() << "this process may raise its priority: the stand-in's cases cover it";
    EXPECT_EQ(before, start);
    EXPECT_EQ(after, before);
}

// A process with every capability in a user namespace of its own, where the
// kernel honours none of them for a raise (RLIMIT_NICE 0): a drop asked for
// is not made, since it could not be undone. In a forked child, the only
// thread there, which may enter a namespace.
TEST(OsalMutex, BoostedLockInAUserNamespaceLeavesThePriority)
{
    const int start = getpriority(PRIO_PROCESS, 0) + 3;
    if (start > 18)
        GTEST_SKIP() << "run at nice " << start - 3 << ": too near 19 to see a change";
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        const struct rlimit none = {0, 0};
        char answer = 's'; // no namespace to be had here
        if (setrlimit(RLIMIT_NICE, &none) == 0 && unshare(CLONE_NEWUSER) == 0) {
            setpriority(PRIO_PROCESS, 0, start); // lowering is always allowed
            osal_mutex_t m;
            osal_MutexCreate(&m);
            osal_MutexLock_BoostPriority(&m, 19);
            answer = getpriority(PRIO_PROCESS, 0) == start ? 'y' : 'n';
            osal_MutexUnlock(&m);
        }
        (void)!write(said[1], &answer, 1);
        _exit(0);
    }
    close(said[1]);
    char answer = 0;
    EXPECT_EQ(read(said[0], &answer, 1), 1);
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (answer == 's')
        GTEST_SKIP() << "no user namespace can be made here";
    EXPECT_EQ(answer, 'y') << "lowered with no way back";
}

// The privilege counts where the kernel honours it: in the first user
// namespace, whose ids map whole onto themselves, or where there are no
// namespaces; in a namespace of its own the capability is no right to
// raise. A namespace below the first whose ids a privileged parent mapped
// whole reads like the first by its map, and is not. The map and the
// namespace are read and closed again.
TEST(OsalMutex, BoostedLockTrustsTheCapabilityInTheFirstUserNamespaceOnly)
{
    struct Case {
        const char* map; // "/proc/self/uid_map"; null: none
        bool nested;     // "/proc/self/ns/user" has a parent
        int lowest;
    };
    const Case cases[] = {
        {"         0          0 4294967295\n", false, 19},
        {nullptr, false, 19},
        {"         0          0 4294967295\n", true, 5},
        {"         0          0          1\n", false, 5},
        {"         0     100000 4294967295\n", false, 5},
        {"      1000          0 4294967295\n", false, 5},
        {"         0          0\n", false, 5},
        {"", false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.map ? c.map : "no map") + (c.nested ? " nested" : ""));
        osal_mutex_t m;
        osal_MutexCreate(&m);
        int after = 0, lowest = 0;
        std::thread t([&] {
            sim::SimulatePriority(5, 0, true);
            sim::SetUserIdMap(c.map);
            sim::SetNestedUserNamespace(c.nested);
            osal_MutexLock_BoostPriority(&m, 19);
            after = getpriority(PRIO_PROCESS, 0);
            lowest = sim::LowestSimulatedPriority();
            sim::StopSimulatingPriority();
            osal_MutexUnlock(&m);
        });
        t.join();
        EXPECT_EQ(after, 5);
        EXPECT_EQ(lowest, c.lowest);
        EXPECT_EQ(sim::OpenDeviceCount(), 0) << "the map or the namespace left open";
        osal_MutexDestroy(&m);
    }
}

// A cancel pending when the boosted lock reads the map acts at the caller's
// next cancellation point, after the call, with the map closed; not while
// the descriptor has no owner.
TEST(OsalMutex, ACancelDuringTheBoostedLockActsAfterIt)
{
    osal_mutex_t m;
    osal_MutexCreate(&m);
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        // The lock, then whether the call ended and whether the caller went
        // on past its next cancellation point.
        auto* s = static_cast<std::pair<osal_mutex_t*, std::atomic<bool>*>*>(arg);
        sim::SimulatePriority(5, 0, true);
        pthread_cancel(pthread_self());
        osal_MutexLock_BoostPriority(s->first, 19);
        s->second[0] = true;
        sim::StopSimulatingPriority();
        osal_MutexUnlock(s->first);
        pthread_testcancel();
        s->second[1] = true;
        return nullptr;
    };
    std::atomic<bool> flags[2] = {{false}, {false}};
    std::pair<osal_mutex_t*, std::atomic<bool>*> state{&m, flags};
    ASSERT_EQ(pthread_create(&thread, nullptr, body, &state), 0);
    void* result = nullptr;
    pthread_join(thread, &result);
    EXPECT_EQ(result, PTHREAD_CANCELED);
    EXPECT_TRUE(flags[0]) << "cancelled inside the call";
    EXPECT_FALSE(flags[1]) << "the cancel was lost";
    EXPECT_EQ(sim::OpenDeviceCount(), 0) << "the map left open";
    osal_MutexDestroy(&m);
}

// A helper thread holds the mutex for holdMs, then releases it.
struct Holder {
    osal_mutex_t* m;
    std::atomic<bool> holding{false};
    std::thread thread;
    Holder(osal_mutex_t* mutex, int holdMs) : m(mutex)
    {
        thread = std::thread([this, holdMs] {
            osal_MutexLock(m);
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            osal_MutexUnlock(m);
        });
        while (!holding)
            std::this_thread::yield();
    }
    ~Holder() { thread.join(); }
};

TEST(OsalMutex, TimedLockTimesOutWhileAnotherThreadHoldsIt)
{
    osal_mutex_t m;
    osal_MutexCreate(&m);
    {
        Holder h(&m, 400);
        testing::internal::CaptureStdout();
        auto start = Clock::now();
        EXPECT_EQ(osal_MutexTimedLock(&m, 50), HR_FALSE);
        EXPECT_GE(elapsedMs(start), 45);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "MutexTimedLock timeout\n");
    }
    osal_MutexDestroy(&m);
}

TEST(OsalMutex, TimedLockTakesMillisecondsOfAnySize)
{
    // A deadline of more than a second away is valid and the lock is had
    // when the holder lets go.
    osal_mutex_t m;
    osal_MutexCreate(&m);
    {
        Holder h(&m, 100);
        EXPECT_EQ(osal_MutexTimedLock(&m, 1999), HR_OK);
        EXPECT_EQ(m.lockCount, 1);
        osal_MutexUnlock(&m);
    }
    EXPECT_EQ(osal_MutexTimedLock(&m, 0), HR_OK); // free: no waiting needed
    osal_MutexUnlock(&m);
    osal_MutexDestroy(&m);
}

// The longest time-out a caller can give is a wait without a practical
// limit: it still ends when the other thread lets go, sets or gives.
TEST(OsalTimeOut, TheLongestTimeOutWaitsForTheOtherThread)
{
    const long kLongest = std::numeric_limits<long>::max();
    osal_mutex_t m;
    osal_MutexCreate(&m);
    {
        Holder h(&m, 50);
        HRESULT hr = osal_MutexTimedLock(&m, kLongest);
        EXPECT_EQ(hr, HR_OK);
        if (hr == HR_OK)
            osal_MutexUnlock(&m);
    }
    osal_MutexDestroy(&m);

    osal_event_t e;
    osal_EventCreate(&e);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        osal_EventSet(&e);
    });
    EXPECT_EQ(osal_EventWait(&e, kLongest), HR_OK);
    setter.join();
    osal_EventDestroy(&e);

    osal_sem_t s;
    osal_SemCreate(1, 0, &s);
    std::thread giver([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        osal_SemGive(&s);
    });
    EXPECT_EQ(osal_SemWait(&s, kLongest), HR_OK);
    giver.join();
    osal_SemDestroy(&s);
}

TEST_F(OsalDeath, UnlockingMoreOftenThanLockingEndsTheProgram)
{
    EXPECT_DEATH(
        {
            osal_mutex_t m;
            osal_MutexCreate(&m);
            osal_MutexLock(&m);
            osal_MutexLock(&m);
            osal_MutexUnlock(&m);
            osal_MutexUnlock(&m);
            osal_MutexUnlock(&m);
        },
        "Threads:638: HRESULT osal_MutexUnlock\\(osal_mutex_t\\*\\): Assertion `pThis->lockCount "
        ">= 0' failed");
}

TEST(OsalEvent, WaitWithoutTimeOutAnsweredAtOnce)
{
    osal_event_t e;
    ASSERT_EQ(osal_EventCreate(&e), HR_OK);
    EXPECT_EQ(e.tag, OSAL_TAG_EVENT);
    auto start = Clock::now();
    EXPECT_EQ(osal_EventWait(&e, 0), HR_FAIL);
    EXPECT_EQ(osal_EventTest(&e), HR_FAIL);
    EXPECT_LT(elapsedMs(start), 1000);
    osal_EventSet(&e);
    EXPECT_EQ(osal_EventWait(&e, 0), HR_OK);
    EXPECT_EQ(osal_EventTest(&e), HR_OK);
    osal_EventReset(&e);
    EXPECT_EQ(osal_EventTest(&e), HR_FAIL);
    osal_EventDestroy(&e);
    EXPECT_EQ(e.tag, 0u);
}

TEST(OsalEvent, TimedWaitEndsAtItsDeadline)
{
    osal_event_t e;
    osal_EventCreate(&e);
    auto start = Clock::now();
    EXPECT_EQ(osal_EventWait(&e, 80), HR_FAIL);
    EXPECT_GE(elapsedMs(start), 75);
    osal_EventDestroy(&e);
}

TEST(OsalEvent, EveryWaiterWakesOnSet)
{
    osal_event_t e;
    osal_EventCreate(&e);
    std::atomic<int> woken{0};
    std::thread a([&] { woken += osal_EventWait(&e, -1) == HR_OK; });
    std::thread b([&] { woken += osal_EventWait(&e, 5000) == HR_OK; });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    osal_EventSet(&e);
    a.join();
    b.join();
    EXPECT_EQ(woken, 2);
    osal_EventDestroy(&e);
}

TEST(OsalCondWait, DeadlineIsComputedOnceAndKept)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    struct timespec deadline = {0, 0};
    pthread_mutex_lock(&mutex);
    auto start = Clock::now();
    EXPECT_EQ(posix_cond_wait(&cond, &mutex, 60, &deadline), ETIMEDOUT);
    EXPECT_GE(elapsedMs(start), 55);
    EXPECT_NE(deadline.tv_sec, 0);
    EXPECT_GE(deadline.tv_nsec, 0);
    EXPECT_LT(deadline.tv_nsec, 1000000000L);
    struct timespec kept = deadline;
    // The same deadline again: already past, and not recomputed.
    start = Clock::now();
    EXPECT_EQ(posix_cond_wait(&cond, &mutex, 60, &deadline), ETIMEDOUT);
    EXPECT_LT(elapsedMs(start), 50);
    EXPECT_EQ(deadline.tv_sec, kept.tv_sec);
    EXPECT_EQ(deadline.tv_nsec, kept.tv_nsec);
    pthread_mutex_unlock(&mutex);
}

void waitWithZeroTimeOut()
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    struct timespec deadline = {0, 0};
    pthread_mutex_lock(&mutex);
    posix_cond_wait(&cond, &mutex, 0, &deadline);
}

TEST_F(OsalDeath, ZeroTimeOutForACondWaitEndsTheProgram)
{
    EXPECT_DEATH(waitWithZeroTimeOut(),
                 "Threads:665: .*Assertion `millisecondsTimeout != 0' failed");
}

TEST(OsalSem, CountStaysWithinItsBounds)
{
    osal_sem_t s;
    ASSERT_EQ(osal_SemCreate(4, 4, &s), HR_OK);
    EXPECT_EQ(s.tag, OSAL_TAG_SEM);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(osal_SemTryWait(&s), HR_OK) << i;
    EXPECT_EQ(osal_SemTryWait(&s), HR_FAIL);
    EXPECT_EQ(osal_SemTest(&s), HR_FAIL);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(osal_SemGive(&s), HR_OK) << i;
    EXPECT_EQ(osal_SemGive(&s), HR_FAIL); // full
    EXPECT_EQ(s.count, 4u);
    EXPECT_EQ(osal_SemTest(&s), HR_OK);
    EXPECT_EQ(osal_SemSetCount(&s, 1), HR_OK);
    EXPECT_EQ(osal_SemWait(&s, 0), HR_OK);
    EXPECT_EQ(osal_SemWait(&s, 0), HR_FAIL);
    auto start = Clock::now();
    EXPECT_EQ(osal_SemWait(&s, 60), HR_FAIL);
    EXPECT_GE(elapsedMs(start), 55);
    osal_SemDestroy(&s);
    EXPECT_EQ(s.tag, 0u);
}

// Waiters blocked without limit on an empty semaphore; each reports success.
struct Waiters {
    osal_sem_t* s;
    std::atomic<int> obtained{0};
    osal_thread_t threads[2];
    static void wait(void* self)
    {
        Waiters* w = static_cast<Waiters*>(self);
        if (osal_SemWait(w->s, -1) == HR_OK)
            w->obtained++;
    }
    explicit Waiters(osal_sem_t* sem) : s(sem)
    {
        for (osal_thread_t& t : threads)
            osal_ThreadBegin(wait, this, 0, 0, &t);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // let both block
    }
    // Both finished within the limit. Whoever is still blocked afterwards
    // is released with units of its own, so the test ends either way.
    bool End(long ms)
    {
        bool all = true;
        for (osal_thread_t& t : threads) {
            if (osal_ThreadEnd(&t, ms) == HR_OK)
                continue;
            all = false;
            osal_SemSetCount(s, s->max);
            osal_ThreadEnd(&t, -1);
        }
        return all;
    }
};

TEST(OsalSem, EveryGivenUnitReachesAWaiter)
{
    osal_sem_t s;
    osal_SemCreate(2, 0, &s);
    Waiters w(&s);
    EXPECT_EQ(osal_SemGive(&s), HR_OK);
    EXPECT_EQ(osal_SemGive(&s), HR_OK);
    EXPECT_TRUE(w.End(5000));
    EXPECT_EQ(w.obtained, 2);
    EXPECT_EQ(s.count, 0u);
    osal_SemDestroy(&s);
}

TEST(OsalSem, SettingTheCountWakesAsManyWaiters)
{
    osal_sem_t s;
    osal_SemCreate(2, 0, &s);
    Waiters w(&s);
    EXPECT_EQ(osal_SemSetCount(&s, 2), HR_OK);
    EXPECT_TRUE(w.End(2000));
    EXPECT_EQ(w.obtained, 2);
    osal_SemDestroy(&s);
}

TEST_F(OsalDeath, SemaphoreProgrammingErrorsEndTheProgram)
{
    struct Case {
        unsigned max, initial;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "Threads:806: .*Assertion `maxCount > 0 && initialCount <= maxCount' failed"},
        {2, 3, "Threads:806: .*Assertion `maxCount > 0 && initialCount <= maxCount' failed"},
    };
    for (const Case& c : cases) {
        osal_sem_t s;
        EXPECT_DEATH(osal_SemCreate(c.max, c.initial, &s), c.expected) << c.max << "," << c.initial;
    }
    osal_sem_t s;
    osal_SemCreate(2, 0, &s);
    EXPECT_DEATH(osal_SemSetCount(&s, 3),
                 "Threads:913: HRESULT osal_SemSetCount\\(osal_sem_t\\*, unsigned int\\): "
                 "Assertion `pThis->count <= pThis->max' failed");
    osal_SemDestroy(&s);
}

struct Worker {
    std::atomic<int> calls{0};
    std::atomic<bool> done{false};
    int sleepMs = 0;
    static void run(void* self)
    {
        Worker* w = static_cast<Worker*>(self);
        w->calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(w->sleepMs));
        w->done = true;
    }
};

TEST(OsalThread, RunsTheFunctionAndEndsWithIt)
{
    Worker w;
    osal_thread_t t;
    ASSERT_EQ(osal_ThreadBegin(Worker::run, &w, 0, 0, &t), HR_OK);
    EXPECT_EQ(t.tag, OSAL_TAG_THREAD);
    EXPECT_EQ(osal_ThreadEnd(&t, -1), HR_OK);
    EXPECT_EQ(w.calls, 1);
    EXPECT_TRUE(w.done);
    EXPECT_EQ(t.tag, 0u);
}

TEST(OsalThread, EndGivesUpAfterItsLimitAndTheThreadGoesOn)
{
    Worker w;
    w.sleepMs = 1000;
    osal_thread_t t;
    ASSERT_EQ(osal_ThreadBegin(Worker::run, &w, 0, 0, &t), HR_OK);
    auto start = Clock::now();
    EXPECT_EQ(osal_ThreadEnd(&t, 100), HR_FAIL);
    EXPECT_GE(elapsedMs(start), 95);
    EXPECT_LT(elapsedMs(start), 900);
    EXPECT_FALSE(w.done);
    EXPECT_EQ(t.tag, OSAL_TAG_THREAD); // still running, still owned
    EXPECT_EQ(osal_ThreadEnd(&t, -1), HR_OK);
    EXPECT_TRUE(w.done);
}

// A thread that ends itself early, or is cancelled, has finished too:
// ending it within a limit succeeds and joins it.
TEST(OsalThread, AThreadEndedEarlyIsFinished)
{
    struct Case {
        const char* name;
        osal_thread_func_t run;
        bool cancel;
    };
    const Case cases[] = {
        {"exit", [](void*) { osal_ThreadExit(); }, false},
        // Cancelled at its own cancellation point: ThreadSanitizer loses
        // track of a thread cancelled inside a call it intercepts.
        {"cancel",
         [](void*) {
             for (;;)
                 pthread_testcancel();
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osal_thread_t t;
        ASSERT_EQ(osal_ThreadBegin(c.run, nullptr, 0, 0, &t), HR_OK);
        if (c.cancel)
            osal_ThreadCancel(&t);
        HRESULT hr = osal_ThreadEnd(&t, 2000);
        EXPECT_EQ(hr, HR_OK);
        EXPECT_EQ(t.tag, 0u);
        if (hr != HR_OK)
            osal_ThreadEnd(&t, -1);
    }
}

// A thread cancelled while it waits leaves the record free for the others.
struct CancelledWaiter {
    osal_event_t event;
    osal_sem_t sem;
    static void waitEvent(void* self)
    {
        osal_EventWait(&static_cast<CancelledWaiter*>(self)->event, -1);
    }
    static void waitSem(void* self)
    {
        osal_SemWait(&static_cast<CancelledWaiter*>(self)->sem, 5000);
    }
};

#if defined(__SANITIZE_ADDRESS__)
#define OSAL_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSAL_TEST_ASAN 1
#endif
#endif

TEST(OsalThread, ACancelledWaiterReleasesTheRecord)
{
#ifdef OSAL_TEST_ASAN
    // AddressSanitizer's own stack bookkeeping (its sigaltstack call) is
    // reported against the frames a cancellation unwinds out of a wait.
    GTEST_SKIP() << "cancellation out of a wait is checked in the other builds";
#endif
    CancelledWaiter w;
    osal_EventCreate(&w.event);
    osal_SemCreate(1, 0, &w.sem);
    struct Case {
        const char* name;
        osal_thread_func_t run;
        pthread_mutex_t* guard;
    };
    const Case cases[] = {
        {"event", CancelledWaiter::waitEvent, &w.event.mutex},
        {"semaphore", CancelledWaiter::waitSem, &w.sem.mutex},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        osal_thread_t t;
        ASSERT_EQ(osal_ThreadBegin(c.run, &w, 0, 0, &t), HR_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let it block
        osal_ThreadCancel(&t);
        osal_ThreadEnd(&t, -1);
        int rc = pthread_mutex_trylock(c.guard);
        EXPECT_EQ(rc, 0) << "the record's lock stayed with the cancelled thread";
        if (rc == 0)
            pthread_mutex_unlock(c.guard);
    }
    osal_SemDestroy(&w.sem);
    osal_EventDestroy(&w.event);
}

struct SchedProbe {
    int policy = -1;
    int priority = -1;
    static void run(void* self)
    {
        SchedProbe* p = static_cast<SchedProbe*>(self);
        struct sched_param param;
        int policy;
        pthread_getschedparam(pthread_self(), &policy, &param);
        p->policy = policy;
        p->priority = param.sched_priority;
    }
};

TEST(OsalThread, PolicyAndClampedPriorityTakeEffect)
{
    // SCHED_OTHER allows priority 0 only: 50 is clamped, so creation works.
    SchedProbe other;
    osal_thread_t t;
    ASSERT_EQ(osal_ThreadBeginEx(SchedProbe::run, &other, 0, 0, 50, &t), HR_OK);
    osal_ThreadEnd(&t, -1);
    EXPECT_EQ(other.policy, SCHED_OTHER);
    EXPECT_EQ(other.priority, 0);

    // A real-time policy is applied to the new thread, not inherited: where
    // the process may not use it, creation fails instead of silently
    // running the thread under the creator's policy.
    struct sched_param rt = {};
    rt.sched_priority = 1;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&attr, SCHED_RR);
    pthread_attr_setschedparam(&attr, &rt);
    pthread_t probe;
    bool realTimeAllowed = pthread_create(
                               &probe, &attr, [](void*) -> void* { return nullptr; }, nullptr) == 0;
    if (realTimeAllowed)
        pthread_join(probe, nullptr);
    pthread_attr_destroy(&attr);

    SchedProbe rr;
    HRESULT hr = osal_ThreadBeginEx(SchedProbe::run, &rr, 0, 2, 1000, &t);
    if (realTimeAllowed) {
        ASSERT_EQ(hr, HR_OK);
        osal_ThreadEnd(&t, -1);
        EXPECT_EQ(rr.policy, SCHED_RR);
        EXPECT_EQ(rr.priority, sched_get_priority_max(SCHED_RR));
    } else {
        EXPECT_EQ(hr, HR_FAIL);
        EXPECT_EQ(t.tag, 0u);
    }
}

TEST(OsalThread, SleepSleepsMilliseconds)
{
    auto start = Clock::now();
    EXPECT_EQ(osal_Sleep(30), 0);
    EXPECT_GE(elapsedMs(start), 29);
}

// The requests handed to nanosleep, in nanoseconds, while the sleeps run on
// the simulated clock (nothing really sleeps: a sleep of hours is over at once).
std::mutex g_sleepsLock;
std::vector<long long> g_sleeps;

void RecordSleep(const timespec* duration)
{
    std::lock_guard<std::mutex> hold(g_sleepsLock);
    g_sleeps.push_back(static_cast<long long>(duration->tv_sec) * 1000000000LL + duration->tv_nsec);
}

class SimulatedSleeps
{
public:
    explicit SimulatedSleeps(int interrupted)
    {
        g_sleeps.clear();
        sim::SetSleepHook(RecordSleep);
        sim::RunSimulatedClock();
        sim::InterruptSimulatedSleeps(interrupted);
    }
    ~SimulatedSleeps()
    {
        sim::InterruptSimulatedSleeps(0);
        sim::StopSimulatedClock();
        sim::SetSleepHook(nullptr);
    }
};

long long monotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Every unsigned delay, the ones whose microseconds pass 32 bits included,
// sleeps as long as it says; a sleep a signal cuts short goes on for the
// time left.
TEST(OsalThread, EveryDelaySleepsAsLongAsItSays)
{
    const unsigned delays[] = {1u,       999u,     1000u,    1001u,
                               4294967u, 4294968u, 5000000u, std::numeric_limits<unsigned>::max()};
    for (int interrupted : {0, 3}) {
        for (unsigned ms : delays) {
            SCOPED_TRACE(std::to_string(ms) + " ms, cut by " + std::to_string(interrupted) +
                         " signals");
            SimulatedSleeps sleeps(interrupted);
            const long long start = monotonicNs();
            EXPECT_EQ(osal_Sleep(ms), 0);
            const long long slept = monotonicNs() - start;
            std::lock_guard<std::mutex> hold(g_sleepsLock);
            // Stops at the first wrong delay: a wrong one can mean a real
            // sleep of an hour in the next.
            ASSERT_EQ(g_sleeps.size(), static_cast<size_t>(interrupted) + 1) << "sleeps made";
            ASSERT_EQ(g_sleeps[0], ms * 1000000LL) << "first request";
            long long left = g_sleeps[0];
            for (size_t i = 1; i < g_sleeps.size(); i++) {
                left -= left / 2;
                EXPECT_EQ(g_sleeps[i], left) << "request " << i << " after the signal";
            }
            ASSERT_EQ(slept, ms * 1000000LL);
        }
    }
}

// Signals whose handlers take time of their own: the sleep ends when it
// said, measured on the clock, not stretched by each handler's time.
TEST(OsalThread, ASleepCutBySignalsEndsWhenItSaid)
{
    struct Case {
        unsigned ms;
        int signals;
        long long handlerNs;
        long long slept; // ns
    };
    const Case cases[] = {
        {1000u, 5, 1000000LL, 1000000000LL},
        {std::numeric_limits<unsigned>::max(), 3, 1000000000LL,
         std::numeric_limits<unsigned>::max() * 1000000LL},
        // The first handler runs past the end: over then, no sleep after it.
        {10u, 1, 20000000LL, 25000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ms) + " ms, " + std::to_string(c.signals) + " signals of " +
                     std::to_string(c.handlerNs) + " ns");
        SimulatedSleeps sleeps(0);
        sim::InterruptSimulatedSleeps(c.signals, c.handlerNs);
        const long long start = monotonicNs();
        EXPECT_EQ(osal_Sleep(c.ms), 0);
        ASSERT_EQ(monotonicNs() - start, c.slept);
    }
}

std::atomic<bool> g_sleeping{false};
std::atomic<int> g_signalsInSleep{0};

void CountSignal(int)
{
    if (g_sleeping)
        g_signalsInSleep++;
}

// A sleep beside a signal every 2 ms from a timer of the kernel, sent to the
// sleeping thread (a handler without SA_RESTART: each one ends the sleep's
// system call): signals arrive while it sleeps, whatever the load, and the
// sleep still lasts its whole time.
TEST(OsalThread, ASleepGoesOnThroughSignals)
{
    struct sigaction counting = {}, old = {};
    counting.sa_handler = CountSignal;
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &counting, &old), 0);
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGUSR1;
    event._sigev_un._tid = gettid();
    timer_t timer;
    ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
    const struct itimerspec every2ms = {{0, 2000000}, {0, 2000000}};
    g_signalsInSleep = 0;
    g_sleeping = true;
    ASSERT_EQ(timer_settime(timer, 0, &every2ms, nullptr), 0);
    const auto start = Clock::now();
    const int rc = osal_Sleep(150);
    const long slept = elapsedMs(start);
    g_sleeping = false;
    timer_delete(timer);
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_EQ(rc, 0);
    EXPECT_GT(g_signalsInSleep, 0) << "no signal reached the sleep";
    EXPECT_GE(slept, 150) << g_signalsInSleep << " signals during the sleep";
}

} // namespace
