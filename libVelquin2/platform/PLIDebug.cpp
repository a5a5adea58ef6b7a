// Debugging and coordination services of the platform layer (module PLI):
// the driver's performance log written out as a VCD file, the hardware
// semaphore and the CPU's hardware watchpoint.
#include "PLI.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "PLIInternal.h"

namespace
{

using pli_internal::request;

// Performance-log requests of the platform driver.
const unsigned long kLogSetUp = 0x40086B0B; // log_struct -> time scale
const unsigned long kLogRelease = 0x00006B0C;
const unsigned long kLogStart = 0x00006B0D;
const unsigned long kLogStop = 0x80086B0E;     // fills {offset of the oldest entry, flags}
const unsigned long kLogTaskName = 0xC0106B0F; // 16 bytes: task id in, name out
const unsigned long kLogEvent = 0x00006B11;
const unsigned long kFlushRange = 0x40086B06; // {address, size}
const unsigned long kHWSemInit = 0x00006B12;
const unsigned long kHWSemLock = 0x00006B13;
const unsigned long kHWSemUnlock = 0x00006B14;

// "/dev/watch" (type 'j').
const unsigned long kWatchSet = 0x40086A02; // {address, type}
const unsigned long kWatchClear = 0x00006A03;

const uint32_t kLogDefaultSize = 0x600000;
const uint32_t kLogWrapped = 2;
const char kLogName[] = "log buffer";

// Entry info word.
const uint32_t kIdMask = 0x00FFFFFF;
const int kCpuShift = 24;
const uint32_t kLevelBit = 1u << 28;
const uint32_t kEventBit = 1u << 29;
const uint32_t kTaskBits = 3u << 30;

const int kMaxTasks = 400;
const int kMaxEvents = 40;
const int kMaxInterrupts = 128;
const int kCpuSlots = 16;

struct Signal {
    uint32_t id;
    int cpu;
    int number;
};

// One kind of signal (tasks, events or interrupts) in the order first seen.
struct SignalTable {
    Signal* entries;
    int capacity;
    int count = 0;

    const Signal* find(uint32_t id, int cpu) const
    {
        for (int i = 0; i < count; i++)
            if (entries[i].id == id && entries[i].cpu == cpu)
                return &entries[i];
        return nullptr;
    }
};

enum class Kind { Task, Event, Interrupt };

Kind kindOf(uint32_t info)
{
    if (info & kTaskBits)
        return Kind::Task;
    if (info & kEventBit)
        return Kind::Event;
    return Kind::Interrupt;
}

// Walks the ring of 8-byte entries from its first entry until the oldest
// one comes round again (a ring that has not wrapped ends there too).
class RingReader
{
public:
    RingReader(unsigned char* buffer, uint32_t size, unsigned char* oldest, bool wrapped)
        : m_buffer(buffer), m_end(buffer + size), m_oldest(oldest),
          m_first(wrapped ? oldest : buffer), m_pos(m_first), m_started(!wrapped)
    {
    }

