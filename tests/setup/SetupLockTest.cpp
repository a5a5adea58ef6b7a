// The store's writers in several processes: the lock they take turns with,
// its wait, bounded once for all the files of a call, a lock file that
// cannot be had, a folder that takes no new file, and the clean-up of the
// temporary files that writers leave behind. The other processes are
// children forked by the test; a child paused inside its save holds what a
// save holds.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileFaults.h"
#include "SimClock.h"
#include "SetupStoreSupport.h"

extern "C" ssize_t __real_write(int fd, const void* buf, size_t count);

using namespace setup_test;
using testing_support::ReadFile;
using testing_support::WriteFile;

namespace
{

const char kLock[] = "/usr/local/etc/tavrune/CadmiraSetup.dat.lock";
// Bounds that only turn a hang into a failure: a sound store never reaches them.
const int kHangMs = 20000;

// Waits up to ms for one byte on fd: the byte, or 0 when none came.
char NextByte(int fd, int ms)
{
    pollfd p = {fd, POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, ms) == 1 && read(fd, &c, 1) == 1)
        return c;
    return 0;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe()
    {
        if (pipe(fd) != 0)
            fd[0] = fd[1] = -1;
    }
    ~Pipe()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
    bool Put(char c) const { return write(fd[1], &c, 1) == 1; }
};

// The pid of a process that has ended.
pid_t DeadPid()
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    int status;
    waitpid(pid, &status, 0);
    return pid;
}

