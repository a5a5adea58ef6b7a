// User-space driver of the 2D graphics engine (SE) behind "/dev/se0".
#include "SeDrv_mmap.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <ctime>
#include <unistd.h>

#include "FpAssert.h"

se_dev* pSeDeviceInfo = nullptr;
volatile uint32_t* pSeRegisters = nullptr;

namespace
{

const char kSource[] = "SeDrv_mmap";
int hSeFileHandle = -1;
int g_seOpenCount = 0;
const uint32_t kQueueBufferUsable = 131060;

uint64_t readCount(volatile uint32_t* words, int lo, int hi)
{
    return static_cast<uint64_t>(words[hi]) << 32 | words[lo];
}

void writeCount(volatile uint32_t* words, int lo, int hi, uint64_t value)
{
    words[lo] = static_cast<uint32_t>(value);
    words[hi] = static_cast<uint32_t>(value >> 32);
}

void* mapRegion(int fd, size_t len, off_t offset)
{
    return mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
}

void unmapRegions(se_dev* dev)
{
    if (dev->counters)
        munmap(const_cast<uint32_t*>(dev->counters), SE_COUNTER_BYTES);
    if (dev->ring)
        munmap(const_cast<uint32_t*>(dev->ring), SE_RING_BYTES);
    if (dev->registers)
        munmap(const_cast<uint32_t*>(dev->registers), SE_REGISTER_BYTES);
}

// Where the engine stood when a wait last gave up on it: while it has not
// moved from there, it is still stalled, and a wait gives up at once.
pthread_mutex_t stallMutex = PTHREAD_MUTEX_INITIALIZER;
bool stallKnown = false;

// Back to the closed state: nothing of a failed or finished open stays, the
// stall found on the engine included (an engine opened again stands where
// any engine stands at its start, and is waited for as a new one).
void resetState()
{
    pthread_mutex_lock(&stallMutex);
    stallKnown = false;
    pthread_mutex_unlock(&stallMutex);
    if (pSeDeviceInfo) {
        unmapRegions(pSeDeviceInfo);
        std::free(pSeDeviceInfo->cmdBuffer);
        std::free(pSeDeviceInfo);
        pSeDeviceInfo = nullptr;
    }
    if (hSeFileHandle != -1)
        close(hSeFileHandle);
    hSeFileHandle = -1;
    pSeRegisters = nullptr;
    g_seOpenCount = 0;
}

} // namespace

HRESULT se_open()
{
    ++g_seOpenCount;
    if (hSeFileHandle != -1 || pSeDeviceInfo)
        return HR_OK;

    pSeDeviceInfo = static_cast<se_dev*>(std::calloc(1, sizeof(se_dev)));
    FP_ASSERT(pSeDeviceInfo, kSource, 316, "HRESULT se_open()");
    pSeDeviceInfo->cmdBuffer = static_cast<uint8_t*>(std::malloc(SE_COMMAND_BUFFER_BYTES));
    FP_ASSERT(pSeDeviceInfo->cmdBuffer, kSource, 318, "HRESULT se_open()");

    hSeFileHandle = open("/dev/se0", O_RDWR);
    if (hSeFileHandle == -1) {
        // Without the engine the program still follows its input: no abort.
        const int e = errno;
        std::puts("SE Open File Error");
        std::printf("SE Error no is : %d\n", e);
        std::printf("SE Error description is : %s\n", std::strerror(e));
        resetState();
        return HR_FAIL;
    }
    fcntl(hSeFileHandle, F_SETFD, FD_CLOEXEC);

    se_dev* dev = pSeDeviceInfo;
    void* counters = mapRegion(hSeFileHandle, SE_COUNTER_BYTES, 0);
    if (counters != MAP_FAILED) {
        dev->counters = static_cast<volatile uint32_t*>(counters);
        msync(counters, SE_COUNTER_BYTES, MS_SYNC);
        void* ring = mapRegion(hSeFileHandle, SE_RING_BYTES, SE_RING_OFFSET);
        if (ring != MAP_FAILED) {
            dev->ring = static_cast<volatile uint32_t*>(ring);
            void* regs = mapRegion(hSeFileHandle, SE_REGISTER_BYTES, SE_REGISTER_OFFSET);
            if (regs != MAP_FAILED)
                dev->registers = static_cast<volatile uint32_t*>(regs);
        }
    }
    if (!dev->registers) {
        perror("Error mmapping the file");
        resetState();
        return HR_FAIL;
    }
    pSeRegisters = dev->registers;
    return HR_OK;
}

