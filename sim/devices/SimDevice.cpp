// The wrappers that hand device paths to the in-process models, and the
// registry of models.
#include "SimDevice.h"
#include "FileFaults.h"

#include <cerrno>
#include <cstdarg>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
int __real_open64(const char* path, int flags, ...);
int __real_ioctl(int fd, unsigned long request, ...);
void* __real_mmap64(void* addr, size_t len, int prot, int flags, int fd, off64_t offset);
ssize_t __real_read(int fd, void* buf, size_t count);
ssize_t __real_write(int fd, const void* buf, size_t count);
}

namespace sim
{

Device::~Device() = default;
int Device::Open(int, int)
{
    return 0;
}
int Device::Close(int)
{
    return 0;
}
int Device::Ioctl(int, unsigned long, void*)
{
    errno = ENOTTY;
    return -1;
}
void* Device::Mmap(int, void*, size_t, int, int, off_t)
{
    errno = ENODEV;
    return MAP_FAILED;
}
int Device::Munmap(void*, size_t)
{
    return 0;
}
ssize_t Device::Read(int, void*, size_t)
{
    errno = EINVAL;
    return -1;
}
ssize_t Device::Write(int, const void*, size_t)
{
    errno = EINVAL;
    return -1;
}
void Device::LockForFork() {}
void Device::UnlockAfterFork() {}

namespace
{

struct Mapping {
    Device* device;
    size_t len;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, Device*> byPath;
    std::map<int, Device*> byFd;
    std::map<char*, Mapping> mappings; // keyed by start address
};

Registry& registry()
{
    static Registry* r = new Registry; // never destroyed: wrappers may run at exit
    return *r;
}

Device* findPath(const char* path)
{
    if (!path)
        return nullptr;
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byPath.find(path);
    return it == r.byPath.end() ? nullptr : it->second;
}

int openDevice(Device* dev, int flags)
{
    int fd = __real_open("/dev/null", O_RDWR | (flags & O_CLOEXEC));
    if (fd < 0)
        return -1;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.byFd[fd] = dev;
    }
    if (dev->Open(fd, flags) < 0) {
        int e = errno;
        {
            Registry& r = registry();
            std::lock_guard<std::mutex> g(r.lock);
            r.byFd.erase(fd);
        }
        __real_close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// The model whose mapping covers [addr, addr+len), or null.
Device* mappingOf(void* addr, size_t len, bool erase)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    char* p = static_cast<char*>(addr);
    auto it = r.mappings.upper_bound(p);
    if (it == r.mappings.begin())
        return nullptr;
    --it;
    if (p + len > it->first + it->second.len)
        return nullptr;
    Device* d = it->second.device;
    if (erase && p == it->first && len >= it->second.len)
        r.mappings.erase(it);
    return d;
}

void* mapDevice(Device* dev, void* addr, size_t len, int prot, int flags, int fd, off_t off)
{
    void* p = dev->Mmap(fd, addr, len, prot, flags, off);
    if (p != MAP_FAILED) {
        Registry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.mappings[static_cast<char*>(p)] = Mapping{dev, len};
    }
    return p;
}

// A fork takes the registry and the attached models, after every other
// fork handler has taken its locks (registered first, these run last): the
// product's own locks are taken before it calls a model, never inside one.
void lockForFork()
{
    Registry& r = registry();
    r.lock.lock();
    for (auto& [path, device] : r.byPath)
        device->LockForFork();
}

void unlockAfterFork()
{
    Registry& r = registry();
    for (auto& [path, device] : r.byPath)
        device->UnlockAfterFork();
    r.lock.unlock();
}

__attribute__((constructor(101))) void registerForkHandlers()
{
    pthread_atfork(lockForFork, unlockAfterFork, unlockAfterFork);
}

} // namespace

void Attach(const std::string& path, Device* device)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.byPath[path] = device;
}

void Detach(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.byPath.erase(path);
}

Device* DeviceOf(int fd)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.byFd.find(fd);
    return it == r.byFd.end() ? nullptr : it->second;
}

Device* DeviceAt(const std::string& path)
{
    return findPath(path.c_str());
}

int OpenDeviceCount()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    return static_cast<int>(r.byFd.size());
}

} // namespace sim

