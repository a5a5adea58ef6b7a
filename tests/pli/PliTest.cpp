// The platform layer against the model of the platform driver: the
// initialisation request, the register window, the allocation ledger, the
// byte-swapping shared-memory access, the host copy engine and the failure
// paths.
#include "PliFixture.h"

#include "CopyEngine.h"
#include "SimPriority.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{

using pli_test::At;
using pli_test::PliTest;
using pli_test::Words;

const unsigned long kInit = 0x40146B01;
const unsigned long kAlloc = 0x40086B02;
const unsigned long kFree = 0x00006B03;
const unsigned long kFreeAll = 0x00006B04;
const unsigned long kAllocAV = 0x40086B08;
const unsigned long kFreeAV = 0x00006B09;

// The descriptor the layer holds on the model, or -1.
int modelDescriptor(const sim::Device* model)
{
    for (int fd = 0; fd < 1024; fd++)
        if (sim::DeviceOf(fd) == model)
            return fd;
    return -1;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST_F(PliTest, InitHandsTheIdentificationRecordAndKeepsTheWindowBase)
{
    out.Start();
    EXPECT_EQ(pli_init(), 0);
    EXPECT_EQ(out.Take(), "[PLI,317] L1_lsize=0, L1_sets=0, L1_ways=0, L1_csize=00000000\n"
                          "pli initialization...\n");

    std::vector<sim::DriverRequest> requests = driver->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].command, kInit);
    const char expected[20] = {'M', 'o', 'v', 'e', 'n', 't', 'a', ' ', 'D', 'V', 'R'};
    EXPECT_EQ(requests[0].bytes, std::vector<uint8_t>(expected, expected + 20));
    EXPECT_NE(start_addr, 0u);
    EXPECT_EQ(start_addr, driver->Base());
    EXPECT_EQ(pli_getStartAddress(), driver->Base());

    int fd = modelDescriptor(driver.get());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);

    out.Start();
    EXPECT_EQ(pli_init(), 1);
    EXPECT_EQ(out.Take(), "open pli interface twice...\n");
    EXPECT_EQ(driver->Requests().size(), 1u);
    EXPECT_EQ(driver->OpenCount(), 1);

    pli_close();
    EXPECT_EQ(driver->OpenCount(), 0);
}

TEST_F(PliTest, InitPrintsNoCacheLineWhenTheHostSetTheGeometry)
{
    L1_lsize = 32;
    out.Start();
    EXPECT_EQ(pli_init(), 0);
    L1_lsize = 0;
    EXPECT_EQ(out.Take(), "pli initialization...\n");
}

// Every function that needs the driver, with what it answers when the
// driver is not ready.
struct DriverUse {
    const char* name;
    std::function<bool()> answersFailure;
};

std::vector<DriverUse> driverUses()
{
    return {
        {"alloc",
         [] {
             uint32_t a = 7, p = 7;
             return pli_allocContinuousMemoryMesg("x", 100, &a, &p) == 0 && a == 7 && p == 7;
         }},
        {"allocSpecific",
         [] {
             uint32_t a = 7, p = 7;
             return pli_allocContinuousMemorySpecific(100, &a, &p, 1) == 0 && a == 0 && p == 0;
         }},
        {"allocAV", [] { return pli_allocAVContinuousMemorySpecific(100, 1) == 0; }},
        {"ioAddress", [] { return pli_getIOAddress(0xB801B690) == nullptr; }},
        {"readReg", [] { return pli_readReg32(0xB801B690) == 0; }},
        {"writeReg",
         [] {
             pli_writeReg32(0xB801B690, 1);
             return true;
         }},
        {"free",
         [] {
             pli_freeContinuousMemoryMesg("x", 0x1000);
             return true;
         }},
        {"freeAV",
         [] {
             pli_freeAVContinuousMemory(0x1000);
             return true;
         }},
        {"showInfo",
         [] {
             pli_showInfo();
             return true;
         }},
        {"overlapped",
         [] { return pli_allocOverlappedMemory(1) == -1 && pli_freeOverlappedMemory(1) == -1; }},
        {"dcu", [] { return pli_getDCUSize(1) == -1 && pli_clearCacheMemory() == -1; }},
        {"dirty",
         [] {
             unsigned char r[44] = {};
             return pli_startRecordDirty(r) == -1 && pli_endRecordDirty() == -1;
         }},
        {"meta", [] { return pli_syncMetaData(1) == -1 && pli_startDetectOccupy(1) == -1; }},
        {"threadName", [] { return pli_setThreadName(nullptr) == 0; }},
        {"log", [] { return pli_initLog(1000) == 1 && log_struct.address == 0; }},
        {"flush", [] { return pli_flushMemory(0x1000, 8) == -1; }},
        {"hwsem",
         [] { return pli_initHWSem() == 0 && pli_lockHWSem() == 0 && pli_unlockHWSem() == -1; }},
    };
}

void expectNothingReachesTheDriver(const sim::AuthDriverModel& driver, const char* when)
{
    for (const DriverUse& use : driverUses()) {
        pli_test::Output out;
        out.Start();
        bool failed = use.answersFailure();
        out.Take();
        EXPECT_TRUE(failed) << use.name << " " << when;
    }
    for (const sim::DriverRequest& r : driver.Requests())
        EXPECT_EQ(r.command, kInit) << std::hex << r.command << " sent " << when;
}

TEST_F(PliTest, NothingReachesTheDriverBeforeInit)
{
    expectNothingReachesTheDriver(*driver, "before pli_init");
    EXPECT_TRUE(driver->Requests().empty());
}