void se_close()
{
    if (g_seOpenCount <= 0)
        return;
    if (--g_seOpenCount > 0)
        return;
    resetState();
}

int se_write(uint32_t queue, const void* bytes, int length, int count)
{
    if (!pSeDeviceInfo || length < 0)
        return 0;
    // Queue words with low nibble 1 used to go to per-queue buffers that
    // nothing creates; they share the direct queue instead.
    (void)queue;
    const uint32_t dwCommandLength = static_cast<uint32_t>(length);
    // The condition's text is part of the assertion message.
    // clang-format off
    FP_ASSERT(pSeDeviceInfo->cmdLength+dwCommandLength <= (4*4096), kSource, 689,
              "int se_write(uint32_t, const void*, int, int)");
    // clang-format on
    std::memcpy(pSeDeviceInfo->cmdBuffer + pSeDeviceInfo->cmdLength, bytes, dwCommandLength);
    pSeDeviceInfo->cmdLength += dwCommandLength;
    pSeDeviceInfo->pendingCount += static_cast<uint32_t>(count);
    return length;
}

void QueueCmd(uint32_t queue, se_dev* dev, const void* bytes, int length, int count)
{
    const uint32_t index = queue >> 16;
    if (!dev || index >= SE_QUEUE_BUFFERS || !dev->queueBuffer[index] || length < 4)
        return;
    uint8_t* buffer = dev->queueBuffer[index];
    uint32_t used;
    std::memcpy(&used, buffer, 4);
    const uint32_t len = static_cast<uint32_t>(length);
    FP_ASSERT(used + len + 4 <= kQueueBufferUsable, kSource, 456,
              "void QueueCmd(uint32_t, se_dev*, const void*, int, int)");
    uint32_t first;
    std::memcpy(&first, bytes, 4);
    if (len == 4 && first == 0) {
        std::memcpy(buffer + 4 + used, &first, 4);
        used += 4;
    } else {
        const uint32_t entry = len + 4;
        std::memcpy(buffer + 4 + used, &entry, 4);
        std::memcpy(buffer + 8 + used, bytes, len);
        used += entry;
    }
    std::memcpy(buffer, &used, 4);
    if (count == 0)
        std::printf("bingo %d\n", length);
    dev->queuedCount += static_cast<uint32_t>(count);
}

HRESULT se_flush(int flag)
{
    if (!pSeDeviceInfo)
        return HR_FAIL;
    // Queue 0 and queue 1 both live in the direct buffer.
    if ((flag & 0xF) > 1)
        return HR_OK;
    se_dev* dev = pSeDeviceInfo;
    const HRESULT result = WriteCmd(dev->counters, dev->cmdBuffer, static_cast<int>(dev->cmdLength),
                                    static_cast<int>(dev->pendingCount));
    dev->cmdLength = 0;
    dev->pendingCount = 0;
    return result;
}