std::vector<std::string> PartFiles(const char* dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (struct dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

// The child writer: paused at its first write into the settings file's
// temporary file, then, when told (or at kHangMs), ended halfway through it.
int g_pausedFd = -1, g_goFd = -1;

std::string PathOf(int fd)
{
    char link[64], target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

// Whether path is a temporary file of the settings file or of its backup.
bool IsSettingsTemporary(const std::string& path)
{
    const std::string main(kMain);
    return path.compare(0, main.size() + 1, main + ".") == 0 && path.size() > 5 &&
           path.compare(path.size() - 5, 5, ".part") == 0;
}

void PauseThenDieHalfway(int fd, const void* buf, size_t count)
{
    const std::string path = PathOf(fd);
    if (!IsSettingsTemporary(path) || path.compare(0, strlen(kBak), kBak) == 0)
        return;
    sim::SetWriteHook(nullptr);
    char c = 'p';
    if (write(g_pausedFd, &c, 1) != 1)
        _exit(3);
    NextByte(g_goFd, 3 * kHangMs);
    __real_write(fd, buf, count / 2);
    _exit(0);
}

// Another process inside its save of the settings file, with a block that
// differs from the test's at both ends.
class OtherWriter
{
public:
    bool Start()
    {
        fflush(stdout);
        m_pid = fork();
        if (m_pid == 0) {
            g_pausedFd = m_paused.fd[1];
            g_goFd = m_go.fd[0];
            Store other;
            other.SetOsdLanguage(static_cast<osd_language>(1));
            other.SetVolume(11);
            sim::SetWriteHook(PauseThenDieHalfway);
            other.Sync();
            _exit(4); // never paused
        }
        return m_pid > 0 && NextByte(m_paused.fd[0], kHangMs) == 'p';
    }
    // Lets it go on; returns its exit status.
    int Finish()
    {
        m_go.Put('g');
        int status = -1;
        waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }
    ~OtherWriter()
    {
        if (m_pid > 0)
            Finish();
    }

private:
    pid_t m_pid = -1;
    Pipe m_paused, m_go;
};

// Sleeps of the product report themselves once on this pipe.
int g_sleptFd = -1;
std::atomic<bool> g_slept{false};

void ReportFirstSleep(const timespec*)
{
    if (!g_slept.exchange(true)) {
        char c = 'w';
        if (write(g_sleptFd, &c, 1) != 1)
            abort();
    }
}

class SetupLock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPlatform();
        g_slept = false;
    }
    void TearDown() override
    {
        sim::StopSimulatedClock();
        sim::SetSleepHook(nullptr);
        sim::SetWriteHook(nullptr);
        sim::SetOpenHook(nullptr);
        SetupClass::m_ptr = nullptr;
    }
};

// Another process is inside its save: a save here waits for it (it is seen
// sleeping between its tries, and not done), then, once the other writer has
// died halfway through its write, saves. Both files are whole and signed,
// with this process's block; the dead writer's temporary file is gone.
TEST_F(SetupLock, ASaveWaitsWhileAnotherProcessIsInsideItsSave)
{
    WriteFile(kLock, ""); // as an older store made it, readable by all
    ASSERT_EQ(chmod(kLock, 0644), 0);
    OtherWriter other;
    ASSERT_TRUE(other.Start()) << "the other writer did not reach its write";

    Store second;
    second.SetOsdLanguage(static_cast<osd_language>(2));
    second.SetVolume(22);
    Pipe events;
    g_sleptFd = events.fd[1];
    sim::SetSleepHook(ReportFirstSleep);
    std::atomic<bool> done{false};
    HRESULT result = HR_FAIL;
    std::thread writer([&] {
        result = second.Sync();
        done = true;
        events.Put('d');
    });
    const char first = NextByte(events.fd[0], kHangMs);
    EXPECT_EQ(first, 'w') << "the save did not wait for the other writer ('d': it went ahead)";
    EXPECT_FALSE(done);
    const int status = other.Finish();
    writer.join();
    sim::SetSleepHook(nullptr);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(done);
    EXPECT_EQ(result, HR_OK);
    for (const char* path : {kMain, kBak}) {
        SCOPED_TRACE(path);
        const std::string file = ReadFile(path);
        ASSERT_EQ(file.size(), 20292u);
        EXPECT_TRUE(Signed(file, 20276));
        EXPECT_TRUE(file == second.User()) << "not the block of this process";
    }
    EXPECT_EQ(PartFiles("/usr/local/etc/tavrune"), std::vector<std::string>());
    // Only the store's own writers can open the lock file, let alone lock it
    // (a reader's lock would hold up every save).
    struct stat st;
    ASSERT_EQ(lstat(kLock, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "mode " << std::oct << (st.st_mode & 0777);
}

// Another process that stays inside its save: the tick gives up after its
// bounded wait with a message, the block stays dirty and unsaved, the files
// stay as they were; once the other process is gone, Sync saves.
TEST_F(SetupLock, AWriterThatKeepsTheLockFailsTheSaveForALaterRetry)
{
    Store timed(5u);
    timed.Init();
    const std::string mainBefore = ReadFile(kMain);
    OtherWriter other;
    ASSERT_TRUE(other.Start()) << "the other writer did not reach its write";

    timed.SetVolume(41);
    testing::internal::CaptureStdout();
    const HRESULT r = timed.AutoSync();
    fflush(stdout);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, HR_FAIL);
    EXPECT_NE(log.find(std::string(kLock) + " held by another writer"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(kMain) + " not saved"), std::string::npos) << log;
    EXPECT_TRUE(timed.Dirty());
    EXPECT_FALSE(Signed(timed.User(), 20276));
    EXPECT_TRUE(ReadFile(kMain) == mainBefore) << "the settings file changed";

    other.Finish();
    EXPECT_EQ(timed.Sync(), HR_OK);
    const std::string saved = ReadFile(kMain);
    ASSERT_EQ(saved.size(), 20292u);
    EXPECT_TRUE(saved == timed.User());
    EXPECT_TRUE(ReadFile(kBak) == timed.User());
    EXPECT_EQ(Word(saved, 11800), 41);
}

// Another process that took the lock and was stopped there (SIGSTOP) while
// the host's timer thread ticks: the host's setters and getters on its own
// thread do not wait for the tick, and a Sync there, which has to wait for
// the tick first, waits for the stopped process at most once the bound in
// all, not a bound of its own after the tick's. The store's clock is
// simulated: the bound is measured exactly.
class StoppedHolder
{
public:
    bool Start()
    {
        fflush(stdout);
        m_pid = fork();
        if (m_pid == 0) {
            int fd = open(kLock, O_RDWR | O_CREAT, 0600);
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || !m_locked.Put('l'))
                _exit(2);
            raise(SIGSTOP);
            _exit(0);
        }
        int status = 0;
        return m_pid > 0 && NextByte(m_locked.fd[0], kHangMs) == 'l' &&
               waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~StoppedHolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    Pipe m_locked;
};

// The product's clock: the simulated one while it runs.
long MonotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits in real time, which the simulated clock does not count, until ready
// holds, at most kHangMs; whether it holds.
bool Await(const std::function<bool()>& ready)
{
    const auto start = std::chrono::steady_clock::now();
    while (!ready()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kHangMs))
            return false;
        usleep(1000);
    }
    return true;
}

// The first sleep of the product reports itself on g_sleptFd and waits (in
// real time) for a byte on g_sleepGoFd before it sleeps; the later ones go on.
int g_sleepGoFd = -1;

void ReportFirstSleepThenWait(const timespec*)
{
    if (!g_slept.exchange(true)) {
        char c = 'w';
        if (write(g_sleptFd, &c, 1) != 1)
            abort();
        NextByte(g_sleepGoFd, kHangMs);
    }
}

