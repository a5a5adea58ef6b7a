// Simulated physical memory of the update screen's platform: device models
// that hand out memory register it here, so that models that are given
// physical addresses (the graphics engine's surface bases) can reach it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sim
{

void FpRegisterPhysical(uint32_t phys, void* host, size_t len);
void FpUnregisterPhysical(uint32_t phys);
// Host address of [phys, phys + len), or null when no registered range holds it.
void* FpPhysToHost(uint32_t phys, size_t len);

} // namespace sim
