// State of the platform layer shared by its two source files.
#pragma once

#include <stdint.h>

namespace pli_internal
{

// Source name used in the layer's messages and assertions.
constexpr char kSource[] = "PLI";

// Descriptor of the platform driver when pli_init succeeded, else -1:
// requests and window accesses are made only through a ready driver.
__attribute__((visibility("hidden"))) int driver();

// Issues a request when the driver is ready; -1 otherwise.
__attribute__((visibility("hidden"))) int request(unsigned long command, unsigned long argument);
__attribute__((visibility("hidden"))) int request(unsigned long command, void* record);

} // namespace pli_internal
