// Platform layer over the platform driver "/dev/auth": register window,
// physically contiguous memory with a ledger, clocks, byte-swapping access to
// memory shared with the (big-endian) media processors, the host's copy
// engine, the performance log, the hardware semaphore and watchpoints.
//
// Contiguous memory has three address forms: the cached address the
// allocators return and the ledger records, its uncached alias (cached +
// 0x10000000) and the physical address.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "Threads.h"

// One allocation of contiguous memory.
typedef struct pli_record_t {
    uint32_t address;   // cached address (audio/video: physical | 0x80000000)
    uint32_t attribute; // top four bits of the size argument
    uint32_t size;      // requested (low 28 bits of the size argument)
    uint32_t alloc;     // accounted
    char name[10];      // cut to 9 characters and terminated
    char spare[2];
    struct pli_record_t* next;
} pli_record_t;

#if defined(__arm__) || defined(__mips__)
static_assert(sizeof(void*) != 4 || sizeof(pli_record_t) == 32, "pli_record_t is 32 bytes");
static_assert(offsetof(pli_record_t, name) == 16, "pli_record_t name offset");
static_assert(offsetof(pli_record_t, next) == 28, "pli_record_t next offset");
#endif

// Attribute bits of the size argument.
#define PLI_ATTR_MASK 0xF0000000u
#define PLI_ATTR_AUDIO 0x10000000u
#define PLI_ATTR_VIDEO 0x20000000u
#define PLI_SIZE_MASK 0x0FFFFFFFu
#define PLI_ALIAS_OFFSET 0x10000000u

// The performance log's buffer as handed to the driver.
typedef struct pli_log_t {
    uint32_t address;
    uint32_t size; // bytes, a multiple of 8
} pli_log_t;

#ifdef __cplusplus
extern "C" {
#endif

extern char dvr_auth[20]; // identification record handed to the driver
extern uint32_t start_addr;
extern pli_record_t* record_pointer;
extern pthread_mutex_t record_mutex;
extern uint32_t total_size;
extern uint32_t alloc_size;
extern uint32_t alloc_size_s;
extern uint32_t alloc_size_a;
extern uint32_t alloc_size_v;
extern int L1_lsize, L1_sets, L1_ways, L1_csize;
extern int L2_lsize, L2_sets, L2_ways, L2_csize;
extern int asid;
extern pli_log_t log_struct;
extern int time_scale;
extern osal_mutex_t g_HwMutex;

int pli_init(void);
void pli_close(void);
void cache_init(void);
uint32_t pli_getStartAddress(void);
void* pli_getIOAddress(uint32_t reg);
uint32_t pli_readReg32(uint32_t reg);
void pli_writeReg32(uint32_t reg, uint32_t value);

uint32_t pli_allocContinuousMemoryMesg(const char* name, uint32_t size, uint32_t* alias,
                                       uint32_t* physical);
uint32_t pli_allocContinuousMemorySpecific(uint32_t size, uint32_t* alias, uint32_t* physical,
                                           int zone);
uint32_t pli_allocAVContinuousMemorySpecific(uint32_t size, int zone);
void pli_freeContinuousMemoryMesg(const char* name, int address);
void pli_freeContinuousMemoryMesgSpecific(const char* name, int address);
void pli_freeAVContinuousMemory(uint32_t physical);
void pli_freeAllMemory(void);
void pli_listAllMemory(void);
void pli_showInfo(void);

int pli_allocOverlappedMemory(unsigned long value);
int pli_freeOverlappedMemory(unsigned long value);
int pli_clearCacheMemory(void);
int pli_startDetectOccupy(unsigned long value);
int pli_getDCUSize(unsigned long value);
int pli_startRecordDirty(void* record); // 44 bytes, in and out
int pli_endRecordDirty(void);
int pli_syncMetaData(unsigned long value);

void pli_resetRPC(void);
int pli_setThreadName(const char* name);

uint64_t pli_getSCR(void);
uint64_t pli_getMilliseconds(void);
int pli_getTime(struct tm* out);
int pli_print_time(char* buffer, int length);
uint64_t pli_getPTS(void);

void pli_IPCWriteULONG(unsigned char* address, unsigned long value);
void pli_IPCWriteULONGLONG(unsigned char* address, unsigned long long value);
unsigned long pli_IPCReadULONG(unsigned char* address);
unsigned long long pli_IPCReadULONGLONG(unsigned char* address);
void pli_IPCCopyMemory(unsigned char* src, unsigned char* dst, unsigned long length);

uint64_t pli_ddrCopy(void* dst, void* src, int length);
uint64_t pli_checkTaskCompletion(uint32_t a, uint32_t b, uint32_t c, uint32_t d);

void pli_disableInterrupt(void);
void pli_enableInterrupt(void);
void pli_flushRange(unsigned long start, unsigned long end);
void pli_flushRangeEx2(unsigned long start, unsigned long end, int flags);
uint32_t pli_allocGraphicMemory(int size, uint32_t* out);
uint32_t pli_getGraphicEndAddress(void);
void pli_freeGraphicMemory(uint32_t address);
void pli_prefetchCache(void* address, long size);

// Performance log, written out as a VCD file for a waveform viewer.
int pli_initLog(int size);
int pli_startLog(void);
int pli_logEvent(uint32_t event);
int pli_stopLog(const char* path);
int pli_freeLog(void);
int pli_flushMemory(uint32_t address, uint32_t size);
void pli_writeVcdLog(const char* path, unsigned char* oldest, int wrapped);

// The driver's hardware semaphore and its process-local companion g_HwMutex.
int pli_initHWSem(void);
int pli_lockHWSem(void);
int pli_unlockHWSem(void);
int pli_hwInit(void);
int pli_hwLock(void);
HRESULT pli_hwUnlock(void);

// The CPU's hardware watchpoint through "/dev/watch".
int pli_setWatchPoint(uint32_t address, uint32_t type);
int pli_clrWatchPoint(void);
int pli_getWatchPoint(uint32_t* address, uint32_t* type);

#ifdef __cplusplus
}
#endif
