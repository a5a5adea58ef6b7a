// Loading and saving of the settings store: the settings file with its two
// backups, the factory and hotel files, MD5 signatures, the file copy, the
// hand-over of block addresses to the host and the debug printers.
#include "GnuMd5.h"
#include "RegularFile.h"
#include "SetupClassBinary.h"
#include "SetupDefaultImages.h"
#include "SetupStoreIo.h"
#include "Threads.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

namespace
{
// 64 bits: in 32-bit milliseconds the clock of a device up for 25 days
// would overflow.
long long MonotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The store lock: an owner that may enter again, and the threads that wait
// for it in the order they came. A release hands it to the first of them,
// so a thread that takes it again at once (a backup after a backup) never
// keeps out one that waits. Made once, never destroyed: it lives as long as
// the library.
struct StoreLockWaiter {
    pthread_t thread;
    bool granted;
    StoreLockWaiter* next;
};

struct StoreLockState {
    pthread_mutex_t mutex;
    pthread_cond_t turn; // on the monotonic clock, as the deadlines are
    bool owned;
    pthread_t owner;
    int depth;
    StoreLockWaiter* first;
    StoreLockWaiter* last;
    // In a child forked while a thread of its parent kept the lock past the
    // fork's wait: that thread is not in the child and never lets it go.
    bool orphaned;
};

void InitTurn(StoreLockState& s)
{
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(&s.turn, &attr);
    pthread_condattr_destroy(&attr);
}

void HoldStoreForFork();
void LetGoStoreAfterFork();
void LetGoStoreInChild();

StoreLockState& StoreLock()
{
    static StoreLockState* state = [] {
        StoreLockState* s = new StoreLockState();
        pthread_mutex_init(&s->mutex, nullptr);
        InitTurn(*s);
        pthread_atfork(HoldStoreForFork, LetGoStoreAfterFork, LetGoStoreInChild);
        return s;
    }();
    return *state;
}

// With s.mutex held: takes the lock, or enters it again, within the
// deadline; false when another thread kept it past it.
bool TakeStoreLock(StoreLockState& s, const StoreDeadline& deadline)
{
    const pthread_t self = pthread_self();
    if (s.owned && pthread_equal(s.owner, self)) {
        ++s.depth;
        return true;
    }
    if (!s.owned) {
        s.owned = true;
        s.owner = self;
        s.depth = 1;
        return true;
    }
    if (s.orphaned)
        return false; // no wait can end it
    StoreLockWaiter me = {self, false, nullptr};
    (s.last != nullptr ? s.last->next : s.first) = &me;
    s.last = &me;
    const timespec end = deadline.End();
    // A thread cancelled in this wait would leave the lock's own mutex
    // locked and itself in the queue: the cancel waits until the wait,
    // bounded by the deadline, is over.
    int cancelState;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    // A spent deadline: one look, no wait.
    while (!me.granted && pthread_cond_timedwait(&s.turn, &s.mutex, &end) != ETIMEDOUT) {
    }
    pthread_setcancelstate(cancelState, nullptr);
    if (!me.granted) {
        StoreLockWaiter** p = &s.first;
        StoreLockWaiter* before = nullptr;
        while (*p != &me) {
            before = *p;
            p = &(*p)->next;
        }
        *p = me.next;
        if (s.last == &me)
            s.last = before;
    }
    return me.granted;
}

// With s.mutex held: lets go of one hold, and of the lock with the last,
// handing it to the first thread that waits.
void LetGoStoreLock(StoreLockState& s)
{
    if (--s.depth == 0) {
        if (StoreLockWaiter* next = s.first) {
            s.first = next->next;
            if (s.first == nullptr)
                s.last = nullptr;
            s.owner = next->thread;
            s.depth = 1;
            next->granted = true;
            pthread_cond_broadcast(&s.turn);
        } else {
            s.owned = false;
        }
    }
}

// A fork waits for a save in progress on another thread, as the allocator's
// own fork handlers wait for its locks, so that the child's store is whole
// and saves; the wait ends with a store call's bound, after which the fork
// goes on and the child's store cannot save. The lock's own mutex is held
// across the fork: the child's copy is never halfway through a change.
thread_local bool t_forkHolds = false;

void HoldStoreForFork()
{
    StoreLockState& s = StoreLock();
    const StoreDeadline deadline;
    pthread_mutex_lock(&s.mutex);
    t_forkHolds = TakeStoreLock(s, deadline);
}

void LetGoStoreAfterFork()
{
    StoreLockState& s = StoreLock();
    if (t_forkHolds)
        LetGoStoreLock(s);
    pthread_mutex_unlock(&s.mutex);
}

void LetGoStoreInChild()
{
    StoreLockState& s = StoreLock();
    // The parent's other threads are not in the child: none of them waits
    // for the lock here, and their waits must not count on the condition.
    s.first = s.last = nullptr;
    InitTurn(s);
    if (t_forkHolds)
        LetGoStoreLock(s);
    else
        s.orphaned = true;
    pthread_mutex_unlock(&s.mutex);
}
} // namespace

