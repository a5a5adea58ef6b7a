// Model of the platform driver "/dev/auth" as flashpane sees it.
#include "FpAuthDriverModel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "FpPhysicalMemory.h"

namespace sim
{

namespace
{

const uint32_t kAliasOffset = 0x20000000;
const uint32_t kGpioBase = 0xB8061100;

// Places below 2 GiB (also clear of the address sanitizer's shadow).
const uintptr_t kPoolCandidates[] = {0x10000000, 0x14000000, 0x18000000, 0x1C000000};
const uintptr_t kRegisterCandidates[] = {0x48000000, 0x4C000000, 0x50000000, 0x54000000};

char* mapAt(uintptr_t where, size_t len, int prot, int flags, int fd)
{
    void* p =
        __real_mmap(reinterpret_cast<void*>(where), len, prot, flags | MAP_FIXED_NOREPLACE, fd, 0);
    if (p == MAP_FAILED)
        return nullptr;
    if (p != reinterpret_cast<void*>(where)) { // kernels that ignore the flag
        __real_munmap(p, len);
        return nullptr;
    }
    return static_cast<char*>(p);
}

uint32_t word(const void* record, int index)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(record) + 4 * index, 4);
    return w;
}

} // namespace

FpAuthDriverModel::FpAuthDriverModel(uint32_t poolBytes) : poolBytes_(poolBytes)
{
    memfd_ = memfd_create("fpauth-pool", 0);
    if (memfd_ < 0 || ftruncate(memfd_, poolBytes_) != 0) {
        perror("FpAuthDriverModel: pool");
        std::abort();
    }
    for (uintptr_t c : kPoolCandidates) {
        cached_ = mapAt(c, poolBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_);
        if (!cached_)
            continue;
        alias_ = mapAt(c + kAliasOffset, poolBytes_, PROT_READ | PROT_WRITE, MAP_SHARED, memfd_);
        if (alias_)
            break;
        __real_munmap(cached_, poolBytes_);
        cached_ = nullptr;
    }
    for (uintptr_t r : kRegisterCandidates) {
        regs_ = mapAt(r, kRegisterBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
        if (regs_)
            break;
    }
    if (!cached_ || !regs_) {
        std::fprintf(stderr, "FpAuthDriverModel: no room below 2 GiB\n");
        std::abort();
    }
    FpRegisterPhysical(kPhysBase, cached_, poolBytes_);
}

FpAuthDriverModel::~FpAuthDriverModel()
{
    StopGpioTimeline();
    FpUnregisterPhysical(kPhysBase);
    __real_munmap(cached_, poolBytes_);
    __real_munmap(alias_, poolBytes_);
    __real_munmap(regs_, kRegisterBytes);
    __real_close(memfd_);
}

volatile uint32_t* FpAuthDriverModel::Register(uint32_t physReg)
{
    return reinterpret_cast<volatile uint32_t*>(regs_ + (physReg - kRegisterPhys));
}

void FpAuthDriverModel::SetGranuleBits(uint32_t bits)
{
    volatile uint32_t* r = Register(0xB8008004);
    *r = (*r & ~0x30000u) | (bits & 3) << 16;
}

uint32_t FpAuthDriverModel::WindowBase() const
{
    // register r lies at r - 0x78100000 + base
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(regs_)) -
           (kRegisterPhys - 0x78100000u);
}

uint32_t FpAuthDriverModel::AllocatePhysical(uint32_t size)
{
    std::lock_guard<std::mutex> g(lock_);
    const uint32_t len = (size + 4095u) & ~4095u;
    if (size == 0 || len < size || len > poolBytes_ - next_)
        return 0;
    const uint32_t phys = kPhysBase + next_;
    next_ += len;
    return phys;
}

uint32_t FpAuthDriverModel::CachedOf(uint32_t phys) const
{
    if (phys < kPhysBase || phys - kPhysBase >= poolBytes_)
        return 0;
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cached_)) + (phys - kPhysBase);
}

void FpAuthDriverModel::record(unsigned long command, uint32_t a, uint32_t b)
{
    std::lock_guard<std::mutex> g(lock_);
    requests_.push_back(Request{command, a, b});
}

