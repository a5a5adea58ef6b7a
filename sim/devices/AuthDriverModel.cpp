// Model of the platform driver "/dev/auth" as the library's platform layer uses it.
#include "PliDeviceModels.h"

#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sim
{

namespace
{

enum Direction { kNone = 0, kWrite = 1, kRead = 2, kReadWrite = 3 };

// The requests the driver knows; anything else (a wrong record size
// included, since the size is part of the number) is refused with ENOTTY.
struct Known {
    unsigned long command;
    Direction direction;
    size_t size;
};

const Known kKnown[] = {
    {0x40146B01, kWrite, 20},     // initialise with the identification record
    {0x40086B02, kWrite, 8},      // allocate {size, zone}
    {0x00006B03, kNone, 0},       // free
    {0x00006B04, kNone, 0},       // free everything
    {0x40086B06, kWrite, 8},      // make {address, size} coherent
    {0x00006B07, kNone, 0},       // print information
    {0x40086B08, kWrite, 8},      // allocate audio/video {size, zone}
    {0x00006B09, kNone, 0},       // free audio/video
    {0x40086B0B, kWrite, 8},      // set up the log {address, size}
    {0x00006B0C, kNone, 0},       // release the log
    {0x00006B0D, kNone, 0},       // start logging
    {0x80086B0E, kRead, 8},       // stop logging -> {offset, flags}
    {0xC0106B0F, kReadWrite, 16}, // task id -> task name
    {0x40106B10, kWrite, 16},     // name the calling thread
    {0x00006B11, kNone, 0},       // log an event
    {0x00006B12, kNone, 0},       // hardware semaphore: initialise
    {0x00006B13, kNone, 0},       //                     lock
    {0x00006B14, kNone, 0},       //                     unlock / DCU zone size
    {0x00006B15, kNone, 0},       // end dirty-page recording
    {0x00006B16, kNone, 0},       // synchronise metadata
    {0x00006B17, kNone, 0},       // clear the cache memory
    {0x00006B18, kNone, 0},       // start occupancy detection
    {0x00006B1E, kNone, 0},       // allocate overlapped memory
    {0x00006B1F, kNone, 0},       // free overlapped memory
    {0xC02C6B14, kReadWrite, 44}, // start dirty-page recording
};

const Known* lookUp(unsigned long command)
{
    for (const Known& k : kKnown)
        if (k.command == command)
            return &k;
    return nullptr;
}

// The number itself carries direction, size and type 'k': check they agree.
bool consistent(const Known& k)
{
    unsigned long dir = (k.command >> 30) & 3; // Linux: 1 write, 2 read
    unsigned long size = (k.command >> 16) & 0x3FFF;
    unsigned long type = (k.command >> 8) & 0xFF;
    return dir == static_cast<unsigned long>(k.direction) && size == k.size && type == 'k';
}

const size_t kWindowBytes = AuthDriverModel::kRegisterOffset + AuthDriverModel::kRegisterSpan;
const uint32_t kGranule = 4096;

uint32_t word(const void* record, int index)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const unsigned char*>(record) + 4 * index, 4);
    return w;
}

} // namespace

std::vector<DriverRequest> RequestRecorder::Requests() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

std::vector<DriverRequest> RequestRecorder::RequestsOf(unsigned long command) const
{
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<DriverRequest> out;
    for (const DriverRequest& r : m_requests)
        if (r.command == command)
            out.push_back(r);
    return out;
}

void RequestRecorder::ClearRequests()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_requests.clear();
}

void RequestRecorder::Record(unsigned long command, void* arg, size_t recordSize)
{
    DriverRequest r{command, reinterpret_cast<unsigned long>(arg), {}};
    if (recordSize && arg) {
        const uint8_t* p = static_cast<const uint8_t*>(arg);
        r.bytes.assign(p, p + recordSize);
    }
    m_requests.push_back(std::move(r));
}

