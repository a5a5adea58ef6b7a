// Stand-in for the host program's copy engine (md_memcpy, md_checkfinish):
// every call is recorded; copies are really made.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace sim
{

struct CopyEngineCall {
    void* dst;
    void* src;
    int length;
    int flags;
};

// Calls since the last ResetCopyEngine, in order.
std::vector<CopyEngineCall> CopyEngineCalls();
std::vector<std::array<uint32_t, 4>> CheckFinishCalls();
// Forgets the calls and the switches below.
void ResetCopyEngine();
// The n-th md_memcpy from now on (0 = the next) copies nothing and returns 0.
void FailCopyAt(int n);
// What md_checkfinish answers (default 1).
void SetCheckFinishResult(uint64_t result);

} // namespace sim
