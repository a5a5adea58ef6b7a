// Saves of the settings store cancelled at each file call they make, one by
// one, and then at random: what a cancelled save held (descriptors, its
// temporary files, the store's lock, the copy mutex, the writers' lock, its
// copies on the heap) goes with it, and the store saves after every cancel.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <malloc.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "RegularFile.h"
#include "SimClock.h"

#include "SetupStoreSupport.h"
#include "Threads.h"

using namespace setup_test;
using testing_support::OpenFiles;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

const char kChannels[] = "/usr/local/etc/tavrune/dtvChannelT.txt";
const char kSource[] = "/tmp/factory/source";
const char kCopy[] = "/tmp/factory/copy";
const long kBlock = 20292; // a save's copy of the user block

// The saver's file calls are counted, and one of them cancels it: at the
// call's start (after = false), or as it returns (after = true), where the
// C library may act on a cancel that came while the kernel did the call.
// Only the saver's own calls count.
thread_local bool t_saver = false;
std::atomic<int> g_calls{0};
std::atomic<int> g_cancelAt{0}; // 0: count only
std::atomic<bool> g_cancelAfter{false};
// The descriptor that holds the writers' lock meanwhile, let go at the
// saver's g_releaseAtSleep-th pause (-1: none).
std::atomic<int> g_lockHolder{-1};
std::atomic<int> g_sleeps{0}, g_releaseAtSleep{0};
// Opened by the hook as a cancelled close returns, when asked: it takes the
// number the close freed.
std::atomic<bool> g_reopenAtCancel{false};
std::atomic<int> g_reopened{-1};

bool IsCancellationPoint(sim::FileCall call)
{
    return call != sim::FileCall::Rename && call != sim::FileCall::Unlink;
}

void LetTheLockHolderGo()
{
    const int holder = g_lockHolder.exchange(-1);
    const bool saver = t_saver;
    t_saver = false; // not one of the saver's calls
    if (holder >= 0)
        close(holder);
    t_saver = saver;
}

// The saver's calls made while a cancel could act inside them: one that
// came then would act from the C library's signal handler, where (on ARM)
// the unwinder can lose the thread's frames and every owner's release.
std::atomic<int> g_openToCancels{0};
// Work the saver did after a cancel at one of its waits (a read, a write, an
// fsync, a pause): the cancel acts at that wait, so there is none.
std::atomic<bool> g_cancelAtAWait{false};
std::atomic<int> g_workAfterCancel{0};
// Whether the saver's cancels were as before once its save returned.
std::atomic<bool> g_stateKept{false};

bool IsWait(sim::FileCall call)
{
    return call == sim::FileCall::Read || call == sim::FileCall::Write ||
           call == sim::FileCall::Fsync || call == sim::FileCall::Sleep;
}

bool CancelsEnabled()
{
    int state;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
    pthread_setcancelstate(state, nullptr);
    return state == PTHREAD_CANCEL_ENABLE;
}

void CancelAtACall(sim::FileCall call, bool after)
{
    if (!t_saver)
        return;
    if (!after)
        ++g_calls;
    if (!after && IsCancellationPoint(call) && CancelsEnabled())
        ++g_openToCancels;
    if (!after && g_cancelAtAWait && call != sim::FileCall::Close && call != sim::FileCall::Unlink)
        ++g_workAfterCancel;
    if (after && call == sim::FileCall::Sleep && ++g_sleeps == g_releaseAtSleep)
        LetTheLockHolderGo();
    if (g_calls != g_cancelAt || after != g_cancelAfter)
        return;
    g_cancelAtAWait = IsWait(call);
    if (call == sim::FileCall::Close && g_reopenAtCancel) {
        t_saver = false; // not one of the saver's calls
        g_reopened = open("/dev/null", O_RDONLY);
        t_saver = true;
    }
    pthread_cancel(pthread_self());
    // A cancellation point acts on it here, at its start or its end; any
    // other call leaves it for the next one.
    if (IsCancellationPoint(call))
        pthread_testcancel();
}

void* RunSaver(void* save)
{
    t_saver = true;
    const bool enabled = CancelsEnabled();
    (*static_cast<std::function<void()>*>(save))();
    g_stateKept = CancelsEnabled() == enabled;
    return nullptr;
}

