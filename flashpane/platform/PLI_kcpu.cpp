// flashpane's platform layer over the platform driver "/dev/auth".
#include "PLI_kcpu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

extern "C" {
int dvr_auth = 0;
uint32_t start_addr = 0;
pli_record_t* record_pointer = nullptr;
uint32_t total_size = 0;
uint32_t alloc_size = 0;
}

namespace
{

pthread_mutex_t record_mutex = PTHREAD_MUTEX_INITIALIZER;

// "Moventa DVR" followed by zero bytes.
char g_idRecord[20] = "Moventa DVR";

// A driver command's result; 0 without a driver or when the call fails, so
// that an error is never taken for an address.
uint32_t driverCommand(unsigned long command, void* arg)
{
    if (dvr_auth == 0)
        return 0;
    const int rc = ioctl(dvr_auth, command, arg);
    return rc == -1 ? 0 : static_cast<uint32_t>(rc);
}

void* toPointer(uint32_t address)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

} // namespace

extern "C" {

int pli_init(void)
{
    if (dvr_auth != 0) {
        std::puts("open pli interface twice...");
        return 1;
    }
    std::puts("pli initialization...");
    const int fd = open("/dev/auth", O_RDONLY);
    if (fd < 0) {
        std::puts("can't open device file...");
        return 1;
    }
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    dvr_auth = fd;
    start_addr = driverCommand(PLI_IOC_INIT, g_idRecord);
    if (start_addr == 0) {
        // No window: leave nothing behind that register access could use.
        close(fd);
        dvr_auth = 0;
        return 1;
    }
    driverCommand(PLI_IOC_READY, nullptr);
    return 0;
}

void pli_close(void)
{
    if (dvr_auth != 0)
        close(dvr_auth);
    dvr_auth = 0;
    start_addr = 0;
}

void* pli_getIOAddress(uint32_t reg)
{
    if (start_addr == 0)
        return nullptr;
    return toPointer(reg - 0x78100000u + start_addr);
}

uint32_t pli_readReg32(uint32_t reg)
{
    volatile uint32_t* p = static_cast<volatile uint32_t*>(pli_getIOAddress(reg));
    return p ? *p : 0;
}

int pli_writeReg32(uint32_t reg, uint32_t value)
{
    volatile uint32_t* p = static_cast<volatile uint32_t*>(pli_getIOAddress(reg));
    if (!p)
        return -1;
    *p = value;
    return 0;
}

int pli_setThreadName(const char* name)
{
    char record[16] = {};
    if (name)
        std::strncpy(record, name, sizeof record - 1);
    driverCommand(PLI_IOC_THREAD_NAME, record);
    return 0;
}

uint32_t pli_roundUpPow2(uint32_t size)
{
    uint32_t p = 16;
    while (p < size && p < 0x80000000u)
        p <<= 1;
    return p;
}

void* pli_allocContinuousMemoryMesg(const char* name, uint32_t size, uint32_t* alias,
                                    uint32_t* phys)
{
    if (size == 0)
        return nullptr;
    if (size >= PLI_MAX_ALLOCATION) {
        // Refused rather than cut to its low 28 bits.
        std::printf("[PLI] allocation failure... Allocate size = %d\n", static_cast<int>(size));
        return nullptr;
    }
    if (size < 4096)
        size = 4096;
    const uint32_t allocated = pli_roundUpPow2(size);

    uint32_t a = driverCommand(PLI_IOC_ALLOC, toPointer(size));
    if (a == 0)
        a = pli_allocRemoteMemory(size);
    if (a == 0) {
        std::printf("[PLI] allocation failure... Allocate size = %d\n", static_cast<int>(size));
        pli_listAllMemory();
        return nullptr;
    }

    const uint32_t p = a - PLI_KSEG_OFFSET;
    uint32_t map[2] = {p, size};
    const uint32_t c = driverCommand(PLI_IOC_MAP, map);
    if (alias)
        *alias = c ? c + PLI_UNCACHED_OFFSET : 0;
    if (phys)
        *phys = p;

    if (c != 0) {
        pli_record_t* r = static_cast<pli_record_t*>(std::calloc(1, sizeof(pli_record_t)));
        if (r) {
            r->address = c;
            r->attribute = 0;
            r->size = size;
            r->allocSize = allocated;
            std::strncpy(r->name, name ? name : "", 9);
            pthread_mutex_lock(&record_mutex);
            r->next = record_pointer;
            record_pointer = r;
            total_size += size;
            alloc_size += allocated;
            pthread_mutex_unlock(&record_mutex);
        }
    }
    return toPointer(c);
}

void pli_flushRange(uint32_t start, uint32_t end)
{
    uint32_t range[2] = {start, end - start};
    driverCommand(PLI_IOC_FLUSH, range);
}

void pli_listAllMemory(void)
{
    pthread_mutex_lock(&record_mutex);
    std::puts("memory allocated by pli:");
    for (pli_record_t* r = record_pointer; r; r = r->next)
        std::printf("\taddress: %p, size: %8d, alloc: %8d, message: %s \n", toPointer(r->address),
                    static_cast<int>(r->size), static_cast<int>(r->allocSize), r->name);
    std::printf("all memory requested by kcpu pli:\t%8d\n", static_cast<int>(total_size));
    std::printf("all memory allocated by kcpu pli:\t%8d\n", static_cast<int>(alloc_size));
    pthread_mutex_unlock(&record_mutex);
}

void* pli_allocGraphicMemory(int, void*)
{
    std::puts("<<< This function is discarded >>>");
    return nullptr;
}

} // extern "C"
