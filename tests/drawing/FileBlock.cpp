// Reading blocked paths fails: open, open64, close, dup, read, fopen,
// fopen64 and fdopen are defined here, in the test program, and take
// precedence over the C library's for the program and the shared libraries
// it loads (DirectFB's image providers); every other file goes on to the
// next definition (the sanitizers' or the C library's).
#undef _FORTIFY_SOURCE
#include "FileBlock.h"

#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>
#include <set>

namespace
{

struct Blocks {
    std::mutex mutex;
    std::set<std::string> paths;
    std::set<int> fds; // open descriptors of blocked paths
};

Blocks& TheBlocks()
{
    static auto* b = new Blocks; // lives as long as the process
    return *b;
}

bool PathBlocked(const char* path)
{
    Blocks& b = TheBlocks();
    std::lock_guard<std::mutex> lock(b.mutex);
    return path && !b.paths.empty() && b.paths.count(path) != 0;
}

bool FdBlocked(int fd)
{
    Blocks& b = TheBlocks();
    std::lock_guard<std::mutex> lock(b.mutex);
    return !b.fds.empty() && b.fds.count(fd) != 0;
}

void TrackFd(int fd, bool blocked)
{
    Blocks& b = TheBlocks();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (blocked)
        b.fds.insert(fd);
    else
        b.fds.erase(fd);
}

template <typename Fn> Fn Next(const char* name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

mode_t ModeOf(int flags, va_list ap)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(ap, int) : 0;
}

// A stream every read of which fails; closing it closes fd (when >= 0).
FILE* FailingStream(int fd)
{
    cookie_io_functions_t io = {};
    io.read = [](void*, char*, size_t) -> ssize_t {
        errno = EIO;
        return -1;
    };
    io.close = [](void* cookie) -> int {
        const int fd = (int)(intptr_t)cookie;
        return fd >= 0 ? close(fd) : 0;
    };
    return fopencookie(reinterpret_cast<void*>((intptr_t)fd), "r", io);
}

int Open(const char* name, const char* path, int flags, mode_t mode)
{
    using OpenFn = int (*)(const char*, int, ...);
    const int fd = Next<OpenFn>(name)(path, flags, mode);
    if (fd >= 0 && PathBlocked(path))
        TrackFd(fd, true);
    return fd;
}

} // namespace

namespace dfbtest
{

void BlockFileReads(const std::string& path)
{
    Blocks& b = TheBlocks();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.paths.insert(path);
}

void UnblockFileReads()
{
    Blocks& b = TheBlocks();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.paths.clear();
}

} // namespace dfbtest

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Open("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = ModeOf(flags, ap);
    va_end(ap);
    return Open("open64", path, flags, mode);
}

int close(int fd)
{
    TrackFd(fd, false);
    static auto next = Next<int (*)(int)>("close");
    return next(fd);
}

// A copy of a blocked descriptor (DirectFB's provider reads the library's
// open file through one) is blocked as well.
int dup(int fd)
{
    static auto next = Next<int (*)(int)>("dup");
    const int copy = next(fd);
    if (copy >= 0 && FdBlocked(fd))
        TrackFd(copy, true);
    return copy;
}

ssize_t read(int fd, void* buffer, size_t count)
{
    if (FdBlocked(fd)) {
        errno = EIO;
        return -1;
    }
    static auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
    return next(fd, buffer, count);
}

FILE* fopen(const char* path, const char* mode)
{
    if (PathBlocked(path))
        return FailingStream(-1);
    static auto next = Next<FILE* (*)(const char*, const char*)>("fopen");
    return next(path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    if (PathBlocked(path))
        return FailingStream(-1);
    static auto next = Next<FILE* (*)(const char*, const char*)>("fopen64");
    return next(path, mode);
}

FILE* fdopen(int fd, const char* mode)
{
    if (FdBlocked(fd))
        return FailingStream(fd);
    static auto next = Next<FILE* (*)(int, const char*)>("fdopen");
    return next(fd, mode);
}

} // extern "C"
