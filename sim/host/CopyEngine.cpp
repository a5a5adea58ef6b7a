// The host's copy engine: copies at once and answers with the task number
// of the copy (1, 2, ...), which is never 0.
#include "CopyEngine.h"

#include <cstring>
#include <mutex>

#include "HostServices.h"

namespace sim
{
namespace
{

struct CopyEngineState {
    std::mutex lock;
    std::vector<CopyEngineCall> copies;
    std::vector<std::array<uint32_t, 4>> checks;
    int failAt = -1;
    uint64_t checkResult = 1;
    uint64_t tasks = 0;
};

CopyEngineState& state()
{
    static CopyEngineState* s = new CopyEngineState;
    return *s;
}

} // namespace

std::vector<CopyEngineCall> CopyEngineCalls()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().copies;
}

std::vector<std::array<uint32_t, 4>> CheckFinishCalls()
{
    std::lock_guard<std::mutex> g(state().lock);
    return state().checks;
}

void ResetCopyEngine()
{
    std::lock_guard<std::mutex> g(state().lock);
    state().copies.clear();
    state().checks.clear();
    state().failAt = -1;
    state().checkResult = 1;
    state().tasks = 0;
}

void FailCopyAt(int n)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().failAt = static_cast<int>(state().copies.size()) + n;
}

void SetCheckFinishResult(uint64_t result)
{
    std::lock_guard<std::mutex> g(state().lock);
    state().checkResult = result;
}

} // namespace sim

extern "C" uint64_t md_memcpy(void* dst, void* src, int length, int flags)
{
    sim::CopyEngineState& s = sim::state();
    std::lock_guard<std::mutex> g(s.lock);
    bool fail = static_cast<int>(s.copies.size()) == s.failAt;
    s.copies.push_back({dst, src, length, flags});
    if (fail || length < 0)
        return 0;
    std::memmove(dst, src, static_cast<size_t>(length));
    return ++s.tasks;
}

extern "C" uint64_t md_checkfinish(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    sim::CopyEngineState& s = sim::state();
    std::lock_guard<std::mutex> g(s.lock);
    s.checks.push_back({a, b, c, d});
    return s.checkResult;
}