    bool next(uint32_t* stamp, uint32_t* info)
    {
        if (m_pos == m_oldest && m_started)
            return false;
        m_started = true;
        memcpy(stamp, m_pos, 4); // little-endian words of the driver
        memcpy(info, m_pos + 4, 4);
        m_pos += 8;
        if (m_pos >= m_end)
            m_pos = m_buffer;
        return true;
    }

private:
    unsigned char* m_buffer;
    unsigned char* m_end;
    unsigned char* m_oldest;
    unsigned char* m_first;
    unsigned char* m_pos;
    bool m_started;
};

int countProcessors()
{
    FILE* f = fopen("/proc/cpuinfo", "r");
    if (!f) {
        printf("can not open /proc/cpuinfo...\n");
        return 0;
    }
    int count = 0;
    char line[100];
    while (fgets(line, sizeof line, f))
        if (strstr(line, "processor"))
            count++;
    fclose(f);
    return count < 1 ? 1 : count;
}

// The task's name as the driver knows it, terminated at 16 characters.
std::string taskName(uint32_t id)
{
    uint32_t record[4] = {id, 0, 0, 0};
    if (request(kLogTaskName, record) < 0)
        return "";
    char name[17];
    memcpy(name, record, 16);
    name[16] = '\0';
    return name;
}

void appendf(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string* out, const char* format, ...)
{
    char text[128];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    if (n > 0)
        out->append(text, static_cast<size_t>(n) < sizeof text ? n : sizeof text - 1);
}

bool writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

extern "C" {

pli_log_t log_struct = {0, 0};
int time_scale = 0;
osal_mutex_t g_HwMutex;

int pli_initLog(int size)
{
    if (log_struct.address != 0) {
        printf("error, log mechanism is in use...\n");
        return 1;
    }
    uint32_t bytes = size == 0 ? kLogDefaultSize : static_cast<uint32_t>(size) & ~7u;
    // Bits above the allocation's size field would name a kind of memory
    // and leave the ring larger than its buffer.
    if (bytes & PLI_ATTR_MASK)
        return 1;
    uint32_t buffer = pli_allocContinuousMemoryMesg(kLogName, bytes, nullptr, nullptr);
    if (buffer == 0)
        return 1;
    log_struct.address = buffer;
    log_struct.size = bytes;
    time_scale = request(kLogSetUp, &log_struct);
    return 0;
}

int pli_startLog(void)
{
    request(kLogStart, 0UL);
    return 0;
}

int pli_logEvent(uint32_t event)
{
    request(kLogEvent, static_cast<unsigned long>(event));
    return 0;
}

int pli_freeLog(void)
{
    if (log_struct.address == 0) {
        printf("error, log mechanism must be initialized first...\n");
        return 1;
    }
    request(kLogRelease, 0UL);
    pli_freeContinuousMemoryMesg(kLogName, static_cast<int>(log_struct.address));
    log_struct.address = 0;
    log_struct.size = 0;
    return 0;
}

int pli_flushMemory(uint32_t address, uint32_t size)
{
    uint32_t range[2] = {address, size};
    int rc = request(kFlushRange, range);
    __sync_synchronize();
    return rc;
}

int pli_stopLog(const char* path)
{
    if (log_struct.address == 0) {
        printf("error, log mechanism must be initialized first...\n");
        return 1;
    }
    uint32_t state[2] = {0, 0}; // offset of the oldest entry, flags
    if (request(kLogStop, state) < 0 || state[0] >= log_struct.size || state[0] % 8 != 0) {
        printf("error, log offset %u is invalid...\n", state[0]);
        return 1;
    }
    pli_flushMemory(log_struct.address, log_struct.size);
    unsigned char* buffer =
        reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(log_struct.address));
    pli_writeVcdLog(path, buffer + state[0], static_cast<int>(state[1] & kLogWrapped));
    return 0;
}

void pli_writeVcdLog(const char* path, unsigned char* oldest, int wrapped)
{
    unsigned char* buffer =
        reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(log_struct.address));
    uint32_t size = log_struct.size;
    // The walk ends only when it comes back to oldest: it must be an entry
    // of the buffer.
    if (!buffer || oldest < buffer || oldest >= buffer + size || (oldest - buffer) % 8 != 0) {
        printf("error, log mechanism must be initialized first...\n");
        return;
    }
    int cpus = countProcessors();
    if (cpus == 0)
        return;
    printf("cpu count: %d \n", cpus);

    // First pass: every (id, CPU) pair of each kind gets a signal number.
    Signal tasks[kMaxTasks], events[kMaxEvents], interrupts[kMaxInterrupts];
    SignalTable tables[3] = {
        {tasks, kMaxTasks}, {events, kMaxEvents}, {interrupts, kMaxInterrupts}};
    static const char* const kTooMany[3] = {"too many tasks...", "too many events...",
                                            "too many interrupts..."};
    int signals = 0;
    uint32_t stamp, info;
    RingReader first(buffer, size, oldest, wrapped != 0);
    while (first.next(&stamp, &info)) {
        int k = static_cast<int>(kindOf(info));
        uint32_t id = info & kIdMask;
        int cpu = static_cast<int>((info >> kCpuShift) & 0xF);
        SignalTable& t = tables[k];
        if (t.find(id, cpu))
            continue;
        if (t.count >= t.capacity) {
            printf("%s\n", kTooMany[k]);
            return;
        }
        t.entries[t.count++] = Signal{id, cpu, signals++};
    }