AuthDriverModel::AuthDriverModel(uint32_t poolBytes, uint32_t preferredBase)
    : m_poolBytes((poolBytes + kGranule - 1) / kGranule * kGranule), m_preferredBase(preferredBase)
{
}

// A window's address range kept from one model to the next (no access): in
// a 32-bit process, thread stacks and heaps kept after a test may leave no
// other hole of 513 MiB below 2 GiB.
namespace
{
std::mutex g_spareLock;
void* g_spare = nullptr;
} // namespace

AuthDriverModel::~AuthDriverModel()
{
    if (m_reservation) {
        const int reserve = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED;
        void* kept = __real_mmap(m_reservation, m_reservationBytes, PROT_NONE, reserve, -1, 0);
        std::lock_guard<std::mutex> g(g_spareLock);
        if (kept == m_reservation && g_spare == nullptr)
            g_spare = kept;
        else
            __real_munmap(m_reservation, m_reservationBytes);
    }
    if (m_memfd >= 0)
        __real_close(m_memfd);
}

bool AuthDriverModel::mapWindow()
{
    if (m_reservation)
        return true;
    const int reserve = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    void* p = MAP_FAILED;
    {
        // Taken, or given up where a model asks for a base of its own.
        std::lock_guard<std::mutex> g(g_spareLock);
        if (g_spare && m_preferredBase)
            __real_munmap(g_spare, kWindowBytes);
        else if (g_spare)
            p = g_spare;
        g_spare = nullptr;
    }
    if (m_preferredBase) {
        p = __real_mmap(reinterpret_cast<void*>(static_cast<uintptr_t>(m_preferredBase)),
                        kWindowBytes, PROT_NONE, reserve | MAP_FIXED_NOREPLACE, -1, 0);
        if (p != MAP_FAILED &&
            p != reinterpret_cast<void*>(static_cast<uintptr_t>(m_preferredBase))) {
            __real_munmap(p, kWindowBytes); // an old kernel took it as a hint only
            p = MAP_FAILED;
        }
    }
#ifdef MAP_32BIT
    const int low = MAP_32BIT; // x86-64: below 2 GiB
#else
    const int low = 0; // 32-bit targets: checked below
#endif
    if (p == MAP_FAILED)
        p = __real_mmap(nullptr, kWindowBytes, PROT_NONE, reserve | low, -1, 0);
    if (p != MAP_FAILED &&
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) + kWindowBytes > 0x80000000ull) {
        // A 32-bit process may have no room left low enough where the kernel
        // (or qemu-user) looks first: try every 16 MiB below 2 GiB, highest first.
        __real_munmap(p, kWindowBytes);
        p = MAP_FAILED;
        for (uint32_t at = (0x80000000u - kWindowBytes) & ~0xFFFFFFu;
             p == MAP_FAILED && at >= 0x1000000u; at -= 0x1000000u) {
            void* want = reinterpret_cast<void*>(static_cast<uintptr_t>(at));
            p = __real_mmap(want, kWindowBytes, PROT_NONE, reserve | MAP_FIXED_NOREPLACE, -1, 0);
            if (p != MAP_FAILED && p != want) {
                __real_munmap(p, kWindowBytes);
                p = MAP_FAILED;
            }
        }
    }
    if (p == MAP_FAILED)
        return false;
    uintptr_t base = reinterpret_cast<uintptr_t>(p);
    // The layer keeps addresses in 32-bit fields and the driver answers
    // through the int result of ioctl.
    if (static_cast<uint64_t>(base) + kWindowBytes > 0x100000000ull || base >= 0x80000000ull) {
        __real_munmap(p, kWindowBytes);
        return false;
    }
    m_memfd = memfd_create("auth-pool", MFD_CLOEXEC);
    if (m_memfd < 0 || ftruncate(m_memfd, m_poolBytes) != 0) {
        __real_munmap(p, kWindowBytes);
        return false;
    }
    char* c = static_cast<char*>(p);
    bool ok = __real_mmap(c, m_poolBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, m_memfd,
                          0) != MAP_FAILED &&
              __real_mmap(c + kAliasOffset, m_poolBytes, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_FIXED, m_memfd, 0) != MAP_FAILED &&
              __real_mmap(c + kRegisterOffset, kRegisterSpan, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
    if (!ok) {
        __real_munmap(p, kWindowBytes);
        return false;
    }
    m_reservation = p;
    m_reservationBytes = kWindowBytes;
    m_base = static_cast<uint32_t>(base);
    return true;
}