TEST_F(PliTest, FailedInitLeavesNoDriverAndCanBeRetried)
{
    struct Case {
        const char* name;
        std::function<void(sim::AuthDriverModel&, bool)> fail;
        const char* message;
        size_t initRequests;
    };
    const Case cases[] = {
        {"open fails", [](sim::AuthDriverModel& d, bool on) { d.failOpen = on; },
         "pli initialization...\ncan't open device file...\n", 0},
        {"init refused", [](sim::AuthDriverModel& d, bool on) { d.failInit = on; },
         "pli initialization...\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attach(std::make_unique<sim::AuthDriverModel>());
        L1_lsize = 32;
        c.fail(*driver, true);
        out.Start();
        EXPECT_EQ(pli_init(), 1);
        EXPECT_EQ(out.Take(), c.message);
        EXPECT_EQ(driver->Requests().size(), c.initRequests);
        EXPECT_EQ(driver->OpenCount(), 0); // closed again
        EXPECT_EQ(modelDescriptor(driver.get()), -1);

        expectNothingReachesTheDriver(*driver, c.name);

        c.fail(*driver, false);
        out.Start();
        EXPECT_EQ(pli_init(), 0);
        EXPECT_EQ(out.Take(), "pli initialization...\n");
        L1_lsize = 0;
        EXPECT_EQ(start_addr, driver->Base());
    }
}

TEST_F(PliTest, RegistersLieAboveTheWindow)
{
    // 0x50000000: free on x86-64 and under qemu-user, which loads the test
    // program itself at 0x40000000.
    Attach(std::make_unique<sim::AuthDriverModel>(1u << 20, 0x50000000));
    Init();
    ASSERT_EQ(start_addr, 0x50000000u);
    EXPECT_EQ(pli_getIOAddress(0xB801B690), reinterpret_cast<void*>(0x7001B690));

    driver->SetRegister(0xB8008004, 0x00020000);
    EXPECT_EQ(pli_readReg32(0xB8008004), 0x00020000u);
    pli_writeReg32(0xB8061108, 0xA5A50001);
    EXPECT_EQ(driver->Register(0xB8061108), 0xA5A50001u);
    uint32_t direct;
    memcpy(&direct, pli_getIOAddress(0xB8061108), 4);
    EXPECT_EQ(direct, 0xA5A50001u);
}

TEST_F(PliTest, PresentationTimeStampJoinsTheTwoRegisters)
{
    // Not open yet: the first read opens the driver.
    out.Start();
    uint64_t before = pli_getPTS();
    out.Take();
    EXPECT_EQ(before, 0u);
    ASSERT_EQ(driver->RequestsOf(kInit).size(), 1u);

    driver->SetRegister(0xB801B690, 0x89ABCDEF);
    driver->SetRegister(0xB801B694, 0x00000001);
    EXPECT_EQ(pli_getPTS(), 0x189ABCDEFull);
    driver->SetRegister(0xB801B694, 0x1234);
    EXPECT_EQ(pli_getPTS(), 0x123489ABCDEFull);
}

// The first time stamps of several threads at once, some with pli_init
// beside them: one of them opens the driver, the others read through it,
// and pli_close leaves nothing open.
TEST_F(PliTest, FirstTimeStampsOfManyThreadsOpenTheDriverOnce)
{
    Init();
    driver->SetRegister(0xB801B690, 0x89ABCDEF);
    driver->SetRegister(0xB801B694, 0x7);
    pli_close();
    const int kThreads = 8;
    for (bool withInit : {false, true}) {
        for (int round = 0; round < 50; round++) {
            SCOPED_TRACE(std::string(withInit ? "beside pli_init" : "time stamps only") +
                         ", round " + std::to_string(round));
            driver->ClearRequests();
            std::atomic<int> started{0};
            uint64_t stamps[kThreads] = {};
            std::vector<std::thread> threads;
            out.Start();
            for (int t = 0; t < kThreads; t++)
                threads.emplace_back([&, t] {
                    started++;
                    while (started < kThreads)
                        std::this_thread::yield();
                    if (withInit && t % 2)
                        pli_init();
                    stamps[t] = pli_getPTS();
                });
            for (std::thread& t : threads)
                t.join();
            std::string printed = out.Take();
            EXPECT_EQ(driver->RequestsOf(kInit).size(), 1u) << "driver opened more than once";
            EXPECT_EQ(Occurrences(printed, "pli initialization...\n"), 1u) << printed;
            if (!withInit) {
                EXPECT_EQ(Occurrences(printed, "twice"), 0u) << printed;
            }
            EXPECT_EQ(driver->OpenCount(), 1);
            for (int t = 0; t < kThreads; t++)
                EXPECT_EQ(stamps[t], 0x789ABCDEFull) << "thread " << t;
            pli_close();
            EXPECT_EQ(driver->OpenCount(), 0) << "left open after pli_close";
            EXPECT_EQ(sim::OpenDeviceCount(), 0);
            if (HasFailure())
                return;
        }
    }
}

// A close, an open or both of them between two register reads of one time
// stamp, made by the model at the reads a schedule names: the stamp is
// whole, through the opening there at its end, or 0 when the driver was left
// closed; never the words of two openings (0x89ABCDEF for 0x789ABCDEF).
// Then time stamps and register reads on several threads while another
// closes and opens the driver again: each read gives the register or
// nothing, never an address outside the window (and, under ThreadSanitizer,
// no race on the window's base).
TEST_F(PliTest, RegisterReadsBesideClosesAndOpensGiveTheRegisterOrNothing)
{
    Init();
    driver->SetRegister(0xB801B690, 0x89ABCDEF);
    driver->SetRegister(0xB801B694, 0x7);
    const uint32_t base = pli_getStartAddress();
    L1_lsize = 32; // no cache line printed
    // Before which read of the call (from 1) the driver is closed and opened;
    // 0: never. A stamp reads three or four registers.
    struct Schedule {
        int closeAt, openAt;
    };
    std::vector<Schedule> schedules;
    for (int closeAt = 1; closeAt <= 4; closeAt++)
        for (int openAt : {0, closeAt, closeAt + 1, closeAt + 2})
            schedules.push_back({closeAt, openAt});
    for (const Schedule& c : schedules) {
        SCOPED_TRACE("closed before read " + std::to_string(c.closeAt) + ", opened before read " +
                     std::to_string(c.openAt));
        int reads = 0;
        bool closed = false;
        driver->onRegisterRead = [&](uint32_t) {
            reads++;
            if (reads == c.closeAt) {
                pli_close();
                closed = true;
            }
            if (reads == c.openAt)
                pli_init();
        };
        out.Start();
        const uint64_t stamp = pli_getPTS();
        out.Take();
        driver->onRegisterRead = nullptr;
        if (c.closeAt <= 3) {
            EXPECT_TRUE(closed) << "the model never closed the driver";
        }
        const bool open = pli_getStartAddress() != 0;
        EXPECT_EQ(stamp, open ? 0x789ABCDEFull : 0u) << std::hex << stamp;
        if (!open)
            Init();
    }
    if (HasFailure())
        return;

    out.Start();
    std::atomic<bool> done{false};
    std::atomic<long> wrong{0}, reads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; t++)
        readers.emplace_back([&, t] {
            while (!done) {
                if (t % 3 == 2) {
                    uint32_t start = pli_getStartAddress();
                    wrong += start != 0 && start != base;
                } else if (t % 3 == 1) {
                    uint64_t stamp = pli_getPTS();
                    wrong += stamp != 0 && stamp != 0x789ABCDEFull;
                } else {
                    uint32_t value = pli_readReg32(0xB801B690);
                    wrong += value != 0 && value != 0x89ABCDEF;
                }
                reads++;
            }
        });
    // Until the readers have read many times beside the closes and opens.
    for (int i = 0; i < 300 || reads < 4000; i++) {
        pli_close();
        pli_init();
    }
    done = true;
    for (std::thread& t : readers)
        t.join();
    out.Take();
    L1_lsize = 0;
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
}