TEST_F(SetupLock, AStoppedWriterHoldsUpTheHostsThreadForOneBoundAtMost)
{
    Store store(7u);
    store.Init();
    {
        StoppedHolder holder;
        ASSERT_TRUE(holder.Start()) << "the other process did not take the lock";
        store.SetVolume(31);
        Pipe events, go;
        g_sleptFd = events.fd[1];
        g_sleepGoFd = go.fd[0];
        sim::SetSleepHook(ReportFirstSleepThenWait);
        sim::RunSimulatedClock();
        std::atomic<bool> tickDone{false};
        HRESULT tick = HR_OK;
        std::thread timer([&] {
            tick = store.AutoSync();
            tickDone = true;
        });
        // The tick waits for the stopped process, held before its first pause.
        ASSERT_EQ(NextByte(events.fd[0], kHangMs), 'w') << "the tick did not wait";

        store.SetVolume(32);
        store.SetOsdLanguage(static_cast<osd_language>(3));
        EXPECT_EQ(store.GetVolume(), 32);
        EXPECT_EQ(static_cast<int>(store.GetOsdLanguage()), 3);
        EXPECT_FALSE(tickDone) << "the setters and getters waited for the tick";

        // The host's Sync, begun as the tick began to wait, waits behind it.
        HRESULT sync = HR_OK;
        long hostWaited = -1;
        std::thread host([&] {
            const long t = MonotonicMs();
            sync = store.Sync();
            hostWaited = MonotonicMs() - t;
        });
        EXPECT_TRUE(Await([] { return sim::TimedWaitersAtNow() == 1; }))
            << "the host's Sync did not wait for the tick";
        go.Put('g');
        host.join();
        timer.join();
        sim::StopSimulatedClock();
        sim::SetSleepHook(nullptr);
        // The bound is 5 s; the tick waited it, and the host's save, behind
        // it, must not wait it again: it ends with the tick's.
        EXPECT_EQ(sync, HR_FAIL);
        EXPECT_EQ(hostWaited, 5000) << "not one bound in all";
        EXPECT_EQ(tick, HR_FAIL);
        EXPECT_TRUE(store.Dirty());
    }
    // The stopped process is gone: the next save writes the host's changes.
    EXPECT_EQ(store.Sync(), HR_OK);
    const std::string saved = ReadFile(kMain);
    ASSERT_EQ(saved.size(), 20292u);
    EXPECT_EQ(Word(saved, 11800), 32);
    EXPECT_TRUE(saved == store.User());
}

// Another process that takes the writers' lock and lets it go when told,
// and answers each order once it is carried out.
class LockHolder
{
public:
    bool Start()
    {
        fflush(stdout);
        m_pid = fork();
        if (m_pid == 0) {
            const int fd = open(kLock, O_RDWR | O_CREAT, 0600);
            for (char order; (order = NextByte(m_orders.fd[0], 3 * kHangMs)) != 0;) {
                struct flock lock = {};
                lock.l_type = order == 't' ? F_WRLCK : F_UNLCK;
                lock.l_whence = SEEK_SET;
                if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0 || !m_done.Put(order))
                    _exit(2);
            }
            _exit(0);
        }
        return m_pid > 0;
    }
    bool Started() const { return m_pid > 0; }
    // Takes the lock ('t') or lets it go ('g'); true once done.
    bool Order(char order)
    {
        return m_orders.Put(order) && NextByte(m_done.fd[0], kHangMs) == order;
    }
    ~LockHolder()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

private:
    pid_t m_pid = -1;
    Pipe m_orders, m_done;
};

// What the holder does during one call of the store, driven by the call: by
// the time it has slept (on the simulated clock) and by its opens of the
// lock file, one for each file it writes.
const long kNever = -1;
struct HoldPlan {
    LockHolder* holder;
    // Of the call's sleeps: kNever, it keeps the lock; 0, it does not take it.
    long letGoAfterMs;
    // Takes it again as the call opens the lock for its second file...
    bool takeAgain;
    // ...and lets it go after this much more of the call's sleeps.
    long letGoAgainAfterMs;
};
HoldPlan g_plan;
long g_sleptMs = 0;      // the call's sleeps in all
long g_heldSinceMs = -1; // g_sleptMs when the holder took the lock; -1: it does not hold it
int g_lockOpens = 0;
bool g_planFailed = false; // the holder did not answer an order

void PlayHolderOnSleep(const timespec* d)
{
    g_sleptMs += static_cast<long>(d->tv_sec) * 1000 + d->tv_nsec / 1000000;
    const long after = g_lockOpens > 1 ? g_plan.letGoAgainAfterMs : g_plan.letGoAfterMs;
    if (g_heldSinceMs >= 0 && after != kNever && g_sleptMs - g_heldSinceMs >= after) {
        g_planFailed = !g_plan.holder->Order('g') || g_planFailed;
        g_heldSinceMs = -1;
    }
}

