// State of the platform layer shared by its source files.
#pragma once

#include <stdint.h>

namespace pli_internal
{

// Source name used in the layer's messages and assertions.
constexpr char kSource[] = "PLI";

// Descriptor of the platform driver when pli_init succeeded, else -1:
// requests and window accesses are made only through a ready driver.
__attribute__((visibility("hidden"))) int driver();

// Opens the driver when it is not open yet (the first use of the time
// stamp), once whichever thread comes first.
__attribute__((visibility("hidden"))) void OpenOnFirstUse();

// How many times the driver was opened so far.
__attribute__((visibility("hidden"))) unsigned Openings();

// Issues a request when the driver is ready; -1 otherwise.
__attribute__((visibility("hidden"))) int request(unsigned long command, unsigned long argument);
__attribute__((visibility("hidden"))) int request(unsigned long command, void* record);

} // namespace pli_internal