using sim::DeviceOf;

extern "C" {

// open and open64 take the mode only with O_CREAT or O_TMPFILE.
#define VELQUIN_WRAP_OPEN(real)                                                                    \
    mode_t mode = 0;                                                                               \
    if (flags & (O_CREAT | O_TMPFILE)) {                                                           \
        va_list ap;                                                                                \
        va_start(ap, flags);                                                                       \
        mode = va_arg(ap, mode_t);                                                                 \
        va_end(ap);                                                                                \
    }                                                                                              \
    if (sim::Device* d = sim::findPath(path))                                                      \
        return sim::openDevice(d, flags);                                                          \
    sim::FileCallHook(sim::FileCall::Open, false);                                                 \
    if (sim::BeforeOpenHook before = sim::CurrentBeforeOpenHook())                                 \
        before(path);                                                                              \
    int fd = real(path, flags, mode);                                                              \
    if (sim::OpenHook hook = sim::CurrentOpenHook()) {                                             \
        int e = errno;                                                                             \
        hook(path, fd);                                                                            \
        errno = e;                                                                                 \
    }                                                                                              \
    sim::FileCallHook(sim::FileCall::Open, true);                                                  \
    return fd

int __wrap_open(const char* path, int flags, ...)
{
    VELQUIN_WRAP_OPEN(__real_open);
}

int __wrap_open64(const char* path, int flags, ...)
{
    VELQUIN_WRAP_OPEN(__real_open64);
}

int __wrap_close(int fd)
{
    if (sim::Device* d = DeviceOf(fd)) {
        int rc = d->Close(fd);
        int e = errno;
        {
            sim::Registry& r = sim::registry();
            std::lock_guard<std::mutex> g(r.lock);
            r.byFd.erase(fd);
        }
        __real_close(fd);
        errno = e;
        return rc;
    }
    sim::FileCallHook(sim::FileCall::Close, false);
    const int result = __real_close(fd);
    sim::FileCallHook(sim::FileCall::Close, true);
    return result;
}

int __wrap_ioctl(int fd, unsigned long request, ...)
{
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (sim::Device* d = DeviceOf(fd))
        return d->Ioctl(fd, request, arg);
    return __real_ioctl(fd, request, arg);
}

void* __wrap_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off)
{
    if (!(flags & MAP_ANONYMOUS))
        if (sim::Device* d = DeviceOf(fd))
            return sim::mapDevice(d, addr, len, prot, flags, fd, off);
    return __real_mmap(addr, len, prot, flags, fd, off);
}

void* __wrap_mmap64(void* addr, size_t len, int prot, int flags, int fd, off64_t off)
{
    if (!(flags & MAP_ANONYMOUS))
        if (sim::Device* d = DeviceOf(fd))
            return sim::mapDevice(d, addr, len, prot, flags, fd, static_cast<off_t>(off));
    return __real_mmap64(addr, len, prot, flags, fd, off);
}

int __wrap_munmap(void* addr, size_t len)
{
    if (sim::Device* d = sim::mappingOf(addr, len, true))
        return d->Munmap(addr, len);
    return __real_munmap(addr, len);
}

ssize_t __wrap_read(int fd, void* buf, size_t count)
{
    if (sim::Device* d = DeviceOf(fd))
        return d->Read(fd, buf, count);
    sim::FileCallHook(sim::FileCall::Read, false);
    const ssize_t got = __real_read(fd, buf, count);
    sim::FileCallHook(sim::FileCall::Read, true);
    if (sim::ReadHook hook = sim::CurrentReadHook()) {
        const int e = errno;
        hook(fd, got);
        errno = e;
    }
    return got;
}

ssize_t __wrap_write(int fd, const void* buf, size_t count)
{
    if (sim::Device* d = DeviceOf(fd))
        return d->Write(fd, buf, count);
    if (sim::WriteHook hook = sim::CurrentWriteHook())
        hook(fd, buf, count);
    sim::FileCallHook(sim::FileCall::Write, false);
    ssize_t result = -1;
    if (sim::FileFaultHit(sim::FileOp::Write))
        errno = EIO;
    else
        result = __real_write(fd, buf, count);
    sim::FileCallHook(sim::FileCall::Write, true);
    return result;
}

} // extern "C"