namespace
{
thread_local int t_storeCalls = 0;          // store calls in progress on this thread
thread_local bool t_cancelsAllowed = false; // by the caller of the outermost one
} // namespace

StoreCancels::StoreCancels()
{
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_state);
    if (t_storeCalls++ == 0)
        t_cancelsAllowed = m_state == PTHREAD_CANCEL_ENABLE;
}

StoreCancels::~StoreCancels()
{
    --t_storeCalls;
    pthread_setcancelstate(m_state, nullptr);
}

void ActOnCancel()
{
    if (t_storeCalls == 0 || !t_cancelsAllowed)
        return;
    int state;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &state);
    pthread_testcancel();
    pthread_setcancelstate(state, nullptr);
}

StoreDeadline::StoreDeadline() : m_endMs(MonotonicMs() + kBoundMs) {}

long StoreDeadline::RemainingMs() const
{
    return static_cast<long>(m_endMs - MonotonicMs());
}

long StoreDeadline::ElapsedMs() const
{
    return static_cast<long>(MonotonicMs() - (m_endMs - kBoundMs));
}

timespec StoreDeadline::End() const
{
    timespec t;
    t.tv_sec = static_cast<time_t>(m_endMs / 1000);
    t.tv_nsec = (m_endMs % 1000) * 1000000L;
    return t;
}

StoreIoLock::StoreIoLock(const StoreDeadline& deadline, const char* what)
{
    StoreLockState& s = StoreLock();
    pthread_mutex_lock(&s.mutex);
    m_held = TakeStoreLock(s, deadline);
    const bool orphaned = s.orphaned;
    pthread_mutex_unlock(&s.mutex);
    if (m_held || what == nullptr)
        return;
    if (orphaned)
        printf("SetupClassBinary: store lock kept by a thread of the parent process, which this "
               "process does not have: %s not saved\n",
               what);
    else
        printf("SetupClassBinary: store lock held by another thread for %ld ms: %s not saved, "
               "left for the next save\n",
               deadline.ElapsedMs(), what);
}

StoreIoLock::~StoreIoLock()
{
    if (!m_held)
        return;
    StoreLockState& s = StoreLock();
    pthread_mutex_lock(&s.mutex);
    LetGoStoreLock(s);
    pthread_mutex_unlock(&s.mutex);
}

