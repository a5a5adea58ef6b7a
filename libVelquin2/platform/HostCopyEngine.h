// The host program's copy engine, bound by name when the library is loaded
// (the host supplies these; the library leaves them undefined).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// One copy of at most 1 MiB; flags is 0. Non-zero on success.
uint64_t md_memcpy(void* dst, void* src, int length, int flags);
// Whether the copy tasks named by the four words have completed; the result
// is handed back to the caller unchanged.
uint64_t md_checkfinish(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

#ifdef __cplusplus
}
#endif
