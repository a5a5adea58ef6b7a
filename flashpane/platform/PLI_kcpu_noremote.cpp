// Build without the RPC client: no media processor to ask for memory.
#include "PLI_kcpu.h"

extern "C" uint32_t pli_allocRemoteMemory(uint32_t) { return 0; }
