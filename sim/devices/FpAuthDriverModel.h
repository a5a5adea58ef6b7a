// flashpane's view of the platform driver "/dev/auth" (MIPS request numbers).
//
// Contiguous memory is really mapped: a pool of simulated physical memory
// is mapped twice, at its cached user address and at the uncached alias
// 0x20000000 above it, so both aliases are the same memory. Driver
// allocations hand out kernel-segment addresses (0x80000000 + physical);
// the translation request gives the cached user address. The register
// window holds one 1 MiB page of chip registers (physical 0xB8000000 up),
// with the memory controller's granule register and the ISO GPIO block.
// Addresses stay below 2 GiB so that they fit the driver's 32-bit results.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimDevice.h"

namespace sim
{

class FpAuthDriverModel : public Device
{
public:
    static const uint32_t kPhysBase = 0x02000000;
    static const uint32_t kRegisterPhys = 0xB8000000;
    static const uint32_t kRegisterBytes = 0x100000;

    explicit FpAuthDriverModel(uint32_t poolBytes = 64u << 20);
    ~FpAuthDriverModel() override;

    // Switches.
    bool failInit = false;      // initialisation returns 0
    bool noMemory = false;      // allocations return 0 (forces the remote path)
    uint32_t startOverride = 0; // non-zero: initialisation returns this window base

    // Chip register at a physical 0xB8xxxxxx address.
    volatile uint32_t* Register(uint32_t physReg);
    void SetGranuleBits(uint32_t bits); // bits 16-17 of 0xB8008004

    // Memory of the pool: allocation outside the driver requests (the media
    // processor's remote allocation); 0 when the pool is exhausted.
    uint32_t AllocatePhysical(uint32_t size);
    uint32_t CachedOf(uint32_t phys) const; // cached user address of a physical one
    uint32_t WindowBase() const;

    // What the driver was asked.
    struct Request {
        unsigned long command;
        uint32_t a, b; // by-value argument or the record's first two words
    };
    std::vector<Request> Requests();
    std::string IdRecord(); // the 20 bytes handed at initialisation
    std::vector<std::string> ThreadNames();

    // GPIO timeline: the ISO GPIO words sampled every period, kept on change.
    struct GpioSample {
        double ms; // since StartGpioTimeline
        uint32_t enable0, enable1, data0, data1;
        // When the poll before this one, which still saw the previous state,
        // began: the change happened between before and ms (this poll's end).
        double before;
    };
    void StartGpioTimeline(int periodMicros = 500);
    std::vector<GpioSample> StopGpioTimeline();
    // The longest time between two polls beyond the period, in ms: how late
    // this host woke a sleeping thread during the timeline. Read it after
    // StopGpioTimeline.
    double WorstPollDelay() const { return worstDelayMs_; }
    // When the timeline started, on the monotonic clock (std::chrono::steady_clock,
    // CLOCK_MONOTONIC), in ms: with it, its times compare with other processes'.
    double StartMs() const { return startMs_; }

    int Ioctl(int fd, unsigned long request, void* arg) override;

private:
    void record(unsigned long command, uint32_t a, uint32_t b);

    uint32_t poolBytes_;
    int memfd_ = -1;
    char* cached_ = nullptr;
    char* alias_ = nullptr;
    char* regs_ = nullptr;
    uint32_t next_ = 0; // bump allocator offset
    std::mutex lock_;
    std::vector<Request> requests_;
    std::string id_;
    std::vector<std::string> names_;
    std::vector<GpioSample> timeline_;
    std::atomic<bool> sampling_{false};
    double worstDelayMs_ = 0; // written by the sampler only
    double startMs_ = 0;
    std::thread sampler_;
};

} // namespace sim