void PlayHolderOnOpen(const char* path, int fd)
{
    if (fd < 0 || strcmp(path, kLock) != 0 || ++g_lockOpens != 2 || !g_plan.takeAgain)
        return;
    g_planFailed = !g_plan.holder->Order('t') || g_planFailed;
    g_heldSinceMs = g_sleptMs;
}

// Runs call on the simulated clock against the holder, which has taken the
// lock (unless the plan says it does not) and plays the plan; returns what
// the call printed. g_sleptMs is then how long the call waited.
std::string PlayAgainst(LockHolder& holder, const HoldPlan& plan, const std::function<void()>& call)
{
    g_plan = plan;
    g_plan.holder = &holder;
    g_sleptMs = 0;
    g_heldSinceMs = -1;
    g_lockOpens = 0;
    g_planFailed = false;
    if (plan.letGoAfterMs != 0) {
        EXPECT_TRUE(holder.Started() || holder.Start());
        EXPECT_TRUE(holder.Order('t')) << "the holder did not take the lock";
        g_heldSinceMs = 0;
    }
    sim::SetSleepHook(PlayHolderOnSleep);
    sim::SetOpenHook(PlayHolderOnOpen);
    sim::RunSimulatedClock();
    testing::internal::CaptureStdout();
    call();
    fflush(stdout);
    std::string log = testing::internal::GetCapturedStdout();
    sim::StopSimulatedClock();
    sim::SetOpenHook(nullptr);
    sim::SetSleepHook(nullptr);
    EXPECT_FALSE(g_planFailed) << "the holder did not answer";
    return log;
}

