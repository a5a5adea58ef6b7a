// Simulated physical memory of the update screen's platform.
#include "FpPhysicalMemory.h"

#include <map>
#include <mutex>

namespace sim
{

namespace
{

struct Range {
    void* host;
    size_t len;
};

struct PhysRegistry {
    std::mutex lock;
    std::map<uint32_t, Range> ranges; // by physical start
};

PhysRegistry& physRegistry()
{
    static PhysRegistry* r = new PhysRegistry;
    return *r;
}

} // namespace

void FpRegisterPhysical(uint32_t phys, void* host, size_t len)
{
    PhysRegistry& r = physRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.ranges[phys] = Range{host, len};
}

void FpUnregisterPhysical(uint32_t phys)
{
    PhysRegistry& r = physRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    r.ranges.erase(phys);
}

void* FpPhysToHost(uint32_t phys, size_t len)
{
    PhysRegistry& r = physRegistry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.ranges.upper_bound(phys);
    if (it == r.ranges.begin())
        return nullptr;
    --it;
    const uint64_t off = phys - it->first;
    if (off + len > it->second.len)
        return nullptr;
    return static_cast<char*>(it->second.host) + off;
}

} // namespace sim