    int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        perror(path);
        return;
    }
    printf("writing log data...");

    std::string out;
    out += "$date\n Jan 1, 1900 0:00:00\n$end\n\n";
    out += "$version\n System Performance Graph\n$end\n\n";
    out += "$timescale\n 1000 ns\n$end\n\n";
    const SignalTable& taskTable = tables[static_cast<int>(Kind::Task)];
    const SignalTable& eventTable = tables[static_cast<int>(Kind::Event)];
    const SignalTable& intrTable = tables[static_cast<int>(Kind::Interrupt)];
    for (int c = 0; c < cpus; c++) {
        appendf(&out, "$scope module SP%d $end\n", c);
        for (int i = 0; i < intrTable.count; i++)
            if (intrTable.entries[i].cpu == c)
                appendf(&out, "$var wire 1 %03d interrupt%d $end\n", intrTable.entries[i].number,
                        static_cast<int>(intrTable.entries[i].id));
        for (int i = 0; i < taskTable.count; i++)
            if (taskTable.entries[i].cpu == c)
                appendf(&out, "$var wire 1 %03d task[%06d]:%s $end\n", taskTable.entries[i].number,
                        static_cast<int>(taskTable.entries[i].id),
                        taskName(taskTable.entries[i].id).c_str());
        for (int i = 0; i < eventTable.count; i++)
            if (eventTable.entries[i].cpu == c)
                appendf(&out, "$var wire 1 %03d event%d $end\n", eventTable.entries[i].number,
                        static_cast<int>(eventTable.entries[i].id));
        out += "$upscope $end\n";
    }
    out += "$enddefinitions  $end\n\n";
    out += "$dumpvars\n";
    for (int s = 0; s < signals; s++)
        appendf(&out, "0 %03d\n", s);

    // Second pass: value changes. Times come from the total of ticks, so
    // no remainder is lost between entries.
    int running[kCpuSlots];
    for (int& r : running)
        r = -1;
    uint64_t ticks = 0;
    bool firstEntry = true;
    uint32_t previous = 0;
    RingReader second(buffer, size, oldest, wrapped != 0);
    while (second.next(&stamp, &info)) {
        if (firstEntry) {
            previous = stamp;
            firstEntry = false;
        }
        uint32_t delta = stamp - previous;
        if (stamp < previous)
            delta -= 1;
        ticks += delta;
        long long time =
            time_scale ? static_cast<long long>(ticks / static_cast<uint32_t>(time_scale)) : 0;
        appendf(&out, "#%lld\n", time);
        previous = stamp;

        uint32_t id = info & kIdMask;
        int cpu = static_cast<int>((info >> kCpuShift) & 0xF);
        if (cpu >= cpus)
            printf("error cpu id: %d \n", cpu);
        Kind kind = kindOf(info);
        const Signal* s = tables[static_cast<int>(kind)].find(id, cpu);
        if (!s) {
            // Only a buffer changed between the two passes gets here.
            static const char* const kMissing[3] = {"sched_record error in record index...[%x]\n",
                                                    "event_record error in record index...[%x]\n",
                                                    "intr_record error in record index...[%x]\n"};
            printf(kMissing[static_cast<int>(kind)], info);
            writeAll(fd, out);
            close(fd);
            return;
        }
        switch (kind) {
        case Kind::Task:
            appendf(&out, "1 %03d\n", s->number);
            if (running[cpu] >= 0 && running[cpu] != s->number)
                appendf(&out, "0 %03d\n", running[cpu]);
            running[cpu] = s->number;
            break;
        case Kind::Event:
            appendf(&out, "1 %03d\n", s->number);
            appendf(&out, "0 %03d\n", s->number);
            break;
        case Kind::Interrupt:
            appendf(&out, "%d %03d\n", (info & kLevelBit) ? 1 : 0, s->number);
            break;
        }
    }
    writeAll(fd, out);
    printf("done\n");
    close(fd);
}

int pli_initHWSem(void)
{
    if (pli_internal::driver() < 0)
        return 0;
    request(kHWSemInit, 0UL);
    return 1;
}

int pli_lockHWSem(void)
{
    if (pli_internal::driver() < 0)
        return 0;
    request(kHWSemLock, 0UL);
    return 1;
}

int pli_unlockHWSem(void)
{
    return request(kHWSemUnlock, 0UL);
}

int pli_hwInit(void)
{
    osal_MutexCreate(&g_HwMutex);
    return 1;
}

int pli_hwLock(void)
{
    osal_MutexLock(&g_HwMutex);
    return 1;
}

HRESULT pli_hwUnlock(void)
{
    return osal_MutexUnlock(&g_HwMutex);
}

namespace
{

int watchRequest(unsigned long command, void* argument)
{
    int fd = open("/dev/watch", O_RDONLY);
    if (fd < 0) {
        printf("can't open /dev/watch\n");
        return 0;
    }
    ioctl(fd, command, argument);
    close(fd);
    return 1;
}

} // namespace

int pli_setWatchPoint(uint32_t address, uint32_t type)
{
    uint32_t watch[2] = {address, type};
    return watchRequest(kWatchSet, watch);
}

int pli_clrWatchPoint(void)
{
    return watchRequest(kWatchClear, nullptr);
}

int pli_getWatchPoint(uint32_t* address, uint32_t* type)
{
    uint32_t value = 0, control = 0;
#if defined(__arm__)
    // Watchpoint value and control registers 0 of the debug unit.
    __asm__ volatile("mrc p14, 0, %0, c0, c0, 6" : "=r"(value));
    __asm__ volatile("mrc p14, 0, %0, c0, c0, 7" : "=r"(control));
#endif
    if (address)
        *address = value;
    if (type)
        *type = (control >> 3) & 3; // load/store selection
    return 1;
}

} // extern "C"