namespace
{
const char kVersionMajor[] = "1";
const char kVersionMinor[] = "12";
const char kFormatText[] = "02";
const size_t kFormatOffset = 234;
const size_t kVersionOffset = 242;
const size_t kUserSigned = kUserSignatureOffset;       // 20,276
const size_t kFactorySigned = kFactorySignatureOffset; // 368

void Digest(const void* data, size_t length, unsigned char out[16])
{
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    md5_process_bytes(data, length, &ctx);
    md5_finish_ctx(&ctx, out);
}

bool SignatureMatches(const unsigned char* block, size_t signedLength)
{
    unsigned char digest[16];
    Digest(block, signedLength, digest);
    return memcmp(digest, block + signedLength, 16) == 0;
}

int WriteAll(int fd, const unsigned char* data, size_t length, size_t* written)
{
    *written = 0;
    while (*written < length) {
        ssize_t n = write(fd, data + *written, length - *written);
        ActOnCancel();
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        *written += static_cast<size_t>(n);
    }
    return 0;
}

int SyncDirectoryOf(const char* path)
{
    char dir[PATH_MAX];
    const char* slash = strrchr(path, '/');
    size_t n = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    if (n == 0 || n >= sizeof dir) {
        dir[0] = n == 0 && slash != nullptr ? '/' : '.';
        dir[1] = 0;
    } else {
        memcpy(dir, path, n);
        dir[n] = 0;
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -1;
    int r = fsync(fd);
    close(fd);
    return r;
}

// How often a save tries the writers' lock while another process holds it.
const long kWritersLockRetryMs = 20;

// The store's writers, in this process and in others, take turns: each
// holds a record lock on one file beside the settings from the creation of
// its temporary file to the rename. The lock belongs to this process (a
// child forked meanwhile does not keep it) and ends when its descriptor,
// the only one this process has on that file, is closed. The wait for
// another process ends with the call's deadline, which the call's other
// waits share; once it is spent, each later file tries once. After it the
// save fails, its block stays unsaved, and the next tick or Sync tries
// again. A lock file that cannot be opened as a regular file of its own (a
// symlink, a directory, no access) does not stop the save: each file still
// changes by one atomic rename, and the message says so once that rename is
// done.
class WritersLock
{
public:
    WritersLock(const char* path, const StoreDeadline& deadline) : m_busy(false), m_without{}
    {
        // Owned from its making by a member, which a cancel in the waits
        // below (the constructor not done) still closes.
        const int fd = m_file.Take([] {
            return open(SETUPCLASS_LOCK_FILE,
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        });
        const char* problem = fd < 0 ? strerror(errno) : nullptr;
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
            problem = "not a regular file";
        else if (fd >= 0 && (st.st_mode & 077) != 0 && st.st_uid == geteuid() && st.st_nlink == 1 &&
                 NamedOnlyAsTheLock(st))
            fchmod(fd, 0600); // no one else may take it, not even for reading
        if (problem != nullptr) {
            // Without the settings folder there is no lock file for any
            // writer: nothing to report beyond the saves into that folder,
            // which fail.
            const bool noFolder = fd < 0 && errno == ENOENT;
            Release();
            if (!noFolder)
                snprintf(m_without, sizeof m_without, "cannot be opened (%s)", problem);
            return;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        bool taken = false;
        int failure = 0;
        for (;;) {
            if (fcntl(fd, F_SETLK, &lock) == 0) {
                taken = true;
                break;
            }
            if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
                failure = errno;
                break;
            }
            // The last pause ends with the bound, not after it.
            const long left = deadline.RemainingMs();
            if (left <= 0)
                break;
            timespec pause = {0, std::min(left, kWritersLockRetryMs) * 1000000L};
            nanosleep(&pause, nullptr);
            ActOnCancel();
        }
        if (taken)
            return;
        if (failure != 0) {
            snprintf(m_without, sizeof m_without, "cannot be taken (%s)", strerror(failure));
            Release();
            return;
        }
        struct flock holder = lock;
        long pid = fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK
                       ? static_cast<long>(holder.l_pid)
                       : 0;
        Release();
        m_busy = true;
        printf("SetupClassBinary: lock %s held by another writer (process %ld) for %ld ms: %s not "
               "saved, left for the next save\n",
               SETUPCLASS_LOCK_FILE, pid, deadline.ElapsedMs(), path);
    }
    ~WritersLock() { Release(); }
    WritersLock(const WritersLock&) = delete;
    WritersLock& operator=(const WritersLock&) = delete;
    // Another process's save held the lock for the whole wait.
    bool Busy() const { return m_busy; }
    // Why the save goes ahead without the lock; null when it holds it, or
    // when there is no folder for a lock file.
    const char* Without() const { return m_without[0] != 0 ? m_without : nullptr; }

private:
    // Whether the file opened (st) is still named by the lock's path, and by
    // nothing else: a file that was opened through a second name of another
    // file, whose lock name went away meanwhile, also counts one name, the
    // other file's.
    static bool NamedOnlyAsTheLock(const struct stat& st)
    {
        struct stat named;
        return lstat(SETUPCLASS_LOCK_FILE, &named) == 0 && named.st_dev == st.st_dev &&
               named.st_ino == st.st_ino && named.st_nlink == 1;
    }
    void Release()
    {
        m_file.Close(); // ends this process's lock
    }
    FileOwner m_file;
    bool m_busy;
    char m_without[96];
};

// The writer of "<name>.<pid>-<n>.part", a temporary file of name in the
// store's own naming (decimal numbers without leading zeros); 0 for any
// other entry.
pid_t WriterOfTemporary(const char* entry, const char* name)
{
    size_t n = strlen(name);
    if (strncmp(entry, name, n) != 0 || entry[n] != '.')
        return 0;
    const char* p = entry + n + 1;
    long long pid = 0;
    if (*p < '1' || *p > '9')
        return 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        pid = pid * 10 + (*p - '0');
        if (pid > INT_MAX)
            return 0;
    }
    if (*p++ != '-' || *p < '0' || *p > '9' || (*p == '0' && p[1] >= '0' && p[1] <= '9'))
        return 0;
    while (*p >= '0' && *p <= '9')
        ++p;
    return strcmp(p, ".part") == 0 ? static_cast<pid_t>(pid) : 0;
}

// Removes the temporary files of path that their writers left behind: those
// of a process that has ended, and this process's own (it writes one file
// at a time, under the store lock). Files of any other naming, or of a
// writer still running, are not the store's to remove.
void RemoveDeadTemporaries(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (slash == nullptr || slash == path)
        return;
    std::string dir(path, static_cast<size_t>(slash - path));
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return;
    const pid_t self = getpid();
    while (struct dirent* e = readdir(d)) {
        pid_t writer = WriterOfTemporary(e->d_name, slash + 1);
        if (writer > 0 && (writer == self || (kill(writer, 0) != 0 && errno == ESRCH)))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

// A new content for a file is written into a temporary file of this writer
// beside it, synced, renamed over it and the directory synced, so that a
// crash at any point leaves the old file or the new one, and a second
// writer never writes into this writer's file. A failure that leaves the
// file unsaved is said in one line naming it and why, unless the caller's
// save said so already (`reported`: a save retried at every tick says it
// once); the line sets `reported`.
class Replacement
{
public:
    Replacement(const char* path, const StoreDeadline& deadline, bool& reported)
        : m_path(path), m_lock(path, deadline), m_reported(reported)
    {
        if (m_lock.Busy())
            return;
        RemoveDeadTemporaries(path);
        static std::atomic<unsigned> s_sequence{0};
        for (int attempt = 0; attempt < 100 && m_file.Get() < 0; ++attempt) {
            int n = snprintf(m_temporary, sizeof m_temporary, "%s.%ld-%u.part", path,
                             static_cast<long>(getpid()), ++s_sequence);
            if (n <= 0 || static_cast<size_t>(n) >= sizeof m_temporary)
                return;
            // Owned from its making: a cancel never leaves it open.
            if (m_file.Take([&] {
                    return open(m_temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                }) < 0 &&
                errno != EEXIST)
                break;
        }
        if (m_file.Get() < 0)
            Say("cannot be created", errno);
    }
    ~Replacement() { Abandon(); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool Opened() const { return m_file.Get() >= 0; }
    int Write(const unsigned char* data, size_t length, size_t* written)
    {
        if (WriteAll(m_file.Get(), data, length, written) == 0)
            return 0;
        Say("cannot be written", errno); // a full medium, an I/O error
        return -1;
    }
    // Puts the new content in place: 0, or -1 with the old file untouched.
    int Commit()
    {
        int failure = fsync(m_file.Get()) == 0 ? 0 : errno;
        ActOnCancel();
        if (m_file.Close() != 0 && failure == 0)
            failure = errno;
        if (failure != 0) {
            Say("cannot be synced", failure);
        } else if (rename(m_temporary, m_path) != 0) {
            failure = errno;
            Say("cannot be renamed onto it", failure);
        }
        if (failure != 0) {
            unlink(m_temporary);
            return -1;
        }
        // The rename is done: the new content is in place even if this fails.
        SyncDirectoryOf(m_path);
        ActOnCancel();
        if (const char* without = m_lock.Without())
            printf("SetupClassBinary: lock %s %s: %s saved without it, by atomic rename\n",
                   SETUPCLASS_LOCK_FILE, without, m_path);
        return 0;
    }
    void Abandon()
    {
        if (m_file.Get() >= 0)
            unlink(m_temporary); // its owner, a member, closes it after
    }

private:
    void Say(const char* what, int error)
    {
        if (!m_reported)
            printf("SetupClassBinary: %s not saved: %s %s (%s)\n", m_path, m_temporary, what,
                   strerror(error));
        m_reported = true;
    }
    const char* m_path;
    WritersLock m_lock;
    bool& m_reported;
    char m_temporary[PATH_MAX];
    FileOwner m_file;
};

// Replaces the file at path by data. Returns 0, -1 with the old file
// untouched, or -2 when the new file could not even be created (the old one
// untouched too). `written` reports how many bytes reached the new file;
// `reported` as for Replacement.
int ReplaceFile(const char* path, const unsigned char* data, size_t length, size_t* written,
                const StoreDeadline& deadline, bool& reported)
{
    *written = 0;
    Replacement file(path, deadline, reported);
    if (!file.Opened())
        return -2;
    if (file.Write(data, length, written) != 0)
        return -1;
    return file.Commit();
}

// Reads up to length bytes; returns how many came (a short file), or -1
// when it does not open as a regular file.
long ReadFile(const char* path, unsigned char* data, size_t length)
{
    FileOwner file;
    if (file.Take([path] { return OpenForReading(path); }) < 0)
        return -1;
    long n = ReadUpTo(file.Get(), data, length);
    return n < 0 ? 0 : n;
}
} // namespace

int OpenForReading(const char* path)
{
    return OpenRegularFile(path, O_RDONLY, "SetupClassBinary", "taken as damaged");
}

long ReadUpTo(int fd, unsigned char* data, size_t length)
{
    size_t got = 0;
    while (got < length) {
        ssize_t n = read(fd, data + got, length - got);
        ActOnCancel();
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return static_cast<long>(got);
}

namespace
{
// The copy itself, under the store lock the caller holds.
int CopyHeld(const char* dst, const char* src, const StoreDeadline& deadline)
{
    // The copy mutex lives while a store does (or a copy uses it); the store
    // lock above also serialises copies made with no store alive.
    // Let go however the copy ends, also when its thread is cancelled.
    struct CopyMutexHold {
        osal_mutex_t* mutex = SetupCopyMutexAcquire();
        CopyMutexHold()
        {
            if (mutex != nullptr)
                osal_MutexLock(mutex);
        }
        ~CopyMutexHold()
        {
            if (mutex != nullptr) {
                osal_MutexUnlock(mutex);
                SetupCopyMutexRelease();
            }
        }
    } copyMutex;
    int result = -1;
    FileOwner in;
    if (in.Take([src] { return OpenForReading(src); }) >= 0) {
        bool reported = false;
        Replacement out(dst, deadline, reported);
        if (out.Opened()) {
            // Pieces of at most 256 bytes; a read or write error stops the copy
            // and leaves the destination as it was.
            unsigned char buf[256];
            bool ok = true;
            for (;;) {
                ssize_t n = read(in.Get(), buf, sizeof buf);
                ActOnCancel();
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    ok = false;
                if (n <= 0)
                    break;
                size_t size = static_cast<size_t>(n), written = 0;
                if (out.Write(buf, size, &written) != 0) {
                    printf("fcopy: %s failed (%u/%u) %s\n", "size == write( dst_fd, buf, size )",
                           static_cast<unsigned>(written), static_cast<unsigned>(size), dst);
                    ok = false;
                    break;
                }
            }
            if (ok && out.Commit() == 0)
                result = 0;
        }
    }
    return result;
}
} // namespace

int CopyFile(const char* dst, const char* src, const StoreDeadline& deadline)
{
    if (dst == nullptr || src == nullptr)
        return -1;
    StoreIoLock io(deadline, dst);
    if (!io.Held())
        return -1;
    return CopyHeld(dst, src, deadline);
}

int fcopy(const char* dst, const char* src)
{
    return CopyFile(dst, src, StoreDeadline());
}

int CopySignedUserFile(const char* dst, const char* src, const StoreDeadline& deadline)
{
    // Under the store lock: no save can replace src between the check and
    // the copy.
    StoreIoLock io(deadline, dst);
    if (dst == nullptr || src == nullptr || !io.Held())
        return -1;
    // Freed however the check ends, a cancel in its read included.
    std::unique_ptr<unsigned char, void (*)(void*)> block(
        static_cast<unsigned char*>(malloc(kUserBlockSize + 1)), free);
    if (block == nullptr)
        return -1;
    // One byte more than a block: a longer file is no settings file either.
    long got = ReadFile(src, block.get(), kUserBlockSize + 1);
    bool whole =
        got == static_cast<long>(kUserBlockSize) && SignatureMatches(block.get(), kUserSigned);
    block.reset();
    if (!whole)
        return -2;
    return CopyHeld(dst, src, deadline);
}

int SetupClassBinary::file_fcopy(char* dst, char* src)
{
    return fcopy(dst, src);
}

int SetupClassBinary::Init()
{
    // The files are read even when another thread keeps the store lock past
    // the bound (each changes by one rename, so a read sees it whole); what
    // Init would write then fails as a save does, and stays for a later one.
    const StoreDeadline deadline;
    StoreIoLock io(deadline, nullptr);
    m_bLoadFromDefault = false;
    m_factoryInitDone = m_factoryEepClear = m_factoryTestPattern = m_factoryNewTestPattern = 0;

    unsigned char* factory = FactoryBytes();
    long got = ReadFile(SETUPCLASS_FACTORY_FILE, factory, kFactoryBlockSize);
    bool good =
        got == static_cast<long>(kFactoryBlockSize) && SignatureMatches(factory, kFactorySigned);
    bool forceUserDefaults = false;
    if (!good) {
        // Keep what was there for a service engineer: the calibration may
        // still be recoverable from it.
        if (access(SETUPCLASS_FACTORY_FILE, F_OK) == 0) {
            if (rename(SETUPCLASS_FACTORY_FILE, SETUPCLASS_FACTORY_FILE ".bad") == 0)
                printf("SetupClassBinary: bad factory file kept as %s\n",
                       SETUPCLASS_FACTORY_FILE ".bad");
            else
                printf("SetupClassBinary: bad factory file could not be kept as %s\n",
                       SETUPCLASS_FACTORY_FILE ".bad");
        }
        ResetFactory(true, deadline);
    }
    if (!m_bLoadFromDefault) {
        if (memcmp(factory + kFormatOffset, kFormatText, 2) != 0) {
            ResetFactory(true, deadline);
            forceUserDefaults = true;
        }
        if (!m_bLoadFromDefault) {
            char version[16];
            int n = snprintf(version, sizeof version, "%s.%s", kVersionMajor, kVersionMinor);
            if (memcmp(factory + kVersionOffset, version, static_cast<size_t>(n)) != 0) {
                memset(factory + kVersionOffset, 0, 8);
                memcpy(factory + kVersionOffset, version, static_cast<size_t>(n));
                RaiseFactoryDirty();
            }
        }
    }

    LoadUser(forceUserDefaults, deadline);
    // Files of the settings directory that went missing come back from the
    // backup set, unless this is a first start on defaults.
    if (!m_bLoadFromDefault)
        RecoverFactoryToEtc(deadline);
    LoadHotel(deadline);
    return 0;
}

namespace
{
// One attempt of the loader: 0 when the file gave a whole, signed block.
int LoadOne(unsigned char* block, const char* path, int openLine, int readLine, int retryLine,
            const char* openText, const char* readText)
{
    FileOwner file;
    const int fd = file.Take([path] { return OpenForReading(path); });
    if (fd < 0) {
        if (fd == -1) // not a regular file: said, and tried no further
            printf(openText, "SetupClassBinary", openLine);
        return -1;
    }
    long n = ReadUpTo(fd, block, kUserBlockSize);
    if (n != static_cast<long>(kUserBlockSize)) {
        printf(readText, "SetupClassBinary", readLine);
        return -1;
    }
    if (!SignatureMatches(block, kUserSigned)) {
        printf("[Retry_done]%d \n", retryLine);
        return -1;
    }
    return 0;
}
} // namespace

int SetupClassBinary::LoadUserDataFromFlash(bool bForceLoadDefault)
{
    LoadUser(bForceLoadDefault, StoreDeadline());
    return 0;
}

void SetupClassBinary::LoadUser(bool bForceLoadDefault, const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, nullptr);
    unsigned char* block = UserBytes();
    if (bForceLoadDefault) {
        printf("SetupClassBinary: bForceLoadDefault (%d)\n", 1);
    } else {
        puts("SetupClassBinary: load setup file");
        if (LoadOne(block, SETUPCLASS_FILE, 377, 383, 399, "%s, %d fopen error\n",
                    "%s, %d fread error\n") == 0)
            return;
        RunShell("mv " SETUPCLASS_FILE " " SETUPCLASS_FILE ".tmp");
        RunShell("ls -l /usr/local/etc/tavrune");
        RunShell("ls -l /usr/local/etc");

        puts("SetupClassBinary: load backup setup file");
        if (LoadOne(block, SETUPCLASS_FILE_BAK, 421, 427, 443, "%s, %d fopen error\n",
                    "%s, %d fread error\n") == 0) {
            CopyFile(SETUPCLASS_FILE, SETUPCLASS_FILE_BAK, deadline);
            return;
        }

        puts("SetupClassBinary: load load_back2");
        if (LoadOne(block, SETUPCLASS_FILE_BAK_2, 463, 469, 485,
                    "%s, %d fopen error SETUPCLASS_FILE_BAK_2 \n",
                    "%s, %d fread error SETUPCLASS_FILE_BAK_2\n") == 0) {
            CopyFile(SETUPCLASS_FILE, SETUPCLASS_FILE_BAK_2, deadline);
            return;
        }
    }
    puts("SetupClassBinary: load default setup file");
    m_bLoadFromDefault = true;
    RestoreFactoryDefault();
    SaveUser(deadline);
}

int SetupClassBinary::LoadHotelDataFromFlash()
{
    LoadHotel(StoreDeadline());
    return 0;
}

void SetupClassBinary::LoadHotel(const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, nullptr);
    unsigned char* hotel = HotelBytes();
    unsigned char read[kHotelBlockSize];
    long got = ReadFile(SETUPCLASS_HOTEL_FILE, read, sizeof read);
    if (got < 0) {
        ResetHotel(deadline);
        return;
    }
    if (got < static_cast<long>(kHotelBlockSize)) {
        printf("%s, %s, %d (Size not the same)\n", "SetupClassBinary", "LoadHotelDataFromFlash",
               526);
        memcpy(hotel, g_SetupDefaultHotelImage, kHotelBlockSize);
        memcpy(hotel, read, static_cast<size_t>(got));
        if (SaveHotel(deadline) == HR_FALSE)
            RunShell("factory save");
        return;
    }
    memcpy(hotel, read, kHotelBlockSize);
}

HRESULT SetupClassBinary::Sync()
{
    return SaveUser(StoreDeadline());
}

namespace
{
// A save of the user block in progress, counted while it lives: a thread
// cancelled inside the save takes its count with it.
class SaveInProgress
{
public:
    explicit SaveInProgress(unsigned char& count) : m_count(count) { ++m_count; }
    ~SaveInProgress() { --m_count; }
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;

private:
    unsigned char& m_count;
};

struct FreeBlock {
    void operator()(unsigned char* block) const { free(block); }
};
} // namespace

HRESULT SetupClassBinary::SaveUser(const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, SETUPCLASS_FILE);
    if (!io.Held())
        return HR_FAIL; // the block keeps differing from its signature: retried
    // A factory or hotel save that failed earlier is not left to a tick that
    // a store without a timer never gets.
    RetryFailedBlockSaves(deadline);
    if (GetInspectionSetting() != 0 && m_isForceSync == 0)
        return HR_OK;
    // One digest, of the copy: it tells an unchanged block (the copy's own
    // signature matches) and signs a changed one. The block is copied first,
    // since the host may write to it meanwhile: what is saved is what was
    // signed.
    // The copy and the count are let go on every way out, a cancellation
    // inside a write, fsync or rename included.
    unsigned char digest[16];
    std::unique_ptr<unsigned char, FreeBlock> owned(
        static_cast<unsigned char*>(malloc(kUserBlockSize)));
    unsigned char* copy = owned.get();
    if (copy == nullptr)
        return HR_FAIL;
    memcpy(copy, UserBytes(), kUserBlockSize);
    Digest(copy, kUserSigned, digest);
    if (memcmp(digest, copy + kUserSigned, 16) == 0)
        return HR_OK;
    SaveInProgress saving(m_isSync);
    printf("save SetupClass to flash(%d)\n", m_isSync);
    memcpy(copy + kUserSigned, digest, 16);

    bool reported = Pending(kReportedUser);
    size_t written = 0;
    int r = ReplaceFile(SETUPCLASS_FILE_BAK, copy, kUserBlockSize, &written, deadline, reported);
    bool backupOk = r == 0;
    if (r == -1 && written != kUserBlockSize)
        printf("write SETUPCLASS_FILE_BAK len error (%d/%d)\n", static_cast<int>(written),
               static_cast<int>(kUserBlockSize));
    r = ReplaceFile(SETUPCLASS_FILE, copy, kUserBlockSize, &written, deadline, reported);
    bool mainOk = r == 0;
    if (r == -1 && written != kUserBlockSize)
        printf("write SETUPCLASS_FILE len error (%d/%d)\n", static_cast<int>(written),
               static_cast<int>(kUserBlockSize));
    // Only a save that reached both files marks the live block as saved; any
    // other outcome leaves it differing from its signature, so it is retried.
    if (backupOk && mainOk)
        memcpy(m_pUserSignature, digest, 16);
    SetPending(kReportedUser, !(backupOk && mainOk) && reported);
    return backupOk && mainOk ? HR_OK : HR_FAIL;
}

HRESULT SetupClassBinary::SyncFactory()
{
    return SaveFactory(StoreDeadline());
}

HRESULT SetupClassBinary::SaveFactory(const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, SETUPCLASS_FACTORY_FILE);
    if (!io.Held()) {
        RaiseFactoryDirty(); // the next tick or Sync tries again
        return HR_FAIL;
    }
    unsigned char copy[kFactoryBlockSize];
    // The flag is lowered before the copy is taken: a setter that runs
    // meanwhile raises it again for the next save.
    TakeFactoryDirty();
    memcpy(copy, FactoryBytes(), kFactoryBlockSize);
    unsigned char digest[16];
    Digest(copy, kFactorySigned, digest);
    if (memcmp(digest, copy + kFactorySigned, 16) == 0)
        return HR_OK; // saved before
    memcpy(copy + kFactorySigned, digest, 16);
    size_t written = 0;
    bool reported = Pending(kReportedFactory);
    const int r =
        ReplaceFile(SETUPCLASS_FACTORY_FILE, copy, kFactoryBlockSize, &written, deadline, reported);
    SetPending(kReportedFactory, r != 0 && reported);
    if (r != 0) {
        // The block stays dirty, on whatever path the save came: the next
        // tick or Sync tries again.
        RaiseFactoryDirty();
        return HR_FAIL;
    }
    memcpy(m_pFactorySignature, digest, 16);
    return HR_FALSE;
}

HRESULT SetupClassBinary::SyncHotel()
{
    return SaveHotel(StoreDeadline());
}

HRESULT SetupClassBinary::SaveHotel(const StoreDeadline& deadline)
{
    StoreIoLock io(deadline, SETUPCLASS_HOTEL_FILE);
    unsigned char copy[kHotelBlockSize];
    memcpy(copy, HotelBytes(), kHotelBlockSize);
    size_t written = 0;
    bool reported = Pending(kReportedHotel);
    const int r = io.Held() ? ReplaceFile(SETUPCLASS_HOTEL_FILE, copy, kHotelBlockSize, &written,
                                          deadline, reported)
                            : -2;
    SetPending(kReportedHotel, r != 0 && reported);
    SetPending(kPendingHotel, r != 0); // retried by the next tick or Sync
    return r != 0 ? HR_FAIL : HR_FALSE;
}

int SetupClassBinary::Create()
{
    const StoreDeadline deadline;
    StoreIoLock io(deadline, SETUPCLASS_FILE);
    if (!io.Held())
        return 0;
    remove(SETUPCLASS_FILE);
    FILE* f = fopen(SETUPCLASS_FILE, "w+");
    if (f != nullptr)
        fclose(f);
    return 0;
}

bool SetupClassBinary::IsLoadFromDefault()
{
    return m_bLoadFromDefault;
}

int SetupClassBinary::GetUserSetupSettings()
{
    set_UserDataAddr(UserBytes());
    return 0;
}

int SetupClassBinary::GetHotelSetupSettings()
{
    set_HotelDataAddr(HotelBytes());
    return 0;
}

namespace
{
void PrintDigest(const unsigned char digest[16])
{
    for (int i = 0; i < 16; ++i)
        printf("(%2x)", digest[i]);
    printf("\n");
}

void PrintSize(const char* path)
{
    struct stat st;
    if (stat(path, &st) == 0)
        printf(" (%s)=(%lld)\n", path, static_cast<long long>(st.st_size));
}
} // namespace

int SetupClassBinary::QM047_md5(char*, char* path)
{
    if (path == nullptr)
        return 0;
    int fd = OpenForReading(path);
    if (fd < 0) {
        printf("%s, %d file not exist %s\n", "SetupClassBinary", 2225, path);
        return 0;
    }
    PrintSize(path);
    // Buffers of its own: nothing has to be set up before a debug print.
    unsigned char* block = static_cast<unsigned char*>(calloc(kUserBlockSize, 1));
    if (block == nullptr) {
        printf("%s, %d out of memory %s\n", "SetupClassBinary", 2230, path);
        close(fd);
        return 0;
    }
    if (ReadUpTo(fd, block, kUserBlockSize) != static_cast<long>(kUserBlockSize))
        printf("%s, %d fread error %s\n", "SetupClassBinary", 2234, path);
    close(fd);
    unsigned char digest[16];
    Digest(block, kUserSigned, digest);
    PrintDigest(digest);
    PrintDigest(block + kUserSigned);
    if (memcmp(digest, block + kUserSigned, 16) != 0)
        printf("[Retry_done_ex]%d \n", 2268);
    free(block);
    return 0;
}

int SetupClassBinary::QM047_md5_channel(char*, char* path)
{
    if (path == nullptr)
        return 0;
    int fd = OpenForReading(path);
    if (fd < 0) {
        printf("%s, %d file not exist %s\n", "SetupClassBinary", 2284, path);
        return 0;
    }
    PrintSize(path);
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    unsigned char buf[4096];
    long n;
    while ((n = ReadUpTo(fd, buf, sizeof buf)) > 0)
        md5_process_bytes(buf, static_cast<size_t>(n), &ctx);
    if (n < 0)
        printf("%s, %d fread error %s\n", "SetupClassBinary", 2301, path);
    close(fd);
    unsigned char digest[16];
    md5_finish_ctx(&ctx, digest);
    PrintDigest(digest);
    return 0;
}

int SetupClassBinary::QM047_file_md5_print()
{
    static const char* const kSettings[] = {SETUPCLASS_FILE, SETUPCLASS_FILE_BAK,
                                            SETUPCLASS_FILE_BAK_2};
    static const char* const kChannels[] = {
        "/usr/local/etc/tavrune/idtvChannelT.bin", "/tmp/factory/backup/idtvChannelT.bin.bak",
        "/usr/local/etc/tavrune/idtvChannelC.bin", "/tmp/factory/backup/idtvChannelC.bin.bak",
        "/usr/local/etc/tavrune/dtvChannelT.txt",  "/tmp/factory/backup/dtvChannelT.txt.bak",
        "/usr/local/etc/tavrune/dtvChannelC.txt",  "/tmp/factory/backup/dtvChannelC.txt.bak",
    };
    for (const char* path : kSettings)
        QM047_md5(nullptr, const_cast<char*>(path));
    for (const char* path : kChannels)
        QM047_md5_channel(nullptr, const_cast<char*>(path));
    return 0;
}

int SetupClassBinary::QM047_channel_print()
{
    printf("\033[1;32m source %d volume %d \033[m\n", static_cast<int>(GetSource()), GetVolume());
    for (int i = 0; i < 2; ++i) {
        const unsigned char* tv = reinterpret_cast<const unsigned char*>(m_pTvSetting[i]);
        int32_t channel, frequency, system, service;
        memcpy(&channel, tv + 128, 4);
        memcpy(&frequency, tv + 132, 4);
        memcpy(&system, tv + 136, 4);
        memcpy(&service, tv + 140, 4);
        uint16_t minor, major;
        memcpy(&minor, tv + 128, 2);
        memcpy(&major, tv + 130, 2);
        printf("\033[1;32m sysChNum %d frequency %d tvService %d tvSystem %d majorNum %d minorNum "
               "%d \033[m\n",
               channel, frequency, service, system, major, minor);
    }
    return 0;
}
