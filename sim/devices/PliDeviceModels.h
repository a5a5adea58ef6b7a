// Models of the drivers the library's platform layer opens: the platform driver
// "/dev/auth", the RPC reset device "/dev/rpc100" and "/dev/watch".
//
// The platform driver's window is real memory below 4 GiB, so that its
// addresses fit the 32-bit fields the platform layer keeps them in:
//   base              .. base + pool        contiguous memory (cached)
//   base + 0x10000000 .. + pool             the same memory again (uncached alias)
//   base + 0x20000000 .. + 1 MiB            chip registers 0xB8000000..0xB80FFFFF
// Every request is checked against its number (type, direction, record
// size) and recorded with the bytes of its record.
#pragma once

#include "SimDevice.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim
{

struct DriverRequest {
    unsigned long command;
    unsigned long value;        // the argument as passed (the pointer for record requests)
    std::vector<uint8_t> bytes; // the record as it arrived (empty for value requests)
};

// Records the requests of a device, for the three models below.
class RequestRecorder
{
public:
    std::vector<DriverRequest> Requests() const;
    // Requests with this command number, in order.
    std::vector<DriverRequest> RequestsOf(unsigned long command) const;
    void ClearRequests();

protected:
    void Record(unsigned long command, void* arg, size_t recordSize);
    mutable std::mutex m_lock;
    std::vector<DriverRequest> m_requests;
};

class AuthDriverModel : public Device, public RequestRecorder
{
public:
    static const uint32_t kAliasOffset = 0x10000000;
    static const uint32_t kRegisterOffset = 0x20000000;
    static const uint32_t kRegisterBase = 0xB8000000;
    static const uint32_t kRegisterSpan = 0x100000;
    static const uint32_t kPhysicalBase = 0x02000000; // of the pool's first byte
    static const uint32_t kAVPhysicalBase = 0x0A000000;

    // preferredBase: window base to ask for first (0: any address below 2 GiB).
    explicit AuthDriverModel(uint32_t poolBytes = 16u << 20, uint32_t preferredBase = 0);
    ~AuthDriverModel() override;

    // Failure switches.
    bool failOpen = false;    // open fails with ENODEV
    bool failInit = false;    // the initialisation answers 0
    bool outOfMemory = false; // allocations answer "none"

    // Answers of the value requests without a behaviour of their own.
    void SetResult(unsigned long command, int result);
    int timeScale = 27; // answer of the log set-up

    uint32_t Base() const; // window base (0 before the first initialisation)
    uint32_t PhysicalOf(uint32_t cached) const;
    void SetRegister(uint32_t reg, uint32_t value);
    uint32_t Register(uint32_t reg) const;
    std::map<uint32_t, uint32_t> Allocations() const;   // live: cached address -> size
    std::map<uint32_t, uint32_t> AVAllocations() const; // live: physical -> size
    int BadFrees() const;                               // frees of unknown addresses
    int PriorityAtLastAllocation() const;               // nice value the caller ran at
    int OpenCount() const;

    // Performance log: the driver writes one entry into the ring.
    void LogEntry(uint32_t stamp, uint32_t info);
    // Overrides what the stop request reports (offset of the oldest entry, flags).
    void SetStopAnswer(uint32_t offset, uint32_t flags);
    void SetTaskName(uint32_t id, const std::string& name); // up to 16 bytes
    bool Logging() const;
    // Runs (outside the model's lock) after each task-name request: a test
    // may change the ring there, as the driver would between two passes.
    std::function<void(uint32_t id)> onTaskName;
    // Runs (outside the model's lock, on the caller's thread) after each
    // allocation request: a test may change the caller's limits there.
    std::function<void()> onAllocation;
    // Runs (outside the model's lock, on the closing thread) when the
    // driver's descriptor is closed, before the model counts the close.
    std::function<void()> onClose;
    // Runs (on the reader's thread) before each register read the platform
    // layer makes through pli_readReg32 from another of its files, where the
    // program is linked with --wrap=pli_readReg32 (the pli suite): a test
    // may close and open the driver there, between two reads of one caller.
    std::function<void(uint32_t reg)> onRegisterRead;

    int Open(int fd, int flags) override;
    int Close(int fd) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void LockForFork() override;
    void UnlockAfterFork() override;

private:
    int handle(int fd, unsigned long request, void* arg);
    bool mapWindow();
    uint32_t allocate(uint32_t size);
    unsigned char* at(uint32_t address) const;

    uint32_t m_poolBytes;
    uint32_t m_preferredBase;
    void* m_reservation = nullptr;
    size_t m_reservationBytes = 0;
    int m_memfd = -1;
    uint32_t m_base = 0;
    bool m_initialised = false;
    int m_openCount = 0;
    std::map<uint32_t, uint32_t> m_allocations;
    std::map<uint32_t, uint32_t> m_avAllocations;
    uint32_t m_avNext = kAVPhysicalBase;
    int m_badFrees = 0;
    int m_priority = 0;
    std::map<unsigned long, int> m_results;
    std::map<uint32_t, std::string> m_taskNames;
    uint32_t m_logAddress = 0, m_logSize = 0, m_logWrite = 0;
    bool m_logWrapped = false, m_logging = false;
    bool m_stopOverride = false;
    uint32_t m_stopOffset = 0, m_stopFlags = 0;
    uint32_t m_lastTaskId = 0;
};

// "/dev/rpc100": the reset request of the RPC channels.
class Rpc100Model : public Device, public RequestRecorder
{
public:
    bool failOpen = false;
    int Open(int fd, int flags) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    int Resets() const;
};

// "/dev/watch": set {address, type} and clear the hardware watchpoint.
class WatchModel : public Device, public RequestRecorder
{
public:
    bool failOpen = false;
    int Open(int fd, int flags) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    // The watchpoint in force: {address, type}, or none.
    bool Armed(uint32_t* address, uint32_t* type) const;

private:
    bool m_armed = false;
    uint32_t m_address = 0, m_type = 0;
};

} // namespace sim