// The one-character answer of `body` run in a forked child, which ends (by
// its alarm) after `seconds`; 0 when it said nothing (it waited on a lock
// for good). A child that answered must also end without a signal.
char AnswerOfAChild(unsigned seconds, const std::function<char()>& body)
{
    int said[2];
    if (pipe(said) != 0)
        return 0;
    const pid_t child = fork();
    if (child == 0) {
        alarm(seconds);
        const char answer = body();
        (void)!write(said[1], &answer, 1);
        _exit(0);
    }
    close(said[1]);
    char answer = 0;
    if (child < 0 || read(said[0], &answer, 1) != 1)
        answer = 0;
    close(said[0]);
    int status = 0;
    if (child > 0 && waitpid(child, &status, 0) == child && answer != 0) {
        EXPECT_FALSE(WIFSIGNALED(status)) << "child ended by signal " << WTERMSIG(status);
    }
    return answer;
}

// A driver whose opening takes a while, so that another thread can fork
// in the middle of it.
class SlowOpeningDriver : public sim::AuthDriverModel
{
public:
    std::atomic<bool> slow{false};
    std::atomic<bool> opening{false};
    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        if (request == kInit && slow) {
            opening = true;
            usleep(200000);
        }
        return sim::AuthDriverModel::Ioctl(fd, request, arg);
    }
};

// The host forks while another of its threads opens the driver: the fork
// waits for the open, and the child reads time stamps through the driver
// the parent opened and closes it, never waiting on the parent's lock.
TEST_F(PliTest, AForkDuringTheFirstOpenLeavesTheChildTheDriver)
{
    auto model = std::make_unique<SlowOpeningDriver>();
    SlowOpeningDriver* slow = model.get();
    Attach(std::move(model));
    Init();
    driver->SetRegister(0xB801B690, 0x1234);
    pli_close();
    slow->slow = true;
    out.Start();
    std::thread opener([] { pli_getPTS(); });
    while (!slow->opening)
        std::this_thread::yield();
    const char said = AnswerOfAChild(10, [&] {
        uint64_t stamp = pli_getPTS();
        // The descriptor the parent's open made, not one of its own.
        const int opens = driver->OpenCount();
        pli_close();
        return stamp != 0x1234 ? 's' : opens != 1 ? 'o' : 'y';
    });
    opener.join();
    out.Take();
    EXPECT_NE(said, 0) << "the child said nothing: it waited on the lock";
    EXPECT_EQ(said, 'y') << (said == 's'   ? "the child read no time stamp"
                             : said == 'o' ? "the child opened the driver again"
                                           : "");
    EXPECT_EQ(pli_getPTS(), 0x1234u);
}

// Several threads open and close the driver over and over: each close
// closes what one open opened.
TEST_F(PliTest, OpensAndClosesOfSeveralThreadsPair)
{
    L1_lsize = 32; // no cache line printed
    std::atomic<int> opened{0};
    std::vector<std::thread> threads;
    out.Start();
    for (int t = 0; t < 4; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; i++) {
                opened += pli_init() == 0;
                pli_close();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(driver->RequestsOf(kInit).size(), static_cast<size_t>(opened.load()));
    EXPECT_EQ(driver->OpenCount(), 0);
    EXPECT_EQ(sim::OpenDeviceCount(), 0);
    EXPECT_EQ(pli_init(), 0) << "the layer still opens the driver";
    out.Take();
    L1_lsize = 0;
}

// Whether the thread is asleep in the kernel (blocked on a lock, say): its
// state in /proc is S.
bool Asleep(pid_t thread)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return false;
    char text[512] = {};
    const size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = '\0';
    const char* end = strrchr(text, ')'); // after the name, which may hold anything
    return end && end[1] == ' ' && end[2] == 'S';
}

// Waits until `done` holds or `thread` has been asleep at `looks` looks in a
// row, a millisecond apart (blocked on a lock of the layer), or 10 s have
// passed (where /proc cannot tell).
void WaitUntilDoneOrBlocked(const std::function<bool()>& done, const std::atomic<pid_t>& thread,
                            int looks)
{
    int asleep = 0;
    for (int i = 0; i < 10000 && !done() && asleep < looks; i++) {
        const pid_t t = thread;
        asleep = t != 0 && Asleep(t) ? asleep + 1 : 0;
        usleep(1000);
    }
}

// Another thread opens or closes the driver while pli_close closes it (the
// model runs the other call from its close): the other call waits for
// pli_close, then finds the driver closed; it neither sees the descriptor
// being closed ("twice", a second close of it) nor closes it again.
TEST_F(PliTest, AnOpenOrACloseBesideACloseWaitsForIt)
{
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;    // of the other call
        int openAfter; // descriptors the model has open afterwards
    };
    const Case cases[] = {
        {"an open", [] { return pli_init(); }, 0, 1},
        {"a close",
         [] {
             pli_close();
             return 0;
         },
         0, 0},
    };
    L1_lsize = 32; // no cache line printed
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init();
        std::atomic<bool> ran{false}, finished{false};
        std::atomic<pid_t> other{0};
        int result = -1;
        std::thread call;
        driver->onClose = [&] {
            if (ran.exchange(true))
                return; // the other call's own close
            call = std::thread([&] {
                other = gettid();
                result = c.call();
                finished = true;
            });
            WaitUntilDoneOrBlocked([&] { return finished.load(); }, other, 5);
        };
        out.Start();
        pli_close();
        call.join();
        std::string printed = out.Take();
        driver->onClose = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(printed.find("twice"), std::string::npos) << printed;
        EXPECT_EQ(driver->OpenCount(), c.openAfter);
        EXPECT_EQ(sim::OpenDeviceCount(), c.openAfter);
        pli_close();
    }
    L1_lsize = 0;
}

