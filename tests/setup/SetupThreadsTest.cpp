// The settings store's auto-save tick on the host's timer thread against the
// host's own saves on its thread, and stores made and destroyed on several
// threads. Run under ThreadSanitizer too (label tsan): what the tick and the
// saves keep about failed saves, the count of stores, the copy mutex they
// share and the shared timer id are touched from every thread.
#include <gtest/gtest.h>

#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileFaults.h"
#include "SimClock.h"

#include "SetupBytes.h"
#include "SetupStoreSupport.h"
#include "Threads.h"

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

// The host saves its factory and hotel blocks while its timer thread ticks;
// the factory folder comes and goes, so saves on both threads fail and are
// retried. Once the folder stays, one tick writes what is still pending: both
// files equal their blocks.
TEST(SetupThreads, TimerTicksAgainstTheHostsSaves)
{
    ResetPlatform();
    WriteFile(kFactory, FactoryFile(2));
    WriteFile(kMain, UserFile(6));
    WriteFile(kHotel, std::string(60, '\x11'));
    Store store(7u);
    store.Init();
    SetupClass::m_ptr = &store;
    sim::HostServices& host = sim::HostServices::Instance();

    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0};
    std::thread timer([&] {
        while (!stop) {
            if (host.FireTimer(store.Handler(), 7))
                ++ticks;
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0) {
            ASSERT_EQ(system(i % 40 == 0 ? "rm -rf /tmp/factory" : "mkdir -p /tmp/factory"), 0);
        }
        store.SyncHotel();
        store.SyncFactory();
        if (i % 3 == 0)
            store.Sync();
    }
    while (ticks < 50 && !HasFatalFailure())
        std::this_thread::yield();
    stop = true;
    timer.join();

    // The folder is gone again and the blocks change: both saves fail.
    ASSERT_EQ(system("rm -rf /tmp/factory"), 0);
    SetupWrite<int32_t>(store.FactoryRaw(), 200, 1234);
    store.HotelRaw()[5] = 0x5A;
    EXPECT_EQ(store.SyncFactory(), HR_FAIL);
    EXPECT_EQ(store.SyncHotel(), HR_FAIL);
    EXPECT_TRUE(store.FactoryDirty());
    ASSERT_EQ(mkdir("/tmp/factory", 0777), 0);
    ASSERT_TRUE(host.FireTimer(store.Handler(), 7));
    EXPECT_EQ(ReadFile(kFactory), store.Factory());
    EXPECT_TRUE(Signed(ReadFile(kFactory), 368));
    EXPECT_EQ(ReadFile(kHotel), store.Hotel());
    EXPECT_FALSE(store.FactoryDirty());
    SetupClass::m_ptr = nullptr;
}

// Stores made and destroyed on several threads beside one that lives and
// copies files meanwhile: after each round the copy mutex still exists (the
// live store may be copying), and once the live store is gone it does not.
TEST(SetupThreads, StoresMadeAndDestroyedOnSeveralThreads)
{
    ResetPlatform();
    WriteFile("/tmp/factory/source", "copied while stores come and go");
    const int kThreads = 4, kStoresEach = 1000, kRounds = 6;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto* live = new Store;
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&] {
                while (!go)
                    std::this_thread::yield();
                for (int i = 0; i < kStoresEach; ++i) {
                    Store passing;
                }
            });
        }
        std::atomic<int> copied{0}, missing{0};
        threads.emplace_back([&] {
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < 20; ++i) {
                copied += live->file_fcopy(const_cast<char*>("/tmp/factory/copy"),
                                           const_cast<char*>("/tmp/factory/source")) == 0;
                missing += !SetupCopyMutexExists(); // never, while the live store is
            }
        });
        go = true;
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(copied, 20);
        EXPECT_EQ(missing, 0);
        EXPECT_TRUE(SetupCopyMutexExists());
        EXPECT_EQ(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "gone under a live store";
        delete live;
        EXPECT_FALSE(SetupCopyMutexExists());
        EXPECT_NE(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "kept with no store";
    }
    EXPECT_EQ(ReadFile("/tmp/factory/copy"), "copied while stores come and go");
}

