// Platform layer over the platform driver "/dev/auth" (module PLI).
#include "PLI.h"

#include <atomic>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "HostServices.h"
#include "PLIInternal.h"
#include "PlatformAssert.h"
#include "ThreadsInternal.h"

namespace
{

// Requests of the platform driver (type 'k').
const unsigned long kInit = 0x40146B01;  // identification record -> window base
const unsigned long kAlloc = 0x40086B02; // {size, zone} -> cached address, 0 = none
const unsigned long kFree = 0x00006B03;  // cached address
const unsigned long kFreeAll = 0x00006B04;
const unsigned long kShowInfo = 0x00006B07;
const unsigned long kAllocAV = 0x40086B08; // {size, zone} -> physical, all ones = none
const unsigned long kFreeAV = 0x00006B09;  // physical address
const unsigned long kDCUSize = 0x00006B14;
const unsigned long kEndRecordDirty = 0x00006B15;
const unsigned long kSyncMetaData = 0x00006B16;
const unsigned long kClearCache = 0x00006B17;
const unsigned long kDetectOccupy = 0x00006B18;
const unsigned long kAllocOverlapped = 0x00006B1E;
const unsigned long kFreeOverlapped = 0x00006B1F;
const unsigned long kStartRecordDirty = 0xC02C6B14; // 44-byte record, in and out
const unsigned long kThreadName = 0x40106B10;       // 16-byte name record
const unsigned long kResetRPC = 0x00006B02;         // on "/dev/rpc100"

const uint32_t kNoAVMemory = 0xFFFFFFFFu;
const uint32_t kAVRecordBit = 0x80000000u;
const int kCopyChunk = 1 << 20;

// 0 until pli_init; the descriptor while open. Set and cleared under
// g_openLock, with start_addr written before it: a thread that sees the
// descriptor sees the window.
std::atomic<int> g_fd{0};
pthread_mutex_t g_openLock = PTHREAD_MUTEX_INITIALIZER;

// Openings of the driver so far, counted under g_openLock before the window
// and the descriptor are set: reads that see the same count before and after
// went through one opening (or found the driver closed).
std::atomic<unsigned> g_openings{0};

// A fork while another thread opens or closes the driver, or lists or
// changes the ledger, waits for it: the child would otherwise inherit a lock
// held by a thread it does not have. Every lock of the layer, in one order.
void holdLocks()
{
    pthread_mutex_lock(&g_openLock);
    pthread_mutex_lock(&record_mutex);
}
void releaseLocks()
{
    pthread_mutex_unlock(&record_mutex);
    pthread_mutex_unlock(&g_openLock);
}
[[maybe_unused]] const int g_forkHandlers = pthread_atfork(holdLocks, releaseLocks, releaseLocks);

using pli_internal::kSource;

struct AllocArgument {
    uint32_t size;
    uint32_t zone;
};
static_assert(sizeof(AllocArgument) == 8, "allocation argument is two words");

uint32_t* counterOf(uint32_t attribute)
{
    if (attribute == PLI_ATTR_AUDIO)
        return &alloc_size_a;
    if (attribute == PLI_ATTR_VIDEO)
        return &alloc_size_v;
    return &alloc_size_s;
}

// A new ledger entry, or null when it cannot be made.
pli_record_t* makeRecord(uint32_t address, uint32_t attribute, uint32_t size, uint32_t alloc,
                         const char* name)
{
    pli_record_t* r = static_cast<pli_record_t*>(calloc(1, sizeof(pli_record_t)));
    if (!r)
        return nullptr;
    r->address = address;
    r->attribute = attribute;
    r->size = size;
    r->alloc = alloc;
    size_t n = name ? strnlen(name, sizeof r->name - 1) : 0; // cut to 9 characters
    if (n != 0)
        memcpy(r->name, name, n);
    r->name[n] = '\0';
    return r;
}

void pushRecord(pli_record_t* r)
{
    pthread_mutex_lock(&record_mutex);
    r->next = record_pointer;
    record_pointer = r;
    total_size += r->size;
    alloc_size += r->alloc;
    *counterOf(r->attribute) += r->alloc;
    pthread_mutex_unlock(&record_mutex);
}

bool removeRecord(uint32_t address)
{
    bool found = false;
    pthread_mutex_lock(&record_mutex);
    for (pli_record_t** link = &record_pointer; *link; link = &(*link)->next) {
        pli_record_t* r = *link;
        if (r->address != address)
            continue;
        *link = r->next;
        total_size -= r->size;
        alloc_size -= r->alloc;
        *counterOf(r->attribute) -= r->alloc;
        free(r);
        found = true;
        break;
    }
    pthread_mutex_unlock(&record_mutex);
    return found;
}

// Record names of the zone allocations: "DCU1"/"DCU2" and the kind.
void zoneName(int zone, uint32_t attribute, char* out, size_t size)
{
    const char* base = zone == 1 ? "DCU1" : zone == 2 ? "DCU2" : "";
    const char* kind = attribute == PLI_ATTR_AUDIO   ? ", AUDIO"
                       : attribute == PLI_ATTR_VIDEO ? ", VIDEO"
                                                     : "";
    snprintf(out, size, "%s%s", base, kind);
}

// Driver results are addresses: -1 is the call failing, not an address.
uint32_t addressResult(int rc)
{
    return rc == -1 ? 0 : static_cast<uint32_t>(rc);
}

// The window's base. pli_close may clear it while other threads read
// registers: each use reads it once, whole.
uint32_t windowBase()
{
    return __atomic_load_n(&start_addr, __ATOMIC_ACQUIRE);
}

void setWindowBase(uint32_t base)
{
    __atomic_store_n(&start_addr, base, __ATOMIC_RELEASE);
}

// A register's address in the window; null when the driver is not open.
void* windowAddress(uint32_t reg)
{
    const uint32_t base = windowBase();
    if (base == 0 || pli_internal::driver() < 0)
        return nullptr;
    // The registers lie above the window, with 32-bit wrap-around.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(reg + 0x68000000u + base));
}

uint32_t swap32(uint32_t v)
{
    return __builtin_bswap32(v);
}

// The caller at the lowest priority (19) while it lives, when its own can be
// put back afterwards; put back on every way out, a failure said.
class LowestPriority
{
public:
    ~LowestPriority() { Restore(); }
    void Restore()
    {
        if (!m_priority.Restore())
            printf("[PLI] priority %d not restored: %s\n", m_priority.Priority(), strerror(errno));
    }

private:
    osal_internal::ScopedPriority m_priority{19};
};

int openDriver()
{
    if (g_fd != 0) {
        printf("open pli interface twice...\n");
        return 1;
    }
    if (L1_lsize == 0)
        cache_init();
    printf("pli initialization...\n");
    fflush(stdout);
    int fd = open("/dev/auth", O_RDONLY);
    if (fd < 0) {
        printf("can't open device file...\n");
        return 1;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    int rc = ioctl(fd, kInit, dvr_auth);
    if (rc == 0 || rc == -1) {
        // Closed again, so that a later pli_init can retry.
        close(fd);
        setWindowBase(0);
        return 1;
    }
    g_openings++;
    setWindowBase(static_cast<uint32_t>(rc));
    g_fd.store(fd, std::memory_order_release);
    return 0;
}

} // namespace

namespace pli_internal
{

int driver()
{
    int fd = g_fd.load(std::memory_order_acquire);
    return fd > 0 && windowBase() != 0 ? fd : -1;
}

void OpenOnFirstUse()
{
    // Once, whichever thread comes first.
    if (g_fd.load(std::memory_order_acquire) == 0) {
        pthread_mutex_lock(&g_openLock);
        if (g_fd == 0)
            openDriver();
        pthread_mutex_unlock(&g_openLock);
    }
}

unsigned Openings()
{
    return g_openings.load(std::memory_order_acquire);
}

int request(unsigned long command, unsigned long argument)
{
    int fd = driver();
    if (fd < 0)
        return -1;
    return ioctl(fd, command, argument);
}

int request(unsigned long command, void* record)
{
    int fd = driver();
    if (fd < 0)
        return -1;
    return ioctl(fd, command, record);
}

} // namespace pli_internal

using pli_internal::driver;
using pli_internal::request;

extern "C" {

// Handed to the driver at initialisation: the text and zero bytes.
char dvr_auth[20] = "Moventa DVR";
uint32_t start_addr = 0;
pli_record_t* record_pointer = nullptr;
pthread_mutex_t record_mutex = PTHREAD_MUTEX_INITIALIZER;
uint32_t total_size = 0;
uint32_t alloc_size = 0;
uint32_t alloc_size_s = 0;
uint32_t alloc_size_a = 0;
uint32_t alloc_size_v = 0;
int L1_lsize = 0, L1_sets = 0, L1_ways = 0, L1_csize = 0;
int L2_lsize = 0, L2_sets = 0, L2_ways = 0, L2_csize = 0;
int asid = 0;

void cache_init(void)
{
    printf("[%s,%d] L1_lsize=%d, L1_sets=%d, L1_ways=%d, L1_csize=%08x\n", kSource, 317, L1_lsize,
           L1_sets, L1_ways, static_cast<unsigned>(L1_csize));
}

int pli_init(void)
{
    pthread_mutex_lock(&g_openLock);
    int rc = openDriver();
    pthread_mutex_unlock(&g_openLock);
    return rc;
}

void pli_close(void)
{
    pthread_mutex_lock(&g_openLock);
    if (g_fd > 0)
        close(g_fd);
    g_fd = 0;
    setWindowBase(0);
    pthread_mutex_unlock(&g_openLock);
}

uint32_t pli_getStartAddress(void)
{
    return windowBase();
}

void* pli_getIOAddress(uint32_t reg)
{
    return windowAddress(reg);
}

uint32_t pli_readReg32(uint32_t reg)
{
    void* at = windowAddress(reg);
    if (at == nullptr)
        return 0;
    return *static_cast<volatile uint32_t*>(at);
}

void pli_writeReg32(uint32_t reg, uint32_t value)
{
    if (void* at = windowAddress(reg))
        *static_cast<volatile uint32_t*>(at) = value;
}

uint32_t pli_allocContinuousMemoryMesg(const char* name, uint32_t size, uint32_t* alias,
                                       uint32_t* physical)
{
    if (size == 0 || driver() < 0)
        return 0;
    uint32_t attribute = size & PLI_ATTR_MASK;
    size &= PLI_SIZE_MASK;

    // The driver's allocation runs at the lowest priority.
    LowestPriority lowest;

    uint32_t alloc = 16;
    while (alloc < size)
        alloc <<= 1;

    AllocArgument argument = {size, 0};
    uint32_t address = addressResult(request(kAlloc, &argument));
    if (address == 0) {
        printf("[PLI] allocation failure... Allocate size = %d\n", static_cast<int>(size));
        lowest.Restore();
        pli_listAllMemory();
        return 0;
    }
    uint32_t uncached = address + PLI_ALIAS_OFFSET;
    if (alias)
        *alias = uncached;
    // The driver leaves the block's physical address in its first word.
    if (physical)
        *physical = *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(uncached));

    pli_record_t* r = makeRecord(address, attribute, size, alloc, name);
    if (!r) {
        printf("[%s:%d] alloc memory fail\n", kSource, 1575);
        request(kFree, address); // nobody could free it later
        return 0;
    }
    pushRecord(r);
    return address;
}

uint32_t pli_allocContinuousMemorySpecific(uint32_t size, uint32_t* alias, uint32_t* physical,
                                           int zone)
{
    if (alias)
        *alias = 0;
    if (physical)
        *physical = 0;
    if (size == 0 || driver() < 0)
        return 0;
    uint32_t attribute = size & PLI_ATTR_MASK;
    size &= PLI_SIZE_MASK;

    AllocArgument argument = {size, static_cast<uint32_t>(zone)};
    uint32_t address = addressResult(request(kAlloc, &argument));
    if (address == 0)
        return 0;
    uint32_t uncached = address + PLI_ALIAS_OFFSET;
    if (alias)
        *alias = uncached;
    if (physical)
        *physical = *reinterpret_cast<volatile uint32_t*>(static_cast<uintptr_t>(uncached));

    char name[16];
    zoneName(zone, attribute, name, sizeof name);
    pli_record_t* r = makeRecord(address, attribute, size, size, name);
    if (!r) {
        printf("[%s:%d] alloc memory fail\n", kSource, 1422);
        request(kFree, address);
        if (alias)
            *alias = 0;
        if (physical)
            *physical = 0;
        return 0;
    }
    pushRecord(r);
    return address;
}

uint32_t pli_allocAVContinuousMemorySpecific(uint32_t size, int zone)
{
    if (driver() < 0)
        return 0;
    uint32_t attribute = size & PLI_ATTR_MASK;
    size &= PLI_SIZE_MASK;

    AllocArgument argument = {size, static_cast<uint32_t>(zone)};
    uint32_t physical = static_cast<uint32_t>(request(kAllocAV, &argument));
    if (physical != kNoAVMemory) {
        char name[16];
        zoneName(zone, attribute, name, sizeof name);
        pli_record_t* r = makeRecord(physical | kAVRecordBit, attribute, size, size, name);
        if (!r) {
            printf("[%s:%d] alloc memory fail\n", kSource, 1345);
            request(kFreeAV, physical);
            return 0;
        }
        pushRecord(r);
    }
    printf("##### phys_addr: %lx size: %x cpu: %x\n", static_cast<unsigned long>(physical), size,
           attribute);
    return physical == kNoAVMemory ? 0 : physical;
}

void pli_freeContinuousMemoryMesgSpecific(const char* name, int address)
{
    if (driver() < 0)
        return;
    uint32_t a = static_cast<uint32_t>(address);
    uint32_t offset = a - windowBase();
    if (offset >= PLI_ALIAS_OFFSET) {
        if (offset >= 2 * PLI_ALIAS_OFFSET) {
            printf("error in pli_freeContinuousMemory()...\n");
            return;
        }
        a -= PLI_ALIAS_OFFSET; // the uncached alias of an allocation
    }
    if (!removeRecord(a))
        printf("error in removeRecord: %s...\n", name ? name : "");
    request(kFree, a);
}

void pli_freeContinuousMemoryMesg(const char* name, int address)
{
    pli_freeContinuousMemoryMesgSpecific(name, address);
}

void pli_freeAVContinuousMemory(uint32_t physical)
{
    if (driver() < 0)
        return;
    if (!removeRecord(physical | kAVRecordBit))
        printf("error in removeRecord @ %lx...\n", static_cast<unsigned long>(physical));
    request(kFreeAV, physical);
}

void pli_freeAllMemory(void)
{
    pthread_mutex_lock(&record_mutex);
    while (record_pointer) {
        pli_record_t* next = record_pointer->next;
        free(record_pointer);
        record_pointer = next;
    }
    total_size = alloc_size = alloc_size_s = alloc_size_a = alloc_size_v = 0;
    pthread_mutex_unlock(&record_mutex);
    request(kFreeAll, 0UL);
}

void pli_listAllMemory(void)
{
    pthread_mutex_lock(&record_mutex);
    printf("memory allocated by pli:\n");
    for (pli_record_t* r = record_pointer; r; r = r->next)
        printf("\taddress: %p, size: %8d, alloc: %8d, message: %s \n",
               reinterpret_cast<void*>(static_cast<uintptr_t>(r->address)),
               static_cast<int>(r->size), static_cast<int>(r->alloc), r->name);
    printf("all memory requested by pli:\t%8d\n", static_cast<int>(total_size));
    printf("all memory allocated by pli:\t%8d\n", static_cast<int>(alloc_size));
    printf("all memory allocated by system:\t%8d\n", static_cast<int>(alloc_size_s));
    printf("all memory allocated by audio:\t%8d\n", static_cast<int>(alloc_size_a));
    printf("all memory allocated by video:\t%8d\n", static_cast<int>(alloc_size_v));
    pthread_mutex_unlock(&record_mutex);
}

void pli_showInfo(void)
{
    request(kShowInfo, 0UL);
}

int pli_allocOverlappedMemory(unsigned long value)
{
    return request(kAllocOverlapped, value);
}
int pli_freeOverlappedMemory(unsigned long value)
{
    return request(kFreeOverlapped, value);
}
int pli_clearCacheMemory(void)
{
    return request(kClearCache, 0UL);
}
int pli_startDetectOccupy(unsigned long value)
{
    return request(kDetectOccupy, value);
}
int pli_getDCUSize(unsigned long value)
{
    return request(kDCUSize, value);
}
int pli_startRecordDirty(void* record)
{
    return request(kStartRecordDirty, record);
}
int pli_endRecordDirty(void)
{
    return request(kEndRecordDirty, 0UL);
}
int pli_syncMetaData(unsigned long value)
{
    return request(kSyncMetaData, value);
}

void pli_resetRPC(void)
{
    int fd = open("/dev/rpc100", O_RDONLY);
    if (fd < 0) {
        perror("reset rpc:");
        return;
    }
    ioctl(fd, kResetRPC, 0UL);
    close(fd);
}

int pli_setThreadName(const char* name)
{
    char record[16] = {};
    if (name) {
        prctl(PR_SET_NAME, name, 0, 0, 0);
        strncpy(record, name, sizeof record - 1);
    }
    request(kThreadName, record);
    return 0;
}

void pli_IPCWriteULONG(unsigned char* address, unsigned long value)
{
    if (reinterpret_cast<uintptr_t>(address) % 4)
        printf("error in pli_IPCWriteULONG()...\n");
    uint32_t word = swap32(static_cast<uint32_t>(value));
    memcpy(address, &word, 4);
}

void pli_IPCWriteULONGLONG(unsigned char* address, unsigned long long value)
{
    if (reinterpret_cast<uintptr_t>(address) % 4)
        printf("error in pli_IPCWriteULONG()...\n");
    uint64_t word = __builtin_bswap64(static_cast<uint64_t>(value));
    memcpy(address, &word, 8);
}

unsigned long pli_IPCReadULONG(unsigned char* address)
{
    if (reinterpret_cast<uintptr_t>(address) % 4)
        printf("error in pli_IPCReadULONG()...\n");
    uint32_t word;
    memcpy(&word, address, 4);
    return swap32(word);
}

unsigned long long pli_IPCReadULONGLONG(unsigned char* address)
{
    if (reinterpret_cast<uintptr_t>(address) % 4)
        printf("error in pli_IPCReadULONG()...\n");
    uint64_t word;
    memcpy(&word, address, 8);
    return __builtin_bswap64(word);
}

void pli_IPCCopyMemory(unsigned char* src, unsigned char* dst, unsigned long length)
{
    if (reinterpret_cast<uintptr_t>(src) % 4 || reinterpret_cast<uintptr_t>(dst) % 4 || length % 4)
        printf("error in pli_IPCCopyMemory()...\n");
    unsigned long whole = length & ~3UL;
    for (unsigned long i = 0; i < whole; i += 4) {
        uint32_t word;
        memcpy(&word, src + i, 4);
        word = swap32(word);
        memcpy(dst + i, &word, 4);
    }
    // A trailing partial word is copied as it is: reversing it as a whole
    // word would read and write beyond length.
    if (whole != length)
        memmove(dst + whole, src + whole, length - whole);
}

uint64_t pli_ddrCopy(void* dst, void* src, int length)
{
    unsigned char* d = static_cast<unsigned char*>(dst);
    unsigned char* s = static_cast<unsigned char*>(src);
    uint64_t result = 0;
    int remaining = length;
    while (remaining > 0) {
        int chunk = remaining < kCopyChunk ? remaining : kCopyChunk;
        result = md_memcpy(d, s, chunk, 0);
        if (result == 0)
            break;
        d += chunk;
        s += chunk;
        remaining -= chunk;
    }
    return result;
}

uint64_t pli_checkTaskCompletion(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return md_checkfinish(a, b, c, d);
}

void pli_disableInterrupt(void) {}
void pli_enableInterrupt(void) {}
void pli_flushRange(unsigned long, unsigned long) {}
void pli_flushRangeEx2(unsigned long, unsigned long, int) {}

uint32_t pli_allocGraphicMemory(int, uint32_t*)
{
    printf("<<< This function is discarded >>>\n");
    return 0;
}

uint32_t pli_getGraphicEndAddress(void)
{
    printf("<<< This function is discarded >>>\n");
    return 0;
}

void pli_freeGraphicMemory(uint32_t)
{
    printf("<<< This function is discarded >>>\n");
}

void pli_prefetchCache(void*, long)
{
    platform_assert_fail("0", kSource, 1863, "void pli_prefetchCache(void*, long int)");
}

} // extern "C"