// The stand-in for the calling thread's nice value while it lives.
class SimulatedPriority
{
public:
    SimulatedPriority(int start, rlim_t niceLimit, bool privileged)
    {
        sim::SimulatePriority(start, niceLimit, privileged);
    }
    ~SimulatedPriority() { sim::StopSimulatingPriority(); }
};

struct Allocation {
    uint32_t argument;  // size with attribute bits
    uint32_t size;      // recorded as requested
    uint32_t accounted; // power of two, at least 16
    uint32_t* counter;  // the kind's total
};

TEST_F(PliTest, LedgerAccountsPowersOfTwoPerKind)
{
    Init();
    // A caller that may raise its priority again: the driver allocates at 19.
    SimulatedPriority privileged(0, 0, true);
    const Allocation cases[] = {
        {100, 100, 128, &alloc_size_s},
        {0x10000100, 256, 256, &alloc_size_a},
        {0x20000010, 16, 16, &alloc_size_v},
        {1, 1, 16, &alloc_size_s},
        {0x00300001, 0x00300001, 0x00400000, &alloc_size_s},
        {0x30000040, 64, 64, &alloc_size_s}, // other attributes count as system
    };
    uint32_t requested = 0, accounted = 0;
    for (const Allocation& c : cases) {
        SCOPED_TRACE(c.argument);
        uint32_t kindBefore = *c.counter;
        driver->ClearRequests();
        uint32_t alias = 0, physical = 0;
        uint32_t address =
            pli_allocContinuousMemoryMesg("a-very-long-name", c.argument, &alias, &physical);
        ASSERT_NE(address, 0u);
        EXPECT_EQ(alias, address + 0x10000000u);
        EXPECT_EQ(physical, driver->PhysicalOf(address));
        EXPECT_EQ(driver->PriorityAtLastAllocation(), 19);

        std::vector<sim::DriverRequest> sent = driver->RequestsOf(kAlloc);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, Words({c.size, 0}));

        ASSERT_NE(record_pointer, nullptr);
        EXPECT_EQ(record_pointer->address, address);
        EXPECT_EQ(record_pointer->attribute, c.argument & 0xF0000000u);
        EXPECT_EQ(record_pointer->size, c.size);
        EXPECT_EQ(record_pointer->alloc, c.accounted);
        EXPECT_STREQ(record_pointer->name, "a-very-lo");
        requested += c.size;
        accounted += c.accounted;
        EXPECT_EQ(total_size, requested);
        EXPECT_EQ(alloc_size, accounted);
        EXPECT_EQ(*c.counter, kindBefore + c.accounted);
    }
    EXPECT_EQ(alloc_size, alloc_size_s + alloc_size_a + alloc_size_v);
    EXPECT_EQ(pli_allocContinuousMemoryMesg("zero", 0, nullptr, nullptr), 0u);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(PliTest, AnAllocationWithoutANameIsRecordedWithAnEmptyOne)
{
    Init();
    uint32_t address = pli_allocContinuousMemoryMesg(nullptr, 100, nullptr, nullptr);
    ASSERT_NE(address, 0u);
    ASSERT_NE(record_pointer, nullptr);
    EXPECT_EQ(record_pointer->address, address);
    EXPECT_EQ(record_pointer->name[0], '\0');
    EXPECT_EQ(alloc_size_s, 128u);
    out.Start();
    pli_listAllMemory();
    EXPECT_NE(out.Take().find("alloc:      128, message:  \n"), std::string::npos);
}

// The caller's nice value around a named allocation, on a thread of its own
// (the change stays with it): `during` is what the driver saw.
struct PriorityCase {
    const char* name;
    int start;
    rlim_t niceLimit;        // RLIMIT_NICE: raises down to 20 - limit allowed
    bool privileged;         // raises allowed whatever the limit
    bool withdrawnMeanwhile; // the right to raise taken away during the allocation
    bool outOfMemory;
    int during;
    int after;
    const char* message; // printed on the way (the priority not put back), or null
};

TEST_F(PliTest, NamedAllocationPutsTheCallersPriorityBack)
{
    Init();
    const char kNotRestored[] = "[PLI] priority 0 not restored: Permission denied\n";
    // Put back (or not) before the ledger is listed.
    const char kNotRestoredThenList[] = "[PLI] allocation failure... Allocate size = 100\n"
                                        "[PLI] priority 0 not restored: Permission denied\n"
                                        "memory allocated by pli:\n";
    const PriorityCase cases[] = {
        {"privileged", 0, 0, true, false, false, 19, 0, nullptr},
        {"privileged, no memory", 0, 0, true, false, true, 19, 0, nullptr},
        {"limit allows the way back", 0, 20, false, false, false, 19, 0, nullptr},
        {"no limit", 0, RLIM_INFINITY, false, false, false, 19, 0, nullptr},
        {"limit allows the way back exactly", 5, 15, false, false, false, 19, 5, nullptr},
        {"limit stops short of the way back", 5, 14, false, false, false, 5, 5, nullptr},
        {"no right to raise", 0, 0, false, false, false, 0, 0, nullptr},
        {"no right to raise, no memory", 0, 0, false, false, true, 0, 0, nullptr},
        {"highest priority, limit allows it", -20, 40, false, false, false, 19, -20, nullptr},
        {"highest priority, no right to raise", -20, 0, false, false, false, -20, -20, nullptr},
        {"highest priority, no limit", -20, RLIM_INFINITY, false, false, false, 19, -20, nullptr},
        {"highest priority, privileged", -20, 0, true, false, false, 19, -20, nullptr},
        {"already the lowest", 19, 0, false, false, false, 19, 19, nullptr},
        {"right withdrawn meanwhile", 0, 0, true, true, false, 19, 19, kNotRestored},
        {"right withdrawn meanwhile, no memory", 0, 0, true, true, true, 19, 19,
         kNotRestoredThenList},
        {"limit lowered meanwhile", 0, 20, false, true, false, 19, 19, kNotRestored},
    };
    for (const PriorityCase& c : cases) {
        SCOPED_TRACE(c.name);
        driver->outOfMemory = c.outOfMemory;
        driver->onAllocation = [&c] {
            if (c.withdrawnMeanwhile)
                sim::SetPriorityPermission(0, false);
        };
        uint32_t address = 0;
        int after = 0;
        out.Start();
        std::thread t([&] {
            SimulatedPriority priority(c.start, c.niceLimit, c.privileged);
            address = pli_allocContinuousMemoryMesg("nice", 100, nullptr, nullptr);
            after = getpriority(PRIO_PROCESS, 0);
        });
        t.join();
        std::string printed = out.Take();
        driver->onAllocation = nullptr;
        driver->outOfMemory = false;
        EXPECT_EQ(address != 0, !c.outOfMemory);
        EXPECT_EQ(driver->PriorityAtLastAllocation(), c.during);
        EXPECT_EQ(after, c.after);
        if (c.message) {
            EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
        }
        EXPECT_EQ(Occurrences(printed, "not restored"), c.message ? 1u : 0u) << printed;
        if (address)
            pli_freeContinuousMemoryMesg("nice", static_cast<int>(address));
    }
}