// Runs save on a thread of its own, cancelled at its cancelAt-th file call
// (0: not at all; -1: from this thread after delayUs); true when the cancel
// acted.
bool RunSave(const std::function<void()>& save, int cancelAt, bool after, long delayUs = 0)
{
    g_calls = 0;
    g_openToCancels = 0;
    g_cancelAtAWait = false;
    g_workAfterCancel = 0;
    g_stateKept = true;
    g_sleeps = 0;
    g_cancelAt = cancelAt;
    g_cancelAfter = after;
    std::function<void()> call = save;
    pthread_t saver;
    if (pthread_create(&saver, nullptr, RunSaver, &call) != 0) {
        ADD_FAILURE() << "no thread";
        return false;
    }
    if (cancelAt < 0) {
        const timespec pause = {0, delayUs * 1000};
        nanosleep(&pause, nullptr);
        pthread_cancel(saver);
    }
    void* result = nullptr;
    pthread_join(saver, &result);
    LetTheLockHolderGo();
    return result == PTHREAD_CANCELED;
}

// Bytes the process's heap hands out now.
long HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>(m.uordblks + m.hblkhd);
}

// The process's descriptors open on temporary (.part) files.
std::vector<std::string> OpenTemporaries()
{
    std::vector<std::string> found;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (struct dirent* e = readdir(d)) {
            char link[300], target[PATH_MAX];
            snprintf(link, sizeof link, "/proc/self/fd/%s", e->d_name);
            const ssize_t n = readlink(link, target, sizeof target - 1);
            if (n > 0 &&
                std::string(target, static_cast<size_t>(n)).find(".part") != std::string::npos)
                found.emplace_back(target, static_cast<size_t>(n));
        }
        closedir(d);
    }
    return found;
}

// Temporary (.part) files on disk in the store's folders.
std::vector<std::string> TemporariesOnDisk()
{
    std::vector<std::string> found;
    for (const char* folder : {"/usr/local/etc/tavrune", "/tmp/factory", "/tmp/factory/backup"}) {
        if (DIR* d = opendir(folder)) {
            while (struct dirent* e = readdir(d))
                if (strstr(e->d_name, ".part") != nullptr)
                    found.push_back(std::string(folder) + "/" + e->d_name);
            closedir(d);
        }
    }
    return found;
}