unsigned char* AuthDriverModel::at(uint32_t address) const
{
    return reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(address));
}

// First fit over the pool, in whole granules.
uint32_t AuthDriverModel::allocate(uint32_t size)
{
    if (outOfMemory || size == 0 || size > m_poolBytes)
        return 0;
    uint32_t need = (size + kGranule - 1) / kGranule * kGranule;
    uint32_t candidate = m_base;
    for (const auto& [address, bytes] : m_allocations) {
        if (address - candidate >= need)
            break;
        candidate = address + (bytes + kGranule - 1) / kGranule * kGranule;
    }
    if (candidate + need > m_base + m_poolBytes)
        return 0;
    m_allocations[candidate] = size;
    uint32_t physical = PhysicalOf(candidate);
    std::memcpy(at(candidate), &physical, 4); // where the layer reads it back
    return candidate;
}

void AuthDriverModel::SetResult(unsigned long command, int result)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_results[command] = result;
}

uint32_t AuthDriverModel::Base() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_base;
}

uint32_t AuthDriverModel::PhysicalOf(uint32_t cached) const
{
    return kPhysicalBase + (cached - m_base);
}

void AuthDriverModel::SetRegister(uint32_t reg, uint32_t value)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_base || reg - kRegisterBase >= kRegisterSpan)
        return;
    std::memcpy(at(m_base + kRegisterOffset + (reg - kRegisterBase)), &value, 4);
}

uint32_t AuthDriverModel::Register(uint32_t reg) const
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_base || reg - kRegisterBase >= kRegisterSpan)
        return 0;
    uint32_t value;
    std::memcpy(&value, at(m_base + kRegisterOffset + (reg - kRegisterBase)), 4);
    return value;
}

std::map<uint32_t, uint32_t> AuthDriverModel::Allocations() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_allocations;
}

std::map<uint32_t, uint32_t> AuthDriverModel::AVAllocations() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_avAllocations;
}

int AuthDriverModel::BadFrees() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_badFrees;
}

int AuthDriverModel::PriorityAtLastAllocation() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_priority;
}

int AuthDriverModel::OpenCount() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_openCount;
}

void AuthDriverModel::LogEntry(uint32_t stamp, uint32_t info)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_logAddress || m_logSize < 8)
        return;
    unsigned char* p = at(m_logAddress + m_logWrite);
    std::memcpy(p, &stamp, 4);
    std::memcpy(p + 4, &info, 4);
    m_logWrite += 8;
    if (m_logWrite + 8 > m_logSize) {
        m_logWrite = 0;
        m_logWrapped = true;
    }
}

void AuthDriverModel::SetStopAnswer(uint32_t offset, uint32_t flags)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_stopOverride = true;
    m_stopOffset = offset;
    m_stopFlags = flags;
}

void AuthDriverModel::SetTaskName(uint32_t id, const std::string& name)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_taskNames[id] = name.substr(0, 16);
}

bool AuthDriverModel::Logging() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_logging;
}

int AuthDriverModel::Open(int, int)
{
    std::lock_guard<std::mutex> g(m_lock);
    if (failOpen) {
        errno = ENODEV;
        return -1;
    }
    m_openCount++;
    return 0;
}

int AuthDriverModel::Close(int)
{
    if (onClose)
        onClose();
    std::lock_guard<std::mutex> g(m_lock);
    m_openCount--;
    return 0;
}

void AuthDriverModel::LockForFork()
{
    m_lock.lock();
}

void AuthDriverModel::UnlockAfterFork()
{
    m_lock.unlock();
}