// Where the process may not raise its priority again (the test runs in a
// user namespace: no privilege there, RLIMIT_NICE 0), a named allocation
// leaves the caller's nice value as it found it, on every path.
TEST_F(PliTest, NamedAllocationLeavesThePriorityWhereItCannotBeRestored)
{
    Init();
    // From the suite's own nice value: a run under nice starts above 0.
    const int own = getpriority(PRIO_PROCESS, 0);
    if (own > 12)
        GTEST_SKIP() << "run at nice " << own << ": too near 19 to see a change";
    for (int start : {own + 1, own + 6}) {
        for (bool outOfMemory : {false, true}) {
            SCOPED_TRACE("nice " + std::to_string(start) + (outOfMemory ? ", no memory" : ""));
            driver->outOfMemory = outOfMemory;
            int before = 0, after = 0, during = 0;
            bool mayRaise = false;
            out.Start();
            std::thread t([&] {
                setpriority(PRIO_PROCESS, 0, start); // lowering is always allowed
                // Whether this process may raise its priority at all.
                mayRaise = setpriority(PRIO_PROCESS, 0, start - 1) == 0;
                setpriority(PRIO_PROCESS, 0, start);
                before = getpriority(PRIO_PROCESS, 0);
                pli_allocContinuousMemoryMesg("nice", 100, nullptr, nullptr);
                during = driver->PriorityAtLastAllocation();
                after = getpriority(PRIO_PROCESS, 0);
            });
            t.join();
            std::string printed = out.Take();
            driver->outOfMemory = false;
            pli_freeAllMemory();
            if (mayRaise)
                continue; // a privileged run: the simulated cases cover it
            EXPECT_EQ(before, start) << "the test thread's own nice value";
            EXPECT_EQ(during, before) << "lowered with no way back";
            EXPECT_EQ(after, before);
            EXPECT_EQ(printed.find("not restored"), std::string::npos) << printed;
        }
    }
}

TEST_F(PliTest, CachedAddressAndAliasAreTheSameMemory)
{
    Init();
    uint32_t alias = 0;
    uint32_t address = pli_allocContinuousMemoryMesg("shared", 4096, &alias, nullptr);
    ASSERT_NE(address, 0u);
    memcpy(At(alias) + 100, "through the alias", 18);
    EXPECT_STREQ(reinterpret_cast<char*>(At(address) + 100), "through the alias");
}

TEST_F(PliTest, ListShowsEveryRecordAndTheTotals)
{
    Init();
    uint32_t a = pli_allocContinuousMemoryMesg("osd", 100, nullptr, nullptr);
    uint32_t b = pli_allocContinuousMemoryMesg("audio", 0x10000100, nullptr, nullptr);
    char expected[1024];
    snprintf(expected, sizeof expected,
             "memory allocated by pli:\n"
             "\taddress: %p, size:      256, alloc:      256, message: audio \n"
             "\taddress: %p, size:      100, alloc:      128, message: osd \n"
             "all memory requested by pli:\t     356\n"
             "all memory allocated by pli:\t     384\n"
             "all memory allocated by system:\t     128\n"
             "all memory allocated by audio:\t     256\n"
             "all memory allocated by video:\t       0\n",
             static_cast<void*>(At(b)), static_cast<void*>(At(a)));
    out.Start();
    pli_listAllMemory();
    EXPECT_EQ(out.Take(), expected);
}

TEST_F(PliTest, FreeingThroughTheAliasFreesTheAllocation)
{
    Init();
    uint32_t alias = 0;
    uint32_t address = pli_allocContinuousMemoryMesg("osd", 100, &alias, nullptr);
    ASSERT_EQ(driver->Allocations().count(address), 1u);
    driver->ClearRequests();

    out.Start();
    pli_freeContinuousMemoryMesg("osd", static_cast<int>(alias));
    EXPECT_EQ(out.Take(), "");
    std::vector<sim::DriverRequest> sent = driver->RequestsOf(kFree);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, address);
    EXPECT_EQ(driver->Allocations().count(address), 0u);
    EXPECT_EQ(record_pointer, nullptr);
    EXPECT_EQ(total_size, 0u);
    EXPECT_EQ(alloc_size, 0u);
    EXPECT_EQ(alloc_size_s, 0u);
    EXPECT_EQ(driver->BadFrees(), 0);
}

TEST_F(PliTest, FreeingWithoutARecordStillAsksTheDriver)
{
    Init();
    uint32_t kept = pli_allocContinuousMemoryMesg("kept", 100, nullptr, nullptr);
    driver->ClearRequests();
    uint32_t stray = start_addr + 0x100000;
    out.Start();
    pli_freeContinuousMemoryMesgSpecific("stray", static_cast<int>(stray));
    EXPECT_EQ(out.Take(), "error in removeRecord: stray...\n");
    std::vector<sim::DriverRequest> sent = driver->RequestsOf(kFree);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value, stray);
    ASSERT_NE(record_pointer, nullptr);
    EXPECT_EQ(record_pointer->address, kept); // the ledger is untouched
    EXPECT_EQ(alloc_size, 128u);
}

TEST_F(PliTest, FreeingOutsideTheWindowIsRefused)
{
    Init();
    driver->ClearRequests();
    for (uint32_t address : {start_addr - 16, start_addr + 0x20000000u}) {
        out.Start();
        pli_freeContinuousMemoryMesg("outside", static_cast<int>(address));
        EXPECT_EQ(out.Take(), "error in pli_freeContinuousMemory()...\n");
    }
    EXPECT_TRUE(driver->Requests().empty());
}