namespace
{

// What the engine has done so far: its completed count and the ring's read
// pointer. Either moving is progress.
struct EngineMark {
    uint32_t countLo = 0, countHi = 0, readPtr = 0;
    bool operator==(const EngineMark& o) const
    {
        return countLo == o.countLo && countHi == o.countHi && readPtr == o.readPtr;
    }
};

EngineMark engineMark()
{
    EngineMark m;
    if (pSeDeviceInfo && pSeDeviceInfo->registers) {
        volatile uint32_t* regs = pSeDeviceInfo->registers;
        m.countLo = regs[SE_REG_INST_CNT_LO];
        m.countHi = regs[SE_REG_INST_CNT_HI];
        m.readPtr = regs[SE_REG_READ_PTR];
    }
    return m;
}

bool limitPassedSince(const timespec& from)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns =
        static_cast<int64_t>(now.tv_sec - from.tv_sec) * 1000000000 + (now.tv_nsec - from.tv_nsec);
    return ns >= static_cast<int64_t>(SE_STALL_LIMIT_MS) * 1000000;
}

// The mark of the engine's stall (stallKnown, above).
EngineMark stalledAt;

// Set from a signal handler too: lock-free on every target.
std::atomic<bool> waitsCancelled{false};
static_assert(ATOMIC_BOOL_LOCK_FREE >= 1, "set from a signal handler");

} // namespace

void se_cancelWaits(bool cancel)
{
    waitsCancelled = cancel;
}

bool se_waitFor(const char* wait, bool (*done)(void*), void* context, unsigned pauseUs)
{
    EngineMark last = engineMark();
    timespec lastProgress;
    clock_gettime(CLOCK_MONOTONIC, &lastProgress);
    pthread_mutex_lock(&stallMutex);
    bool stalled = stallKnown && stalledAt == last;
    pthread_mutex_unlock(&stallMutex);
    for (;;) {
        if (done(context))
            return true;
        if (waitsCancelled)
            return false;
        const EngineMark now = engineMark();
        if (!(now == last)) {
            last = now;
            clock_gettime(CLOCK_MONOTONIC, &lastProgress);
            stalled = false;
        }
        if (stalled || limitPassedSince(lastProgress))
            break;
        if (pauseUs)
            usleep(pauseUs);
        else
            for (volatile int i = 0; i < 1000; ++i) {
            }
    }
    // One last look: the engine may have finished while this thread slept.
    if (done(context))
        return true;
    pthread_mutex_lock(&stallMutex);
    stallKnown = true;
    stalledAt = last;
    pthread_mutex_unlock(&stallMutex);
    std::printf("%s: the graphics engine made no progress for %u ms\n", wait, SE_STALL_LIMIT_MS);
    return false;
}

namespace
{

struct RingRoom {
    volatile uint32_t* regs;
    uint32_t base, size, writeOffset, needed;
};

// The ring is never filled completely: room means more than needed.
bool ringHasRoom(void* context)
{
    const RingRoom* r = static_cast<const RingRoom*>(context);
    const uint32_t ro = (r->regs[SE_REG_READ_PTR] - r->base) % r->size;
    const uint32_t free = ro - r->writeOffset + (ro <= r->writeOffset ? r->size : 0);
    return free > r->needed;
}

} // namespace