int AuthDriverModel::Ioctl(int fd, unsigned long command, void* arg)
{
    int rc = handle(fd, command, arg);
    if (command == 0xC0106B0F && rc == 0 && onTaskName) {
        uint32_t id;
        {
            std::lock_guard<std::mutex> g(m_lock);
            id = m_lastTaskId;
        }
        onTaskName(id);
    }
    if (command == 0x40086B02 && onAllocation)
        onAllocation();
    return rc;
}

int AuthDriverModel::handle(int, unsigned long command, void* arg)
{
    std::lock_guard<std::mutex> g(m_lock);
    const Known* k = lookUp(command);
    if (!k || !consistent(*k)) {
        Record(command, arg, 0);
        errno = ENOTTY;
        return -1;
    }
    Record(command, arg, (k->direction & kWrite) ? k->size : 0);
    unsigned long value = reinterpret_cast<unsigned long>(arg);

    if (command == 0x40146B01) {
        if (failInit || !mapWindow())
            return 0;
        m_initialised = true;
        return static_cast<int>(m_base);
    }
    if (!m_initialised) {
        errno = EINVAL;
        return -1;
    }
    switch (command) {
    case 0x40086B02: {
        errno = 0;
        m_priority = getpriority(PRIO_PROCESS, 0);
        return static_cast<int>(allocate(word(arg, 0)));
    }
    case 0x00006B03:
        if (!m_allocations.erase(static_cast<uint32_t>(value))) {
            m_badFrees++;
            errno = EINVAL;
            return -1;
        }
        return 0;
    case 0x00006B04:
        m_allocations.clear();
        m_avAllocations.clear();
        return 0;
    case 0x40086B08: {
        uint32_t size = word(arg, 0);
        if (outOfMemory || size == 0)
            return -1; // all ones: none
        uint32_t physical = m_avNext;
        m_avNext += (size + kGranule - 1) / kGranule * kGranule;
        m_avAllocations[physical] = size;
        return static_cast<int>(physical);
    }
    case 0x00006B09:
        if (!m_avAllocations.erase(static_cast<uint32_t>(value))) {
            m_badFrees++;
            errno = EINVAL;
            return -1;
        }
        return 0;
    case 0x40086B0B:
        m_logAddress = word(arg, 0);
        m_logSize = word(arg, 1);
        m_logWrite = 0;
        m_logWrapped = false;
        return timeScale;
    case 0x00006B0C:
        m_logAddress = m_logSize = 0;
        m_logging = false;
        return 0;
    case 0x00006B0D:
        m_logging = true;
        return 0;
    case 0x80086B0E: {
        m_logging = false;
        uint32_t answer[2] = {m_stopOverride ? m_stopOffset : m_logWrite,
                              m_stopOverride ? m_stopFlags : (m_logWrapped ? 2u : 0u)};
        std::memcpy(arg, answer, sizeof answer);
        return 0;
    }
    case 0xC0106B0F: {
        uint32_t id = word(arg, 0);
        m_lastTaskId = id;
        auto it = m_taskNames.find(id);
        std::string name = it != m_taskNames.end() ? it->second : "task" + std::to_string(id);
        unsigned char record[16] = {};
        std::memcpy(record, name.data(), name.size() < 16 ? name.size() : 16);
        std::memcpy(arg, record, 16);
        return 0;
    }
    default: {
        auto it = m_results.find(command);
        return it == m_results.end() ? 0 : it->second;
    }
    }
}

} // namespace sim

// The layer's own register reads, where the program is linked with
// --wrap=pli_readReg32; other programs leave the real one undefined (weak).
extern "C" {
__attribute__((weak)) uint32_t __real_pli_readReg32(uint32_t reg);

uint32_t __wrap_pli_readReg32(uint32_t reg)
{
    auto* model = dynamic_cast<sim::AuthDriverModel*>(sim::DeviceAt("/dev/auth"));
    if (model && model->onRegisterRead)
        model->onRegisterRead(reg);
    return __real_pli_readReg32(reg);
}
}