TEST_F(PliTest, DriverWithoutMemory)
{
    Init();
    pli_allocContinuousMemoryMesg("kept", 100, nullptr, nullptr);
    driver->outOfMemory = true;
    uint32_t alias = 5, physical = 5;
    out.Start();
    EXPECT_EQ(pli_allocContinuousMemoryMesg("big", 0x200, &alias, &physical), 0u);
    std::string printed = out.Take();
    EXPECT_EQ(printed.rfind("[PLI] allocation failure... Allocate size = 512\n"
                            "memory allocated by pli:\n",
                            0),
              0u)
        << printed;
    EXPECT_NE(printed.find("all memory requested by pli:\t     100\n"), std::string::npos);
    EXPECT_EQ(alias, 5u);

    EXPECT_EQ(pli_allocContinuousMemorySpecific(100, &alias, &physical, 1), 0u);
    EXPECT_EQ(alias, 0u);
    EXPECT_EQ(physical, 0u);

    out.Start();
    EXPECT_EQ(pli_allocAVContinuousMemorySpecific(0x10000100, 1), 0u);
    EXPECT_EQ(out.Take(), "##### phys_addr: ffffffff size: 100 cpu: 10000000\n");
    EXPECT_EQ(total_size, 100u); // nothing recorded for the failures
}

TEST_F(PliTest, ZoneAllocationsAccountTheirOwnSizeAndAreNamedByZone)
{
    Init();
    struct Case {
        uint32_t argument;
        int zone;
        const char* name;
    };
    const Case cases[] = {
        {0x10000064, 1, "DCU1, AUD"},
        {0x20000064, 2, "DCU2, VID"},
        {0x00000064, 1, "DCU1"},
        {0x10000064, 3, ", AUDIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver->ClearRequests();
        uint32_t alias = 0, physical = 0;
        uint32_t address = pli_allocContinuousMemorySpecific(c.argument, &alias, &physical, c.zone);
        ASSERT_NE(address, 0u);
        EXPECT_EQ(alias, address + 0x10000000u);
        EXPECT_EQ(physical, driver->PhysicalOf(address));
        std::vector<sim::DriverRequest> sent = driver->RequestsOf(kAlloc);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].bytes, Words({100, static_cast<uint32_t>(c.zone)}));
        EXPECT_STREQ(record_pointer->name, c.name);
        EXPECT_EQ(record_pointer->alloc, 100u);
    }
}

TEST_F(PliTest, AudioVideoMemoryIsRecordedByItsPhysicalAddress)
{
    Init();
    out.Start();
    uint32_t physical = pli_allocAVContinuousMemorySpecific(0x20001000, 2);
    char expected[128];
    snprintf(expected, sizeof expected, "##### phys_addr: %x size: 1000 cpu: 20000000\n", physical);
    EXPECT_EQ(out.Take(), expected);
    ASSERT_NE(physical, 0u);
    EXPECT_EQ(driver->AVAllocations().count(physical), 1u);
    EXPECT_EQ(driver->RequestsOf(kAllocAV).at(0).bytes, Words({0x1000, 2}));
    EXPECT_EQ(record_pointer->address, physical | 0x80000000u);
    EXPECT_STREQ(record_pointer->name, "DCU2, VID");
    EXPECT_EQ(alloc_size_v, 0x1000u);

    out.Start();
    pli_freeAVContinuousMemory(physical);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(driver->RequestsOf(kFreeAV).at(0).value, physical);
    EXPECT_EQ(driver->AVAllocations().size(), 0u);
    EXPECT_EQ(alloc_size_v, 0u);
    EXPECT_EQ(record_pointer, nullptr);

    out.Start();
    pli_freeAVContinuousMemory(0x0A100000);
    EXPECT_EQ(out.Take(), "error in removeRecord @ a100000...\n");
    EXPECT_EQ(driver->RequestsOf(kFreeAV).size(), 2u);
}

TEST_F(PliTest, FreeAllEmptiesTheLedgerAndTheDriver)
{
    Init();
    pli_allocContinuousMemoryMesg("a", 100, nullptr, nullptr);
    pli_allocContinuousMemorySpecific(0x10000100, nullptr, nullptr, 1);
    pli_allocAVContinuousMemorySpecific(0x20000100, 2);
    pli_freeAllMemory();
    EXPECT_EQ(driver->RequestsOf(kFreeAll).size(), 1u);
    EXPECT_EQ(record_pointer, nullptr);
    for (uint32_t total : {total_size, alloc_size, alloc_size_s, alloc_size_a, alloc_size_v})
        EXPECT_EQ(total, 0u);
    EXPECT_TRUE(driver->Allocations().empty());
}

TEST_F(PliTest, LedgerStaysConsistentUnderConcurrentUse)
{
    Init();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 50; i++) {
                uint32_t a = pli_allocContinuousMemoryMesg("worker", 100 + i, nullptr, nullptr);
                if (a)
                    pli_freeContinuousMemoryMesg("worker", static_cast<int>(a));
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(record_pointer, nullptr);
    EXPECT_EQ(total_size, 0u);
    EXPECT_EQ(alloc_size, 0u);
    EXPECT_EQ(driver->RequestsOf(kAlloc).size(), 200u);
    EXPECT_TRUE(driver->Allocations().empty());
    EXPECT_EQ(driver->BadFrees(), 0);
}

// The listing's thread, paused at its first write while it holds the
// ledger until the fork waits for the ledger or has happened; and the
// forking thread. What is written goes nowhere.
std::atomic<pid_t> g_lister{0}, g_forker{0};
std::atomic<bool> g_listing{false}, g_forked{false};

ssize_t PauseTheListing(void*, const char*, size_t size)
{
    if (gettid() == g_lister && !g_listing.exchange(true))
        WaitUntilDoneOrBlocked([] { return g_forked.load(); }, g_forker, 20);
    return static_cast<ssize_t>(size);
}

void NoteTheFork()
{
    g_forked = true;
}

