// Loading and saving of the settings store: the settings file with its two
// backups, the factory and hotel files, MD5 signatures, the file copy, the
// hand-over of block addresses to the host and the debug printers.
#include "GnuMd5.h"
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
#include <string>

namespace
{
pthread_mutex_t g_storeIo = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// Under g_storeIo: how deep the holder is, how long its outermost call has
// waited so far (for this lock, behind another thread that may itself have
// waited for another process, and for the writers' lock of each file it
// saved), and whether the writers' lock was already waited for in vain
// during that call. All the waits of one call share one bound, however many
// files it saves.
int g_storeIoDepth = 0;
long g_callWaitedMs = 0;
bool g_writersLockTimedOut = false;

long MonotonicMs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
} // namespace

StoreIoLock::StoreIoLock()
{
    const long asked = MonotonicMs();
    pthread_mutex_lock(&g_storeIo);
    if (g_storeIoDepth++ == 0)
        g_callWaitedMs = MonotonicMs() - asked;
}

StoreIoLock::~StoreIoLock()
{
    if (--g_storeIoDepth == 0)
        g_writersLockTimedOut = false;
    pthread_mutex_unlock(&g_storeIo);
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

// How long a save waits for another process's save, and how often it tries.
const int kWritersLockWaitMs = 5000;
const long kWritersLockRetryMs = 20;

// The store's writers, in this process and in others, take turns: each
// holds a record lock on one file beside the settings from the creation of
// its temporary file to the rename. The lock belongs to this process (a
// child forked meanwhile does not keep it) and ends when its descriptor,
// the only one this process has on that file, is closed. The wait for
// another process is bounded, for one call of the store in all: what the
// call already waited, for the store lock (behind another thread that may
// have waited for the same writer) and for this lock on its earlier files,
// counts. After it the save fails, its block stays unsaved, and the next
// tick or Sync tries again. A lock file that cannot be opened as a regular
// file of its own (a symlink, a directory, no access) does not stop the
// save: each file still changes by one atomic rename, and the message says
// so once that rename is done.
class WritersLock
{
public:
    explicit WritersLock(const char* path) : m_fd(-1), m_busy(false), m_without{}
    {
        if (g_writersLockTimedOut) {
            m_busy = true;
            printf("SetupClassBinary: lock %s held by another writer: %s not saved, left for the "
                   "next save\n",
                   SETUPCLASS_LOCK_FILE, path);
            return;
        }
        m_fd = open(SETUPCLASS_LOCK_FILE,
                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
        const char* problem = m_fd < 0 ? strerror(errno) : nullptr;
        struct stat st;
        if (m_fd >= 0 && (fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)))
            problem = "not a regular file";
        else if (m_fd >= 0 && (st.st_mode & 077) != 0 && st.st_uid == geteuid() &&
                 st.st_nlink == 1 && NamedOnlyAsTheLock(st))
            fchmod(m_fd, 0600); // no one else may take it, not even for reading
        if (problem != nullptr) {
            // Without the settings folder there is no lock file for any
            // writer: nothing to report beyond the saves into that folder,
            // which fail.
            const bool noFolder = m_fd < 0 && errno == ENOENT;
            Release();
            if (!noFolder)
                snprintf(m_without, sizeof m_without, "cannot be opened (%s)", problem);
            return;
        }
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const long start = MonotonicMs();
        const long budget = kWritersLockWaitMs - g_callWaitedMs;
        bool taken = false;
        int failure = 0;
        for (;;) {
            if (fcntl(m_fd, F_SETLK, &lock) == 0) {
                taken = true;
                break;
            }
            if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
                failure = errno;
                break;
            }
            // The last pause ends with the bound, not after it.
            const long left = budget - (MonotonicMs() - start);
            if (left <= 0)
                break;
            timespec pause = {0, std::min(left, kWritersLockRetryMs) * 1000000L};
            nanosleep(&pause, nullptr);
        }
        g_callWaitedMs += MonotonicMs() - start;
        if (taken)
            return;
        if (failure != 0) {
            snprintf(m_without, sizeof m_without, "cannot be taken (%s)", strerror(failure));
            Release();
            return;
        }
        struct flock holder = lock;
        long pid = fcntl(m_fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK
                       ? static_cast<long>(holder.l_pid)
                       : 0;
        Release();
        m_busy = true;
        g_writersLockTimedOut = true;
        printf("SetupClassBinary: lock %s held by another writer (process %ld) for %ld ms: %s not "
               "saved, left for the next save\n",
               SETUPCLASS_LOCK_FILE, pid, g_callWaitedMs, path);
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
        if (m_fd >= 0)
            close(m_fd); // ends this process's lock
        m_fd = -1;
    }
    int m_fd;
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
// writer never writes into this writer's file.
class Replacement
{
public:
    explicit Replacement(const char* path) : m_path(path), m_lock(path), m_fd(-1)
    {
        if (m_lock.Busy())
            return;
        RemoveDeadTemporaries(path);
        static std::atomic<unsigned> s_sequence{0};
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            int n = snprintf(m_temporary, sizeof m_temporary, "%s.%ld-%u.part", path,
                             static_cast<long>(getpid()), ++s_sequence);
            if (n <= 0 || static_cast<size_t>(n) >= sizeof m_temporary)
                return;
            m_fd = open(m_temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                break;
        }
        // A folder that takes no file says why; a missing folder is the
        // caller's to report (the repair tries files whose folder may be
        // gone).
        if (m_fd < 0 && errno != ENOENT)
            printf("SetupClassBinary: %s not saved: %s cannot be created (%s)\n", path, m_temporary,
                   strerror(errno));
    }
    ~Replacement() { Abandon(); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    bool Opened() const { return m_fd >= 0; }
    int Write(const unsigned char* data, size_t length, size_t* written)
    {
        return WriteAll(m_fd, data, length, written);
    }
    // Puts the new content in place: 0, or -1 with the old file untouched.
    int Commit()
    {
        bool ok = fsync(m_fd) == 0;
        ok = close(m_fd) == 0 && ok;
        m_fd = -1;
        ok = ok && rename(m_temporary, m_path) == 0;
        if (!ok) {
            unlink(m_temporary);
            return -1;
        }
        // The rename is done: the new content is in place even if this fails.
        SyncDirectoryOf(m_path);
        if (const char* without = m_lock.Without())
            printf("SetupClassBinary: lock %s %s: %s saved without it, by atomic rename\n",
                   SETUPCLASS_LOCK_FILE, without, m_path);
        return 0;
    }
    void Abandon()
    {
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
            unlink(m_temporary);
        }
    }

private:
    const char* m_path;
    WritersLock m_lock;
    char m_temporary[PATH_MAX];
    int m_fd;
};

// Replaces the file at path by data. Returns 0, -1 with the old file
// untouched, or -2 when the new file could not even be created (the old one
// untouched too). `written` reports how many bytes reached the new file.
int ReplaceFile(const char* path, const unsigned char* data, size_t length, size_t* written)
{
    *written = 0;
    Replacement file(path);
    if (!file.Opened())
        return -2;
    if (file.Write(data, length, written) != 0)
        return -1;
    return file.Commit();
}

// Reads up to length bytes; returns how many came (a short file, or -1 when
// it does not open).
long ReadFile(const char* path, unsigned char* data, size_t length)
{
    FILE* f = fopen(path, "r");
    if (f == nullptr)
        return -1;
    size_t n = fread(data, 1, length, f);
    fclose(f);
    return static_cast<long>(n);
}
} // namespace

int fcopy(const char* dst, const char* src)
{
    StoreIoLock io;
    if (dst == nullptr || src == nullptr)
        return -1;
    // The copy mutex lives while a store does; the store lock above also
    // serialises copies made with no store alive.
    const bool useMutex = SetupCopyMutexExists();
    if (useMutex)
        osal_MutexLock(&SetupClassBinary::m_isfcopy);
    int result = -1;
    int in = open(src, O_RDONLY);
    if (in >= 0) {
        Replacement out(dst);
        if (out.Opened()) {
            // Pieces of at most 256 bytes; a read or write error stops the copy
            // and leaves the destination as it was.
            unsigned char buf[256];
            bool ok = true;
            for (;;) {
                ssize_t n = read(in, buf, sizeof buf);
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
        close(in);
    }
    if (useMutex)
        osal_MutexUnlock(&SetupClassBinary::m_isfcopy);
    return result;
}

int SetupCopySignedUserFile(const char* dst, const char* src)
{
    // Under the store lock: no save can replace src between the check and
    // the copy.
    StoreIoLock io;
    if (dst == nullptr || src == nullptr)
        return -1;
    unsigned char* block = static_cast<unsigned char*>(malloc(kUserBlockSize + 1));
    if (block == nullptr)
        return -1;
    // One byte more than a block: a longer file is no settings file either.
    long got = ReadFile(src, block, kUserBlockSize + 1);
    bool whole = got == static_cast<long>(kUserBlockSize) && SignatureMatches(block, kUserSigned);
    free(block);
    if (!whole)
        return -2;
    return fcopy(dst, src);
}

int SetupClassBinary::file_fcopy(char* dst, char* src)
{
    return fcopy(dst, src);
}

int SetupClassBinary::Init()
{
    StoreIoLock io;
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
        RestoreFactoryDefault_NewFactory(true);
    }
    if (!m_bLoadFromDefault) {
        if (memcmp(factory + kFormatOffset, kFormatText, 2) != 0) {
            RestoreFactoryDefault_NewFactory(true);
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

    LoadUserDataFromFlash(forceUserDefaults);
    // Files of the settings directory that went missing come back from the
    // backup set, unless this is a first start on defaults.
    if (!m_bLoadFromDefault)
        QM047_Recover_Factory_to_Etc();
    LoadHotelDataFromFlash();
    return 0;
}

namespace
{
// One attempt of the loader: 0 when the file gave a whole, signed block.
int LoadOne(unsigned char* block, const char* path, int openLine, int readLine, int retryLine,
            const char* openText, const char* readText)
{
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf(openText, "SetupClassBinary", openLine);
        return -1;
    }
    size_t n = fread(block, 1, kUserBlockSize, f);
    fclose(f);
    if (n != kUserBlockSize) {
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
    StoreIoLock io;
    unsigned char* block = UserBytes();
    if (bForceLoadDefault) {
        printf("SetupClassBinary: bForceLoadDefault (%d)\n", 1);
    } else {
        puts("SetupClassBinary: load setup file");
        if (LoadOne(block, SETUPCLASS_FILE, 377, 383, 399, "%s, %d fopen error\n",
                    "%s, %d fread error\n") == 0)
            return 0;
        RunShell("mv " SETUPCLASS_FILE " " SETUPCLASS_FILE ".tmp");
        RunShell("ls -l /usr/local/etc/tavrune");
        RunShell("ls -l /usr/local/etc");

        puts("SetupClassBinary: load backup setup file");
        if (LoadOne(block, SETUPCLASS_FILE_BAK, 421, 427, 443, "%s, %d fopen error\n",
                    "%s, %d fread error\n") == 0) {
            fcopy(SETUPCLASS_FILE, SETUPCLASS_FILE_BAK);
            return 0;
        }

        puts("SetupClassBinary: load load_back2");
        if (LoadOne(block, SETUPCLASS_FILE_BAK_2, 463, 469, 485,
                    "%s, %d fopen error SETUPCLASS_FILE_BAK_2 \n",
                    "%s, %d fread error SETUPCLASS_FILE_BAK_2\n") == 0) {
            fcopy(SETUPCLASS_FILE, SETUPCLASS_FILE_BAK_2);
            return 0;
        }
    }
    puts("SetupClassBinary: load default setup file");
    m_bLoadFromDefault = true;
    RestoreFactoryDefault();
    Sync();
    return 0;
}

int SetupClassBinary::LoadHotelDataFromFlash()
{
    StoreIoLock io;
    unsigned char* hotel = HotelBytes();
    unsigned char read[kHotelBlockSize];
    long got = ReadFile(SETUPCLASS_HOTEL_FILE, read, sizeof read);
    if (got < 0) {
        RestoreHotelSettingDefault();
        return 0;
    }
    if (got < static_cast<long>(kHotelBlockSize)) {
        printf("%s, %s, %d (Size not the same)\n", "SetupClassBinary", "LoadHotelDataFromFlash",
               526);
        memcpy(hotel, g_SetupDefaultHotelImage, kHotelBlockSize);
        memcpy(hotel, read, static_cast<size_t>(got));
        if (SyncHotel() == HR_FALSE)
            RunShell("factory save");
        return 0;
    }
    memcpy(hotel, read, kHotelBlockSize);
    return 0;
}

HRESULT SetupClassBinary::Sync()
{
    StoreIoLock io;
    // A factory or hotel save that failed earlier is not left to a tick that
    // a store without a timer never gets.
    RetryFailedBlockSaves();
    if (GetInspectionSetting() != 0 && m_isForceSync == 0)
        return HR_OK;
    // One digest, of the copy: it tells an unchanged block (the copy's own
    // signature matches) and signs a changed one. The block is copied first,
    // since the host may write to it meanwhile: what is saved is what was
    // signed.
    unsigned char digest[16];
    unsigned char* copy = static_cast<unsigned char*>(malloc(kUserBlockSize));
    if (copy == nullptr)
        return HR_FAIL;
    memcpy(copy, UserBytes(), kUserBlockSize);
    Digest(copy, kUserSigned, digest);
    if (memcmp(digest, copy + kUserSigned, 16) == 0) {
        free(copy);
        return HR_OK;
    }
    ++m_isSync;
    printf("save SetupClass to flash(%d)\n", m_isSync);
    memcpy(copy + kUserSigned, digest, 16);

    size_t written = 0;
    int r = ReplaceFile(SETUPCLASS_FILE_BAK, copy, kUserBlockSize, &written);
    bool backupOk = r == 0;
    if (r == -1 && written != kUserBlockSize)
        printf("write SETUPCLASS_FILE_BAK len error (%d/%d)\n", static_cast<int>(written),
               static_cast<int>(kUserBlockSize));
    r = ReplaceFile(SETUPCLASS_FILE, copy, kUserBlockSize, &written);
    bool mainOk = r == 0;
    if (r == -1 && written != kUserBlockSize)
        printf("write SETUPCLASS_FILE len error (%d/%d)\n", static_cast<int>(written),
               static_cast<int>(kUserBlockSize));
    // Only a save that reached both files marks the live block as saved; any
    // other outcome leaves it differing from its signature, so it is retried.
    if (backupOk && mainOk)
        memcpy(m_pUserSignature, digest, 16);
    --m_isSync;
    free(copy);
    return backupOk && mainOk ? HR_OK : HR_FAIL;
}

HRESULT SetupClassBinary::SyncFactory()
{
    StoreIoLock io;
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
    if (ReplaceFile(SETUPCLASS_FACTORY_FILE, copy, kFactoryBlockSize, &written) != 0) {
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
    StoreIoLock io;
    unsigned char copy[kHotelBlockSize];
    memcpy(copy, HotelBytes(), kHotelBlockSize);
    size_t written = 0;
    if (ReplaceFile(SETUPCLASS_HOTEL_FILE, copy, kHotelBlockSize, &written) != 0) {
        m_pendingSaves |= kPendingHotel; // retried by the next tick or Sync
        return HR_FAIL;
    }
    m_pendingSaves &= static_cast<unsigned char>(~kPendingHotel);
    return HR_FALSE;
}

int SetupClassBinary::Create()
{
    StoreIoLock io;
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
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf("%s, %d file not exist %s\n", "SetupClassBinary", 2225, path);
        return 0;
    }
    PrintSize(path);
    // Buffers of its own: nothing has to be set up before a debug print.
    unsigned char* block = static_cast<unsigned char*>(calloc(kUserBlockSize, 1));
    if (block == nullptr) {
        printf("%s, %d out of memory %s\n", "SetupClassBinary", 2230, path);
        fclose(f);
        return 0;
    }
    if (fread(block, 1, kUserBlockSize, f) != kUserBlockSize)
        printf("%s, %d fread error %s\n", "SetupClassBinary", 2234, path);
    fclose(f);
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
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        printf("%s, %d file not exist %s\n", "SetupClassBinary", 2284, path);
        return 0;
    }
    PrintSize(path);
    md5_ctx ctx;
    md5_init_ctx(&ctx);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        md5_process_bytes(buf, n, &ctx);
    if (ferror(f))
        printf("%s, %d fread error %s\n", "SetupClassBinary", 2301, path);
    fclose(f);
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
