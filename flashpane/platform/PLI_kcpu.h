// flashpane's platform layer over the platform driver "/dev/auth": the
// register window, physically contiguous memory with its cached, uncached
// and physical addresses, cache flushes and thread names. When the driver
// has no memory left, memory is asked of a media processor over RPC.
//
// Addresses of a block: the driver's allocation gives a kernel-segment
// address a; physical = a - 0x80000000; the driver's translation gives the
// cached user address c; the uncached alias is c + 0x20000000.
#pragma once

#include <cstdint>

// Driver requests (type 'k', MIPS encoding: 0x20000000 none, 0x40000000
// read, 0x80000000 write).
const unsigned long PLI_IOC_INIT = 0x80146B01;
const unsigned long PLI_IOC_READY = 0x20006B09;
const unsigned long PLI_IOC_THREAD_NAME = 0x80106B10;
const unsigned long PLI_IOC_ALLOC = 0x20006B03;
const unsigned long PLI_IOC_MAP = 0x80086B1E;
const unsigned long PLI_IOC_FLUSH = 0x80086B22;

const uint32_t PLI_KSEG_OFFSET = 0x80000000;
const uint32_t PLI_UNCACHED_OFFSET = 0x20000000;
const uint32_t PLI_MAX_ALLOCATION = 0x10000000; // sizes must stay below 2^28

struct pli_record_t {
    uint32_t address;   // cached address
    uint32_t attribute; // always 0
    uint32_t size;      // size requested
    uint32_t allocSize; // size rounded up to a power of two, at least 16
    char name[10];      // cut to 9 characters
    uint8_t spare[2];
    pli_record_t* next;
};
#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(pli_record_t) == 32, "pli_record_t is 32 bytes on the target");
#endif

extern "C" {

extern int dvr_auth;                 // descriptor of "/dev/auth", 0 before pli_init
extern uint32_t start_addr;          // register-window base, 0 without one
extern pli_record_t* record_pointer; // allocations, newest first
extern uint32_t total_size;          // bytes requested
extern uint32_t alloc_size;          // bytes allocated

int pli_init(void);
// Closes the driver; the descriptor and window base go back to 0.
void pli_close(void);
// Pointer into the register window for a physical 0xB8xxxxxx register, or
// null when there is no window (no successful pli_init).
void* pli_getIOAddress(uint32_t reg);
// Register access through the window: reading without a window gives 0,
// writing without one does nothing and returns -1 (else 0).
uint32_t pli_readReg32(uint32_t reg);
int pli_writeReg32(uint32_t reg, uint32_t value);
int pli_setThreadName(const char* name);
void* pli_allocContinuousMemoryMesg(const char* name, uint32_t size, uint32_t* alias,
                                    uint32_t* phys);
void pli_flushRange(uint32_t start, uint32_t end);
void pli_listAllMemory(void);
void* pli_allocGraphicMemory(int size, void* out);
uint32_t pli_roundUpPow2(uint32_t size);
// Memory from a media processor (RPC program 98): its kernel-segment
// address, or 0.
uint32_t pli_allocRemoteMemory(uint32_t size);

} // extern "C"

struct RPC_CLIENT;
// The remote allocation's stub: procedure 1 with the size; the caller frees
// the result block (null for a client that does not block, RPC_CALL_FAILED
// when the message did not go out).
int* remote_alloc_0(int* size, RPC_CLIENT* client);