// The host forks while other threads list the ledger (one holds it, writing
// its listing), allocate and free: the fork waits for the ledger, and the
// child allocates, lists and frees within a second.
TEST_F(PliTest, AForkBesideListingsAllocationsAndFreesLeavesTheChildTheLedger)
{
    Init();
    static const int registered = pthread_atfork(nullptr, NoteTheFork, nullptr);
    ASSERT_EQ(registered, 0);
    g_listing = g_forked = false;
    g_forker = gettid();
    // Standard output unbuffered through the pause: each line of the
    // listing is written while the listing holds the ledger.
    fflush(stdout);
    FILE* const console = stdout;
    stdout = fopencookie(nullptr, "w",
                         cookie_io_functions_t{nullptr, PauseTheListing, nullptr, nullptr});
    ASSERT_NE(stdout, nullptr);
    setvbuf(stdout, nullptr, _IONBF, 0);
    ASSERT_NE(pli_allocContinuousMemorySpecific(100, nullptr, nullptr, 0), 0u);
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    threads.emplace_back([] {
        g_lister = gettid();
        pli_listAllMemory();
    });
    for (int t = 0; t < 2; t++)
        threads.emplace_back([&] {
            while (!done) {
                uint32_t a = pli_allocContinuousMemorySpecific(64, nullptr, nullptr, 0);
                if (a)
                    pli_freeContinuousMemoryMesg("worker", static_cast<int>(a));
            }
        });
    while (!g_listing)
        std::this_thread::yield();
    const char answer = AnswerOfAChild(1, [&] {
        uint32_t a = pli_allocContinuousMemorySpecific(64, nullptr, nullptr, 0);
        pli_listAllMemory();
        pli_freeContinuousMemoryMesg("child", static_cast<int>(a));
        return a != 0 && driver->Allocations().count(a) == 0 ? 'y' : 'n';
    });
    done = true;
    for (std::thread& t : threads)
        t.join();
    fclose(stdout);
    stdout = console;
    g_lister = 0;
    EXPECT_NE(answer, 0) << "the child hung on a lock of the layer";
    EXPECT_EQ(answer, 'y') << "the child's allocation was not made and freed";
}

struct OneCommand {
    const char* name;
    std::function<int()> call;
    unsigned long command;
    unsigned long value;
};

TEST_F(PliTest, OneCommandFunctionsPassTheDriverResult)
{
    Init();
    const OneCommand cases[] = {
        {"allocOverlapped", [] { return pli_allocOverlappedMemory(0x1234); }, 0x00006B1E, 0x1234},
        {"freeOverlapped", [] { return pli_freeOverlappedMemory(0x1234); }, 0x00006B1F, 0x1234},
        {"clearCache", [] { return pli_clearCacheMemory(); }, 0x00006B17, 0},
        {"detectOccupy", [] { return pli_startDetectOccupy(3); }, 0x00006B18, 3},
        {"dcuSize", [] { return pli_getDCUSize(2); }, 0x00006B14, 2},
        {"endDirty", [] { return pli_endRecordDirty(); }, 0x00006B15, 0},
        {"syncMeta", [] { return pli_syncMetaData(9); }, 0x00006B16, 9},
        {"showInfo",
         [] {
             pli_showInfo();
             return 77;
         },
         0x00006B07, 0},
    };
    for (const OneCommand& c : cases) {
        SCOPED_TRACE(c.name);
        driver->ClearRequests();
        driver->SetResult(c.command, 77);
        EXPECT_EQ(c.call(), 77);
        std::vector<sim::DriverRequest> sent = driver->Requests();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].command, c.command);
        EXPECT_EQ(sent[0].value, c.value);
    }

    unsigned char record[44];
    for (int i = 0; i < 44; i++)
        record[i] = static_cast<unsigned char>(i);
    driver->ClearRequests();
    EXPECT_EQ(pli_startRecordDirty(record), 0);
    EXPECT_EQ(driver->RequestsOf(0xC02C6B14).at(0).bytes,
              std::vector<uint8_t>(record, record + 44));
}

TEST_F(PliTest, ThreadNameGoesToTheSystemAndTheDriver)
{
    Init();
    struct Case {
        const char* given;
        const char* kept;
    };
    const Case cases[] = {{"tty_led", "tty_led"}, {"a-name-of-twenty-chr", "a-name-of-twent"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        driver->ClearRequests();
        char seen[32] = {};
        std::thread t([&] {
            EXPECT_EQ(pli_setThreadName(c.given), 0);
            pthread_getname_np(pthread_self(), seen, sizeof seen);
        });
        t.join();
        EXPECT_STREQ(seen, c.kept);
        std::vector<uint8_t> expected(16, 0);
        memcpy(expected.data(), c.kept, strlen(c.kept));
        EXPECT_EQ(driver->RequestsOf(0x40106B10).at(0).bytes, expected);
    }
}

TEST(PliRpc, ResetGoesToTheRpcDevice)
{
    sim::Rpc100Model rpc;
    sim::Attach("/dev/rpc100", &rpc);
    pli_resetRPC();
    EXPECT_EQ(rpc.Resets(), 1);
    EXPECT_EQ(sim::OpenDeviceCount(), 0); // closed again
    sim::Detach("/dev/rpc100");

    testing::internal::CaptureStderr();
    pli_resetRPC();
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("reset rpc:: ", 0), 0u);
}

