// In-process models of the kernel drivers the product opens by path.
//
// Test and simulation builds link product objects with --wrap for open,
// close, ioctl, mmap, munmap, read and write. The wrappers look the path up
// among the attached models; a hit gets a real descriptor number (reserved on
// /dev/null so it never collides) whose calls go to the model, everything
// else goes to the real call.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <string>

// The real calls, for models that need them.
extern "C" {
int __real_open(const char* path, int flags, ...);
int __real_close(int fd);
void* __real_mmap(void* addr, size_t len, int prot, int flags, int fd, off_t offset);
int __real_munmap(void* addr, size_t len);
}

namespace sim
{

class Device
{
public:
    virtual ~Device();
    // Each returns like the system call: -1 with errno set on failure.
    virtual int Open(int fd, int flags);
    virtual int Close(int fd);
    virtual int Ioctl(int fd, unsigned long request, void* arg);
    // Returns MAP_FAILED with errno set on failure.
    virtual void* Mmap(int fd, void* addr, size_t len, int prot, int flags, off_t offset);
    // Called for a range that Mmap of this model returned.
    virtual int Munmap(void* addr, size_t len);
    virtual ssize_t Read(int fd, void* buf, size_t count);
    virtual ssize_t Write(int fd, const void* buf, size_t count);
    // Around a fork, as a driver in the kernel is: the model's own lock held
    // from before the fork until after it, on the forking thread, so that
    // the child's copy is whole and free.
    virtual void LockForFork();
    virtual void UnlockAfterFork();
};

// Models are owned by the caller and stay attached until detached.
void Attach(const std::string& path, Device* device);
void Detach(const std::string& path);
// The model behind an open descriptor, or null.
Device* DeviceOf(int fd);
// The model attached at a path, or null.
Device* DeviceAt(const std::string& path);
// Number of descriptors currently open on models.
int OpenDeviceCount();

} // namespace sim