// One Sync saves two files, each under the writers' lock; another process
// holds that lock for a while before each. All the waits of the call share
// one bound of 5 s: a call whose waits reach it gives up there, with a
// message, its block unsaved and the files whole; the next call saves once
// the lock is free. Shorter waits, even on both files, save both. The
// clock is simulated: the waits are counted, not slept.
TEST_F(SetupLock, AllTheWaitsOfOneSaveShareOneBound)
{
    struct Case {
        const char* name;
        HoldPlan plan;
        HRESULT result;
        long waitedMs;
        bool backupSaved, mainSaved;
    };
    const Case cases[] = {
        {"held 4 s, let go, taken again for the second file",
         {nullptr, 4000, true, kNever},
         HR_FAIL,
         5000,
         true,
         false},
        {"held 4 s, let go, taken again for 0.9 s",
         {nullptr, 4000, true, 900},
         HR_OK,
         4900,
         true,
         true},
        {"held 0.3 s for each file", {nullptr, 300, true, 300}, HR_OK, 600, true, true},
        {"held 0.3 s for the first file only",
         {nullptr, 300, false, kNever},
         HR_OK,
         300,
         true,
         true},
        {"held through the bound on the first file",
         {nullptr, kNever, false, kNever},
         HR_FAIL,
         5000,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        Store store;
        store.SetVolume(81);
        ASSERT_EQ(store.Sync(), HR_OK);
        const std::string before = ReadFile(kMain);
        store.SetVolume(82);
        std::string block = store.User();
        block.replace(20276, 16, Md5(block.substr(0, 20276))); // as a save signs it
        LockHolder holder;
        HRESULT r = HR_OK;
        const std::string log = PlayAgainst(holder, c.plan, [&] { r = store.Sync(); });

        EXPECT_EQ(r, c.result) << log;
        EXPECT_EQ(g_sleptMs, c.waitedMs) << "the call's waits in all";
        EXPECT_EQ(Signed(store.User(), 20276), c.result == HR_OK) << "saved, or left for a retry";
        if (c.result == HR_FAIL) {
            EXPECT_NE(log.find(std::string(kLock) + " held by another writer"), std::string::npos)
                << log;
            EXPECT_NE(log.find("for " + std::to_string(c.waitedMs) + " ms"), std::string::npos)
                << log;
            EXPECT_NE(log.find(std::string(kMain) + " not saved, left for the next save"),
                      std::string::npos)
                << log;
        }
        for (const auto& [path, saved] :
             {std::make_pair(kBak, c.backupSaved), std::make_pair(kMain, c.mainSaved)}) {
            SCOPED_TRACE(path);
            const std::string file = ReadFile(path);
            EXPECT_TRUE(file == (saved ? block : before))
                << (saved ? "not saved" : "changed") << ", " << file.size() << " bytes";
        }
        EXPECT_EQ(PartFiles("/usr/local/etc/tavrune"), std::vector<std::string>());

        // The lock is free: the next call saves both files without a wait.
        ASSERT_TRUE(holder.Order('g'));
        PlayAgainst(holder, {nullptr, 0, false, kNever}, [&] { EXPECT_EQ(store.Sync(), HR_OK); });
        EXPECT_EQ(g_sleptMs, 0);
        for (const char* path : {kBak, kMain})
            EXPECT_TRUE(ReadFile(path) == block) << path << " not saved";
    }
}

// The backup of the settings folder and its recovery copy one file after
// another, each under the writers' lock: held 4 s before the first copy and
// taken again for the second, the call gives up at the bound with the first
// file copied and the others left as they were for the next call, which
// copies them at once.
TEST_F(SetupLock, AllTheWaitsOfOneBackupOrRecoveryShareOneBound)
{
    const std::string etc = "/usr/local/etc/tavrune/", backup = "/tmp/factory/backup/";
    struct Case {
        const char* name;
        void (*call)();
        std::vector<std::pair<std::string, std::string>> copies; // from, to, in order
    };
    const Case cases[] = {
        {"backup",
         QM047_Backup_Etc_to_Factory,
         {{kMain, backup + "CadmiraSetup.dat.bak"},
          {etc + "dtvChannelT.txt", backup + "dtvChannelT.txt.bak"},
          {etc + "idtvChannelT.bin", backup + "idtvChannelT.bin.bak"}}},
        {"recovery",
         QM047_Recover_Factory_to_Etc,
         {{backup + "dtvChannelT.txt.bak", etc + "dtvChannelT.txt"},
          {backup + "idtvChannelT.bin.bak", etc + "idtvChannelT.bin"},
          {backup + "dtvChannelC.txt.bak", etc + "dtvChannelC.txt"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        Store store;
        ASSERT_EQ(store.Sync(), HR_OK); // a whole settings file to back up
        for (const auto& [from, to] : c.copies)
            if (from != kMain)
                WriteFile(from, "content of " + from);

        LockHolder holder;
        const std::string log = PlayAgainst(holder, {nullptr, 4000, true, kNever}, c.call);
        EXPECT_EQ(g_sleptMs, 5000) << "the call's waits in all";
        EXPECT_NE(log.find(std::string(kLock) + " held by another writer"), std::string::npos)
            << log;
        for (size_t i = 0; i < c.copies.size(); ++i) {
            SCOPED_TRACE(c.copies[i].second);
            if (i == 0) {
                EXPECT_TRUE(ReadFile(c.copies[i].second) == ReadFile(c.copies[i].first));
            } else {
                EXPECT_FALSE(Exists(c.copies[i].second.c_str()));
            }
        }

        ASSERT_TRUE(holder.Order('g'));
        PlayAgainst(holder, {nullptr, 0, false, kNever}, c.call);
        EXPECT_EQ(g_sleptMs, 0);
        for (const auto& [from, to] : c.copies)
            EXPECT_TRUE(ReadFile(to) == ReadFile(from)) << to;
    }
}

// What the other process and the two threads do during the back-to-back
// backups, driven by their sleeps on the simulated clock: the backup thread
// is held at the point of its first wait where the host comes, and the other
// process lets the writers' lock go when the host's save first pauses for it
// (or never). The later backups, whose turn comes after the host's, do not
// move the clock before the host has read it.
thread_local bool t_isHost = false;
std::atomic<long> g_backupSleptMs{0};
std::atomic<int> g_backupsDone{0};
std::atomic<bool> g_hostCame{false}, g_hostPaused{false}, g_hostDone{false}, g_holderFailed{false};
long g_hostComesAfterMs = 0;
bool g_letGoForHost = false;
LockHolder* g_backToBackHolder = nullptr;

void PlayBackToBack(const timespec* d)
{
    if (t_isHost) {
        if (g_letGoForHost && !g_hostPaused.exchange(true) && !g_backToBackHolder->Order('g'))
            g_holderFailed = true;
        return;
    }
    if (g_backupsDone > 0)
        Await([] { return g_hostDone.load(); });
    if (g_backupSleptMs == g_hostComesAfterMs && !g_hostCame.exchange(true)) {
        char c = 'w';
        if (write(g_sleptFd, &c, 1) != 1)
            abort();
        NextByte(g_sleepGoFd, kHangMs);
    }
    g_backupSleptMs += static_cast<long>(d->tv_sec) * 1000 + d->tv_nsec / 1000000;
}

// One thread backs the settings folder up back to back, each backup waiting
// for another process that holds the writers' lock; the host's Sync on its
// own thread comes while a backup waits, waits for the store lock and the
// writers' lock within one bound in all, 5 s, and is not kept out by the
// backups that follow. Both threads share one processor, the host's at the
// lowest priority, as on a busy device: woken when a backup ends, the host's
// thread does not run before the backup thread goes on to the next one,
// which must not take the store lock before it. On the simulated clock, the
// host's wait is known to the millisecond: the rest of the backup's bound,
// then the host's pause of 20 ms before the writers' lock is free, or the
// rest of the host's own bound when it never is.
TEST_F(SetupLock, TheHostsSyncKeepsItsBoundBesideBackToBackBackups)
{
    const std::string etc = "/usr/local/etc/tavrune/";
    struct Case {
        const char* name;
        long comesAfterMs; // into the first backup's wait
        bool letGo;        // the other process lets go for the host
        HRESULT result;
        long waitedMs;
    };
    const Case cases[] = {
        {"comes 1 s into a backup's wait", 1000, true, HR_OK, 4000 + 20},
        {"comes 20 ms before the backup's bound", 4980, true, HR_OK, 20 + 20},
        {"comes 1 s into a backup's wait, the lock kept", 1000, false, HR_FAIL, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        Store store;
        ASSERT_EQ(store.Sync(), HR_OK);
        const std::string before = ReadFile(kMain);
        for (const char* name : {"dtvChannelT.txt", "idtvChannelT.bin", "dtvChannelC.txt"})
            WriteFile(etc + name, std::string("channels of ") + name);
        // Before the threads: a fork copies no lock of theirs.
        LockHolder holder;
        ASSERT_TRUE(holder.Start());
        ASSERT_TRUE(holder.Order('t'));
        store.SetVolume(40);
        std::string block = store.User();
        block.replace(20276, 16, Md5(block.substr(0, 20276))); // as a save signs it
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);

        Pipe events, go;
        g_sleptFd = events.fd[1];
        g_sleepGoFd = go.fd[0];
        g_backupSleptMs = 0;
        g_backupsDone = 0;
        g_hostCame = g_hostPaused = g_hostDone = g_holderFailed = false;
        g_hostComesAfterMs = c.comesAfterMs;
        g_letGoForHost = c.letGo;
        g_backToBackHolder = &holder;
        sim::SetSleepHook(PlayBackToBack);
        sim::RunSimulatedClock();
        testing::internal::CaptureStdout();
        std::atomic<bool> stop{false};
        const auto started = std::chrono::steady_clock::now();
        std::thread backup([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            // At most as long as a host that waits without bound needs to
            // fail here rather than hang.
            while (!stop && std::chrono::steady_clock::now() - started <
                                std::chrono::milliseconds(kHangMs)) {
                QM047_Backup_Etc_to_Factory();
                ++g_backupsDone;
            }
        });
        EXPECT_EQ(NextByte(events.fd[0], kHangMs), 'w') << "the backup did not wait";
        HRESULT result = HR_OK;
        long waited = -1;
        std::thread host([&] {
            t_isHost = true;
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            sched_param idle = {};
            sched_setscheduler(0, SCHED_IDLE, &idle);
            const long t = MonotonicMs();
            result = store.Sync();
            waited = MonotonicMs() - t;
            g_hostDone = true;
        });
        EXPECT_TRUE(Await([] { return sim::TimedWaitersAtNow() == 1; }))
            << "the host's Sync did not wait for the backup";
        go.Put('g');
        host.join();
        stop = true;
        backup.join();
        sim::StopSimulatedClock();
        sim::SetSleepHook(nullptr);
        fflush(stdout);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(g_holderFailed) << "the holder did not answer";

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(waited, c.waitedMs) << "the host's Sync in all";
        for (const char* path : {kMain, kBak}) {
            const std::string file = ReadFile(path);
            EXPECT_TRUE(file == (c.result == HR_OK ? block : before))
                << path << (c.result == HR_OK ? " not saved" : " changed");
        }
    }
}

// A process forked without exec while this one saves (a helper the host
// starts from another thread) keeps nothing of the save's lock: a save in a
// third process runs at once, while that child still lives.
int g_releaseFd = -1;
pid_t g_forked = -1;

void ForkAHelperInsideTheSave(int fd, const void*, size_t)
{
    const std::string path = PathOf(fd);
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".part") != 0)
        return;
    sim::SetWriteHook(nullptr);
    g_forked = fork();
    if (g_forked == 0) {
        NextByte(g_releaseFd, 3 * kHangMs);
        _exit(0);
    }
}

void ExitWhenWaiting(const timespec*)
{
    _exit(7);
}

TEST_F(SetupLock, AChildForkedDuringASaveDoesNotKeepTheLock)
{
    Pipe release;
    g_releaseFd = release.fd[0];
    Store first;
    fflush(stdout);
    sim::SetWriteHook(ForkAHelperInsideTheSave);
    EXPECT_EQ(first.SyncHotel(), HR_FALSE);
    sim::SetWriteHook(nullptr);
    ASSERT_GT(g_forked, 0);

    fflush(stdout);
    const pid_t third = fork();
    if (third == 0) {
        alarm(kHangMs / 1000); // a save stuck behind the helper ends here
        sim::SetSleepHook(ExitWhenWaiting);
        Store store;
        store.SetVolume(13);
        _exit(store.Sync() == HR_OK ? 0 : 8);
    }
    ASSERT_GT(third, 0);
    int status = -1;
    ASSERT_EQ(waitpid(third, &status, 0), third);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << " (7: it waited for a lock; SIGALRM: it hung)";
    const std::string saved = ReadFile(kMain);
    ASSERT_EQ(saved.size(), 20292u);
    EXPECT_EQ(Word(saved, 11800), 13);

    release.Put('r');
    waitpid(g_forked, &status, 0);
}

// A lock file that cannot be opened as the store's own regular file: it is
// never followed or created elsewhere, the save says so and goes ahead with
// its atomic rename, and a dead writer's temporary file is still removed.
TEST_F(SetupLock, ALockFileThatCannotBeHadIsReportedAndTheSaveGoesAhead)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::function<void()> check; // what the lock path pointed at is untouched
    };
    const char kElsewhere[] = "/tmp/elsewhere/made-by-the-store";
    const char kVictim[] = "/tmp/elsewhere/victim";
    const Case cases[] = {
        {"a dangling symlink", [&] { ASSERT_EQ(symlink(kElsewhere, kLock), 0); },
         [&] { EXPECT_FALSE(Exists(kElsewhere)); }},
        {"a symlink to another file",
         [&] {
             WriteFile(kVictim, "victim");
             chmod(kVictim, 0644);
             ASSERT_EQ(symlink(kVictim, kLock), 0);
         },
         [&] {
             struct stat st;
             ASSERT_EQ(stat(kVictim, &st), 0);
             EXPECT_EQ(st.st_mode & 0777, 0644u);
             EXPECT_EQ(ReadFile(kVictim), "victim");
         }},
        {"a directory", [&] { ASSERT_EQ(mkdir(kLock, 0755), 0); },
         [&] {
             struct stat st;
             ASSERT_EQ(lstat(kLock, &st), 0);
             EXPECT_TRUE(S_ISDIR(st.st_mode));
         }},
        {"a fifo", [&] { ASSERT_EQ(mkfifo(kLock, 0600), 0); },
         [&] {
             struct stat st;
             ASSERT_EQ(lstat(kLock, &st), 0);
             EXPECT_TRUE(S_ISFIFO(st.st_mode));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        int rc = system("rm -rf /tmp/elsewhere");
        (void)rc;
        mkdir("/tmp/elsewhere", 0777);
        c.make();
        const std::string dead = std::string(kMain) + "." + std::to_string(DeadPid()) + "-1.part";
        WriteFile(dead, "left by a writer that died");
        Store store;
        store.SetVolume(51);
        testing::internal::CaptureStdout();
        const HRESULT r = store.Sync();
        fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, HR_OK);
        EXPECT_NE(log.find(std::string(kLock) + " cannot be opened"), std::string::npos) << log;
        EXPECT_NE(log.find("saved without it"), std::string::npos) << log;
        EXPECT_TRUE(ReadFile(kMain) == store.User());
        EXPECT_TRUE(ReadFile(kBak) == store.User());
        EXPECT_FALSE(Exists(dead.c_str()));
        c.check();
    }
}

// A settings folder that takes no new file: a save fails with a message
// naming what was not saved (never one saying it was saved), leaves the
// files as they were and no temporary file, keeps its block unsaved, and
// saves once the folder takes files again.
TEST_F(SetupLock, AFolderThatTakesNoFileFailsTheSaveWithAMessage)
{
    const char kFolder[] = "/usr/local/etc/tavrune";
    // Mounts a small file system over the folder with the store's files in it.
    const auto smallFolder = [&](const char* options, const std::string& filler) {
        const std::string main = ReadFile(kMain), bak = ReadFile(kBak);
        ASSERT_EQ(mount("tmpfs", kFolder, "tmpfs", 0, options), 0) << strerror(errno);
        WriteFile(kMain, main);
        WriteFile(kBak, bak);
        WriteFile(kLock, "");
        ASSERT_EQ(chmod(kLock, 0600), 0);
        if (!filler.empty())
            WriteFile(std::string(kFolder) + "/filler", filler);
    };
    struct Case {
        const char* name;
        std::function<void()> make; // undone by unmounting the folder
        std::string said;
    };
    const Case cases[] = {
        {"read-only",
         [&] {
             ASSERT_EQ(mount(kFolder, kFolder, nullptr, MS_BIND, nullptr), 0) << strerror(errno);
             ASSERT_EQ(mount(nullptr, kFolder, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr),
                       0)
                 << strerror(errno);
         },
         std::string(kBak) + " not saved"},
        // The folder itself, the two files and the lock take every inode.
        {"no free inode", [&] { smallFolder("nr_inodes=4", ""); },
         std::string(kBak) + " not saved"},
        {"no free space", [&] { smallFolder("size=64k", std::string(24 * 1024, 'x')); },
         "write SETUPCLASS_FILE len error (0/20292)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        Store store;
        store.SetVolume(71);
        ASSERT_EQ(store.Sync(), HR_OK);
        const std::string before = ReadFile(kMain);
        c.make();
        store.SetVolume(72);
        testing::internal::CaptureStdout();
        const HRESULT r = store.Sync();
        fflush(stdout);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(r, HR_FAIL);
        EXPECT_NE(log.find(c.said), std::string::npos) << log;
        EXPECT_EQ(log.find("saved without"), std::string::npos) << log;
        EXPECT_FALSE(Signed(store.User(), 20276)) << "the block counts as saved";
        EXPECT_TRUE(ReadFile(kMain) == before) << "the settings file changed";
        EXPECT_TRUE(ReadFile(kBak) == before) << "the first backup changed";
        EXPECT_EQ(PartFiles(kFolder), std::vector<std::string>());

        ASSERT_EQ(umount(kFolder), 0) << strerror(errno);
        EXPECT_EQ(store.Sync(), HR_OK);
        const std::string saved = ReadFile(kMain);
        ASSERT_EQ(saved.size(), 20292u);
        EXPECT_EQ(Word(saved, 11800), 72);
    }
}

// A lock file that is a second name of another file is locked but not made
// the store's own: the other file keeps its mode, also when the lock's name
// is removed once the store has opened it (the other file then has one name
// left, and that name is not the lock's).
const char kOtherFile[] = "/usr/local/etc/tavrune/shared-file";

void RemoveTheLockNameOnceOpen(const char* path, int fd)
{
    if (fd >= 0 && strcmp(path, kLock) == 0) {
        sim::SetOpenHook(nullptr);
        unlink(kLock);
    }
}

TEST_F(SetupLock, ALockFileLinkedToAnotherFileLeavesItsMode)
{
    struct Case {
        const char* name;
        sim::OpenHook onOpen;
    };
    const Case cases[] = {
        {"linked before the save", nullptr},
        {"its name removed once open", RemoveTheLockNameOnceOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetPlatform();
        WriteFile(kOtherFile, "someone's");
        ASSERT_EQ(chmod(kOtherFile, 0644), 0);
        ASSERT_EQ(link(kOtherFile, kLock), 0);
        Store store;
        store.SetVolume(61);
        sim::SetOpenHook(c.onOpen);
        EXPECT_EQ(store.Sync(), HR_OK);
        sim::SetOpenHook(nullptr);
        struct stat st;
        ASSERT_EQ(stat(kOtherFile, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        EXPECT_EQ(ReadFile(kOtherFile), "someone's");
        const std::string saved = ReadFile(kMain);
        ASSERT_EQ(saved.size(), 20292u);
        EXPECT_EQ(Word(saved, 11800), 61);
    }
}

// A copy into a folder shared with other programs removes only the
// temporary files of the store's own naming whose writer is gone.
TEST_F(SetupLock, CleanUpRemovesOnlyTheStoresOwnDeadTemporaries)
{
    const std::string dir = "/tmp/downloads/";
    const std::string dead = std::to_string(DeadPid());
    Pipe release;
    fflush(stdout);
    const pid_t alive = fork();
    if (alive == 0) {
        NextByte(release.fd[0], 3 * kHangMs);
        _exit(0);
    }
    ASSERT_GT(alive, 0);
    const std::string live = std::to_string(alive);
    const std::string own = std::to_string(getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {"movie.ts.part", false}, // another program's download
        {"movie.ts." + dead + "-2.part", true},
        {"movie.ts." + own + "-99.part", true},  // this process saves one file at a time
        {"movie.ts." + live + "-3.part", false}, // a writer still at work
        {"movie.ts.1-4.part", false},            // init: never a writer that has ended
        {"movie.ts.0-1.part", false},
        {"movie.ts.0" + dead + "-1.part", false},
        {"movie.ts.12x-1.part", false},
        {"movie.ts." + dead + "-.part", false},
        {"movie.ts." + dead + "-1.partial", false},
        {"movie.ts." + dead + "-1.part.old", false},
        {"movie.ts.99999999999999999999-1.part", false},
        {"other.ts." + dead + "-1.part", false}, // another file's
    };
    for (const Case& c : cases)
        WriteFile(dir + c.name, "data");
    WriteFile("/tmp/src.ts", "the new movie");
    EXPECT_EQ(fcopy((dir + "movie.ts").c_str(), "/tmp/src.ts"), 0);
    EXPECT_EQ(ReadFile(dir + "movie.ts"), "the new movie");
    for (const Case& c : cases)
        EXPECT_EQ(Exists((dir + c.name).c_str()), !c.removed) << c.name;
    release.Put('r');
    int status;
    waitpid(alive, &status, 0);
}

} // namespace