TEST(PliIpc, WordsAreStoredBigEndian)
{
    alignas(8) unsigned char memory[16] = {};
    pli_IPCWriteULONG(memory, 0x11223344);
    EXPECT_EQ(std::vector<uint8_t>(memory, memory + 4),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(pli_IPCReadULONG(memory), 0x11223344u);
    pli_IPCWriteULONGLONG(memory + 8, 0x1122334455667788ull);
    EXPECT_EQ(std::vector<uint8_t>(memory + 8, memory + 16),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    EXPECT_EQ(pli_IPCReadULONGLONG(memory + 8), 0x1122334455667788ull);
}

TEST(PliIpc, MisalignedAccessIsReportedAndStillMade)
{
    alignas(8) unsigned char memory[16] = {};
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { pli_IPCWriteULONG(memory + 2, 0xAABBCCDD); }, "error in pli_IPCWriteULONG()...\n"},
        {[&] { pli_IPCWriteULONGLONG(memory + 6, 0x0102030405060708ull); },
         "error in pli_IPCWriteULONG()...\n"},
        {[&] { EXPECT_EQ(pli_IPCReadULONG(memory + 2), 0xAABBCCDDu); },
         "error in pli_IPCReadULONG()...\n"},
        {[&] { EXPECT_EQ(pli_IPCReadULONGLONG(memory + 6), 0x0102030405060708ull); },
         "error in pli_IPCReadULONG()...\n"},
    };
    for (const Case& c : cases) {
        pli_test::Output out;
        out.Start();
        c.call();
        EXPECT_EQ(out.Take(), c.message);
    }
    EXPECT_EQ(std::vector<uint8_t>(memory + 2, memory + 14),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(PliIpc, CopySwapsWordsAndNeverTouchesBytesBeyondTheLength)
{
    alignas(8) unsigned char src[16], dst[16];
    for (int i = 0; i < 16; i++)
        src[i] = static_cast<unsigned char>(0x10 + i);

    memset(dst, 0xEE, sizeof dst);
    pli_test::Output out;
    out.Start();
    pli_IPCCopyMemory(src, dst, 8);
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 9),
              (std::vector<uint8_t>{0x13, 0x12, 0x11, 0x10, 0x17, 0x16, 0x15, 0x14, 0xEE}));

    memset(dst, 0xEE, sizeof dst);
    out.Start();
    pli_IPCCopyMemory(src, dst, 10);
    EXPECT_EQ(out.Take(), "error in pli_IPCCopyMemory()...\n");
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 12),
              (std::vector<uint8_t>{0x13, 0x12, 0x11, 0x10, 0x17, 0x16, 0x15, 0x14, 0x18, 0x19,
                                    0xEE, 0xEE}));

    out.Start();
    pli_IPCCopyMemory(src + 1, dst, 4);
    EXPECT_EQ(out.Take(), "error in pli_IPCCopyMemory()...\n");
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{0x14, 0x13, 0x12, 0x11}));
}

class PliCopy : public ::testing::Test
{
protected:
    void SetUp() override { sim::ResetCopyEngine(); }
};

TEST_F(PliCopy, LargeCopiesGoToTheHostInPiecesOfOneMiB)
{
    const int length = 5 << 19; // 2.5 MiB
    std::vector<unsigned char> src(length), dst(length, 0);
    for (int i = 0; i < length; i++)
        src[i] = static_cast<unsigned char>(i * 7 + (i >> 12));
    EXPECT_EQ(pli_ddrCopy(dst.data(), src.data(), length), 3u); // the third task
    std::vector<sim::CopyEngineCall> calls = sim::CopyEngineCalls();
    ASSERT_EQ(calls.size(), 3u);
    const int lengths[] = {1 << 20, 1 << 20, 1 << 19};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(calls[i].dst, dst.data() + i * (1 << 20));
        EXPECT_EQ(calls[i].src, src.data() + i * (1 << 20));
        EXPECT_EQ(calls[i].length, lengths[i]);
        EXPECT_EQ(calls[i].flags, 0);
    }
    EXPECT_EQ(dst, src);
}

TEST_F(PliCopy, AFailedPieceStopsTheCopy)
{
    const int length = 3 << 20;
    std::vector<unsigned char> src(length, 0x5A), dst(length, 0);
    sim::FailCopyAt(1);
    EXPECT_EQ(pli_ddrCopy(dst.data(), src.data(), length), 0u);
    EXPECT_EQ(sim::CopyEngineCalls().size(), 2u);
    EXPECT_EQ(dst[(1 << 20) - 1], 0x5A);
    EXPECT_EQ(dst[1 << 20], 0);

    sim::ResetCopyEngine();
    EXPECT_EQ(pli_ddrCopy(dst.data(), src.data(), 0), 0u);
    EXPECT_TRUE(sim::CopyEngineCalls().empty());
}

TEST_F(PliCopy, TaskCompletionIsTheHostsAnswer)
{
    sim::SetCheckFinishResult(0x1234567890ull);
    EXPECT_EQ(pli_checkTaskCompletion(1, 2, 3, 4), 0x1234567890ull);
    ASSERT_EQ(sim::CheckFinishCalls().size(), 1u);
    EXPECT_EQ(sim::CheckFinishCalls()[0], (std::array<uint32_t, 4>{1, 2, 3, 4}));
}

TEST(PliClock, ClocksFollowTheSystemClocks)
{
    struct timespec mono;
    clock_gettime(CLOCK_MONOTONIC, &mono);
    uint64_t expectedMs = static_cast<uint64_t>(mono.tv_sec) * 1000 + mono.tv_nsec / 1000000;
    uint64_t ms = pli_getMilliseconds();
    EXPECT_GE(ms, expectedMs);
    EXPECT_LT(ms, expectedMs + 1000);

    struct timeval now;
    gettimeofday(&now, nullptr);
    uint64_t expectedScr = (static_cast<uint64_t>(now.tv_sec) * 1000000 + now.tv_usec) * 27;
    uint64_t scr = pli_getSCR();
    EXPECT_GE(scr, expectedScr);
    EXPECT_LT(scr, expectedScr + 27000000ull); // within a second
    EXPECT_EQ(scr % 27, 0u);

    struct tm got = {}, local = {};
    time_t t = time(nullptr);
    EXPECT_EQ(pli_getTime(&got), 0);
    localtime_r(&t, &local);
    EXPECT_EQ(got.tm_year, local.tm_year);
    EXPECT_EQ(got.tm_yday, local.tm_yday);
    EXPECT_EQ(got.tm_isdst, local.tm_isdst);

    pli_test::Output out;
    out.Start();
    EXPECT_EQ(pli_print_time(nullptr, 0), 0);
    EXPECT_THAT(out.Take(),
                testing::MatchesRegex(
                    "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\n"));
}

TEST(PliDiscarded, GraphicMemoryFunctionsOnlySaySo)
{
    pli_test::Output out;
    out.Start();
    EXPECT_EQ(pli_allocGraphicMemory(100, nullptr), 0u);
    EXPECT_EQ(pli_getGraphicEndAddress(), 0u);
    pli_freeGraphicMemory(0x1000);
    EXPECT_EQ(out.Take(), "<<< This function is discarded >>>\n"
                          "<<< This function is discarded >>>\n"
                          "<<< This function is discarded >>>\n");
}

TEST(PliDeath, PrefetchIsNotSupported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    unsigned char line[64];
    EXPECT_DEATH(pli_prefetchCache(line, 64),
                 "PLI:1863: void pli_prefetchCache\\(void\\*, long int\\): Assertion `0' failed");
}

} // namespace