int FpAuthDriverModel::Ioctl(int, unsigned long request, void* arg)
{
    const uint32_t value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
    switch (request) {
    case 0x80146B01: { // initialise with the identification record
        {
            std::lock_guard<std::mutex> g(lock_);
            id_.assign(static_cast<const char*>(arg), 20);
        }
        record(request, 0, 0);
        if (failInit)
            return 0;
        return static_cast<int>(startOverride ? startOverride : WindowBase());
    }
    case 0x20006B09:
        record(request, value, 0);
        return 0;
    case 0x80106B10: { // thread name, 16 bytes zero-padded
        std::string name(static_cast<const char*>(arg), 16);
        name.resize(std::strlen(name.c_str()));
        {
            std::lock_guard<std::mutex> g(lock_);
            names_.push_back(name);
        }
        record(request, 0, 0);
        return 0;
    }
    case 0x20006B03: { // allocate: kernel-segment address or 0
        record(request, value, 0);
        if (noMemory)
            return 0;
        const uint32_t phys = AllocatePhysical(value);
        return phys ? static_cast<int>(phys + 0x80000000u) : 0;
    }
    case 0x80086B1E: { // map {physical, size}: cached user address
        const uint32_t phys = word(arg, 0), size = word(arg, 1);
        record(request, phys, size);
        const uint32_t c = CachedOf(phys);
        if (!c || phys - kPhysBase + static_cast<uint64_t>(size) > poolBytes_)
            return 0;
        return static_cast<int>(c);
    }
    case 0x80086B22: // flush {start, length}
        record(request, word(arg, 0), word(arg, 1));
        return 0;
    default:
        record(request, value, 0);
        errno = ENOTTY;
        return -1;
    }
}

std::vector<FpAuthDriverModel::Request> FpAuthDriverModel::Requests()
{
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

std::string FpAuthDriverModel::IdRecord()
{
    std::lock_guard<std::mutex> g(lock_);
    return id_;
}

std::vector<std::string> FpAuthDriverModel::ThreadNames()
{
    std::lock_guard<std::mutex> g(lock_);
    return names_;
}

void FpAuthDriverModel::StartGpioTimeline(int periodMicros)
{
    StopGpioTimeline();
    {
        std::lock_guard<std::mutex> g(lock_);
        timeline_.clear();
    }
    worstDelayMs_ = 0;
    sampling_ = true;
    const auto t0 = std::chrono::steady_clock::now();
    startMs_ = std::chrono::duration<double, std::milli>(t0.time_since_epoch()).count();
    sampler_ = std::thread([this, periodMicros, t0] {
        GpioSample last{-1, 0, 0, 0, 0, -1};
        double previousPoll = -1;
        for (;;) {
            // One last sample after the stop: the state the test left is always seen,
            // however late this thread got to run.
            const bool more = sampling_;
            // Timed before and after the reads: a change seen here happened
            // by the time after, and after the time before of the poll that
            // still saw the old state, however long this thread was held
            // between the clock and the registers.
            auto now = [t0] {
                return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                 t0)
                    .count();
            };
            const double pollStart = now();
            GpioSample s;
            s.enable0 = *Register(kGpioBase);
            s.enable1 = *Register(kGpioBase + 4);
            s.data0 = *Register(kGpioBase + 8);
            s.data1 = *Register(kGpioBase + 12);
            s.ms = now();
            s.before = previousPoll;
            if (previousPoll >= 0)
                worstDelayMs_ =
                    std::max(worstDelayMs_, s.ms - previousPoll - periodMicros / 1000.0);
            previousPoll = pollStart;
            if (last.ms < 0 || s.enable0 != last.enable0 || s.enable1 != last.enable1 ||
                s.data0 != last.data0 || s.data1 != last.data1) {
                std::lock_guard<std::mutex> g(lock_);
                timeline_.push_back(s);
                last = s;
            }
            if (!more)
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(periodMicros));
        }
    });
}

std::vector<FpAuthDriverModel::GpioSample> FpAuthDriverModel::StopGpioTimeline()
{
    if (sampler_.joinable()) {
        sampling_ = false;
        sampler_.join();
    }
    std::lock_guard<std::mutex> g(lock_);
    return timeline_;
}

} // namespace sim