// Takes the writers' lock as another writer would: a lock of its own open
// file description conflicts with this process's record locks too. Returns
// the descriptor that holds it (closing it lets the lock go), or -1.
int HoldTheWritersLock()
{
    const int fd = open(SETUPCLASS_LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Whether the writers' lock is taken, as another writer finds it.
bool WritersLockTaken()
{
    const int fd = open(SETUPCLASS_LOCK_FILE, O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool taken = fd >= 0 && fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    if (fd >= 0)
        close(fd);
    return taken;
}

// One kind of save, with what makes it write each time.
struct Save {
    const char* name;
    std::function<void(Store&)> run;
    bool contended; // another process holds the writers' lock for its first pauses
};

class SetupCancel : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatform();
        WriteFile(kFactory, FactoryFile(2));
        WriteFile(kMain, UserFile(6));
        WriteFile(kHotel, std::string(60, '\x11'));
        WriteFile(kChannels, std::string(3000, 'c'));
        WriteFile(kSource, std::string(1000, 's'));
        store.Init();
        SetupClass::m_ptr = &store;
        sim::SetCallHook(CancelAtACall);
    }
    void TearDown() override
    {
        sim::SetCallHook(nullptr);
        LetTheLockHolderGo();
        SetupClass::m_ptr = nullptr;
    }

    // Runs one round of save, cancelled as asked.
    bool Round(const Save& save, int cancelAt, bool after, long delayUs = 0)
    {
        store.SetVolume(++m_volume % 100); // a change for Sync to save
        if (save.contended) {
            g_lockHolder = HoldTheWritersLock();
            g_releaseAtSleep = 3;
            if (g_lockHolder < 0)
                ADD_FAILURE() << "the writers' lock could not be taken";
            sim::RunSimulatedClock(); // its pauses take no time
        } else {
            g_releaseAtSleep = 0;
        }
        const bool cancelled = RunSave([&] { save.run(store); }, cancelAt, after, delayUs);
        sim::StopSimulatedClock();
        return cancelled;
    }

    // What each cancelled save must leave: the descriptors as before, no
    // temporary file open or on disk, no lock or mutex held, and a store
    // that saves again at once.
    void ExpectNothingKept(int descriptors)
    {
        EXPECT_EQ(OpenFiles(), descriptors) << "descriptors kept";
        for (const std::string& t : OpenTemporaries())
            ADD_FAILURE() << "temporary still open: " << t;
        for (const std::string& t : TemporariesOnDisk())
            ADD_FAILURE() << "temporary left on disk: " << t;
        EXPECT_FALSE(WritersLockTaken()) << "the writers' lock kept";
        EXPECT_EQ(SetupClassBinary::m_isSync, 0) << "a save still counted in progress";
        if (osal_MutexTryLock(&SetupClassBinary::m_isfcopy) == HR_OK)
            osal_MutexUnlock(&SetupClassBinary::m_isfcopy);
        else
            ADD_FAILURE() << "the copy mutex kept by the cancelled thread";
        // A store lock kept by the dead thread makes this wait out its bound
        // and fail.
        store.SetVolume(++m_volume % 100);
        EXPECT_EQ(store.Sync(), HR_OK) << "the store lock kept";
        EXPECT_TRUE(ReadFile(kMain) == store.User()) << "not saved";
        EXPECT_TRUE(ReadFile(kBak) == store.User()) << "backup not saved";
    }

    std::vector<Save> Saves()
    {
        return {
            {"Sync", [](Store& s) { s.Sync(); }, false},
            {"fcopy", [](Store&) { fcopy(kCopy, kSource); }, false},
            {"the backup to the factory folder", [](Store&) { QM047_Backup_Etc_to_Factory(); },
             false},
            {"Sync behind another process's save", [](Store& s) { s.Sync(); }, true},
            {"loading the settings file", [](Store& s) { s.LoadUserDataFromFlash(false); }, false},
        };
    }

    Store store;
    int m_volume = 0;
};

// Each save cancelled at each file call it makes, at the call's start and as
// it returns: after every cancel nothing the save took is kept, and the heap
// grows as it does without the cancels. No call is made where a cancel could
// act inside it.
TEST_F(SetupCancel, ASaveCancelledAtEachCallKeepsNothing)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    for (const Save& save : Saves()) {
        SCOPED_TRACE(save.name);
        // The calls the save makes uncancelled; the first cancel loads the
        // unwinder, and the uncancelled rounds set how the heap grows.
        Round(save, 0, false);
        const int calls = g_calls;
        ASSERT_GE(calls, 3);
        EXPECT_EQ(g_openToCancels, 0) << "calls a cancel could act inside";
        EXPECT_TRUE(g_stateKept) << "the caller's cancels not as before";
        Round(save, 1, false);
        ExpectNothingKept(OpenFiles());
        const int descriptors = OpenFiles();
        const long before = HeapInUse();
        for (int i = 0; i < 2 * calls; ++i)
            Round(save, 0, false);
        const long uncancelled = HeapInUse() - before;
        int cancelled = 0;
        const long start = HeapInUse();
        for (int k = 1; k <= calls && !HasFailure(); ++k) {
            for (bool after : {false, true}) {
                SCOPED_TRACE("cancelled at call " + std::to_string(k) +
                             (after ? " as it returns" : " at its start"));
                const int open = OpenFiles();
                cancelled += Round(save, k, after);
                EXPECT_EQ(g_workAfterCancel, 0) << "the cancel did not act at that wait";
                ExpectNothingKept(open);
            }
        }
        EXPECT_EQ(OpenFiles(), descriptors) << "descriptors kept";
        const long grown = HeapInUse() - start;
        printf("%s: %d calls, %d cancels acted, heap %+ld bytes (uncancelled %+ld)\n", save.name,
               calls, cancelled, grown, uncancelled);
        EXPECT_GT(cancelled, calls) << "the cancels did not act inside the save";
        EXPECT_LT(grown, uncancelled + kBlock) << "what cancelled saves took stayed";
    }
}

// A save on a thread whose caller holds cancels off: a cancel at each of its
// calls waits for the caller, and the save is done whole.
TEST_F(SetupCancel, ASaveWhoseCallerHoldsCancelsOffIsNotCancelledInside)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    Round(Saves()[0], 0, false);
    const int calls = g_calls;
    for (int k = 1; k <= calls && !HasFailure(); ++k) {
        SCOPED_TRACE("cancelled at call " + std::to_string(k));
        store.SetVolume(++m_volume % 100);
        std::atomic<bool> saved{false};
        const bool cancelled = RunSave(
            [&] {
                // A call the thread made before, with cancels on, changes
                // nothing for this one.
                store.SyncFactory(); // no change: no file call
                int state;
                pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &state);
                saved = store.Sync() == HR_OK && !CancelsEnabled();
                pthread_setcancelstate(state, nullptr);
                pthread_testcancel();
            },
            k, false);
        EXPECT_TRUE(saved) << "cancelled inside, or the caller's cancels turned on";
        EXPECT_TRUE(cancelled) << "the cancel was lost";
        EXPECT_TRUE(ReadFile(kMain) == store.User()) << "not saved whole";
    }
}