// A save or copy on another thread held inside its first write into a
// temporary file of g_heldFile: that thread keeps the store lock (and the
// copy mutex) for as long as the test wants.
std::atomic<bool> g_holdSave{false}, g_saveHeld{false};
const char* g_heldFile = kMain;

void HoldTheFirstSettingsWrite(int fd, const void*, size_t)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
    if (path.compare(0, strlen(g_heldFile), g_heldFile) != 0 ||
        path.find(".part") == std::string::npos || g_saveHeld.exchange(true))
        return;
    // usleep: a real pause, which the simulated clock does not count.
    while (g_holdSave)
        usleep(1000);
}

// The product's clock: the simulated one while it runs.
long MonotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Bounds in real time that only turn a hang into a failure: a sound store
// never comes near them, however busy the machine is.
const auto kHang = std::chrono::seconds(30);

// Waits in real time (not counted by the simulated clock) until ready holds,
// at most kHang; whether it holds.
bool Await(const std::function<bool()>& ready)
{
    const auto start = std::chrono::steady_clock::now();
    while (!ready()) {
        if (std::chrono::steady_clock::now() - start > kHang)
            return false;
        usleep(1000);
    }
    return true;
}

// Another thread keeps the store lock past the bound of 5 s: every call on
// the host's threads gives up at its deadline as a save that waited in vain
// for another process does (a message, the files whole, the save pending),
// and Init still loads. Once the lock is free, the next tick saves all that
// was left.
TEST(SetupThreads, CallsGiveUpWaitingForTheStoreLockAtTheirDeadline)
{
    ResetPlatform();
    const std::string channels = "/usr/local/etc/tavrune/dtvChannelT.txt";
    const std::string channelsBackup = "/tmp/factory/backup/dtvChannelT.txt.bak";
    WriteFile(kFactory, FactoryFile(2));
    WriteFile(kMain, UserFile(6));
    WriteFile(kHotel, std::string(60, '\x11'));
    WriteFile(channels, "channels");
    WriteFile("/tmp/factory/source", "copied");
    Store store(7u);
    store.Init();
    SetupClass::m_ptr = &store;
    store.SetVolume(33);
    store.HotelRaw()[5] = 0x5A;
    const std::string factoryBefore = ReadFile(kFactory), hotelBefore = ReadFile(kHotel);
    const std::string mainBefore = ReadFile(kMain);

    Store other;
    other.SetVolume(12);
    g_heldFile = kMain;
    g_holdSave = true;
    g_saveHeld = false;
    sim::SetWriteHook(HoldTheFirstSettingsWrite);
    std::thread holder([&] { other.Sync(); });
    while (!g_saveHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    struct Call {
        const char* name;
        std::function<void()> run;
        long tookMs = 0;
    };
    HRESULT sync = HR_OK, syncFactory = HR_OK, syncHotel = HR_OK, tick = HR_OK;
    int copied = 0;
    Store starting;
    std::vector<Call> calls = {
        {"Sync", [&] { sync = store.Sync(); }},
        // A setter that saves the factory block at once: the change is left
        // for the next tick.
        {"SetAutoColorFlag", [&] { store.SetAutoColorFlag(true); }},
        {"SyncFactory", [&] { syncFactory = store.SyncFactory(); }},
        {"SyncHotel", [&] { syncHotel = store.SyncHotel(); }},
        {"AutoSync", [&] { tick = store.AutoSync(); }},
        {"Create", [&] { store.Create(); }},
        {"file_fcopy",
         [&] {
             copied = store.file_fcopy(const_cast<char*>("/tmp/factory/copy"),
                                       const_cast<char*>("/tmp/factory/source"));
         }},
        {"backup", [] { QM047_Backup_Etc_to_Factory(); }},
        {"Init", [&] { starting.Init(); }},
    };
    // The calls wait on the simulated clock, which moves only when the test
    // moves it: each bound is measured exactly.
    sim::RunSimulatedClock();
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    std::atomic<size_t> done{0};
    for (Call& c : calls) {
        threads.emplace_back([&c, &done] {
            const long t = MonotonicMs();
            c.run();
            c.tookMs = MonotonicMs() - t;
            ++done;
        });
    }
    const size_t n = calls.size();
    const auto waiting = [&] { return done + static_cast<size_t>(sim::TimedWaitersAtNow()) == n; };
    EXPECT_TRUE(Await(waiting)) << "calls neither waiting on the clock nor done";
    EXPECT_EQ(done, 0u) << "calls that did not wait for the store lock";
    // One millisecond short of the bound, every call still waits...
    sim::AdvanceSimulatedClock(4999 * 1000000LL);
    EXPECT_TRUE(Await(waiting)) << "calls neither waiting on the clock nor done";
    EXPECT_EQ(done, 0u) << "calls that gave up before their bound";
    // ...and at the bound, every call gives up.
    sim::AdvanceSimulatedClock(1000000LL);
    const bool returned = Await([&] { return done == n; });
    EXPECT_TRUE(returned) << "calls still waiting past their bound";
    sim::StopSimulatedClock();
    // Still held: the files are as they were.
    EXPECT_TRUE(ReadFile(kMain) == mainBefore) << "the settings file changed";
    g_holdSave = false;
    for (std::thread& t : threads)
        t.join();
    fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(starting.User() == mainBefore) << "Init did not load the settings file";
    holder.join();
    sim::SetWriteHook(nullptr);

    EXPECT_EQ(sync, HR_FAIL);
    EXPECT_EQ(syncFactory, HR_FAIL);
    EXPECT_EQ(syncHotel, HR_FAIL);
    EXPECT_EQ(tick, HR_FAIL);
    EXPECT_EQ(copied, -1);
    for (const char* file : {kMain, kFactory, kHotel, "/tmp/factory/copy"}) {
        EXPECT_NE(log.find("store lock held by another thread for 5000 ms: " + std::string(file) +
                           " not saved, left for the next save"),
                  std::string::npos)
            << file << "\n"
            << log;
    }
    EXPECT_EQ(ReadFile(kFactory), factoryBefore);
    EXPECT_EQ(ReadFile(kHotel), hotelBefore);
    EXPECT_FALSE(Exists("/tmp/factory/copy"));
    EXPECT_FALSE(Exists(channelsBackup.c_str()));
    EXPECT_FALSE(Exists(kBak2)) << "the settings file backed up";
    EXPECT_TRUE(store.Dirty());
    EXPECT_TRUE(store.FactoryDirty());
    EXPECT_FALSE(Signed(store.User(), 20276)) << "the block counts as saved";

    // The lock is free: the next tick writes all three blocks.
    EXPECT_EQ(store.AutoSync(), HR_OK);
    EXPECT_TRUE(ReadFile(kMain) == store.User());
    EXPECT_EQ(ReadFile(kFactory), store.Factory());
    EXPECT_EQ(ReadFile(kHotel), store.Hotel());
    EXPECT_FALSE(store.FactoryDirty());

    // Each call gave up at its bound: its work after the wait takes no time
    // on the simulated clock.
    for (const Call& c : calls)
        EXPECT_EQ(c.tookMs, 5000) << c.name;
    SetupClass::m_ptr = nullptr;
}

// One of the host's threads forks (to start a helper) while another thread
// saves. The fork waits for the save, on the store's clock, and the child's
// store is whole: it saves, and its bytes reach the files. A save that
// outlasts a store call's bound does not hold the fork longer: the fork goes
// on at the bound, and in the child, whose store lock stays with a thread it
// does not have, a save fails at once with one line that says so.
TEST(SetupThreads, AForkWaitsForTheSaveInProgressAndTheChildSaves)
{
    struct Case {
        const char* name;
        bool saveEnds; // within the bound
    };
    const Case cases[] = {{"the save ends within the bound", true},
                          {"the save outlasts the bound", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        Store quiet; // saved, then unchanged: its Sync only takes the lock
        ASSERT_EQ(quiet.Sync(), HR_OK);
        Store store;
        store.SetVolume(21);
        ASSERT_EQ(store.Sync(), HR_OK);
        const std::string before = ReadFile(kMain);
        Store other;
        other.SetVolume(22);
        g_heldFile = kMain;
        g_holdSave = true;
        g_saveHeld = false;
        sim::SetWriteHook(HoldTheFirstSettingsWrite);
        std::thread saver([&] { other.Sync(); });
        ASSERT_TRUE(Await([] { return g_saveHeld.load(); }));
        sim::SetWriteHook(nullptr);

        sim::RunSimulatedClock();
        std::atomic<bool> forked{false};
        int status = -1;
        std::thread forker([&] {
            fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                // Nothing in the child moves the simulated clock: a save that
                // waited would wait for good, and the parent would end it.
                store.SetVolume(77);
                testing::internal::CaptureStdout();
                HRESULT r = store.Sync();
#if !defined(__SANITIZE_THREAD__) && !defined(__arm__) && !defined(__mips__)
                // And on a thread the child makes, which holds nothing yet
                // (nothing changed since: it only takes the lock). Not where
                // a child of a process with threads cannot make one:
                // ThreadSanitizer ends it, and qemu-user, which runs the
                // 32-bit targets' suites, fails.
                if (c.saveEnds && r == HR_OK)
                    std::thread([&] { r = store.Sync(); }).join();
#endif
                fflush(stdout);
                const std::string log = testing::internal::GetCapturedStdout();
                int failed = 0;
                if (c.saveEnds) {
                    failed = r != HR_OK ? 2 : 0;
                    for (const char* path : {kMain, kBak})
                        if (ReadFile(path) != store.User())
                            failed = 3;
                } else {
                    const std::string said =
                        "SetupClassBinary: store lock kept by a thread of the parent process, "
                        "which this process does not have: " +
                        std::string(kMain) + " not saved\n";
                    failed = r != HR_FAIL ? 4 : log != said ? 5 : ReadFile(kMain) != before ? 6 : 0;
                }
                if (failed != 0)
                    fprintf(stderr, "child: %d\n%s", failed, log.c_str());
                _exit(failed);
            }
            forked = true;
            const auto start = std::chrono::steady_clock::now();
            while (child > 0 && waitpid(child, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() - start > kHang) {
                    kill(child, SIGKILL);
                    waitpid(child, &status, 0);
                }
                usleep(1000);
            }
        });
        // The fork waits on the store's clock, and a Sync on a third thread
        // behind it (which the child does not have).
        const auto forkWaits = [&] { return forked || sim::TimedWaitersAtNow() == 1; };
        EXPECT_TRUE(Await(forkWaits));
        EXPECT_FALSE(forked) << "the fork did not wait for the save";
        HRESULT third = HR_FALSE;
        std::atomic<bool> thirdDone{false};
        std::thread behind([&] {
            third = quiet.Sync();
            thirdDone = true;
        });
        const auto bothWait = [&] { return forked || sim::TimedWaitersAtNow() == 2; };
        EXPECT_TRUE(Await(bothWait));
        // Both still wait at one millisecond short of the bound.
        sim::AdvanceSimulatedClock(4999 * 1000000LL);
        EXPECT_TRUE(Await(bothWait));
        EXPECT_FALSE(forked) << "the fork gave up before the bound";
        if (c.saveEnds) {
            g_holdSave = false;
            saver.join();
        } else {
            sim::AdvanceSimulatedClock(1000000LL);
        }
        forker.join();
        // Bounded: a wait left on the clock goes on in real time once it stops.
        EXPECT_TRUE(Await([&] { return thirdDone.load(); })) << "the third thread still waits";
        sim::StopSimulatedClock();
        behind.join();
        if (!c.saveEnds) {
            g_holdSave = false;
            saver.join();
        }
        // The third thread had its turn after the fork, in the parent.
        EXPECT_EQ(third, c.saveEnds ? HR_OK : HR_FAIL);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "child status " << status << " (exit 2, 3: it did not save; 4, 5, 6: not one line)";
        // On disk: the child's save last, or the saver's, which ended after the
        // fork.
        const std::string saved = ReadFile(kMain);
        ASSERT_EQ(saved.size(), 20292u);
        EXPECT_EQ(Word(saved, 11800), c.saveEnds ? 77 : 22);
        EXPECT_TRUE(Signed(saved, 20276));
    }
}

// The last store destroyed on another thread while a copy runs: the copy
// mutex stays while the copy holds it, and goes when the copy ends.
TEST(SetupThreads, ACopyKeepsTheCopyMutexPastTheLastStore)
{
    ResetPlatform();
    WriteFile("/tmp/factory/source", "copied");
    auto* last = new Store;
    g_heldFile = "/tmp/factory/copy";
    g_holdSave = true;
    g_saveHeld = false;
    sim::SetWriteHook(HoldTheFirstSettingsWrite);
    int copied = -1;
    std::thread copier([&] { copied = fcopy("/tmp/factory/copy", "/tmp/factory/source"); });
    while (!g_saveHeld)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    delete last;
    EXPECT_EQ(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "destroyed under the copy";
    g_holdSave = false;
    copier.join();
    sim::SetWriteHook(nullptr);
    EXPECT_EQ(copied, 0);
    EXPECT_EQ(ReadFile("/tmp/factory/copy"), "copied");
    EXPECT_FALSE(SetupCopyMutexExists());
    EXPECT_NE(SetupClassBinary::m_isfcopy.tag, OSAL_TAG_MUTEX) << "kept with no store";
}

} // namespace

namespace
{

void* RunCall(void* call)
{
    (*static_cast<std::function<void()>*>(call))();
    return nullptr;
}

// Runs check in a child process and waits for it at most timeoutMs: a
// store left waiting for good fails here instead of hanging the suite.
// Returns the child's exit status, or -1 when it had to be killed.
int InChild(const std::function<void()>& check, long timeoutMs)
{
    fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // Only what failed in the child: the failures of earlier cases came
        // along with the fork.
        const testing::TestResult* result =
            testing::UnitTest::GetInstance()->current_test_info()->result();
        const int before = result->total_part_count();
        check();
        bool failed = false;
        for (int i = before; i < result->total_part_count(); ++i)
            failed = failed || result->GetTestPartResult(i).failed();
        fflush(stdout);
        _exit(failed ? 1 : 0);
    }
    const long start = MonotonicMs();
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (MonotonicMs() - start > timeoutMs) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// A host thread cancelled inside a store call, while it waits for the
// store lock or while it copies under it: the lock, the copy mutex and the
// backup's guard are let go with the thread, so the calls after it on the
// other threads run and keep their bound.
TEST(SetupThreads, AThreadCancelledInsideACallLeavesTheStoreUsable)
{
    ResetPlatform();
    WriteFile(kFactory, FactoryFile(2));
    WriteFile(kMain, UserFile(6));
    WriteFile(kHotel, std::string(60, '\x11'));
    WriteFile("/usr/local/etc/tavrune/dtvChannelT.txt", "channels");
    WriteFile("/tmp/factory/source", "copied");
    mkdir("/tmp/factory/backup", 0777);
    struct Case {
        const char* name;
        const char* held;                 // the file whose save is held
        std::function<void(Store&)> hold; // the call held in its write
        bool cancelTheHolder;             // else a call waiting behind it
    };
    const Case cases[] = {
        {"waiting for the store lock", kMain, [](Store& s) { s.Sync(); }, false},
        {"copying in a backup", "/tmp/factory/backup/",
         [](Store&) { QM047_Backup_Etc_to_Factory(); }, true},
        {"copying in fcopy", "/tmp/factory/copy",
         [](Store&) { fcopy("/tmp/factory/copy", "/tmp/factory/source"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        // The sanitizers do not carry a thread cancelled in their interceptors
        // through its frames (ThreadSanitizer never leaves them, the address
        // sanitizer stops at its own check): the normal build tests it.
        if (c.cancelTheHolder)
            continue;
#endif
        const int status = InChild(
            [&c] {
                Store store(7u);
                store.Init();
                SetupClass::m_ptr = &store;
                Store other;
                other.SetVolume(12);
                g_heldFile = c.held;
                g_holdSave = true;
                g_saveHeld = false;
                sim::SetWriteHook(HoldTheFirstSettingsWrite);
                std::function<void()> holding = [&] { c.hold(other); };
                std::function<void()> waiting = [&] { store.Sync(); };
                pthread_t holder, waiter;
                ASSERT_EQ(pthread_create(&holder, nullptr, RunCall, &holding), 0);
                while (!g_saveHeld)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (c.cancelTheHolder) {
                    // The cancel acts as the held write returns.
                    pthread_cancel(holder);
                    g_holdSave = false;
                    void* result = nullptr;
                    pthread_join(holder, &result);
                    EXPECT_EQ(result, PTHREAD_CANCELED) << "not cancelled inside the call";
                } else {
                    store.SetVolume(40);
                    ASSERT_EQ(pthread_create(&waiter, nullptr, RunCall, &waiting), 0);
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    pthread_cancel(waiter);
                    pthread_join(waiter, nullptr);
                    g_holdSave = false;
                    pthread_join(holder, nullptr);
                }
                sim::SetWriteHook(nullptr);
                // Every kind of call runs again, within its bound.
                store.SetVolume(41);
                const long start = MonotonicMs();
                EXPECT_EQ(store.Sync(), HR_OK);
                EXPECT_TRUE(ReadFile(kMain) == store.User()) << "not saved";
                unlink("/tmp/factory/copy");
                EXPECT_EQ(fcopy("/tmp/factory/copy", "/tmp/factory/source"), 0);
                EXPECT_EQ(ReadFile("/tmp/factory/copy"), "copied");
                unlink("/tmp/factory/backup/dtvChannelT.txt.bak");
                QM047_Backup_Etc_to_Factory();
                EXPECT_EQ(ReadFile("/tmp/factory/backup/dtvChannelT.txt.bak"), "channels")
                    << "the backup did not run";
                EXPECT_LE(MonotonicMs() - start, 5000);
                SetupClass::m_ptr = nullptr;
            },
            12000);
        EXPECT_EQ(status, 0) << (status < 0 ? "the store hung after the cancel" : "");
    }
}

namespace
{

// Cancels the calling thread at its g_cancelAt-th write into a temporary
// (.part) file of the settings folder: the write, a cancellation point,
// acts on it.
std::atomic<int> g_cancelAt{0}, g_partWrites{0};

void CancelAtASettingsWrite(int fd, const void*, size_t)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    const std::string path = n > 0 ? std::string(target, static_cast<size_t>(n)) : "";
    if (path.compare(0, strlen("/usr/local/etc/tavrune/"), "/usr/local/etc/tavrune/") != 0 ||
        path.find(".part") == std::string::npos)
        return;
    if (++g_partWrites == g_cancelAt)
        pthread_cancel(pthread_self());
}

// Bytes the process's heap hands out now.
long HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

} // namespace

// A host thread cancelled inside a save of the user block, in its write of
// the backup or of the main file: the save's copy of the block is freed and
// the count of saves in progress goes back, cancel after cancel.
TEST(SetupThreads, AThreadCancelledInsideASaveFreesWhatTheSaveTook)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    const long kBlock = 20292; // the save's copy
    const int kCancels = 150;
    struct Case {
        const char* name;
        std::function<void(Store&)> save;
        int write; // the settings write it is cancelled in
    };
    const Case cases[] = {
        {"Sync, writing the backup", [](Store& s) { s.Sync(); }, 1},
        {"Sync, writing the main file", [](Store& s) { s.Sync(); }, 2},
        {"AutoSync, writing the backup", [](Store& s) { s.AutoSync(); }, 1},
        {"AutoSync, writing the main file", [](Store& s) { s.AutoSync(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = InChild(
            [&c, kBlock, kCancels] {
                ResetPlatform();
                WriteFile(kFactory, FactoryFile(2));
                WriteFile(kMain, UserFile(6));
                WriteFile(kHotel, std::string(60, '\x11'));
                Store store;
                store.Init();
                SetupClass::m_ptr = &store;
                sim::SetWriteHook(CancelAtASettingsWrite);
                std::function<void()> save = [&] { c.save(store); };
                int notCancelled = 0;
                auto cancelledSave = [&](int round) {
                    store.SetVolume(round % 100); // a change to save
                    g_partWrites = 0;
                    g_cancelAt = c.write;
                    pthread_t saver;
                    void* result = nullptr;
                    ASSERT_EQ(pthread_create(&saver, nullptr, RunCall, &save), 0);
                    pthread_join(saver, &result);
                    notCancelled += result != PTHREAD_CANCELED;
                };
                cancelledSave(0); // the first cancel loads the unwinder
                const long before = HeapInUse();
                for (int round = 1; round <= kCancels && !testing::Test::HasFatalFailure(); ++round)
                    cancelledSave(round);
                const long grown = HeapInUse() - before;
                printf("heap after %d cancels in %s: %+ld bytes\n", kCancels, c.name, grown);
                EXPECT_EQ(notCancelled, 0) << "saves not cancelled inside";
                EXPECT_EQ(SetupClassBinary::m_isSync, 0) << "saves still counted in progress";
                EXPECT_LT(grown, kBlock) << "the copies of the cancelled saves stayed";
                sim::SetWriteHook(nullptr);
                // The store saves again.
                store.SetVolume(41);
                EXPECT_EQ(store.Sync(), HR_OK);
                EXPECT_TRUE(ReadFile(kMain) == store.User()) << "not saved";
                SetupClass::m_ptr = nullptr;
            },
            60000);
        EXPECT_EQ(status, 0) << (status < 0 ? "the store hung after the cancels" : "");
    }
}

namespace
{

// Asks for the calling thread's cancel at its first write into a temporary
// (.part) file of the settings folder, a write that then fails (a full
// medium): no cancellation point acts on it there, so the cancel waits for
// the save's next one, wherever that is.
std::atomic<bool> g_cancelPending{false};

void CancelBeforeAFailingSettingsWrite(int fd, const void* buf, size_t count)
{
    g_cancelAt = 1;
    g_partWrites = 0;
    CancelAtASettingsWrite(fd, buf, count);
    if (g_partWrites == 1 && !g_cancelPending.exchange(true))
        sim::FailFileOpsFrom(1);
}

} // namespace

// A host thread cancelled while its save's write fails: the cancel acts at
// the save's next cancellation point, in the cleanup of the failed file or
// after it, and ends the thread, never the host's program.
TEST(SetupThreads, AThreadCancelledInsideAFailedWriteEndsAloneNotTheProgram)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    const int status = InChild(
        [] {
            ResetPlatform();
            WriteFile(kFactory, FactoryFile(2));
            WriteFile(kMain, UserFile(6));
            WriteFile(kHotel, std::string(60, '\x11'));
            Store store;
            store.Init();
            SetupClass::m_ptr = &store;
            store.SetVolume(7); // a change to save
            g_cancelPending = false;
            sim::SetWriteHook(CancelBeforeAFailingSettingsWrite);
            std::function<void()> save = [&] { store.Sync(); };
            pthread_t saver;
            void* result = nullptr;
            ASSERT_EQ(pthread_create(&saver, nullptr, RunCall, &save), 0);
            pthread_join(saver, &result);
            sim::SetWriteHook(nullptr);
            sim::StopFailingFileOps();
            EXPECT_TRUE(g_cancelPending) << "no settings write reached";
            EXPECT_EQ(result, PTHREAD_CANCELED) << "the save was not cancelled";
            EXPECT_EQ(SetupClassBinary::m_isSync, 0) << "the save still counted in progress";
            store.SetVolume(41);
            EXPECT_EQ(store.Sync(), HR_OK);
            EXPECT_TRUE(ReadFile(kMain) == store.User()) << "not saved";
            SetupClass::m_ptr = nullptr;
        },
        60000);
    EXPECT_EQ(status, 0) << (status < 0 ? "the program ended (or hung) with the cancel" : "");
}
