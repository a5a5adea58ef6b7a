// Opening a file that others write or may replace (settings, images,
// dictionaries, fonts, string tables and their index, quick words): without
// ever waiting on it, and only when it is a regular file. Every such open in
// the library and in flashpane goes through here; defined in this header, so
// that each area that opens such files has it, whatever else it links.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// OpenRegularFile's results besides a descriptor.
enum { kFileNotOpened = -1, kFileNotRegular = -2 };

// What stands at a path in place of a regular file, as the messages say it.
inline const char* NotRegularKind(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}

// The one line that says a file is left as it is:
// "<who>: <path> is <what>, not read: <outcome>" ("not written" when opened
// for writing).
inline int RefuseFile(const char* path, int flags, const char* who, const char* outcome,
                      const char* kind)
{
    const char* verb = (flags & O_ACCMODE) == O_RDONLY ? "read" : "written";
    printf("%s: %s is %s, not %s: %s\n", who, path, kind, verb, outcome);
    return kFileNotRegular;
}

// Opens path with flags (O_RDONLY; or O_WRONLY or O_RDWR, with O_CREAT and
// mode when it may be made) without waiting: a FIFO or a device in its place
// is never waited on for its other end, nor opened. Returns a descriptor of
// a regular file (in blocking mode, closed on exec); kFileNotOpened when
// nothing opens at the path (nothing is printed); kFileNotRegular when
// something else is there: a FIFO, a directory, a character device, a
// socket; with O_NOFOLLOW, a symbolic link. That is let go at once, and one
// line names it (RefuseFile).
inline int OpenRegularFile(const char* path, int flags, const char* who, const char* outcome,
                           mode_t mode = 0666)
{
    if (path == nullptr) {
        errno = EFAULT;
        return kFileNotOpened;
    }
    const auto refuse = [&](const char* kind) {
        return RefuseFile(path, flags, who, outcome, kind);
    };
    // What the open will see: the link itself where it does not follow one.
    const auto look = [&](struct stat* st) {
        return (flags & O_NOFOLLOW) ? lstat(path, st) : stat(path, st);
    };
    struct stat st;
    // Not even opened: an open lets a FIFO's waiting writer through (to
    // SIGPIPE at the close) and starts what a device does when opened.
    if (look(&st) == 0 && !S_ISREG(st.st_mode))
        return refuse(NotRegularKind(st.st_mode));
    // What is put there after that check is still never waited on.
    const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    if (fd < 0) {
        // A socket, a FIFO opened for writing with no reader, a directory
        // opened for writing, a link not followed: there, but no file.
        if (look(&st) == 0 && !S_ISREG(st.st_mode))
            return refuse(NotRegularKind(st.st_mode));
        return kFileNotOpened;
    }
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        close(fd);
        return refuse(known ? NotRegularKind(st.st_mode) : "not a regular file");
    }
    // Its reads and writes block as a regular file's do (stdio over it sees
    // no EAGAIN).
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// OpenRegularFile for reading, as a stream; null when it gives no
// descriptor (or there is no memory for the stream).
inline FILE* OpenRegularStream(const char* path, const char* who, const char* outcome)
{
    const int fd = OpenRegularFile(path, O_RDONLY, who, outcome);
    FILE* f = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (f == nullptr && fd >= 0)
        close(fd);
    return f;
}

// Opens for writing, emptied, a file in a folder every program writes
// (/tmp): made when nothing is there; otherwise only a regular file of this
// user with one link, never reached through a symbolic link. A link or
// another's file there is left as it is (neither emptied nor followed), and
// one line says so (RefuseFile). Results as OpenRegularFile's.
inline int OpenOwnFileForWriting(const char* path, const char* who, const char* outcome)
{
    // Not emptied at the open: a hard link or another's file is seen first.
    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_NOFOLLOW, who, outcome);
    if (fd < 0)
        return fd;
    struct stat st;
    const char* kind = nullptr;
    if (fstat(fd, &st) != 0)
        kind = "not a regular file";
    else if (st.st_nlink != 1)
        kind = "a file of more than one link";
    else if (st.st_uid != geteuid())
        kind = "a file of another user";
    if (kind != nullptr || ftruncate(fd, 0) != 0) {
        close(fd);
        return kind != nullptr ? RefuseFile(path, O_WRONLY, who, outcome, kind) : kFileNotOpened;
    }
    return fd;
}

// Holds the calling thread's cancellation off while it lives; a cancel that
// comes meanwhile acts at the thread's next cancellation point after it.
// Kept from the making of a descriptor until its owner holds it (the C
// library may act on a cancel inside open after the kernel made the
// descriptor), around a close (a cancel acting inside one leaves it unknown
// whether the descriptor is closed), and around a destructor's cleanup (a
// cancel there would unwind out of a destructor, which ends the program).
class CancelsDeferred
{
public:
    CancelsDeferred() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &m_state); }
    ~CancelsDeferred() { pthread_setcancelstate(m_state, nullptr); }
    CancelsDeferred(const CancelsDeferred&) = delete;
    CancelsDeferred& operator=(const CancelsDeferred&) = delete;

private:
    int m_state;
};

// The owner of one descriptor: closes it when it goes, on every way out, a
// cancelled thread's included.
class FileOwner
{
public:
    FileOwner() = default;
    ~FileOwner() { Close(); }
    FileOwner(const FileOwner&) = delete;
    FileOwner& operator=(const FileOwner&) = delete;
    // Keeps what open() gives (a negative result: nothing), the open and the
    // taking one step for a cancel; errno as open left it.
    template <class Open> int Take(Open open)
    {
        CancelsDeferred deferred;
        m_fd = open();
        return m_fd;
    }
    int Get() const { return m_fd; }
    // close's result; the descriptor is gone either way.
    int Close()
    {
        CancelsDeferred deferred;
        const int result = m_fd >= 0 ? close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

private:
    int m_fd = -1;
};