// A backup started with a cancel pending, its folder missing: the cancel
// waits through its messages and the making of the folder, and acts at its
// first wait, once its guard and lock have owners.
TEST_F(SetupCancel, ACancelPendingWhenABackupStartsActsAtItsFirstWait)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    const int descriptors = OpenFiles();
    ASSERT_EQ(system("rm -rf /tmp/factory/backup"), 0);
    const bool cancelled = RunSave(
        [] {
            pthread_cancel(pthread_self());
            QM047_Backup_Etc_to_Factory();
        },
        0, false);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(Exists("/tmp/factory/backup")) << "cancelled before it made its folder";
    EXPECT_GT(g_calls, 0) << "cancelled before its first file call";
    EXPECT_EQ(SetupClassBinary::m_isBackup_Etc_to_Factory, 0) << "its guard kept";
    ExpectNothingKept(descriptors);
}

// A descriptor's owner outside any store call, its thread cancelled as the
// open or the close returns (where the C library may act on a cancel after
// the kernel did the call): the descriptor is never left without its owner,
// and the owner never closes its number a second time, by then another
// file's.
TEST_F(SetupCancel, ADescriptorsOwnerKeepsItFromItsMakingAndClosesItOnce)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    struct Case {
        const char* name;
        int cancelAt; // the call: 1 the open, 2 the close
    };
    for (const Case& c : {Case{"as the open returns", 1}, Case{"as the close returns", 2}}) {
        SCOPED_TRACE(c.name);
        const int descriptors = OpenFiles();
        g_reopenAtCancel = true;
        g_reopened = -1;
        const bool cancelled = RunSave(
            [] {
                {
                    FileOwner file;
                    file.Take([] { return open(kSource, O_RDONLY); });
                    file.Close();
                }
                pthread_testcancel();
            },
            c.cancelAt, true);
        g_reopenAtCancel = false;
        EXPECT_TRUE(cancelled);
        const int reopened = g_reopened;
        if (c.cancelAt == 2) {
            ASSERT_GE(reopened, 0);
            EXPECT_NE(fcntl(reopened, F_GETFD), -1) << "another file's descriptor closed";
            close(reopened);
        }
        EXPECT_EQ(OpenFiles(), descriptors) << "descriptors kept";
    }
}

// 2,000 cancels at random: at a random call of a random save, or from
// another thread at a random moment of it. Nothing is kept, cancel after
// cancel.
TEST_F(SetupCancel, TwoThousandRandomCancelsKeepNothing)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers do not carry a cancelled thread through its frames";
#endif
    const std::vector<Save> saves = Saves();
    std::vector<int> calls;
    std::vector<long> tookUs;
    for (const Save& save : saves) {
        timespec a, b;
        clock_gettime(CLOCK_MONOTONIC, &a);
        Round(save, 0, false);
        clock_gettime(CLOCK_MONOTONIC, &b);
        calls.push_back(g_calls);
        // (At most 20 ms: a save slowed by a busy machine is still cancelled early on.)
        tookUs.push_back(std::min(20000L, (b.tv_sec - a.tv_sec) * 1000000L +
                                              (b.tv_nsec - a.tv_nsec) / 1000 + 1));
    }
    Round(saves[0], 1, false); // the first cancel loads the unwinder
    ExpectNothingKept(OpenFiles());
    const int descriptors = OpenFiles();
    const long start = HeapInUse();
    std::mt19937 random(58);
    int cancelled = 0;
    for (int round = 0; round < 2000 && !HasFailure(); ++round) {
        const size_t which = random() % saves.size();
        const Save& save = saves[which];
        SCOPED_TRACE(std::string(save.name) + ", round " + std::to_string(round));
        if (round % 2 == 0)
            cancelled += Round(save, 1 + static_cast<int>(random() % calls[which]), random() % 2);
        else
            cancelled += Round(save, -1, false, static_cast<long>(random() % tookUs[which]));
        EXPECT_EQ(OpenFiles(), descriptors) << "descriptors kept";
        if (round % 10 == 9 || HasFailure())
            ExpectNothingKept(descriptors);
    }
    ExpectNothingKept(descriptors);
    const long grown = HeapInUse() - start;
    printf("2000 random cancels: %d acted, heap %+ld bytes\n", cancelled, grown);
    EXPECT_GT(cancelled, 1000);
    EXPECT_LT(grown, kBlock) << "what cancelled saves took stayed";
}

} // namespace