HRESULT WriteCmd(volatile uint32_t* counters, const void* bytes, int length, int count)
{
    if (!pSeDeviceInfo || !counters)
        return HR_FAIL;
    volatile uint32_t* regs = pSeDeviceInfo->registers;
    volatile uint32_t* ring = pSeDeviceInfo->ring;
    counters[SE_CNT_BUSY] = 1;

    const uint32_t base = counters[SE_CNT_RING_BASE];
    uint32_t size = counters[SE_CNT_RING_SIZE] & ~3u;
    if (size == 0 || size > SE_RING_BYTES)
        size = SE_RING_BYTES; // never past our mapping
    // The ring is never filled completely, so a buffer as large as the ring
    // goes in pieces of whole 32-byte commands that fit.
    const uint32_t piece = size / 2 > 32 ? (size / 2) & ~31u : 32;

    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    uint32_t remaining = length > 0 ? static_cast<uint32_t>(length) & ~3u : 0;
    uint32_t wo = (counters[SE_CNT_WRITE_PTR] - base) % size & ~3u;
    bool written = false;
    while (remaining > 0) {
        const uint32_t n = remaining < piece ? remaining : piece;
        RingRoom room = {regs, base, size, wo, n};
        if (!se_waitFor("WriteCmd", ringHasRoom, &room, 0))
            break; // the engine does not take commands: the rest is dropped
        for (uint32_t i = 0; i < n; i += 4) {
            uint32_t w;
            std::memcpy(&w, src + i, 4);
            ring[wo / 4] = w;
            wo += 4;
            if (wo >= size)
                wo = 0;
        }
        src += n;
        remaining -= n;
        written = true;
        counters[SE_CNT_WRITE_PTR] = base + wo;
        regs[SE_REG_WRITE_PTR] = base + wo;
        regs[SE_REG_CONTROL] = 7;
    }

    // A buffer cut short still counts whole: the pieces written hold an
    // unknown share of the instructions, and a count ahead of the engine is
    // pulled back once it is idle (se_checkfinish), one behind never.
    if (written)
        writeCount(counters, SE_CNT_ISSUED_LO, SE_CNT_ISSUED_HI,
                   readCount(counters, SE_CNT_ISSUED_LO, SE_CNT_ISSUED_HI) +
                       static_cast<uint32_t>(count));
    UpdateInstCount();
    counters[SE_CNT_BUSY] = 0;
    return remaining == 0 ? HR_OK : HR_FAIL;
}

uint64_t UpdateInstCount()
{
    if (!pSeDeviceInfo)
        return 0;
    volatile uint32_t* regs = pSeDeviceInfo->registers;
    // The engine may carry into the high word between the two reads.
    uint32_t hi, lo;
    do {
        hi = regs[SE_REG_INST_CNT_HI];
        lo = regs[SE_REG_INST_CNT_LO];
    } while (hi != regs[SE_REG_INST_CNT_HI]);
    volatile uint32_t* counters = pSeDeviceInfo->counters;
    counters[SE_CNT_COMPLETED_LO] = lo;
    counters[SE_CNT_COMPLETED_HI] = hi;
    return static_cast<uint64_t>(hi) << 32 | lo;
}

int se_checkfinish(uint32_t low, uint32_t high)
{
    if (!pSeDeviceInfo)
        return 1; // nothing can be outstanding on a closed engine
    volatile uint32_t* counters = pSeDeviceInfo->counters;
    volatile uint32_t* regs = pSeDeviceInfo->registers;
    uint64_t completed = UpdateInstCount();
    // The top four bits of high carry a queue number, not count.
    const uint64_t issued = readCount(counters, SE_CNT_ISSUED_LO, SE_CNT_ISSUED_HI);
    const uint64_t target = (low != 0 || (high & 0x0FFFFFFF) != 0)
                                ? (static_cast<uint64_t>(high & 0x0FFFFFFF) << 32 | low)
                                : issued;
    if (completed >= target)
        return 1;
    if ((regs[SE_REG_STATUS] & 1) && !(regs[SE_REG_CONTROL] & 2) &&
        regs[SE_REG_READ_PTR] == regs[SE_REG_WRITE_PTR]) {
        // Idle with an empty ring: whatever was counted as issued is done.
        completed = UpdateInstCount();
        if (issued != completed)
            writeCount(counters, SE_CNT_ISSUED_LO, SE_CNT_ISSUED_HI, completed);
        return 1;
    }
    return 0;
}

HRESULT se_ioctl(uint32_t command, uint32_t* record)
{
    if (!pSeDeviceInfo || command != SE_IOC_GET_INST_COUNT || !record)
        return HR_FAIL;
    volatile uint32_t* counters = pSeDeviceInfo->counters;
    record[0] = counters[SE_CNT_ISSUED_LO];
    record[1] = counters[SE_CNT_ISSUED_HI];
    return HR_OK;
}
